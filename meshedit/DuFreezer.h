#pragma once
// `DuFreezer`: turns a recursively split face of a `DuTrans` into real faces and vertices of that
// object.
//
// A caller takes one face of the mesh at a time (the root face, SetRootFace), reads its corners as
// vertex records (GetFace), computes new records on edges or inside the face (SetVert, the keyed
// AddVert), and makes faces from records (AddFace, SetFace). Before making the children of a face
// the caller marks it replaced (FACE_REMOVED) and appends it to `replaced`, so that its
// id is reused by a child and the face is expunged at Finish. A vertex made on an edge between two
// vertices at a level is made once (the edge-vertex table), so neighbouring faces split along a
// shared edge share it; likewise per-face texture-coordinate indices (the texture-index table).
// New faces take the root's smoothing id, face colour and material id, and the flag bits outside
// 0xFFFFE2 of the root. New vertices get a position, a texture coordinate, a colour and a selection
// weight as the object keeps them.
//
// Recording. Every change goes through an ObjActionRecorderImpl (values appended with index -1):
// the caller's (Init with a recorder; the changes can then be undone, as the contour cut does) or
// the freezer's own, whose recording is off (Init with null: the object's progressive history is
// then dropped unrecorded, as the subdivider's freeze does). Not recorded: the vertex triples of
// faces changed by SetFace, flag bits (replaced, reused root), DuShrink and FixHXMTriang in Finish
// (clear `shrink` and pass fix false to keep Finish undoable), and the vertex selection that Finish
// derives from selected faces.
//
// Lifecycle: constructed -> Init (per object) -> per root face: SetRootFace, GetFace, any number of
// AddVert, SetVert, AddFace, SetFace -> Finish -> destroyed, or Init again. The object must outlive
// the freezer's use of it. One thread at a time; no lock. Nothing here throws but allocation.

#include "meshedit/FrEdgeHash.h"
#include "meshedit/FrVert.h"
#include "platform/core/TAry.h"
#include "undo/ObjActionRecorderImpl.h"

#include <memory>
#include <optional>

namespace zel {

class DuTrans;
struct DuFace;
struct DuVert;

class DuFreezer {
public:
    // The root flag bits a new face does not take (bit 1 and bits 5..23).
    static constexpr uint32_t kRootFlagsDropped = 0xFFFFE2;

    // Empty tables, no texture-index table, no root, no object, attribute flags 0.
    DuFreezer();
    // Destroys the own recorder (when there is one), the replaced list and the tables.
    ~DuFreezer();
    DuFreezer(const DuFreezer&) = delete;
    DuFreezer& operator=(const DuFreezer&) = delete;

