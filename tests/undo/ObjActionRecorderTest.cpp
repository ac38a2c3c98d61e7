// The mesh-edit recorder: every value member as a table row (set, append by count and by -1,
// several edits of one entry), the weight and nested-undo members, the structural members with the
// mesh checked after each undo and redo, expunging, SetPos, recording switched off, the follow-ups
// by channel, Flush, memory, and the holder's disposal of records held out of the mesh.

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "platform/core/mesh/MeshTopology.h"
#include "platform/core/mesh/VirtHistory.h"
#include "tests/undo/SelectionScene.h"
#include "undo/Kst3IdUndo.h"
#include "undo/ObjActionRecorderImpl.h"
#include "undo/VertSelImpl.h"

namespace zel::test {
namespace {

// ---- value members ----------------------------------------------------------------------------------

void Flat(std::vector<double>& out, const FPoint& p) {
    // Edits a small mesh through ObjActionRecorderImpl and compares the mesh before the edit,
    // after it, after Undo and after Redo. The value members share one set of tests driven by
    // ValueRow, which flattens any array to doubles with Flat. The structural members are compared
    // by MeshShot, a picture of lists, links and counts. Later tests watch what a recording does
    // besides the edit: cached state it makes stale, memory it reports, and records it keeps out
    // of the mesh. A recorder is tied to its object by Init before any member is called.
    out.insert(out.end(), {p.x, p.y});
}
void Flat(std::vector<double>& out, const FVector& p) {
    out.insert(out.end(), {p.x, p.y, p.z});
}
void Flat(std::vector<double>& out, const IVector& p) {
    out.insert(out.end(), {double(p.x), double(p.y), double(p.z)});
}
// A double holds every 32-bit integer exactly, so flattening loses nothing and equal vectors mean
// equal entries.
void Flat(std::vector<double>& out, uint32_t v) {
    out.push_back(double(v));
}
void Flat(std::vector<double>& out, float v) {
    out.push_back(v);
}

// One value member: how to fill its array with entries 1..4, read it flat, and call the member with
// the k-th test value.
struct ValueRow {
    const char* name;
    // Must leave exactly four entries, as the tests use index 4 as the count and index 9 as out of
    // range.
    std::function<void(DuTrans*)> fill;
    std::function<std::vector<double>(DuTrans*)> read;
    // The index is passed on untouched, so a test can also send -1 or an index outside the
    // entries; k picks the value to write.
    std::function<void(ObjActionRecorderImpl&, int index, int k)> set;
    // A function and not a stored mask: it is called inside the tests, after SetUp has initialised
    // the selection, while the table is built before any SetUp runs.
    std::function<ObjMask()> channel;
};

std::ostream& operator<<(std::ostream& os, const ValueRow& r) {
    return os << r.name;
}

// Makes a row for a member that takes its value by const reference. The lambdas capture the
// function and member pointers by copy, so the row stays usable after this call returns.
template <class V>
ValueRow Row(const char* name, TAry<V>& (*array)(DuTrans*), V (*value)(int),
             void (ObjActionRecorderImpl::*member)(int, const V&), ObjMask (*channel)()) {
    return ValueRow{name,
                    [=](DuTrans* o) {
                        TAry<V>& a = array(o);
                        // The grid arrives with vertices of its own, so old entries are removed
                        // first to make the four test values the whole array.
                        a.Empty();
                        for (int k = 1; k <= 4; ++k)
                            a.Add(value(k));
                    },
                    [=](DuTrans* o) {
                        std::vector<double> out;
                        for (const V& v : array(o))
                            Flat(out, v);
                        return out;
                    },
                    [=](ObjActionRecorderImpl& rec, int i, int k) { (rec.*member)(i, value(k)); }, channel};
}

// The two members taking int and float pass by value.
template <class V, class P>
ValueRow RowByValue(const char* name, TAry<V>& (*array)(DuTrans*), V (*value)(int),
                    void (ObjActionRecorderImpl::*member)(int, P), ObjMask (*channel)()) {
    // The member's parameter type does not fit Row, so a null pointer stands in for it. The set
    // function Row builds around that pointer must not be called and is replaced on the next line.
    ValueRow r = Row<V>(name, array, value, nullptr, channel);
    r.set = [=](ObjActionRecorderImpl& rec, int i, int k) { (rec.*member)(i, P(value(k))); };
    return r;
}

// The components of one value differ, so a mix-up between x and y would show in the flat
// comparison.
FPoint PointOf(int k) {
    return FPoint(float(k), float(k) + 0.5f);
}
FVector VecOf(int k) {
    return FVector(float(k), float(k) + 0.5f, float(k) + 0.25f);
}
IVector IVecOf(int k) {
    return IVector(k, k + 1, k + 2);
}
// Ids are ten times k, so an id cannot be confused with the index or with k itself.
uint32_t IdOf(int k) {
    return uint32_t(10 * k);
}
// Entries 1 to 4 become 0.5, 1, 1.5 and 2; the seventh test value is 3.5.
float WeightOf(int k) {
    return float(k) * 0.5f;
}

TAry<FPoint>& TxtCoords(DuTrans* o) {
    return o->tcoords;
}
TAry<uint32_t>& SmoothIds(DuTrans* o) {
    return o->norms.smoothIds;
}
TAry<uint32_t>& MatIds(DuTrans* o) {
    return o->parts.faceParts;
}
TAry<IVector>& TxtIdx(DuTrans* o) {
    return o->tcIdx;
}
TAry<IVector>& NormIdx(DuTrans* o) {
    return o->norms.normIdx;
}
TAry<FVector>& FaceColors(DuTrans* o) {
    return o->faceColors;
}
TAry<FVector>& VertColors(DuTrans* o) {
    return o->vertColors;
}
TAry<FVector>& Coords(DuTrans* o) {
    return o->verts;
}
// Gives the stored array itself, so whoever fills it must call SelChanged afterwards, as SetUp
// does.
TAry<float>& Weights(DuTrans* o) {
    return GetVertSel(o)->GetWeightsRaw();
}

ObjMask TxtCoordsChannel() {
    return OBJ_TEXTURE_COORDS;
}
ObjMask NormalsChannel() {
    return OBJ_NORMALS;
}
ObjMask MaterialsChannel() {
    return OBJ_MATERIALS;
}
ObjMask ColorsChannel() {
    return OBJ_COLORS;
}
ObjMask GeometryChannel() {
    return OBJ_GEOMETRY;
}

class RecorderValues : public ::testing::TestWithParam<ValueRow> {
protected:
    void SetUp() override {
        InitSelectionOnce();
        obj = MakeGrid(1, 1); // four vertices: the weights 0.5..2 are valid
        GetParam().fill(O());
        // The weights row has just been written behind the selection's back, so the selection is
        // told before anything reads it.
        GetVertSel(O())->SelChanged();
        // The recorder is attached only after the fill, so the four starting entries are not part
        // of any recording.
        rec.Init(O());
        original = GetParam().read(O());
    }
    DuTrans* O() { return obj.get(); }
    std::vector<double> Read() { return GetParam().read(O()); }

