#pragma once
// `DuTransAgg`: an aggregate, an extension object attached to a `DuTrans` in the object's
// aggregate table at the id DuTrans::RegisterAgg() handed out for its class.
//
// The table holds one counted reference per entry. The core's mesh operations call the hooks below
// whenever the object's vertices or faces are renumbered, resized, duplicated or copied, when its
// resolution or topology changes and when it is transformed, passing the recorder of the edit (the
// undo recorder of fine-grained mesh edits) or null. The operations keep this slot order; the
// concrete class adds its deleting destructor after them.
//
// Also declared here: the small value types the hooks receive.

#include "platform/core/CString.h"
#include "platform/core/TAry.h"

namespace zel {

class DuTrans;
struct DuVert;
struct DuFace;
struct CTransform;
class ObjActionRecorder;

// A new vertex as a weighted blend of up to three old ones (weights t0..t2, indices i0..i2).
struct PropDupInfo {
    int i0 = 0, i1 = 0, i2 = 0;
    float t0 = 1.0f, t1 = 0.0f, t2 = 0.0f;
};

// The correspondence of a copy: for each vertex (face) of the destination that came from the
// source, its destination id and its source id, in the same order.
struct DuTriangCopyInfo {
    int numDstVerts = 0;
    int numDstFaces = 0;
    TAry<int> vertDst, vertSrc;
    TAry<int> faceDst, faceSrc;
};

// The description an aggregate gives of itself; the name comes first.
struct AggInfo {
    cstring name;
    cstring text;
};

class DuTransAgg {
public:
    virtual int AddRef() = 0;
    virtual int Release() = 0;
    // The object's vertices (faces) were renumbered: verts[i] now has id i and had id remap[i].
    virtual void RemapVertProps(aryptr<DuVert*>& verts, aryptr<int>& remap, ObjActionRecorder* rec) = 0;
    virtual void RemapFaceProps(aryptr<DuFace*>& faces, aryptr<int>& remap, ObjActionRecorder* rec) = 0;
    // The vertex (face) id span became n; `keep` tells whether existing values stay.
    virtual void SetNumVertProps(int n, bool keep, ObjActionRecorder* rec) = 0;
    virtual void SetNumFaceProps(int n, bool keep, ObjActionRecorder* rec) = 0;
    // New vertices were appended as blends of old ones, one entry per new vertex.
    virtual void DupVertProps(aryptr<PropDupInfo>& info, ObjActionRecorder* rec) = 0;
    // New vertices (faces) were appended as copies of the old ids listed, one per new record.
    virtual void DupVertProps(aryptr<int>& src, ObjActionRecorder* rec) = 0;
    virtual void DupFaceProps(aryptr<int>& src, ObjActionRecorder* rec) = 0;
    // The object `dst` was made from `src` (with the correspondence, or whole).
    virtual void Copy(DuTriangCopyInfo& info, DuTrans* src, DuTrans* dst) = 0;
    virtual void Copy(DuTrans* src, DuTrans* dst) = 0;
    // The object `dst` was made from `src`, which has no aggregate of this class.
    virtual void NoSourceCopy(DuTriangCopyInfo& info, DuTrans* src, DuTrans* dst) = 0;
    virtual void AddMemUsage(double& a, double& b, double& c) const = 0;
    virtual void ApplyXForm(DuTrans* obj, const CTransform& t) = 0;
    virtual void ResolutionChanged(DuTrans* obj) = 0;
    virtual void TopologyChanged(DuTrans* obj, ObjActionRecorder* rec) = 0;
    // A notification with one argument whose meaning is the aggregate's.
    virtual void Notify(void* arg) = 0;
    virtual void Reflect(AggInfo& info) = 0;

protected:
    virtual ~DuTransAgg() = default;
};

} // namespace zel
