// OpenMesh's decimater with the quadric module: half-edge collapses onto an existing vertex, the
// closest of the peers to this library's default method.
#include <OpenMesh/Core/Mesh/TriMesh_ArrayKernelT.hh>
#include <OpenMesh/Tools/Decimater/DecimaterT.hh>
#include <OpenMesh/Tools/Decimater/ModNormalFlippingT.hh>
#include <OpenMesh/Tools/Decimater/ModQuadricT.hh>

#include "bench/peers/Simplifier.h"

namespace orvbench {
namespace {

using OMesh = OpenMesh::TriMesh_ArrayKernelT<>;

class OpenMeshSimplifier final : public Simplifier {
public:
    explicit OpenMeshSimplifier(bool normalFlip) : normalFlip_(normalFlip) {}
    std::string Name() const override { return normalFlip_ ? "OpenMesh+flip" : "OpenMesh"; }

    void Load(const TriMesh& mesh) override {
        // A new mesh for each `Load`, so nothing of an earlier, already decimated run remains.
        mesh_ = std::make_unique<OMesh>();
        rejected_ = 0;
        // Maps an input vertex index to its handle in the mesh, for building the faces below.
        std::vector<OMesh::VertexHandle> handles;
        handles.reserve(mesh.VertexCount());
        for (std::size_t v = 0; v < mesh.VertexCount(); ++v) {
            const float* p = &mesh.positions[3 * v];
            handles.push_back(mesh_->add_vertex(OMesh::Point(p[0], p[1], p[2])));
        }
        for (std::size_t f = 0; f < mesh.FaceCount(); ++f) {
            // add_face refuses faces that would make the half-edge structure non-manifold.
            auto h = mesh_->add_face(handles[mesh.indices[3 * f]], handles[mesh.indices[3 * f + 1]],
                                     handles[mesh.indices[3 * f + 2]]);
            // Only the face is left out. Its vertices were added beforehand and stay in the mesh,
            // even if no other face uses them.
            if (!h.is_valid()) ++rejected_;
        }
    }

    void Simplify(std::size_t targetFaces) override {
        OpenMesh::Decimater::DecimaterT<OMesh> decimater(*mesh_);
        OpenMesh::Decimater::ModQuadricT<OMesh>::Handle quadric;
        decimater.add(quadric);
        // Without an error limit the quadric module ranks collapses instead of just allowing or
        // refusing them. The decimater needs exactly one such ranking module, or `initialize`
        // fails.
        decimater.module(quadric).unset_max_err();
        OpenMesh::Decimater::ModNormalFlippingT<OMesh>::Handle flip;
        // This module only vetoes collapses, so it can join the quadric module without competing
        // for the ranking.
        if (normalFlip_) decimater.add(flip);
        // Has to follow the adding of modules, because it checks the set and prepares each one.
        if (!decimater.initialize()) throw std::runtime_error("OpenMesh decimater did not initialise");
        // The 0 is the vertex target, which leaves the face target to decide. The run can end
        // above `targetFaces` if no permitted collapse is left.
        decimater.decimate_to_faces(0, targetFaces);
        // Drops the elements marked as deleted and closes the gaps in the numbering, so that in
        // `Result` a vertex's `idx()` equals its place in the position list.
        mesh_->garbage_collection();
    }

    TriMesh Result() const override {
        TriMesh out;
        out.positions.reserve(mesh_->n_vertices() * 3);
        for (auto v : mesh_->vertices()) {
            const auto& p = mesh_->point(v);
            out.positions.insert(out.positions.end(), {p[0], p[1], p[2]});
        }
        out.indices.reserve(mesh_->n_faces() * 3);
        for (auto f : mesh_->faces()) {
            for (auto v : mesh_->fv_range(f))
                out.indices.push_back(uint32_t(v.idx()));
        }
        return out;
    }

    std::size_t RejectedFaces() const override { return rejected_; }

private:
    bool normalFlip_;
    // Null until `Load`, which must therefore come before `Simplify` and `Result`.
    std::unique_ptr<OMesh> mesh_;
    std::size_t rejected_ = 0;
};

} // namespace

std::unique_ptr<Simplifier> MakeOpenMeshSimplifier(bool normalFlip) {
    return std::make_unique<OpenMeshSimplifier>(normalFlip);
}

} // namespace orvbench
