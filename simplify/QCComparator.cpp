/*
 * Finds how far an object can be simplified before the change shows at a given size.
 * FindPosForRadius has RenderInto draw the object at its maximum position and at a trial position,
 * then narrows the range by the answer of ImagesDifferQ. The caller first names the object, frames
 * its sphere and turns the camera, because the search itself sets only the viewport. Images,
 * labels and queue are members that each comparison fills anew.
 */
#include "simplify/QCComparator.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstring>

#include "platform/core/geom/Ort.h"
#include "platform/core/mesh/DuTrans.h"

namespace zel {
namespace {

constexpr float kFrameMargin = 1.01f;
// Shifts a byte difference of -255..255 to a table index of 0..510; the 511 entries of each table
// depend on it.
constexpr int kTableHalf = 255;
constexpr float kRedWeight = 0.299f, kGreenWeight = 0.587f, kBlueWeight = 0.114f;
constexpr int kBytesPerPixel = 4;
constexpr int kBitsPerPixel = 32;
constexpr uint32_t kOffScreenPass = 0x1000;
// A queued pixel is packed as y * 65536 + x, so both coordinates must stay below 65536: x 3, y 2
// becomes 131075.
constexpr uint32_t kQueueRow = 65536;
constexpr uint32_t kByteMask = 0xFF;

// The 8-neighbours in the order the cluster search visits them.
constexpr int kNeighbours[8][2] = {{-1, 0}, {0, -1}, {0, 1}, {1, 0}, {-1, -1}, {-1, 1}, {1, -1}, {1, 1}};

} // namespace

QCComparator::QCComparator() : renderer_(PBRenderer::Create()) {
    for (int d = -kTableHalf; d <= kTableHalf; ++d) {
        const float a = float(std::abs(d));
        red_[d + kTableHalf] = a * kRedWeight;
        green_[d + kTableHalf] = a * kGreenWeight;
        blue_[d + kTableHalf] = a * kBlueWeight;
    }
    camera.fov = 0.0f;
    camera.UpdateScales();
}

QCComparator::~QCComparator() = default;

void QCComparator::SetObject(DuTrans* obj, int maxPos) {
    obj_ = obj;
    maxPos_ = maxPos;
}

void QCComparator::FrameSphere(const FVector& centre, float radius) {
    camera.FrameSphere(centre, radius * kFrameMargin);
    camera.sphere2Centre = centre;
    camera.sphere2Radius = radius;
    camera.centrePoint = centre;
    camera.MarkStale();
}

// Replaces the rotation alone, so one FrameSphere serves all the views of an object.
void QCComparator::TurnTo(const FVector& direction) {
    camera.xform.rot = RotateTo(FVector(0, 0, 1), direction, 1.0f).ToCRotation();
    camera.MarkStale();
}

// Truncation matters at the threshold: a green difference of 18 alone gives 10.566, so 10, which
// does not pass a pixThresh of 10, while 19 gives 11.153, so 11, which does. The fourth byte is
// ignored.
int QCComparator::Diff(uint32_t t, uint32_t f) const {
    auto byte = [](uint32_t p, int i) { return int((p >> (8 * i)) & kByteMask); };
    const float sum = red_[byte(t, 0) - byte(f, 0) + kTableHalf] +
                      green_[byte(t, 1) - byte(f, 1) + kTableHalf] +
                      blue_[byte(t, 2) - byte(f, 2) + kTableHalf];
    return int(sum);
}

bool QCComparator::ImagesDifferQ(const Snap& test, const Snap& full) {
    const int w = test.Width(), h = test.Height();
    if (w <= 0 || h <= 0) {
        labels_.clear();
        return false;
    }
    // 1. The label matrix: unlabelled inside a frame of 0.
    labels_.assign(size_t(w) * size_t(h), kUnlabelled);
    // The frame doubles as a bounds check: its pixels are never queued, so the neighbours of a
    // queued pixel always lie inside the arrays.
    for (int x = 0; x < w; ++x) {
        labels_[size_t(x)] = kFrameLabel;
        labels_[size_t(h - 1) * size_t(w) + size_t(x)] = kFrameLabel;
    }
    for (int y = 0; y < h; ++y) {
        labels_[size_t(y) * size_t(w)] = kFrameLabel;
        labels_[size_t(y) * size_t(w) + size_t(w - 1)] = kFrameLabel;
    }
    nextLabel_ = 1;
    // 2. Different sizes count as equal.
    if (w != full.Width() || h != full.Height() || test.BytesPerPixel() != kBytesPerPixel ||
        full.BytesPerPixel() != kBytesPerPixel)
        return false;
    // 3. The per-pixel difference.
    diff_.assign(size_t(w) * size_t(h), 0);
    for (size_t i = 0; i < diff_.size(); ++i) {
        uint32_t t, f;
        std::memcpy(&t, test.Pixels() + i * kBytesPerPixel, sizeof t);
        std::memcpy(&f, full.Pixels() + i * kBytesPerPixel, sizeof f);
        diff_[i] = Diff(t, f);
    }
    // 4.-5. Clusters, each judged as soon as it is complete.
    const int limit = int(float(h) * params.diffPixFraction * float(w));
    int total = 0;
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            const size_t at = size_t(y) * size_t(w) + size_t(x);
            if (labels_[at] != kUnlabelled || diff_[at] <= params.pixThresh) continue;
            const int label = nextLabel_;
            labels_[at] = label;
            queue_.clear();
            queue_.push_back(uint32_t(y) * kQueueRow + uint32_t(x));
            long long sum = 0;
            int minX = x, maxX = x, minY = y, maxY = y;
            // The queue grows while it is walked, hence the index instead of an iterator. A pixel
            // is labelled when it is pushed, which keeps it from being queued twice.
            for (size_t q = 0; q < queue_.size(); ++q) {
                const int qx = int(queue_[q] % kQueueRow), qy = int(queue_[q] / kQueueRow);
                sum += diff_[size_t(qy) * size_t(w) + size_t(qx)];
                minX = std::min(minX, qx);
                maxX = std::max(maxX, qx);
                minY = std::min(minY, qy);
                maxY = std::max(maxY, qy);
                for (const auto& n : kNeighbours) {
                    const int nx = qx + n[0], ny = qy + n[1];
                    const size_t ni = size_t(ny) * size_t(w) + size_t(nx);
                    if (labels_[ni] != kUnlabelled || diff_[ni] <= params.pixThresh) continue;
                    labels_[ni] = label;
                    queue_.push_back(uint32_t(ny) * kQueueRow + uint32_t(nx));
                }
            }
            ++nextLabel_;
            const int n = int(queue_.size());
            // Both bounds must be passed: with the defaults, 101 pixels of difference 30 sum to
            // 3030 and count, 101 of difference 29 sum to 2929 and do not. Returning here leaves
            // later clusters unlabelled.
            if (sum > params.maxClusterArea && n > params.maxClusterSize) return true;
            // The extent is last minus first: columns 10 to 40 give 30 and pass as equal under the
            // default, 10 to 41 do not.
            if (std::max(maxX - minX, maxY - minY) > params.maxClusterExtent) return true;
            total += n;
            if (total > limit) return true;
        }
    }
    return false;
}

