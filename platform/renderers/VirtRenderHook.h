#pragma once
// `VirtRenderHook`: a face-drawing hook. A renderer with a hook installed (VirtRenderer::SetHook)
// hands every triangle, wire triangle and segment of a mesh to the hook instead of drawing it; the
// hook draws what it wants through the renderer it was prepared with. The renderer calls
// PrepareHook before a pass, wire triangles come between BeginWireFaces and EndWireFaces.
//
// The vertex arrays handed to DrawFace and DrawWireFace are the renderer's own copies for that one
// call: a hook may change them (the plane clipper mirrors them in place) without reaching later
// faces. The renderer does not own the hook. One thread.

namespace zel {

class VirtRenderer;
struct DuFace;
struct VRVert;

class VirtRenderHook {
public:
    virtual void PrepareHook(VirtRenderer& r, int formatFlags) = 0;
    virtual void DrawFace(DuFace* face, VRVert* const verts) = 0;
    virtual void DrawSeg(VRVert& a, VRVert& b) = 0;
    virtual void BeginWireFaces() = 0;
    // edgeFlags bit k: draw the edge opposite corner k.
    virtual void DrawWireFace(DuFace* face, VRVert* const verts, int edgeFlags) = 0;
    virtual void EndWireFaces() = 0;
    // Hooks of this library answer false.
    virtual bool HookQuery() { return false; }

protected:
    virtual ~VirtRenderHook() = default;
};

} // namespace zel
