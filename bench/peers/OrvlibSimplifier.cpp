// This library as a contestant: the multires generator on an object built with the mesh model's
// builder from indexed triangles, with one of its cost methods:
//   quadric      the default method (vertices keep their places),
//   moving       DuQuadricMethod1 (the kept vertex moves to its quadric's optimum),
//   nonmanifold  DuZELMethod (face memories and edge flops).
// Two ways of use:
//   plain    removal stops at the target and the mesh is shrunk to what is left (writeHistory off);
//   history  the same removal kept as a progressive history (for the moving method with its
//            position history), then the history is moved to the target; the time includes writing
//            the history, which a plain run does not pay.
// With `smooth` the object is given one normal per vertex (smoothing angle 180) before the run, as a
// host does for a smooth-shaded object; without it the object has no smoothing information, its
// normals are per face, and the quadric methods see a crease at every edge.
// The distance contestant runs MultiresByDistance instead: every edge at most the distance long goes,
// whatever the face target; the mesh is shrunk (writeHistory off).
#include <stdexcept>
#include <vector>

#include "bench/peers/Simplifier.h"
#include "platform/core/RefPtr.h"
#include "platform/core/mesh/DuTrans.h"
#include "simplify/MultiresByDistance.h"
#include "simplify/MultiresGenerator.h"
#include "simplify/QuadricMethod1.h"
#include "simplify/ZELMethod.h"

namespace orvbench {
namespace {

const char* MethodSuffix(OrvMethod method) {
    switch (method) {
    case OrvMethod::Moving:
        return "-moving";
    case OrvMethod::NonManifold:
        return "-nonmanifold";
    case OrvMethod::Quadric:
        break;
    }
    return "";
}

class OrvlibSimplifier : public Simplifier {
public:
    OrvlibSimplifier(bool history, OrvMethod method, bool smooth)
        : history_(history), smooth_(smooth), method_(method) {}

    std::string Name() const override {
        return std::string("orvlib") + (smooth_ ? "-smooth" : "") + MethodSuffix(method_) +
               (history_ ? "+history" : "");
    }

    void Load(const TriMesh& mesh) override {
        object_ = std::make_unique<zel::DuTrans>();
        std::vector<zel::FVector> positions(mesh.VertexCount());
        for (std::size_t v = 0; v < positions.size(); ++v)
            positions[v] =
                zel::FVector(mesh.positions[3 * v], mesh.positions[3 * v + 1], mesh.positions[3 * v + 2]);
        object_->BuildFromTriangles(
            zel::aryptr<const zel::FVector>(positions.data(), int(positions.size())),
            zel::aryptr<const uint32_t>(mesh.indices.data(), int(mesh.indices.size())));
        if (smooth_) object_->norms.angle = kVertexNormalsAngle;
    }

    void Simplify(std::size_t targetFaces) override {
        // A fresh generator and method per run: the default method keeps random state between runs.
        zel::refptr<zel::DuMultiresGenerator> g = zel::CreateMultiresGenerator();
        zel::DuMultiresParams params;
        params.numFaces = int(targetFaces);
        params.writeHistory = history_;
        g->SetParams(params);
        zel::DuQuadricMethod1 moving;
        zel::DuZELMethod nonManifold;
        if (method_ == OrvMethod::Moving) g->SetMethod(&moving);
        if (method_ == OrvMethod::NonManifold) g->SetMethod(&nonManifold);
        g->Generate(object_.get(), nullptr);
        g->SetMethod(nullptr);
        if (history_) {
            // The history ends at full resolution; its lowest position is the coarsest level.
            object_->SetPos(0);
        }
    }

    TriMesh Result() const override {
        TriMesh out;
        std::vector<uint32_t> index(std::size_t(object_->GetVIndSpan()), 0);
        uint32_t n = 0;
        for (zel::DuVert* v = object_->GetVertList(); v; v = v->next) {
            const zel::FVector& p = object_->verts[v->id];
            out.positions.insert(out.positions.end(), {p.x, p.y, p.z});
            index[std::size_t(v->id)] = n++;
        }
        for (zel::DuFace* f = object_->GetFaceList(); f; f = f->next) {
            for (int k = 0; k < 3; ++k)
                out.indices.push_back(index[std::size_t(f->v[k]->id)]);
        }
        return out;
    }

protected:
    std::unique_ptr<zel::DuTrans> object_;

private:
    static constexpr float kVertexNormalsAngle = 180.0f; // one normal per vertex

    bool history_;
    bool smooth_;
    OrvMethod method_;
};

class OrvlibDistanceSimplifier final : public OrvlibSimplifier {
public:
    explicit OrvlibDistanceSimplifier(double distance)
        : OrvlibSimplifier(false, OrvMethod::Quadric, false), distance_(distance) {}

    std::string Name() const override { return "orvlib-distance"; }

    void Simplify(std::size_t) override {
        zel::MultiresByDistance byDistance;
        byDistance.object = object_.get();
        byDistance.Do(float(distance_), false, false);
    }

private:
    double distance_;
};

} // namespace

std::unique_ptr<Simplifier> MakeOrvlibSimplifier(bool history, OrvMethod method, bool smooth) {
    return std::make_unique<OrvlibSimplifier>(history, method, smooth);
}

std::unique_ptr<Simplifier> MakeOrvlibDistanceSimplifier(double distance) {
    return std::make_unique<OrvlibDistanceSimplifier>(distance);
}

} // namespace orvbench
