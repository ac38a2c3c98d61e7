// The "presets" stream and plug: exact bits of the stream's cases, the errors of bad streams, and
// history files that carry presets and selections together (frozen bytes, every history level,
// the registry's order).

#include "../simplify/TestGenerator.h"
#include "tests/support/HistFileIO.h"
#include "tests/undo/SelectionScene.h"

#include "interchange/OrvFactories.h"
#include "platform/core/ErrorX.h"
#include "platform/file/HistFilePlug.h"
#include "platform/file/TransformStream.h"
#include "undo/DuTransMultiState.h"
#include "undo/VertSelPlug.h"

#include <gtest/gtest.h>

#include <string>

using namespace zel;
using namespace zel::test;

namespace {

// Two streams that end at different bits of the same last byte can give equal results here, since
// the copy is measured in bytes. A test for which the exact end matters has to compare GetBitCount
// as well.
Bytes BytesOf(const BitStream& s) {
    return Bytes(s.GetData(), s.GetData() + s.GetByteCount());
}

class PresetsStreamTest : public ::testing::Test {
protected:
    // MakeGrid(1, 1) gives four vertices and two triangles, the numbers that the expected bytes
    // further down are built on. The aggregate is created empty at once, so a test that needs an
    // object without one has to make its own.
    void SetUp() override {
        InitSelectionOnce();
        obj = MakeGrid(1, 1);
        agg = DuTransMultiState::GetOrCreate(obj.get());
    }
    // SetChannels saves the object's state at the moment of the call and links the preset with
    // others that share a channel. Whatever the preset is to store must therefore be set on the
    // object before Add, and two calls with a common channel leave an XOR pair behind.
    DuTransTransition* Add(const char* name, ObjMask channels) {
        auto* p = new DuTransTransition(obj.get());
        p->SetName(cstring(name));
        agg->GetTransitions().Add(p);
        p->SetChannels(channels, false);
        return p;
    }
    // Reads `s` into a fresh object's aggregate; answers the ErrorX text ("" when none).
    std::string ReadInto(BitStream& s, DuTrans* into) {
        // The callers have just written the stream, so it must go back to its start before
        // anything can be read from it.
        s.Reset();
        try {
            // The aggregate is attached to the object before Read starts and stays there when Read
            // throws. That is why the tests of bad streams can still find it and count what had
            // been read by then.
            DuTransMultiState::GetOrCreate(into)->Read(into, s, nullptr);
        } catch (const ErrorX& e) {
            // Building the returned std::string copies the text, so it outlives both the temporary
            // message and the exception object.
            return e.Message().c_str();
        }
        return "";
    }

