// Off-screen image comparison: the cluster rules as a table over hand-made images, the bisection's
// shortcuts (no rendering), and real renderings of a simplified mesh.

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>

#include "platform/core/mesh/DuTrans.h"
#include "platform/core/mesh/VirtHistory.h"
#include "simplify/QCComparator.h"
#include "tests/simplify/TestGenerator.h"
#include "tests/simplify/TestMeshes.h"
#include "tests/support/CaseNames.h"

namespace zel {
namespace {

// Only the top byte, the alpha, is set. Rendered background is compared with this whole value,
// alpha included.
constexpr uint32_t kBlack = 0xFF000000u;

// Copying bytes avoids any alignment or aliasing assumption about the image buffer. The image must
// have 4 bytes per pixel, as Black creates it, and the caller keeps x and y in range.
void SetPixel(Snap& s, int x, int y, uint32_t p) {
    std::memcpy(s.At(x, y), &p, sizeof p);
}

Snap Black(int w, int h) {
    Snap s(w, h, 4);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            SetPixel(s, x, y, kBlack);
    return s;
}

// A grey whose weighted difference from black is `target`, by the documented weights (0.299, 0.587,
// 0.114 of each channel's difference, summed in single precision and truncated).
uint32_t GreyWithDiff(int target) {
    // Searched rather than computed, because the weighted sum of a grey d can round to just below
    // d and then truncate to d - 1. The smallest match is taken, and a target no grey reaches
    // fails the test.
    for (int d = 0; d < 256; ++d) {
        const float sum = float(d) * 0.299f + float(d) * 0.587f + float(d) * 0.114f;
        if (int(sum) == target) return kBlack | uint32_t(d) << 16 | uint32_t(d) << 8 | uint32_t(d);
    }
    ADD_FAILURE() << "no grey with difference " << target;
    return kBlack;
}

// One row of the table: paint alters only the test image, the full image stays black, and differ
// is the expected verdict.
struct ImageCase {
    const char* name;
    int width, height;
    std::function<void(Snap& test)> paint;
    bool differ;
};

void PrintTo(const ImageCase& c, std::ostream* os) {
    *os << c.name;
}

// A block of n pixels, row by row 10 wide, from (5, 5), the first ones of difference `first`, the rest
// `rest`.
void Block(Snap& s, int n, uint32_t pixel) {
    // Pixel i goes to column i % 10 and row i / 10, so 101 pixels fill ten rows and put the last
    // one alone at (5, 15), still touching the block and clear of the frame.
    for (int i = 0; i < n; ++i)
        SetPixel(s, 5 + i % 10, 5 + i / 10, pixel);
}

// Most rules appear as a pair of cases just at and just past a limit. A cluster must have both
// more than 100 pixels and a sum above 3000: 100 pixels at full difference are not enough. The 50
// pixels of difference 10 would exceed the fraction limit of 40 if they counted, so a pixel
// exactly at the threshold does not.
const ImageCase kImageCases[] = {
    {"identical", 20, 20, [](Snap&) {}, false},
    {"one full pixel", 20, 20, [](Snap& s) { SetPixel(s, 10, 10, 0xFFFFFFFFu); }, false},
    {"pixel at the threshold", 20, 20, [](Snap& s) { Block(s, 50, GreyWithDiff(10)); }, false},
    {"cluster of 101 summing 3001", 40, 40,
     [](Snap& s) {
         Block(s, 101, GreyWithDiff(29));          // 101 * 29 = 2929
         // Overwrites a pixel of the block instead of adding one: 100 * 29 + 101 = 3001 over the
         // same 101 pixels.
         SetPixel(s, 5, 5, GreyWithDiff(29 + 72)); // 2929 + 72 = 3001
     },
     true},
    {"cluster of 101 summing 3000", 40, 40,
     [](Snap& s) {
         Block(s, 101, GreyWithDiff(29));
         // One less than above, 100 * 29 + 100 = 3000, which is at the limit and must not count as
         // over it.
         SetPixel(s, 5, 5, GreyWithDiff(29 + 71));
     },
     false},
    {"cluster of 100 at full difference", 40, 40, [](Snap& s) { Block(s, 100, 0xFFFFFFFFu); }, false},
    {"diagonal of 32", 40, 40,
     [](Snap& s) {
         // Corner contact joins these into one cluster. With only 32 pixels it is far below the
         // size limit, and below the fraction limit of 160 as well, so its extent alone decides.
         for (int i = 0; i < 32; ++i)
             SetPixel(s, 3 + i, 3 + i, 0xFFFFFFFFu);
     },
     true},
    {"diagonal of 31", 40, 40,
     [](Snap& s) {
         for (int i = 0; i < 31; ++i)
             SetPixel(s, 3 + i, 3 + i, 0xFFFFFFFFu);
     },
     false},
    {"whole border", 40, 40,
     [](Snap& s) {
         // The corners are painted twice, which leaves 156 distinct pixels in a ring 40 wide.
         // Inside the image that would break both the extent and the size rule, so the case passes
         // only if the frame is left out.
         for (int i = 0; i < 40; ++i) {
             SetPixel(s, i, 0, 0xFFFFFFFFu);
             SetPixel(s, i, 39, 0xFFFFFFFFu);
             SetPixel(s, 0, i, 0xFFFFFFFFu);
             SetPixel(s, 39, i, 0xFFFFFFFFu);
         }
     },
     false},
    {"41 lone pixels over the fraction", 20, 20, // limit 20 * 0.1 * 20 = 40
     [](Snap& s) {
         // A spacing of 2 keeps the pixels from touching even at corners, so each is a cluster of
         // one and only the total matters. Nine fit in a row, and 41 of them end at (9, 9).
         for (int i = 0; i < 41; ++i)
             SetPixel(s, 1 + 2 * (i % 9), 1 + 2 * (i / 9), 0xFFFFFFFFu);
     },
     true},
    {"40 lone pixels at the fraction", 20, 20,
     [](Snap& s) {
         for (int i = 0; i < 40; ++i)
             SetPixel(s, 1 + 2 * (i % 9), 1 + 2 * (i / 9), 0xFFFFFFFFu);
     },
     false},
    {"alpha byte ignored", 20, 20,
     [](Snap& s) {
         for (int y = 0; y < 20; ++y)
             for (int x = 0; x < 20; ++x)
                 SetPixel(s, x, y, 0x00000000u);
     },
     false},
};

class ImagesDifferTest : public testing::TestWithParam<ImageCase> {};

TEST_P(ImagesDifferTest, FollowsTheClusterRules) {
    const ImageCase& c = GetParam();
    Snap full = Black(c.width, c.height);
    Snap test = Black(c.width, c.height);
    c.paint(test);
    QCComparator cmp;
    EXPECT_EQ(cmp.ImagesDifferQ(test, full), c.differ);
}

INSTANTIATE_TEST_SUITE_P(Images, ImagesDifferTest, testing::ValuesIn(kImageCases), test::CaseName());

TEST(QCComparatorTest, ImagesOfDifferentSizesAreEqualAndTheLabelsFollowTheTestImage) {
    QCComparator cmp;
    Snap test = Black(20, 20), full = Black(21, 20);
    for (int i = 0; i < 20; ++i)
        SetPixel(test, i, i, 0xFFFFFFFFu);
    // The diagonal is never examined: index 21 is pixel (1, 1), which is white yet stays
    // unlabelled. The label array still gets the test image's 20 * 20 entries with its frame
    // marked.
    EXPECT_FALSE(cmp.ImagesDifferQ(test, full));
    ASSERT_EQ(cmp.Labels().size(), 400u);
    EXPECT_EQ(cmp.Labels()[0], kFrameLabel);
    EXPECT_EQ(cmp.Labels()[21], kUnlabelled);
    EXPECT_FALSE(cmp.ImagesDifferQ(Snap(), Snap()));
}

TEST(QCComparatorTest, ClustersAreLabelledFromOneAndTheFrameStaysZero) {
    QCComparator cmp;
    Snap test = Black(20, 20), full = Black(20, 20);
    SetPixel(test, 3, 3, 0xFFFFFFFFu);
    SetPixel(test, 4, 4, 0xFFFFFFFFu); // 8-connected to (3, 3)
    SetPixel(test, 10, 10, 0xFFFFFFFFu);
    SetPixel(test, 0, 10, 0xFFFFFFFFu); // on the frame
    EXPECT_FALSE(cmp.ImagesDifferQ(test, full));
    // Labels are stored row by row, so pixel (x, y) is at y * 20 + x. The two touching pixels
    // share label 1, the separate one gets 2, and the white pixel on the frame keeps the frame
    // label.
    EXPECT_EQ(cmp.Labels()[3 * 20 + 3], 1);
    EXPECT_EQ(cmp.Labels()[4 * 20 + 4], 1);
    EXPECT_EQ(cmp.Labels()[10 * 20 + 10], 2);
    EXPECT_EQ(cmp.Labels()[10 * 20 + 0], kFrameLabel);
}

TEST(QCComparatorTest, RadiusOneOrAnEmptyRangeRendersNothing) {
    QCComparator cmp;
    // Asserted first so that the zero counts below mean rendering was skipped, not that no
    // renderer was available. No object has been set either, so both calls must return their lower
    // bound before needing one.
    ASSERT_TRUE(cmp.HasRendererQ());
    EXPECT_EQ(cmp.FindPosForRadius(1, 3, 9), 3);
    EXPECT_EQ(cmp.FindPosForRadius(40, 5, 5), 5);
    EXPECT_EQ(cmp.RenderCount(), 0);
    EXPECT_EQ(cmp.Renderer()->FrameCount(), 0);
}

// The comparator is declared after the object it is given, so it is destroyed first and never
// outlives it.
class QCComparatorRenderTest : public testing::Test {
protected:
    void SetUp() override {
        obj_ = testmesh::Torus(24, 16);
        testmesh::Simplify(*obj_);
        ASSERT_NE(obj_->GetHistory(), nullptr);
        maxPos_ = obj_->GetHistory()->GetMaxPos();
        ASSERT_GT(maxPos_, 10);
        // The bounding box is read at full resolution, so the camera is framed on the detailed
        // shape rather than on a simplified one.
        obj_->SetPos(maxPos_);
        const TVBBox<float>& box = obj_->GetBBox();
        const FVector centre = (box.min + box.max) * 0.5f;
        cmp_.SetObject(obj_.get(), maxPos_);
        // Half the diagonal of the box is the radius of the sphere through its corners, so the
        // whole object fits at any view direction.
        cmp_.FrameSphere(centre, (box.max - box.min).Length() * 0.5f);
        cmp_.TurnTo(FVector(0.3f, 0.4f, 1.0f));
    }
    std::unique_ptr<DuTrans> obj_;
    int maxPos_ = 0;
    QCComparator cmp_;
};

TEST_F(QCComparatorRenderTest, FullResolutionMatchesItselfAndShowsTheObject) {
    EXPECT_EQ(cmp_.FindPosForRadius(40, maxPos_, maxPos_ + 1), maxPos_);
    // One rendering of the full level and one of the tested position. Both show the same level
    // here, so the lower bound is accepted at once and the images can be compared byte for byte.
    EXPECT_EQ(cmp_.RenderCount(), 2);
    const Snap& full = cmp_.FullImage();
    // The image is twice the radius wide: 2 * 40 = 80.
    ASSERT_EQ(full.Width(), 80);
    int lit = 0;
    for (int y = 0; y < full.Height(); ++y)
        for (int x = 0; x < full.Width(); ++x) {
            uint32_t p;
            std::memcpy(&p, full.At(x, y), sizeof p);
            lit += p != kBlack ? 1 : 0;
        }
    EXPECT_GT(lit, 80 * 80 / 10); // the torus covers a good part of the image
    EXPECT_LT(lit, 80 * 80);      // and leaves background around it
    EXPECT_EQ(std::memcmp(cmp_.TestImage().Pixels(), full.Pixels(), full.Bytes()), 0);
}

TEST_F(QCComparatorRenderTest, CoarsestLevelDiffersAndTheFoundPositionLiesBetween) {
    // When the lower bound fails the comparison, a range of one step leaves only its upper end as
    // the answer.
    EXPECT_EQ(cmp_.FindPosForRadius(40, 0, 1), 1); // position 0 renders unlike full resolution
    const int pos = cmp_.FindPosForRadius(40, 0, maxPos_);
    EXPECT_GT(pos, 0);
    EXPECT_LE(pos, maxPos_);
    EXPECT_EQ(obj_->GetPos() <= maxPos_, true);
    // A smaller image needs no more of the history.
    const int small = cmp_.FindPosForRadius(10, 0, pos);
    EXPECT_LE(small, pos);
}

} // namespace
} // namespace zel
