/*
 * Checks that GUID texts, the fields of a GUID and its ordering agree with each other. Valid texts
 * go through ParseGuid and PrintGuid and must come back unchanged, while malformed ones must be
 * refused without touching the output. IsGuid is asked about the same texts and must give the same
 * verdict as ParseGuid. The last two tests pin down which part of the text lands in which field
 * and how two GUIDs compare.
 */
#include "platform/core/Guid.h"
#include "tests/support/CaseNames.h"

#include <gtest/gtest.h>

namespace zel {
namespace {

class GuidRoundTrip : public ::testing::TestWithParam<const char*> {};

TEST_P(GuidRoundTrip, ParsePrintGivesTheTextBack) {
    GUID g;
    ASSERT_TRUE(ParseGuid(GetParam(), g));
    EXPECT_TRUE(IsGuid(GetParam()));
    // The comparison is by text, so the rows of the table need braces and upper-case digits, the
    // form PrintGuid writes.
    EXPECT_EQ(PrintGuid(g, kGuidBraces), GetParam());
    GUID again;
    // Flag 0 prints without braces. That text differs from the parameter, so the parsed values are
    // compared instead.
    ASSERT_TRUE(ParseGuid(PrintGuid(g, 0), again));
    EXPECT_EQ(again, g);
}

INSTANTIATE_TEST_SUITE_P(Table, GuidRoundTrip,
                         ::testing::Values("{25BCA832-546E-476E-A40E-4E13F7A0BB5F}",
                                           "{4EDCB338-8D1E-4124-8D60-9F3304AAACFC}",
                                           "{00000000-0000-0000-0000-000000000000}",
                                           "{FFFFFFFF-FFFF-FFFF-FFFF-FFFFFFFFFFFF}",
                                           "{9A7E2B2C-433E-46F7-9577-76CE23EF9444}"),
                         zel::test::PrintedName());

struct BadText {
    const char* name;
    const char* text;
};

void PrintTo(const BadText& c, std::ostream* os) {
    *os << c.name << " \"" << c.text << "\"";
}

class GuidBadText : public ::testing::TestWithParam<BadText> {};

TEST_P(GuidBadText, IsRefusedAndLeavesTheOutputAlone) {
    // The output starts with a recognisable value, so a parser that stores some fields before it
    // meets the bad character is caught.
    GUID g = MakeGuid("{11111111-2222-3333-4444-555555555555}");
    GUID const before = g;
    EXPECT_FALSE(ParseGuid(GetParam().text, g));
    EXPECT_FALSE(IsGuid(GetParam().text));
    EXPECT_EQ(g, before);
}

// Several rows keep the 38 characters of a braced GUID, so checking the length is not enough.
// "DashMoved" has groups of 8, 4, 5, 3 and 12 digits instead of 8, 4, 4, 4 and 12.
INSTANTIATE_TEST_SUITE_P(
    Table, GuidBadText,
    ::testing::Values(BadText{"Empty", ""}, BadText{"EmptyBraces", "{}"},
                      BadText{"ShortWithoutBraces", "25BCA832-546E-476E-A40E-4E13F7A0BB5"},
                      BadText{"NoClosingBrace", "{25BCA832-546E-476E-A40E-4E13F7A0BB5F"},
                      BadText{"NoOpeningBrace", "25BCA832-546E-476E-A40E-4E13F7A0BB5F}"},
                      BadText{"NotAHexDigit", "{25BCA832-546E-476E-A40E-4E13F7A0BB5G}"},
                      BadText{"PlusForDash", "{25BCA832+546E-476E-A40E-4E13F7A0BB5F}"},
                      BadText{"LeadingSpace", " {25BCA832-546E-476E-A40E-4E13F7A0BB5F}"},
                      BadText{"TrailingSpace", "{25BCA832-546E-476E-A40E-4E13F7A0BB5F} "},
                      BadText{"DashMoved", "{25BCA832-546E-476EA-40E-4E13F7A0BB5F}"},
                      BadText{"DashFirst", "{-25BCA83-546E-476E-A40E-4E13F7A0BB5F}"}, BadText{"Word", "Cut"}),
    zel::test::CaseName());

TEST(Guid, FieldsFollowTheTextAndLowerCaseParses) {
    GUID g;
    ASSERT_TRUE(ParseGuid("6867ed88-8a3f-4fa1-b1fb-7ef2bf7353ef", g));
    EXPECT_EQ(g.Data1, 0x6867ED88u);
    EXPECT_EQ(g.Data2, 0x8A3Fu);
    EXPECT_EQ(g.Data3, 0x4FA1u);
    // The last two groups are stored as bytes in text order, while the first three are read as
    // whole numbers.
    const uint8_t tail[8] = {0xB1, 0xFB, 0x7E, 0xF2, 0xBF, 0x73, 0x53, 0xEF};
    for (int i = 0; i < 8; ++i)
        EXPECT_EQ(g.Data4[i], tail[i]);
    // constexpr makes the compiler run MakeGuid, so the build fails if it stops being usable in
    // constant expressions.
    constexpr GUID fixed = MakeGuid("{6867ED88-8A3F-4FA1-B1FB-7EF2BF7353EF}");
    EXPECT_EQ(g, fixed);
    EXPECT_EQ(PrintGuid(g, 0), "6867ED88-8A3F-4FA1-B1FB-7EF2BF7353EF");
}

TEST(Guid, ComparesByTheFourWords) {
    GUID a = MakeGuid("{00000001-0000-0000-0000-000000000000}");
    GUID b = MakeGuid("{00000000-0000-0000-0000-000000000001}");
    GUID c = MakeGuid("{00000000-0001-0000-0000-000000000000}");
    EXPECT_NE(a, b);
    // The resulting order is b, c, a: b and c tie on word 0, and b has the zero in word 1.
    EXPECT_TRUE(b < c); // word 1 (Data2|Data3) before word 3
    EXPECT_TRUE(c < a); // word 0 first
    // Ordered containers need a strict order, in which nothing is less than itself.
    EXPECT_FALSE(a < a);
    EXPECT_EQ(a, a);
}

} // namespace
} // namespace zel
