// Subdivision and normal orientation on tori of 100k to 1M triangles: freezing the 1-to-4 split
// with flat midpoints at levels 1 to 3 beside the same split made on OpenMesh's TriMesh (new vertex
// at every edge midpoint, four faces per face), checked for equal counts and positions before
// timing; freezing with smooth midpoints and with the length test alone; MaybeInvertNormals beside
// CGAL's is_outward_oriented on closed meshes and their inverted copies, answers compared.

#include "meshedit/NormalRepair.h"
#include "meshedit/Subdivider.h"
#include "tools/meshgen/MeshGen.h"

#include "platform/core/mesh/DuTrans.h"

#include <CGAL/Exact_predicates_inexact_constructions_kernel.h>
#include <CGAL/Polygon_mesh_processing/orientation.h>
#include <CGAL/Surface_mesh.h>
#include <OpenMesh/Core/Mesh/TriMesh_ArrayKernelT.hh>
#include <benchmark/benchmark.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <vector>

namespace {

using OMesh = OpenMesh::TriMesh_ArrayKernelT<>;
using Kernel = CGAL::Exact_predicates_inexact_constructions_kernel;
using CMesh = CGAL::Surface_mesh<Kernel::Point_3>;

// Keeps only the last size asked for. Another size overwrites the same object, so a reference from
// an earlier call then shows the new mesh; finish with one size before asking for the next.
// Callers fetch it ahead of their timing loop, which keeps a rebuild out of the measurement.
const meshgen::TriMesh& Torus(std::size_t faces) {
    static std::size_t made = 0;
    static meshgen::TriMesh mesh;
    if (made != faces) {
        mesh = meshgen::MakeTorusWithFaces(faces);
        made = faces;
    }
    return mesh;
}

// With inverted set, each triangle (a, b, c) becomes (a, c, b): the same surface with every normal
// flipped. The swap works on a copy of the indices because the mesh from Torus is shared.
void Build(zel::DuTrans& o, const meshgen::TriMesh& m, bool inverted = false) {
    std::vector<uint32_t> idx = m.indices;
    if (inverted)
        for (std::size_t f = 0; f < m.FaceCount(); f++)
            std::swap(idx[3 * f + 1], idx[3 * f + 2]);
    // The cast reads the packed x, y, z floats as vectors in place, which holds only while FVector
    // is exactly three floats.
    o.BuildFromTriangles(zel::aryptr<const zel::FVector>(
                             reinterpret_cast<const zel::FVector*>(m.positions.data()), int(m.VertexCount())),
                         zel::aryptr<const uint32_t>(idx.data(), int(idx.size())));
    o.required = 1;
}

void Build(OMesh& o, const meshgen::TriMesh& m) {
    o.clear();
    // Maps a vertex index of m to its OpenMesh handle, so faces can be added by the original
    // indices.
    std::vector<OMesh::VertexHandle> vh(m.VertexCount());
    for (std::size_t i = 0; i < m.VertexCount(); i++)
        vh[i] =
            o.add_vertex(OMesh::Point(m.positions[3 * i], m.positions[3 * i + 1], m.positions[3 * i + 2]));
    for (std::size_t f = 0; f < m.FaceCount(); f++)
        o.add_face(vh[m.indices[3 * f]], vh[m.indices[3 * f + 1]], vh[m.indices[3 * f + 2]]);
}

void Build(CMesh& o, const meshgen::TriMesh& m, bool inverted) {
    o.clear();
    std::vector<CMesh::Vertex_index> vh(m.VertexCount());
    for (std::size_t i = 0; i < m.VertexCount(); i++)
        vh[i] =
            o.add_vertex(Kernel::Point_3(m.positions[3 * i], m.positions[3 * i + 1], m.positions[3 * i + 2]));
    for (std::size_t f = 0; f < m.FaceCount(); f++) {
        uint32_t a = m.indices[3 * f], b = m.indices[3 * f + 1], c = m.indices[3 * f + 2];
        // The same swap as in the DuTrans overload, so both libraries judge the same inverted
        // surface.
        if (inverted) std::swap(b, c);
        o.add_face(vh[a], vh[b], vh[c]);
    }
}

// One level of the 1-to-4 split on OpenMesh's mesh: a new vertex at each edge midpoint
// (calc_edge_midpoint), every face replaced by its four children.
void SplitOnce(OMesh& m) {
    // One midpoint per edge, looked up by edge index, so the two faces at an edge share the new
    // vertex and the result stays connected. A closed mesh with 50000 vertices, 150000 edges and
    // 100000 faces becomes one of 200000 vertices and 400000 faces.
    std::vector<OMesh::VertexHandle> mid(m.n_edges());
    for (auto eh : m.edges())
        mid[size_t(eh.idx())] = m.add_vertex(m.calc_edge_midpoint(eh));
    // Per face, slots 0 to 2 hold the corners and slots 3 to 5 the edge midpoints.
    std::vector<std::array<OMesh::VertexHandle, 6>> faces;
    faces.reserve(m.n_faces());
    for (auto fh : m.faces()) {
        std::array<OMesh::VertexHandle, 6> f;
        int k = 0;
        for (auto heh : m.fh_range(fh)) {
            f[size_t(k)] = m.from_vertex_handle(heh);
            // The midpoint belongs to the edge that leaves corner k, so slot 3 lies between
            // corners 0 and 1, slot 4 between 1 and 2, and slot 5 between 2 and 0.
            f[size_t(3 + k)] = mid[size_t(m.edge_handle(heh).idx())];
            k++;
        }
        faces.push_back(f);
    }
    // The children go into a new mesh, as the parent faces still occupy the edges of m. Nothing
    // has to be deleted or compacted there.
    OMesh out;
    std::vector<OMesh::VertexHandle> vh(m.n_vertices());
    // By now m also holds the midpoints, so this loop copies old and new vertices alike.
    for (auto v : m.vertices())
        vh[size_t(v.idx())] = out.add_vertex(m.point(v));
    for (const auto& f : faces) {
        auto V = [&](int i) { return vh[size_t(f[size_t(i)].idx())]; };
        // Three corner children and then the middle one, each listed in the parent's direction of
        // rotation so that the orientation is kept.
        out.add_face(V(0), V(3), V(5));
        out.add_face(V(1), V(4), V(3));
        out.add_face(V(2), V(5), V(4));
        out.add_face(V(3), V(4), V(5));
    }
    m = std::move(out);
}

// Equal minimum and maximum levels ask for the same depth everywhere, 4^level children per face:
// level 3 turns 100000 faces into 6400000. Reset runs first so that the values set after it stand.
subdivider::SubOpts FlatLevels(int level) {
    subdivider::SubOpts o;
    o.Reset();
    o.smoothMidpoints = false;
    o.minLevel = level;
    o.maxLevel = level;
    return o;
}

// Splits obj in place. A driver is made for every call, so its creation counts in the timings.
void Freeze(zel::DuTrans& obj, const subdivider::SubOpts& o) {
    auto d = subdivider::CreateSubDriver();
    d->Freeze(&obj, &o);
}

using Pos = std::array<float, 3>;

// Walks the linked vertex list and takes each position from verts by id. The two libraries number
// vertices differently; sorting by x, then y, then z lets CheckSplits compare them entry by entry.
std::vector<Pos> SortedPositions(const zel::DuTrans& o) {
    std::vector<Pos> p;
    for (zel::DuVert* v = o.GetVertList(); v; v = v->next)
        p.push_back({o.verts[v->id].x, o.verts[v->id].y, o.verts[v->id].z});
    std::sort(p.begin(), p.end());
    return p;
}

std::vector<Pos> SortedPositions(const OMesh& m) {
    std::vector<Pos> p;
    for (auto v : m.vertices())
        p.push_back({m.point(v)[0], m.point(v)[1], m.point(v)[2]});
    std::sort(p.begin(), p.end());
    return p;
}

// Before timing: both splits give the same counts and the same positions (within rounding).
void CheckSplits() {
    // The reference stays good throughout, since nothing in this function asks Torus for another
    // size.
    const meshgen::TriMesh& m = Torus(100000);
    for (int level = 1; level <= 2; level++) {
        zel::DuTrans o;
        Build(o, m);
        Freeze(o, FlatLevels(level));
        OMesh om;
        Build(om, m);
        for (int i = 0; i < level; i++)
            SplitOnce(om);
        const auto a = SortedPositions(o), b = SortedPositions(om);
        // The sizes are compared first, because the loop below indexes b with the positions of a;
        // a mismatch ends it before the first access.
        bool same = o.GetNumFaces() == int(om.n_faces()) && a.size() == b.size();
        for (size_t i = 0; same && i < a.size(); i++)
            for (int k = 0; k < 3; k++)
                same = same && std::fabs(a[i][size_t(k)] - b[i][size_t(k)]) < 1e-5f;
        std::printf("level %d: %d faces / %zu, %zu vertices / %zu: %s\n", level, o.GetNumFaces(),
                    om.n_faces(), a.size(), b.size(), same ? "equal" : "DIFFERENT");
        // A mismatch ends the process with status 1 before any benchmark has run.
        if (!same) std::exit(1);
    }
    for (bool inverted : {false, true}) {
        zel::DuTrans o;
        Build(o, m, inverted);
        CMesh c;
        Build(c, m, inverted);
        // The two answers are opposites: MaybeInvertNormals is expected to return true for an
        // inward surface, is_outward_oriented for an outward one. The CGAL mesh is built
        // separately, so whatever the first call does to o cannot affect the second.
        const bool ours = zel::MaybeInvertNormals(&o),
                   outward = CGAL::Polygon_mesh_processing::is_outward_oriented(c);
        std::printf("%s torus: MaybeInvertNormals %d, is_outward_oriented %d\n",
                    inverted ? "inverted" : "outward", int(ours), int(outward));
        // Agreement means 0 and 1 for the outward torus, 1 and 0 for the inverted one.
        if (ours != !outward) std::exit(1);
    }
}

// The rate counts input triangles, not the children produced: 100000 faces over 10 iterations in 2
// s give 500000 tri/s.
void Report(benchmark::State& state, double faces) {
    state.counters["triangles"] = faces;
    state.counters["tri/s"] =
        benchmark::Counter(faces * double(state.iterations()), benchmark::Counter::kIsRate);
}

// Times Freeze with `opts` on a fresh copy of the torus of state.range(0) triangles; the copy is
// built outside the timing, its smoothing angle set to `angle`.
void TimeFreeze(benchmark::State& state, const subdivider::SubOpts& opts, float angle) {
    const meshgen::TriMesh& m = Torus(std::size_t(state.range(0)));
    for (auto _ : state) {
        state.PauseTiming();
        // Freeze changes its object, so every pass needs a new one. It is destroyed at the end of
        // the loop body, after ResumeTiming, so the teardown is timed too.
        zel::DuTrans o;
        Build(o, m);
        o.norms.angle = angle;
        state.ResumeTiming();
        Freeze(o, opts);
        benchmark::DoNotOptimize(o.GetNumFaces());
    }
    Report(state, double(m.FaceCount()));
}

// Arguments: triangles, level.
void BM_FreezeFlat(benchmark::State& state) {
    TimeFreeze(state, FlatLevels(int(state.range(1))), 0.0f);
}

void BM_OpenMeshSplit(benchmark::State& state) {
    const meshgen::TriMesh& m = Torus(std::size_t(state.range(0)));
    for (auto _ : state) {
        state.PauseTiming();
        // Rebuilt for each pass because SplitOnce replaces the mesh; as in TimeFreeze, its
        // destruction falls inside the timing.
        OMesh om;
        Build(om, m);
        state.ResumeTiming();
        for (int i = 0; i < int(state.range(1)); i++)
            SplitOnce(om);
        benchmark::DoNotOptimize(om.n_faces());
    }
    Report(state, double(m.FaceCount()));
}

// One level with midpoints lifted along the normals of a 60 degree smoothing angle.
void BM_FreezeSmooth(benchmark::State& state) {
    auto opts = FlatLevels(1);
    opts.smoothMidpoints = true;
    TimeFreeze(state, opts, 60.0f);
}

// The length test alone, up to two levels.
void BM_FreezeLengthTest(benchmark::State& state) {
    // Here minLevel keeps the value Reset gives it, and the limit of 0.01 decides what is split.
    // The maximum of 2 caps a face at 4 * 4 = 16 children.
    subdivider::SubOpts opts;
    opts.Reset();
    opts.smoothMidpoints = false;
    opts.lengthTest = true;
    opts.lengthLimit = 0.01f;
    opts.maxLevel = 2;
    TimeFreeze(state, opts, 0.0f);
}

// The loop times OutwardMeasure, not MaybeInvertNormals itself, and one object built beforehand
// serves all passes.
void BM_MaybeInvertNormals(benchmark::State& state) {
    const meshgen::TriMesh& m = Torus(std::size_t(state.range(0)));
    zel::DuTrans o;
    Build(o, m);
    for (auto _ : state)
        benchmark::DoNotOptimize(zel::OutwardMeasure(&o));
    Report(state, double(m.FaceCount()));
}

void BM_CgalIsOutwardOriented(benchmark::State& state) {
    const meshgen::TriMesh& m = Torus(std::size_t(state.range(0)));
    // Built once outside the loop, as the orientation query leaves the mesh unchanged.
    CMesh c;
    Build(c, m, false);
    for (auto _ : state)
        benchmark::DoNotOptimize(CGAL::Polygon_mesh_processing::is_outward_oriented(c));
    Report(state, double(m.FaceCount()));
}

// The million-face torus is split one level only, which already yields 4000000 faces; the deeper
// levels use the smaller one. BM_OpenMeshSplit takes the same pairs, so keep the two lists alike.
BENCHMARK(BM_FreezeFlat)
    ->Args({100000, 1})
    ->Args({1000000, 1})
    ->Args({100000, 2})
    ->Args({100000, 3})
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_OpenMeshSplit)
    ->Args({100000, 1})
    ->Args({1000000, 1})
    ->Args({100000, 2})
    ->Args({100000, 3})
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FreezeSmooth)->Arg(100000)->Arg(1000000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FreezeLengthTest)->Arg(100000)->Arg(1000000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_MaybeInvertNormals)->Arg(100000)->Arg(1000000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CgalIsOutwardOriented)->Arg(100000)->Arg(1000000)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv) {
    // Runs ahead of Initialize, hence on every start, even when a filter selects few benchmarks.
    // It also leaves the 100000-face torus cached for the first of them.
    CheckSplits();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
