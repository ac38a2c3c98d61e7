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

#include <cstring>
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
    int finishes = 0;            // FinishRead calls
    int callsAtFinish = -1;      // ReadData calls when FinishRead came
    bool unknownTexNull = false; // the file's plug answered null for ids it does not hold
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
        QBIHXMPlug* fp = GetFilePlug();
        gSeen.unknownTexNull = fp->GetTexture(-1) == nullptr && fp->GetTexture(0) == nullptr &&
                               fp->GetTexture(1 << 30) == nullptr;
    }
    void FinishRead(BitStream&) override {
        gSeen.finishes++;
        gSeen.callsAtFinish = gSeen.calls;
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
    // Part names travel only in the "PartsNames" plug, which this reader was not given.
    EXPECT_EQ(ra.name.view(), strptr(""));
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
    // Magic "ORVH", version 3, no texture, no object (FORMAT.md).
    EXPECT_EQ(bytes, (Bytes{'O', 'R', 'V', 'H', 3, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}));
    EXPECT_TRUE(ReadHistFile(bytes).empty());
}

// The file of the unit triangle named "t", field by field as FORMAT.md lays it out, in the version
// given (2 or 3: version 3 adds the history type word).
Bytes TriangleFile(uint32_t version) {
    auto tri = test::MakeUnitTriangle();
    std::vector<uint32_t> words = {0x4856524F, version, 0, 1}; // magic, version, textures, objects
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
    for (uint32_t w : {0u, 0u, 0u, 0u, 0u}) // parts, part indices, tex coords, indices, face normals
        put(w);
    for (uint32_t w : {0u, 0u, 0u, 0u, 0u, 0u, 0u}) // vertex and face colours, smoothing angle and
        put(w);                                     // second setting, groups, normals, normal indices
    if (version >= 3) put(0x68786D68);              // history type 'hxmh': none
    for (uint32_t w : {0u, 0u})                     // records, plugs
        put(w);
    return expect;
}

TEST(HistFile, FrozenBytesOfOneTriangle) {
    auto tri = test::MakeUnitTriangle();
    tri->name = cstring("t");
    Bytes got = WriteHistFile({tri.get()});
    Bytes expect = TriangleFile(3);
    // The one-face object: its neighbour codes are face 0's own corners (place 0 * 4 + corner).
    ASSERT_EQ(got.size(), expect.size());
    for (size_t i = 0; i < got.size(); i++)
        EXPECT_EQ(int(got[i]), int(expect[i])) << "byte " << i;
}

// A version-2 file (no history type word) reads as before.
TEST(HistFile, ReadsVersionTwoFiles) {
    auto tri = test::MakeUnitTriangle();
    auto back = ReadHistFile(TriangleFile(2));
    ASSERT_EQ(back.size(), 1u);
    EXPECT_EQ(back[0]->name.view(), strptr("t"));
    EXPECT_FALSE(back[0]->HasHistoryQ());
    EXPECT_EQ(testmesh::FirstDifference(testmesh::Snapshot(*back[0]), testmesh::Snapshot(*tri)), -1);
}

// ---- Colours, normals and pixels ----

// Every per-id array and the normal set at every id of a read object; the fields of FirstDifference
// are the mesh's.
template <class T>
std::vector<T> Items(const TAry<T>& a) {
    return std::vector<T>(a.begin(), a.end());
}

struct FieldCase {
    std::string name;
    bool simplified; // with a progressive history (written at its half-way position)
};

class HistFileFields : public ::testing::TestWithParam<FieldCase> {};

