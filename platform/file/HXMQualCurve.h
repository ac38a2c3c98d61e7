#pragma once
// `HXMQualCurve`: the quality-curve aggregate of the file library: for an object with a progressive
// history, points (projected radius in pixels, fraction of the history needed) in increasing radius,
// and two ints (the pixels per inch the curve was measured for). Attached to a DuTrans at GetAggID().
//
// An abstract aggregate: the counting is the concrete class's; every hook does nothing except Reflect,
// which names it "HXMQualCurve" and lists the points. Also here: ComputeCenterAndRadius, the bounding
// sphere that the curves are measured for. One thread at a time.

#include "platform/core/TAry.h"
#include "platform/core/geom/Vector.h"
#include "platform/core/mesh/DuTransAgg.h"

namespace zel {

struct QualPoint {
    float radius = 0.0f;
    float quality = 0.0f;
};

class HXMQualCurve : public DuTransAgg {
public:
    // The aggregate id of the class (handed out once).
    static int GetAggID();

    void RemapVertProps(aryptr<DuVert*>&, aryptr<int>&, ObjActionRecorder*) override {}
    void RemapFaceProps(aryptr<DuFace*>&, aryptr<int>&, ObjActionRecorder*) override {}
    void SetNumVertProps(int, bool, ObjActionRecorder*) override {}
    void SetNumFaceProps(int, bool, ObjActionRecorder*) override {}
    void DupVertProps(aryptr<PropDupInfo>&, ObjActionRecorder*) override {}
    void DupVertProps(aryptr<int>&, ObjActionRecorder*) override {}
    void DupFaceProps(aryptr<int>&, ObjActionRecorder*) override {}
    void Copy(DuTriangCopyInfo&, DuTrans*, DuTrans*) override {}
    void Copy(DuTrans*, DuTrans*) override {}
    void NoSourceCopy(DuTriangCopyInfo&, DuTrans*, DuTrans*) override {}
    void AddMemUsage(double&, double&, double&) const override {}
    void ApplyXForm(DuTrans*, const CTransform&) override {}
    void ResolutionChanged(DuTrans*) override {}
    void TopologyChanged(DuTrans*, ObjActionRecorder*) override {}
    void Notify(void*) override {}
    // Name "HXMQualCurve"; text: the two ints, then "radius:quality" per point, blank separated.
    void Reflect(AggInfo& info) override;

    int ppiX = 0;
    int ppiY = 0;
    TAry<QualPoint> points;

protected:
    ~HXMQualCurve() override = default;
};

// The bounding sphere of the object's live vertices in world space (through its transform): the box
// centre and half its diagonal. An object without vertices gives centre (0, 0, 0) and radius 0.
void ComputeCenterAndRadius(DuTrans* obj, FVector& centre, float& radius);

} // namespace zel
