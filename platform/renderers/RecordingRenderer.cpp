#include "platform/renderers/RecordingRenderer.h"

namespace zel {

void RecordingRenderer::BeginLines() {
    calls_.push_back({CallKind::BeginLines, {}});
    pending_.clear();
    inLines_ = true;
}

void RecordingRenderer::AddVertex(const FPoint& p) {
    FVector v(p.x, p.y, 0.0f);
    calls_.push_back({CallKind::AddVertex, v});
    if (inLines_) pending_.push_back(v);
}

void RecordingRenderer::EndLines() {
    calls_.push_back({CallKind::EndLines, {}});
    for (size_t i = 0; i + 1 < pending_.size(); i += 2)
        segments_.push_back({pending_[i], pending_[i + 1]});
    pending_.clear();
    inLines_ = false;
}

void RecordingRenderer::Clear() {
    calls_.clear();
    segments_.clear();
    pending_.clear();
    inLines_ = false;
    meshCalls_.clear();
    listLines_.clear();
    listPending_.clear();
    inList_ = false;
}

} // namespace zel
