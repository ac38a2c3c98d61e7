// This library as a contestant: the multires generator with its default quadric method, on an object
// built with the mesh model's builder from indexed triangles. Two ways of use:
//   plain    removal stops at the target and the mesh is shrunk to what is left (writeHistory off);
//   history  the same removal kept as a progressive history, then the history is moved to the
//            target; the time includes writing the history, which a plain run does not pay.
#include <stdexcept>
#include <vector>

#include "bench/peers/Simplifier.h"
#include "platform/core/RefPtr.h"
#include "platform/core/mesh/DuTrans.h"
#include "simplify/MultiresGenerator.h"

namespace orvbench {
namespace {

class OrvlibSimplifier final : public Simplifier {
public:
    explicit OrvlibSimplifier(bool history) : history_(history) {}

    std::string Name() const override { return history_ ? "orvlib+history" : "orvlib"; }

    void Load(const TriMesh& mesh) override {
        object_ = std::make_unique<zel::DuTrans>();
        std::vector<zel::FVector> positions(mesh.VertexCount());
        for (std::size_t v = 0; v < positions.size(); ++v)
            positions[v] =
                zel::FVector(mesh.positions[3 * v], mesh.positions[3 * v + 1], mesh.positions[3 * v + 2]);
        object_->BuildFromTriangles(
            zel::aryptr<const zel::FVector>(positions.data(), int(positions.size())),
            zel::aryptr<const uint32_t>(mesh.indices.data(), int(mesh.indices.size())));
    }

    void Simplify(std::size_t targetFaces) override {
        // A fresh generator per run: its default method keeps random state between runs.
        zel::refptr<zel::DuMultiresGenerator> g = zel::CreateMultiresGenerator();
        zel::DuMultiresParams params;
        params.numFaces = int(targetFaces);
        params.writeHistory = history_;
        g->SetParams(params);
        g->Generate(object_.get(), nullptr);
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

private:
    bool history_;
    std::unique_ptr<zel::DuTrans> object_;
};

} // namespace

std::unique_ptr<Simplifier> MakeOrvlibSimplifier(bool history) {
    return std::make_unique<OrvlibSimplifier>(history);
}

} // namespace orvbench
