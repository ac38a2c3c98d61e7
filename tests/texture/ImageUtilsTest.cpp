// Image utilities: the edge detector against its formula, the matrix conversions and the border
// marking (only the grid's own bits, nothing for a width below 1).

#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "texture/ImageUtils.h"

namespace zel {
namespace {

// The edge strength at (x, y) written out from the formula, for comparison.
int EdgeByFormula(const Array2D<unsigned char>& a, int x, int y) {
    // Reads are widened to int so the differences can go negative. The whole 3 x 3 neighbourhood
    // is read, so (x, y) must lie at least one cell inside the grid.
    auto v = [&](int dx, int dy) { return int(a.At(x + dx, y + dy)); };
    int gx = (v(1, -1) + v(1, 0) + v(1, 1)) - (v(-1, -1) + v(-1, 0) + v(-1, 1));
    int gy = (v(-1, 1) + v(0, 1) + v(1, 1)) - (v(-1, -1) + v(0, -1) + v(1, -1));
    return std::abs(gx) + std::abs(gy);
}

TEST(GrayscaleEdgeDetect, MatchesTheFormulaWithZeroBorders) {
    Array2D<unsigned char> in(6, 5);
    // A fixed seed gives the same input on every run. The top byte of each state is used because
    // the low bits of such a generator repeat with short periods.
    unsigned seed = 7;
    for (int y = 0; y < 5; y++)
        for (int x = 0; x < 6; x++) {
            seed = seed * 1103515245u + 12345u;
            in.At(x, y) = (unsigned char)(seed >> 24);
        }
    // The output starts at a wrong size on purpose, so the size checks below show that the
    // detector resizes it.
    Array2D<int> out(2, 2);
    GrayscaleEdgeDetect(in, out);
    ASSERT_EQ(out.Width(), 6);
    ASSERT_EQ(out.Height(), 5);
    for (int y = 0; y < 5; y++)
        for (int x = 0; x < 6; x++) {
            // The condition also guards the formula, which would read outside the array on the
            // outer ring.
            bool border = x == 0 || y == 0 || x == 5 || y == 4;
            EXPECT_EQ(out.At(x, y), border ? 0 : EdgeByFormula(in, x, y)) << x << "," << y;
        }
}

TEST(GrayscaleEdgeDetect, AStepGivesThreeTimesItsHeight) {
    // Columns 0..1 are 0, columns 2..3 are 10: at x = 1 and x = 2, Gx = 30 and Gy = 0.
    Array2D<unsigned char> in(4, 3);
    // Only columns 2 and 3 are written; the expected 30 relies on a new array starting at zero.
    for (int y = 0; y < 3; y++)
        for (int x = 2; x < 4; x++)
            in.At(x, y) = 10;
    Array2D<int> out;
    GrayscaleEdgeDetect(in, out);
    EXPECT_EQ(out.At(1, 1), 30);
    EXPECT_EQ(out.At(2, 1), 30);
}

// With two rows every cell is in the first or last one, so none has a full neighbourhood. The
// input is non-zero, so the zeros cannot simply be copied from it.
TEST(GrayscaleEdgeDetect, FewerThanThreeRowsGiveZeros) {
    Array2D<unsigned char> in(5, 2);
    for (int i = 0; i < 10; i++)
        in.Data()[i] = (unsigned char)(i * 20);
    Array2D<int> out;
    GrayscaleEdgeDetect(in, out);
    ASSERT_EQ(out.Width(), 5);
    for (int i = 0; i < 10; i++)
        EXPECT_EQ(out.Data()[i], 0);
}

TEST(MatrixToSnap, IntMatrixScalesByTheLargestEntry) {
    Array2D<int> m(3, 1);
    m.At(0, 0) = 0;
    m.At(1, 0) = 1;
    m.At(2, 0) = 3;
    std::unique_ptr<Snap> s(IMatrixToSnap(m));
    ASSERT_EQ(s->BytesPerPixel(), 1);
    ASSERT_TRUE(s->PackedQ());
    // 1 x 255 / 3 = 85; 3 x 255 / 3 = 255.
    EXPECT_EQ(s->Pixels()[0], 0);
    EXPECT_EQ(s->Pixels()[1], 85);
    EXPECT_EQ(s->Pixels()[2], 255);
}

// The largest entry here is 0, which cannot serve as the divisor of the scaling. The -5 must clamp
// to 0, where a plain byte cast would give 251.
TEST(MatrixToSnap, AllZeroOrNegativeIsBlack) {
    Array2D<int> m(2, 1);
    m.At(0, 0) = -5;
    m.At(1, 0) = 0;
    std::unique_ptr<Snap> s(IMatrixToSnap(m));
    EXPECT_EQ(s->Pixels()[0], 0);
    EXPECT_EQ(s->Pixels()[1], 0);
}

TEST(MatrixToSnap, BitsAndBytes) {
    // Bits map to pixels row by row: at width 3, bit 1 is (1, 0) and bit 4 is (1, 1).
    IBitSet bits(6);
    bits.Set(1);
    bits.Set(4);
    std::unique_ptr<Snap> b(BitSetToSnap(bits, IPoint(3, 2)));
    const uint8_t want[6] = {0, 255, 0, 0, 255, 0};
    for (int i = 0; i < 6; i++)
        EXPECT_EQ(b->Pixels()[i], want[i]);
    Array2D<unsigned char> m(3, 2);
    for (int i = 0; i < 6; i++)
        m.Data()[i] = (unsigned char)(i + 1);
    // The 3 x 2 matrix is read under a 2 x 3 size: the bytes keep their linear order, with no
    // transposing and no scaling.
    std::unique_ptr<Snap> s(ByteMatrixToSnap(m, IPoint(2, 3)));
    ASSERT_EQ(s->Width(), 2);
    for (int i = 0; i < 6; i++)
        EXPECT_EQ(s->Pixels()[i], i + 1);
}

struct BorderCase {
    const char* name;
    int count, width;
    std::string bits; // expected, '1' for a set bit, in bit order
};

class MarkBordersTest : public ::testing::TestWithParam<BorderCase> {};

TEST_P(MarkBordersTest, SetsExactlyTheBorderBits) {
    const BorderCase& c = GetParam();
    // Guard words on both sides catch a write outside the grid's bits.
    std::vector<uint32_t> words(8, 0);
    // The grid starts at word 2, leaving words 0 and 1 as the guard in front.
    bitptr bits(words.data() + 2, c.count);
    MarkBorders(bits, c.width);
    std::string got;
    for (int i = 0; i < c.count; i++)
        got += bits.Get(i) ? '1' : '0';
    EXPECT_EQ(got, c.bits);
    EXPECT_EQ(words[0], 0u);
    EXPECT_EQ(words[1], 0u);
    // The first word past the grid is 2 plus the count rounded up to whole words: 3 for 12 bits, 2
    // for an empty set.
    for (int w = 2 + (c.count + 31) / 32; w < 8; w++)
        EXPECT_EQ(words[w], 0u);
    // Bits above the count in a partly used last word must stay clear too; for 12 bits, word 2
    // shifted right by 12 is 0.
    if (c.count % 32) {
        EXPECT_EQ(words[2 + c.count / 32] >> (c.count % 32), 0u);
    }
}

// In PartialLastRow the rows are bits 0..3, 4..7 and 8..9. Bit 6 counts as border because the cell
// below it, bit 10, is past the end, so only bit 5 stays clear.
INSTANTIATE_TEST_SUITE_P(
    Grids, MarkBordersTest,
    ::testing::Values(
        // 4 x 3: the ring around the two inner cells 5 and 6.
        BorderCase{"FourByThree", 12, 4, "111110011111"},
        // 5 x 4: inner cells 6..8 and 11..13.
        BorderCase{"FiveByFour", 20, 5, "11111100011000111111"}, BorderCase{"OneColumn", 3, 1, "111"},
        BorderCase{"WidthZeroMarksNothing", 6, 0, "000000"},
        BorderCase{"NegativeWidthMarksNothing", 6, -2, "000000"}, BorderCase{"WidthAboveCount", 3, 5, "111"},
        BorderCase{"EmptySet", 0, 4, ""}, BorderCase{"PartialLastRow", 10, 4, "1111101111"}),
    [](const ::testing::TestParamInfo<BorderCase>& p) { return std::string(p.param.name); });

} // namespace
} // namespace zel
