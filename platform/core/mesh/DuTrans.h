#pragma once
// `DuTrans`: a scene object: a triangle mesh (its `DuTriang` base) with the per-id arrays,
// normals, parts, transform, flags, cached bounding box and the aggregate table.
//
// Per-id arrays. Per-vertex arrays (verts, vertColors, and tcoords when tcIdx is empty) are indexed
// by vertex id, per-face arrays (tcIdx, faceColors, parts.faceParts, norms.smoothIds,
// norms.normIdx, norms.faceNormals) by face id. An array is either empty (the object does not keep
// it) or covers its id span; FixArrays repairs arrays that do not.
//
// Aggregates. RegisterAgg hands out one id per aggregate class (once, at first use of the class).
// The table holds one counted reference per entry; SetAgg takes it and releases the previous
// entry, the object releases all entries when it dies. Every operation below that renumbers,
// resizes, duplicates, copies, transforms or changes the resolution or topology of the object calls
// the matching hook of every aggregate, passing the recorder of the edit (or null).
//
// Not thread-safe. The destructor deletes an owned history and releases aggregates and textures.

#include "platform/core/TAry.h"
#include "platform/core/geom/BBox.h"
#include "platform/core/geom/Transform.h"
#include "platform/core/geom/Vector.h"
#include "platform/core/mesh/DuTransAgg.h"
#include "platform/core/mesh/DuTriang.h"
#include "platform/core/mesh/ObjNorms.h"
#include "platform/core/mesh/ObjParts.h"

#include <cstdint>
#include <string>
#include <type_traits>

namespace zel {

class ObjActionRecorder;

// Attribute flags of DuTrans::GetFace (and of the face-tree freezer): which corner attributes a
// face's vertex records carry besides the position.
enum : int {
    FACE_ATTR_TXT_COORDS = 1, // texture coordinates
    FACE_ATTR_NORMALS = 2,    // corner normals
    FACE_ATTR_COLORS = 4,     // vertex colours
};

// Bits of DuTrans::cacheFlags. A set bit says that some data derived from the mesh and kept
// with the object is current; an edit that makes it stale clears the bit (and the keeper recomputes
// it when the bit is found clear). No operation of the core sets them: they belong to whoever keeps
// such data.
enum : uint32_t {
    DUTRANS_CACHE_LINKS = 1, // derived from the face links (edges, borders, fans)
    DUTRANS_CACHE_FACES = 2, // derived per face (face groupings, per-face sums)
    DUTRANS_CACHE_VERTS = 4, // derived per vertex (vertex sums, transformed positions)
    // What an edit that adds faces and vertices and drops faces makes stale (the freezer's Finish).
    DUTRANS_CACHE_MESH = DUTRANS_CACHE_LINKS | DUTRANS_CACHE_FACES | DUTRANS_CACHE_VERTS,
};

class DuTrans : public DuTriang {
public:
    DuTrans();
    virtual ~DuTrans();

    // ---- Building ----
    // Replaces the mesh by `numFaces` indexed triangles over the given positions (vertex i at
    // positions[i], face i with indices[3i..3i+2]), linked by the conventions of CONVENTIONS.md;
    // other per-id arrays are emptied, aggregates get SetNumVertProps/SetNumFaceProps and
    // TopologyChanged. Throws ErrorX for an index out of range or a face that uses a vertex twice,
    // leaving the object as it was.
    void BuildFromTriangles(aryptr<const FVector> positions, aryptr<const uint32_t> indices);

    // Adds faces over the object's positions (verts), as a reader hands them over: triple i becomes
    // a face with id span + i (the span before the call) holding the vertices with ids
    // triple.x, .y, .z at corners 0, 1, 2; a vertex is made for every index first used (its id is
    // the index), so positions no face uses leave gaps in the vertex ids. A triple with an index
    // outside the positions or a vertex used twice is skipped, leaving a gap in the face ids. The
    // lists stay in id order; all live faces are relinked. Per-face arrays the object keeps grow to
    // the new span. Answers the number of faces added.
    int AddFaces(aryptr<const IVector> faces);
    // The vertices by id (null for an id without a live vertex), sized to the vertex id span.
    void GetIndVertList(TAry<DuVert*>& out) const;

