// Building a mesh of one million triangles from indexed triangles and walking the fan of every
// vertex: this library's mesh model beside OpenMesh's TriMesh on the same triangles, in one run.

#include "tools/meshgen/MeshGen.h"

#include "platform/core/mesh/DuShrink.h"
#include "platform/core/mesh/DuTrans.h"
#include "platform/core/mesh/MeshCopy.h"
#include "platform/core/mesh/MeshLink.h"
#include "platform/core/mesh/MeshTopology.h"

#include <OpenMesh/Core/Mesh/TriMesh_ArrayKernelT.hh>
#include <benchmark/benchmark.h>

#include <vector>

namespace {

using OMesh = OpenMesh::TriMesh_ArrayKernelT<>;

// Keeps only the most recently requested mesh, so benchmarks of equal size share one generation.
// Asking for another size overwrites the mesh that earlier references point to.
const meshgen::TriMesh& Torus(std::size_t faces) {
    static std::size_t made = 0;
    static meshgen::TriMesh mesh;
    // Compares the requested count, not the generated one, which may differ. That is why the
    // benchmarks report m.FaceCount().
    if (made != faces) {
        mesh = meshgen::MakeTorusWithFaces(faces);
        made = faces;
    }
    return mesh;
}

// Views the flat position array as vectors without copying it first, which requires FVector to be
// exactly three packed values of the array's element type.
void Build(zel::DuTrans& o, const meshgen::TriMesh& m) {
    o.BuildFromTriangles(zel::aryptr<const zel::FVector>(
                             reinterpret_cast<const zel::FVector*>(m.positions.data()), int(m.VertexCount())),
                         zel::aryptr<const uint32_t>(m.indices.data(), int(m.indices.size())));
}

void Build(OMesh& o, const meshgen::TriMesh& m) {
    o.clear();
    // Three edges per face is an upper bound with no sharing. A closed mesh of one million
    // triangles has 1.5 million edges, so the edge storage need not grow during the build.
    o.reserve(m.VertexCount(), 3 * m.FaceCount(), m.FaceCount());
    std::vector<OMesh::VertexHandle> vh(m.VertexCount());
    for (std::size_t i = 0; i < m.VertexCount(); i++)
        vh[i] =
            o.add_vertex(OMesh::Point(m.positions[3 * i], m.positions[3 * i + 1], m.positions[3 * i + 2]));
    for (std::size_t f = 0; f < m.FaceCount(); f++)
        o.add_face(vh[m.indices[3 * f]], vh[m.indices[3 * f + 1]], vh[m.indices[3 * f + 2]]);
}

// The rate is the total number of triangles over all iterations divided by the measured time: 10
// iterations of a million triangles in 2 seconds give 5 million per second.
void Report(benchmark::State& state, std::size_t faces) {
    state.counters["triangles"] = double(faces);
    state.counters["tri/s"] =
        benchmark::Counter(double(faces) * double(state.iterations()), benchmark::Counter::kIsRate);
}

void BM_BuildOrvlib(benchmark::State& state) {
    const meshgen::TriMesh& m = Torus(std::size_t(state.range(0)));
    for (auto _ : state) {
        // Declared inside the loop, so each iteration starts from an empty object and its
        // destruction is timed along with the build.
        zel::DuTrans o;
        Build(o, m);
        benchmark::DoNotOptimize(o.GetFaceList());
    }
    Report(state, m.FaceCount());
}

// Records and linking only: no copy of the positions.
void BM_LinkOrvlib(benchmark::State& state) {
    const meshgen::TriMesh& m = Torus(std::size_t(state.range(0)));
    for (auto _ : state) {
        zel::DuTriang t;
        zel::BuildTriang(t, m.indices.data(), int(m.FaceCount()), int(m.VertexCount()));
        benchmark::DoNotOptimize(t.GetFaceList());
    }
    Report(state, m.FaceCount());
}

void BM_BuildOpenMesh(benchmark::State& state) {
    const meshgen::TriMesh& m = Torus(std::size_t(state.range(0)));
    for (auto _ : state) {
        OMesh o;
        Build(o, m);
        benchmark::DoNotOptimize(o.n_faces());
    }
    Report(state, m.FaceCount());
}

void BM_WalkFansOrvlib(benchmark::State& state) {
    const meshgen::TriMesh& m = Torus(std::size_t(state.range(0)));
    zel::DuTrans o;
    Build(o, m);
    zel::TAry<zel::DuEFace*> entry;
    // Collects the corners at which the fan walks start. This is done once, outside the timed
    // loop, so only the walking is measured.
    zel::GetVFacesHXM(o, entry);
    for (auto _ : state) {
        std::size_t corners = 0;
        for (zel::DuEFace* start : entry) {
            zel::DuEFace* e = start;
            // Counts the starting corner first and stops on returning to it, so every fan must
            // close, as it does on a torus. A triangle is met once from each of its vertices,
            // giving three million corners for a million triangles.
            do {
                corners++;
                e = zel::FanNext(e);
            } while (e != start);
        }
        benchmark::DoNotOptimize(corners);
    }
    Report(state, m.FaceCount());
}

void BM_WalkFansOpenMesh(benchmark::State& state) {
    const meshgen::TriMesh& m = Torus(std::size_t(state.range(0)));
    OMesh o;
    Build(o, m);
    for (auto _ : state) {
        std::size_t corners = 0;
        // Reaches each face once from each of its three vertices, the same corner count as the
        // walk above, so the two timings cover equal work.
        for (OMesh::VertexHandle v : o.vertices())
            for (OMesh::FaceHandle f : o.vf_range(v)) {
                (void)f;
                corners++;
            }
        benchmark::DoNotOptimize(corners);
    }
    Report(state, m.FaceCount());
}

// A working copy of the whole object (records, links, arrays).
void BM_CopyOrvlib(benchmark::State& state) {
    const meshgen::TriMesh& m = Torus(std::size_t(state.range(0)));
    zel::DuTrans o;
    Build(o, m);
    // One copier serves all iterations. The caller owns each copy it returns, and deleting that
    // copy is part of the measured time.
    zel::DupTrans dup;
    for (auto _ : state) {
        zel::DuTrans* c = dup.DoCopy(&o, 0u);
        benchmark::DoNotOptimize(c->GetFaceList());
        delete c;
    }
    Report(state, m.FaceCount());
}

// Dropping every other face and compacting ids, arrays and links.
void BM_ShrinkOrvlib(benchmark::State& state) {
    const meshgen::TriMesh& m = Torus(std::size_t(state.range(0)));
    for (auto _ : state) {
        // Shrinking changes the object, so every iteration needs a fresh one. Building and marking
        // it are kept out of the measurement.
        state.PauseTiming();
        zel::DuTrans o;
        Build(o, m);
        int i = 0;
        for (zel::DuFace* f = o.GetFaceList(); f; f = f->next)
            if (i++ % 2 == 0) f->flags |= zel::FACE_REMOVED;
        // Faces 0, 2, 4 and so on in list order are now marked, half a million out of a million.
        // Timing resumes for the compaction and also covers the object's destruction at the end of
        // the iteration.
        state.ResumeTiming();
        zel::DuShrink(&o);
        benchmark::DoNotOptimize(o.GetFaceList());
    }
    // The rate counts the triangles before shrinking, not those that survive.
    Report(state, m.FaceCount());
}

constexpr int64_t kMillion = 1000000;

// The argument arrives as state.range(0). All seven benchmarks use the same size, so Torus
// generates its mesh only once per run.
BENCHMARK(BM_BuildOrvlib)->Arg(kMillion)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LinkOrvlib)->Arg(kMillion)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BuildOpenMesh)->Arg(kMillion)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_WalkFansOrvlib)->Arg(kMillion)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_WalkFansOpenMesh)->Arg(kMillion)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CopyOrvlib)->Arg(kMillion)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ShrinkOrvlib)->Arg(kMillion)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
