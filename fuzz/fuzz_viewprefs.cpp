// Fuzz target of the colour and renderer texts that view preferences read from the registry: any
// stored text leaves the colour as it was or sets three numbers, never a crash; the renderer name
// always gives a known renderer.

#include "framework/ViewPrefs.h"
#include "platform/core/RegKey.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace zel;
    constexpr const char* kKey = "Software\\Fuzz\\ViewPrefs";
    const std::string text(reinterpret_cast<const char*>(data), size);
    RegKey key{strptr(kKey)};
    key.SetString(strptr("background_color"), strptr(text));
    key.SetString(strptr("vrid"), strptr(text));
    ViewPrefs prefs;
    prefs.ReadOrWrite(kKey, true);
    char name[kRendererNameLength + 1];
    RendererIDToName(prefs.rendererID, name);
    if (name[0] == '\0') std::abort(); // an unknown renderer id came out
    return 0;
}
