#pragma once
// `PBRenderer`: the software rasteriser of the renderers library. It draws filled triangles with a
// z-buffer into a surface of 32-bit pixels (0xAARRGGBB, top row first), either its own or a caller's
// buffer (SetSurface), shaded by a head light (the light sits at the eye: a face turned towards the
// viewer is bright, one seen edge-on dark), so that changes of shape show in the image.
//
// Vertices go through the model transform (SetTransform) into eye space, then through the projection
// (SetProjection) into normalised device coordinates; x and y in [-1, 1] cover the drawing area
// (SetDrawRect; +y up, so the top row is y = 1), z in [-1, 1] is the depth (smaller is nearer).
// Triangles facing away are drawn too (two-sided); a pixel is covered when its centre lies inside the
// triangle (top-left rule). Lines and strips are accepted and not drawn. The depth test can be
// switched off (later triangles then always win).
//
// Made with Create (owned by the caller, deleted with delete). One thread at a time.

#include <cstdint>
#include <vector>

#include "platform/core/geom/Rect.h"
#include "platform/renderers/VirtRenderer.h"

namespace zel {

inline constexpr uint32_t kOpaqueBlack = 0xFF000000u;

class PBRenderer : public VirtRenderer {
public:
    static PBRenderer* Create();

    // The renderer's own surface becomes width x height pixels (bitsPerPixel must be 32; other values
    // are ignored) and the drawing area the whole of it.
    void ResizeSurface(int width, int height, int bitsPerPixel);
    // Draws into `pixels` (width x height, top-down, 4 bytes a pixel; the caller keeps it alive while
    // it is set) instead; null gives the renderer its own surface back.
    void SetSurface(uint32_t* pixels, int width, int height);
    void SetDrawRect(const TRect<int>& rect) { rect_ = rect; }
    // Fills the surface with `color` and the z-buffer with the far depth; counts a frame.
    void Clear(uint32_t color);
    // Readies the renderer for a frame (nothing to do for this renderer; kept for its callers).
    void BeginFrame() {}
    int Width() const { return width_; }
    int Height() const { return height_; }
    const uint32_t* Pixels() const { return surface_; }
    // Frames cleared so far.
    int FrameCount() const { return frames_; }

    void BeginLines() override {}
    void AddVertex(const FPoint&) override {}
    void EndLines() override {}
    bool DepthTestQ() override { return depthTest_; }
    void DepthTestOff() override { depthTest_ = false; }
    void DepthTestOn() override { depthTest_ = true; }
    void GetColor(float rgba[4]) override;
    void SetColor(const float rgba[4]) override;
    void SetColor(float r, float g, float b) override;
    void GetMaterial(uint8_t kind, float rgba[4]) override;
    void SetMaterial(uint8_t kind, const float rgba[4]) override;
    void GetProjection(ProjMat& proj) override { proj = proj_; }
    void GetTransform(CTransform& xform) override { xform = xform_; }
    void SetTransform(const CTransform& xform) override { xform_ = xform; }
    void SetProjection(const ProjMat& proj) override { proj_ = proj; }
    void BeginLineStrip() override {}
    void EndLineStrip() override {}
    void Normal(const FVector&) override {}
    void Vertex(const FVector& p) override;
    void BeginTriangles() override;
    void EndTriangles() override;

private:
    PBRenderer() = default;
    void RasterTriangle(const FVector& a, const FVector& b, const FVector& c);

    std::vector<uint32_t> own_;
    std::vector<float> depth_;
    uint32_t* surface_ = nullptr;
    int width_ = 0;
    int height_ = 0;
    TRect<int> rect_;
    bool depthTest_ = true;
    float color_[4] = {1, 1, 1, 1};
    float material_[4] = {0.2f, 0.2f, 0.2f, 1.0f};
    ProjMat proj_;
    CTransform xform_;
    bool inTriangles_ = false;
    FVector corners_[3]; // eye-space corners of the triangle being given
    int cornerCount_ = 0;
    int frames_ = 0;
};

} // namespace zel
