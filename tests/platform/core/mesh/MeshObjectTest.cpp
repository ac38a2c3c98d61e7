// Objects: flag-bit allocation, the aggregate table and the hooks the core calls, copies, shrinking,
// the history position, and repairs.

#include "MeshShapes.h"
#include "MeshTestUtil.h"

#include "platform/core/ErrorX.h"
#include "platform/core/mesh/DuShrink.h"
#include "platform/core/mesh/HistMaxPos.h"
#include "platform/core/mesh/MeshCheck.h"
#include "platform/core/mesh/MeshCopy.h"
#include "platform/core/mesh/MeshTopology.h"
#include "platform/core/mesh/VirtHistory.h"
#include "tests/support/CaseNames.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

using namespace zel;

namespace {

// ---- Flag bits ----

TEST(MeshFlags, AllocationSkipsFixedBitsAndGivesBack) {
    auto o = meshtest::Build(meshtest::Grid(2, 2));
    // The loop has no other exit than the exception, so it keeps asking until the object has no
    // face bit left. Each new bit is tested against the sum of the earlier ones before it is added
    // to that sum.
    uint32_t all = 0;
    std::vector<uint32_t> got;
    for (;;) {
        uint32_t m;
        try {
            m = o->AllocFaceFlag(1);
        } catch (const ErrorX& e) {
            EXPECT_EQ(std::string(e.what()), "Out of face flags");
            break;
        }
        EXPECT_EQ(m & uint32_t(FACE_FIXED_FLAGS), 0u);
        EXPECT_EQ(m & all, 0u) << "bit handed out twice";
        all |= m;
        got.push_back(m);
    }
    // OR-ing the collected bits into the used mask must change nothing. That holds only if each
    // bit handed out is also recorded as used by the object.
    EXPECT_EQ(all | uint32_t(FACE_FIXED_FLAGS) | o->UsedFaceFlags(), o->UsedFaceFlags());
    // Given back, the bit is handed out again; set bits are cleared when asked.
    DuFace* f = o->GetFaceList();
    f->flags |= got[3];
    o->FreeFaceFlag(got[3], 1, false);
    EXPECT_EQ(f->flags & got[3], 0u);
    // All other bits are still taken, so the one just given back is the only bit the allocator can
    // return here.
    EXPECT_EQ(o->AllocFaceFlag(1), got[3]);
    // Runs of two adjacent bits, as the simplifier's rotation bits.
    auto p = meshtest::Build(meshtest::Grid(1, 1));
    uint32_t two = p->AllocFaceFlag(2);
    EXPECT_EQ(two & uint32_t(FACE_FIXED_FLAGS), 0u);
    // The term two & (~two + 1) isolates the lowest set bit, and times 3 adds its upper neighbour.
    // For 0x30 that is 0x10 * 3 = 0x30, which matches, while bits with a gap such as 0x50 would
    // give 0x30 and fail.
    EXPECT_EQ(two, (two & (~two + 1)) * 3u);
}

TEST(MeshFlags, VertexBitsAndStaticBitsStayApart) {
    auto o = meshtest::Build(meshtest::Grid(1, 1));
    // The static bits are taken before the object's own, so the object's allocator has to step
    // around bits that it did not hand out itself.
    uint32_t s = DuTriang::StaticAllocFaceFlag(1);
    uint32_t sv = DuTriang::StaticAllocVertFlag(1);
    EXPECT_EQ(s & uint32_t(FACE_FIXED_FLAGS), 0u);
    EXPECT_EQ(sv & uint32_t(VERT_FIXED_FLAGS), 0u);
    uint32_t m = o->AllocFaceFlag(1);
    uint32_t v = o->AllocVertFlag(1);
    EXPECT_NE(m, s);
    EXPECT_NE(v, sv);
    EXPECT_EQ(v & uint32_t(VERT_FIXED_FLAGS), 0u);
    o->FreeFaceFlag(m);
    o->FreeVertFlag(v);
    // Static bits belong to no object, so destroying o would not return them. They have to be
    // freed here, or later tests in the same process would find fewer bits.
    DuTriang::StaticFreeFaceFlag(s);
    DuTriang::StaticFreeVertFlag(sv);
    EXPECT_EQ(o->UsedFaceFlags(), uint32_t(FACE_FIXED_FLAGS));
    EXPECT_EQ(o->UsedVertFlags(), uint32_t(VERT_FIXED_FLAGS));
}

TEST(MeshFlags, TemporaryFlagsClearEveryRecordWhenTheyEnd) {
    auto o = meshtest::Build(meshtest::Sphere(3, 4));
    // The masks are copied out of the guards because they are still needed after the inner scope
    // has ended both guards.
    uint32_t fm, vm;
    {
        TempFaceFlag tf(*o);
        TempVertFlag tv(*o);
        fm = tf;
        vm = tv;
        for (DuFace* f : meshtest::Faces(*o))
            f->flags |= fm;
        for (DuVert* v : meshtest::Verts(*o))
            v->flags |= vm;
        EXPECT_NE(o->UsedFaceFlags() & fm, 0u);
    }
    // Every record was marked above, so a guard that only returned its bit without clearing the
    // records would leave stale marks for the next user of that bit.
    for (DuFace* f : meshtest::Faces(*o))
        EXPECT_EQ(f->flags & fm, 0u);
    for (DuVert* v : meshtest::Verts(*o))
        EXPECT_EQ(v->flags & vm, 0u);
    EXPECT_EQ(o->UsedFaceFlags() & fm, 0u);
    EXPECT_EQ(meshtest::Check(*o), "");
}

// ---- Aggregates ----

// An aggregate that writes down every call with its arguments.
class RecordingAgg : public DuTransAgg {
public:
    // The log is borrowed, not owned. It must outlive the aggregate, because the last Release
    // still writes to it.
    explicit RecordingAgg(std::vector<std::string>* log) : log_(log) {}
    int AddRef() override { return ++refs; }
    int Release() override {
        // The count is held in a local because refs is gone once the object has deleted itself,
        // and the return value is still needed.
        int n = --refs;
        if (n == 0) {
            log_->push_back("deleted");
            delete this;
        }
        return n;
    }
    // Writes one "old>new" pair per entry: r[i] is the former id and v[i]->id the present one. The
    // caller must therefore have renumbered the vertices before the call, and v needs a record for
    // each entry of r.
    void RemapVertProps(aryptr<DuVert*>& v, aryptr<int>& r, ObjActionRecorder* rec) override {
        std::string s = "RemapVert";
        for (int i = 0; i < r.Count(); i++)
            s += " " + std::to_string(r[i]) + ">" + std::to_string(v[i]->id);
        Log(s, rec);
    }
    void RemapFaceProps(aryptr<DuFace*>& f, aryptr<int>& r, ObjActionRecorder* rec) override {
        std::string s = "RemapFace";
        for (int i = 0; i < r.Count(); i++)
            s += " " + std::to_string(r[i]) + ">" + std::to_string(f[i]->id);
        Log(s, rec);
    }
    void SetNumVertProps(int n, bool keep, ObjActionRecorder* rec) override {
        Log("SetNumVert " + std::to_string(n) + (keep ? " keep" : ""), rec);
    }
    void SetNumFaceProps(int n, bool keep, ObjActionRecorder* rec) override {
        Log("SetNumFace " + std::to_string(n) + (keep ? " keep" : ""), rec);
    }
    // The blending overload logs another word than the plain one below, so a test can tell which
    // of the two was called.
    void DupVertProps(aryptr<PropDupInfo>& d, ObjActionRecorder* rec) override {
        Log("DupVertBlend " + std::to_string(d.Count()), rec);
    }
    void DupVertProps(aryptr<int>& s, ObjActionRecorder* rec) override {
        Log("DupVert " + std::to_string(s.Count()), rec);
    }
    void DupFaceProps(aryptr<int>& s, ObjActionRecorder* rec) override {
        Log("DupFace " + std::to_string(s.Count()), rec);
    }
    void Copy(DuTriangCopyInfo&, DuTrans*, DuTrans*) override { log_->push_back("CopyInfo"); }
    // Notes whether the source is the expected object and whether the target differs from it. The
    // target address is only known once the copy exists, so it is kept in copiedTo for the test to
    // compare afterwards.
    void Copy(DuTrans* src, DuTrans* dst) override {
        log_->push_back(std::string("Copy ") + (src == expectSrc ? "src" : "?") +
                        (dst != src ? " dst" : " same"));
        copiedTo = dst;
    }
    void NoSourceCopy(DuTriangCopyInfo&, DuTrans*, DuTrans*) override { log_->push_back("NoSourceCopy"); }
    // Adds a fixed amount to the first total only, which lets a test see that the aggregate was
    // asked.
    void AddMemUsage(double& a, double&, double&) const override { a += 1000; }
    // std::to_string prints a float with six decimals, so a scale of 2 is logged as "ApplyXForm
    // 2.000000".
    void ApplyXForm(DuTrans*, const CTransform& t) override {
        log_->push_back("ApplyXForm " + std::to_string(t.scale));
    }
    void ResolutionChanged(DuTrans*) override { log_->push_back("ResolutionChanged"); }
    void TopologyChanged(DuTrans*, ObjActionRecorder* rec) override { Log("TopologyChanged", rec); }
    void Notify(void*) override {}
    void Reflect(AggInfo& info) override { info.name = "Recording"; }

