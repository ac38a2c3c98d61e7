/*
 * Gives the optional aggregate hooks empty bodies, so a concrete class overrides just those its
 * data needs, while Read and Write stay pure virtual. An aggregate that keeps the empty Copy hooks
 * carries nothing to the destination object through them.
 */
#include "interchange/DuTransPlugAgg.h"

namespace zel {

GUID const IID_DuTransPlugAgg = {
    0x9A7E2B2C, 0x433E, 0x46F7, {0x95, 0x77, 0x76, 0xCE, 0x23, 0xEF, 0x94, 0x44}};

void DuTransPlugAgg::RemapVertProps(aryptr<DuVert*>&, aryptr<int>&, ObjActionRecorder*) {}
void DuTransPlugAgg::RemapFaceProps(aryptr<DuFace*>&, aryptr<int>&, ObjActionRecorder*) {}
void DuTransPlugAgg::SetNumVertProps(int, bool, ObjActionRecorder*) {}
void DuTransPlugAgg::SetNumFaceProps(int, bool, ObjActionRecorder*) {}
void DuTransPlugAgg::DupVertProps(aryptr<PropDupInfo>&, ObjActionRecorder*) {}
void DuTransPlugAgg::DupVertProps(aryptr<int>&, ObjActionRecorder*) {}
void DuTransPlugAgg::DupFaceProps(aryptr<int>&, ObjActionRecorder*) {}
void DuTransPlugAgg::Copy(DuTriangCopyInfo&, DuTrans*, DuTrans*) {}
void DuTransPlugAgg::Copy(DuTrans*, DuTrans*) {}
void DuTransPlugAgg::NoSourceCopy(DuTriangCopyInfo&, DuTrans*, DuTrans*) {}
void DuTransPlugAgg::AddMemUsage(double&, double&, double&) const {}
void DuTransPlugAgg::ApplyXForm(DuTrans*, const CTransform&) {}
void DuTransPlugAgg::ResolutionChanged(DuTrans*) {}
void DuTransPlugAgg::TopologyChanged(DuTrans*, ObjActionRecorder*) {}
void DuTransPlugAgg::Notify(void*) {}
void DuTransPlugAgg::Reflect(AggInfo&) {}
void DuTransPlugAgg::RegisterTextures(QBOHistOptions&) {}

void* DuTransPlugAgg::CastTo(const GUID& iid) {
    // The pointer loses its type here, so the caller must cast it back to DuTransPlugAgg*. Casting
    // to DuTransPlugAggCast* would be wrong, since that second base may lie at another address.
    return iid == IID_DuTransPlugAgg ? this : nullptr;
}

} // namespace zel
