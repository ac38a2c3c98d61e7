// Free-space placement: recording boxes, widening, overlap, the candidate order and scores, and the
// world boxes of objects.

#include "meshedit/SceneHoleFinder.h"
#include "meshedit/BoundsInfo.h"
#include "platform/core/mesh/DuTrans.h"

#include <gtest/gtest.h>

#include <cfloat>
#include <vector>

namespace zel {
namespace {

TVBBox<float> Box(FVector lo, FVector hi) {
    TVBBox<float> b;
    b.min = lo;
    b.max = hi;
    return b;
}

TVBBox<float> UnitCube(FVector at = FVector(0, 0, 0)) {
    return Box(at, at + FVector(1, 1, 1));
}

TVBBox<float> Moved(TVBBox<float> b, FVector by) {
    return Box(b.min + by, b.max + by);
}

void ExpectVec(const FVector& got, const FVector& want) {
    EXPECT_FLOAT_EQ(got.x, want.x);
    EXPECT_FLOAT_EQ(got.y, want.y);
    EXPECT_FLOAT_EQ(got.z, want.z);
}

void ExpectEmpty(const TVBBox<float>& b) {
    for (int a = 0; a < 3; ++a) {
        EXPECT_EQ(b.min[a], FLT_MAX);
        EXPECT_EQ(b.max[a], -FLT_MAX);
    }
}

TEST(BoundsInfoTest, StartsWithTwoEmptyBoxesAndCopiesAllValues) {
    BoundsInfo b;
    ExpectEmpty(b.box[0]);
    ExpectEmpty(b.box[1]);
    b.box[0].Add(FVector(1, 2, 3));
    b.box[1].Add(FVector(-4, 5, 6));
    b.box[1].Add(FVector(7, -8, 9));
    BoundsInfo c;
    c = b;
    for (int i = 0; i < 2; ++i) {
        ExpectVec(c.box[i].min, b.box[i].min);
        ExpectVec(c.box[i].max, b.box[i].max);
    }
}

TEST(SceneHoleFinderTest, AddIgnoresEmptyBoxesAndWidensThinAxes) {
    SceneHoleFinder f;
    ExpectEmpty(f.sceneBox);
    f.Add(TVBBox<float>());
    f.Add(Box(FVector(0, 0, 0), FVector(1, -1, 1))); // inverted in y
    EXPECT_EQ(f.boxes.Count(), 0);
    ExpectEmpty(f.sceneBox);

    f.Add(Box(FVector(0, 0, 2), FVector(1, 1, 2))); // flat in z
    ASSERT_EQ(f.boxes.Count(), 1);
    EXPECT_EQ(f.boxes[0].min.z, 2.0f - 1e-5f);
    EXPECT_EQ(f.boxes[0].max.z, 2.0f + 1e-5f);
    EXPECT_EQ(f.boxes[0].min.x, 0.0f);
    EXPECT_EQ(f.boxes[0].max.x, 1.0f);
    ExpectVec(f.sceneBox.min, f.boxes[0].min);
    ExpectVec(f.sceneBox.max, f.boxes[0].max);
    EXPECT_EQ(f.sorted, 0);
}

TEST(SceneHoleFinderTest, TouchingBoxesDoNotOverlap) {
    EXPECT_FALSE(SceneHoleFinder::OverlapQ(UnitCube(), UnitCube(FVector(1, 0, 0))));
    EXPECT_FALSE(SceneHoleFinder::OverlapQ(UnitCube(), UnitCube(FVector(0, 0, -1))));
    EXPECT_TRUE(SceneHoleFinder::OverlapQ(UnitCube(), UnitCube(FVector(0.5f, 0.5f, 0.5f))));
    // Overlapping in two axes only is no overlap.
    EXPECT_FALSE(SceneHoleFinder::OverlapQ(UnitCube(), UnitCube(FVector(0.5f, 0.5f, 3))));
}

TEST(SceneHoleFinderTest, FirstBoxInAnEmptyFinderStaysWhereItIs) {
    SceneHoleFinder f;
    ExpectVec(f.Accomodate(UnitCube(FVector(3, 4, 5))), FVector(0, 0, 0));
    ASSERT_EQ(f.boxes.Count(), 1);
    ExpectVec(f.boxes[0].min, FVector(3, 4, 5));
}

TEST(SceneHoleFinderTest, EmptyBoxGetsNoOffsetAndIsNotRecorded) {
    SceneHoleFinder f;
    f.Add(UnitCube());
    ExpectVec(f.Accomodate(TVBBox<float>()), FVector(0, 0, 0));
    EXPECT_EQ(f.boxes.Count(), 1);
}

// A unit cube placed onto an occupied unit cube: the four candidates tie, so +x wins, 1.002 away
// (0.501 times the two extents). The next ones fill a 2 x 2 square, which keeps the largest extent
// of the whole at 2.002: +y of the first cube, then +x of that one (the second in centre order).
TEST(SceneHoleFinderTest, UnitCubesOnOneSpotGoBesideEachOther) {
    SceneHoleFinder f;
    f.Add(UnitCube());
    const float step = 0.501f * 2.0f;
    ExpectVec(f.Accomodate(UnitCube()), FVector(step, 0, 0));
    EXPECT_EQ(f.sorted, 0);
    ExpectVec(f.Accomodate(UnitCube()), FVector(0, step, 0));
    ExpectVec(f.Accomodate(UnitCube()), FVector(step, step, 0));
    ExpectVec(f.sceneBox.min, FVector(0, 0, 0));
    ExpectVec(f.sceneBox.max, FVector(1 + step, 1 + step, 1));
    ASSERT_EQ(f.boxes.Count(), 4);
    for (int i = 0; i < f.boxes.Count(); ++i)
        for (int j = i + 1; j < f.boxes.Count(); ++j)
            EXPECT_FALSE(SceneHoleFinder::OverlapQ(f.boxes[i], f.boxes[j])) << i << " " << j;
}

// Candidate positions are centred on the neighbour in the other axes, z included.
TEST(SceneHoleFinderTest, CandidateIsCentredOnItsNeighbour) {
    SceneHoleFinder f;
    // Centre (11, 2, 1), extent (2, 4, 2): the tall y side decides every score, so +x and -x tie
    // at 4 and +x, the first, wins; the cube's centre (0.5, 0.5, 5.5) moves to (12.503, 2, 1).
    f.Add(Box(FVector(10, 0, 0), FVector(12, 4, 2)));
    FVector off = f.Accomodate(UnitCube(FVector(0, 0, 5)));
    ExpectVec(off, FVector(10.5f + 0.501f * 3.0f, 1.5f, -4.5f));
}

// A candidate that overlaps another occupied box is skipped even when it is free of the box it
// stands beside: +x of the cube would tie for the best score and come first, but the box at x 1.5
// blocks it, so +y of the cube wins.
TEST(SceneHoleFinderTest, CandidateBlockedByAnotherBoxIsSkipped) {
    SceneHoleFinder f;
    f.Add(UnitCube());
    f.Add(Box(FVector(1.5f, 0, 0), FVector(2.5f, 1, 1)));
    FVector off = f.Accomodate(UnitCube());
    ExpectVec(off, FVector(0, 0.501f * 2.0f, 0));
    TVBBox<float> placed = Moved(UnitCube(), off);
    EXPECT_FALSE(SceneHoleFinder::OverlapQ(placed, f.boxes[0]));
    EXPECT_FALSE(SceneHoleFinder::OverlapQ(placed, f.boxes[1]));
}

// Many boxes placed one after another never overlap one another nor what was there.
TEST(SceneHoleFinderTest, SuccessivePlacementsNeverOverlap) {
    SceneHoleFinder f;
    f.Add(Box(FVector(0, 0, 0), FVector(3, 1, 1)));
    f.Add(Box(FVector(-2, 2, 0), FVector(-1, 5, 0))); // flat
    std::vector<TVBBox<float>> sizes = {UnitCube(), Box(FVector(0, 0, 0), FVector(2, 0.5f, 4)),
                                        Box(FVector(5, 5, 5), FVector(5.1f, 5.1f, 5.1f)),
                                        Box(FVector(0, 0, 0), FVector(0, 1, 1))};
    for (int round = 0; round < 6; ++round)
        for (const TVBBox<float>& b : sizes)
            f.Accomodate(b);
    for (int i = 0; i < f.boxes.Count(); ++i)
        for (int j = i + 1; j < f.boxes.Count(); ++j)
            EXPECT_FALSE(SceneHoleFinder::OverlapQ(f.boxes[i], f.boxes[j])) << i << " " << j;
    // The scene box is the union of everything recorded.
    TVBBox<float> all;
    for (const TVBBox<float>& b : f.boxes)
        all.Add(b);
    ExpectVec(f.sceneBox.min, all.min);
    ExpectVec(f.sceneBox.max, all.max);
}

TEST(SceneHoleFinderTest, XFormedBoxFollowsTheTransform) {
    DuTrans obj;
    ExpectEmpty(SceneHoleFinder::GetXFormedBBox(&obj));
    ExpectEmpty(SceneHoleFinder::GetXFormedBBox(nullptr));
    const FVector pos[3] = {{0, 0, 0}, {1, 0, 0}, {0, 2, 0}};
    const uint32_t idx[3] = {0, 1, 2};
    obj.BuildFromTriangles(aryptr<const FVector>(pos, 3), aryptr<const uint32_t>(idx, 3));
    CTransform t;
    t.scale = 2;
    t.trans = FVector(10, 20, 30);
    obj.SetTransform(t);
    TVBBox<float> b = SceneHoleFinder::GetXFormedBBox(&obj);
    ExpectVec(b.min, FVector(10, 20, 30));
    ExpectVec(b.max, FVector(12, 24, 30));
}

} // namespace
} // namespace zel
