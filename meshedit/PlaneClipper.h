#pragma once
// `PlaneClipper`: a face-drawing hook (VirtRenderHook) that cuts what a renderer draws at a plane.
// It keeps the part on the positive side (distance > 0; a distance of exactly 0 is non-positive)
// and, by `mode`: 0 draws only that part; 1 also draws it mirrored across the plane; 2 draws both
// sides, the positive one in `posColor` and the other in the renderer's colour; 3 colours each
// corner by its side. DrawContour draws the lines where the faces of an object cross the plane.
//
// The host constructs it, sets `dists`, `plane`, `maskedOnly`, `mode` and `posColor`, and installs
// it on the renderer (VirtRenderer::SetHook). It owns nothing. Colours: after a face (but in mode 3
// and for faces drawn unchanged) the renderer's colour read by PrepareHook is set again.
// Side effect, as a hook may: in mode 1 the positive corners of the vertex array handed in are
// left mirrored (and an all-positive wire triangle with corners 0 and 1 exchanged); the renderer
// hands each call its own copy. A vertex id outside `dists` (or a null `dists`) reads as distance 0.
// One thread.

#include "platform/core/TAry.h"

#include "platform/renderers/VRVert.h"
#include "platform/renderers/VirtRenderHook.h"
#include <cstdint>

namespace zel {
class VirtRenderer;
class DrawTransOpts;
struct DuFace;
} // namespace zel

// The packed colour of contour lines.
inline constexpr uint32_t kContourColor = 0x0000FF00;

class PlaneClipper : public zel::VirtRenderHook {
public:
    explicit PlaneClipper(int faceMask);

    // ---- VirtRenderHook
    void PrepareHook(zel::VirtRenderer& r, int formatFlags) override;
    void DrawFace(zel::DuFace* face, zel::VRVert* const verts) override;
    void DrawSeg(zel::VRVert& a, zel::VRVert& b) override;
    void BeginWireFaces() override;
    void DrawWireFace(zel::DuFace* face, zel::VRVert* const verts, int edgeFlags) override;
    void EndWireFaces() override;
    bool HookQuery() override { return false; }

    // The crossing lines of the faces that `opts` draws (its object's live faces, positions in
    // object space), in the packed colour kContourColor; the renderer's colour and switchable state
    // are put back afterwards. Faces carrying opts.GetBadFlags(true) are skipped.
    void DrawContour(zel::VirtRenderer& r, zel::DrawTransOpts& opts);

    int flags = 0;                                // format flags of the pass
    const zel::TAry<float>* dists = nullptr;      // signed distance per vertex id (host)
    zel::VirtRenderer* renderer = nullptr;        // the pass's renderer
    const float* plane = nullptr;                 // unit normal x, y, z and offset D (host)
    int faceMask = 0;                             // face flags that maskedOnly selects
    bool maskedOnly = false;                      // faces outside faceMask drawn unchanged
    int mode = 0;                                 // 0 clip, 1 mirror, 2 two colours, 3 corner colours
    float posColor[4] = {1.0f, 0.0f, 0.0f, 1.0f}; // colour of the positive side
    float savedColor[4] = {1.0f, 1.0f, 1.0f, 1.0f};

private:
    // Quadrilateral a, b, c, d as two triangles along its shorter diagonal (a-c on a tie).
    void SpecFace(zel::VRVert& a, zel::VRVert& b, zel::VRVert& c, zel::VRVert& d);
    // Its four sides and that diagonal in the line list.
    void SpecLine(zel::VRVert& a, zel::VRVert& b, zel::VRVert& c, zel::VRVert& d);
};
