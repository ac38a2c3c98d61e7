// Atlas packing: the smallest-area search with its perimeter tie-break, turned rectangles,
// power-of-two sides, unplaceable sets (false, not a hang) and a property test over seeded sets.

#include "texture/PackIRects.h"

#include <gtest/gtest.h>

#include "tests/support/CaseNames.h"

#include <ostream>
#include <random>
#include <vector>

namespace zel {
namespace {

// Feeds lists of rectangle sizes to the packer and checks the atlas it reports. Sizes turns width
// and height pairs into rectangles, Pack passes them on with the two options, and
// ExpectValidPacking compares the placed rectangles with the inputs by index. Hand-made sets pin
// down exact results and refusals, while the seeded sets check only properties that hold for any
// valid packing.
bool Pack(PackIRects& p, std::vector<TRect<int>>& rects, bool rotate, bool powerOfTwo) {
    // Points into the vector without copying it, so the vector has to outlive the call and keep
    // its size.
    aryptr<TRect<int>> in(rects.data(), int(rects.size()));
    return p.PackRectangles(in, rotate, powerOfTwo);
}

std::vector<TRect<int>> Sizes(const std::vector<std::pair<int, int>>& wh) {
    std::vector<TRect<int>> out;
    for (auto [w, h] : wh)
        out.push_back({0, 0, w, h});
    return out;
}

bool PowerOfTwoQ(int64_t v) {
    // v & (v - 1) clears the lowest set bit: 64 & 63 is 0, but 96 & 95 leaves 64. Zero would pass
    // that test, so it is excluded first.
    return v > 0 && (v & (v - 1)) == 0;
}

// Checks the result of a successful packing: every rectangle once, its size or turned size (only
// with rotation), inside the atlas, no two overlapping.
void ExpectValidPacking(PackIRects& p, const std::vector<TRect<int>>& in, bool rotate) {
    aryptr<TRect<int>> out = p.Rects();
    // A wrong count ends only this helper, before the loop can index past either list; the calling
    // test goes on.
    ASSERT_EQ(out.Count(), int(in.size()));
    for (int i = 0; i < out.Count(); i++) {
        const TRect<int>& r = out[i];
        // Result i is taken to be input i, so the packer has to keep the input order however it
        // places the rectangles.
        const int w = in[size_t(i)].Width(), h = in[size_t(i)].bottom - in[size_t(i)].top;
        const bool same = r.Width() == w && r.bottom - r.top == h;
        const bool turned = r.Width() == h && r.bottom - r.top == w;
        EXPECT_TRUE(same || (rotate && turned)) << "rect " << i;
        EXPECT_GE(r.left, 0);
        EXPECT_GE(r.top, 0);
        // Right and bottom are exclusive, so they may equal the atlas side.
        EXPECT_LE(r.right, p.Width());
        EXPECT_LE(r.bottom, p.Height());
        // Comparing with the earlier rectangles only covers each pair once. Rectangles that merely
        // touch have an empty intersection.
        for (int j = 0; j < i; j++)
            EXPECT_TRUE(r.Intersect(out[j]).EmptyQ()) << "rects " << i << " and " << j << " overlap";
    }
    EXPECT_EQ(p.Area(), p.Width() * p.Height());
    // This is width plus height, half of the geometric perimeter: 128 + 128 = 256.
    EXPECT_EQ(p.Perimetr(), p.Width() + p.Height());
}

TEST(PackIRectsTest, FourSquaresPackIntoTheSquareAtlas) {
    PackIRects p;
    auto rects = Sizes({{64, 64}, {64, 64}, {64, 64}, {64, 64}});
    ASSERT_TRUE(Pack(p, rects, false, false));
    // A 64x256 strip has the same area of 16384 but a sum of 320 against 256, so the tie-break on
    // the perimeter decides for the square.
    EXPECT_EQ(p.Width(), 128);
    EXPECT_EQ(p.Height(), 128);
    EXPECT_EQ(p.Area(), 16384);
    EXPECT_EQ(p.Perimetr(), 256);
    ExpectValidPacking(p, rects, false);
}

TEST(PackIRectsTest, RotationMayTurnAndPlacesEachRectangleOnce) {
    PackIRects p;
    auto rects = Sizes({{10, 30}, {30, 10}, {30, 10}});
    ASSERT_TRUE(Pack(p, rects, true, false));
    ExpectValidPacking(p, rects, true);
    // Three upright strips would fill the same square, but that turns two rectangles with an area
    // of 600 instead of one with 300.
    EXPECT_EQ(p.Area(), 900); // three 30x10 strips fill a 30x30 square
    // Of the fillings of 30x30, the one that turns the least area turns only the 10x30 one.
    EXPECT_EQ(p.Rects()[0].Width(), 30);
    EXPECT_EQ(p.Rects()[1].Width(), 30);
}

TEST(PackIRectsTest, PowerOfTwoSides) {
    PackIRects p;
    auto rects = Sizes({{100, 50}, {30, 70}, {20, 20}, {64, 3}});
    ASSERT_TRUE(Pack(p, rects, false, true));
    // The rectangle 100 wide cannot be turned here, so the width has to be at least 128.
    EXPECT_TRUE(PowerOfTwoQ(p.Width()));
    EXPECT_TRUE(PowerOfTwoQ(p.Height()));
    ExpectValidPacking(p, rects, false);
}

TEST(PackIRectsTest, EmptyInputKeepsThePreviousResults) {
    PackIRects p;
    auto rects = Sizes({{5, 7}});
    ASSERT_TRUE(Pack(p, rects, false, false));
    std::vector<TRect<int>> none;
    EXPECT_TRUE(Pack(p, none, false, false));
    // An empty input answers true yet leaves the old atlas of 5 x 7 = 35 in place, so a true
    // answer does not prove that the results belong to the latest input.
    EXPECT_EQ(p.Rects().Count(), 1);
    EXPECT_EQ(p.Area(), 35);
}

struct UnplaceableCase {
    const char* name;
    std::vector<std::pair<int, int>> sizes;
    bool rotate, powerOfTwo;
};
// GoogleTest finds this overload through the argument's namespace and prints the case name instead
// of the raw bytes of the struct.
void PrintTo(const UnplaceableCase& c, std::ostream* os) {
    *os << c.name;
}

class PackIRectsUnplaceableTest : public ::testing::TestWithParam<UnplaceableCase> {};

TEST_P(PackIRectsUnplaceableTest, AnswersFalse) {
    const UnplaceableCase& c = GetParam();
    PackIRects p;
    auto rects = Sizes(c.sizes);
    EXPECT_FALSE(Pack(p, rects, c.rotate, c.powerOfTwo));
}

// A width of 4096 is already too much without power-of-two sides, and turning does not help a
// square. One oversized rectangle fails the whole set. The area 4000 x 600000 = 2,400,000,000
// exceeds the int limit of 2,147,483,647. Zero and negative sides are refused as well.
INSTANTIATE_TEST_SUITE_P(
    Sets, PackIRectsUnplaceableTest,
    ::testing::Values(UnplaceableCase{"WideWithoutRotation", {{4096, 2}}, false, false},
                      UnplaceableCase{"WideAmongSmall", {{3, 3}, {5000, 1}, {7, 2}}, false, false},
                      UnplaceableCase{"WidePowerOfTwo", {{4097, 1}}, false, true},
                      UnplaceableCase{"SquareTooWideTurned", {{4096, 4096}}, true, false},
                      UnplaceableCase{"AreaPastInt", {{4000, 600000}}, false, false},
                      UnplaceableCase{"ZeroSide", {{0, 5}}, false, false},
                      UnplaceableCase{"NegativeSide", {{4, -5}}, true, false}),
    test::CaseName{});

TEST(PackIRectsTest, WideRectangleFitsWhenTurned) {
    PackIRects p;
    auto rects = Sizes({{5000, 3}});
    ASSERT_TRUE(Pack(p, rects, true, false));
    EXPECT_EQ(p.Width(), 3);
    // The height may go well past the width at which sets are refused, so turning rescues this
    // rectangle.
    EXPECT_EQ(p.Height(), 5000);
}

struct SeededCase {
    const char* name;
    unsigned seed;
    int count;
    bool rotate, powerOfTwo;
};
void PrintTo(const SeededCase& c, std::ostream* os) {
    *os << c.name;
}

class PackIRectsSeededTest : public ::testing::TestWithParam<SeededCase> {};

TEST_P(PackIRectsSeededTest, PackingIsValid) {
    const SeededCase& c = GetParam();
    // The engine's sequence is fixed by the seed, but the distributions may differ between
    // standard libraries, so the checks must not depend on particular sizes.
    std::mt19937 rng(c.seed);
    std::uniform_int_distribution<int> side(1, 64);
    std::uniform_int_distribution<int> exponent(0, 6);
    std::vector<TRect<int>> rects;
    int64_t area = 0;
    for (int i = 0; i < c.count; i++) {
        // Exponents 0 to 6 give sides from 1 to 64, the same range as the plain draw.
        const int w = c.powerOfTwo ? 1 << exponent(rng) : side(rng);
        const int h = c.powerOfTwo ? 1 << exponent(rng) : side(rng);
        rects.push_back({3, 4, 3 + w, 4 + h}); // only the sizes count
        area += int64_t(w) * h;
    }
    PackIRects p;
    ASSERT_TRUE(Pack(p, rects, c.rotate, c.powerOfTwo));
    ExpectValidPacking(p, rects, c.rotate);
    // Without overlaps the atlas cannot be smaller than the sum of its rectangles, which gives a
    // lower bound for any set.
    EXPECT_GE(p.Area(), area);
    if (c.powerOfTwo) {
        EXPECT_TRUE(PowerOfTwoQ(p.Width()));
        EXPECT_TRUE(PowerOfTwoQ(p.Height()));
    }
}

INSTANTIATE_TEST_SUITE_P(
    Sets, PackIRectsSeededTest,
    ::testing::Values(SeededCase{"Plain10", 1, 10, false, false}, SeededCase{"Plain60", 2, 60, false, false},
                      SeededCase{"Turned10", 3, 10, true, false}, SeededCase{"Turned60", 4, 60, true, false},
                      SeededCase{"PowerOfTwo40", 5, 40, false, true},
                      SeededCase{"TurnedPowerOfTwo40", 6, 40, true, true},
                      SeededCase{"Single", 7, 1, true, false}, SeededCase{"Plain200", 8, 200, false, false}),
    test::CaseName{});

} // namespace
} // namespace zel
