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

namespace zel {

class ObjActionRecorder;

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
    // Deletes the history (the hidden faces and vertices are dropped).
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
    uint32_t cacheFlags = 0; // cached-state flags (derived data that is now stale)
    uint64_t sceneId = 0;    // the scene-format object id
    TVBBox<float> bbox;
    bool bboxValid = false;
    int checkValue = 0; // the int an object keeps for CheckTriang

private:
    RefTAry<DuTransAgg> aggs_;
};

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
