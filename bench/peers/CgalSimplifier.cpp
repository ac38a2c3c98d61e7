// CGAL's edge collapse (Surface_mesh_simplification) in three forms:
//   CGAL             the Garland-Heckbert plane quadrics and their optimal placement: vertices move,
//                    unlike this library's default method;
//   CGAL-LT          the Lindstrom-Turk cost and placement;
//   CGAL-edgelength  the shortest edge first (edge-length cost, midpoint placement) until the
//                    shortest edge left is longer than a distance (the edge-length stop predicate):
//                    the peer of this library's distance-limited method, whatever the face target.
#include <CGAL/Polygon_mesh_processing/orient_polygon_soup.h>
#include <CGAL/Polygon_mesh_processing/polygon_soup_to_polygon_mesh.h>
#include <CGAL/Polygon_mesh_processing/repair_polygon_soup.h>
#include <CGAL/Simple_cartesian.h>
#include <CGAL/Surface_mesh.h>
#include <CGAL/Surface_mesh_simplification/Policies/Edge_collapse/Edge_length_cost.h>
#include <CGAL/Surface_mesh_simplification/Policies/Edge_collapse/Edge_length_stop_predicate.h>
#include <CGAL/Surface_mesh_simplification/Policies/Edge_collapse/GarlandHeckbert_plane_policies.h>
#include <CGAL/Surface_mesh_simplification/Policies/Edge_collapse/LindstromTurk_cost.h>
#include <CGAL/Surface_mesh_simplification/Policies/Edge_collapse/LindstromTurk_placement.h>
#include <CGAL/Surface_mesh_simplification/Policies/Edge_collapse/Midpoint_placement.h>
#include <CGAL/Surface_mesh_simplification/edge_collapse.h>

#include <stdexcept>

#include "bench/peers/Simplifier.h"

namespace orvbench {
namespace {

using Kernel = CGAL::Simple_cartesian<double>;
using Point = Kernel::Point_3;
using CMesh = CGAL::Surface_mesh<Point>;
namespace SMS = CGAL::Surface_mesh_simplification;
namespace PMP = CGAL::Polygon_mesh_processing;

// Stops as soon as the live faces are at most the target (CGAL's own predicates count edges).
struct FaceCountStop {
    std::size_t target;
    template <typename F, typename Profile>
    bool operator()(const F&, const Profile& profile, std::size_t, std::size_t) const {
        // `number_of_faces` leaves out faces already marked as removed, so the test is right
        // during the collapse, before any garbage collection. A collapse inside the surface takes
        // two faces at once, so the count can end just below the target: from 102 faces with a
        // target of 101 it stops at 100.
        return profile.surface_mesh().number_of_faces() <= target;
    }
};

// Selects the cost and placement pair in `Simplify`, and with it the stop rule: the first two stop
// on the face count, `EdgeLength` on the distance.
enum class CgalPolicy { GarlandHeckbert, LindstromTurk, EdgeLength };

class CgalSimplifier final : public Simplifier {
public:
    explicit CgalSimplifier(CgalPolicy policy, double distance = 0.0)
        : policy_(policy), distance_(distance) {}

    std::string Name() const override {
        switch (policy_) {
        case CgalPolicy::LindstromTurk:
            return "CGAL-LT";
        case CgalPolicy::EdgeLength:
            return "CGAL-edgelength";
        // Leaves the switch for the return below, so that a path without a return value never
        // arises.
        case CgalPolicy::GarlandHeckbert:
            break;
        }
        return "CGAL";
    }

