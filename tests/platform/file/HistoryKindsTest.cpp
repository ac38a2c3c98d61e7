// History kinds: a history class registered under its tag comes back from a history file as that
// class with its own data; tags without a kind, and kinds that misread their frame, raise ErrorX.

#include "../../simplify/TestGenerator.h"
#include "../../simplify/TestMeshes.h"
#include "tests/support/HistFileIO.h"

#include "platform/core/BitStream.h"
#include "platform/core/ErrorX.h"
#include "platform/file/HXMHistoryKinds.h"
#include "simplify/QuadricMethod.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

using namespace zel;
using zel::test::ReadHistFile;
using zel::test::WriteHistFile;

namespace {

// The first character goes in the top byte, so 't', 's', 't', '1' (0x74, 0x73, 0x74, 0x31) pack to
// 0x74737431. The refusal message for an unknown type spells the tag back in the same order.
constexpr uint32_t kTagTst1 =
    (uint32_t('t') << 24) | (uint32_t('s') << 16) | (uint32_t('t') << 8) | uint32_t('1');
constexpr uint32_t kTagNone =
    (uint32_t('n') << 24) | (uint32_t('o') << 16) | (uint32_t('n') << 8) | uint32_t('e');

// A history with a tag of its own and one word of data besides the records.
class TagHistory : public HXMHistory {
public:
    // The tag defaults to the plain history type; the tests give an object its own tag by passing
    // one here or by writing the field later.
    explicit TagHistory(DuTrans* o, uint32_t t = kHXMHistoryType) : HXMHistory(o), tag(t) {}
    uint32_t GetHistoryType() const override { return tag; }
    uint32_t tag;
    uint32_t extra = 0;
};

// The default method, handing the generator a TagHistory to fill.
class TagMethod : public DuQuadricMethod {
public:
    // The caller gets the new history, while made keeps a bare pointer to it so that TaggedGrid
    // can fill it after the simplification. A second call would overwrite made.
    VirtHistory* CreateCustomHistory(DuTrans* o) override { return made = new TagHistory(o); }
    TagHistory* made = nullptr;
};

// The tag has to be passed here: GetHistoryType answers from the field, so a history read back
// would otherwise report the plain type.
HXMHistory* MakeTst1(DuTrans* o) {
    return new TagHistory(o, kTagTst1);
}
// Writes exactly one 32-bit word, which ReadExtra must match. The cast relies on the kind being
// used only for histories that are TagHistory objects.
void WriteExtra(const HXMHistory& h, HXMHistoryWriteData& out) {
    out.Stream().Put32(static_cast<const TagHistory&>(h).extra);
}
void ReadExtra(HXMHistory& h, HXMHistoryReadData& in) {
    static_cast<TagHistory&>(h).extra = in.Stream().Get32();
}
// Asks for 64 bits where WriteExtra wrote 32, so the second Get32 runs past the frame.
void ReadTwoWords(HXMHistory& h, HXMHistoryReadData& in) {
    ReadExtra(h, in);
    in.Stream().Get32();
}
void ReadNothing(HXMHistory&, HXMHistoryReadData&) {}

const HXMHistoryKind kTst1{kTagTst1, &MakeTst1, &WriteExtra, &ReadExtra};

// A simplified grid whose history is a TagHistory of tag 'tst1' holding `extra`.
std::unique_ptr<DuTrans> TaggedGrid(uint32_t extra) {
    auto obj = testmesh::Grid(4, 3);
    TagMethod method;
    testmesh::Simplify(*obj, 4, &method, true);
    // If the generator had put another history on the object, the tag and data written through
    // made below would never reach the file.
    EXPECT_EQ(obj->GetHistory(), method.made);
    method.made->tag = kTagTst1;
    method.made->extra = extra;
    return obj;
}

// Only ErrorX is caught, so an exception of another type still fails the test. The fallback text
// equals none of the expected messages, so a read that succeeds fails the comparison too.
std::string ReadError(const test::Bytes& bytes) {
    try {
        ReadHistFile(bytes);
    } catch (const ErrorX& e) {
        return e.what();
    }
    return "no ErrorX";
}

TEST(HistoryKinds, ARegisteredKindComesBackAsItsClassWithItsData) {
    // The registration has to last through both the write and the read, since each looks the kind
    // up by its tag.
    HXMHistoryKindRegistration reg(kTst1);
    auto obj = TaggedGrid(0xC0DE5EED);
    const int max = obj->GetHistory()->GetMaxPos();
    // A position between the ends shows that the file carries it: with a max of 10 the object is
    // saved at 5, and a reader that left it at 0 or 10 would be noticed.
    obj->SetPos(max / 2);
    auto back = ReadHistFile(WriteHistFile({obj.get()}));
    ASSERT_EQ(back.size(), 1u);
    // The dynamic cast tests the real class; a plain history with the right tag would give null
    // here.
    auto* h = dynamic_cast<TagHistory*>(back[0]->GetHistory());
    ASSERT_NE(h, nullptr);
    EXPECT_EQ(h->GetHistoryType(), kTagTst1);
    EXPECT_EQ(h->extra, 0xC0DE5EEDu);
    ASSERT_EQ(h->GetMaxPos(), max);
    EXPECT_EQ(back[0]->GetPos(), max / 2);
    // Positions run from 0 to max inclusive, so both ends are compared. This moves both objects,
    // so the saved position has to be checked before the loop.
    for (int pos = 0; pos <= max; pos++) {
        obj->SetPos(pos);
        back[0]->SetPos(pos);
        ASSERT_EQ(testmesh::FirstDifference(testmesh::Snapshot(*back[0]), testmesh::Snapshot(*obj)), -1)
            << pos;
    }
}

TEST(HistoryKinds, TheWriterRefusesATypeWithoutAKindAndLeavesTheObject) {
    auto obj = TaggedGrid(1);
    // Only the tag changes; the object is still a TagHistory, but no kind answers for its type.
    static_cast<TagHistory*>(obj->GetHistory())->tag = kTagNone;
    obj->SetPos(2);
    // Taken after the move to position 2, so a writer that steps through the history and throws
    // before restoring the object would fail the checks below.
    const std::vector<int64_t> before = testmesh::Snapshot(*obj);
    EXPECT_THROW(WriteHistFile({obj.get()}), ErrorX);
    EXPECT_EQ(obj->GetPos(), 2);
    EXPECT_EQ(testmesh::FirstDifference(testmesh::Snapshot(*obj), before), -1);
}

TEST(HistoryKinds, AFileOfAKindNoLongerRegisteredIsRefused) {
    test::Bytes bytes;
    auto obj = TaggedGrid(1);
    {
        // The kind is registered only for the write; the block's end removes it, while the bytes
        // declared outside remain for the read.
        HXMHistoryKindRegistration reg(kTst1);
        bytes = WriteHistFile({obj.get()});
    }
    EXPECT_FALSE(FindHXMHistoryKind(kTagTst1));
    EXPECT_EQ(ReadError(bytes), "Bad history file: a history of unknown type 'tst1'");
}

struct MisreadCase {
    std::string name;
    // Stands in for ReadExtra in a kind that is otherwise the same as kTst1.
    void (*read)(HXMHistory&, HXMHistoryReadData&);
    std::string message;
};

void PrintTo(const MisreadCase& c, std::ostream* os) {
    *os << c.name;
}

class HistoryKindsMisread : public ::testing::TestWithParam<MisreadCase> {};

TEST_P(HistoryKindsMisread, RaisesErrorX) {
    auto obj = TaggedGrid(7);
    test::Bytes bytes;
    {
        HXMHistoryKindRegistration reg(kTst1);
        bytes = WriteHistFile({obj.get()});
    }
    // The file was written by the matching writer, so the reader under test is the sole cause of
    // the error.
    HXMHistoryKindRegistration reg({kTagTst1, &MakeTst1, &WriteExtra, GetParam().read});
    EXPECT_EQ(ReadError(bytes), GetParam().message);
}

INSTANTIATE_TEST_SUITE_P(
    Kinds, HistoryKindsMisread,
    ::testing::Values(MisreadCase{"PastItsFrame", &ReadTwoWords,
                                  "Unexpected end of bit stream while reading a 32-bit word"},
                      MisreadCase{"NotAllOfIt", &ReadNothing, "Bad history file: history data left unread"}),
    [](const ::testing::TestParamInfo<MisreadCase>& i) { return i.param.name; });

TEST(HistoryKinds, TheRegistryTakesWholeKindsOfTheirOwnTagsOnly) {
    {
        // Unfit kinds are turned down without an exception, so the lookup has to show it. Each
        // registration is a named variable because a temporary would be gone before the lookup,
        // which would then find nothing in either case.
        HXMHistoryKindRegistration plain({kHXMHistoryType, &MakeTst1, &WriteExtra, &ReadExtra});
        EXPECT_FALSE(FindHXMHistoryKind(kHXMHistoryType)); // the plain history is no kind
        HXMHistoryKindRegistration zero({0, &MakeTst1, &WriteExtra, &ReadExtra});
        EXPECT_FALSE(FindHXMHistoryKind(0));
        // One null function is enough to have the whole kind refused.
        HXMHistoryKindRegistration partial({kTagNone, &MakeTst1, nullptr, &ReadExtra});
        EXPECT_FALSE(FindHXMHistoryKind(kTagNone));
    }
    HXMHistoryKindRegistration reg(kTst1);
    RegisterHXMHistoryKind({kTagTst1, &MakeTst1, &WriteExtra, &ReadNothing}); // replaces
    std::optional<HXMHistoryKind> k = FindHXMHistoryKind(kTagTst1);
    ASSERT_TRUE(k);
    EXPECT_EQ(k->read, &ReadNothing);
    // The library's own kind is there for every user of the library.
    EXPECT_TRUE(FindHXMHistoryKind(kHXMPositionHistoryType));
}

} // namespace
