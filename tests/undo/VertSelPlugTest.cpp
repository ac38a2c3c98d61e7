// The "VertSel" plug: which objects get one, the exact bits it writes (header bits, a word per
// vertex place, a bit per face place), and what reading it back does to weights and face flags,
// at every history level.

#include "../simplify/TestGenerator.h"
#include "tests/support/HistFileIO.h"
#include "tests/undo/SelectionScene.h"

#include "interchange/OrvFactories.h"
#include "platform/core/BitStream.h"
#include "platform/file/HistFilePlug.h"
#include "undo/VertSelPlug.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>

using namespace zel;
using namespace zel::test;

namespace {

class VertSelPlugTest : public ::testing::Test {
protected:
    // FACE_SELECTED gets its bit during start-up, so this has to come before a test sets or looks
    // for that flag.
    void SetUp() override { InitSelectionOnce(); }
    refptr<HXMPlugFactory> factory{CreateVertSelPlugFactory()};
};

// Offers obj to the factory the way a history file writer does, and counts what was attached. With
// a single factory, 0 means that the object has nothing to save.
int PlugsMadeFor(HXMPlugFactory* f, DuTrans* obj) {
    QBOHistOptions opts;
    QBOHXMPlug filePlug(obj, &opts);
    f->GetWriteFactory()->CreateWritePlug(&filePlug, obj);
    return filePlug.Plugs().Count();
}

// The data of the frame with `tag` in a history file of one object (FORMAT.md: the zero-terminated
// tag, a 32-bit length, the bytes); empty when there is none.
Bytes FrameOf(const Bytes& file, const std::string& tag) {
    // The terminating zero is part of the key, so a longer tag that merely begins with these
    // letters does not match.
    std::string key = tag + '\0';
    auto at = std::search(file.begin(), file.end(), key.begin(), key.end());
    if (at == file.end()) return {};
    size_t p = size_t(at - file.begin()) + key.size();
    uint32_t n = 0;
    // Copied bytewise because the length follows a tag of arbitrary size and need not be aligned.
    std::memcpy(&n, file.data() + p, 4);
    return Bytes(file.begin() + long(p + 4), file.begin() + long(p + 4 + n));
}

// Bits are numbered from the low end of each byte: bit 10 is bit 2 of byte 1.
bool BitAt(const Bytes& b, size_t p) {
    return (b[p / 8] >> (p % 8)) & 1;
}

// Reads 32 bits, lowest first, from any bit position. Weights need this because they follow two
// header bits and so never start on a byte boundary.
uint32_t WordAt(const Bytes& b, size_t p) {
    uint32_t w = 0;
    for (int j = 0; j < 32; j++)
        w |= uint32_t(BitAt(b, p + size_t(j))) << j;
    return w;
}

// Comparing bit patterns is stricter than comparing floats, where 0 and -0 are equal.
uint32_t Bits(float f) {
    uint32_t u;
    std::memcpy(&u, &f, 4);
    return u;
}

TEST_F(VertSelPlugTest, NoSelectionMeansNoPlug) {
    auto obj = MakeGrid(2, 1);
    EXPECT_EQ(PlugsMadeFor(factory.get(), obj.get()), 0);
    // All weights 0: validation empties them first.
    SetWeights(obj.get(), {0, 0, 0, 0});
    EXPECT_EQ(PlugsMadeFor(factory.get(), obj.get()), 0);
    Bytes file = WriteHistFile({obj.get()}, {factory.get()});
    EXPECT_TRUE(FrameOf(file, kVertSelPlugTag).empty());
}

// The first header bit says whether weights follow, the second whether face bits follow. Here they
// are 0 and 1, then faces 0 to 3 give 0, 1, 0, 1. The set bits are 1, 3 and 5, so the byte is 2 +
// 8 + 32 = 42 and its top two bits stay 0.
TEST_F(VertSelPlugTest, SelectedFacesWithoutWeightsWriteTwoHeaderBitsAndOneBitPerFace) {
    auto obj = MakeGrid(2, 1); // faces 0..3
    PutFlag(obj.get(), 1, FACE_SELECTED, true);
    PutFlag(obj.get(), 3, FACE_SELECTED, true);
    GetVertSel(obj.get())->SelChanged();
    EXPECT_EQ(PlugsMadeFor(factory.get(), obj.get()), 1);
    Bytes data = FrameOf(WriteHistFile({obj.get()}, {factory.get()}), kVertSelPlugTag);
    ASSERT_EQ(data.size(), 1u); // 2 + 4 bits
    const bool expect[6] = {0, 1, 0, 1, 0, 1};
    for (size_t i = 0; i < 6; i++)
        EXPECT_EQ(BitAt(data, i), expect[i]) << i;
    EXPECT_EQ(data[0] >> 6, 0); // padding
}

// The size is 2 + 4 * 32 = 130 bits, which need 17 bytes. Word k starts at bit 2 + 32 * k, so the
// words begin at bits 2, 34, 66 and 98. No face is selected, so the second header bit is 0 and no
// face bits follow.
TEST_F(VertSelPlugTest, WeightsGoOutAsFloatBitsAndComeBackBitForBit) {
    auto obj = MakeGrid(1, 1); // 4 vertices, 2 faces
    SetWeights(obj.get(), {-0.5f, 1.0f, 0.0f, 0.25f});
    Bytes file = WriteHistFile({obj.get()}, {factory.get()});
    Bytes data = FrameOf(file, kVertSelPlugTag);
    ASSERT_EQ(data.size(), 17u); // 2 bits + 4 words, padded
    EXPECT_TRUE(BitAt(data, 0));
    EXPECT_FALSE(BitAt(data, 1));
    const float w[4] = {-0.5f, 1.0f, 0.0f, 0.25f};
    for (size_t k = 0; k < 4; k++)
        EXPECT_EQ(WordAt(data, 2 + 32 * k), Bits(w[k])) << k;

    auto back = ReadHistFile(file, {factory.get()});
    ASSERT_EQ(back.size(), 1u);
    std::vector<float> got = RawWeights(back[0].get());
    ASSERT_EQ(got.size(), 4u);
    for (size_t k = 0; k < 4; k++)
        EXPECT_EQ(Bits(got[k]), Bits(w[k])) << k;
    // Reading allocates room for exactly one weight per vertex, with no spare.
    EXPECT_EQ(GetVertSel(back[0].get())->GetWeightsRaw().Capacity(), 4);
    EXPECT_TRUE(FacesWith(back[0].get(), FACE_SELECTED).empty());
}

// Weights and face flags belong to vertex and face places, not to a history level. The lists taken
// once must therefore match at each position from 0 to maxPos.
TEST_F(VertSelPlugTest, SelectionSurvivesEveryHistoryLevel) {
    auto obj = MakeGrid(5, 4);
    testmesh::Simplify(*obj, 6);
    const int maxPos = obj->GetHistory()->GetMaxPos();
    ASSERT_GT(maxPos, 4);
    obj->SetPos(maxPos);
    std::vector<float> w;
    // Mixes zeros with fractions such as 1/2 for vertex 1 and 1/3 for vertex 2, so that a weight
    // read into the wrong place is noticed.
    for (int i = 0; i < obj->GetMaxVerts(); i++)
        w.push_back(i % 3 == 0 ? 0.0f : 1.0f / float(i + 1));
    SetWeights(obj.get(), w);
    for (int id = 0; id < obj->GetMaxFaces(); id += 3)
        PutFlag(obj.get(), id, FACE_SELECTED, true);
    GetVertSel(obj.get())->SelChanged();
    // Saves from the middle. As maxPos is above 4, there are levels on both sides of the position
    // that the file has to restore.
    obj->SetPos(maxPos / 2);
    const std::vector<int> selected = FacesWith(obj.get(), FACE_SELECTED);
    ASSERT_FALSE(selected.empty());

    auto back = ReadHistFile(WriteHistFile({obj.get()}, {factory.get()}), {factory.get()});
    DuTrans* got = back[0].get();
    ASSERT_EQ(got->GetPos(), maxPos / 2);
    for (int pos = 0; pos <= maxPos; pos++) {
        obj->SetPos(pos);
        got->SetPos(pos);
        EXPECT_EQ(FacesWith(got, FACE_SELECTED), selected) << pos;
        EXPECT_EQ(RawWeights(got), w) << pos;
    }
}

// Both kinds of selection exist beforehand. The stream has the weight bit set and the face bit
// clear, so all four weights are replaced while face 1 keeps its flag: a clear face bit means no
// data, not an empty selection.
TEST_F(VertSelPlugTest, ReadingReplacesWeightsAndLeavesFaceFlagsWithoutFaceBits) {
    auto obj = MakeGrid(1, 1);
    SetWeights(obj.get(), {1, 1, 1, 1});
    PutFlag(obj.get(), 1, FACE_SELECTED, true);
    QBIHXMPlug filePlug(obj.get(), {});
    // Face places are given in face list order, with one place for each of the 4 vertices.
    TAry<DuFace*> faces;
    for (DuFace* f = obj->GetFaceList(); f; f = f->next)
        faces.Add(f);
    filePlug.SetPlaces(4, faces);
    factory->CreateReadPlug(&filePlug, obj.get());
    ASSERT_EQ(filePlug.Plugs().Count(), 1);
    HXMIPlug* plug = filePlug.Plugs().Find(kVertSelPlugTag);
    EXPECT_EQ(plug->GetDescription().view(), strptr("Vertex Selection Plugin (no compression)"));

    BitStream s;
    s.PutBit(true);
    s.PutBit(false);
    for (float v : {0.5f, 0.0f, -2.0f, 3.0f})
        s.bit_put_32(Bits(v));
    // Goes back to the start of the stream, so that ReadHeader meets the first header bit. The
    // three read calls below then share one read position and must stay in this order.
    s.Reset();
    plug->ReadHeader(s, HXMHeaderInfo{4, 2});
    plug->ReadHistory(s);
    plug->FinishRead(s);
    EXPECT_EQ(RawWeights(obj.get()), (std::vector<float>{0.5f, 0.0f, -2.0f, 3.0f}));
    EXPECT_EQ(FacesWith(obj.get(), FACE_SELECTED), (std::vector<int>{1}));
}

// Works on the registered list instead of the fixture's own factory. Other factories may attach
// plugs too, so the plug is looked up by tag, not by count.
TEST_F(VertSelPlugTest, TheStartUpChainRegistersTheFactory) {
    // InitSelectionOnce ran the executable-init chain; a registered factory attaches "VertSel".
    auto obj = MakeGrid(1, 1);
    QBIHXMPlug filePlug(obj.get(), {});
    for (HXMPlugFactory* f : GetOrvFactories())
        f->CreateReadPlug(&filePlug, obj.get());
    EXPECT_NE(filePlug.Plugs().Find(kVertSelPlugTag), nullptr);
}

} // namespace
