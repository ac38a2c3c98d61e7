/*
 * Rasterises flat-shaded triangles into a pixel buffer with a depth buffer of the same size.
 * Vertex turns each point into eye space and, at every third one, passes the corners to
 * RasterTriangle, which lights, projects, clips and fills them. Colour and projection are read at
 * that moment, while the model transform is applied as each corner arrives. A surface must be set
 * by ResizeSurface or SetSurface before anything is drawn.
 */
#include "platform/renderers/PBRenderer.h"

#include <algorithm>
#include <cmath>

namespace zel {
namespace {

constexpr float kFarDepth = 1.0f;
constexpr float kAmbient = 0.15f; // light of a face seen edge-on
constexpr float kMaxChannel = 255.0f;
constexpr int kColorSize = 4;

uint32_t PackColor(const float* rgb, float light) {
    auto channel = [light](float c) {
        // Adding 0.5 before the cast rounds to nearest: 0.5 at full light gives 127.5 + 0.5 = 128.
        // The clamp keeps a channel from spilling into its neighbour.
        const float v = std::clamp(c * light, 0.0f, 1.0f) * kMaxChannel + 0.5f;
        return uint32_t(v);
    };
    return kOpaqueBlack | (channel(rgb[0]) << 16) | (channel(rgb[1]) << 8) | channel(rgb[2]);
}

// Twice the signed area of (a, b, p) in the x-y plane.
float Edge(const FVector& a, const FVector& b, float px, float py) {
    return (b.x - a.x) * (py - a.y) - (b.y - a.y) * (px - a.x);
}

// The top-left rule for an edge of a triangle with positive area (y down in pixel space).
bool TopLeftQ(const FVector& a, const FVector& b) {
    return (a.y == b.y && b.x < a.x) || b.y < a.y;
}

} // namespace

PBRenderer* PBRenderer::Create() {
    return new PBRenderer;
}

void PBRenderer::ResizeSurface(int width, int height, int bitsPerPixel) {
    constexpr int kBitsPerPixel = 32;
    if (bitsPerPixel != kBitsPerPixel) return;
    // Negative sizes become 0 before the casts to size_t, which would turn them into huge counts.
    width_ = std::max(width, 0);
    height_ = std::max(height, 0);
    own_.assign(size_t(width_) * size_t(height_), kOpaqueBlack);
    // The assign may have moved the storage, so the pointer is taken again. This also drops a
    // caller's buffer that was set before.
    surface_ = own_.data();
    depth_.assign(own_.size(), kFarDepth);
    rect_ = TRect<int>(0, 0, width_, height_);
}

void PBRenderer::SetSurface(uint32_t* pixels, int width, int height) {
    if (pixels == nullptr) {
        surface_ = own_.data();
        return;
    }
    surface_ = pixels;
    // The drawing area is reset only when the size changes, so a rectangle given to SetDrawRect
    // survives a swap between buffers of equal size.
    if (width != width_ || height != height_) {
        width_ = width;
        height_ = height;
        rect_ = TRect<int>(0, 0, width_, height_);
    }
    depth_.assign(size_t(width_) * size_t(height_), kFarDepth);
}

void PBRenderer::Clear(uint32_t color) {
    // Counted before the surface test, so a clear without a surface still counts as a frame.
    ++frames_;
    if (surface_ == nullptr) return;
    std::fill(surface_, surface_ + size_t(width_) * size_t(height_), color);
    std::fill(depth_.begin(), depth_.end(), kFarDepth);
}

void PBRenderer::GetColor(float rgba[4]) {
    std::copy(color_, color_ + kColorSize, rgba);
}

void PBRenderer::SetColor(const float rgba[4]) {
    std::copy(rgba, rgba + kColorSize, color_);
}

void PBRenderer::SetColor(float r, float g, float b) {
    const float rgba[kColorSize] = {r, g, b, 1.0f};
    SetColor(rgba);
}

// The kind is ignored: one material is stored for all kinds, and the rasteriser shades with color_
// instead.
void PBRenderer::GetMaterial(uint8_t, float rgba[4]) {
    std::copy(material_, material_ + kColorSize, rgba);
}

void PBRenderer::SetMaterial(uint8_t, const float rgba[4]) {
    std::copy(rgba, rgba + kColorSize, material_);
}

void PBRenderer::BeginTriangles() {
    inTriangles_ = true;
    cornerCount_ = 0;
}

void PBRenderer::EndTriangles() {
    inTriangles_ = false;
    // Discards an unfinished triangle: of five vertices, the first three are drawn and the last
    // two dropped.
    cornerCount_ = 0;
}

void PBRenderer::Vertex(const FVector& p) {
    if (!inTriangles_) return;
    corners_[cornerCount_++] = xform_.Apply(p);
    if (cornerCount_ < 3) return;
    cornerCount_ = 0;
    RasterTriangle(corners_[0], corners_[1], corners_[2]);
}

void PBRenderer::RasterTriangle(const FVector& ea, const FVector& eb, const FVector& ec) {
    if (surface_ == nullptr || width_ <= 0 || height_ <= 0) return;
    // Head light: the eye-space normal's component towards the viewer.
    const FVector n = (eb - ea) ^ (ec - ea);
    const float len = n.Length();
    // Written as a negation so that a NaN length is rejected along with a zero one.
    if (!(len > 0.0f)) return;
    // fabs lights both sides alike. A face towards the viewer gets 0.15 + 0.85 = 1, one with n.z /
    // len = 0.5 gets 0.575, and one seen edge-on 0.15.
    const float light = kAmbient + (1.0f - kAmbient) * std::fabs(n.z / len);
    const uint32_t pixel = PackColor(color_, light);

    // Device coordinates, then pixels of the drawing area (y down).
    const float left = float(rect_.left), top = float(rect_.top);
    const float w = float(rect_.right - rect_.left), h = float(rect_.bottom - rect_.top);
    auto toPixel = [&](const FVector& e) {
        const FVector d = proj_.ApplyProjective(e);
        return FVector(left + (d.x + 1.0f) * 0.5f * w, top + (1.0f - d.y) * 0.5f * h, d.z);
    };
    FVector a = toPixel(ea), b = toPixel(eb), c = toPixel(ec);
    float area = Edge(a, b, c.x, c.y);
    if (area == 0.0f || !std::isfinite(area)) return;
    // The coverage test below accepts only non-negative edge values, so the winding must be
    // settled before the edge flags and weights are computed.
    if (area < 0.0f) { // make the winding positive in pixel space
        std::swap(b, c);
        area = -area;
    }
    // The box is cut to the drawing area and the surface, which keeps the buffer index in range.
    // The upper bounds are exclusive: corners from x = 10.2 to 14.6 give x0 = 10 and x1 = 15, so
    // columns 10 to 14 are tested.
    const int x0 = std::max({int(std::floor(std::min({a.x, b.x, c.x}))), rect_.left, 0});
    const int x1 = std::min({int(std::ceil(std::max({a.x, b.x, c.x}))), rect_.right, width_});
    const int y0 = std::max({int(std::floor(std::min({a.y, b.y, c.y}))), rect_.top, 0});
    const int y1 = std::min({int(std::ceil(std::max({a.y, b.y, c.y}))), rect_.bottom, height_});
    const bool tlA = TopLeftQ(b, c), tlB = TopLeftQ(c, a), tlC = TopLeftQ(a, b);
    for (int y = y0; y < y1; ++y) {
        const float py = float(y) + 0.5f;
        for (int x = x0; x < x1; ++x) {
            const float px = float(x) + 0.5f;
            const float wa = Edge(b, c, px, py), wb = Edge(c, a, px, py), wc = Edge(a, b, px, py);
            if (wa < 0.0f || wb < 0.0f || wc < 0.0f) continue;
            // A centre exactly on an edge is decided by the edge's direction. Two triangles on
            // either side of a shared edge run along it in opposite directions, so only one of
            // them takes the pixel.
            if ((wa == 0.0f && !tlA) || (wb == 0.0f && !tlB) || (wc == 0.0f && !tlC)) continue;
            // Each weight belongs to the corner opposite its edge, and the three add up to area,
            // so the division gives a weighted mean of the corner depths.
            const float z = (wa * a.z + wb * b.z + wc * c.z) / area;
            const size_t i = size_t(y) * size_t(width_) + size_t(x);
            // The comparison is strict, so at equal depth the earlier triangle stays. With the
            // test off, the depth is still written.
            if (depthTest_ && !(z < depth_[i])) continue;
            depth_[i] = z;
            surface_[i] = pixel;
        }
    }
}

} // namespace zel