TEST_P(HistFileFields, ColoursNormalsAndSmoothingComeBackAtEveryId) {
    auto obj = testmesh::TexturedGrid(4, 3);
    const int F = obj->GetFIndSpan(), V = obj->GetVIndSpan();
    obj->vertColors.SetCount(V);
    for (int i = 0; i < V; i++)
        obj->vertColors[i] = FVector(0.1f * float(i), 0.5f, 1.0f - 0.01f * float(i));
    obj->faceColors.SetCount(F);
    obj->norms.smoothIds.SetCount(F);
    obj->norms.normIdx.SetCount(F);
    for (int i = 0; i < F; i++) {
        obj->faceColors[i] = FVector(float(i), -float(i), 0.25f);
        obj->norms.smoothIds[i] = 1u << (i % 32);
        obj->norms.normIdx[i] = IVector(i % 3, (i + 1) % 3, i % 2 ? -1 : 2);
    }
    obj->norms.normals.SetCount(3);
    obj->norms.normals[0] = FVector(0, 0, 1);
    obj->norms.normals[1] = FVector(0, 1, 0);
    obj->norms.normals[2] = FVector(1, 0, 0);
    obj->norms.angle = 45.0f;
    obj->norms.second = 7.5f;
    if (GetParam().simplified) {
        testmesh::Simplify(*obj, 4);
        obj->SetPos(obj->GetHistory()->GetMaxPos() / 2);
    }
    auto back = ReadHistFile(WriteHistFile({obj.get()}));
    ASSERT_EQ(back.size(), 1u);
    const DuTrans& got = *back[0];
    EXPECT_EQ(Items(got.vertColors), Items(obj->vertColors));
    EXPECT_EQ(Items(got.faceColors), Items(obj->faceColors));
    EXPECT_EQ(Items(got.norms.smoothIds), Items(obj->norms.smoothIds));
    EXPECT_EQ(Items(got.norms.normIdx), Items(obj->norms.normIdx));
    EXPECT_EQ(Items(got.norms.normals), Items(obj->norms.normals));
    EXPECT_EQ(got.norms.angle, 45.0f);
    EXPECT_EQ(got.norms.second, 7.5f);
    EXPECT_EQ(testmesh::FirstDifference(testmesh::Snapshot(got), testmesh::Snapshot(*obj)), -1);
}

INSTANTIATE_TEST_SUITE_P(Meshes, HistFileFields,
                         ::testing::Values(FieldCase{"WithoutHistory", false},
                                           FieldCase{"WithHistory", true}),
                         [](const ::testing::TestParamInfo<FieldCase>& i) { return i.param.name; });

TEST(HistFile, TexturePixelsComeBackRowByRow) {
    auto tri = test::MakeUnitTriangle();
    refptr<TxtInfo> t(new TxtInfo);
    t->name = cstring("checker");
    t->image.Resize(3, 2, 3, Snap::kDefaultRows); // padded rows: only the pixels travel
    for (int y = 0; y < 2; y++)
        for (int x = 0; x < 9; x++)
            t->image.Row(y)[x] = uint8_t(10 * y + x);
    tri->parts.AddPart().SetTexture(t.get());
    auto back = ReadHistFile(WriteHistFile({tri.get()}));
    TxtInfo* got = back[0]->parts[0].GetTxt(TXT_TEXTURE);
    ASSERT_NE(got, nullptr);
    ASSERT_EQ(got->image.Width(), 3);
    ASSERT_EQ(got->image.Height(), 2);
    ASSERT_EQ(got->image.BytesPerPixel(), 3);
    for (int y = 0; y < 2; y++)
        for (int x = 0; x < 9; x++)
            EXPECT_EQ(got->image.Row(y)[x], uint8_t(10 * y + x)) << x << "," << y;
}

