#pragma once
// `RecordingRenderer`: a renderer that draws nothing and records every call, so that tests can
// check what drawing code emitted: the calls in order (Calls), the finished segments of the line
// batches (Segments) and the finished line strips (Strips). It keeps the state the calls set (depth
// test, colour, materials, projection, transform) and answers it back.

#include "platform/renderers/VirtRenderer.h"

#include <cstdint>
#include <map>
#include <utility>
#include <vector>

namespace zel {

class DuTrans;

class RecordingRenderer : public VirtRenderer {
public:
    enum class CallKind {
        BeginLines,
        AddVertex,
        EndLines,
        DepthTestQ,
        DepthTestOff,
        DepthTestOn,
        GetColor,
        SetColor,
        GetMaterial,
        SetMaterial,
        GetProjection,
        GetTransform,
        SetTransform,
        SetProjection,
        BeginLineStrip,
        EndLineStrip,
        Normal,
        Vertex,
        BeginTriangles,
        EndTriangles,
    };
    struct Call {
        CallKind kind;
        FVector pos;                  // AddVertex (z 0 for 2-D vertices), Vertex, Normal
        float rgba[4] = {0, 0, 0, 0}; // colour and material calls: the colour given or answered
        int arg = 0;                  // material calls: the kind
        CTransform xform;             // SetTransform
        ProjMat proj;                 // SetProjection
    };
    struct Segment {
        FVector a, b;
    };

    void BeginLines() override;
    void AddVertex(const FPoint& p) override;
    void EndLines() override;
    bool DepthTestQ() override;
    void DepthTestOff() override;
    void DepthTestOn() override;
    void GetColor(float rgba[4]) override;
    void SetColor(const float rgba[4]) override;
    void SetColor(float r, float g, float b) override;
    void GetMaterial(uint8_t kind, float rgba[4]) override;
    void SetMaterial(uint8_t kind, const float rgba[4]) override;
    void GetProjection(ProjMat& proj) override;
    void GetTransform(CTransform& xform) override;
    void SetTransform(const CTransform& xform) override;
    void SetProjection(const ProjMat& proj) override;
    void BeginLineStrip() override;
    void EndLineStrip() override;
    void Normal(const FVector& n) override;
    void Vertex(const FVector& p) override;
    void BeginTriangles() override;
    void EndTriangles() override;

    const std::vector<Call>& Calls() const { return calls_; }
    // The segments of the ended batches, in the order the vertices came.
    const std::vector<Segment>& Segments() const { return segments_; }
    // The vertices of each ended strip.
    const std::vector<std::vector<FVector>>& Strips() const { return strips_; }
    // How many triangle vertices arrived inside triangle lists.
    int TriangleVertices() const { return triangleVertices_; }
    // Whether a line batch is open.
    bool InLinesQ() const { return inLines_; }
    // The present state, read without recording a call.
    bool DepthTest() const { return depthTest_; }
    const float* Color() const { return color_; }
    // Forgets the calls and the drawn lines; the state stays.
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
    void SetPackedColor(uint32_t abgr) override;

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
    Call& Record(CallKind kind);
    void AddPending(const FVector& v);

    void RecordListVertex(const FVector& p);
    static MeshCall MakeCall(MeshKind kind, const float color[4]);

    std::vector<MeshCall> meshCalls_;
    std::vector<ListLine> listLines_;
    std::vector<std::pair<FVector, std::vector<float>>> listPending_;
    bool inList_ = false;

    std::vector<Call> calls_;
    std::vector<Segment> segments_;
    std::vector<std::vector<FVector>> strips_;
    std::vector<FVector> pending_; // vertices of the open batch or strip
    bool inLines_ = false;
    bool inStrip_ = false;
    bool inTriangles_ = false;
    int triangleVertices_ = 0;
    bool depthTest_ = true;
    float color_[4] = {1, 1, 1, 1};
    std::map<int, std::vector<float>> materials_;
    ProjMat proj_;
    CTransform xform_;
};

} // namespace zel