    // ---- Aggregates ----
    static int RegisterAgg();
    // The aggregate at `id`, or null (no reference is added).
    DuTransAgg* GetAgg(int id) const;
    // Puts `a` (null removes) at `id`; the table takes a reference.
    void SetAgg(int id, DuTransAgg* a);
    int NumAggSlots() const { return aggs_.Count(); }

    // ---- Changes, forwarded to the aggregates ----
    // The vertices were renumbered: verts[i] has id i and had id remap[i]. The object's per-vertex
    // arrays are permuted (and cut to the new count), then every aggregate is told.
    void RemapVertProps(aryptr<DuVert*> vlist, aryptr<int> remap, ObjActionRecorder* rec);
    void RemapFaceProps(aryptr<DuFace*> flist, aryptr<int> remap, ObjActionRecorder* rec);
    // Per-vertex (per-face) arrays that the object keeps are resized to n; aggregates are told.
    void SetNumVertProps(int n, bool keep, ObjActionRecorder* rec);
    void SetNumFaceProps(int n, bool keep, ObjActionRecorder* rec);
    // New vertices appended as blends of old ones (one entry per new vertex, ids after the old span).
    void DupVertProps(aryptr<PropDupInfo> info, ObjActionRecorder* rec);
    void DupVertProps(aryptr<int> src, ObjActionRecorder* rec);
    void DupFaceProps(aryptr<int> src, ObjActionRecorder* rec);
    // Transforms the positions (and face normals) by t and tells the aggregates and the history.
    void ApplyXForm(const CTransform& t);
    void ResolutionChanged();
    void TopologyChanged(ObjActionRecorder* rec);
    // The positions changed: the cached box and normals become invalid.
    void GeometryChanged();

    // ---- History position ----
    // The history's position, 0 without a history.
    int GetPos() const;
    // Moves the history to `pos` (clamped to 0..max) and answers the new position (0 without a
    // history); aggregates get ResolutionChanged when it moved.
    int SetPos(int pos);
    // Deletes the history (the hidden faces and vertices are dropped: they stay unlinked in the
    // pools until the object is shrunk or dies). With a recorder the deletion is recorded (channels
    // topology and resolution): its undo attaches the same history again, with its hidden faces and
    // vertices and its position, owned as before; its redo detaches it again. The recorder's action
    // holds the detached history while the deletion is in effect and deletes it when the action is
    // destroyed in that state. The object must not be shrunk between the deletion and its undo.
    // Then TopologyChanged(rec). Nothing without a history.
    void DeleteHistory(ObjActionRecorder* rec);

    // ---- Checks and repairs ----
    // Checks every convention (CONVENTIONS.md); with `full` also the per-id arrays and flag bits.
    // Answers true when all hold; never throws. InvariantMessage tells the first fault found.
    bool Invariant(bool full) const;
    std::string InvariantMessage(bool full) const;
    // Resizes per-id arrays that do not cover their span (padding with zero values); answers
    // whether anything changed. With `all`, also per-face part indices are brought into range.
    bool FixArrays(bool all);
    // Drops a history whose hidden chains do not match its counts; answers whether it dropped one.
    bool FixHistory(bool warn);

    // Bakes the transform into the positions (ApplyXForm) and resets it to the identity.
    void MergeXForm();

    // ---- Bounds ----
    // The box of the live vertices in object space (cached; recomputed when not valid).
    const TVBBox<float>& GetBBox();
    // When the cached box is valid, widens it (per component minimum and maximum) over the points;
    // an invalid box stays invalid.
    void ExtendBBox(aryptr<const FVector> points);