// A version-1 file (no colours, no normal set, part names in the part record, no pixels) built by
// hand: one triangle with one named part.
TEST(HistFile, ReadsVersionOneFiles) {
    Bytes b;
    auto put = [&](uint32_t w) {
        for (int i = 0; i < 4; i++)
            b.push_back(uint8_t(w >> (8 * i)));
    };
    auto putString = [&](const char* str) {
        put(uint32_t(std::strlen(str)));
        for (const char* c = str; *c; c++)
            b.push_back(uint8_t(*c));
    };
    for (uint32_t w : {0x4856524Fu, 1u, 1u}) // magic, version 1, one texture
        put(w);
    putString("wood");
    b.push_back(0); // from resources
    for (int i = 0; i < 7; i++)
        put(0);
    putString("");
    put(1); // one object
    putString("t");
    for (uint32_t w : {0x3F800000u, 0u, 0u, 0u, 0x3F800000u, 0u, 0u, 0u}) // transform
        put(w);
    for (uint32_t w : {3u, 1u, 3u, 1u, 0u})
        put(w);
    for (uint32_t w : {0u, 0u, 0u, 0x3F800000u, 0u, 0u, 0u, 0x3F800000u, 0u})
        put(w);
    for (int i = 0; i < 3; i++)
        put(0);
    put(0);
    for (uint32_t w : {0u, 1u, 2u})
        put(w);
    auto tri = test::MakeUnitTriangle(); // its border neighbour codes (CONVENTIONS.md)
    for (int i = 0; i < 3; i++)
        put(uint32_t(tri->GetFaceList()->n[i] ? int32_t(CornerOf(tri->GetFaceList()->n[i])) : -1));
    put(1); // one part
    putString("P");
    for (uint32_t w : {1u, 0u, 0u}) // texture id + 1
        put(w);
    for (int i = 0; i < 11; i++)
        put(0);
    for (uint32_t w : {0u, 0u, 0u, 0u, 0u, 0u}) // part indices, tex coords, indices, normals, records, plugs
        put(w);
    auto back = ReadHistFile(b);
    ASSERT_EQ(back.size(), 1u);
    EXPECT_EQ(back[0]->name.view(), strptr("t"));
    ASSERT_EQ(back[0]->parts.Count(), 1);
    EXPECT_EQ(back[0]->parts[0].name.view(), strptr("P"));
    ASSERT_NE(back[0]->parts[0].GetTxt(TXT_TEXTURE), nullptr);
    EXPECT_EQ(back[0]->parts[0].GetTxt(TXT_TEXTURE)->name.view(), strptr("wood"));
    EXPECT_TRUE(back[0]->parts[0].GetTxt(TXT_TEXTURE)->image.EmptyQ());
    EXPECT_TRUE(back[0]->vertColors.EmptyQ());
    for (size_t n = 0; n < b.size(); n++)
        EXPECT_THROW(ReadHistFile(Bytes(b.begin(), b.begin() + long(n))), ErrorX) << n;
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
    EXPECT_EQ(gSeen.finishes, 1); // once, after the data
    EXPECT_EQ(gSeen.callsAtFinish, 1);
    EXPECT_TRUE(gSeen.unknownTexNull); // the file holds no texture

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
                         ::testing::Values(Corruption{"Magic", 0, 0x12345678}, Corruption{"Version4", 4, 4},
                                           Corruption{"Version0", 4, 0},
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

// A part's texture word of the smallest value (id + 1 would overflow) is refused like any bad id.
TEST(HistFile, SmallestTextureWordIsRefused) {
    auto tri = test::MakeUnitTriangle();
    tri->name = cstring("t"); // the offsets of FrozenBytesOfOneTriangle
    tri->parts.AddPart();
    Bytes bytes = WriteHistFile({tri.get()});
    // The part record follows the faces: count word 1, then the three texture words.
    const size_t at = kFaces + 24 + 4; // kFaces: the first vertex place of the face
    ASSERT_EQ(bytes[at - 4], 1);       // the part count
    for (uint32_t w : {0x80000000u, 0x7FFFFFFFu, 0xFFFFFFFEu}) {
        Bytes b = bytes;
        for (int i = 0; i < 4; i++)
            b[at + size_t(i)] = uint8_t(w >> (8 * i));
        EXPECT_THROW(ReadHistFile(b), ErrorX) << w;
    }
}

} // namespace