void QCComparator::RenderInto(Snap& image) {
    ++renders_;
    auto* pixels = reinterpret_cast<uint32_t*>(image.Pixels());
    renderer_->SetSurface(pixels, image.Width(), image.Height());
    renderer_->Clear(kOpaqueBlack);
    renderer_->BeginFrame();
    renderer_->SetProjection(camera.GetProjection());
    renderer_->SetTransform(camera.GetViewTransform());
    opts_.Init(obj_);
    opts_.InternalDraw();
    // Detaches the renderer, which drew straight into the image's memory, so that it keeps no
    // pointer to it.
    renderer_->SetSurface(nullptr, 0, 0);
}

int QCComparator::FindPosForRadius(int r, int lo, int hi) {
    // At radius 1 the image is 2 x 2 and all frame, so no comparison could find a difference and
    // the search would end at lo anyway.
    if (r == 1 || lo == hi) return lo;
    const int s = std::max(2 * r, 1);
    test_.Init(s, s, kBytesPerPixel);
    full_.Init(s, s, kBytesPerPixel);
    camera.SetViewportSize(s, s);
    renderer_->ResizeSurface(s, s, kBitsPerPixel);
    renderer_->SetDrawRect(TRect<int>(0, 0, s, s));
    opts_.Init(&camera, renderer_.get(), kOffScreenPass);
    // Takes it that once a position looks like full resolution, all higher ones do; hi is accepted
    // untested. From 0..100 the first trial is 50, leaving 51..100 if the images differ and 0..50
    // if not.
    while (lo < hi) {
        const int mid = (lo + hi) / 2;
        if (obj_ != nullptr) obj_->SetPos(maxPos_);
        RenderInto(full_);
        if (obj_ != nullptr) obj_->SetPos(mid);
        RenderInto(test_);
        if (ImagesDifferQ(test_, full_))
            lo = mid + 1;
        else
            hi = mid;
    }
    return lo;
}

} // namespace zel