    // Starts on `obj` (not null) with `rec` (the caller's, not owned, or null for the own one).
    // Attribute flags: FACE_ATTR_TXT_COORDS when the object has texture coordinates,
    // FACE_ATTR_COLORS when it has vertex colours. Snap distance -1, shrink true, no root; next ids
    // from the object's face- and vertex-id spans, next texture index from its texture-coordinate
    // count when it keeps per-face indices; weights when it has a vertex selection. Tables and the
    // replaced list of a previous use are emptied.
    void Init(DuTrans* obj, ObjActionRecorderImpl* rec);
    // Makes `face` the root. With per-face texture indices, FACE_ATTR_TXT_COORDS is set when the
    // face's part (its material id, 0 when the object keeps none) has a texture, cleared otherwise.
    void SetRootFace(DuFace* face);
    // The three corner records of `face`: DuTrans::GetFace with the attribute flags; with weights
    // each record's weight; with per-face texture indices each record's index (the face's with
    // FACE_ATTR_TXT_COORDS, -1 without).
    void GetFace(DuFace* face, FrVert& a, FrVert& b, FrVert& c);
    // A new vertex for `v` (next vertex id), kept in v.vert: its texture coordinate (with per-face
    // indices and FACE_ATTR_TXT_COORDS v also takes the next index; with per-vertex coordinates the
    // coordinate is the vertex's), position, weight and colour appended as the object keeps them.
    void AddVert(FrVert& v);
    // For a record that takes an existing vertex: with per-face indices and FACE_ATTR_TXT_COORDS, v
    // takes the next index and its coordinate is appended. Otherwise nothing (a per-vertex
    // coordinate belongs to the vertex, which has one already).
    void GenTxtCoordIdx(FrVert& v);
    // The vertex on the edge a-b at `level`: made for v the first time (answers true), taken from
    // the table afterwards (answers false). With per-face indices and FACE_ATTR_TXT_COORDS the texture
    // index on the edge between a's and b's indices at `level` likewise (a new one appends v's
    // coordinate). a and b must have vertices.
    bool AddVert(FrVert& v, const FrVert& a, const FrVert& b, int level);
    // With a snap distance >= 0: v becomes a copy of b when |t - 1| is below it, else of a when |t|
    // is, and the answer is false. Otherwise v is interpolated at t (SetVert) and the answer is that
    // of the keyed AddVert.
    bool AddVert(FrVert& v, const FrVert& a, const FrVert& b, float t, int level);
    // v = a + (b - a) * t for the normal (FACE_ATTR_NORMALS; renormalised), the colour
    // (FACE_ATTR_COLORS), the texture coordinate (FACE_ATTR_TXT_COORDS), the position, and the
    // weight when there are weights. Other fields of v are left as they are.
    void SetVert(FrVert& v, const FrVert& a, const FrVert& b, float t);
    // Whether the edge-vertex table holds the edge a-b at `level`.
    bool HaveChildQ(const FrVert& a, const FrVert& b, int level) const;
    // A face over the records' vertices, counter-clockwise a, b, c. Null without a root and when two
    // vertices are the same. The root's own corners in the root's order answer the root itself
    // (its replaced flag cleared, popped from the end of `replaced` when it is last). Otherwise the
    // id is reused from the end of `replaced` (the first popped face still flagged replaced) or is
    // the next face id; the face gets the root's flags outside kRootFlagsDropped and the root's
    // attributes. The mesh owns the face.
    DuFace* AddFace(const FrVert& a, const FrVert& b, const FrVert& c);
    // Gives `face` the records' vertices: with two of them the same the face is marked replaced and
    // the answer is false. Otherwise a face other than the root takes the root's attributes, the
    // face takes the records' texture indices (with per-face indices), and the answer is true.
    bool SetFace(DuFace* face, const FrVert& a, const FrVert& b, const FrVert& c);
    // Ends the work on the object: expunges the replaced faces (recorded), relinks with
    // FixHXMTriang(obj, 13) when `fix`, clears DUTRANS_CACHE_MESH, widens a valid cached box over the
    // positions appended since Init, shrinks the object (shrink) or reports the topology change
    // through the recorder, and updates the vertex selection (selecting the vertices of the
    // selected faces when no vertex is selected but a face is). Nothing before Init.
    void Finish(bool fix);

    // ---- state the callers read ----
    DuTrans* GetObj() const { return obj_; }
    DuFace* GetRootFace() const { return root_; }
    ObjActionRecorderImpl* GetRecorder() const { return rec_; }
    bool OwnRecorderQ() const { return ownRec_.has_value(); }
    int GetNextVertId() const { return nextVertId_; }
    int GetNextFaceId() const { return nextFaceId_; }
    int GetNextTxtIdx() const { return nextTxtIdx_; }
    const FrEdgeHash<DuVert*>& GetEdgeVerts() const { return edgeVerts_; }
    const FrEdgeHash<int>* GetEdgeTxtIdx() const { return edgeTxtIdx_.get(); }
    // The object's selection weights in use, null without a vertex selection.
    const TAry<float>* GetWeights() const { return weights_; }

private:
    // Appends the vertex's attributes (all but the per-face texture index) for a new vertex.
    void AppendVertAttrs(const FrVert& v);
    // v takes the next per-face texture index and its coordinate is appended.
    void NewTxtIdx(FrVert& v);
    // Copies the root's smoothing id, face colour and material id to face id `id`.
    void CopyRootAttrs(int id);
    bool PerFaceTxtQ() const;

    int nextVertId_ = 0;
    int nextTxtIdx_ = 0;
    FrEdgeHash<DuVert*> edgeVerts_;
    std::unique_ptr<FrEdgeHash<int>> edgeTxtIdx_;
    DuFace* root_ = nullptr;

public:
    // The faces marked replaced by the callers, in the order they were marked.
    TAry<DuFace*> replaced;

private:
    int nextFaceId_ = 0;
    DuTrans* obj_ = nullptr;

public:
    // FACE_ATTR_... flags: the attributes the records carry and the freezer interpolates
    // (FACE_ATTR_NORMALS is the caller's to set).
    int attrFlags = 0;

private:
    TAry<float>* weights_ = nullptr;

public:
    // Snaps of the interpolating AddVert; off (-1) after Init, and no operation here changes it.
    float snapDist = -1.0f;
    // Finish compacts the object (DuShrink) when true, else reports the topology change.
    bool shrink = true;

private:
    int numPosAtInit_ = 0;
    std::optional<ObjActionRecorderImpl> ownRec_;
    ObjActionRecorderImpl* rec_ = nullptr;
};

} // namespace zel
