#pragma once
// `VirtRenderer`: the drawing interface of the renderers library, the one base of every renderer
// (the recording renderer of tests, and the renderers that draw).
//
// Only the operations that the library calls are declared; each renderer adds what it draws with.
// Line batch: BeginLines starts a batch of separate segments, every two vertices added with
// AddVertex make one segment, EndLines ends the batch. Vertices outside a batch are a programmer
// error (a renderer may ignore them). Not thread-safe: one thread draws on a renderer at a time.

#include "platform/core/geom/Vector.h"
#include "platform/renderers/VRVert.h"

#include <cstdint>

namespace zel {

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

    // ---- Mesh drawing (faces, wire faces, segments, colours and states). The defaults draw nothing
    // and keep the colour, the mode and the switchable state, so that a renderer adds only what it
    // draws with. `fmt` is the pass's format flags (VRVert.h).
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
    virtual void GetColor(float rgba[4]) const;
    virtual void SetColor(const float rgba[4]);
    // 0xAABBGGRR: red in the lowest byte.
    virtual void SetPackedColor(uint32_t abgr);
    // The switchable drawing state (depth testing in a renderer that draws).
    virtual bool StateOnQ() const;
    virtual void StateOff();
    virtual void StateOn();

    // ---- The face-drawing hook (not owned; null for none).
    void SetHook(VirtRenderHook* hook) { hook_ = hook; }
    VirtRenderHook* GetHook() const { return hook_; }

protected:
    float color_[4] = {1.0f, 1.0f, 1.0f, 1.0f};
    int mode_ = 0;
    bool stateOn_ = true;

private:
    VirtRenderHook* hook_ = nullptr;
};

// Draws the wire triangle verts[0..2] in the open line list: the edge opposite corner k when bit k
// of edgeFlags is set, as two full vertices.
void DrawWireFace(VirtRenderer& r, DuFace* face, VRVert* const verts, int fmt, int edgeFlags);

} // namespace zel
