#pragma once
// QCComparator: the measuring instrument of the quality curves. It renders an object off screen at
// its full resolution and at a lower history position, compares the two images pixel by pixel,
// groups the differing pixels into 8-connected clusters and decides whether the difference shows;
// FindPosForRadius bisects over the history positions for the lowest one that renders like full
// resolution at a given image size.
//
// A pixel differs when its weighted difference (0.299, 0.587, 0.114 of the red, green and blue
// differences' sizes, truncated) is above pixThresh. The images differ when a cluster has more than
// maxClusterSize pixels and a summed difference above maxClusterArea, or spans more than
// maxClusterExtent pixels across, or when the clusters seen so far hold more than diffPixFraction of
// the image. The outermost rows and columns never take part; images of different sizes count as
// equal.
//
// Owns its renderer (PBRenderer), camera, images and tables. The object and its history are
// borrowed; FindPosForRadius leaves the object at the position of its last rendering. The debug
// window of the original design (showing the renderings while measuring) is not offered. One thread.

#include <cstdint>
#include <memory>
#include <vector>

#include "framework/DrawOpts.h"
#include "platform/core/TAry.h"
#include "platform/core/camera/QCamera.h"
#include "platform/core/mesh/Snap.h"
#include "platform/renderers/PBRenderer.h"

namespace zel {

class DuTrans;

// Labels of the label matrix.
inline constexpr int kUnlabelled = -1;
inline constexpr int kFrameLabel = 0;

// The comparison parameters, with the values of the default parameter text.
struct QCCompareParams {
    int pixThresh = 10;
    float diffPixFraction = 0.1f;
    int maxClusterExtent = 30;
    int maxClusterArea = 3000;
    int maxClusterSize = 100;
};

class QCComparator {
public:
    QCComparator();
    ~QCComparator();
    QCComparator(const QCComparator&) = delete;
    QCComparator& operator=(const QCComparator&) = delete;

    // Whether the off-screen renderer exists.
    bool HasRendererQ() const { return renderer_ != nullptr; }
    PBRenderer* Renderer() { return renderer_.get(); }

    // The object to measure and its maximum history position.
    void SetObject(DuTrans* obj, int maxPos);
    // Frames the sphere: 1.01 times the radius in the normalization, the unscaled one kept.
    void FrameSphere(const FVector& centre, float radius);
    // Turns the camera to look along `direction`.
    void TurnTo(const FVector& direction);

    // The lowest position in [lo, hi] that renders like full resolution at radius r (images 2r x 2r);
    // lo without rendering when r is 1 or lo equals hi.
    int FindPosForRadius(int r, int lo, int hi);
    // Whether the test image differs visibly from the full one (see above).
    bool ImagesDifferQ(const Snap& test, const Snap& full);

    QCCompareParams params;
    TAry<FVector> directions; // the view directions, filled by the generator
    QCamera camera;
    const Snap& TestImage() const { return test_; }
    const Snap& FullImage() const { return full_; }
    // The label matrix of the last comparison (width x height ints).
    const std::vector<int>& Labels() const { return labels_; }
    // Renderings made so far.
    int RenderCount() const { return renders_; }

private:
    void RenderInto(Snap& image);
    int Diff(uint32_t t, uint32_t f) const;

    std::unique_ptr<PBRenderer> renderer_;
    DuTrans* obj_ = nullptr;
    int maxPos_ = 0;
    DrawTransOpts opts_;
    Snap test_, full_;
    std::vector<int> diff_;
    std::vector<int> labels_;
    std::vector<uint32_t> queue_; // y * 65536 + x
    int nextLabel_ = 1;
    float red_[511], green_[511], blue_[511]; // |d| * weight, d = -255..255
    int renders_ = 0;
};

} // namespace zel
