// Registry settings: ReadOrWrite per type (registry and dialog controls), the string-list encoding,
// CNumericData's rounding and clamping, and the cached empty property page id.

#include <gtest/gtest.h>

#include <cfloat>
#include <cstdlib>
#include <string>
#include <vector>

#include "framework/CmdNames.h"
#include "framework/EmptyPropertyPage.h"
#include "framework/RegistrySettings.h"
#include "platform/core/Guid.h"
#include "platform/core/RegKey.h"

namespace zel {
namespace {

// The registry tests here share this one key, so their value names live side by side, and "list"
// and "field" mean something just within the test that writes them.
constexpr const char* kKey = "Software\\Test\\Settings";

class SettingsTest : public testing::Test {
protected:
    // Registry values outlive a test, so they are cleared before and after it. Two tests write a
    // value named "list" under the same key; without clearing, what one leaves could answer a read
    // in the other.
    void SetUp() override { ClearRegistry(); }
    void TearDown() override { ClearRegistry(); }
};

TAry<cstring> List(std::initializer_list<const char*> items) {
    TAry<cstring> out;
    for (const char* s : items)
        out.Add(cstring(s));
    return out;
}

// Copies the list into standard containers, whose operator== and gtest printing let EXPECT_EQ
// compare two lists and show both when they differ.
std::vector<std::string> Strs(const TAry<cstring>& list) {
    std::vector<std::string> out;
    for (const cstring& s : list)
        out.push_back(s.str());
    return out;
}

// --- the registry overloads, one round trip and one missing value per type

template <class T>
void ExpectRoundTripAndMissing(const char* name, T written, T fallback) {
    // ReadOrWrite works on one variable in both directions, with the last argument choosing: false
    // stores the variable, true loads into it. The write therefore gets its own copy of the value.
    T v = written;
    EXPECT_TRUE(ReadOrWrite(kKey, name, v, false));
    // The variable starts at a value different from the one written, so a read that answers true
    // but loads nothing fails the comparison.
    T got = fallback;
    EXPECT_TRUE(ReadOrWrite(kKey, name, got, true));
    EXPECT_EQ(got, written);
    T kept = fallback;
    EXPECT_FALSE(ReadOrWrite(kKey, "missing", kept, true));
    EXPECT_EQ(kept, fallback); // a missing value leaves the default
}

TEST_F(SettingsTest, PlainTypesRoundTripAndMissingValuesKeepDefaults) {
    ExpectRoundTripAndMissing<int>("int", -42, 7);
    // Neither 0.1f nor 1.0 / 3.0 has an exact short decimal form, and the helper compares with
    // EXPECT_EQ. Storage that dropped low digits would fail here.
    ExpectRoundTripAndMissing<float>("float", 0.1f, 2.5f);
    ExpectRoundTripAndMissing<double>("double", 1.0 / 3.0, 9.0);
    ExpectRoundTripAndMissing<bool>("bool", true, false);
    ExpectRoundTripAndMissing<cstring>("string", cstring("a \"quoted\" \\ text"), cstring("default"));
}

TEST_F(SettingsTest, StringListsAreStoredAsOneEncodedString) {
    TAry<cstring> list = List({"a", "b c"});
    EXPECT_TRUE(ReadOrWrite(kKey, "list", list, false));
    cstring stored;
    // Reads the raw value past ReadOrWrite. A round trip alone would also pass if encoder and
    // decoder changed together, while this pins the stored form: quoted strings with one blank
    // between them.
    ASSERT_TRUE(RegKey(kKey).GetString("list", stored));
    EXPECT_EQ(stored, "\"a\" \"b c\"");
    TAry<cstring> got = List({"default"});
    EXPECT_TRUE(ReadOrWrite(kKey, "list", got, true));
    EXPECT_EQ(Strs(got), (std::vector<std::string>{"a", "b c"}));
    // A missing value must leave the whole list alone, in contrast to a value that is present but
    // malformed, which replaces the old items even though the answer is also false.
    TAry<cstring> kept = List({"default"});
    EXPECT_FALSE(ReadOrWrite(kKey, "missing", kept, true));
    EXPECT_EQ(Strs(kept), (std::vector<std::string>{"default"}));
}

TEST_F(SettingsTest, ABadListStringKeepsWhatDecodedBeforeIt) {
    // The third string has no closing quote. Decoding has by then dropped "default" and added
    // "one" and "two", so a false answer does not tell a caller that its list is unchanged.
    RegKey(kKey).SetString("list", "\"one\" \"two\" \"unterminated");
    TAry<cstring> got = List({"default"});
    EXPECT_FALSE(ReadOrWrite(kKey, "list", got, true));
    EXPECT_EQ(Strs(got), (std::vector<std::string>{"one", "two"}));
}

TEST_F(SettingsTest, NumericDataIsClampedAndRoundedOnRead) {
    CNumericData field;
    // The arguments are value, minimum, maximum and precision: 0 within 0 to 10, kept to one
    // decimal. Reads from the registry go through these limits, so they have to be set before the
    // first read.
    field.SetData(0, 0, 10, 1);
    RegKey(kKey).SetDouble("field", 12.5);
    EXPECT_TRUE(ReadOrWrite(kKey, "field", field, true));
    EXPECT_EQ(field.GetValue(), 10.0); // clamped to max
    // One decimal means scaling by 10: 3.14159 becomes 31.4159, rounds to 31 and comes back as
    // 3.1. The failed read that follows must leave this 3.1 in place.
    RegKey(kKey).SetDouble("field", 3.14159);
    EXPECT_TRUE(ReadOrWrite(kKey, "field", field, true));
    EXPECT_DOUBLE_EQ(field.GetValue(), 3.1); // rounded to the precision
    EXPECT_FALSE(ReadOrWrite(kKey, "missing", field, true));
    EXPECT_DOUBLE_EQ(field.GetValue(), 3.1);
    // Writing stores the rounded 3.1, not the 3.14159 that was last in the registry under "field",
    // and it is readable as a plain double.
    EXPECT_TRUE(ReadOrWrite(kKey, "out", field, false));
    double stored = 0;
    ASSERT_TRUE(RegKey(kKey).GetDouble("out", stored));
    EXPECT_DOUBLE_EQ(stored, 3.1);
}

// --- encoding and decoding

TEST(StringListTest, EncodesWithQuotesEscapesAndBlanks) {
    TAry<cstring> none;
    EXPECT_EQ(EncodeStrings(none), "");
    TAry<cstring> two = List({"a", "b c"});
    EXPECT_EQ(EncodeStrings(two), "\"a\" \"b c\"");
    // These items hold the characters that could break the encoding: a quote, a backslash, nothing
    // at all, a tab and a line end. Just the round trip is checked, so the escape sequences
    // themselves are not fixed by this test.
    TAry<cstring> hard = List({"say \"hi\"", "back\\slash", "", "tab\there\nnew"});
    cstring text = EncodeStrings(hard);
    TAry<cstring> back;
    EXPECT_TRUE(DecodeStrings(text, back));
    EXPECT_EQ(Strs(back), Strs(hard));
}

// The field ok is the answer expected from DecodeStrings, and list is what the target must hold
// afterwards, which matters for failing texts too.
struct DecodeCase {
    const char* name;
    const char* text;
    bool ok;
    std::vector<std::string> list;
};

class DecodeStringsTest : public testing::TestWithParam<DecodeCase> {};

TEST_P(DecodeStringsTest, DecodesQuotedStringsInOrder) {
    const DecodeCase& c = GetParam();
    cstring text(c.text);
    // The list starts with an item that no case expects. Each case thus also shows that decoding
    // discards old content, even where it fails before the first complete string, as in
    // LineEndInsideAString.
    TAry<cstring> list = List({"old"});
    EXPECT_EQ(DecodeStrings(text, list), c.ok);
    EXPECT_EQ(Strs(list), c.list);
}

// Two ways of stopping are kept apart. A token that is no string ends the list quietly with true,
// so "a" 12 "b" gives just "a" and what follows is not looked at. A string that is broken off by
// the end of the text or of the line gives false, with the strings before it kept. Blanks between
// strings are optional.
INSTANTIATE_TEST_SUITE_P(Cases, DecodeStringsTest,
                         testing::Values(DecodeCase{"Empty", "", true, {}},
                                         DecodeCase{"OnlyBlanks", "   \t \n ", true, {}},
                                         DecodeCase{"Two", "\"a\" \"b c\"", true, {"a", "b c"}},
                                         DecodeCase{"NoBlankBetween", "\"a\"\"b\"", true, {"a", "b"}},
                                         DecodeCase{"StopsAtANonString", "\"a\" 12 \"b\"", true, {"a"}},
                                         DecodeCase{"StopsAtAWord", "word \"a\"", true, {}},
                                         DecodeCase{"UnterminatedAfterOne", "\"a\" \"b", false, {"a"}},
                                         DecodeCase{"LineEndInsideAString", "\"a\n\"", false, {}},
                                         DecodeCase{"CommentsAreText", "// \"a\"", true, {}}),
                         [](const testing::TestParamInfo<DecodeCase>& i) {
                             // The text becomes part of the test's name, where gtest accepts
                             // letters, digits and underscores and needs the names to be unique
                             // within the suite.
                             return std::string(i.param.name);
                         });

// --- CNumericData

TEST(NumericDataTest, StartsUnbounded) {
    CNumericData d;
    // The lower bound is -DBL_MAX because DBL_MIN is the smallest normal positive double, not the
    // most negative one.
    EXPECT_EQ(d.GetMin(), -DBL_MAX);
    EXPECT_EQ(d.GetValue(), 0.0);
    EXPECT_EQ(d.GetMax(), DBL_MAX);
    EXPECT_EQ(d.GetDelta(), 0.0);
    EXPECT_EQ(d.GetPrecision(), 0);
}

// The first four numbers are the arguments to SetData, and the want fields are what the getters
// must answer after rounding, ordering and clamping.
struct SetDataCase {
    const char* name;
    double value, min, max;
    int precision;
    double wantValue, wantMin, wantMax;
    int wantPrecision;
};

class NumericSetData : public testing::TestWithParam<SetDataCase> {};

TEST_P(NumericSetData, RoundsClampsAndOrdersTheBounds) {
    const SetDataCase& c = GetParam();
    CNumericData d;
    d.SetData(c.value, c.min, c.max, c.precision);
    EXPECT_EQ(d.GetValue(), c.wantValue);
    EXPECT_EQ(d.GetMin(), c.wantMin);
    EXPECT_EQ(d.GetMax(), c.wantMax);
    EXPECT_EQ(d.GetPrecision(), c.wantPrecision);
}

// In MinAboveMax the minimum wins: bounds 10 and 1 become 10 and 10, and the value 5 is then
// raised to 10. Precision is held to 0 through 19, so 25 becomes 19 and -3 becomes 0; with 0
// decimals 2.5 is a half and goes to the even 2. Bounds are rounded like the value: with one
// decimal 0.44 becomes 0.4 and 2.56 becomes 2.6.
INSTANTIATE_TEST_SUITE_P(
    Cases, NumericSetData,
    testing::Values(SetDataCase{"MinAboveMax", 5, 10, 1, 0, 10, 10, 10, 0},
                    SetDataCase{"RoundDown", 1.234, 0, 100, 2, 1.23, 0, 100, 2},
                    // 12.5 and 37.5 after scaling: halves go to the even neighbour.
                    SetDataCase{"HalfToEvenDown", 0.125, 0, 100, 2, 0.12, 0, 100, 2},
                    SetDataCase{"HalfToEvenUp", 0.375, 0, 100, 2, 0.38, 0, 100, 2},
                    SetDataCase{"PrecisionCapped", 1.5, 0, 10, 25, 1.5, 0, 10, 19},
                    SetDataCase{"NegativePrecision", 2.5, 0, 10, -3, 2, 0, 10, 0},
                    // 3e9 scaled reaches 2147483647: not rounded.
                    SetDataCase{"LargeUnrounded", 3000000000.5, 0, 4e9, 0, 3000000000.5, 0, 4e9, 0},
                    SetDataCase{"ClampedBelow", -3, 1, 2, 0, 1, 1, 2, 0},
                    SetDataCase{"BoundsRounded", 1, 0.44, 2.56, 1, 1, 0.4, 2.6, 1}),
    [](const testing::TestParamInfo<SetDataCase>& i) { return std::string(i.param.name); });

TEST(NumericDataTest, SetDataAnswersWhetherValueOrBoundsChanged) {
    CNumericData d;
    // The first call changes the unbounded defaults and answers true; repeating it finds the same
    // value and bounds and answers false. A caller can use the answer to skip work, but must not
    // expect it to report a new precision.
    EXPECT_TRUE(d.SetData(1, 0, 10, 0));
    EXPECT_FALSE(d.SetData(1, 0, 10, 0));
    EXPECT_FALSE(d.SetData(1, 0, 10, 3)); // the precision alone
    EXPECT_TRUE(d.SetData(2, 0, 10, 3));
}

TEST(NumericDataTest, SetDeltaRoundsAndAnswersChange) {
    CNumericData d;
    // The step is rounded to the field's precision, so that has to be set first. With one decimal
    // 0.26 scales to 2.6, rounds to 3 and is kept as 0.3.
    d.SetData(0, 0, 10, 1);
    EXPECT_TRUE(d.SetDelta(0.26));
    EXPECT_DOUBLE_EQ(d.GetDelta(), 0.3);
    EXPECT_FALSE(d.SetDelta(0.3));
    // The comparison is made after rounding: 0.31 scales to 3.1 and rounds to 3, which is the 0.3
    // already held.
    EXPECT_FALSE(d.SetDelta(0.31)); // rounds to the same step
    EXPECT_TRUE(d.SetDelta(0.5));
}

// --- dialog controls

LRESULT EditProc(HWND w, UINT m, WPARAM wp, LPARAM lp) {
    // The default procedure keeps a window's text for WM_SETTEXT and WM_GETTEXT, which is as much
    // of an edit control as these tests need.
    return DefWindowProcA(w, m, wp, lp);
}

class ControlSettings : public testing::Test {
protected:
    void SetUp() override {
        WNDCLASSA wc{};
        wc.lpfnWndProc = &EditProc;
        wc.lpszClassName = "SettingsTestEdit";
        // This runs for each test, and registering a name that exists fails. The result is ignored
        // because the class from the first call stays usable for CreateWindowExA.
        RegisterClassA(&wc);
        edit_ =
            CreateWindowExA(0, "SettingsTestEdit", "", 0, 0, 0, 50, 20, nullptr, nullptr, nullptr, nullptr);
    }
    void TearDown() override { DestroyWindow(edit_); }
    // SetText and Text go to the window without ReadOrWrite, so a test can check one direction
    // without relying on the other.
    void SetText(const char* t) { SetWindowTextA(edit_, t); }
    cstring Text() const { return QWnd(edit_).GetText(); }
    HWND edit_ = nullptr;
};

TEST_F(ControlSettings, TextReadAndWrite) {
    cstring v("written");
    EXPECT_TRUE(ReadOrWrite(QWnd(edit_), v, false));
    EXPECT_EQ(Text(), "written");
    SetText("typed");
    EXPECT_TRUE(ReadOrWrite(QWnd(edit_), v, true));
    EXPECT_EQ(v, "typed");
}

TEST_F(ControlSettings, NumbersWrittenInDecimalAndReadBack) {
    int i = -17;
    EXPECT_TRUE(ReadOrWrite(QWnd(edit_), i, false));
    EXPECT_EQ(Text(), "-17");
    // The number travels as text, so the digits written must be enough to give back the identical
    // float or double. The comparisons below are exact for that reason.
    float f = 0.1f;
    EXPECT_TRUE(ReadOrWrite(QWnd(edit_), f, false));
    float fb = 0;
    EXPECT_TRUE(ReadOrWrite(QWnd(edit_), fb, true));
    EXPECT_EQ(fb, 0.1f);
    double d = 1.0 / 3.0;
    EXPECT_TRUE(ReadOrWrite(QWnd(edit_), d, false));
    double db = 0;
    EXPECT_TRUE(ReadOrWrite(QWnd(edit_), db, true));
    EXPECT_EQ(db, d);
}

struct ControlNumberCase {
    const char* name;
    const char* text;
    bool intOk;
    int intValue; // when intOk; else the variable keeps 99
    bool doubleOk;
    double doubleValue; // when doubleOk; else 99
};

// The window fixture is not parameterized itself, so the parameter is mixed in through
// WithParamInterface, and SetUp and TearDown still run for each case.
class ControlNumbers : public ControlSettings, public testing::WithParamInterface<ControlNumberCase> {};

TEST_P(ControlNumbers, EvaluateTheWholeText) {
    const ControlNumberCase& c = GetParam();
    SetText(c.text);
    // No case expects 99, so finding it after a false answer proves that the variable was not
    // touched.
    int i = 99;
    EXPECT_EQ(ReadOrWrite(QWnd(edit_), i, true), c.intOk);
    EXPECT_EQ(i, c.intOk ? c.intValue : 99);
    double d = 99;
    EXPECT_EQ(ReadOrWrite(QWnd(edit_), d, true), c.doubleOk);
    EXPECT_EQ(d, c.doubleOk ? c.doubleValue : 99.0);
}

// The whole text must be a number of the wanted type, with blanks around it allowed. An int
// refuses "1e3" although its value is integral, and 4294967296 is 2 to the power 32, which a
// 32-bit conversion would turn into 0. 1e999 is beyond the range of double and is refused rather
// than read as infinity.
INSTANTIATE_TEST_SUITE_P(
    Cases, ControlNumbers,
    testing::Values(ControlNumberCase{"Integer", "42", true, 42, true, 42},
                    ControlNumberCase{"Blanks", "  -7 ", true, -7, true, -7},
                    ControlNumberCase{"Fraction", "2.5", false, 0, true, 2.5},
                    ControlNumberCase{"Exponent", "1e3", false, 0, true, 1000},
                    ControlNumberCase{"Empty", "", false, 0, false, 0},
                    ControlNumberCase{"Trailing", "12abc", false, 0, false, 0},
                    ControlNumberCase{"Word", "abc", false, 0, false, 0},
                    ControlNumberCase{"IntTooLarge", "4294967296", false, 0, true, 4294967296.0},
                    ControlNumberCase{"DoubleTooLarge", "1e999", false, 0, false, 0}),
    [](const testing::TestParamInfo<ControlNumberCase>& i) { return std::string(i.param.name); });

TEST(ControlSettingsNull, ANullControlAnswersFalseAndChangesNothing) {
    cstring s("keep");
    int i = 3;
    float f = 4;
    double d = 5;
    // A default QWnd has no window behind it. Both directions are tried because a write that goes
    // nowhere has to answer false as well, not just a read.
    for (bool read : {true, false}) {
        EXPECT_FALSE(ReadOrWrite(QWnd(), s, read));
        EXPECT_FALSE(ReadOrWrite(QWnd(), i, read));
        EXPECT_FALSE(ReadOrWrite(QWnd(), f, read));
        EXPECT_FALSE(ReadOrWrite(QWnd(), d, read));
    }
    EXPECT_EQ(s, "keep");
    EXPECT_EQ(i, 3);
    EXPECT_EQ(f, 4.0f);
    EXPECT_EQ(d, 5.0);
}

// --- the empty property page: looked up once, its first answer kept, also 0. Runs in a process of
// its own (the cache lives for the life of the library).

TEST(EmptyPropertyPageDeathTest, FirstAnswerIsKeptEvenWhenZero) {
    // In this style gtest starts the test program afresh for the statement, so the cached id
    // cannot already have been filled by another test in the same process.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // The emptied command table makes the first lookup answer 0. The command is then added under
    // the GUID's text, and GuidToCmdID confirms that a new lookup would find 40123; a second 0 can
    // then come just from the kept answer. The child reports through its exit code, since
    // expectations failing there would not reach the parent.
    EXPECT_EXIT(
        {
            DeleteCmdNames();
            int first = GetEmptyPPgID();
            cstring guid;
            guid << "{6ABFDD9F-C64E-4720-B3EE-06F84D9763F4}";
            GetCmdNames()->AddCommand(40123, guid);
            bool registered = GuidToCmdID(GUID_EmptyPropertyPage) == 40123;
            int second = GetEmptyPPgID();
            std::exit(first == 0 && registered && second == 0 ? 0 : 1);
        },
        testing::ExitedWithCode(0), "");
}

TEST(EmptyPropertyPageDeathTest, FindsTheCommandOnTheFirstCall) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // The mirror case: the command exists before the first call and is removed before the second,
    // so the repeated 40124 cannot have come from the table.
    EXPECT_EXIT(
        {
            DeleteCmdNames();
            cstring guid("{6ABFDD9F-C64E-4720-B3EE-06F84D9763F4}");
            GetCmdNames()->AddCommand(40124, guid);
            int first = GetEmptyPPgID();
            DeleteCmdNames();
            int second = GetEmptyPPgID();
            std::exit(first == 40124 && second == 40124 ? 0 : 1);
        },
        testing::ExitedWithCode(0), "");
}

} // namespace
} // namespace zel
