// The software rasteriser: clearing, coverage of a triangle with the pixel-centre rule, the depth
// test, head-light shading and drawing into a caller's buffer.

#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "platform/renderers/PBRenderer.h"

namespace zel {
namespace {

constexpr int kSize = 8;

class PBRendererTest : public testing::Test {
protected:
    PBRendererTest() : r_(PBRenderer::Create()) {
        r_->ResizeSurface(kSize, kSize, 32);
        r_->SetProjection(ProjMat::Ortho(-1, 1, -1, 1, -1, 1));
        r_->Clear(kOpaqueBlack);
    }
    uint32_t At(int x, int y) const { return r_->Pixels()[y * kSize + x]; }
    void Triangle(const FVector& a, const FVector& b, const FVector& c) {
        r_->BeginTriangles();
        r_->Vertex(a);
        r_->Vertex(b);
        r_->Vertex(c);
        r_->EndTriangles();
    }
    int Covered() const {
        int n = 0;
        for (int i = 0; i < kSize * kSize; ++i)
            n += r_->Pixels()[i] != kOpaqueBlack ? 1 : 0;
        return n;
    }
    std::unique_ptr<PBRenderer> r_;
};

TEST_F(PBRendererTest, ClearFillsOpaqueBlackAndCountsFrames) {
    EXPECT_EQ(r_->FrameCount(), 1);
    EXPECT_EQ(Covered(), 0);
    r_->Clear(0xFF102030u);
    EXPECT_EQ(At(3, 3), 0xFF102030u);
    EXPECT_EQ(r_->FrameCount(), 2);
}

TEST_F(PBRendererTest, FacingTriangleCoversItsHalfAtFullLight) {
    // The lower-left half of the square [-1, 1]^2. Its diagonal runs through 8 pixel centres, which
    // the top-left rule gives to exactly one of the two halves: 28 centres strictly inside each half.
    Triangle(FVector(-1, -1, 0), FVector(1, -1, 0), FVector(-1, 1, 0));
    const int first = Covered();
    EXPECT_TRUE(first == 28 || first == 36) << first;
    EXPECT_EQ(At(0, kSize - 1), 0xFFFFFFFFu); // bottom-left: white, facing the light
    EXPECT_EQ(At(kSize - 1, 0), kOpaqueBlack);
    r_->Clear(kOpaqueBlack);
    Triangle(FVector(1, -1, 0), FVector(1, 1, 0), FVector(-1, 1, 0));
    EXPECT_EQ(first + Covered(), kSize * kSize); // no gap, no overlap
}

TEST_F(PBRendererTest, NearerTriangleWinsWhateverTheOrderUnlessTheDepthTestIsOff) {
    r_->SetColor(1, 0, 0);
    Triangle(FVector(-1, -1, 0.5f), FVector(1, -1, 0.5f), FVector(0, 1, 0.5f)); // nearer (z towards viewer)
    r_->SetColor(0, 0, 1);
    Triangle(FVector(-1, -1, -0.5f), FVector(1, -1, -0.5f), FVector(0, 1, -0.5f));
    EXPECT_EQ(At(4, 5), 0xFFFF0000u);
    r_->DepthTestOff();
    Triangle(FVector(-1, -1, -0.5f), FVector(1, -1, -0.5f), FVector(0, 1, -0.5f));
    EXPECT_EQ(At(4, 5), 0xFF0000FFu);
}

TEST_F(PBRendererTest, TiltedTriangleIsDarkerThanAFacingOne) {
    Triangle(FVector(-1, -1, 0), FVector(1, -1, 0), FVector(-1, 1, 0));
    const uint32_t facing = At(0, kSize - 1) & 0xFF;
    r_->Clear(kOpaqueBlack);
    Triangle(FVector(-1, -1, -0.9f), FVector(1, -1, 0.9f), FVector(-1, 1, -0.9f));
    const uint32_t tilted = At(0, kSize - 1) & 0xFF;
    EXPECT_GT(tilted, 0u);
    EXPECT_LT(tilted, facing);
}

TEST_F(PBRendererTest, DrawsIntoACallersBufferAndGivesItBack) {
    std::vector<uint32_t> mine(kSize * kSize, 0u);
    r_->SetSurface(mine.data(), kSize, kSize);
    r_->Clear(kOpaqueBlack);
    Triangle(FVector(-1, -1, 0), FVector(1, -1, 0), FVector(-1, 1, 0));
    EXPECT_EQ(mine[(kSize - 1) * kSize], 0xFFFFFFFFu);
    r_->SetSurface(nullptr, 0, 0);
    EXPECT_NE(r_->Pixels(), mine.data());
    // Lines and strips are accepted and draw nothing.
    r_->Clear(kOpaqueBlack);
    r_->BeginLines();
    r_->Vertex(FVector(-1, -1, 0));
    r_->Vertex(FVector(1, 1, 0));
    r_->EndLines();
    EXPECT_EQ(Covered(), 0);
}

} // namespace
} // namespace zel