    std::unique_ptr<DuTrans> obj;
    DuTransMultiState* agg = nullptr;
    refptr<HXMPlugFactory> presets{CreatePresetsPlugFactory()};
    refptr<HXMPlugFactory> vertSel{CreateVertSelPlugFactory()};
};

TEST_F(PresetsStreamTest, EmptyAggregateIsVersionAndZero) {
    BitStream s;
    agg->Write(obj.get(), s, nullptr);
    // Two 32-bit words with the low byte first: version 1, then a preset count of 0. Without
    // presets, no lists follow.
    EXPECT_EQ(BytesOf(s), (Bytes{1, 0, 0, 0, 0, 0, 0, 0}));
}

TEST_F(PresetsStreamTest, OffPresetWithOneTransformItem) {
    CTransform t;
    t.trans = FVector(1, 2, 3);
    // The transform is set before Add, because the transform item takes its copy of (1, 2, 3)
    // inside SetChannels.
    obj->SetTransform(t);
    DuTransTransition* p = Add("Off", OBJ_TRANSFORM);
    // Switching the preset off keeps its item and the saved transform; the expected stream differs
    // from that of an active preset in the state bit.
    p->SetState(false, nullptr);
    BitStream s;
    agg->Write(obj.get(), s, nullptr);

    // The layout is the version, the number of presets, and then for each preset a state bit, the
    // name, the number of items and each item as a tag with its data. After the last preset come
    // two implication lists per preset: list 0 applies when it goes off, list 1 when it goes on.
    BitStream e;
    e.Put32(1);
    e.Put32(1);
    e.PutBit(false);
    e.PutString("Off");
    e.Put32(1);
    WriteString(e, "xform", 0);
    e << t;
    e.Put32(0);
    e.Put32(0);
    EXPECT_EQ(BytesOf(s), BytesOf(e));
    EXPECT_EQ(s.GetBitCount(), e.GetBitCount());

    auto other = MakeGrid(1, 1);
    EXPECT_EQ(ReadInto(s, other.get()), "");
    DuTransMultiState* back = DuTransMultiState::Find(other.get());
    ASSERT_EQ(back->GetTransitions().Count(), 1);
    DuTransTransition* q = back->GetTransitions()[0];
    EXPECT_FALSE(q->GetState());
    EXPECT_EQ(q->GetName().view(), strptr("Off"));
    ASSERT_EQ(q->GetItems().Count(), 1);
    // The cast relies on the item kind that the "xform" tag selects, and the count asserted above
    // keeps the index within the list.
    EXPECT_EQ(static_cast<XFormPreset*>(q->GetItems()[0])->xform, t);
}

TEST_F(PresetsStreamTest, XOrPairWritesEachOthersIdsAndReadsBack) {
    DuTransTransition* a = Add("A", ObjMask());
    DuTransTransition* b = Add("B", ObjMask());
    a->AddXOr(b);
    // The foreign object is declared before the preset that points to it, so at the end of the
    // test the preset reference is released first, while its object still exists.
    auto foreign = MakeGrid(1, 1);
    refptr<DuTransTransition> f(new DuTransTransition(foreign.get()));
    b->AddImplication(false, f.get(), true); // a target of another object: id -1
    BitStream s;
    agg->Write(obj.get(), s, nullptr);

    BitStream e;
    e.Put32(1);
    e.Put32(2);
    // Both presets are written in full before any implication list. A list names its targets by
    // their index in the aggregate, so A's list can refer to B as 1 although B comes later.
    for (const char* n : {"A", "B"}) {
        e.PutBit(true);
        e.PutString(n);
        e.Put32(0);
    }
    e.Put32(0); // A list 0
    e.Put32(1); // A list 1: (B, off)
    e.Put32(1);
    e.PutBit(false);
    e.Put32(1); // B list 0: the foreign preset
    e.Put32(0xFFFFFFFF);
    e.PutBit(true);
    e.Put32(1); // B list 1: (A, off)
    e.Put32(0);
    e.PutBit(false);
    EXPECT_EQ(BytesOf(s), BytesOf(e));

    auto other = MakeGrid(1, 1);
    EXPECT_EQ(ReadInto(s, other.get()), "");
    DuTransMultiState* back = DuTransMultiState::Find(other.get());
    ASSERT_EQ(back->GetTransitions().Count(), 2);
    // The links are rebuilt from the indices: A's list 1 switches B off and B's list 1 switches A
    // off, which together make the XOR pair again.
    EXPECT_TRUE(back->GetTransitions()[0]->IsXOrWith(back->GetTransitions()[1]));
    // The entry with id -1 has no preset to point to in the new aggregate. It is read past and
    // dropped, which leaves B's list 0 empty.
    EXPECT_EQ(back->GetTransitions()[1]->GetImplications(false).Count(), 0);
    // The fixture's object outlives the foreign one, which is local to this test. The link is
    // taken away while both exist, so that B does not keep a target whose object has gone.
    b->RemoveImplications(f.get());
}

// One failing stream: the version word to write, the tag of the second preset's single item and
// the complete error text. Version 1 is the one that Read accepts, and the body of the test uses
// that to choose the expected preset count.
struct BadStream {
    std::string name;
    uint32_t version;
    const char* tag;
    std::string error;
};

class PresetsBadStream : public PresetsStreamTest, public ::testing::WithParamInterface<BadStream> {};

// The first preset is complete and has no items, while the second announces one item and the
// stream ends right after its tag. An unknown tag is thus reported before any item data is needed.
// The version case carries a known tag, so its message can come from the version check alone.
TEST_P(PresetsBadStream, RaisesTheExactError) {
    BitStream s;
    s.Put32(GetParam().version);
    s.Put32(2);
    s.PutBit(true);
    s.PutString("first");
    s.Put32(0);
    s.PutBit(true);
    s.PutString("second");
    s.Put32(1);
    WriteString(s, GetParam().tag, 0);
    auto other = MakeGrid(1, 1);
    EXPECT_EQ(ReadInto(s, other.get()), GetParam().error);
    DuTransMultiState* back = DuTransMultiState::Find(other.get());
    // What was read before the failure stays: nothing for a bad version, both presets otherwise.
    EXPECT_EQ(back->GetTransitions().Count(), GetParam().version == 1 ? 2 : 0);
}

// The name field becomes the suffix of the test name, so it must be unique and consist of letters,
// digits or underscores. An empty tag is a case of its own because the message shows it as
// "untitled".
INSTANTIATE_TEST_SUITE_P(Errors, PresetsBadStream,
                         ::testing::Values(BadStream{"Version2", 2, "xform",
                                                     "Incompatible version of Object Presets"},
                                           BadStream{"UnknownTag", 1, "foo", "Unknown preset foo"},
                                           BadStream{"EmptyTag", 1, "", "Unknown preset untitled"}),
                         [](const ::testing::TestParamInfo<BadStream>& i) { return i.param.name; });

TEST_F(PresetsStreamTest, EveryTruncatedPrefixRaisesErrorX) {
    // A gets all three item kinds and shares the transform channel with B, so the cuts fall into
    // transform, geometry and parts data as well as into the implication lists.
    DuTransTransition* a = Add("A", OBJ_TRANSFORM | OBJ_GEOMETRY | OBJ_MATERIALS);
    Add("B", OBJ_TRANSFORM);
    ASSERT_TRUE(a->IsXOrWith(agg->GetTransitions()[1]));
    BitStream s;
    agg->Write(obj.get(), s, nullptr);
    // The prefixes run from zero bytes up to two bytes less than the whole: for a stream of 100
    // bytes, n goes from 0 to 98. Each pass reads into a new object, so nothing from an earlier
    // failure is carried over.
    for (size_t n = 0; n + 1 < s.GetByteCount(); n++) {
        BitStream cut(s.GetData(), n);
        auto other = MakeGrid(1, 1);
        EXPECT_THROW(DuTransMultiState::GetOrCreate(other.get())->Read(other.get(), cut, nullptr), ErrorX)
            << n;
    }
}

// ---- In history files ----

TEST_F(PresetsStreamTest, NoAggregateNoPlugAndAnEmptyOneTravels) {
    // One object never had an aggregate and the other has an empty one. The file must keep the two
    // apart, so the first comes back with a null pointer and the second with an aggregate of zero
    // presets.
    auto bare = MakeGrid(1, 1);
    auto back = ReadHistFile(WriteHistFile({bare.get(), obj.get()}, {presets.get()}), {presets.get()});
    EXPECT_EQ(DuTransMultiState::Find(back[0].get()), nullptr);
    ASSERT_NE(DuTransMultiState::Find(back[1].get()), nullptr);
    EXPECT_EQ(DuTransMultiState::Find(back[1].get())->GetTransitions().Count(), 0);
}

TEST_F(PresetsStreamTest, PresetsAndSelectionSurviveEveryHistoryLevel) {
    auto big = MakeGrid(5, 4);
    testmesh::Simplify(*big, 6);
    const int maxPos = big->GetHistory()->GetMaxPos();
    // The preset is made at the last history position, and the assert on GetMaxVerts makes sure
    // that it holds a position for the full number of vertices. Restoring it later needs that same
    // vertex count.
    big->SetPos(maxPos);
    DuTransMultiState* a = DuTransMultiState::GetOrCreate(big.get());
    auto* p = new DuTransTransition(big.get());
    p->SetName(cstring("shape"));
    a->GetTransitions().Add(p);
    p->SetChannels(OBJ_GEOMETRY | OBJ_TRANSFORM | OBJ_MATERIALS, false);
    // Items stand in the order transform, geometry, parts. With all three channels asked for, the
    // geometry item is therefore at index 1, both here and after reading.
    auto* g = static_cast<GeometryPreset*>(p->GetItems()[1]);
    ASSERT_EQ(g->positions.Count(), big->GetMaxVerts());
    // Each vertex gets a value of its own, vertex 3 for example (3, -3, 0.5), so a file that mixed
    // up the order of the vertices would fail the comparison.
    for (int i = 0; i < g->positions.Count(); i++)
        g->positions[i] = FVector(float(i), -float(i), 0.5f);
    PutFlag(big.get(), 2, FACE_SELECTED, true);
    GetVertSel(big.get())->SelChanged();
    // The file is written from a lower position than the one at which the preset was made, so the
    // saved positions must not depend on the level the object happens to show.
    big->SetPos(maxPos / 3);

    auto back = ReadHistFile(WriteHistFile({big.get()}, {presets.get(), vertSel.get()}),
                             {presets.get(), vertSel.get()});
    DuTrans* got = back[0].get();
    DuTransMultiState* ga = DuTransMultiState::Find(got);
    ASSERT_NE(ga, nullptr);
    ASSERT_EQ(ga->GetTransitions().Count(), 1);
    DuTransTransition* q = ga->GetTransitions()[0];
    ASSERT_EQ(q->GetItems().Count(), 3);
    auto* gq = static_cast<GeometryPreset*>(q->GetItems()[1]);
    ASSERT_EQ(gq->positions.Count(), g->positions.Count());
    for (int i = 0; i < g->positions.Count(); i++)
        EXPECT_EQ(gq->positions[i], g->positions[i]) << i; // vertex ids are the file's places
    // The flag is checked at each position from 0 upwards: it may neither vanish from face 2 nor
    // spread to faces that come in as the level rises.
    for (int pos = 0; pos <= maxPos; pos++) {
        got->SetPos(pos);
        EXPECT_EQ(FacesWith(got, FACE_SELECTED), std::vector<int>{2}) << pos;
    }
    // A geometry item restores when the vertex count equals the saved one, so the object has to be
    // at the last position before RestoreData.
    got->SetPos(maxPos);
    q->RestoreData();
    EXPECT_EQ(got->verts[3], FVector(3, -3, 0.5f));
}

// A one-triangle file with both plugs, field by field as platform/file/FORMAT.md lays it out.
TEST_F(PresetsStreamTest, FrozenBytesOfASmallFileWithBothPlugs) {
    auto tri = MakeGrid(1, 1);
    tri->name = cstring("q");
    DuTransMultiState* a = DuTransMultiState::GetOrCreate(tri.get());
    auto* p = new DuTransTransition(tri.get());
    p->SetName(cstring("P"));
    a->GetTransitions().Add(p);
    p->SetChannels(OBJ_TRANSFORM, false);
    PutFlag(tri.get(), 1, FACE_SELECTED, true);
    GetVertSel(tri.get())->SelChanged();
    Bytes got = WriteHistFile({tri.get()}, {presets.get(), vertSel.get()});

    BitStream e;
    for (uint32_t w : {0x4856524Fu, 3u, 0u, 1u})
        e.Put32(w);
    e.PutString("q");
    e << CTransform();
    for (uint32_t w : {4u, 2u, 4u, 2u, 0u})
        e.Put32(w);
    const FVector pos[4] = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {1, 1, 0}};
    for (const FVector& v : pos)
        for (float c : {v.x, v.y, v.z})
            e.PutFloat(c);
    for (int i = 0; i < 4; i++)
        e.Put32(0);
    for (DuFace* f = tri->GetFaceList(); f; f = f->next) {
        e.Put32(0);
        for (DuVert* v : f->v)
            e.Put32(uint32_t(v->id));
        // A neighbour is stored as its face times 4 plus the corner, so corner 2 of face 1 is
        // written as 6. A border edge has no neighbour and is written as -1. Vertex ids and
        // neighbours are taken from the live grid, so this part checks the layout more than fixed
        // numbers.
        for (DuEFace* n : f->n)
            e.PutSig32(n ? FaceOf(n)->id * 4 + CornerOf(n) : -1);
    }
    for (int i = 0; i < 5; i++) // parts, part indices, coordinates, indices, normals
        e.Put32(0);
    for (int i = 0; i < 7; i++) // vertex and face colours, angle, second setting, groups, normals, indices
        e.Put32(0);
    e.Put32(0x68786D68); // history type 'hxmh': none
    e.Put32(0);          // records
    e.Put32(2);          // plugs, in factory order
    // The presets frame: version 1, one preset, then its record from the frame's bit 64: state 1,
    // name, one "xform" item, the identity transform, two empty lists.
    BitStream rec;
    rec.PutBit(true);
    rec.PutString("P");
    rec.Put32(1);
    WriteString(rec, "xform", 0);
    rec << CTransform();
    rec.Put32(0);
    rec.Put32(0);
    WriteString(e, "presets", 0);
    // The size goes in front of the data, which is why the record is built in a stream of its own
    // first. The 8 stands for the version and count words; since they fill whole bytes, the record
    // starts on a byte boundary and can be copied bytewise.
    e.Put32(uint32_t(8 + rec.GetByteCount()));
    e.Put32(1);
    e.Put32(1);
    e.PutBytes(rec.GetData(), rec.GetByteCount());
    WriteString(e, "VertSel", 0);
    e.Put32(1);
    // Bits are written lowest first, so 0b1010 goes out as 0, 1, 0, 1. The four zero bits after it
    // fill up the single byte that the size word announces.
    e.PutBits(0b1010, 4); // no weights, face flags, faces 0 and 1: 0, 1
    e.PutBits(0, 4);
    const Bytes expect = BytesOf(e);
    // The sizes must agree before the loop, which would otherwise index past the end of the
    // shorter array. Comparing byte by byte then names the place of a difference.
    ASSERT_EQ(got.size(), expect.size());
    for (size_t i = 0; i < got.size(); i++)
        EXPECT_EQ(int(got[i]), int(expect[i])) << "byte " << i;
    EXPECT_EQ(ReadHistFile(got, {presets.get(), vertSel.get()}).size(), 1u);
}

