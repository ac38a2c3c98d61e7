// View and pane preferences: round trips through the registry, defaults of the unstored fields, stale
// values removed by a write, unreadable colours and unknown renderer names.

#include <gtest/gtest.h>

#include <cstddef>

#include "framework/ViewPrefs.h"
#include "platform/core/RegKey.h"
#include "tests/support/CaseNames.h"

namespace zel {
namespace {

// Preference records are written to one registry key and read back into fresh records, or raw text
// is planted under that key and then read. ReadOrWrite takes its direction from the second
// argument: false stores the record, true loads it. The tests share the key, so the fixture clears
// the registry around each of them. Reads are checked against a record whose fields were moved off
// their defaults first, which tells a loaded value from one that was left alone.
constexpr const char* kKey = "Software\\Test\\ViewPrefs";

class ViewPrefsTest : public testing::Test {
protected:
    // Clearing on both sides means a test starts empty even after one that stopped at a failed
    // ASSERT, and nothing is left behind for tests outside this fixture.
    void SetUp() override { ClearRegistry(); }
    void TearDown() override { ClearRegistry(); }

    // Puts raw text under the key without going through ReadOrWrite, so a test can feed the reader
    // text that the writer would not produce, such as "not a colour".
    static void SetString(const char* name, const char* text) {
        RegKey(strptr(kKey)).SetString(strptr(name), strptr(text));
    }
};

// Every stored field away from its default, and every unstored one too.
ViewPrefs ChangedViewPrefs() {
    ViewPrefs p;
    p.showOutline = true;
    p.drawBBox = false;
    p.fastAntialias = true;
    p.twoSided = true;
    p.showSel = false;
    p.blendSel = true;
    p.rendererID = kRecordingRendererID;
    p.backgroundColor = FVector(0.25f, 0.5f, 0.75f);
    p.bboxColor = FVector(0.1f, 0.2f, 0.3f);
    // One third has no finite decimal form, so this component comes back equal only if enough
    // digits are written. The 1e-7f below does the same for very small numbers.
    p.decalColor = FVector(1.0f / 3.0f, 0.0f, 1.0f);
    p.wireColor = FVector(0.9f, 0.8f, 0.7f);
    p.outlineColor = FVector(0.5f, 0.5f, 0.5f);
    p.selAreaColor = FVector(0.0f, 0.0f, 0.125f);
    p.txtOutlineColor = FVector(1e-7f, 0.999999f, 0.2f);
    // The last four flags are set although they are not stored. Left at false, they could not show
    // whether a read had wrongly brought them back.
    p.inertia = true;
    p.flag7 = true;
    p.flag8 = true;
    p.lastFlag = true;
    return p;
}

TEST_F(ViewPrefsTest, DefaultsAreTheDocumentedValues) {
    ViewPrefs v;
    EXPECT_FALSE(v.showOutline);
    EXPECT_TRUE(v.drawBBox);
    EXPECT_FALSE(v.inertia);
    EXPECT_TRUE(v.showSel);
    EXPECT_EQ(v.rendererID, kDefaultRendererID);
    EXPECT_EQ(v.backgroundColor, FVector(1, 1, 1));
    EXPECT_EQ(v.bboxColor, FVector(1, 0, 0.5f));
    EXPECT_EQ(v.decalColor, FVector(0.4f, 0.4f, 0.8f));
    EXPECT_EQ(v.wireColor, FVector(0.1f, 0.1f, 0.1f));
    EXPECT_EQ(v.outlineColor, FVector(0, 0.1f, 1));
    EXPECT_EQ(v.selAreaColor, FVector(1, 0, 0));
    EXPECT_EQ(v.txtOutlineColor, FVector(0, 1, 0));
    // Inertia is byte 2 of the record: the camera helpers read it there.
    EXPECT_EQ(offsetof(ViewPrefs, inertia), 2u);
    PanePrefs p;
    EXPECT_EQ(p.drawMode, 0);
    EXPECT_TRUE(p.drawAsIs);
    EXPECT_FALSE(p.hiddenMode);
    EXPECT_TRUE(p.texturing);
    EXPECT_TRUE(p.lighting);
    EXPECT_FALSE(p.flatShading);
}

TEST_F(ViewPrefsTest, WrittenRecordReadsBackIntoAFreshOneAndUnstoredFieldsKeepDefaults) {
    ViewPrefs written = ChangedViewPrefs();
    written.ReadOrWrite(kKey, false);
    // A second, default-built record takes the values. Reading into the written one would pass
    // even if nothing had been loaded.
    ViewPrefs read;
    read.ReadOrWrite(kKey, true);
    EXPECT_EQ(read.showOutline, written.showOutline);
    EXPECT_EQ(read.drawBBox, written.drawBBox);
    EXPECT_EQ(read.fastAntialias, written.fastAntialias);
    EXPECT_EQ(read.twoSided, written.twoSided);
    EXPECT_EQ(read.showSel, written.showSel);
    EXPECT_EQ(read.blendSel, written.blendSel);
    EXPECT_EQ(read.rendererID, written.rendererID);
    // Colours come back to the last bit: the text is the shortest one that reads back.
    EXPECT_EQ(read.backgroundColor, written.backgroundColor);
    EXPECT_EQ(read.bboxColor, written.bboxColor);
    EXPECT_EQ(read.decalColor, written.decalColor);
    EXPECT_EQ(read.wireColor, written.wireColor);
    EXPECT_EQ(read.outlineColor, written.outlineColor);
    EXPECT_EQ(read.selAreaColor, written.selAreaColor);
    EXPECT_EQ(read.txtOutlineColor, written.txtOutlineColor);
    // The written record had these four at true, so false here means that they were not carried
    // through the registry.
    EXPECT_FALSE(read.inertia);
    EXPECT_FALSE(read.flag7);
    EXPECT_FALSE(read.flag8);
    EXPECT_FALSE(read.lastFlag);
    cstring vrid;
    // The renderer is stored as its name and not as a number. The ASSERT ends the test if the
    // value is missing, because vrid would then hold nothing to compare.
    ASSERT_TRUE(RegKey(strptr(kKey)).GetString(strptr("vrid"), vrid));
    EXPECT_EQ(vrid, "RECD");
}

TEST_F(ViewPrefsTest, PanePrefsRoundTripAndUnstoredWordsKeepDefaults) {
    PanePrefs written;
    written.word0 = 7;
    written.word1 = 9;
    written.drawMode = 3;
    // A negative number shows that the sign survives the trip through the registry.
    written.decalType = -2;
    written.drawAsIs = false;
    written.hiddenMode = true;
    written.texturing = false;
    written.lighting = false;
    written.flatShading = true;
    written.ReadOrWrite(kKey, false);
    PanePrefs read;
    read.ReadOrWrite(kKey, true);
    // The written record held 7 and 9 in these words. They read as the default 0 because the write
    // leaves them out.
    EXPECT_EQ(read.word0, 0u);
    EXPECT_EQ(read.word1, 0u);
    EXPECT_EQ(read.drawMode, 3);
    EXPECT_EQ(read.decalType, -2);
    EXPECT_FALSE(read.drawAsIs);
    EXPECT_TRUE(read.hiddenMode);
    EXPECT_FALSE(read.texturing);
    EXPECT_FALSE(read.lighting);
    EXPECT_TRUE(read.flatShading);
}

TEST_F(ViewPrefsTest, WriteRemovesValuesAnEarlierWriteLeft) {
    SetString("stale", "left over");
    RegKey(strptr(kKey)).SetString(strptr("draw_mode"), strptr("x"));
    // A write replaces the whole contents of the key, not just the values it has names for. View
    // and pane records therefore cannot share a key: the pane write further down removes show_sel
    // in turn.
    ViewPrefs().ReadOrWrite(kKey, false);
    cstring text;
    EXPECT_FALSE(RegKey(strptr(kKey)).GetString(strptr("stale"), text));
    // Starts at the opposite of the expected value, so the true checked below can only have come
    // from GetBool.
    bool flag = false;
    EXPECT_TRUE(RegKey(strptr(kKey)).GetBool(strptr("show_sel"), flag));
    EXPECT_TRUE(flag);
    int mode = -1;
    EXPECT_FALSE(RegKey(strptr(kKey)).GetInt(strptr("draw_mode"), mode)); // a pane value, not a view one
    PanePrefs().ReadOrWrite(kKey, false);
    EXPECT_FALSE(RegKey(strptr(kKey)).GetBool(strptr("show_sel"), flag));
    EXPECT_TRUE(RegKey(strptr(kKey)).GetInt(strptr("draw_mode"), mode));
}

TEST_F(ViewPrefsTest, MissingKeyLeavesEveryField) {
    ViewPrefs p = ChangedViewPrefs();
    // The record holds no defaults in the compared fields, so a read that reset them would show:
    // the background would turn from (0.25, 0.5, 0.75) to (1, 1, 1).
    p.ReadOrWrite("Software\\Test\\Nowhere", true);
    ViewPrefs expected = ChangedViewPrefs();
    EXPECT_EQ(p.backgroundColor, expected.backgroundColor);
    EXPECT_EQ(p.rendererID, expected.rendererID);
    EXPECT_EQ(p.showSel, expected.showSel);
}

struct ColorTextCase {
    const char* name;
    const char* text;
    bool read; // whether the text sets the colour
    // Looked at only when read is true; the refused texts leave it empty.
    FVector expected;
};

void PrintTo(const ColorTextCase& c, std::ostream* os) {
    *os << c.name << " \"" << c.text << "\"";
}

// Deriving from ViewPrefsTest brings the registry clearing and SetString. That class is already a
// testing::Test, so the parameter comes from WithParamInterface and not from TestWithParam.
class ColorTextTest : public ViewPrefsTest, public testing::WithParamInterface<ColorTextCase> {};

TEST_P(ColorTextTest, BackgroundColourTakesOnlyThreeNumbers) {
    const ColorTextCase& c = GetParam();
    SetString("background_color", c.text);
    ViewPrefs p;
    p.ReadOrWrite(kKey, true);
    // A refused text leaves the whole colour at its default, with no part of it taken over: "0.5
    // 0.25" gives (1, 1, 1) and not (0.5, 0.25, 1).
    EXPECT_EQ(p.backgroundColor, c.read ? c.expected : FVector(1, 1, 1));
}

INSTANTIATE_TEST_SUITE_P(Texts, ColorTextTest,
                         testing::Values(ColorTextCase{"three numbers", "0.5 0.25 0", true, {0.5f, 0.25f, 0}},
                                         ColorTextCase{"words", "not a colour", false, {}},
                                         ColorTextCase{"two numbers", "0.5 0.25", false, {}},
                                         ColorTextCase{"empty", "", false, {}},
                                         ColorTextCase{"number then word", "1 x 2", false, {}}),
                         test::CaseName());

TEST_F(ViewPrefsTest, UnknownRendererNameGivesWhatTheNameTableAnswers) {
    SetString("vrid", "ZZZZ");
    ViewPrefs p;
    // Moved off the default first, so that ending at the default proves the read assigned the
    // field. An unknown name thus differs from a missing value, which leaves the field as it was.
    p.rendererID = kRecordingRendererID;
    p.ReadOrWrite(kKey, true);
    EXPECT_EQ(p.rendererID, RendererNameToID("ZZZZ"));
    EXPECT_EQ(p.rendererID, kDefaultRendererID);
}

TEST(RendererNamesTest, KnownIdsRoundTripAndUnknownOnesHaveNoName) {
    // One character more than the longest name, for the terminating zero.
    char name[kRendererNameLength + 1];
    for (RendererID id : {kSoftRendererID, kRecordingRendererID}) {
        RendererIDToName(id, name);
        EXPECT_EQ(RendererNameToID(name), id);
    }
    // An id without a name writes an empty string over the buffer, which still holds the last name
    // from the loop.
    RendererIDToName(MakeRendererID("NONE"), name);
    EXPECT_STREQ(name, "");
    // Null is a valid argument and gets the same answer as an unknown name.
    EXPECT_EQ(RendererNameToID(nullptr), kDefaultRendererID);
    EXPECT_EQ(RendererNameToID("SOFTX"), kDefaultRendererID);
}

} // namespace
} // namespace zel
