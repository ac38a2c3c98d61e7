// Fuzz target of the settings readers: any text decodes into a list of strings or answers false,
// and reads back as numbers from a dialog control or not, never a crash or hang. A list that
// decodes must encode and decode again to the same strings.

#include "framework/RegistrySettings.h"
#include "platform/win/Windows.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>

namespace {

LRESULT ControlProc(HWND w, UINT m, WPARAM wp, LPARAM lp) {
    return DefWindowProcA(w, m, wp, lp);
}

HWND Control() {
    static HWND control = [] {
        WNDCLASSA wc{};
        wc.lpfnWndProc = &ControlProc;
        wc.lpszClassName = "FuzzSettingsControl";
        RegisterClassA(&wc);
        return CreateWindowExA(0, "FuzzSettingsControl", "", 0, 0, 0, 10, 10, nullptr, nullptr, nullptr,
                               nullptr);
    }();
    return control;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    zel::cstring text(reinterpret_cast<const char*>(data), size);
    zel::TAry<zel::cstring> list;
    if (zel::DecodeStrings(text, list)) {
        zel::cstring again = zel::EncodeStrings(list);
        zel::TAry<zel::cstring> back;
        if (!zel::DecodeStrings(again, back) || back.Count() != list.Count()) std::abort();
        for (int i = 0; i < list.Count(); ++i)
            if (back[i] != list[i]) std::abort();
    }

    // The dialog number reads see the text up to its first zero byte, as a window text would.
    zel::QWnd control(Control());
    control.SetText(text);
    int i = 0;
    float f = 0;
    double d = 0;
    zel::cstring s;
    zel::ReadOrWrite(control, i, true);
    zel::ReadOrWrite(control, f, true);
    zel::ReadOrWrite(control, d, true);
    zel::ReadOrWrite(control, s, true);
    return 0;
}