TEST_F(PresetsStreamTest, TheRegistryHoldsPresetsBeforeVertSel) {
    // The file plug starts without factories and each registered one adds its read plug in turn,
    // so the order of the plugs mirrors the order of the registry.
    QBIHXMPlug filePlug(obj.get(), {});
    for (HXMPlugFactory* f : GetOrvFactories())
        f->CreateReadPlug(&filePlug, obj.get());
    // The value -1 means not found. Both asserts have to come before the comparison, since a
    // missing "presets" would pass as smaller than any index, and before PlugAt uses the index.
    int presetsAt = -1, vertSelAt = -1;
    for (int i = 0; i < filePlug.Plugs().Count(); i++) {
        if (filePlug.Plugs().TagAt(i).view() == strptr("presets")) presetsAt = i;
        if (filePlug.Plugs().TagAt(i).view() == strptr("VertSel")) vertSelAt = i;
    }
    ASSERT_GE(presetsAt, 0);
    ASSERT_GE(vertSelAt, 0);
    EXPECT_LT(presetsAt, vertSelAt);
    EXPECT_EQ(filePlug.Plugs().PlugAt(presetsAt)->GetDescription().view(), strptr("No Description"));
}

TEST_F(PresetsStreamTest, TheCleanUpLinkEmptiesTheRegistry) {
    ASSERT_GE(GetOrvFactories().Count(), 2); // filled by the executable-init chain
    OrvFactoriesCleanupLink().func();        // the registry's link of the clean-up chain
    EXPECT_EQ(GetOrvFactories().Count(), 0);
    // Put the two back, in the chain's order, for the tests that follow.
    RegisterPresetsPlugFactory();
    RegisterVertSelPlugFactory();
}

