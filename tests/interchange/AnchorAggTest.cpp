// The anchors aggregate: its plug "orv_town_info" (written version, older versions, errors),
// colours and picking on a renderer's screen, copies and transforms through the core, and its
// undo record on "Stitching Info".

#include <gtest/gtest.h>

#include "interchange/AnchorAgg.h"
#include "interchange/AnchorChannel.h"
#include "platform/core/BitStream.h"
#include "platform/core/ErrorX.h"
#include "platform/core/mesh/MeshCopy.h"
#include "platform/renderers/CompoundProjection.h"
#include "platform/renderers/RecordingRenderer.h"
#include "tests/support/HistFileIO.h"
#include "tests/support/SmallMeshes.h"
#include "tests/support/TestPlugFactories.h"
#include "undo/ObjUndo.h"

#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace zel {
namespace {

using test::Bytes;
using test::HeldFactory;

// A renderer whose window maps object x, y (identity transform) one to one: viewport (0, 0, 2, 2)
// with identity projection and view gives window (x + 1, 1 - y).
class UnitScreen final : public RecordingRenderer, public RendererView {
public:
    // Only the viewport is filled in. The two matrices stay as the caller passed them, so the
    // one-to-one mapping depends on the caller starting from identity.
    void GetView(ProjMat&, ViewMat&, int& x0, int& y0, int& w, int& h) override {
        x0 = 0;
        y0 = 0;
        w = 2;
        h = 2;
    }
};

// Keeps the order of the list, so one comparison checks both which colours are in use and where
// each anchor stands.
std::vector<int32_t> Colors(AnchorAgg* a) {
    std::vector<int32_t> c;
    for (const Anchor& x : a->GetAnchors())
        c.push_back(x.color);
    return c;
}

TEST(CompoundProjection, MapsThroughViewAndObjectTransform) {
    UnitScreen screen;
    CTransform t;
    // The shift separates the object transform from the view mapping: without it, x = 1 would land
    // on 2 and not on 5.
    t.trans = FVector(3, 0, 0);
    CompoundProjection c;
    PrepareCompound(screen, t, c);
    FVector w = TransformPoint(c, FVector(1, 2, 0));
    EXPECT_EQ(w, FVector(5, -1, 0)); // (1 + 3) + 1, 1 - 2
}

TEST(AnchorAgg, ColoursInOrderAndReused) {
    UnitScreen screen;
    auto obj = test::MakeUnitTriangle();
    // The triangle has no aggregate yet; the first click attaches one. The result is the index of
    // the anchor made or picked.
    EXPECT_EQ(AnchorAgg::GetOrCreateAnchor(screen, obj.get(), FVector(0, 0, 0)), 0);
    // 100 units away is well beyond the pick distance, so this click makes a second anchor and
    // does not pick the first.
    EXPECT_EQ(AnchorAgg::GetOrCreateAnchor(screen, obj.get(), FVector(100, 0, 0)), 1);
    AnchorAgg* a = AnchorAgg::GetOrCreate(obj.get());
    EXPECT_EQ(Colors(a), (std::vector<int32_t>{0x000000, 0xFE0000}));
    // Frees colour 0x000000 and moves the 0xFE0000 anchor down to index 0. The next anchor is
    // appended at index 1 and takes the first colour no anchor uses, so black returns before the
    // third colour is touched.
    a->GetAnchors().RemoveAt(0);
    EXPECT_EQ(AnchorAgg::GetOrCreateAnchor(screen, obj.get(), FVector(0, 100, 0)), 1);
    EXPECT_EQ(Colors(a), (std::vector<int32_t>{0xFE0000, 0x000000}));
}

struct PickCase {
    std::string name;
    FVector click;
    // The index after the picked anchor has moved to the end. With two anchors, picking the first
    // therefore answers 1, not 0.
    int answer;
    int count;          // anchors after the click
    FVector lastAnchor; // the last anchor after the click
};

class AnchorPick : public ::testing::TestWithParam<PickCase> {};

// Anchors at (0, 0, 0) and (100, 0, 0); a click below 15 screen units from the first picks it and
// makes it the last.
TEST_P(AnchorPick, PicksWithinFifteenUnits) {
    UnitScreen screen;
    auto obj = test::MakeUnitTriangle();
    AnchorAgg::GetOrCreateAnchor(screen, obj.get(), FVector(0, 0, 0));
    AnchorAgg::GetOrCreateAnchor(screen, obj.get(), FVector(100, 0, 0));
    EXPECT_EQ(AnchorAgg::GetOrCreateAnchor(screen, obj.get(), GetParam().click), GetParam().answer);
    TAry<Anchor>& list = AnchorAgg::GetOrCreate(obj.get())->GetAnchors();
    // Must hold before the next line, which indexes the list at Count() - 1.
    ASSERT_EQ(list.Count(), GetParam().count);
    const Anchor& last = list[list.Count() - 1];
    EXPECT_EQ(FVector(last.x, last.y, last.z), GetParam().lastAnchor);
}

// NearFirst lies sqrt(10 * 10 + 10 * 10), about 14.1 units, from the first anchor and picks it.
// AtFifteenIsNew lies at exactly 15, which no longer counts as near, so a third anchor is made.
// DepthIgnored differs only in z, which leaves its screen distance at 0. A pick does not move the
// anchor to the click: NearLast clicks (99, 1, 5) and the anchor stays at (100, 0, 0).
INSTANTIATE_TEST_SUITE_P(Clicks, AnchorPick,
                         ::testing::Values(PickCase{"NearFirst", {10, 10, 0}, 1, 2, {0, 0, 0}},
                                           PickCase{"NearLast", {99, 1, 5}, 1, 2, {100, 0, 0}},
                                           PickCase{"AtFifteenIsNew", {15, 0, 0}, 2, 3, {15, 0, 0}},
                                           PickCase{"DepthIgnored", {0, 0, 40}, 1, 2, {0, 0, 0}}),
                         [](const ::testing::TestParamInfo<PickCase>& i) { return i.param.name; });

// The limit goes with the colours: there are eight, no two anchors share one, and a click that
// would need a ninth answers -1 and leaves the list as it was.
TEST(AnchorAgg, ANinthAnchorIsRefused) {
    UnitScreen screen;
    auto obj = test::MakeUnitTriangle();
    // A spacing of 100 units keeps each click out of reach of the earlier anchors, so every one
    // adds an anchor and the answers run from 0 to 7.
    for (int i = 0; i < 8; i++)
        EXPECT_EQ(AnchorAgg::GetOrCreateAnchor(screen, obj.get(), FVector(100.0f * float(i), 0, 0)), i);
    // About 70.7 units from the two nearest anchors, so this click cannot count as a pick and has
    // to ask for a new anchor.
    EXPECT_EQ(AnchorAgg::GetOrCreateAnchor(screen, obj.get(), FVector(50, 50, 0)), -1);
    AnchorAgg* a = AnchorAgg::GetOrCreate(obj.get());
    EXPECT_EQ(a->GetAnchors().Count(), 8);
    EXPECT_EQ(Colors(a), (std::vector<int32_t>{0x000000, 0xFE0000, 0x00FE00, 0x0000FE, 0xFEFE00, 0x00FEFE,
                                               0xFE00FE, 0xF0F0F0}));
    int c = 0;
    EXPECT_FALSE(a->GetNextAnchorColor(c));
}

// Attaches an aggregate with values away from the defaults in each stored field, so that a field
// lost by a file, a copy or an undo record shows up. The pointer returned is to the aggregate held
// by the object, not to one the caller owns.
AnchorAgg* Filled(DuTrans* obj) {
    AnchorAgg* a = AnchorAgg::GetOrCreate(obj);
    a->GetAnchors().Add(Anchor{1, 2, 3, 0xFE0000});
    a->GetAnchors().Add(Anchor{-1, 0.5f, 8, 0x00FE00});
    // Sets bits 1 and 4 and leaves bit 2 clear, which gives the flags word 5 in the stream.
    a->SetFlags(0x5, true);
    // Four halves make a unit quaternion, since 4 * 0.25 = 1, so this is a proper rotation.
    a->GetModelTransform().rot = CRotation(0.5f, 0.5f, 0.5f, 0.5f);
    a->GetModelTransform().trans = FVector(7, 8, 9);
    a->GetModelTransform().scale = 2.0f;
    return a;
}

// Lays each word out with its low byte first, whatever the byte order of the machine: 0xFE0000
// becomes the bytes 00 00 FE 00.
Bytes Words(std::initializer_list<uint32_t> ws) {
    Bytes b;
    for (uint32_t w : ws)
        for (int i = 0; i < 4; i++)
            b.push_back(uint8_t(w >> (8 * i)));
    return b;
}

// Gives the bits of the float, not its value converted to an integer: 1.0f becomes 0x3F800000 and
// not 1.
uint32_t F(float f) {
    uint32_t u;
    std::memcpy(&u, &f, 4);
    return u;
}

TEST(AnchorAgg, FrozenPlugAndRoundTrip) {
    HeldFactory f(CreateAnchorPlugFactory());
    auto obj = test::MakeUnitTriangle();
    AnchorAgg* a = Filled(obj.get());
    Bytes bytes = test::WriteHistFile({obj.get()}, {f.f});
    // Version 2, flags, count, two anchors, rotation, translation, scale (PutSig32 writes the
    // two's-complement word: FORMAT.md of the core).
    const Bytes data = Words({2, 5, 2, F(1), F(2), F(3), 0xFE0000, F(-1), F(0.5f), F(8), 0x00FE00, F(0.5f),
                              F(0.5f), F(0.5f), F(0.5f), F(7), F(8), F(9), F(2)});
    // Without this check, a shorter file would make the iterator below point before the start of
    // the buffer.
    ASSERT_GE(bytes.size(), data.size());
    // The aggregate's data closes the file, so the last 76 bytes (19 words of 4) are compared.
    // Changing the order or size of any field breaks this and the reading of files already
    // written.
    EXPECT_EQ(Bytes(bytes.end() - long(data.size()), bytes.end()), data);
    std::string all(bytes.begin(), bytes.end());
    // The zero byte is added to the search text, so the name has to stand in the file together
    // with its terminator.
    EXPECT_NE(all.find(std::string("orv_town_info") + '\0'), std::string::npos);

    auto back = test::ReadHistFile(bytes, {f.f});
    // The cast relies on the lookup by AnchorAgg's own id, which leaves no other aggregate type to
    // come back.
    auto* got = static_cast<AnchorAgg*>(back[0]->GetAgg(AnchorAgg::GetAggID()));
    ASSERT_NE(got, nullptr);
    EXPECT_TRUE(got->SameQ(*a));
    EXPECT_TRUE(got->GetFlags(4));
    EXPECT_FALSE(got->GetFlags(2));
    // Cuts from one byte up to the whole 76 bytes of data off the end. A shortened file has to
    // raise an error and must not yield a partly filled aggregate.
    for (size_t n = 1; n <= data.size(); n++)
        EXPECT_THROW(test::ReadHistFile(Bytes(bytes.begin(), bytes.end() - long(n)), {f.f}), ErrorX) << n;

    // Without an aggregate: no plug, and none read back.
    auto plain = test::MakeUnitTriangle();
    auto none = test::ReadHistFile(test::WriteHistFile({plain.get()}, {f.f}), {f.f});
    EXPECT_EQ(none[0]->GetAgg(AnchorAgg::GetAggID()), nullptr);
}

struct VersionCase {
    std::string name;
    int32_t version;
    // The count word as it stands in the stream. It is kept apart from the number of anchors read
    // because a negative count reads none.
    int32_t count;
    int anchors;        // anchors read
    bool withTransform; // the stream carries the model transform
};

class AnchorVersions : public ::testing::TestWithParam<VersionCase> {};

TEST_P(AnchorVersions, OlderVersionsHaveTheUnitTransform) {
    const VersionCase& c = GetParam();
    BitStream s;
    s.PutSig32(c.version);
    s.PutSig32(3);
    s.PutSig32(c.count);
    for (int i = 0; i < c.anchors; i++) {
        // The x of anchor i is 1 + i, so the last of n anchors has x = n. The check after the read
        // uses this.
        for (float v : {1.0f, 2.0f, 3.0f})
            s.PutFloat(v + float(i));
        s.PutSig32(0xFE);
    }
    // The order is rotation, translation, scale. The first four numbers are the identity rotation
    // with w last, then come (4, 5, 6) and the scale 3.
    if (c.withTransform)
        for (float v : {0.0f, 0.0f, 0.0f, 1.0f, 4.0f, 5.0f, 6.0f, 3.0f})
            s.PutFloat(v);
    auto obj = test::MakeUnitTriangle();
    AnchorAgg* a = AnchorAgg::GetOrCreate(obj.get());
    a->GetModelTransform().scale = 9.0f; // replaced by what the stream says
    // A second stream over the written bytes starts at the beginning and ends where the data ends,
    // so reading too far would not go unnoticed.
    BitStream in(s.GetData(), s.GetByteCount());
    a->Read(obj.get(), in, nullptr);
    EXPECT_EQ(a->GetAnchors().Count(), c.anchors);
    if (c.anchors) {
        EXPECT_EQ(a->GetAnchors()[c.anchors - 1].x, float(c.anchors));
    }
    // Stays the unit transform for versions 0 and 1. An old stream says nothing about the
    // transform, yet the read must still replace the scale of 9 set above.
    CTransform expect;
    if (c.withTransform) {
        expect.trans = FVector(4, 5, 6);
        expect.scale = 3.0f;
    }
    EXPECT_EQ(a->GetModelTransform(), expect);
}

// In NegativeCount the count -5 is followed directly by the transform. The read takes no anchors
// and goes on at the right word, so the transform still arrives intact.
INSTANTIATE_TEST_SUITE_P(Streams, AnchorVersions,
                         ::testing::Values(VersionCase{"Zero", 0, 1, 1, false},
                                           VersionCase{"One", 1, 2, 2, false},
                                           VersionCase{"Two", 2, 2, 2, true},
                                           VersionCase{"NegativeCount", 2, -5, 0, true}),
                         [](const ::testing::TestParamInfo<VersionCase>& i) { return i.param.name; });

TEST(AnchorAgg, VersionThreeIsTooNew) {
    BitStream s;
    s.PutSig32(3);
    s.PutSig32(0);
    s.PutSig32(0);
    auto obj = test::MakeUnitTriangle();
    AnchorAgg* a = AnchorAgg::GetOrCreate(obj.get());
    BitStream in(s.GetData(), s.GetByteCount());
    try {
        a->Read(obj.get(), in, nullptr);
        // ADD_FAILURE records the failure and goes on, while FAIL would return and skip the last
        // check.
        ADD_FAILURE() << "no error";
    } catch (const ErrorX& e) {
        EXPECT_STREQ(e.what(), "Orv Info too new");
    }
    EXPECT_EQ(a->GetAnchors().Count(), 0);
}

TEST(AnchorAgg, ReflectAndMemory) {
    auto obj = test::MakeUnitTriangle();
    AnchorAgg* a = Filled(obj.get());
    AggInfo info;
    a->Reflect(info);
    EXPECT_EQ(info.text.view(), strptr("Anchors"));
    double used = 0, reserved = 0, blocks = 0;
    a->AddMemUsage(used, reserved, blocks);
    // Used bytes follow the number of anchors and reserved bytes the capacity of the list, which
    // can be larger. The list's storage counts as one block.
    EXPECT_EQ(used, 2.0 * sizeof(Anchor));
    EXPECT_EQ(reserved, double(a->GetAnchors().Capacity()) * sizeof(Anchor));
    EXPECT_EQ(blocks, 1.0);
    EXPECT_STREQ(AnchorAgg::GetAggName(), "orv_town_info");
}

// Copies and transforms go through the core's object copy and ApplyXForm.
TEST(AnchorAgg, CopyAndTransformThroughTheCore) {
    auto obj = test::MakeUnitTriangle();
    AnchorAgg* a = Filled(obj.get());
    DupTrans dup;
    // The property mask is empty, and the aggregate is still copied along with the object.
    std::unique_ptr<DuTrans> copy(dup.DoCopy(obj.get(), QFlags<_PropMaskEnum, unsigned>(0u)));
    auto* c = static_cast<AnchorAgg*>(copy->GetAgg(AnchorAgg::GetAggID()));
    ASSERT_NE(c, nullptr);
    EXPECT_NE(c, a);
    EXPECT_TRUE(c->SameQ(*a));

    CTransform x;
    x.trans = FVector(10, 0, 0);
    x.scale = 2.0f;
    // Taken by value, because ApplyXForm changes the aggregate's transform in place.
    const CTransform oldModel = a->GetModelTransform();
    obj->ApplyXForm(x);
    // Scaling comes before the shift: (1, 2, 3) * 2 + (10, 0, 0) = (12, 4, 6). The other order
    // would give x = 22.
    EXPECT_EQ(FVector(a->GetAnchors()[0].x, a->GetAnchors()[0].y, a->GetAnchors()[0].z), FVector(12, 4, 6));
    // The new transform stands on the left of the product. The order matters here because the old
    // one has a rotation and a translation.
    EXPECT_EQ(a->GetModelTransform(), x * oldModel);
    EXPECT_TRUE(c->GetAnchors()[0].x == 1.0f); // the copy is its own
}

// ---- The undo record ----

TEST(AnchorUndo, UndoOfTheFirstAnchorRemovesTheAggregate) {
    UnitScreen screen;
    auto obj = test::MakeUnitTriangle();
    DuTrans* one[1] = {obj.get()};
    refptr<ObjUndo> rec(CreateAnchorUndo(nullptr));
    EXPECT_EQ(rec->GetChannels(), GetAnchorChannel());
    // Has to run before the change, since it records the state to return to. Here that state is an
    // object with no aggregate.
    rec->AddObjs(one, 1);
    AnchorAgg::GetOrCreateAnchor(screen, obj.get(), FVector(1, 1, 1));
    // Undo takes the aggregate off the object again and does not leave an empty one behind. The
    // anchor must survive in the record for Redo to bring it back.
    rec->Undo(false);
    EXPECT_EQ(obj->GetAgg(AnchorAgg::GetAggID()), nullptr);
    rec->Redo(false);
    auto* back = static_cast<AnchorAgg*>(obj->GetAgg(AnchorAgg::GetAggID()));
    ASSERT_NE(back, nullptr);
    ASSERT_EQ(back->GetAnchors().Count(), 1);
    EXPECT_EQ(back->GetAnchors()[0].x, 1.0f);
}

struct DiffCase {
    std::string name;
    // Runs between AddObjs and RemoveUnchanged, so it is the only difference the record can find.
    std::function<void(AnchorAgg*)> change;
    bool differs;
};

class AnchorUndoDiffers : public ::testing::TestWithParam<DiffCase> {};

// A record of an object with anchors is kept by RemoveUnchanged exactly when a field changed.
TEST_P(AnchorUndoDiffers, FieldByField) {
    auto obj = test::MakeUnitTriangle();
    Filled(obj.get());
    DuTrans* one[1] = {obj.get()};
    refptr<ObjUndo> rec(CreateAnchorUndo(nullptr));
    rec->AddObjs(one, 1);
    GetParam().change(AnchorAgg::GetOrCreate(obj.get()));
    // RemoveUnchanged answers null when nothing worth keeping is left in the record.
    EXPECT_EQ(rec->RemoveUnchanged().get() != nullptr, GetParam().differs);
}

// Each change moves one field off the value Filled gave it: z from 8 to 9, flags from 5 to 4,
// scale from 2 to 3, rot.w from 0.5 to 0. A field left out of the comparison would turn its case
// into a lost undo step.
INSTANTIATE_TEST_SUITE_P(
    Fields, AnchorUndoDiffers,
    ::testing::Values(DiffCase{"Nothing", [](AnchorAgg*) {}, false},
                      DiffCase{"Count", [](AnchorAgg* a) { a->GetAnchors().RemoveAt(1); }, true},
                      DiffCase{"Position", [](AnchorAgg* a) { a->GetAnchors()[1].z = 9; }, true},
                      DiffCase{"Colour", [](AnchorAgg* a) { a->GetAnchors()[0].color = 1; }, true},
                      DiffCase{"Flags", [](AnchorAgg* a) { a->SetFlags(1, false); }, true},
                      DiffCase{"Scale", [](AnchorAgg* a) { a->GetModelTransform().scale = 3; }, true},
                      DiffCase{"Translation", [](AnchorAgg* a) { a->GetModelTransform().trans.y = 0; }, true},
                      DiffCase{"Rotation", [](AnchorAgg* a) { a->GetModelTransform().rot.w = 0; }, true}),
    [](const ::testing::TestParamInfo<DiffCase>& i) { return i.param.name; });

// With no aggregate before or after, the two missing ones count as equal and the record is
// dropped.
TEST(AnchorUndo, NullAgainstNullDoesNotDiffer) {
    auto obj = test::MakeUnitTriangle();
    DuTrans* one[1] = {obj.get()};
    refptr<ObjUndo> rec(CreateAnchorUndo(nullptr));
    rec->AddObjs(one, 1);
    EXPECT_EQ(rec->RemoveUnchanged().get(), nullptr);
}

} // namespace
} // namespace zel
