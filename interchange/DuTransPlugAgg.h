#pragma once
// DuTransPlugAgg: an object aggregate that is stored with its object as a named plug of the
// history file. The aggregate reads and writes itself on the plug's bit stream; a plug factory
// (HXMPlugFactory.h) attaches the plug for it.
//
// Operations: those of DuTransAgg, then Read, Write and RegisterTextures. AddRef, Release, Read and
// Write are for the concrete class; every other operation does nothing here. The secondary
// interface (DuTransPlugAggCast) answers IID_DuTransPlugAgg with the aggregate and null for any
// other id.

#include "platform/core/Guid.h"
#include "platform/core/mesh/DuTransAgg.h"

namespace zel {

class BitStream;
class QBIHXMPlug;     // the file library's read plug of one object
class QBOHXMPlug;     // the file library's write plug of one object
class QBOHistOptions; // the options of a history file being written

// {9A7E2B2C-433E-46F7-9577-76CE23EF9444}
extern GUID const IID_DuTransPlugAgg;

// The secondary interface of a persisted aggregate.
class DuTransPlugAggCast {
public:
    virtual void* CastTo(const GUID& iid) = 0;

protected:
    ~DuTransPlugAggCast() = default;
};

class DuTransPlugAgg : public DuTransAgg, public DuTransPlugAggCast {
public:
    // DuTransAgg hooks: nothing by default.
    void RemapVertProps(aryptr<DuVert*>& verts, aryptr<int>& remap, ObjActionRecorder* rec) override;
    void RemapFaceProps(aryptr<DuFace*>& faces, aryptr<int>& remap, ObjActionRecorder* rec) override;
    void SetNumVertProps(int n, bool keep, ObjActionRecorder* rec) override;
    void SetNumFaceProps(int n, bool keep, ObjActionRecorder* rec) override;
    void DupVertProps(aryptr<PropDupInfo>& info, ObjActionRecorder* rec) override;
    void DupVertProps(aryptr<int>& src, ObjActionRecorder* rec) override;
    void DupFaceProps(aryptr<int>& src, ObjActionRecorder* rec) override;
    void Copy(DuTriangCopyInfo& info, DuTrans* src, DuTrans* dst) override;
    void Copy(DuTrans* src, DuTrans* dst) override;
    void NoSourceCopy(DuTriangCopyInfo& info, DuTrans* src, DuTrans* dst) override;
    void AddMemUsage(double& a, double& b, double& c) const override;
    void ApplyXForm(DuTrans* obj, const CTransform& t) override;
    void ResolutionChanged(DuTrans* obj) override;
    void TopologyChanged(DuTrans* obj, ObjActionRecorder* rec) override;
    void Notify(void* arg) override;
    void Reflect(AggInfo& info) override;

    // Reads the aggregate of `obj` from the plug's stream; failures throw ErrorX.
    virtual void Read(DuTrans* obj, BitStream& stream, QBIHXMPlug* plug) = 0;
    // Writes the aggregate of `obj` on the plug's stream.
    virtual void Write(DuTrans* obj, BitStream& stream, QBOHXMPlug* plug) = 0;
    // Registers the textures the aggregate refers to with the file being written. Nothing here.
    virtual void RegisterTextures(QBOHistOptions& options);

    // IID_DuTransPlugAgg: this aggregate; any other id: null.
    void* CastTo(const GUID& iid) override;

protected:
    ~DuTransPlugAgg() override = default;
};

} // namespace zel
