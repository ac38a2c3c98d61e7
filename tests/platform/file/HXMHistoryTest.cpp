// The progressive history store: record parsing, refusal of records that do not fit, cropping,
// copies, transforms and memory accounting.

#include "../../simplify/TestGenerator.h"
#include "../../simplify/TestMeshes.h"

#include "platform/core/ErrorX.h"
#include "platform/core/mesh/MeshCheck.h"
#include "platform/core/mesh/MeshCopy.h"
#include "platform/file/HXMHistory.h"
#include "simplify/MultiresGenerator.h"
#include "tests/support/CaseNames.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

using namespace zel;

namespace {

// ---- Record layout ----

struct ParseCase {
    std::string name;
    // The first word holds the flags, which decide what words follow.
    std::vector<HXMWord> words;
    bool ok;
    // Compared only when ok is true; refused cases just carry zeros here.
    int faces, lost, texCount, normals;
};

// GoogleTest finds this by argument lookup and prints the case's name on failure instead of its
// raw bytes.
void PrintTo(const ParseCase& c, std::ostream* os) {
    *os << c.name;
}

class RecordParse : public ::testing::TestWithParam<ParseCase> {};

// It points to no real face: the parser may check where corner words stand, but must not follow
// them.
constexpr HXMWord kCorner = 0x1000 | 2; // any corner-reference bit pattern
constexpr HXMWord kNeg = HXMWord(int64_t(-1));

TEST_P(RecordParse, AcceptsExactlyTheLayout) {
    const ParseCase& c = GetParam();
    HXMRecordLayout l;
    // Fatal on a mismatch, since the counts below mean nothing unless the parse went as expected.
    ASSERT_EQ(HXMParseRecord(c.words.data(), int(c.words.size()), l), c.ok);
    if (!c.ok) return;
    EXPECT_EQ(l.faceCount, c.faces);
    EXPECT_EQ(l.lostCount, c.lost);
    EXPECT_EQ(l.texCount, c.texCount);
    EXPECT_EQ(l.normalCount, c.normals);
    // Every shorter prefix is refused.
    for (size_t n = 0; n < c.words.size(); n++)
        EXPECT_FALSE(HXMParseRecord(c.words.data(), int(n), l)) << n;
}

// Worked example, "SplitAndTriple": the flag word, two words for the split pair, the face count 1
// and three corners for that face make seven words. HXM_TWO_FACE implies two faces and has no
// count word, so a lone flag word is complete, while {0} lacks its count.
INSTANTIATE_TEST_SUITE_P(
    Layouts, RecordParse,
    ::testing::Values(
        ParseCase{"TwoFaceFlagsOnly", {HXM_TWO_FACE}, true, 2, 0, 0, 0},
        ParseCase{"NoFaces", {0, 0}, true, 0, 0, 0, 0},
        ParseCase{
            "SplitAndTriple", {HXM_SPLIT_PAIR, kCorner, 0, 1, kCorner, kCorner, kCorner}, true, 1, 0, 0, 0},
        ParseCase{"LostAndTexList", {HXM_LOST_VERTS | HXM_TEX_LIST, 2, 0, 3, 5, 6, 7}, true, 0, 2, 3, 0},
        ParseCase{"SingleTexAndNormals",
                  {HXM_TWO_FACE | HXM_TEX_SINGLE | HXM_NORMALS, 9, 1, kCorner, 0, 0, 0},
                  true,
                  2,
                  0,
                  1,
                  1},
        ParseCase{"Flops", {HXM_FLOPS, 0, 2, kCorner, kCorner}, true, 0, 0, 0, 0},
        ParseCase{"MissingFaceCount", {0}, false, 0, 0, 0, 0},
        ParseCase{"UnknownFlag", {0x4000, 0}, false, 0, 0, 0, 0},
        ParseCase{"TwoFaceWithCount", {HXM_TWO_FACE | HXM_LOST_VERTS, 1}, false, 0, 0, 0, 0},
        ParseCase{"NegativeCount", {0, kNeg}, false, 0, 0, 0, 0},
        ParseCase{"HugeCount", {0, HXMWord(1) << 40}, false, 0, 0, 0, 0},
        ParseCase{"TrailingWord", {0, 0, 7}, false, 0, 0, 0, 0}),
    zel::test::CaseName());

TEST(RecordWords, IntsFloatsAndCornersSurviveTheirWords) {
    EXPECT_EQ(HXMWordInt(HXMIntWord(-5)), -5);
    // Compared exactly, so any rounding on the way through the word would show.
    EXPECT_EQ(HXMWordFloat(HXMFloatWord(-0.1f)), -0.1f);
    DuFace f;
    DuEFace* e = MakeEFace(&f, 2);
    EXPECT_EQ(HXMWordCorner(HXMCornerWord(e)), e);
    EXPECT_EQ(HXMWordCorner(HXMCornerWord(nullptr)), nullptr);
}

// ---- Histories made by a run ----

struct Simplified {
    std::unique_ptr<DuTrans> obj;
    // Takes over the object and simplifies it at once, so a history exists as soon as the
    // constructor returns.
    explicit Simplified(std::unique_ptr<DuTrans> o, int numFaces = 0) : obj(std::move(o)) {
        testmesh::Simplify(*obj, numFaces);
    }
    // The cast is unchecked and relies on the run having left a HXMHistory. The object keeps
    // ownership, so the pointer dies with it or when its history is replaced.
    HXMHistory* History() { return static_cast<HXMHistory*>(obj->GetHistory()); }
};

TEST(HXMHistoryStore, AddRecordRefusesMalformedWords) {
    DuTrans o;
    HXMHistory h(&o);
    // The same undefined flag as in the "UnknownFlag" case; the refused record must not be
    // counted.
    HXMWord bad[] = {0x4000, 0};
    HXMMemStream s{bad, 2, 0};
    EXPECT_THROW(h.AddRecord(s), ErrorX);
    EXPECT_EQ(h.GetMaxPos(), 0);
    HXMWord good[] = {HXM_TWO_FACE};
    HXMMemStream g{good, 1, 0};
    h.AddRecord(g);
    EXPECT_EQ(h.GetMaxPos(), 1);
}

// A copy of the run's history whose records are taken over word for word, with one word changed.
HXMHistory* CopyWithCorruptWord(HXMHistory* src, DuTrans* obj, int record, int word, HXMWord value) {
    // The caller owns the result and must pass it to SetHistory or delete it. It holds records
    // only: until SetHiddenData succeeds, Insert does nothing and returns null.
    HXMHistory* h = new HXMHistory(obj);
    for (int i = 0; i < src->GetMaxPos(); i++) {
        int n;
        const HXMWord* w = src->GetRecord(i, n);
        std::vector<HXMWord> copy(w, w + n);
        // A record of -1 matches no index and so yields an exact copy. Otherwise word must lie
        // inside the chosen record, as it is not checked here.
        if (i == record) copy[size_t(word)] = value;
        HXMMemStream s{copy.data(), n, 0};
        h->AddRecord(s);
    }
    return h;
}

TEST(HXMHistoryStore, ARecordNamingAForeignFaceChangesNothing) {
    Simplified s(testmesh::Grid(5, 5), 10);
    // The live counts and hidden lists handed to the new history below are those of the coarsest
    // level, so the object has to stand there first.
    s.obj->SetPos(0);
    HXMHistory* old = s.History();
    // The first record with a split pair or corner triples gets a reference to a stranger face.
    int record = -1, at = -1;
    for (int i = 0; i < old->GetMaxPos() && record < 0; i++) {
        int n;
        HXMRecordLayout l;
        const HXMWord* w = old->GetRecord(i, n);
        ASSERT_TRUE(HXMParseRecord(w, n, l));
        // With no faces there are no triple words to overwrite, hence the extra test on faceCount.
        // The split word is preferred when both exist.
        if (l.split >= 0 || (l.triples >= 0 && l.faceCount > 0)) {
            record = i;
            at = l.split >= 0 ? l.split : l.triples;
        }
    }
    // Without a hit the copy would stay undamaged and the test would prove nothing.
    ASSERT_GE(record, 0);
    DuFace stranger;
    // The id is within range, so a range check alone would accept it; the store has to compare the
    // face itself.
    stranger.id = 5; // an id of the object, but not its face
    // Order: live vertices and faces, then all vertices and faces, then the number of records.
    HXMHistoryResInfo info{s.obj->GetNumVerts(), s.obj->GetNumFaces(), s.obj->GetMaxVerts(),
                           s.obj->GetMaxFaces(), old->GetMaxPos(),     0};
    // Fetched before SetHistory, which deletes the history that supplies them.
    DuFace* hiddenF = old->GetFirstHiddenFace();
    DuVert* hiddenV = old->GetFirstHiddenVert();
    HXMHistory* bad =
        CopyWithCorruptWord(old, s.obj.get(), record, at, HXMCornerWord(MakeEFace(&stranger, 1)));
    bad->SetHiddenData(info, hiddenF, hiddenV, 0);
    s.obj->SetHistory(bad, true); // the old one goes
    // These records are undamaged; applying them makes the corrupt one the next to be inserted.
    for (int i = 0; i < record; i++)
        bad->Insert();
    // Taken after the good inserts, so the comparison covers the failing one alone.
    const auto before = testmesh::Snapshot(*s.obj);
    EXPECT_THROW(bad->Insert(), ErrorX);
    EXPECT_EQ(bad->GetPos(), record);
    // FirstDifference gives -1 when the snapshots are equal.
    EXPECT_EQ(testmesh::FirstDifference(testmesh::Snapshot(*s.obj), before), -1);
    EXPECT_EQ(CheckMeshMessage(*s.obj, CHECK_ALL), "");
}

TEST(HXMHistoryStore, HiddenDataThatDoesNotMatchTheRecordsIsRefused) {
    Simplified s(testmesh::Torus(6, 4), 8);
    s.obj->SetPos(0);
    HXMHistory* old = s.History();
    // Record -1 changes no word, so only the hidden data can be at fault below.
    HXMHistory* h = CopyWithCorruptWord(old, s.obj.get(), -1, 0, 0);
    HXMHistoryResInfo info{s.obj->GetNumVerts(), s.obj->GetNumFaces(), s.obj->GetMaxVerts(),
                           s.obj->GetMaxFaces(), old->GetMaxPos(),     0};
    // Each wrong set differs from the matching one by a single count: one face too few here, one
    // record too many next.
    HXMHistoryResInfo fewer = info;
    fewer.allFaces--;
    EXPECT_THROW(h->SetHiddenData(fewer, old->GetFirstHiddenFace(), old->GetFirstHiddenVert(), 0), ErrorX);
    HXMHistoryResInfo records = info;
    records.numRecords++;
    EXPECT_THROW(h->SetHiddenData(records, old->GetFirstHiddenFace(), old->GetFirstHiddenVert(), 0), ErrorX);
    EXPECT_EQ(h->Insert(), nullptr); // never set up: nothing happens
    // The same history takes the right data after two refusals, so a refused call must not leave
    // it half set up.
    h->SetHiddenData(info, old->GetFirstHiddenFace(), old->GetFirstHiddenVert(), 0);
    EXPECT_EQ(h->GetMaxPos(), old->GetMaxPos());
    // This copy was never attached to the object, which still owns the old history.
    delete h;
}

TEST(HXMHistoryStore, CropRightKeepsTheCoarserLevelsOnly) {
    Simplified s(testmesh::Torus(8, 6));
    HXMHistory* h = s.History();
    const int maxPos = h->GetMaxPos();
    s.obj->SetPos(maxPos / 2);
    const int faces = s.obj->GetNumFaces();
    // Drops the records above the current position: with 9 records and position 4, records 0 to 3
    // stay and 4 becomes the finest level.
    h->CropRight();
    const auto at = testmesh::Snapshot(*s.obj);
    EXPECT_EQ(h->GetMaxPos(), maxPos / 2);
    // The position is now the finest one, so every face still kept is live.
    EXPECT_EQ(h->GetHiddenFaces(), 0);
    // A request beyond the end is clamped, and the return value tells the position reached.
    EXPECT_EQ(s.obj->SetPos(maxPos), maxPos / 2);
    EXPECT_EQ(s.obj->GetNumFaces(), faces);
    // Going down and up again shows that the kept records can still be undone and reapplied.
    s.obj->SetPos(0);
    EXPECT_EQ(CheckMeshMessage(*s.obj, CHECK_LISTS | CHECK_LINKS), "");
    s.obj->SetPos(maxPos / 2);
    EXPECT_EQ(testmesh::FirstDifference(testmesh::Snapshot(*s.obj), at), -1);
}

TEST(HXMHistoryStore, CropLeftMakesThePositionTheNewCoarsest) {
    Simplified s(testmesh::Grid(6, 6));
    HXMHistory* h = s.History();
    const int maxPos = h->GetMaxPos();
    const int p = maxPos / 3;
    s.obj->SetPos(p);
    const int faces = s.obj->GetNumFaces();
    // The full level is recorded before cropping, then the object returns to p, because CropLeft
    // cuts at the current position.
    s.obj->SetPos(maxPos);
    const auto full = testmesh::Snapshot(*s.obj);
    s.obj->SetPos(p);
    h->CropLeft();
    EXPECT_EQ(h->GetPos(), 0);
    // Positions shift down by p: with maxPos 10 and p 3 the new range is 0 to 7, and new position
    // 7 is the old 10.
    EXPECT_EQ(h->GetMaxPos(), maxPos - p);
    EXPECT_EQ(s.obj->SetPos(0), 0);
    EXPECT_EQ(s.obj->GetNumFaces(), faces);
    s.obj->SetPos(maxPos - p);
    EXPECT_EQ(testmesh::FirstDifference(testmesh::Snapshot(*s.obj), full), -1);
    EXPECT_EQ(CheckMeshMessage(*s.obj, CHECK_ALL), "");
}

TEST(HXMHistoryStore, ACopiedObjectCarriesAnIndependentCopyOfTheHistory) {
    Simplified s(testmesh::TexturedGrid(6, 4));
    // Half way, both live and hidden elements exist, so the copy has to carry both.
    s.obj->SetPos(s.History()->GetMaxPos() / 2);
    DupTrans dup;
    std::unique_ptr<DuTrans> copy(dup.DoCopy(s.obj.get(), {}));
    ASSERT_TRUE(copy && copy->HasHistoryQ());
    EXPECT_EQ(copy->GetHistory()->GetHistoryType(), kHXMHistoryType);
    EXPECT_EQ(testmesh::FirstDifference(testmesh::Snapshot(*copy), testmesh::Snapshot(*s.obj)), -1);
    const int maxPos = copy->GetHistory()->GetMaxPos();
    // The order forces full runs in both directions as well as partial ones, and ends at the level
    // where the copy was made.
    for (int pos : {0, maxPos, 1, maxPos / 2}) {
        copy->SetPos(pos);
        s.obj->SetPos(pos);
        ASSERT_EQ(CheckMeshMessage(*copy, CHECK_ALL), "") << pos;
        EXPECT_EQ(testmesh::FirstDifference(testmesh::Snapshot(*copy), testmesh::Snapshot(*s.obj)), -1)
            << pos;
    }
    // Frees the source with its history, so anything the copy still shared with it would now
    // dangle.
    s.obj.reset(); // the copy does not depend on the source
    copy->SetPos(0);
    EXPECT_EQ(CheckMeshMessage(*copy, CHECK_ALL), "");
}

TEST(HXMHistoryStore, StoredNormalsFollowATransform) {
    Simplified s(testmesh::Torus(8, 5));
    const int maxPos = s.History()->GetMaxPos();
    // At the coarsest level the normals of hidden faces are held by the history, so the transform
    // has to reach them there too.
    s.obj->SetPos(0);
    CTransform t;
    // 1.5707964 is pi/2, a quarter turn about the z axis.
    t.rot = CRotation(FVector(0, 0, 1), 1.5707964f);
    s.obj->ApplyXForm(t);
    s.obj->SetPos(maxPos);
    // At full resolution every face normal is the normal of its (turned) corners again.
    for (DuFace* f = s.obj->GetFaceList(); f; f = f->next) {
        FVector a = s.obj->verts[f->v[0]->id], b = s.obj->verts[f->v[1]->id], c = s.obj->verts[f->v[2]->id];
        FVector n = (b - a) ^ (c - a);
        // The cross product's length is twice the face's area, so it is scaled to 1 before the
        // comparison.
        n = n * (1.0f / n.Length());
        FVector m = s.obj->norms.faceNormals[f->id];
        // The dot product of equal unit vectors is 1. A stored normal (1,0,0) left unturned would
        // be at right angles to the turned face and give 0.
        EXPECT_NEAR(n * m, 1.0f, 1e-4f) << f->id;
    }
}

TEST(HXMHistoryStore, MemoryUsageCountsRecordsJournalAndTables) {
    Simplified s(testmesh::Grid(5, 5));
    HXMHistory* h = s.History();
    // AddMemUsage adds to its arguments, so each measurement starts from fresh zeros.
    double used = 0, reserved = 0, count = 0;
    h->AddMemUsage(used, reserved, count);
    EXPECT_EQ(count, 1.0);
    // At least the record words and the face and vertex tables; the journal of every record
    // (each was applied once, at the end of the run) comes on top.
    double words = 0;
    for (int i = 0; i < h->GetMaxPos(); i++) {
        int n;
        // Called only for the record's length, which arrives in n.
        h->GetRecord(i, n);
        words += n;
    }
    const double floor = words * sizeof(HXMWord) + double(s.obj->GetMaxFaces()) * sizeof(DuFace*) +
                         double(s.obj->GetMaxVerts()) * sizeof(DuVert*);
    EXPECT_GT(used, floor);
    EXPECT_GE(reserved, used);
    s.obj->SetPos(0); // the journals are spent
    double used0 = 0, reserved0 = 0, count0 = 0;
    h->AddMemUsage(used0, reserved0, count0);
    EXPECT_LT(used0, used);
    // Compact may give back reserve but must keep the contents: used stays equal and reserved does
    // not grow.
    h->Compact();
    double used1 = 0, reserved1 = 0, count1 = 0;
    h->AddMemUsage(used1, reserved1, count1);
    EXPECT_EQ(used1, used0);
    EXPECT_LE(reserved1, reserved0);
    // The object's own accounting includes its history.
    double oUsed = 0, oReserved = 0, oCount = 0;
    s.obj->AddMemUsage(oUsed, oReserved, oCount);
    // One for the object and one for its history.
    EXPECT_EQ(oCount, 2.0);
}

} // namespace