    std::unique_ptr<DuTrans> obj;
    ObjActionRecorderImpl rec;
    std::vector<double> original;
};

TEST_P(RecorderValues, SetIsUndoneAndRedone) {
    // Entry 2 holds the third value, so writing the seventh is a real change in every row; for
    // weights it goes from 1.5 to 3.5.
    GetParam().set(rec, 2, 7);
    const std::vector<double> changed = Read();
    EXPECT_NE(changed, original);
    // An index below the count replaces an entry and must not lengthen the array.
    EXPECT_EQ(changed.size(), original.size());
    EXPECT_EQ(rec.NumActions(), 1);
    EXPECT_EQ(rec.GetChannels(), GetParam().channel());
    rec.Undo();
    EXPECT_EQ(Read(), original);
    rec.Undo(); // not done: nothing
    EXPECT_EQ(Read(), original);
    rec.Redo();
    EXPECT_EQ(Read(), changed);
}

TEST_P(RecorderValues, AppendByCountAndByMinusOne) {
    GetParam().set(rec, 4, 7);  // the count: appends
    GetParam().set(rec, -1, 8); // appends
    const std::vector<double> changed = Read();
    ASSERT_GT(changed.size(), original.size());
    // The number of doubles one entry takes up. Four vectors flatten to 12 numbers, so one entry
    // is 3, and two appended entries must give 18.
    const size_t per = original.size() / 4;
    EXPECT_EQ(changed.size(), original.size() + 2 * per);
    rec.Undo();
    EXPECT_EQ(Read(), original);
    rec.Redo();
    EXPECT_EQ(Read(), changed); // the appended values come back in their order
}

TEST_P(RecorderValues, SeveralEditsOfOneEntryEndAtTheFirstValue) {
    GetParam().set(rec, 1, 5);
    GetParam().set(rec, 1, 6);
    GetParam().set(rec, 1, 7);
    const std::vector<double> changed = Read();
    // Edits of the same entry are not merged; each one keeps its own old value. Entry 1 goes from
    // value 2 to 5, 6 and 7, so undo has to run backwards: restoring the old values 2, 5, 6 in
    // recording order would end at 6.
    EXPECT_EQ(rec.NumActions(), 3);
    rec.Undo();
    EXPECT_EQ(Read(), original);
    rec.Redo();
    EXPECT_EQ(Read(), changed);
}

TEST_P(RecorderValues, IndexOutsideTheEntriesChangesNothing) {
    // With four entries the accepted indices run from -1 to 4. Both 9 and -2 must neither edit the
    // array nor leave an action behind.
    GetParam().set(rec, 9, 7);
    GetParam().set(rec, -2, 7);
    EXPECT_EQ(Read(), original);
    EXPECT_EQ(rec.NumActions(), 0);
}

TEST_P(RecorderValues, NotRecordingStillEdits) {
    // The switch governs the recording, not the edit: the array changes, but there is nothing to
    // undo and no channel is reported.
    rec.recording = false;
    GetParam().set(rec, 2, 7);
    EXPECT_NE(Read(), original);
    EXPECT_EQ(rec.NumActions(), 0);
    EXPECT_EQ(rec.GetChannels(), OBJ_NONE);
}

ObjMask VertSelChannel() {
    return GetVertSelChannel();
}

// Where the array's element type and the member's parameter type differ, both are spelled out: the
// two id arrays hold uint32_t while their members take int.
INSTANTIATE_TEST_SUITE_P(
    Members, RecorderValues,
    ::testing::Values(Row<FPoint>("AddOrSetTxtCoord", &TxtCoords, &PointOf,
                                  &ObjActionRecorderImpl::AddOrSetTxtCoord, &TxtCoordsChannel),
                      RowByValue<uint32_t, int>("AddOrSetSmoothID", &SmoothIds, &IdOf,
                                                &ObjActionRecorderImpl::AddOrSetSmoothID, &NormalsChannel),
                      RowByValue<uint32_t, int>("AddOrSetMatID", &MatIds, &IdOf,
                                                &ObjActionRecorderImpl::AddOrSetMatID, &MaterialsChannel),
                      Row<IVector>("AddOrSetTxtCoordIdx", &TxtIdx, &IVecOf,
                                   &ObjActionRecorderImpl::AddOrSetTxtCoordIdx, &TxtCoordsChannel),
                      Row<IVector>("AddOrSetNormIdx", &NormIdx, &IVecOf,
                                   &ObjActionRecorderImpl::AddOrSetNormIdx, &NormalsChannel),
                      Row<FVector>("AddOrSetFColor", &FaceColors, &VecOf,
                                   &ObjActionRecorderImpl::AddOrSetFColor, &ColorsChannel),
                      Row<FVector>("AddOrSetColor", &VertColors, &VecOf,
                                   &ObjActionRecorderImpl::AddOrSetColor, &ColorsChannel),
                      Row<FVector>("AddOrSetCoord", &Coords, &VecOf, &ObjActionRecorderImpl::AddOrSetCoord,
                                   &GeometryChannel),
                      RowByValue<float, float>("AddOrSetWeight", &Weights, &WeightOf,
                                               &ObjActionRecorderImpl::AddOrSetWeight, &VertSelChannel)),
    [](const ::testing::TestParamInfo<ValueRow>& i) { return std::string(i.param.name); });

// ---- a recorder over the 2 x 2 grid -----------------------------------------------------------------

// What the mesh shows: list order with flags, vertices and slots of every live face, the vertex
// list, the counts.
struct MeshShot {
    // Eight numbers for each face: id, flags, and a vertex id and slot code for each of the three
    // corners. The intact 2 x 2 grid thus gives 64.
    std::vector<long long> faces;
    std::vector<int> verts;
    int numFaces = 0, numVerts = 0;
    bool operator==(const MeshShot&) const = default;
};

// Packs a face id and a corner into one number. A corner is 0 to 2, so multiplying by 4 keeps the
// codes apart: corner 1 of face 6 is 25. An empty slot gives -1, which no real corner can produce.
long long SlotCode(const DuEFace* e) {
    if (!e) return -1;
    return (long long)(FaceOf(e)->id) * 4 + CornerOf(e);
}

MeshShot Shot(DuTrans* o) {
    MeshShot s;
    for (DuFace* f = o->GetFaceList(); f; f = f->next) {
        s.faces.push_back(f->id);
        s.faces.push_back(f->flags);
        for (int c = 0; c < 3; ++c) {
            // A corner may have no vertex, which is recorded as -1 so that such a face can still
            // be compared.
            s.faces.push_back(f->v[c] ? f->v[c]->id : -1);
            s.faces.push_back(SlotCode(f->n[c]));
        }
    }
    for (DuVert* v = o->GetVertList(); v; v = v->next)
        s.verts.push_back(v->id);
    // The counts are asked of the object and not derived from the lists walked above, so a counter
    // that drifts away from its list makes two shots differ.
    s.numFaces = o->GetNumFaces();
    s.numVerts = o->GetNumVerts();
    return s;
}

// Counts face and vertex records still in use, including those taken out of the mesh lists and
// merely held for undo. The live counts cannot show whether such a record was given back; this
// number can.
int RecordsInUse(DuTrans* o) {
    int n = 0;
    o->ForEachFaceRecord([&](DuFace*) { ++n; });
    o->ForEachVertRecord([&](DuVert*) { ++n; });
    return n;
}

class RecorderTest : public ::testing::Test {
public:
    // Public because the row lambdas and NewSheetFace reach the object from outside the fixture.
    DuTrans* O() { return obj.get(); }

protected:
    void SetUp() override {
        InitSelectionOnce();
        obj = MakeGrid(2, 2);
        rec.Init(O());
    }
    // The vertex corner of face `id` that holds vertex `v`.
    DuEFace* Corner(int id, int v) {
        // Expects an existing face with all three vertices set. If the face does not hold vertex
        // v, the result is null.
        DuFace* f = FaceById(O(), id);
        for (int c = 0; c < 3; ++c)
            if (f->v[c]->id == v) return MakeEFace(f, c);
        return nullptr;
    }

