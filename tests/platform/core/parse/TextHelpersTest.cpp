// The core's small text helpers: quoted strings that the parser reads back, number evaluation of a
// whole text, the white-space set and accelerator texts.

#include <gtest/gtest.h>

#include <string>

#include "platform/core/parse/AccelText.h"
#include "platform/core/parse/Eval.h"
#include "platform/core/parse/ParserBase.h"
#include "platform/core/parse/QuotedString.h"
#include "platform/core/parse/WhiteChar.h"

namespace zel {
namespace {

// The parameter is a std::string, not a char pointer, so that a case may hold a zero byte.
class QuotedRoundTrip : public testing::TestWithParam<std::string> {};

TEST_P(QuotedRoundTrip, ParserReadsBackWhatIsPrinted) {
    cstring out("x=");
    PrintQuotedString(out, GetParam());
    // Skipping the two characters of "x=" puts the parser on the opening quote, and also shows
    // that printing appends to the string.
    ParserBase p(strptr(out.c_str() + 2, out.size() - 2), ParserBase::kNoComments);
    cstring back;
    ASSERT_TRUE(p.MaybeParseString(back));
    EXPECT_EQ(back.str(), GetParam());
    // Nothing may remain behind the closing quote; an inner quote left unescaped would end the
    // string early and leave a rest.
    EXPECT_TRUE(p.AtEndQ());
}

// "\\n literal" is a backslash followed by an n and must not come back as a line end.
INSTANTIATE_TEST_SUITE_P(Texts, QuotedRoundTrip,
                         testing::Values("", "plain", "with blank", "q\"uote", "back\\slash", "\\n literal",
                                         "line\nend", "cr\rtab\t", std::string("nul\0byte", 8), "\xE9\xFF"));

TEST(PrintQuotedStringTest, EscapesOnlyWhatMustBe) {
    cstring out;
    PrintQuotedString(out, "a\"b\\c\td");
    EXPECT_EQ(out, "\"a\\\"b\\\\c\\td\"");
}

TEST(EvalTest, IntegersFloatsAndDoubles) {
    int i = 5;
    EXPECT_TRUE(EvalInt(" 0x1F ", i));
    EXPECT_EQ(i, 31);
    EXPECT_TRUE(EvalInt("-2147483648", i));
    // Written as a subtraction because 2147483648 does not fit an int, so the plain literal would
    // have a wider type.
    EXPECT_EQ(i, -2147483647 - 1);
    EXPECT_FALSE(EvalInt("2147483648", i));
    EXPECT_FALSE(EvalInt("1 2", i));
    EXPECT_EQ(i, -2147483647 - 1); // failures leave the value
    float f = 1;
    EXPECT_TRUE(EvalFloat("-.5", f));
    EXPECT_EQ(f, -0.5f);
    // The largest float is about 3.4e38, so this value fits a double but not a float.
    EXPECT_FALSE(EvalFloat("1e39", f)); // beyond float
    EXPECT_EQ(f, -0.5f);
    double d = 1;
    EXPECT_TRUE(EvalDouble("+2.5e-3", d));
    EXPECT_EQ(d, 2.5e-3);
    EXPECT_FALSE(EvalDouble("nan", d));
    EXPECT_FALSE(EvalDouble("", d));
    EXPECT_EQ(d, 2.5e-3);
}

TEST(WhiteCharQTest, TheSixWhiteCharactersOnly) {
    int count = 0;
    // Together with the six characters named below, a count of six proves that no other value from
    // -1 to 255 is white.
    for (int c = -1; c < 256; ++c)
        if (WhiteCharQ(c)) ++count;
    EXPECT_EQ(count, 6);
    for (int c : {' ', '\t', '\n', '\v', '\f', '\r'})
        EXPECT_TRUE(WhiteCharQ(c));
    EXPECT_FALSE(WhiteCharQ(0xA0));
}

struct ModCase {
    // Becomes part of the test's name, so it must be unique and hold only letters, digits or
    // underscores.
    const char* name;
    int modifiers;
    // A virtual key code when modifiers has FVIRTKEY, otherwise a character code: 0x70 with flag 1
    // gives "F1", while 'a' with 0 gives "a".
    int key;
    const char* text;
};

class AppendModTest : public testing::TestWithParam<ModCase> {};

TEST_P(AppendModTest, GivesTheAcceleratorText) {
    // The leading bracket shows that AppendMod adds to the string and does not replace it.
    cstring out("[");
    AppendMod(out, GetParam().modifiers, GetParam().key);
    EXPECT_EQ(out, std::string("[") + GetParam().text);
}

// Modifier flags: FVIRTKEY 1, FSHIFT 4, FCONTROL 8, FALT 16.
INSTANTIATE_TEST_SUITE_P(Cases, AppendModTest,
                         testing::Values(ModCase{"CtrlO", 9, 'O', "Ctrl+O"}, ModCase{"F1", 1, 0x70, "F1"},
                                         ModCase{"F24", 1, 0x87, "F24"},
                                         ModCase{"AllModifiers", 1 | 4 | 8 | 16, 0x2E, "Ctrl+Alt+Shift+Del"},
                                         ModCase{"Digit", 1, '7', "7"}, ModCase{"Numpad", 1, 0x63, "Num 3"},
                                         ModCase{"UnknownVirtualKey", 1, 0xE5, "Key 0xE5"},
                                         ModCase{"Character", 0, 'a', "a"},
                                         ModCase{"ShiftCharacter", 4, '+', "Shift++"},
                                         ModCase{"ControlCharacter", 0, 3, "Key 0x03"}),
                         [](const testing::TestParamInfo<ModCase>& i) { return std::string(i.param.name); });

} // namespace
} // namespace zel
