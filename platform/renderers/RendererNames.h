#pragma once
// Renderer ids of the renderers library: a renderer is named by a 32-bit four-character code (the
// first character in the high byte) and, in settings, by the text of that code.
//
// Known renderers, in table order: "SOFT" the software rasteriser (PBRenderer, the default) and
// "RECD" the recording renderer of tests. RendererNameToID answers the default renderer for a name
// it does not know (a null, empty or longer text included), so a view never ends up without a
// renderer it can open. Nothing here throws; any thread.

#include <cstdint>

namespace zel {

using RendererID = uint32_t;

// The four-character code of `name` (exactly four characters).
constexpr RendererID MakeRendererID(const char (&name)[5]) {
    return (RendererID(uint8_t(name[0])) << 24) | (RendererID(uint8_t(name[1])) << 16) |
           (RendererID(uint8_t(name[2])) << 8) | RendererID(uint8_t(name[3]));
}

inline constexpr RendererID kSoftRendererID = MakeRendererID("SOFT");
inline constexpr RendererID kRecordingRendererID = MakeRendererID("RECD");
inline constexpr RendererID kDefaultRendererID = kSoftRendererID;
// Length of a renderer name, without its terminating zero.
inline constexpr int kRendererNameLength = 4;

// Writes the name of `id` into `name` (room for kRendererNameLength characters and a zero): the four
// characters of a known id, the empty text for an unknown one.
void RendererIDToName(RendererID id, char* name);
// The id of a known renderer's name; the default renderer's id for any other text.
RendererID RendererNameToID(const char* name);

// The system renderer: the one new windows use when they are not told otherwise (the default
// renderer until set). Any code, not only a known one, may be set.
void setsysvrid(RendererID id);
RendererID getsysvrid();

} // namespace zel
