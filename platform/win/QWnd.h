#pragma once
// QWnd: the core library's window handle wrapper, passed by value. It holds the handle as its only
// field and owns nothing: copying copies the handle, destroying the wrapper leaves the window.
// A null (or dead) handle is a null QWnd; its text calls do nothing and answer empty.

#include "platform/core/CString.h"
#include "platform/win/Windows.h"

namespace zel {

class QWnd {
public:
    QWnd() = default;
    QWnd(HWND window) : hwnd_(window) {}

    HWND GetHandle() const { return hwnd_; }
    operator HWND() const { return hwnd_; }
    bool NullQ() const { return hwnd_ == nullptr; }
    explicit operator bool() const { return hwnd_ != nullptr; }

    // The window's text (empty for a null or dead window).
    cstring GetText() const {
        int n = GetWindowTextLengthA(hwnd_);
        if (n <= 0) return cstring();
        cstring text;
        text.SetLength(n);
        int got = GetWindowTextA(hwnd_, text.Chars(), n + 1);
        text.Truncate(got);
        return text;
    }
    // Sets the window's text; false for a null or dead window.
    bool SetText(strptr text) const {
        cstring z(text); // the window calls want a terminated text
        return SetWindowTextA(hwnd_, z.c_str()) != FALSE;
    }

private:
    HWND hwnd_ = nullptr;
};

} // namespace zel
