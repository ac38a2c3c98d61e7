// A history file keeps a position history as one: its tag and its position records travel with the
// base history, the read object steps through the same positions bit for bit, and a bad position
// block raises ErrorX.

#include "TestGenerator.h"
#include "TestMeshes.h"

#include "platform/core/BitStream.h"
#include "platform/core/ErrorX.h"
#include "platform/file/HXMHistory.h"
#include "platform/file/QBIHistFile.h"
#include "simplify/HXMPositionHistory.h"
#include "simplify/QuadricMethod1.h"
#include "tests/support/CaseNames.h"
#include "tests/support/HistFileIO.h"

#include <gtest/gtest.h>

#include <bit>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <vector>

using namespace zel;
using zel::test::Bytes;
using zel::test::ReadHistFile;
using zel::test::WriteHistFile;

namespace {

// ---- The frozen file ----
//
// Written once from a square pyramid (base corners (0,0,0) (2,0,0) (2,2,0) (0,2,0), apex (1,1,0.5),
// four faces) named "pyr4", simplified to two faces by DuQuadricMethod1 with history writing, its
// normal set (normals, normal indices) dropped to keep the file small. The one collapse removed the
// corner (0,0,0) and moved the apex to its optimum; the file stands at position 1, full resolution.
// Checked field by field against FORMAT.md (word numbers on the left of each group):
constexpr uint32_t kPyramidFile[] = {
    // 0: magic "ORVH", version 3, no texture, one object
    0x4856524F, 3, 0, 1,
    // 4: name: 4 bytes "pyr4"
    4, 0x34727970,
    // 6: transform: scale 1, rotation (0, 0, 0, 1), translation (0, 0, 0)
    0x3F800000, 0, 0, 0, 0x3F800000, 0, 0, 0,
    // 14: V 5, F 4, live 4 and 2 at position 0, written at position 1
    5, 4, 4, 2, 1,
    // 19: positions by place at position 0: place 0 the apex at the collapse's optimum
    // (0.15334, 0.15334, 0.30326), then (2,0,0), (2,2,0), (0,2,0), and the hidden corner (0,0,0)
    0x3E1D064F, 0x3E1D064F, 0x3E9B44D8, 0x40000000, 0, 0, 0x40000000, 0x40000000, 0, 0, 0x40000000, 0, 0, 0,
    0,
    // 34: vertex flags: 4 on the live places, 4 | 2 (hidden) on the last
    4, 4, 4, 4, 6,
    // 39: faces: flags, three vertex places, three neighbour codes (place * 4 + corner; a border slot
    // names its own corner); the last two are hidden (flag 2)
    0, 2, 1, 0, 5, 4, 0, //
    0, 3, 2, 0, 1, 6, 2, //
    2, 0, 4, 3, 6, 5, 8, //
    2, 0, 1, 4, 8, 10, 0,
    // 67: no parts, no part indices, no texture coordinates, no texture indices
    0, 0, 0, 0,
    // 71: face normals: flag 1, then one normal per face place as the library computed them (the
    // hidden faces keep theirs from before the collapse)
    1, 0, 0x3E25F08A, 0x3F7C9DC7, 0x3E25F08A, 0x80000000, 0x3F7C9DC7, 0, 0xBEE4F92E, 0x3F64F92E, 0xBEE4F92E,
    0, 0x3F64F92E,
    // 84: no vertex or face colours; smoothing angle 0 and second setting 0; no groups, no normals,
    // no normal indices
    0, 0, 0, 0, 0, 0, 0,
    // 91: history type 'hxmq' (the word 0x68786D71: bytes 71 6D 78 68)
    0x68786D71,
    // 92: one record of 17 words: flags 0x2000 (face normals); n = 2 removed faces and their six
    // corner codes; two normal updates {face place, x, y, z}
    1, 17, 0x2000, 2, 10, 5, 0, 2, 10, 0, 2, 1, 0x3EE4F92E, 0x80000000, 0x3F64F92E, 0, 0, 0x3EE4F92E,
    0x3F64F92E,
    // 111: the position history's data: 20 bytes holding one record: the apex's position before
    // the collapse (1, 1, 0.5) and its vertex, place 0
    20, 1, 0x3F800000, 0x3F800000, 0x3F000000, 0,
    // 117: no plug
    0};

constexpr size_t kTagWord = 91;
constexpr size_t kRecordsWord = 92;
constexpr size_t kDataLengthWord = 111;
constexpr size_t kPositionCountWord = 112;
constexpr size_t kPositionPlaceWord = 116;

std::vector<uint32_t> PyramidWords() {
    return std::vector<uint32_t>(std::begin(kPyramidFile), std::end(kPyramidFile));
}

Bytes ToBytes(const std::vector<uint32_t>& words) {
    Bytes b;
    for (uint32_t w : words)
        for (int i = 0; i < 4; i++)
            b.push_back(uint8_t(w >> (8 * i)));
    return b;
}

FVector Bits(uint32_t x, uint32_t y, uint32_t z) {
    return FVector(std::bit_cast<float>(x), std::bit_cast<float>(y), std::bit_cast<float>(z));
}

bool SameBits(const FVector& a, const FVector& b) {
    return std::memcmp(&a, &b, sizeof(FVector)) == 0;
}

HXMPositionHistory* PositionHistoryOf(DuTrans& o) {
    return dynamic_cast<HXMPositionHistory*>(o.GetHistory());
}

TEST(PositionHistoryFile, FrozenBytesReadBackAsAPositionHistory) {
    auto back = ReadHistFile(ToBytes(PyramidWords()));
    ASSERT_EQ(back.size(), 1u);
    DuTrans& obj = *back[0];
    HXMPositionHistory* h = PositionHistoryOf(obj);
    ASSERT_NE(h, nullptr);
    EXPECT_EQ(h->GetHistoryType(), kHXMPositionHistoryType);
    EXPECT_TRUE(h->HistoryOrderedQ());
    ASSERT_EQ(h->GetMaxPos(), 1);
    ASSERT_EQ(h->Records().Count(), 1);
    EXPECT_EQ(h->Records()[0].vertex, obj.GetVertList()); // place 0 is the read object's vertex id 0
    EXPECT_TRUE(obj.Invariant(true)) << obj.InvariantMessage(true);

    // At position 1 the apex is back at its original place, and the record holds the optimum.
    const FVector apex(1, 1, 0.5f), optimum = Bits(0x3E1D064F, 0x3E1D064F, 0x3E9B44D8);
    ASSERT_EQ(obj.GetPos(), 1);
    EXPECT_EQ(obj.GetNumFaces(), 4);
    EXPECT_TRUE(SameBits(obj.verts[0], apex));
    EXPECT_TRUE(SameBits(h->Records()[0].position, optimum));
    const std::vector<int64_t> full = testmesh::Snapshot(obj);
    ASSERT_EQ(obj.SetPos(0), 0);
    EXPECT_EQ(obj.GetNumFaces(), 2);
    EXPECT_TRUE(SameBits(obj.verts[0], optimum));
    EXPECT_TRUE(SameBits(h->Records()[0].position, apex));
    ASSERT_EQ(obj.SetPos(1), 1);
    EXPECT_EQ(testmesh::FirstDifference(testmesh::Snapshot(obj), full), -1);

    // Written again, the read object gives the same bytes.
    EXPECT_EQ(WriteHistFile({&obj}), ToBytes(PyramidWords()));
}

// A reader of version 2 knows no history type word: the file's version tells it to stop. Read with
// the version-2 layout, the tag lands on the record count, which the data cannot hold.
TEST(PositionHistoryFile, AsVersionTwoTheFileIsRefused) {
    std::vector<uint32_t> w = PyramidWords();
    w[1] = 2;
    EXPECT_THROW(ReadHistFile(ToBytes(w)), ErrorX);
}

// ---- Round trips ----

struct RoundTripCase {
    std::string name;
    std::function<std::unique_ptr<DuTrans>()> make;
    int faces;   // the simplification target
    int writeAt; // -1: half way, -2: full resolution
};

class PositionHistoryFileRoundTrip : public ::testing::TestWithParam<RoundTripCase> {};

TEST_P(PositionHistoryFileRoundTrip, TheReadHistoryStepsThroughTheSamePositions) {
    const RoundTripCase& c = GetParam();
    auto obj = c.make();
    DuQuadricMethod1 method;
    testmesh::Simplify(*obj, c.faces, &method, true);
    HXMPositionHistory* h = PositionHistoryOf(*obj);
    ASSERT_NE(h, nullptr);
    const int max = h->GetMaxPos();
    ASSERT_GT(max, 0);
    const int at = c.writeAt == -1 ? max / 2 : c.writeAt == -2 ? max : c.writeAt;
    obj->SetPos(at);
    const std::vector<int64_t> before = testmesh::Snapshot(*obj);

    auto back = ReadHistFile(WriteHistFile({obj.get()}));
    ASSERT_EQ(back.size(), 1u);
    DuTrans& got = *back[0];
    EXPECT_EQ(testmesh::FirstDifference(testmesh::Snapshot(*obj), before), -1); // the writer left it
    HXMPositionHistory* gh = PositionHistoryOf(got);
    ASSERT_NE(gh, nullptr);
    EXPECT_EQ(gh->GetHistoryType(), kHXMPositionHistoryType);
    ASSERT_EQ(got.GetPos(), at);
    ASSERT_EQ(gh->GetMaxPos(), max);
    ASSERT_EQ(gh->Records().Count(), h->Records().Count());
    for (int i = 0; i < h->Records().Count(); i++) {
        EXPECT_TRUE(SameBits(gh->Records()[i].position, h->Records()[i].position)) << i;
        EXPECT_EQ(gh->Records()[i].vertex->id, h->Records()[i].vertex->id) << i;
    }
    // From the maximum to 0 and back, both objects show the same mesh and positions bit for bit.
    for (int pos = max; pos >= 0; --pos) {
        ASSERT_EQ(obj->SetPos(pos), pos);
        ASSERT_EQ(got.SetPos(pos), pos);
        ASSERT_EQ(testmesh::FirstDifference(testmesh::Snapshot(got), testmesh::Snapshot(*obj)), -1) << pos;
    }
    for (int pos = 1; pos <= max; ++pos) {
        ASSERT_EQ(obj->SetPos(pos), pos);
        ASSERT_EQ(got.SetPos(pos), pos);
        ASSERT_EQ(testmesh::FirstDifference(testmesh::Snapshot(got), testmesh::Snapshot(*obj)), -1) << pos;
    }
    EXPECT_TRUE(got.Invariant(true)) << got.InvariantMessage(true);
}

INSTANTIATE_TEST_SUITE_P(
    Meshes, PositionHistoryFileRoundTrip,
    ::testing::Values(RoundTripCase{"GridAtCoarsest", [] { return testmesh::Grid(6, 5); }, 8, 0},
                      RoundTripCase{"GridHalfWay", [] { return testmesh::Grid(6, 5); }, 8, -1},
                      RoundTripCase{"GridAtFull", [] { return testmesh::Grid(6, 5); }, 8, -2},
                      RoundTripCase{"TorusHalfWay", [] { return testmesh::Torus(8, 5); }, 0, -1},
                      RoundTripCase{"TexturedAtFull", [] { return testmesh::TexturedGrid(5, 4); }, 0, -2},
                      RoundTripCase{"BookHalfWay", [] { return testmesh::Book(3, 2); }, 0, -1}),
    test::CaseName());

// A history cropped on the right keeps one record per remaining step, and so does its file.
TEST(PositionHistoryFile, ACroppedHistoryKeepsItsRecords) {
    auto obj = testmesh::Grid(6, 5);
    DuQuadricMethod1 method;
    testmesh::Simplify(*obj, 8, &method, true);
    HXMPositionHistory* h = PositionHistoryOf(*obj);
    ASSERT_NE(h, nullptr);
    obj->SetPos(h->GetMaxPos() - 4);
    h->CropRight();
    auto back = ReadHistFile(WriteHistFile({obj.get()}));
    HXMPositionHistory* gh = PositionHistoryOf(*back[0]);
    ASSERT_NE(gh, nullptr);
    EXPECT_EQ(gh->GetMaxPos(), h->GetMaxPos());
    EXPECT_EQ(gh->Records().Count(), h->GetMaxPos());
    obj->SetPos(0);
    back[0]->SetPos(0);
    EXPECT_EQ(testmesh::FirstDifference(testmesh::Snapshot(*back[0]), testmesh::Snapshot(*obj)), -1);
}

// ---- Bad position blocks ----

struct BadBlock {
    std::string name;
    std::function<void(std::vector<uint32_t>&)> spoil;
    std::string message; // after "Bad history file: "
};

void PrintTo(const BadBlock& c, std::ostream* os) {
    *os << c.name;
}

class PositionHistoryFileBad : public ::testing::TestWithParam<BadBlock> {};

// The reader raises ErrorX for the fault and leaves what its caller held before untouched.
TEST_P(PositionHistoryFileBad, RaisesErrorXAndLosesNothingStored) {
    std::vector<uint32_t> w = PyramidWords();
    GetParam().spoil(w);
    const Bytes bytes = ToBytes(w);

    auto kept = testmesh::Grid(2, 2);
    const std::vector<int64_t> keptBefore = testmesh::Snapshot(*kept);
    PtrTAry<DuTrans> out;
    out.Add(kept.get());
    BitStream s(bytes.data(), bytes.size());
    QBIStdIOHistFile file(&s);
    try {
        file.ReadAll(out);
        ADD_FAILURE() << "no ErrorX";
    } catch (const ErrorX& e) {
        EXPECT_EQ(std::string(e.what()), "Bad history file: " + GetParam().message);
    }
    ASSERT_EQ(out.Count(), 1);
    EXPECT_EQ(out[0], kept.get());
    EXPECT_EQ(testmesh::FirstDifference(testmesh::Snapshot(*kept), keptBefore), -1);
}

INSTANTIATE_TEST_SUITE_P(
    Spoilt, PositionHistoryFileBad,
    ::testing::Values(
        // A count the frame cannot hold: refused before anything is sized by it.
        BadBlock{"CountBeyondTheFrame", [](auto& w) { w[kPositionCountWord] = 2; },
                 "position record count beyond the data"},
        BadBlock{"HugeCount", [](auto& w) { w[kPositionCountWord] = 0x7FFFFFFF; },
                 "position record count beyond the data"},
        BadBlock{"CountOverInt", [](auto& w) { w[kPositionCountWord] = 0xFFFFFFFF; },
                 "position record count beyond the data"},
        BadBlock{"PlaceOutOfRange", [](auto& w) { w[kPositionPlaceWord] = 5; },
                 "a position record of a vertex out of range"},
        BadBlock{"HugeFrameLength", [](auto& w) { w[kDataLengthWord] = 0x7FFFFFFF; },
                 "history data length beyond the data"},
        BadBlock{"FrameTooShort", [](auto& w) { w[kDataLengthWord] = 16; },
                 "position record count beyond the data"},
        BadBlock{"FrameLongerThanRead",
                 [](auto& w) {
                     w[kDataLengthWord] = 24;
                     w.insert(w.begin() + long(kPositionPlaceWord) + 1, 0u);
                 },
                 "history data left unread"},
        BadBlock{"MoreRecordsThanSteps",
                 [](auto& w) {
                     w[kDataLengthWord] = 36;
                     w[kPositionCountWord] = 2;
                     w.insert(w.begin() + long(kPositionPlaceWord) + 1, {0x3F800000u, 0u, 0u, 1u});
                 },
                 "more position records than history steps"},
        BadBlock{"UnknownTag", [](auto& w) { w[kTagWord] = 0x68786D7A; }, "a history of unknown type 'hxmz'"},
        BadBlock{"TypeWithoutRecords", [](auto& w) { w[kRecordsWord] = 0; },
                 "a history type without records"},
        BadBlock{"TruncatedInTheBlock", [](auto& w) { w.resize(kPositionPlaceWord); },
                 "history data length beyond the data"}),
    test::CaseName());

TEST(PositionHistoryFile, AnUnknownTagIsNamedInTheMessage) {
    std::vector<uint32_t> w = PyramidWords();
    w[kTagWord] = 0x68786D7A; // 'hxmz'
    try {
        ReadHistFile(ToBytes(w));
        FAIL() << "no ErrorX";
    } catch (const ErrorX& e) {
        EXPECT_EQ(std::string(e.what()), "Bad history file: a history of unknown type 'hxmz'");
    }
    w[kTagWord] = 0x01020304;
    try {
        ReadHistFile(ToBytes(w));
        FAIL() << "no ErrorX";
    } catch (const ErrorX& e) {
        EXPECT_EQ(std::string(e.what()), "Bad history file: a history of unknown type 0x01020304");
    }
}

TEST(PositionHistoryFile, EveryTruncatedPrefixRaisesErrorX) {
    const Bytes bytes = ToBytes(PyramidWords());
    for (size_t n = 0; n < bytes.size(); n++)
        EXPECT_THROW(ReadHistFile(Bytes(bytes.begin(), bytes.begin() + long(n))), ErrorX) << n;
}

} // namespace
