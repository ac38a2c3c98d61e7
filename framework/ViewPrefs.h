#pragma once
// ViewPrefs and PanePrefs: the display preferences of a view (selection display, outlines, colours,
// the renderer) and of one pane (draw mode, decals, lighting, texturing).
//
// Plain records owned by the host's views and panes (a view hands out its record through
// SceneView::GetViewPrefs); the constructors set the defaults. ReadOrWrite reads the record from a
// registry key under HKEY_CURRENT_USER (read true) or writes it there (read false). Writing deletes
// the key first, so that it holds exactly the values written now. Every value is read on its own: a
// missing or unreadable value leaves its field as it was. Nothing is reported, nothing throws.
// Colours are stored as the text of an FVector ("r g b"), the renderer as its name ("vrid").

#include <cstdint>

#include "platform/core/geom/Vector.h"
#include "platform/renderers/RendererNames.h"

namespace zel {

struct PanePrefs {
    PanePrefs() = default;
    ~PanePrefs() {}

    void ReadOrWrite(const char* key, bool read);

    uint32_t word0 = 0; // the host's; not stored
    uint32_t word1 = 0; // the host's; not stored
    int32_t drawMode = 0;
    int32_t decalType = 0;
    bool drawAsIs = true;
    bool hiddenMode = false;
    bool texturing = true;
    bool lighting = true;
    bool flatShading = false;
};

struct ViewPrefs {
    ViewPrefs() = default;
    ~ViewPrefs() {}

    void ReadOrWrite(const char* key, bool read);

    bool showOutline = false;
    bool drawBBox = true;
    bool inertia = false; // the camera carries on after a drag (byte 2); not stored
    bool fastAntialias = false;
    bool twoSided = false;
    bool showSel = true;
    bool blendSel = false;
    bool flag7 = false; // the host's; not stored
    bool flag8 = false; // the host's; not stored
    RendererID rendererID = kDefaultRendererID;
    FVector backgroundColor{1.0f, 1.0f, 1.0f};
    FVector bboxColor{1.0f, 0.0f, 0.5f};
    FVector decalColor{0.4f, 0.4f, 0.8f};
    FVector wireColor{0.1f, 0.1f, 0.1f};
    FVector outlineColor{0.0f, 0.1f, 1.0f};
    FVector selAreaColor{1.0f, 0.0f, 0.0f};
    FVector txtOutlineColor{0.0f, 1.0f, 0.0f};
    bool lastFlag = false; // the host's; not stored
};

} // namespace zel
