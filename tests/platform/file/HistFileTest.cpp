// History files: every level of a progressive history survives a write and a read, parts keep their
// textures through the texture table, plugs travel in frames of their own (unknown ones are
// skipped), and bad or truncated files raise ErrorX.

#include "../../simplify/TestGenerator.h"
#include "../../simplify/TestMeshes.h"
#include "tests/support/HistFileIO.h"
#include "tests/support/SmallMeshes.h"

#include "platform/core/ErrorX.h"
#include "platform/file/HXMPlugs.h"
#include "platform/file/HistFilePlug.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

using namespace zel;
using zel::test::Bytes;
using zel::test::ReadHistFile;
using zel::test::WriteHistFile;

namespace {

// ---- A plug of the tests: a skippable plug carrying one word and the number of vertex places ----

struct SeenData {
    int calls = 0;
    uint32_t word = 0;
    int places = 0;
};
SeenData gSeen;
bool gReadTooFar = false;

class WordOPlug : public HXMOSkippableHeaderPlug {
public:
    void WriteData(BitStream& s, void*, void*) override {
        s.Put32(0xC0FFEEu);
        s.Put32(uint32_t(GetFilePlug()->NumVertPlaces()));
    }
};

class WordIPlug : public HXMISkippableHeaderPlug {
public:
    void ReadData(BitStream& s, void*, void*) override {
        gSeen.calls++;
        gSeen.word = s.Get32();
        gSeen.places = int(s.Get32());
        if (gReadTooFar) s.Get32();
    }
};

class WordFactory : public HXMPlugFactory, public HXMWritePlugFactory {
public:
    int AddRef() override { return ++refs; }
    int Release() override { return --refs; } // lives on the test's stack
    void CreateReadPlug(QBIHXMPlug* p, DuTrans* o) override { SimpleAttachRead(new WordIPlug, p, o, "Word"); }
    HXMWritePlugFactory* GetWriteFactory() override { return this; }
    void CreateWritePlug(QBOHXMPlug* p, DuTrans* o) override {
        SimpleAttachWrite(new WordOPlug, p, o, "Word");
    }
    int refs = 0;
};

std::unique_ptr<DuTrans> Simplified(std::unique_ptr<DuTrans> obj) {
    testmesh::Simplify(*obj, 4);
    return obj;
}

// ---- Round trips at every level ----

struct LevelCase {
    std::string name;
    std::function<std::unique_ptr<DuTrans>()> make;
    int writeAt; // -1: half way, -2: the full resolution
};

class HistFileLevels : public ::testing::TestWithParam<LevelCase> {};

TEST_P(HistFileLevels, EveryLevelComesBackBitForBit) {
    std::unique_ptr<DuTrans> obj = GetParam().make();
    const int maxPos = obj->GetHistory() ? obj->GetHistory()->GetMaxPos() : 0;
    int at = GetParam().writeAt;
    if (at == -1) at = maxPos / 2;
    if (at == -2) at = maxPos;
    obj->SetPos(at);
    const std::vector<int64_t> before = testmesh::Snapshot(*obj);

    auto back = ReadHistFile(WriteHistFile({obj.get()}));
    ASSERT_EQ(back.size(), 1u);
    DuTrans* got = back[0].get();
    // The writer leaves the object where it was.
    EXPECT_EQ(obj->GetPos(), at);
    EXPECT_EQ(testmesh::FirstDifference(testmesh::Snapshot(*obj), before), -1);
    ASSERT_EQ(got->GetPos(), at);
    ASSERT_EQ(got->GetHistory() ? got->GetHistory()->GetMaxPos() : 0, maxPos);
    for (int pos = maxPos; pos >= 0; --pos) {
        ASSERT_EQ(obj->SetPos(pos), pos);
        ASSERT_EQ(got->SetPos(pos), pos);
        ASSERT_EQ(testmesh::FirstDifference(testmesh::Snapshot(*got), testmesh::Snapshot(*obj)), -1) << pos;
    }
    for (int pos = 0; pos <= maxPos; ++pos) {
        obj->SetPos(pos);
        got->SetPos(pos);
        ASSERT_EQ(testmesh::FirstDifference(testmesh::Snapshot(*got), testmesh::Snapshot(*obj)), -1) << pos;
    }
    EXPECT_TRUE(got->Invariant(true)) << got->InvariantMessage(true);
}

INSTANTIATE_TEST_SUITE_P(
    Meshes, HistFileLevels,
    ::testing::Values(LevelCase{"PlainGrid", [] { return testmesh::Grid(3, 2); }, 0},
                      LevelCase{"GridAtCoarsest", [] { return Simplified(testmesh::Grid(5, 4)); }, 0},
                      LevelCase{"GridHalfWay", [] { return Simplified(testmesh::Grid(5, 4)); }, -1},
                      LevelCase{"GridAtFull", [] { return Simplified(testmesh::Grid(5, 4)); }, -2},
                      LevelCase{"TexturedHalfWay", [] { return Simplified(testmesh::TexturedGrid(6, 4)); },
                                -1},
                      LevelCase{"TorusAtFull", [] { return Simplified(testmesh::Torus(6, 5)); }, -2},
                      LevelCase{"BookHalfWay", [] { return Simplified(testmesh::Book(3, 2)); }, -1}),
    [](const ::testing::TestParamInfo<LevelCase>& i) { return i.param.name; });

// ---- Objects, parts and textures ----

TEST(HistFile, KeepsNamesTransformsPartsAndSharedTextures) {
    auto a = test::MakeUnitQuad();
    auto b = test::MakeUnitTriangle();
    a->name = cstring("quad");
    CTransform t;
    t.scale = 2.0f;
    t.trans = FVector(1, 2, 3);
    a->SetTransform(t);
    refptr<TxtInfo> wood(new TxtInfo), bump(new TxtInfo);
    wood->name = cstring("wood.jpg");
    wood->params.quality = 90;
    bump->name = cstring("bump.png");
    ObjPart& pa = a->parts.AddPart();
    pa.name = cstring("A");
    pa.SetTexture(wood.get());
    pa.SetTxt(TXT_BUMPMAP, bump.get());
    pa.shininess = 0.5f;
    ObjPart& pb = b->parts.AddPart();
    pb.name = cstring("B");
    pb.SetTexture(wood.get());

    BitStream s;
    QBOHistFile out(&s, false);
    QBOHistOptions opts;
    DuTrans* objs[2] = {a.get(), b.get()};
    out.Write(aryptr<DuTrans* const>(objs, 2), &opts);
    EXPECT_EQ(opts.GetTextures().Count(), 2); // shared once, in first-use order
    EXPECT_EQ(opts.GetTextureID(wood.get()), 0);
    EXPECT_EQ(opts.GetTextureID(bump.get()), 1);

    auto back = ReadHistFile(Bytes(s.GetData(), s.GetData() + s.GetByteCount()));
    ASSERT_EQ(back.size(), 2u);
    EXPECT_EQ(back[0]->name.view(), strptr("quad"));
    EXPECT_EQ(back[0]->GetTransform(), t);
    ASSERT_EQ(back[0]->parts.Count(), 1);
    const ObjPart& ra = back[0]->parts[0];
    EXPECT_EQ(ra.name.view(), strptr("A"));
    ASSERT_NE(ra.GetTxt(TXT_TEXTURE), nullptr);
    EXPECT_EQ(ra.GetTxt(TXT_TEXTURE)->name.view(), strptr("wood.jpg"));
    EXPECT_EQ(ra.GetTxt(TXT_TEXTURE)->params.quality, 90);
    EXPECT_EQ(ra.GetTxt(TXT_LIGHTMAP), nullptr);
    EXPECT_EQ(ra.GetTxt(TXT_BUMPMAP)->name.view(), strptr("bump.png"));
    EXPECT_EQ(ra.shininess, 0.5f);
    // One texture object per table entry: both parts share the read texture.
    EXPECT_EQ(back[1]->parts[0].GetTxt(TXT_TEXTURE), ra.GetTxt(TXT_TEXTURE));
    EXPECT_EQ(testmesh::FirstDifference(testmesh::Snapshot(*back[1]), testmesh::Snapshot(*b)), -1);
}

TEST(HistFile, EmptyListWritesOnlyTheHeader) {
    Bytes bytes = WriteHistFile({});
    // Magic "ORVH", version 1, no texture, no object (FORMAT.md).
    EXPECT_EQ(bytes, (Bytes{'O', 'R', 'V', 'H', 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}));
    EXPECT_TRUE(ReadHistFile(bytes).empty());
}

// The unit triangle, field by field as FORMAT.md lays it out.
TEST(HistFile, FrozenBytesOfOneTriangle) {
    auto tri = test::MakeUnitTriangle();
    tri->name = cstring("t");
    std::vector<uint32_t> words = {0x4856524F, 1, 0, 1}; // magic, version, textures, objects
    Bytes expect;
    auto put = [&](uint32_t w) {
        for (int i = 0; i < 4; i++)
            expect.push_back(uint8_t(w >> (8 * i)));
    };
    for (uint32_t w : words)
        put(w);
    put(1);
    expect.push_back('t');                                                // name
    for (uint32_t w : {0x3F800000u, 0u, 0u, 0u, 0x3F800000u, 0u, 0u, 0u}) // transform
        put(w);
    for (uint32_t w : {3u, 1u, 3u, 1u, 0u}) // places, live places, position
        put(w);
    for (uint32_t w : {0u, 0u, 0u, 0x3F800000u, 0u, 0u, 0u, 0x3F800000u, 0u}) // positions
        put(w);
    for (int i = 0; i < 3; i++)
        put(0); // vertex flags: none of the fixed bits is set on a new mesh
    put(0);     // face flags
    for (uint32_t w : {0u, 1u, 2u})
        put(w);
    for (int i = 0; i < 3; i++) // neighbours: the border rule of CONVENTIONS.md
        put(uint32_t(tri->GetFaceList()->n[i] ? int32_t(CornerOf(tri->GetFaceList()->n[i])) : -1));
    for (uint32_t w : {0u, 0u, 0u, 0u, 0u, 0u, 0u}) // parts, part indices, tex coords, indices,
        put(w);                                     // normals, records, plugs
    Bytes got = WriteHistFile({tri.get()});
    // The one-face object: its neighbour codes are face 0's own corners (place 0 * 4 + corner).
    ASSERT_EQ(got.size(), expect.size());
    for (size_t i = 0; i < got.size(); i++)
        EXPECT_EQ(int(got[i]), int(expect[i])) << "byte " << i;
}

// ---- Plugs ----

TEST(HistFile, PlugsTravelInTheirFramesAndUnknownOnesAreSkipped) {
    auto obj = Simplified(testmesh::Grid(3, 3));
    WordFactory words;
    Bytes bytes = WriteHistFile({obj.get()}, {&words});

    gSeen = {};
    auto back = ReadHistFile(bytes, {&words});
    EXPECT_EQ(gSeen.calls, 1);
    EXPECT_EQ(gSeen.word, 0xC0FFEEu);
    EXPECT_EQ(gSeen.places, obj->GetMaxVerts());

    gSeen = {};
    back = ReadHistFile(bytes); // no factory: the frame is skipped
    ASSERT_EQ(back.size(), 1u);
    EXPECT_EQ(gSeen.calls, 0);
    EXPECT_EQ(back[0]->GetMaxVerts(), obj->GetMaxVerts());
    EXPECT_THROW(ReadHistFile(bytes, {}, false), ErrorX);
    EXPECT_EQ(words.refs, 0);
}

TEST(HistFile, APlugCannotReadPastItsFrame) {
    auto obj = test::MakeUnitTriangle();
    WordFactory words;
    Bytes bytes = WriteHistFile({obj.get()}, {&words});
    gReadTooFar = true;
    EXPECT_THROW(ReadHistFile(bytes, {&words}), ErrorX);
    gReadTooFar = false;
}

// ---- Bad files ----

TEST(HistFile, EveryTruncatedPrefixRaisesErrorX) {
    auto obj = Simplified(testmesh::TexturedGrid(3, 3));
    WordFactory words;
    Bytes bytes = WriteHistFile({obj.get(), test::MakeUnitTriangle().get()}, {&words});
    for (size_t n = 0; n < bytes.size(); n++) {
        Bytes prefix(bytes.begin(), bytes.begin() + long(n));
        EXPECT_THROW(ReadHistFile(prefix, {&words}), ErrorX) << n << " of " << bytes.size();
    }
    EXPECT_EQ(ReadHistFile(bytes, {&words}).size(), 2u);
}

struct Corruption {
    std::string name;
    size_t offset; // byte offset of a 32-bit word in the triangle file
    uint32_t value;
};

class HistFileCorrupt : public ::testing::TestWithParam<Corruption> {};

// Offsets into the file of the unit triangle named "t" (FrozenBytesOfOneTriangle).
constexpr size_t kObj = 16;               // the object starts after magic, version, 0 textures, 1 object
constexpr size_t kCounts = kObj + 5 + 32; // after the name (4 + 1) and the transform (8 words)
constexpr size_t kFaces = kCounts + 20 + 36 + 12 + 4;

TEST_P(HistFileCorrupt, RaisesErrorX) {
    auto tri = test::MakeUnitTriangle();
    tri->name = cstring("t");
    Bytes bytes = WriteHistFile({tri.get()});
    const Corruption& c = GetParam();
    ASSERT_LE(c.offset + 4, bytes.size());
    for (int i = 0; i < 4; i++)
        bytes[c.offset + size_t(i)] = uint8_t(c.value >> (8 * i));
    EXPECT_THROW(ReadHistFile(bytes), ErrorX);
}

INSTANTIATE_TEST_SUITE_P(Headers, HistFileCorrupt,
                         ::testing::Values(Corruption{"Magic", 0, 0x12345678}, Corruption{"Version2", 4, 2},
                                           Corruption{"HugeTextureCount", 8, 0x7FFFFFFF},
                                           Corruption{"HugeObjectCount", 12, 0xFFFFFFFF},
                                           Corruption{"HugeVertexCount", kCounts, 0x40000000},
                                           Corruption{"HugeFaceCount", kCounts + 4, 0x40000000},
                                           Corruption{"LiveBeyondAll", kCounts + 8, 4},
                                           Corruption{"HiddenWithoutHistory", kCounts + 12, 0},
                                           Corruption{"VertexOutOfRange", kFaces + 4, 3},
                                           Corruption{"VertexTwice", kFaces + 8, 0},
                                           Corruption{"CornerOutOfRange", kFaces + 16, 4 * 7}),
                         [](const ::testing::TestParamInfo<Corruption>& i) { return i.param.name; });

} // namespace
