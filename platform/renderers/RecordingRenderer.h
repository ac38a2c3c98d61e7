#pragma once
// `RecordingRenderer`: a renderer that draws nothing and records every call, so that tests can
// check what drawing code emitted: the calls in order (Calls), the finished segments of the line
// batches (Segments) and the finished line strips (Strips). It keeps the state the calls set (depth
// test, colour, materials, projection, transform) and answers it back.

#include "platform/renderers/VirtRenderer.h"

#include <map>
#include <vector>

namespace zel {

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

private:
    Call& Record(CallKind kind);
    void AddPending(const FVector& v);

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
