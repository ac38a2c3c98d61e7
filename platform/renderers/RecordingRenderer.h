#pragma once
// `RecordingRenderer`: a renderer that draws nothing and records every call, so that tests can
// check what drawing code emitted: the calls in order (Calls) and the finished segments of the
// line batches (Segments).

#include "platform/renderers/VirtRenderer.h"

#include <vector>

namespace zel {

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

private:
    std::vector<Call> calls_;
    std::vector<Segment> segments_;
    std::vector<FVector> pending_; // vertices of the open batch
    bool inLines_ = false;
};

} // namespace zel
