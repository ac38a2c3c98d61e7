/*
 * Stands in for a real renderer by logging calls, keeping the state they set and assembling
 * vertices into lines. Two logs run side by side: calls_ for the basic interface and meshCalls_
 * for mesh drawing, with depth and colour changes entered in both. Line batches and strips share
 * pending_, which a begin call empties and an end call turns into results, so only one of them can
 * be open at a time.
 */
#include "platform/renderers/RecordingRenderer.h"

#include <algorithm>

namespace zel {
namespace {

constexpr int kColorSize = 4;

void CopyColor(const float* from, float* to) {
    std::copy(from, from + kColorSize, to);
}

} // namespace

// The reference points into calls_ and holds only until the next record, so callers fill it in at
// once.
RecordingRenderer::Call& RecordingRenderer::Record(CallKind kind) {
    calls_.push_back(Call{});
    calls_.back().kind = kind;
    return calls_.back();
}

void RecordingRenderer::AddPending(const FVector& v) {
    // A vertex outside a batch or strip is still logged by its caller but adds to no line.
    if (inLines_ || inStrip_) pending_.push_back(v);
}

void RecordingRenderer::BeginLines() {
    Record(CallKind::BeginLines);
    pending_.clear();
    inLines_ = true;
}

void RecordingRenderer::AddVertex(const FPoint& p) {
    FVector v(p.x, p.y, 0.0f);
    Record(CallKind::AddVertex).pos = v;
    AddPending(v);
}

void RecordingRenderer::EndLines() {
    Record(CallKind::EndLines);
    // Vertices pair up without sharing ends. Five vertices give segments 0-1 and 2-3, and the
    // fifth is dropped; the i + 1 test also covers an empty batch.
    for (size_t i = 0; i + 1 < pending_.size(); i += 2)
        segments_.push_back({pending_[i], pending_[i + 1]});
    pending_.clear();
    inLines_ = false;
}

bool RecordingRenderer::DepthTestQ() {
    // Queries are logged too, so the log shows whether drawing code read the state before changing
    // it.
    Record(CallKind::DepthTestQ);
    return depthTest_;
}

void RecordingRenderer::DepthTestOff() {
    Record(CallKind::DepthTestOff);
    depthTest_ = false;
    // Repeated in the mesh log so that the switch keeps its place among the mesh draws.
    meshCalls_.push_back(MakeCall(MeshKind::StateOff, color_));
}

void RecordingRenderer::DepthTestOn() {
    Record(CallKind::DepthTestOn);
    depthTest_ = true;
    meshCalls_.push_back(MakeCall(MeshKind::StateOn, color_));
}

void RecordingRenderer::GetColor(float rgba[4]) {
    CopyColor(color_, rgba);
    CopyColor(color_, Record(CallKind::GetColor).rgba);
}

void RecordingRenderer::SetColor(const float rgba[4]) {
    CopyColor(rgba, color_);
    CopyColor(color_, Record(CallKind::SetColor).rgba);
    meshCalls_.push_back(MakeCall(MeshKind::SetColor, color_));
}

void RecordingRenderer::SetColor(float r, float g, float b) {
    const float rgba[kColorSize] = {r, g, b, 1.0f};
    // Forwards with alpha 1 to the array form, which does the logging, so the call is recorded
    // once.
    SetColor(rgba);
}

void RecordingRenderer::GetMaterial(uint8_t kind, float rgba[4]) {
    // A kind that was never set answers opaque black, and asking does not create an entry for it.
    static const float kNoMaterial[kColorSize] = {0, 0, 0, 1};
    auto it = materials_.find(kind);
    CopyColor(it == materials_.end() ? kNoMaterial : it->second.data(), rgba);
    Call& c = Record(CallKind::GetMaterial);
    c.arg = kind;
    CopyColor(rgba, c.rgba);
}

void RecordingRenderer::SetMaterial(uint8_t kind, const float rgba[4]) {
    materials_[kind].assign(rgba, rgba + kColorSize);
    Call& c = Record(CallKind::SetMaterial);
    c.arg = kind;
    CopyColor(rgba, c.rgba);
}

void RecordingRenderer::GetProjection(ProjMat& proj) {
    Record(CallKind::GetProjection).proj = proj_;
    proj = proj_;
}

void RecordingRenderer::GetTransform(CTransform& xform) {
    Record(CallKind::GetTransform).xform = xform_;
    xform = xform_;
}

void RecordingRenderer::SetTransform(const CTransform& xform) {
    Record(CallKind::SetTransform).xform = xform;
    xform_ = xform;
}

void RecordingRenderer::SetProjection(const ProjMat& proj) {
    Record(CallKind::SetProjection).proj = proj;
    proj_ = proj;
}

void RecordingRenderer::BeginLineStrip() {
    Record(CallKind::BeginLineStrip);
    pending_.clear();
    inStrip_ = true;
}

void RecordingRenderer::EndLineStrip() {
    Record(CallKind::EndLineStrip);
    // A strip keeps its vertices whole and in order, and one without vertices is stored as an
    // empty entry, so each end call adds one strip.
    strips_.push_back(pending_);
    pending_.clear();
    inStrip_ = false;
}

void RecordingRenderer::Normal(const FVector& n) {
    Record(CallKind::Normal).pos = n;
}

void RecordingRenderer::Vertex(const FVector& p) {
    Record(CallKind::Vertex).pos = p;
    AddPending(p);
    // The count runs on across triangle lists until Clear: two lists of one triangle each give 6.
    if (inTriangles_) ++triangleVertices_;
}

void RecordingRenderer::BeginTriangles() {
    Record(CallKind::BeginTriangles);
    inTriangles_ = true;
}

void RecordingRenderer::EndTriangles() {
    Record(CallKind::EndTriangles);
    inTriangles_ = false;
}

// Also closes whatever is open, so vertices sent next are not collected until a new begin call.
// Colour, depth test, materials, projection and transform are left as they were.
void RecordingRenderer::Clear() {
    calls_.clear();
    segments_.clear();
    strips_.clear();
    pending_.clear();
    inLines_ = false;
    inStrip_ = false;
    inTriangles_ = false;
    triangleVertices_ = 0;
    meshCalls_.clear();
    listLines_.clear();
    listPending_.clear();
    inList_ = false;
}

} // namespace zel