    // ---- Face records ----
    // Fills three vertex records from the corners 0, 1, 2 of face f: the vertex (field `vert`) and
    // the position always; with FACE_ATTR_TXT_COORDS the texture coordinate (through the face's
    // index triple when the object keeps them, else by vertex id), with FACE_ATTR_NORMALS the corner
    // normals (ObjNorms::GetNormals), with FACE_ATTR_COLORS the vertex colour into color[0..2] and
    // 1 into color[3]. A value the object does not keep (an index out of range, a missing array)
    // reads as zero. Other fields are left as they are. Rec is a record with the fields normal,
    // tcoord, color[4], position and vert (meshedit/FrVert.h).
    template <class Rec>
    void GetFace(const DuFace* f, Rec& a, Rec& b, Rec& c, int attrFlags) const;
    void AddMemUsage(double& used, double& reserved, double& count) const;

    // ---- Transform ----
    const CTransform& GetTransform() const { return xform; }
    virtual void SetTransform(const CTransform& t) { xform = t; }

    // ---- Data ----
    cstring name;             // the object's name (empty when it has none)
    TAry<FVector> verts;      // positions by vertex id
    TAry<FPoint> tcoords;     // texture coordinates (by tcIdx, or by vertex id when tcIdx is empty)
    TAry<IVector> tcIdx;      // texture-coordinate index per corner, per face id
    TAry<FVector> vertColors; // colour per vertex id
    TAry<FVector> faceColors; // colour per face id
    ObjNorms norms;
    ObjParts parts; // parts, and the part index per face id (the material id)
    CTransform xform;
    uint8_t selected = 0;
    uint32_t propFlags = 0; // property flags (their meaning lies with the callers)
    uint32_t surfFlags = 0; // surface-property flags
    uint8_t required = 0;
    uint32_t cacheFlags = 0; // cached-state flags: DUTRANS_CACHE_... bits of current derived data
    uint64_t sceneId = 0;    // the scene-format object id
    TVBBox<float> bbox;
    bool bboxValid = false;
    int checkValue = 0; // the int an object keeps for CheckTriang

private:
    RefTAry<DuTransAgg> aggs_;
};

template <class Rec>
void DuTrans::GetFace(const DuFace* f, Rec& a, Rec& b, Rec& c, int attrFlags) const {
    auto at = [](const auto& arr, int i) {
        using V = std::decay_t<decltype(arr[0])>;
        return i >= 0 && i < arr.Count() ? arr[i] : V();
    };
    Rec* rec[3] = {&a, &b, &c};
    FVector n[3];
    if (attrFlags & FACE_ATTR_NORMALS) norms.GetNormals(f, n[0], n[1], n[2]);
    const IVector tri = f->id >= 0 && f->id < tcIdx.Count() ? tcIdx[f->id] : IVector(-1, -1, -1);
    for (int k = 0; k < 3; k++) {
        Rec& r = *rec[k];
        const int vid = f->v[k] ? f->v[k]->id : -1;
        r.vert = f->v[k];
        r.position = at(verts, vid);
        if (attrFlags & FACE_ATTR_TXT_COORDS) r.tcoord = at(tcoords, tcIdx.EmptyQ() ? vid : tri[k]);
        if (attrFlags & FACE_ATTR_NORMALS) r.normal = n[k];
        if (attrFlags & FACE_ATTR_COLORS) {
            const FVector col = at(vertColors, vid);
            r.color[0] = col.x;
            r.color[1] = col.y;
            r.color[2] = col.z;
            r.color[3] = 1.0f;
        }
    }
}

// A sphere around the live vertices of all the objects in world space (through their transforms):
// the centre of their box and the largest distance from it, computed in doubles. Radius 0 and the
// origin when there is no vertex.
void ComputeXFormedBSphere(aryptr<DuTrans* const> objs, FVector& center, float& radius);

// The number of selected objects of the list (null entries count as not selected).
int CountSelObjs(aryptr<DuTrans* const> objs);

// Brings every face's part index into range (0 for a bad one) and gives an object with faces but
// no part one part; answers the number of objects changed.
int FixBadParts(aryptr<DuTrans* const> objs, bool warn);

} // namespace zel