TEST_F(PresetsStreamTest, PartsRecordsKeepTheirTexturesThroughTheFileTable) {
    refptr<TxtInfo> wood(new TxtInfo), bump(new TxtInfo);
    wood->name = cstring("wood");
    bump->name = cstring("bump");
    obj->parts.AddPart().name = cstring("A");
    obj->parts[0].SetTxt(TXT_BUMPMAP, bump.get()); // only the preset refers to the texture slot below
    Add("P", OBJ_MATERIALS);
    auto* parts = static_cast<PartsPreset*>(agg->GetTransitions()[0]->GetItems()[0]);
    ASSERT_EQ(parts->records.Count(), 1);
    parts->records[0].texture = wood; // a texture no part holds: registered by the plug
    auto back = ReadHistFile(WriteHistFile({obj.get()}, {presets.get()}), {presets.get()});
    DuTransMultiState* ga = DuTransMultiState::Find(back[0].get());
    ASSERT_NE(ga, nullptr);
    auto* got = static_cast<PartsPreset*>(ga->GetTransitions()[0]->GetItems()[0]);
    ASSERT_EQ(got->records.Count(), 1);
    EXPECT_EQ(got->records[0].name.view(), strptr("A"));
    ASSERT_NE(got->records[0].texture.get(), nullptr);
    EXPECT_EQ(got->records[0].texture->name.view(), strptr("wood"));
    EXPECT_EQ(got->records[0].envMap.get(), nullptr);
    // The part's bump map and the record's are the one texture of the file's table.
    EXPECT_EQ(got->records[0].bumpMap.get(), back[0]->parts[0].GetTxt(TXT_BUMPMAP));
}

