#pragma once
// Adaptive subdivision (namespace `subdivider`): a `SubDriver` splits the faces of one object
// recursively, by level limits, by the angle between the normals at an edge's ends and by edge
// length (optionally weighted by the vertex or face selection). At render time it stands in front
// of a renderer as its face-drawing hook and draws the leaves, storing nothing; Freeze makes the
// same split permanent through a DuFreezer (without recording, dropping the history). New edge
// midpoints may be lifted along the end normals (smooth midpoints).
//
// Split decisions depend only on an edge's two ends and the level, so neighbouring faces split a
// shared edge alike. Quadrilaterals left after cutting a corner are divided along their longer
// diagonal. Not thread-safe; the count is plain.

#include "platform/core/RefPtr.h"
#include "platform/core/TAry.h"
#include "platform/core/geom/Vector.h"
#include "platform/renderers/VirtRenderHook.h"

#include <cstdint>

namespace zel {
class DuTrans;
class DuFreezer;
class VirtRenderer;
struct FrVert;
} // namespace zel

namespace subdivider {

struct SubOpts {
    bool angleTest;        // split edges whose end normals differ by more than angleLimit
    bool smoothMidpoints;  // lift new midpoints along the end normals
    bool lengthTest;       // split edges whose weighted length exceeds lengthLimit
    float angleLimit;      // degrees, clamped to [2, 90] when taken
    float lengthLimit;     // compared in squares
    int32_t minLevel;      // triangles at or below this level split every edge (weights permitting)
    int32_t maxLevel;      // triangles at this level or deeper are leaves
    float selectionWeight; // not 0: subdivision limited to the selection and weighted by it
    // false, true, false, 90, 1, 0, 3, 0.
    void Reset();
};

// The driver's own interface (the hook interface follows it).
class SubDriverIface {
public:
    virtual int AddRef() = 0;
    virtual int Release() = 0;
    // Takes the options for drawing `obj` through the hook (neither owned; both must outlive the
    // drawing).
    virtual void Prepare(zel::DuTrans* obj, const SubOpts* opts) = 0;
    // Subdivides `obj` permanently.
    virtual void Freeze(zel::DuTrans* obj, const SubOpts* opts) = 0;

protected:
    virtual ~SubDriverIface() = default;
};

class SubDriver final : public SubDriverIface, public zel::VirtRenderHook {
public:
    int AddRef() override { return int(++refs_); }
    int Release() override;
    void Prepare(zel::DuTrans* obj, const SubOpts* opts) override;
    void Freeze(zel::DuTrans* obj, const SubOpts* opts) override;

    void PrepareHook(zel::VirtRenderer& r, int flags) override;
    void DrawFace(zel::DuFace* face, zel::VRVert* const verts) override;
    void DrawSeg(zel::VRVert& a, zel::VRVert& b) override;
    void BeginWireFaces() override;
    void DrawWireFace(zel::DuFace* face, zel::VRVert* const verts, int edgeFlags) override;
    void EndWireFaces() override;
    bool HookQuery() override { return false; }

    // State the tests read.
    float CosLimit() const { return cosLimit_; }
    int FaceMask() const { return faceMask_; }
    bool AngleTestQ() const { return angleTest_; }
    bool SmoothQ() const { return smooth_; }

    // Ends of an edge (start, end): normal and weight of each.
    struct EdgeEnds {
        zel::FVector n[2];
        float w[2] = {0, 0};
    };

private:
    friend zel::refptr<SubDriver> CreateSubDriver();
    SubDriver() = default;
    ~SubDriver() override = default;

    // Stages.
    void TakeOptions(zel::DuTrans* obj, const SubOpts* opts);
    void Draw(zel::DuFace* face, zel::VRVert* const verts, bool flatForMasked);
    void SplitFace(zel::DuFace* face, zel::FrVert& a, zel::FrVert& b, zel::FrVert& c);
    void Split(zel::FrVert& a, zel::FrVert& b, zel::FrVert& c, const EdgeEnds* ends);
    bool Decide(const zel::FrVert& x, const zel::FrVert& y, const EdgeEnds* e) const;
    void Midpoint(zel::FrVert& m, const zel::FrVert& x, const zel::FrVert& y, const EdgeEnds* e);
    void Leaf(const zel::FrVert& a, const zel::FrVert& b, const zel::FrVert& c);
    bool NormalOptionQ() const { return angleTest_ || smooth_; }

    const SubOpts* opts_ = nullptr;
    zel::VirtRenderer* renderer_ = nullptr;
    float cosLimit_ = 0.0f;
    int workFlags_ = 0;
    int givenFlags_ = 0;
    float lengthLimit2_ = 0.0f;
    int level_ = 0;
    const zel::TAry<float>* vertWeights_ = nullptr;
    int faceMask_ = 0;
    zel::DuTrans* obj_ = nullptr;
    int savedMode_ = 0;
    zel::DuFreezer* freezer_ = nullptr;
    bool angleTest_ = false;
    bool smooth_ = false;
    bool weighted_ = false;
    bool facesSelected_ = false;
    uint32_t refs_ = 0;
};

// A new driver (count 0 before the answer takes its reference).
zel::refptr<SubDriver> CreateSubDriver();

} // namespace subdivider