    std::unique_ptr<DuTrans> obj;
    ObjActionRecorderImpl rec;
};

// One structural recording: what it does through the recorder.
struct StructRow {
    const char* name;
    std::function<void(RecorderTest&, ObjActionRecorderImpl&)> record;
};

std::ostream& operator<<(std::ostream& os, const StructRow& r) {
    return os << r.name;
}

class RecorderStructure : public RecorderTest, public ::testing::WithParamInterface<StructRow> {
public:
    // Opens the protected Corner to the row lambdas, which are not members of the fixture.
    DuEFace* CornerOfVert(int id, int v) { return Corner(id, v); }
};

// A new face over vertices 4, 8, 5 (a sheet on face 6; vertex 4 at corner 0), for the corner edits,
// which take the new corners from faces that are not in the cycle yet.
DuFace* NewSheetFace(RecorderStructure& t, ObjActionRecorderImpl& rec) {
    DuFace* nf = rec.AddNewFace(0, -1);
    DuFace* f6 = FaceById(t.O(), 6);
    // The vertices are set directly on the face and not through the recorder. Redo must still
    // bring them back, which works because undo takes the same face record out of the mesh and
    // keeps it. Exchanging the last two corners gives the sheet the opposite winding to face 6.
    nf->setverts(f6->v[0], f6->v[2], f6->v[1]);
    return nf;
}

TEST_P(RecorderStructure, UndoRestoresTheMeshAndRedoTheEdit) {
    const MeshShot before = Shot(O());
    ASSERT_TRUE(O()->Invariant(false)) << O()->InvariantMessage(false);
    GetParam().record(*this, rec);
    const MeshShot after = Shot(O());
    // Guards the test itself: an edit that changed nothing would pass every later comparison.
    EXPECT_FALSE(after == before);
    EXPECT_TRUE(rec.GetChannels().AnyQ(OBJ_TOPOLOGY));
    // The second round starts from the state Redo left, so a redo that restores the mesh but
    // spoils the recording is caught as well.
    for (int round = 0; round < 2; ++round) {
        rec.Undo();
        EXPECT_TRUE(Shot(O()) == before) << "round " << round;
        EXPECT_TRUE(O()->Invariant(false)) << O()->InvariantMessage(false);
        rec.Redo();
        EXPECT_TRUE(Shot(O()) == after) << "round " << round;
    }
}

INSTANTIATE_TEST_SUITE_P(
    Members, RecorderStructure,
    ::testing::Values(
        StructRow{"AddNewVert", [](RecorderTest&, ObjActionRecorderImpl& r) { r.AddNewVert(0, -1); }},
        StructRow{"AddNewFace", [](RecorderTest&, ObjActionRecorderImpl& r) { r.AddNewFace(0, -1); }},
        StructRow{"ReplaceCorner2",
                  [](RecorderTest& fixture, ObjActionRecorderImpl& r) {
                      // Valid because only the RecorderStructure test runs these rows and it
                      // passes itself as the fixture.
                      auto& s = static_cast<RecorderStructure&>(fixture);
                      DuFace* nf = NewSheetFace(s, r);
                      // Corner 0 of the new face lies on vertex 4, the same vertex as the corner
                      // it replaces, so the edit stays within the corners around one vertex.
                      r.ReplaceCorner(s.CornerOfVert(6, 4), MakeEFace(nf, 0));
                  }},
        StructRow{"ReplaceCorner3",
                  [](RecorderTest& fixture, ObjActionRecorderImpl& r) {
                      auto& s = static_cast<RecorderStructure&>(fixture);
                      DuFace* nf = NewSheetFace(s, r);
                      DuFace* ng = NewSheetFace(s, r);
                      // The longer forms take one new face for each added corner, so no corner is
                      // used twice.
                      r.ReplaceCorner(s.CornerOfVert(6, 4), MakeEFace(nf, 0), MakeEFace(ng, 0));
                  }},
        StructRow{"InsertAfter2",
                  [](RecorderTest& fixture, ObjActionRecorderImpl& r) {
                      auto& s = static_cast<RecorderStructure&>(fixture);
                      DuFace* nf = NewSheetFace(s, r);
                      r.InsertAfter(s.CornerOfVert(6, 4), MakeEFace(nf, 0));
                  }},
        StructRow{"InsertAfter3",
                  [](RecorderTest& fixture, ObjActionRecorderImpl& r) {
                      auto& s = static_cast<RecorderStructure&>(fixture);
                      DuFace* nf = NewSheetFace(s, r);
                      DuFace* ng = NewSheetFace(s, r);
                      r.InsertAfter(s.CornerOfVert(6, 4), MakeEFace(nf, 0), MakeEFace(ng, 0));
                  }},
        StructRow{"InsertAfter4",
                  [](RecorderTest& fixture, ObjActionRecorderImpl& r) {
                      auto& s = static_cast<RecorderStructure&>(fixture);
                      DuFace* nf = NewSheetFace(s, r);
                      DuFace* ng = NewSheetFace(s, r);
                      DuFace* nh = NewSheetFace(s, r);
                      r.InsertAfter(s.CornerOfVert(6, 4), MakeEFace(nf, 0), MakeEFace(ng, 0),
                                    MakeEFace(nh, 0));
                  }},
        StructRow{"ExpungeFaces",
                  [](RecorderTest& fixture, ObjActionRecorderImpl& r) {
                      // The flags are set after the test took its first shot, which includes face
                      // flags. Undo must therefore bring the faces back without the bit, or the
                      // shots would differ.
                      PutFlag(fixture.O(), 2, FACE_SELECTED, true);
                      PutFlag(fixture.O(), 3, FACE_SELECTED, true);
                      r.ExpungeFaces(FACE_SELECTED);
                  }}),
    [](const ::testing::TestParamInfo<StructRow>& i) { return std::string(i.param.name); });

TEST_F(RecorderTest, ExpungeOfAdjacentFacesRestoresTheListOrderWithTheBitsCleared) {
    // Faces 2 and 3 are neighbours in the list, so putting one back in its place depends on the
    // other being handled in the right order; face 7 tests the end of the list.
    PutFlag(O(), 2, FACE_SELECTED, true);
    PutFlag(O(), 3, FACE_SELECTED, true);
    PutFlag(O(), 7, FACE_SELECTED, true);
    const uint32_t other = FACE_FLAG_1;
    PutFlag(O(), 3, int(other), true);
    std::vector<int> order;
    for (DuFace* f = O()->GetFaceList(); f; f = f->next)
        order.push_back(f->id);
    rec.ExpungeFaces(FACE_SELECTED);
    std::vector<int> left;
    for (DuFace* f = O()->GetFaceList(); f; f = f->next)
        left.push_back(f->id);
    EXPECT_EQ(left, (std::vector<int>{0, 1, 4, 5, 6}));
    EXPECT_EQ(O()->GetNumFaces(), 5);
    rec.Undo();
    std::vector<int> back;
    for (DuFace* f = O()->GetFaceList(); f; f = f->next)
        back.push_back(f->id);
    EXPECT_EQ(back, order);
    EXPECT_EQ(O()->GetNumFaces(), 8);
    EXPECT_EQ(FacesWith(O(), FACE_SELECTED), std::vector<int>());
    EXPECT_EQ(FacesWith(O(), int(other)), std::vector<int>{3}); // only the expunged bits go
}

TEST_F(RecorderTest, ExpungeNotRecordingReleasesTheFaces) {
    const int inUse = RecordsInUse(O());
    PutFlag(O(), 2, FACE_SELECTED, true);
    rec.recording = false;
    rec.ExpungeFaces(FACE_SELECTED);
    EXPECT_EQ(O()->GetNumFaces(), 7);
    EXPECT_EQ(rec.NumActions(), 0);
    // Without a recording nothing needs the expunged face any more, so its record is given back at
    // once and one fewer is in use.
    EXPECT_EQ(RecordsInUse(O()), inUse - 1);
}

// A history of three steps that only counts its position.
class CountingHistory final : public VirtHistory {
public:
    uint32_t GetHistoryType() const override { return 0x636e7420; }
    int GetPos() const override { return pos_; }
    int GetMaxPos() const override { return 3; }
    // Moves the position and touches no mesh, so the test sees only how far the recorder steps the
    // object.
    DuEFace* Insert() override {
        ++pos_;
        return nullptr;
    }
    void Remove() override { --pos_; }
    VirtHistory* Clone(DuFace* const*, DuVert* const*, void*, DuTrans*) override { return nullptr; }
    int GetHiddenFaces() const override { return 0; }
    DuFace* GetFirstHiddenFace() const override { return nullptr; }
    int GetHiddenVerts() const override { return 0; }
    DuVert* GetFirstHiddenVert() const override { return nullptr; }

private:
    int pos_ = 0;
};

TEST_F(RecorderTest, SetPosRecordsOnlyAMove) {
    rec.SetPos(2); // no history: the position stays 0
    EXPECT_EQ(rec.NumActions(), 0);
    CountingHistory h;
    // The history lives on the stack, so the object is told not to own it; the tests that pass a
    // new one say true.
    O()->SetHistory(&h, false);
    rec.SetPos(0); // already there
    EXPECT_EQ(rec.NumActions(), 0);
    rec.SetPos(2);
    ASSERT_EQ(rec.NumActions(), 1);
    // A move is reported as both channels, although this history changes no face.
    EXPECT_EQ(rec.GetChannels(), OBJ_TOPOLOGY | OBJ_RESOLUTION);
    rec.Undo();
    EXPECT_EQ(O()->GetPos(), 0);
    rec.Redo();
    EXPECT_EQ(O()->GetPos(), 2);
    rec.Undo();
    // Detaches the history before it goes out of scope, as the fixture's object lives longer and
    // would be left with a dangling pointer.
    O()->SetHistory(nullptr, false);
}

// Appending an entry of the array itself: the value is taken before the array grows and moves.
TEST_F(RecorderTest, AppendingAnEntryOfTheSameArrayKeepsItsValue) {
    TAry<FVector>& verts = O()->verts;
    verts.Compact(); // full: the next append moves the array
    const int n = verts.Count();
    const FVector first = verts[0];
    // The argument refers into the very array that is about to grow. If the recorder read it after
    // the move, it would read released storage.
    for (int k = 0; k < 3; ++k)
        rec.AddOrSetCoord(-1, verts[0]);
    ASSERT_EQ(verts.Count(), n + 3);
    for (int k = 0; k < 3; ++k)
        EXPECT_EQ(verts[n + k], first);
    rec.Undo();
    EXPECT_EQ(verts.Count(), n);
    rec.Redo();
    // Redo must append the saved value, since after undo the array no longer holds it.
    EXPECT_EQ(verts[n + 2], first);
}

TEST_F(RecorderTest, AddWeightAppendsWithoutValidating) {
    SetWeights(O(), {}); // empty, so validation would keep nothing
    rec.AddWeight(0.5f);
    rec.AddWeight(0.25f);
    EXPECT_EQ(RawWeights(O()), (std::vector<float>{0.5f, 0.25f}));
    EXPECT_EQ(rec.GetChannels(), GetVertSelChannel());
    rec.Undo();
    EXPECT_TRUE(RawWeights(O()).empty());
    rec.Redo();
    EXPECT_EQ(RawWeights(O()), (std::vector<float>{0.5f, 0.25f}));
}

TEST_F(RecorderTest, NestedUndoRunsWithoutNoticesAndIsHeldByReference) {
    O()->sceneId = 0x1111111122222222ull;
    {
        refptr<ObjUndo> ids(CreateKst3ObjIdUndo(nullptr));
        DuTrans* objs[1] = {O()};
        ids->AddObjs(objs, 1);
        // Changed only after AddObjs has captured the old id, so the nested record has a
        // difference to restore.
        O()->sceneId = 0x3333333344444444ull;
        // The local reference ends with this block, so the Undo and Redo below depend on the
        // recorder holding one of its own.
        rec.AddUndo(ids.get());
        rec.AddUndo(nullptr); // ignored
    }
    ASSERT_EQ(rec.NumActions(), 1);
    EXPECT_EQ(rec.GetChannels(), OBJ_KST3_ID_OBJECT);
    rec.Undo();
    EXPECT_EQ(O()->sceneId, 0x1111111122222222ull);
    rec.Redo();
    EXPECT_EQ(O()->sceneId, 0x3333333344444444ull);
}

TEST_F(RecorderTest, CreateActionRecordsEvenWhenNotRecording) {
    SetWeights(O(), {1, 1, 1, 1, 1, 1, 1, 1, 1});
    rec.recording = false;
    // The resize from 9 to 11 weights is recorded by the object through the recorder it is given.
    // That path ignores the recording switch, while the coordinate edit below obeys it.
    O()->SetNumVertProps(11, true, &rec); // the weights' resize is made in place
    EXPECT_EQ(rec.NumActions(), 1);
    EXPECT_EQ(rec.GetChannels(), GetVertSelChannel());
    rec.AddOrSetCoord(0, FVector(5, 5, 5)); // kept by nobody
    EXPECT_EQ(rec.NumActions(), 1);
}

// ---- follow-ups ---------------------------------------------------------------------------------

struct FollowUpRow {
    const char* name;
    std::function<void(ObjActionRecorderImpl&, DuTrans*)> record;
    bool boxStale;       // OBJ_GEOMETRY or OBJ_TOPOLOGY
    bool selectionStale; // OBJ_TOPOLOGY (through the aggregates) or "Vertex Selection"
};

std::ostream& operator<<(std::ostream& os, const FollowUpRow& r) {
    return os << r.name;
}

class RecorderFollowUps : public RecorderTest, public ::testing::WithParamInterface<FollowUpRow> {};

TEST_P(RecorderFollowUps, ByChannelAfterUndoAndRedo) {
    SetWeights(O(), {1, 0, 0, 0, 0, 0, 0, 0, 0});
    GetParam().record(rec, O());
    auto* vs = static_cast<VertSelImpl*>(GetVertSel(O()));
    for (int step = 0; step < 2; ++step) {
        // Both caches are refreshed before each step, because the edit itself may already have
        // made them stale. Whatever is stale afterwards was caused by this Undo or Redo alone.
        O()->GetBBox();
        vs->UpdateFaceFlags();
        ASSERT_TRUE(O()->bboxValid);
        // ValidQ is reached through the implementation class, which is why the selection is cast
        // above.
        ASSERT_TRUE(vs->ValidQ());
        if (step == 0)
            rec.Undo();
        else
            rec.Redo();
        EXPECT_EQ(!O()->bboxValid, GetParam().boxStale) << "step " << step;
        EXPECT_EQ(!vs->ValidQ(), GetParam().selectionStale) << "step " << step;
    }
}

INSTANTIATE_TEST_SUITE_P(
    Channels, RecorderFollowUps,
    ::testing::Values(
        FollowUpRow{"Geometry",
                    [](ObjActionRecorderImpl& r, DuTrans*) { r.AddOrSetCoord(1, FVector(2, 2, 2)); }, true,
                    false},
        FollowUpRow{"Topology", [](ObjActionRecorderImpl& r, DuTrans*) { r.AddNewVert(0, -1); }, true, true},
        FollowUpRow{"VertexSelection", [](ObjActionRecorderImpl& r, DuTrans*) { r.AddOrSetWeight(1, 0.5f); },
                    false, true},
        FollowUpRow{"ColorsOnly",
                    [](ObjActionRecorderImpl& r, DuTrans* o) {
                        // Sized directly and not through the recorder, so that index 1 exists. On
                        // an empty array it would lie past the count, and the edit would record
                        // nothing.
                        o->faceColors.SetCount(8);
                        r.AddOrSetFColor(1, FVector(1, 0, 0));
                    },
                    false, false}),
    [](const ::testing::TestParamInfo<FollowUpRow>& i) { return std::string(i.param.name); });

// ---- Flush, memory, disposal ----------------------------------------------------------------------

TEST_F(RecorderTest, FlushReturnsToTheInitialStateKeepingObjAndRecording) {
    rec.AddOrSetCoord(0, FVector(3, 3, 3));
    rec.AddNewVert(0, -1);
    // Leaves the recorder in the undone state, so that DoneQ being true below shows that Flush
    // reset it.
    rec.Undo();
    // Switched away from its default so that the later check can tell a kept setting from a reset
    // one.
    rec.recording = false;
    rec.Flush();
    EXPECT_EQ(rec.NumActions(), 0);
    EXPECT_TRUE(rec.DoneQ());
    EXPECT_EQ(rec.GetChannels(), OBJ_NONE);
    EXPECT_EQ(rec.GetObj(), O());
    EXPECT_FALSE(rec.recording);
    // No action is left alive in the arena once the list is emptied.
    EXPECT_EQ(rec.GetArena().LiveCount(), 0);
}

TEST_F(RecorderTest, MemoryCountsTheArenaTheListAndTheActions) {
    double u0 = 0, a0 = 0, b0 = 0;
    rec.AddMemUsage(u0, a0, b0);
    PutFlag(O(), 2, FACE_SELECTED, true);
    rec.ExpungeFaces(FACE_SELECTED);
    double used = 0, allocated = 0, blocks = 0;
    // The call adds to its arguments, so they start at zero.
    rec.AddMemUsage(used, allocated, blocks);
    double au = 0, aa = 0, ab = 0;
    rec.GetArena().AddMemUsage(au, aa, ab);
    // The arena, the one-entry list (a pointer per slot) and the action's two one-entry lists.
    const double list = double(sizeof(ObjAction*));
    // One face is expunged, so the action keeps two lists of one face pointer each. With 8-byte
    // pointers that is at least 24 bytes on top of the arena's own figure, counting the action
    // list's single slot.
    EXPECT_GE(used, au + list + 2 * sizeof(DuFace*));
    // One block for the action list and one for each of the action's two face lists.
    EXPECT_EQ(blocks, ab + 1 + 2);
}

struct DisposeRow {
    const char* name;
    bool undoFirst;  // the recording is undone before it is dropped
    int recordsBack; // records given back to the pools by DisposeActions
};

std::ostream& operator<<(std::ostream& os, const DisposeRow& r) {
    return os << r.name;
}

class RecorderDisposal : public RecorderTest, public ::testing::WithParamInterface<DisposeRow> {};

// One new vertex, one new face, two expunged faces: undone, the two new records are out of the mesh;
// done, the two expunged faces are.
TEST_P(RecorderDisposal, GivesRecordsBackByTheDoneStateOnlyWhenAsked) {
    const int start = RecordsInUse(O());
    rec.AddNewVert(0, -1);
    rec.AddNewFace(0, -1);
    PutFlag(O(), 2, FACE_SELECTED, true);
    PutFlag(O(), 3, FACE_SELECTED, true);
    rec.ExpungeFaces(FACE_SELECTED);
    if (GetParam().undoFirst) rec.Undo();
    rec.Flush();
    // The new vertex and the new face add two records. The expunged faces remain in use although
    // they left the mesh, so the sum is the same in both rows.
    EXPECT_EQ(RecordsInUse(O()), start + 2) << "Flush gives nothing back";
    // Record again and drop the recording through the holder's operation.
    ObjActionRecorderImpl again;
    again.Init(O());
    const int mid = RecordsInUse(O());
    again.AddNewVert(0, -1);
    again.AddNewFace(0, -1);
    // Other faces than before, since in the Done row faces 2 and 3 have already left the mesh.
    PutFlag(O(), 4, FACE_SELECTED, true);
    PutFlag(O(), 5, FACE_SELECTED, true);
    again.ExpungeFaces(FACE_SELECTED);
    if (GetParam().undoFirst) again.Undo();
    again.DisposeActions();
    // When done, the two expunged faces go back; when undone, the new vertex and the new face do.
    // In each state it is the pair the mesh no longer holds, so the total returns to mid: two
    // added, two given back.
    EXPECT_EQ(RecordsInUse(O()), mid + 2 - GetParam().recordsBack);
    EXPECT_EQ(again.NumActions(), 0);
}

// Both rows expect 2 because the recording adds two records and expunges two; changing one of
// those edits would make the numbers differ.
INSTANTIATE_TEST_SUITE_P(States, RecorderDisposal,
                         ::testing::Values(DisposeRow{"Done", false, 2}, DisposeRow{"Undone", true, 2}),
                         [](const ::testing::TestParamInfo<DisposeRow>& i) {
                             return std::string(i.param.name);
                         });

TEST_F(RecorderTest, DestructorGivesNothingBack) {
    const int start = RecordsInUse(O());
    {
        ObjActionRecorderImpl local;
        local.Init(O());
        local.AddNewFace(0, -1);
        // Takes the new face out of the mesh, leaving its record held by the recording alone.
        local.Undo();
    }
    // The record is still counted after the recorder is gone, so releasing it takes an explicit
    // DisposeActions call while the recording still exists.
    EXPECT_EQ(RecordsInUse(O()), start + 1);
}

} // namespace
} // namespace zel::test
