#pragma once
// `VirtRenderer`: the drawing interface of the renderers library, the one base of every renderer
// (the recording renderer of tests, and the renderers that draw).
//
// Only the operations that the library calls are declared; each renderer adds what it draws with.
// Line batch: BeginLines starts a batch of separate segments, every two vertices added with
// AddVertex make one segment, EndLines ends the batch. Vertices outside a batch are a programmer
// error (a renderer may ignore them). Not thread-safe: one thread draws on a renderer at a time.

#include "platform/core/geom/Vector.h"

namespace zel {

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
};

} // namespace zel
