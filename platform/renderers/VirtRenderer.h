#pragma once
// `VirtRenderer`: the drawing interface of the renderers library, the one base of every renderer
// (the recording renderer of tests, and the renderers that draw).
//
// Only the operations that the library calls are declared; each renderer adds what it draws with.
// Line batch: BeginLines starts a batch of separate segments, every two vertices added with
// AddVertex or Vertex make one segment, EndLines ends the batch. Line strip: BeginLineStrip starts a
// polyline through the vertices that follow, EndLineStrip ends it. Triangle list: BeginTriangles,
// three vertices a triangle, EndTriangles. Vertices outside a batch or a
// strip are a programmer error (a renderer may ignore them). A Normal applies to the vertices that
// follow it.
//
// State: the depth test (on or off), the current colour (red, green, blue, alpha), materials kept
// under a one-byte kind, the projection and the model transform. A renderer starts with the depth
// test on, colour (1, 1, 1, 1), identity projection and transform.
// Not thread-safe: one thread draws on a renderer at a time.

#include <cstdint>

#include "platform/core/geom/Matrix.h"
#include "platform/core/geom/Transform.h"
#include "platform/core/geom/Vector.h"
#include "platform/renderers/VRVert.h"

#include <cstdint>

namespace zel {

// The kind of material that a renderer keeps for lit lines and faces (ambient and diffuse).
inline constexpr uint8_t kMaterialAmbientDiffuse = 2;
class VirtRenderHook;
struct DuFace;

class VirtRenderer {
public:
    VirtRenderer() = default;
    VirtRenderer(const VirtRenderer&) = delete;
    VirtRenderer& operator=(const VirtRenderer&) = delete;
    virtual ~VirtRenderer();

    // Starts a batch of separate line segments.
    virtual void BeginLines() = 0;
    // Adds a vertex in the plane z = 0 to the current batch.
    virtual void AddVertex(const FPoint& p) = 0;
    virtual void AddVertex(float x, float y) { AddVertex(FPoint(x, y)); }
    // Ends the batch; an odd last vertex is dropped.
    virtual void EndLines() = 0;

    // The depth test: whether it is on, switching it off and on.
    virtual bool DepthTestQ() = 0;
    virtual void DepthTestOff() = 0;
    virtual void DepthTestOn() = 0;
    // The current colour, four floats.
    virtual void GetColor(float rgba[4]) = 0;
    virtual void SetColor(const float rgba[4]) = 0;
    // Sets red, green and blue; alpha becomes 1.
    virtual void SetColor(float r, float g, float b) = 0;
    // The material of `kind`, four floats.
    virtual void GetMaterial(uint8_t kind, float rgba[4]) = 0;
    virtual void SetMaterial(uint8_t kind, const float rgba[4]) = 0;
    virtual void GetProjection(ProjMat& proj) = 0;
    virtual void GetTransform(CTransform& xform) = 0;
    virtual void SetTransform(const CTransform& xform) = 0;
    virtual void SetProjection(const ProjMat& proj) = 0;
    virtual void BeginLineStrip() = 0;
    virtual void EndLineStrip() = 0;
    virtual void Normal(const FVector& n) = 0;
    // A vertex of the open batch, strip or triangle list, through the model transform.
    virtual void Vertex(const FVector& p) = 0;
    // Starts a list of filled triangles: every three vertices make one (corners counter-clockwise
    // seen from the front); the normal given before a triangle's first vertex shades it.
    virtual void BeginTriangles() = 0;
    // Ends the list; one or two vertices left over are dropped.
    virtual void EndTriangles() = 0;

    // ---- Mesh drawing (faces, wire faces, segments, packed colours). The defaults draw nothing and
    // keep the mode, so that a renderer adds only what it draws with (the colour and the depth test
    // are the ones above). `fmt` is the pass's format flags (VRVert.h).
    virtual void DrawTriangle(const VRVert& a, const VRVert& b, const VRVert& c, int fmt);
    virtual void SetFaceNormal(const FVector& n);
    virtual void DrawSegment(const VRVert& a, const VRVert& b, int fmt);
    // The drawing mode (2 = wire frame).
    virtual int GetMode() const;
    virtual void SetMode(int mode);
    virtual void BeginWireFaces();
    virtual void EndWireFaces();
    // Line list: every two vertices added make one line.
    virtual void BeginLineList();
    virtual void EndLineList();
    virtual void AddVert(const VRVert& v, int fmt);
    virtual void AddVerts(const VRVert& a, const VRVert& b, int fmt);
    virtual void AddVertPos(const FVector& p);
    // 0xAABBGGRR: red in the lowest byte.
    virtual void SetPackedColor(uint32_t abgr);

    // ---- The face-drawing hook (not owned; null for none).
    void SetHook(VirtRenderHook* hook) { hook_ = hook; }
    VirtRenderHook* GetHook() const { return hook_; }

protected:
    int mode_ = 0;

private:
    VirtRenderHook* hook_ = nullptr;
};

// Switches `r` to drawing in 3-D: the depth test on.
void w3dmode(VirtRenderer& r);

// Sets an orthographic projection of the box [left, right] x [bottom, top] x [-znear, -zfar] on `r`.
void viewortho(VirtRenderer& r, float left, float right, float bottom, float top, float znear, float zfar);

// Draws the wire triangle verts[0..2] in the open line list: the edge opposite corner k when bit k
// of edgeFlags is set, as two full vertices.
void DrawWireFace(VirtRenderer& r, DuFace* face, VRVert* const verts, int fmt, int edgeFlags);

} // namespace zel
