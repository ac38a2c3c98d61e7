#pragma once
// DrawOpts: what the host hands to everything that draws into a view for one drawing pass (the
// renderer, the view, the pass flags). DrawTransOpts: the same options prepared for drawing one
// object (Init), as SceneHost::DrawTrans takes them.
//
// Plain values: the pointers are borrowed from the host for the length of the pass and may be null
// (a headless host draws without a renderer). Nothing here throws.

#include <cstdint>

#include "platform/core/geom/Transform.h"

namespace zel {

class DuTrans;
class QCamera;
class SceneView;
class VirtRenderer;

struct DrawOpts {
    VirtRenderer* renderer = nullptr; // what to draw with; may be null
    SceneView* view = nullptr;        // the view being drawn; may be null
    uint32_t flags = 0;               // the host's pass flags; passed on unchanged
};

class DrawTransOpts : public DrawOpts {
public:
    DrawTransOpts() = default;
    // The pass options of `opts`, with no object yet.
    explicit DrawTransOpts(const DrawOpts& opts) : DrawOpts(opts) {}

    // Prepares the options for drawing `obj` (null clears them): the object, its transform and
    // whether it is selected.
    void Init(DuTrans* obj);
    // Prepares the options of an off-screen pass: the camera, the renderer and the pass flags (the
    // object stays as it was).
    void Init(QCamera* cam, VirtRenderer* r, uint32_t passFlags);
    // Draws the object's live faces as filled triangles on the renderer, through the object's
    // transform after the renderer's present one (which is given back). Nothing without an object or
    // a renderer.
    void InternalDraw();
    // The face flags of the faces this pass does not draw: removed faces, and with `skipHidden` also
    // the faces hidden in the last visibility pass.
    uint32_t GetBadFlags(bool skipHidden) const;

    QCamera* camera = nullptr;
    DuTrans* obj = nullptr;
    CTransform xform;
    bool selected = false;
};

} // namespace zel
