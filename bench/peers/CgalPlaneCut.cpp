// CGAL's plane split over an Epick Surface_mesh; see CgalPlaneCut.h.
#include "bench/peers/CgalPlaneCut.h"

#include <CGAL/Exact_predicates_inexact_constructions_kernel.h>
#include <CGAL/Polygon_mesh_processing/clip.h>
#include <CGAL/Surface_mesh.h>

#include <cmath>
#include <stdexcept>
#include <vector>

namespace orvbench {

namespace {

using Kernel = CGAL::Exact_predicates_inexact_constructions_kernel;
using Point = Kernel::Point_3;
using CMesh = CGAL::Surface_mesh<Point>;
namespace PMP = CGAL::Polygon_mesh_processing;

} // namespace

// `loaded` is filled once by the constructor and never changed after that. `Cut` edits only
// `work`, so each `Reset` can start again from the full mesh without rebuilding it.
struct CgalPlaneCut::Meshes {
    CMesh loaded;
    CMesh work;
    std::size_t facesBefore = 0;
};

CgalPlaneCut::CgalPlaneCut(const meshgen::TriMesh& mesh) : m_(std::make_unique<Meshes>()) {
    std::vector<CMesh::Vertex_index> v;
    v.reserve(mesh.VertexCount());
    for (std::size_t i = 0; i < mesh.VertexCount(); ++i)
        v.push_back(m_->loaded.add_vertex(
            Point(mesh.positions[3 * i], mesh.positions[3 * i + 1], mesh.positions[3 * i + 2])));
    for (std::size_t f = 0; f < mesh.FaceCount(); ++f) {
        const auto face = m_->loaded.add_face(v[mesh.indices[3 * f]], v[mesh.indices[3 * f + 1]],
                                              v[mesh.indices[3 * f + 2]]);
        // A skipped face would leave a hole, and `Result` would then add the hole's rim to the cut
        // length.
        if (face == CMesh::null_face()) throw std::runtime_error("CGAL refused a face of " + mesh.name);
    }
}

// Defined here because destroying the `unique_ptr` needs the complete `Meshes` type, which the
// header only declares.
CgalPlaneCut::~CgalPlaneCut() = default;

void CgalPlaneCut::Reset() {
    m_->work = m_->loaded;
    // `Result` subtracts this count, so it must be taken before the cut, and one `Cut` per `Reset`
    // keeps the difference that of a single cut.
    m_->facesBefore = m_->work.number_of_faces();
}

void CgalPlaneCut::Cut(const std::array<double, 3>& point, const std::array<double, 3>& normal) {
    const Kernel::Plane_3 plane(Point(point[0], point[1], point[2]),
                                Kernel::Vector_3(normal[0], normal[1], normal[2]));
    PMP::split(m_->work, plane);
}

PlaneCutResult CgalPlaneCut::Result() const {
    PlaneCutResult r;
    const CMesh& w = m_->work;
    r.facesAdded = w.number_of_faces() - m_->facesBefore;
    // The input is closed: every border edge is one side of a duplicated intersection edge.
    double border = 0.0;
    for (auto h : w.halfedges())
        if (w.is_border(h))
            border += std::sqrt(CGAL::squared_distance(w.point(w.source(h)), w.point(w.target(h))));
    // A cut curve of length 4 leaves two rims of 4 each: the sum is 8, halved to 4.
    r.cutLength = border / 2.0;
    return r;
}

} // namespace orvbench
