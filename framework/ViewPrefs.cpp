/*
 * Loads or saves the preference records field by field, with the direction passed down as a flag
 * so that one list of value names serves both. Colours and the renderer travel as text, the other
 * fields go straight to the registry helpers. Saving clears the key before the first value is
 * written.
 */
#include "framework/ViewPrefs.h"

#include <sstream>

#include "framework/RegistrySettings.h"
#include "platform/core/RegKey.h"
#include "platform/core/geom/VectorText.h"

namespace zel {
namespace {

void DeleteForWrite(const char* key, bool read) {
    // Has to come before the first write, since a later call would erase values just saved.
    if (!read) RegKey(strptr(key)).DeleteKey();
}

// A colour as the text of an FVector; a missing or unreadable text keeps the colour.
void ReadOrWriteColor(const char* key, const char* name, FVector& color, bool read) {
    if (read) {
        cstring text;
        if (!RegKey(strptr(key)).GetString(strptr(name), text)) return;
        std::istringstream in(text.str());
        // Parsed into a temporary, so a text that fails after one or two numbers cannot leave the
        // colour half changed.
        FVector value;
        if (in >> value) color = value;
        return;
    }
    cstring text;
    text << color;
    RegKey(strptr(key)).SetString(strptr(name), text.view());
}

} // namespace

void PanePrefs::ReadOrWrite(const char* key, bool read) {
    DeleteForWrite(key, read);
    // The qualifier is needed: inside the member, a plain ReadOrWrite would find the two-argument
    // member and hide the namespace functions.
    zel::ReadOrWrite(key, "draw_mode", drawMode, read);
    zel::ReadOrWrite(key, "decal_type", decalType, read);
    zel::ReadOrWrite(key, "draw_asis", drawAsIs, read);
    zel::ReadOrWrite(key, "hidden_mode", hiddenMode, read);
    zel::ReadOrWrite(key, "lighting", lighting, read);
    zel::ReadOrWrite(key, "texturing", texturing, read);
    zel::ReadOrWrite(key, "flat_shading", flatShading, read);
}

void ViewPrefs::ReadOrWrite(const char* key, bool read) {
    DeleteForWrite(key, read);
    zel::ReadOrWrite(key, "show_sel", showSel, read);
    zel::ReadOrWrite(key, "blend_sel", blendSel, read);
    zel::ReadOrWrite(key, "draw_bbox", drawBBox, read);
    zel::ReadOrWrite(key, "show_outline", showOutline, read);
    zel::ReadOrWrite(key, "two_sided", twoSided, read);
    zel::ReadOrWrite(key, "fast_antialias", fastAntialias, read);

    ReadOrWriteColor(key, "background_color", backgroundColor, read);
    ReadOrWriteColor(key, "wire_color", wireColor, read);
    ReadOrWriteColor(key, "decal_color", decalColor, read);
    ReadOrWriteColor(key, "outline_color", outlineColor, read);
    ReadOrWriteColor(key, "txt_outline_color", txtOutlineColor, read);
    ReadOrWriteColor(key, "selarea_color", selAreaColor, read);
    ReadOrWriteColor(key, "bbox_color", bboxColor, read);

    char name[kRendererNameLength + 1];
    // The current renderer's name seeds the text, so a missing value converts back to the renderer
    // already set.
    RendererIDToName(rendererID, name);
    cstring vrid(name);
    zel::ReadOrWrite(key, "vrid", vrid, read);
    rendererID = RendererNameToID(vrid.c_str());
}

} // namespace zel