    void Load(const TriMesh& mesh) override {
        std::vector<Point> points;
        points.reserve(mesh.VertexCount());
        for (std::size_t v = 0; v < mesh.VertexCount(); ++v)
            points.emplace_back(mesh.positions[3 * v], mesh.positions[3 * v + 1], mesh.positions[3 * v + 2]);
        // One list of three corner indices per input triangle. The repair may renumber points and
        // drop polygons, so from here on the soup no longer matches the input's numbering.
        std::vector<std::vector<std::size_t>> polygons(mesh.FaceCount());
        for (std::size_t f = 0; f < mesh.FaceCount(); ++f)
            polygons[f] = {mesh.indices[3 * f], mesh.indices[3 * f + 1], mesh.indices[3 * f + 2]};
        // The half-edge mesh needs a clean, consistently oriented soup: repairs drop degenerate and
        // duplicate faces, orientation splits non-manifold vertices.
        PMP::repair_polygon_soup(points, polygons);
        // Must come before the conversion, which requires polygons that already form a valid
        // oriented surface.
        PMP::orient_polygon_soup(points, polygons);
        // The conversion adds to the mesh it is given, so a second `Load` without this would pile
        // the new mesh onto what the last run left.
        mesh_ = CMesh();
        PMP::polygon_soup_to_polygon_mesh(points, polygons, mesh_);
        // Splitting vertices leaves the face count alone, so the difference is what the repair
        // dropped: 1000 triangles in and 997 in the mesh gives 3. The comparison keeps the
        // unsigned subtraction from wrapping.
        rejected_ =
            mesh.FaceCount() > mesh_.number_of_faces() ? mesh.FaceCount() - mesh_.number_of_faces() : 0;
    }

    void Simplify(std::size_t targetFaces) override {
        if (policy_ == CgalPolicy::GarlandHeckbert) {
            // Built from the mesh as it stands at the start of the run. Cost and placement must
            // both come from this one object, since they work on the same quadrics, and it has to
            // live until the collapse returns.
            SMS::GarlandHeckbert_plane_policies<CMesh, Kernel> policies(mesh_);
            SMS::edge_collapse(
                mesh_, FaceCountStop{targetFaces},
                CGAL::parameters::get_cost(policies.get_cost()).get_placement(policies.get_placement()));
        } else if (policy_ == CgalPolicy::LindstromTurk) {
            SMS::edge_collapse(mesh_, FaceCountStop{targetFaces},
                               CGAL::parameters::get_cost(SMS::LindstromTurk_cost<CMesh>())
                                   .get_placement(SMS::LindstromTurk_placement<CMesh>()));
        } else {
            // `targetFaces` plays no part here. Edges are taken cheapest first and the cost is the
            // edge length, so the first edge over the limit means the rest of the queue is over it
            // too: with a distance of 0.5, a next edge of 0.6 ends the run.
            SMS::edge_collapse(mesh_, SMS::Edge_length_stop_predicate<double>(distance_),
                               CGAL::parameters::get_cost(SMS::Edge_length_cost<CMesh>())
                                   .get_placement(SMS::Midpoint_placement<CMesh>()));
        }
        // Collapsed elements are only marked as removed until now. Compacting makes the vertex
        // indices run from 0 without gaps, which `Result` relies on. If vertex 2 of 5 stayed as a
        // gap, vertex 4 would be written fourth, at position 3, while faces still named it 4.
        mesh_.collect_garbage();
    }

    TriMesh Result() const override {
        TriMesh out;
        out.positions.reserve(mesh_.number_of_vertices() * 3);
        // Positions are written in index order, so a vertex's `idx()` is also its place in
        // `out.positions`. Coordinates are narrowed from double to float.
        for (auto v : mesh_.vertices()) {
            const Point& p = mesh_.point(v);
            out.positions.insert(out.positions.end(), {float(p.x()), float(p.y()), float(p.z())});
        }
        for (auto f : mesh_.faces()) {
            for (auto v : CGAL::vertices_around_face(mesh_.halfedge(f), mesh_))
                out.indices.push_back(uint32_t(v.idx()));
        }
        return out;
    }

    std::size_t RejectedFaces() const override { return rejected_; }

private:
    CgalPolicy policy_;
    // Read only under `EdgeLength`; the other policies leave it at 0.
    double distance_;
    // Simplified in place, so `Load` must run again before a new run from the full mesh.
    CMesh mesh_;
    std::size_t rejected_ = 0;
};

} // namespace

std::unique_ptr<Simplifier> MakeCgalSimplifier() {
    return std::make_unique<CgalSimplifier>(CgalPolicy::GarlandHeckbert);
}

std::unique_ptr<Simplifier> MakeCgalLindstromTurkSimplifier() {
    return std::make_unique<CgalSimplifier>(CgalPolicy::LindstromTurk);
}

// `distance` is a plain length in the units of the mesh, not a squared one.
std::unique_ptr<Simplifier> MakeCgalEdgeLengthSimplifier(double distance) {
    return std::make_unique<CgalSimplifier>(CgalPolicy::EdgeLength, distance);
}

} // namespace orvbench