    // Starts at zero, so the reference taken by the object's table is the first one, and its
    // release deletes the aggregate.
    int refs = 0;
    DuTrans* expectSrc = nullptr;
    DuTrans* copiedTo = nullptr;

private:
    // Appends " rec" when a recorder was passed. The pointer is only tested for null and not
    // followed, which is what allows a test to hand in a made-up address.
    void Log(const std::string& s, ObjActionRecorder* rec) { log_->push_back(s + (rec ? " rec" : "")); }
    std::vector<std::string>* log_;
};

// Gives each test a two-triangle object with a recording aggregate attached. The tests then
// compare the whole log, so an extra, missing or reordered hook call fails them.
class AggregateHooks : public ::testing::Test {
protected:
    void SetUp() override {
        id = DuTrans::RegisterAgg();
        obj = meshtest::Build(meshtest::Grid(1, 1)); // 4 vertices, 2 faces
        agg = new RecordingAgg(&log);
        agg->expectSrc = obj.get();
        obj->SetAgg(id, agg);
        // Entries from the set-up are dropped, so each test's expected log starts with its own
        // first call.
        log.clear();
    }
    std::vector<std::string> log; // outlives the object, whose end the aggregate logs
    int id = 0;
    std::unique_ptr<DuTrans> obj;
    // Kept alive only by the reference in the object's table, so it must not be used once obj is
    // gone.
    RecordingAgg* agg = nullptr;
};

TEST_F(AggregateHooks, TableHoldsOneReferenceAndReleasesIt) {
    EXPECT_NE(DuTrans::RegisterAgg(), id);
    EXPECT_EQ(agg->refs, 1);
    EXPECT_EQ(obj->GetAgg(id), agg);
    EXPECT_EQ(obj->GetAgg(id + 1000), nullptr);
    // Setting the same aggregate again must leave the count at 1. Releasing the old entry before
    // referencing the new one would take the count from 1 to 0 and delete the aggregate while it
    // is being stored.
    obj->SetAgg(id, agg);
    EXPECT_EQ(agg->refs, 1);
    // From here agg dangles, so the check reads the log instead of agg->refs.
    obj.reset();
    EXPECT_EQ(log, std::vector<std::string>{"deleted"});
}

TEST_F(AggregateHooks, BuildResizesAndReportsTheTopology) {
    // A strip of 2 quads has 3 * 2 = 6 vertices and 2 * 2 = 4 faces, the numbers expected in the
    // log. Neither resize asks to keep old values, and the topology is reported once both sizes
    // are set.
    meshtest::Shape s = meshtest::Strip(2);
    obj->BuildFromTriangles(aryptr<const FVector>(s.positions.data(), int(s.positions.size())),
                            aryptr<const uint32_t>(s.indices.data(), int(s.indices.size())));
    EXPECT_EQ(log, (std::vector<std::string>{"SetNumVert 6", "SetNumFace 4", "TopologyChanged"}));
}

TEST_F(AggregateHooks, RemapsPassTheListTheOldIdsAndTheRecorder) {
    // Reverse the vertices: new id i had id 3 - i.
    std::vector<DuVert*> v = meshtest::Verts(*obj);
    TAry<DuVert*> list;
    TAry<int> remap;
    for (int i = 0; i < 4; i++) {
        list.Add(v[3 - i]);
        remap.Add(3 - i);
    }
    // The new ids are written only after the list is complete and before the hook runs, since the
    // aggregate reads them from the records while the old ids travel in remap.
    for (int i = 0; i < 4; i++)
        list[i]->id = i;
    TAry<FVector> old = obj->verts;
    // The address of the log merely serves as a non-null value that shows up as " rec".
    auto* rec = reinterpret_cast<ObjActionRecorder*>(&log); // only passed through
    obj->RemapVertProps(list, remap, rec);
    EXPECT_EQ(log, std::vector<std::string>{"RemapVert 3>0 2>1 1>2 0>3 rec"});
    // The object's own positions must follow the same mapping as the aggregate's properties: new
    // slot 0 holds old position 3, slot 1 old position 2, and so on.
    for (int i = 0; i < 4; i++)
        EXPECT_EQ(obj->verts[i], old[3 - i]);
    log.clear();
    obj->SetNumFaceProps(5, true, nullptr);
    // The entries are source ids and each adds one copy at the end. With 4 vertices, the single
    // source 2 fills slot 4, and the blend below then fills slot 5.
    TAry<int> faceSrc{0, 1}, vertSrc{2};
    obj->DupFaceProps(faceSrc, nullptr);
    obj->DupVertProps(vertSrc, nullptr);
    TAry<PropDupInfo> blend(1);
    // Corners 0, 1 and 2 with weights 0.5, 0.5 and 0 give the midpoint of vertices 0 and 1, which
    // is checked below as verts[5].
    blend[0] = PropDupInfo{0, 1, 2, 0.5f, 0.5f, 0.0f};
    obj->DupVertProps(blend, nullptr);
    EXPECT_EQ(obj->verts.Count(), 6);
    EXPECT_EQ(obj->verts[5], (obj->verts[0] + obj->verts[1]) * 0.5f);
    EXPECT_EQ(log,
              (std::vector<std::string>{"SetNumFace 5 keep", "DupFace 2", "DupVert 1", "DupVertBlend 1"}));
}

TEST_F(AggregateHooks, TransformAndCopyReachTheAggregate) {
    CTransform t;
    t.scale = 2.0f;
    t.trans = FVector(1, 0, 0);
    FVector p1 = obj->verts[1];
    obj->ApplyXForm(t);
    // Scaling comes before translation: (x, y, z) becomes (2x + 1, 2y, 2z). In the other order x
    // would end as 2x + 2.
    EXPECT_EQ(obj->verts[1], p1 * 2.0f + FVector(1, 0, 0));
    DupTrans dup;
    std::unique_ptr<DuTrans> copy(dup.DoCopy(obj.get(), 0u));
    EXPECT_EQ(agg->copiedTo, copy.get());
    EXPECT_EQ(log, (std::vector<std::string>{"ApplyXForm 2.000000", "Copy src dst"}));
    double used = 0, reserved = 0, count = 0;
    obj->AddMemUsage(used, reserved, count);
    // Only a lower bound, because the mesh may add its own usage to the aggregate's 1000.
    EXPECT_GE(used, 1000.0);
}

TEST_F(AggregateHooks, ShrinkRenumbersThroughTheHooks) {
    // Drop face 0 and vertex 1 (which only face 0 uses): face 1 becomes face 0, vertices 2, 3 move down.
    std::vector<DuFace*> f = meshtest::Faces(*obj);
    // Guards the premise of this test: vertex 1 must be a corner of face 0, or flagging the two
    // together would not describe a consistent removal.
    ASSERT_EQ(f[0]->CornerOfVert(meshtest::Verts(*obj)[1]), 1);
    f[0]->flags |= FACE_REMOVED;
    meshtest::Verts(*obj)[1]->flags |= VERT_REMOVED;
    TAry<FVector> old = obj->verts;
    EXPECT_TRUE(DuShrink(obj.get()));
    // The order matters as well as the content: vertices are remapped first, then faces, and the
    // topology is reported once after both.
    EXPECT_EQ(log, (std::vector<std::string>{"RemapVert 0>0 2>1 3>2", "RemapFace 1>0", "TopologyChanged"}));
    EXPECT_EQ(obj->GetNumFaces(), 1);
    EXPECT_EQ(obj->GetMaxVerts(), 3);
    EXPECT_EQ(obj->verts[1], old[2]);
    EXPECT_EQ(meshtest::Check(*obj), "");
    log.clear();
    // With nothing left to drop, the second call returns false and calls no hook, so shrinking a
    // compact mesh leaves the aggregate's data alone.
    EXPECT_FALSE(DuShrink(obj.get()));
    EXPECT_TRUE(log.empty());
}

TEST_F(AggregateHooks, MergeXFormBakesTheTransformOnce) {
    CTransform t;
    t.trans = FVector(0, 0, 2);
    obj->SetTransform(t);
    FVector p = obj->verts[2];
    FVector c;
    float r = 0;
    DuTrans* list[1] = {obj.get()};
    ComputeXFormedBSphere(aryptr<DuTrans* const>(list, 1), c, r);
    // The unit square has its centre at (0.5, 0.5, 0) and half its diagonal is sqrt(0.5), about
    // 0.707. The pending translation lifts the centre to z = 2 and leaves the radius as it was.
    EXPECT_EQ(c, FVector(0.5f, 0.5f, 2));
    EXPECT_NEAR(r, std::sqrt(0.5f), 1e-6f);
    obj->MergeXForm();
    EXPECT_EQ(obj->verts[2], p + FVector(0, 0, 2));
    EXPECT_TRUE(obj->GetTransform().IdentityQ());
    obj->MergeXForm(); // nothing left to bake
    // Baking resets the transform to identity, so the second MergeXForm reaches no hook. The
    // single entry shows scale 1 because the transform only translates.
    EXPECT_EQ(log, std::vector<std::string>{"ApplyXForm 1.000000"});
}

// ---- Copies and shrinking over shapes ----

class CopyShape : public ::testing::TestWithParam<meshtest::Shape> {};

TEST_P(CopyShape, CopyIsTheSameMeshInNewRecords) {
    auto o = meshtest::Build(GetParam());
    o->selected = 1;
    o->parts.AddPart().name = "p";
    TxtInfo* t = new TxtInfo;
    o->parts[0].SetTexture(t);
    DupTrans dup;
    std::unique_ptr<DuTrans> c(dup.DoCopy(o.get(), 0u));
    // Compares the content of the two meshes, while the pointer loops below make sure that the
    // copy shares no face record with its source.
    EXPECT_TRUE(meshtest::Take(*c) == meshtest::Take(*o));
    EXPECT_EQ(meshtest::Check(*c), "");
    for (DuFace* f : meshtest::Faces(*c))
        for (DuFace* g : meshtest::Faces(*o))
            EXPECT_NE(f, g);
    EXPECT_EQ(c->selected, 1);
    EXPECT_EQ(c->verts.Count(), o->verts.Count());
    // One reference comes from the original's part and one from the copy's, so a plain copy shares
    // the texture. The local pointer t holds none of its own.
    EXPECT_EQ(t->RefCount(), 2);
    // Own textures for the copy; a map shares one clone between copies.
    IntMap<TxtInfo*> map;
    // Swaps the shared texture for a clone, which returns one reference and brings t back to 1.
    // The map remembers the clone, so c2 gets the same one below instead of a second.
    CopyTextures(c.get(), &map);
    EXPECT_NE(c->parts[0].GetTxt(TXT_TEXTURE), t);
    EXPECT_EQ(t->RefCount(), 1);
    std::unique_ptr<DuTrans> c2(dup.DoCopy(o.get(), 0u));
    CopyTextures(c2.get(), &map);
    EXPECT_EQ(c2->parts[0].GetTxt(TXT_TEXTURE), c->parts[0].GetTxt(TXT_TEXTURE));
}

TEST_P(CopyShape, ShrinkDropsRemovedFacesAndKeepsTheConventions) {
    auto o = meshtest::Build(GetParam());
    // Colour faces and vertices by their ids so that the renumbering shows.
    o->faceColors.SetCount(o->GetFIndSpan());
    for (int i = 0; i < o->faceColors.Count(); i++)
        o->faceColors[i] = FVector(float(i), 0, 0);
    // Remove every third face from the list and relink what is left, as an editor would.
    std::vector<DuFace*> faces = meshtest::Faces(*o);
    // Flags faces 0, 3, 6 and so on. For the single triangle this removes the only face, so
    // shrinking to an empty mesh is covered too.
    for (size_t i = 0; i < faces.size(); i += 3)
        faces[i]->flags |= FACE_REMOVED;
    // The surviving ids are noted before the shrink, because it renumbers the faces and the old
    // ids could not be read back afterwards.
    std::vector<int> keptIds;
    for (DuFace* f : faces)
        if (!(f->flags & FACE_REMOVED)) keptIds.push_back(f->id);
    DuShrink(o.get());
    EXPECT_EQ(meshtest::Check(*o), "");
    ASSERT_EQ(o->GetNumFaces(), int(keptIds.size()));
    EXPECT_EQ(o->GetMaxFaces(), int(keptIds.size()));
    int i = 0;
    for (DuFace* f : meshtest::Faces(*o)) {
        EXPECT_EQ(f->id, i);
        // The colour carries the old id, so it shows whether per-face data moved with its face.
        // With six faces, ids 1, 2, 4 and 5 survive, and new face 2 must have colour 4.
        EXPECT_EQ(o->faceColors[f->id].x, float(keptIds[size_t(i)]));
        i++;
    }
    // Every vertex left is used by a face or was never removed.
    EXPECT_TRUE(o->Invariant(true)) << o->InvariantMessage(true);
}

TEST_P(CopyShape, CopyWithoutHistoryIsCompact) {
    auto o = meshtest::Build(GetParam());
    DupTrans dup;
    // The second argument names what to leave out: 0u elsewhere copies the history too,
    // PROP_HISTORY drops it. These shapes have no history, so the mesh itself must come out
    // unchanged.
    std::unique_ptr<DuTrans> c(dup.DoCopy(o.get(), PROP_HISTORY));
    EXPECT_EQ(c->GetHistory(), nullptr);
    EXPECT_TRUE(meshtest::Take(*c) == meshtest::Take(*o));
}

TEST(MeshCopy, CopiedNormalsReadTheCopysPositions) {
    auto o = meshtest::Build(meshtest::SingleTriangle());
    o->norms.ComputeFaceNorms(false);
    DupTrans dup;
    std::unique_ptr<DuTrans> c(dup.DoCopy(o.get(), 0u));
    // Swapping two corner positions reverses the winding, so the normal turns from +z to -z. If
    // the copy's normals still read the original's positions, the recomputed normal would stay at
    // +z.
    std::swap(c->verts[1], c->verts[2]); // turn the copy over
    c->norms.ComputeFaceNorms(false);
    EXPECT_EQ(c->norms.faceNormals[0], FVector(0, 0, -1));
    EXPECT_EQ(o->norms.faceNormals[0], FVector(0, 0, 1));
}

TEST(MeshCopy, CollectionDeletesOnlyWhatItOwns) {
    std::vector<std::string> log;
    int id = DuTrans::RegisterAgg();
    DuTrans* kept = new DuTrans;
    {
        // The flag decides ownership. The end of the scope must delete a, which shows as "deleted"
        // through its aggregate, and must leave kept alone, or the delete below would free it
        // twice.
        DuTransColl owning(true), borrowing(false);
        DuTrans* a = new DuTrans;
        a->SetAgg(id, new RecordingAgg(&log));
        owning.Add(a);
        borrowing.Add(kept);
        EXPECT_EQ(owning.Count(), 1);
    }
    EXPECT_EQ(log, std::vector<std::string>{"deleted"});
    delete kept;
}

// Runs each CopyShape test once for every shape in AllShapes, so a shape added there is covered
// here without further changes.
INSTANTIATE_TEST_SUITE_P(Shapes, CopyShape, ::testing::ValuesIn(meshtest::AllShapes()),
                         zel::test::CaseName());

// ---- History position and hidden records ----

// A history that hides the last face of the list and its own vertex, one step.
class OneStepHistory : public VirtHistory {
public:
    // The face must be the last in the list and before must be the record directly ahead of it,
    // since hiding simply cuts the list there. The history starts at position 1, with the face
    // still visible.
    OneStepHistory(DuTrans* o, DuFace* face, DuFace* before) : obj_(o), face_(face), before_(before) {}
    uint32_t GetHistoryType() const override { return 0x68786d68u; } // "hxmh"
    int GetPos() const override { return pos_; }
    int GetMaxPos() const override { return 1; }
    // Links the face back at the tail and raises the count with it. No neighbour slots are
    // changed, so this works only for a face that shares no edge with the rest of the mesh.
    DuEFace* Insert() override {
        before_->next = face_;
        obj_->SetFaceList(obj_->GetFaceList(), obj_->GetNumFaces() + 1);
        pos_ = 1;
        inserts++;
        return MakeEFace(face_, 0);
    }
    // The chain and the count must change together, or the list check would find a mismatch. The
    // record itself stays intact, ready for the next Insert.
    void Remove() override {
        before_->next = nullptr;
        obj_->SetFaceList(obj_->GetFaceList(), obj_->GetNumFaces() - 1);
        pos_ = 0;
    }
    // The maps are indexed by the ids of the source records, so the caller must map the hidden
    // face as well as the visible ones. The position is carried over, so the clone hides its face
    // exactly when the source does.
    VirtHistory* Clone(DuFace* const* faceMap, DuVert* const*, void*, DuTrans* target) override {
        auto* h = new OneStepHistory(target, faceMap[face_->id], faceMap[before_->id]);
        h->pos_ = pos_;
        return h;
    }
    int GetHiddenFaces() const override { return pos_ == 0 ? 1 : 0; }
    DuFace* GetFirstHiddenFace() const override { return pos_ == 0 ? face_ : nullptr; }
    // Only the face leaves its list. Its vertices stay in the vertex list, so none is reported as
    // hidden.
    int GetHiddenVerts() const override { return 0; }
    DuVert* GetFirstHiddenVert() const override { return nullptr; }
    int inserts = 0;

private:
    DuTrans* obj_;
    DuFace* face_;
    DuFace* before_;
    int pos_ = 1;
};

TEST(MeshHistory, SetPosDrivesTheHistoryAndCopiesCloneIt) {
    std::vector<std::string> log; // declared first: it outlives the objects
    auto o = meshtest::Build(meshtest::SingleTriangle());
    EXPECT_EQ(o->SetPos(5), 0); // no history
    // Two separate triangles; the second one goes behind the history.
    meshtest::Shape s{
        "Two", {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {2, 0, 0}, {3, 0, 0}, {2, 1, 0}}, {0, 1, 2, 3, 4, 5}};
    o = meshtest::Build(s);
    int id = DuTrans::RegisterAgg();
    auto* agg = new RecordingAgg(&log);
    o->SetAgg(id, agg);
    std::vector<DuFace*> f = meshtest::Faces(*o);
    auto* h = new OneStepHistory(o.get(), f[1], f[0]);
    o->SetHistory(h, true);
    // Takes the history's single step back, which calls Remove. The live count falls to 1 while
    // GetMaxFaces still counts the hidden face and stays at 2.
    EXPECT_EQ(o->SetPos(0), 0);
    EXPECT_EQ(o->GetNumFaces(), 1);
    EXPECT_EQ(o->GetMaxFaces(), 2);
    EXPECT_EQ(o->GetFirstHiddenFace(), f[1]);
    EXPECT_EQ(meshtest::Check(*o), "");
    // Hidden faces take part in flag clearing on request.
    f[1]->flags |= 64;
    o->ClearFaceFlags(64, false);
    EXPECT_EQ(f[1]->flags & 64, 64u);
    o->ClearFaceFlags(64, true);
    EXPECT_EQ(f[1]->flags & 64, 0u);
    // Copies: with the history, the hidden face comes along; without it, only the live mesh.
    DupTrans dup;
    std::unique_ptr<DuTrans> withH(dup.DoCopy(o.get(), 0u));
    ASSERT_NE(withH->GetHistory(), nullptr);
    EXPECT_EQ(withH->GetHistory()->GetPos(), 0);
    // Stepping the copy forward proves that its clone refers to the copy's own records: the copy
    // gains a face and must still pass the check.
    EXPECT_EQ(withH->SetPos(1), 1);
    EXPECT_EQ(withH->GetNumFaces(), 2);
    EXPECT_EQ(meshtest::Check(*withH), "");
    std::unique_ptr<DuTrans> without(dup.DoCopy(o.get(), PROP_HISTORY));
    EXPECT_EQ(without->GetHistory(), nullptr);
    EXPECT_EQ(without->GetMaxFaces(), 1);
    EXPECT_EQ(meshtest::Check(*without), "");
    {
        // The guard moves to the last position while it lives and returns to the former one at the
        // end of the scope, as the checks inside and after it show.
        HistMaxPos full(o.get());
        EXPECT_EQ(o->GetPos(), 1);
        EXPECT_EQ(o->GetNumFaces(), 2);
    }
    EXPECT_EQ(o->GetPos(), 0);
    // A position beyond the end is clamped to the maximum, here 1.
    EXPECT_EQ(o->SetPos(99), 1);
    // The guard and SetPos(99) each inserted once. The step on withH is counted by its clone, not
    // by h.
    EXPECT_EQ(h->inserts, 2);
    // The four are SetPos(0), the guard's start, the guard's end and SetPos(99). The copy adds
    // none, because the recording aggregate does not attach itself to copies.
    EXPECT_EQ(std::count(log.begin(), log.end(), "ResolutionChanged"), 4);
}

TEST(MeshAddFaces, SkipsBadTriplesLeavingGapsThatShrinkCloses) {
    DuTrans o;
    o.verts = TAry<FVector>{{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}, {5, 5, 5}};
    // The second triple names position 9, though only 0 to 4 exist, and the last uses vertex 1
    // twice. Both are skipped, so two faces are added.
    TAry<IVector> tris{IVector(0, 1, 2), IVector(0, 2, 9), IVector(0, 2, 3), IVector(1, 1, 3)};
    EXPECT_EQ(o.AddFaces(tris), 2);
    EXPECT_EQ(o.GetNumFaces(), 2);
    EXPECT_EQ(o.GetFIndSpan(), 4); // faces 1 and 3 were skipped
    EXPECT_EQ(o.GetNumVerts(), 4);
    EXPECT_EQ(o.GetVIndSpan(), 5); // position 4 has no face
    EXPECT_EQ(meshtest::Check(o), "");
    TAry<DuVert*> byId;
    // The list is indexed by id and holds null where no vertex record exists, so callers must test
    // each entry.
    o.GetIndVertList(byId);
    EXPECT_EQ(byId[4], nullptr);
    EXPECT_EQ(byId[3]->id, 3);
    std::vector<DuFace*> f = meshtest::Faces(o);
    EXPECT_TRUE(MutualNeighQ(f[0], 1)); // the diagonal 2..0 is shared
    // Closes both gaps: the faces end with ids 0 and 1, and the unused fifth position is dropped
    // along with its slot.
    EXPECT_TRUE(DuShrink(&o));
    EXPECT_EQ(o.GetFIndSpan(), 2);
    EXPECT_EQ(o.GetVIndSpan(), 4);
    EXPECT_EQ(o.verts.Count(), 4);
    EXPECT_EQ(meshtest::Check(o), "");
}

TEST(MeshExpunge, UnlinksFlaggedFacesAndKeepsOrReleasesThem) {
    auto o = meshtest::Build(meshtest::Grid(2, 2));
    std::vector<DuFace*> f = meshtest::Faces(*o);
    uint32_t m = o->AllocFaceFlag(1);
    f[0]->flags |= m;
    f[5]->flags |= m;
    // Two of the grid's 8 faces go. With 0 as the second argument the records are unlinked but
    // stay valid, while the call below passes 1 and releases them.
    EXPECT_EQ(o->ExpungeFaces(m, 0, nullptr, nullptr), 2);
    EXPECT_EQ(o->GetNumFaces(), 6);
    std::vector<DuFace*> left = meshtest::Faces(*o);
    // The first face was the head of the list, so removing it must also move the head on.
    EXPECT_EQ(left.front(), f[1]);
    EXPECT_EQ(std::count(left.begin(), left.end(), f[5]), 0);
    EXPECT_EQ(f[5]->id, 5); // kept by the caller
    f[7]->flags |= m;
    EXPECT_EQ(o->ExpungeFaces(m, 1, nullptr, nullptr), 1);
    EXPECT_EQ(f[7]->id, -1); // back in the pool
    EXPECT_EQ(CheckMeshMessage(*o, CHECK_LISTS), "");
}

// ---- Repairs ----

// A history whose hidden chain holds fewer faces than it says.
class MiscountingHistory : public OneStepHistory {
public:
    using OneStepHistory::OneStepHistory;
    // With the face hidden this reports 2 while the chain holds one record, the mismatch that
    // FixHistory has to notice.
    int GetHiddenFaces() const override { return OneStepHistory::GetHiddenFaces() + 1; }
};

TEST(MeshRepair, FixHistoryDropsAHistoryThatDoesNotMatchItsChains) {
    meshtest::Shape s{
        "Two", {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {2, 0, 0}, {3, 0, 0}, {2, 1, 0}}, {0, 1, 2, 3, 4, 5}};
    auto o = meshtest::Build(s);
    std::vector<DuFace*> f = meshtest::Faces(*o);
    o->SetHistory(new OneStepHistory(o.get(), f[1], f[0]), true);
    o->SetPos(0);
    // A history that agrees with its chains is left in place and reported as unchanged. This is
    // the counterpart to the miscounting one below.
    EXPECT_FALSE(o->FixHistory(false));
    EXPECT_NE(o->GetHistory(), nullptr);
    auto p = meshtest::Build(s);
    std::vector<DuFace*> g = meshtest::Faces(*p);
    p->SetHistory(new MiscountingHistory(p.get(), g[1], g[0]), true);
    p->SetPos(0);
    EXPECT_TRUE(p->FixHistory(false));
    EXPECT_EQ(p->GetHistory(), nullptr);
    EXPECT_EQ(p->GetPos(), 0);
}

TEST(MeshRepair, FixArraysAndBadPartsBringIndicesIntoRange) {
    auto o = meshtest::Build(meshtest::Grid(2, 1));
    // Plants two faults at once: 2 colours for 6 vertices, and a face that refers to part 7, which
    // does not exist.
    o->vertColors.SetCount(2);
    o->parts.AddPart();
    o->parts.faceParts.SetCount(o->GetFIndSpan());
    o->parts.faceParts[1] = 7;
    EXPECT_FALSE(o->Invariant(true));
    EXPECT_TRUE(o->FixArrays(true));
    EXPECT_EQ(o->vertColors.Count(), o->GetVIndSpan());
    EXPECT_EQ(o->parts.faceParts[1], 0u);
    EXPECT_TRUE(o->Invariant(true)) << o->InvariantMessage(true);
    // The second run finds nothing to repair and says so, which shows that one pass is enough.
    EXPECT_FALSE(o->FixArrays(true));
    DuTrans* list[1] = {o.get()};
    o->parts.faceParts[0] = 3;
    EXPECT_EQ(FixBadParts(aryptr<DuTrans* const>(list, 1), false), 1);
    EXPECT_EQ(o->parts.faceParts[0], 0u);
    o->selected = 1;
    EXPECT_EQ(CountSelObjs(aryptr<DuTrans* const>(list, 1)), 1);
}

TEST(MeshRepair, CheckTriangRaisesTheFirstFault) {
    auto o = meshtest::Build(meshtest::Grid(1, 1));
    EXPECT_NO_THROW(CheckTriang(o.get(), 4, 0));
    DuFace* f = o->GetFaceList();
    DuEFace* keep = f->n[1];
    // The slot now leads to the face itself at its own corner 1, so the link no longer turns
    // around the vertex it belongs to. The old value is kept to undo this afterwards.
    f->n[1] = MakeEFace(f, 1); // around another vertex
    try {
        CheckTriang(o.get(), 0, 0);
        FAIL();
    } catch (const ErrorX& e) {
        EXPECT_EQ(std::string(e.what()), "Face 0: neighbour slot 1 leads to face 0 around another vertex");
    }
    f->n[1] = keep;
    // Keeps the head and changes only the count, so the two chained records no longer agree with
    // the stated 3. CheckMeshMessage returns the fault as text instead of throwing.
    o->SetFaceList(o->GetFaceList(), 3);
    EXPECT_EQ(CheckMeshMessage(*o, CHECK_LISTS), "The face list holds 2, count says 3");
}

} // namespace