// With one preset and two items the sum is 4 + 64 + 8 + 64 + 48 + 48 = 236, and each of the six
// terms also counts as one block. The sizes are fixed numbers, not sizeof values, so the result
// does not change with the pointer size.
TEST_F(PresetsStreamTest, MemoryAccountingUsesTheFixedSizes) {
    DuTransTransition* p = Add("P", OBJ_TRANSFORM | OBJ_GEOMETRY);
    double used = 0, allocated = 0, blocks = 0;
    agg->AddMemUsage(used, allocated, blocks);
    const auto& items = p->GetItems();
    const double positions = 12.0 * 4; // four saved positions
    // list entry 4, preset 64, item entries 4 each, transform item 64, geometry item 48 + 12 each.
    EXPECT_EQ(used, 4 * 1 + 64 + 4 * items.Count() + 64 + 48 + positions);
    EXPECT_EQ(blocks, 1 + 1 + 1 + 1 + 1 + 1);
    EXPECT_GE(allocated, used);
    EXPECT_EQ(DuTransTransition::GetIID(), MakeGuid("{6EF60A3C-DF8C-400E-97E5-A26F4248A9FB}"));
    EXPECT_EQ(PartsPreset::GetIID(), MakeGuid("{00225545-CADC-4411-BBF4-E6A43B420F8A}"));
    // CastTo returns a void pointer, so the expected side must convert to the base class first:
    // the address of a base part may differ from that of the whole object.
    EXPECT_EQ(agg->CastTo(IID_DuTransPlugAgg), static_cast<void*>(static_cast<DuTransPlugAgg*>(agg)));
    EXPECT_EQ(DuTransTransition::From(p), p);
    refptr<Transition> plain = Transition::Create(cstring("t"));
    EXPECT_EQ(DuTransTransition::From(plain.get()), nullptr);
    EXPECT_STREQ(DuTransMultiState::GetAggName(), "presets");
}

} // namespace
