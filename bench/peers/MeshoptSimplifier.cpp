// meshoptimizer's edge collapse (meshopt_simplify): works on the index buffer in place, vertices
// never move, so the result reuses the input positions.
#include <meshoptimizer.h>

#include "bench/peers/Simplifier.h"

namespace orvbench {
namespace {

class MeshoptSimplifier final : public Simplifier {
public:
    std::string Name() const override { return "meshoptimizer"; }

    void Load(const TriMesh& mesh) override {
        input_ = &mesh;
        result_.clear();
    }

    void Simplify(std::size_t targetFaces) override {
        const TriMesh& m = *input_;
        result_.resize(m.indices.size());
        // A target error of 1 (the whole mesh extent) lets the face count alone decide where to stop.
        std::size_t count =
            meshopt_simplify(result_.data(), m.indices.data(), m.indices.size(), m.positions.data(),
                             m.VertexCount(), 3 * sizeof(float), 3 * targetFaces, 1.0f, 0, nullptr);
        result_.resize(count);
    }

    TriMesh Result() const override {
        TriMesh out;
        out.positions = input_->positions;
        out.indices = result_;
        return out;
    }

private:
    const TriMesh* input_ = nullptr;
    std::vector<unsigned int> result_;
};

} // namespace

std::unique_ptr<Simplifier> MakeMeshoptSimplifier() {
    return std::make_unique<MeshoptSimplifier>();
}

} // namespace orvbench
