#pragma once
// `RecordingRenderer`: a renderer that draws nothing and records every call, so that tests can
// check what drawing code emitted: the calls in order (Calls) and the finished segments of the
// line batches (Segments).

#include "platform/renderers/VirtRenderer.h"

#include <cstdint>
#include <utility>
#include <vector>

namespace zel {

class DuTrans;

class RecordingRenderer : public VirtRenderer {
public:
    enum class CallKind { BeginLines, AddVertex, EndLines };
    struct Call {
        CallKind kind;
        FVector pos; // AddVertex: the vertex (z 0 for 2-D vertices)
    };
    struct Segment {
        FVector a, b;
    };

    void BeginLines() override;
    void AddVertex(const FPoint& p) override;
    void EndLines() override;

    const std::vector<Call>& Calls() const { return calls_; }
    // The segments of the ended batches, in the order the vertices came.
    const std::vector<Segment>& Segments() const { return segments_; }
    // Whether a line batch is open.
    bool InLinesQ() const { return inLines_; }
    void Clear();

    // ---- Mesh drawing, recorded in order (MeshCalls); Clear empties them too.
    enum class MeshKind {
        Triangle,    // v[0..2], fmt, color (the colour at the time)
        FaceNormal,  // vec
        Segment,     // v[0..1], fmt, color
        SetMode,     // value
        BeginWire,   // the renderer's BeginWireFaces
        EndWire,     // EndWireFaces
        BeginList,   // BeginLineList
        EndList,     // EndLineList
        Vertex,      // v[0], fmt, color: AddVert (AddVerts records two)
        VertexPos,   // vec, color: AddVertPos
        SetColor,    // color
        PackedColor, // packed (and color as it was converted)
        StateOff,
        StateOn,
    };
    struct MeshCall {
        MeshKind kind;
        VRVert v[3];
        int fmt = 0;
        float color[4] = {0, 0, 0, 0};
        uint32_t packed = 0;
        FVector vec;
        int value = 0;
    };
    // One line of a line list: its two ends' positions and the colour at each end.
    struct ListLine {
        FVector a, b;
        float colorA[4], colorB[4];
    };

    void DrawTriangle(const VRVert& a, const VRVert& b, const VRVert& c, int fmt) override;
    void SetFaceNormal(const FVector& n) override;
    void DrawSegment(const VRVert& a, const VRVert& b, int fmt) override;
    void SetMode(int mode) override;
    void BeginWireFaces() override;
    void EndWireFaces() override;
    void BeginLineList() override;
    void EndLineList() override;
    void AddVert(const VRVert& v, int fmt) override;
    void AddVerts(const VRVert& a, const VRVert& b, int fmt) override;
    void AddVertPos(const FVector& p) override;
    void SetColor(const float rgba[4]) override;
    void SetPackedColor(uint32_t abgr) override;
    void StateOff() override;
    void StateOn() override;

    const std::vector<MeshCall>& MeshCalls() const { return meshCalls_; }
    // The calls of one kind, in order.
    std::vector<MeshCall> MeshCallsOf(MeshKind kind) const;
    // The lines of the line lists: every two vertices (full or by position) make one.
    const std::vector<ListLine>& ListLines() const { return listLines_; }

    // Draws the live faces of `obj` as a renderer draws a mesh: each face's corners as vertex
    // records (position; normal with VRVERT_NORMAL; texture coordinate with VRVERT_TCOORDS by vertex
    // id or per-face index), each face in a fresh copy; through the installed hook (PrepareHook
    // first, wire faces between BeginWireFaces and EndWireFaces with all three edges) or, without
    // one, as triangles (wire: lines). Faces carrying any of `skipFlags` are not drawn.
    void DrawObject(DuTrans& obj, int fmt, bool wire, uint32_t skipFlags);
    // One segment through the hook (its own copies), or drawn directly.
    void DrawSegThroughHook(const VRVert& a, const VRVert& b, int fmt);

private:
    void RecordListVertex(const FVector& p);

    std::vector<MeshCall> meshCalls_;
    std::vector<ListLine> listLines_;
    std::vector<std::pair<FVector, std::vector<float>>> listPending_;
    bool inList_ = false;

    std::vector<Call> calls_;
    std::vector<Segment> segments_;
    std::vector<FVector> pending_; // vertices of the open batch
    bool inLines_ = false;
};

} // namespace zel
