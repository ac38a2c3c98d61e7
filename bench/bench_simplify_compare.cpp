// Side-by-side simplification: this library against meshoptimizer, OpenMesh and CGAL.
//
// Every (mesh, target, library) is one Google Benchmark that times the simplification alone (the
// conversion into each library's own structure is not timed). After the runs a quality table shows, per
// row, the time, the faces reached, the symmetric Hausdorff and RMS distances to the original (both
// in percent of the original's largest extent), the peak resident memory the simplification added
// (in bytes per input triangle) and the ratios of time, Hausdorff and RMS to meshoptimizer's on the
// same case; then per library the geometric means of those ratios over the cases.
//
//   bench_simplify_compare [--quick] [--methods] [--digest] [--mesh FILE]... [--samples N] [benchmark
//   options]
//     --quick       two small generated meshes and few samples (the smoke test runs this)
//     --methods     adds this library's other cost methods and their peers (below)
//     --digest      prints a checksum of every row's result (positions and triangles, bit for bit),
//                   to check that a faster build computes the same meshes
//     --mesh FILE   adds an OBJ, OFF or PLY file to the meshes
//     --samples N   area samples per surface for the distances (default 200000, quick 20000)
//
// The default run compares the default method (plain and with its history) with the peers. With
// --methods the same cases also run
//   orvlib-moving(+history)      the vertex-moving quadric method, plain and writing its position
//                                history, beside CGAL (Garland-Heckbert placement) and CGAL-LT
//                                (Lindstrom-Turk);
//   orvlib-nonmanifold(+history) the non-manifold method with its edge flops, beside orvlib;
//   orvlib-smooth(-moving)(+history)  the same with one normal per vertex given to the object first
//                                (without smoothing information every edge is a crease to the
//                                quadric methods and gets a crease constraint);
// and per mesh two distance cases, "D1" and "D2" (the distance 1 and 2 times the input's mean edge
// length), where orvlib-distance (the distance-limited method) and CGAL-edgelength (CGAL's
// shortest-edge collapse with its edge-length stop predicate) remove edges up to the same distance.
// After the table, sections compare each method with its peer per case (ratios and geometric means).
// Select rows with --benchmark_filter (names are Simplify/MESH/CASE/LIBRARY) to keep a run short.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "bench/MeshDistance.h"
#include "bench/PeakMemory.h"
#include "bench/peers/Simplifier.h"
#include "platform/core/ErrorX.h"
#include "platform/host/MeshFileReader.h"
#include "tools/meshgen/MeshGen.h"

namespace orvbench {
namespace {

using meshgen::CompactVertices;
using meshgen::LargestExtent;
using meshgen::MakeBumpySphere;
using meshgen::MakeRoundedBox;
using meshgen::MakeTerrain;
using meshgen::MakeTorus;
using meshgen::MakeTorusWithFaces;
using meshgen::WeldVertices;

struct Contestant {
    std::string name;
    // The distance is that of the distance cases (object units), 0 for the face targets.
    std::function<std::unique_ptr<Simplifier>(double distance)> make;
};

// One simplification case of a mesh: a face target in percent, or a distance in mean edge lengths.
struct Case {
    int percent = 0;
    double edgeLengths = 0.0;
    std::string Label() const {
        char s[16];
        if (edgeLengths > 0.0)
            std::snprintf(s, sizeof s, "D%g", edgeLengths);
        else
            std::snprintf(s, sizeof s, "%d%%", percent);
        return s;
    }
};

struct Row {
    std::string mesh;
    std::size_t inputFaces = 0;
    std::string label; // the case: "50%" or "D1"
    std::size_t target = 0;
    double distance = 0.0; // of a distance case, in object units
    std::string library;
    double millis = 0.0;
    std::size_t faces = 0;
    std::size_t vertices = 0;
    std::size_t rejected = 0;
    double hausdorff = 0.0; // percent of the largest extent
    double rms = 0.0;       // percent of the largest extent
    double peakBytes = 0.0; // resident memory the simplification added at its peak
    uint64_t digest = 0;    // FNV-1a over the result's position bits and indices
    std::string error;
};

// FNV-1a over the bytes of the result's positions and indices, in its own order.
uint64_t MeshDigest(const TriMesh& m) {
    uint64_t h = 1469598103934665603ull;
    auto add = [&h](const void* data, std::size_t bytes) {
        const unsigned char* p = static_cast<const unsigned char*>(data);
        for (std::size_t i = 0; i < bytes; ++i) {
            h ^= p[i];
            h *= 1099511628211ull;
        }
    };
    add(m.positions.data(), m.positions.size() * sizeof(float));
    add(m.indices.data(), m.indices.size() * sizeof(uint32_t));
    return h;
}

std::vector<TriMesh> gMeshes;
std::vector<Row> gRows;
DistanceOptions gDistance;

// The mean length of the faces' edges (shared edges count once per face).
double MeanEdgeLength(const TriMesh& m) {
    double sum = 0.0;
    for (std::size_t f = 0; f < m.FaceCount(); ++f) {
        for (int k = 0; k < 3; ++k) {
            const float* a = &m.positions[3 * m.indices[3 * f + std::size_t(k)]];
            const float* b = &m.positions[3 * m.indices[3 * f + std::size_t((k + 1) % 3)]];
            const double dx = double(a[0]) - b[0], dy = double(a[1]) - b[1], dz = double(a[2]) - b[2];
            sum += std::sqrt(dx * dx + dy * dy + dz * dz);
        }
    }
    return m.FaceCount() ? sum / double(3 * m.FaceCount()) : 0.0;
}

TriMesh FromFile(const std::string& path) {
    zel::MeshFileData data = zel::ReadMeshFile(path);
    TriMesh m;
    m.name = std::filesystem::path(path).filename().string();
    m.positions = std::move(data.positions);
    m.indices.assign(data.triangles.begin(), data.triangles.end());
    WeldVertices(m);
    return m;
}

// The real meshes: models of the Debian package assimp-testmodels, where installed.
std::vector<std::string> PackagedModels() {
    const char* roots[] = {"/usr/share/assimp/models", "/usr/share/assimp-testmodels/models"};
    const char* files[] = {"OFF/Wuson.off", "OBJ/spider.obj", "OBJ/regr01.obj"};
    std::vector<std::string> found;
    for (const char* root : roots) {
        for (const char* file : files) {
            std::filesystem::path p = std::filesystem::path(root) / file;
            if (std::filesystem::is_regular_file(p)) found.push_back(p.string());
        }
        if (!found.empty()) break;
    }
    return found;
}

void RunOne(benchmark::State& state, const TriMesh* mesh, Case c, const Contestant* who) {
    Row row;
    row.mesh = mesh->name;
    row.inputFaces = mesh->FaceCount();
    row.label = c.Label();
    row.target = c.edgeLengths > 0.0
                     ? 0
                     : std::max<std::size_t>(
                           1, std::size_t(std::llround(double(mesh->FaceCount()) * c.percent / 100.0)));
    row.distance = c.edgeLengths * MeanEdgeLength(*mesh);
    row.library = who->name;
    std::unique_ptr<Simplifier> s = who->make(row.distance);
    double seconds = 0.0;
    try {
        for (auto _ : state) {
            state.PauseTiming();
            s->Load(*mesh);
            state.ResumeTiming();
            PeakMemory peak;
            auto t0 = std::chrono::steady_clock::now();
            s->Simplify(row.target);
            seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
            row.peakBytes = peak.AddedBytes();
        }
        row.millis = 1000.0 * seconds / double(std::max<benchmark::IterationCount>(1, state.iterations()));
        TriMesh out = s->Result();
        row.digest = MeshDigest(out);
        CompactVertices(out);
        row.faces = out.FaceCount();
        row.vertices = out.VertexCount();
        row.rejected = s->RejectedFaces();
        DistanceResult d = MeasureDistance(*mesh, out, gDistance);
        double extent = LargestExtent(*mesh);
        row.hausdorff = 100.0 * d.hausdorff / extent;
        row.rms = 100.0 * d.rms / extent;
        state.counters["faces"] = double(row.faces);
        state.counters["hausdorff%"] = row.hausdorff;
        state.counters["rms%"] = row.rms;
    } catch (const std::exception& x) {
        row.error = x.what();
        state.SkipWithError(row.error.c_str());
    }
    gRows.push_back(row);
}

// The row of the same case by `library`; null when there is none or it failed.
const Row* Peer(const Row& r, const char* library) {
    for (const Row& o : gRows)
        if (o.mesh == r.mesh && o.label == r.label && o.library == library && o.error.empty()) return &o;
    return nullptr;
}

// The width of the library column: at least `least`, wide enough for every name.
int LibraryWidth(int least) {
    std::size_t w = std::size_t(least);
    for (const Row& r : gRows)
        w = std::max(w, r.library.size());
    return int(w);
}

double Ratio(double a, double b) {
    return b > 0.0 ? a / b : 0.0;
}

// Per library the geometric means of the ratios to meshoptimizer over the cases that have both.
void PrintMeans() {
    std::printf("\nGeometric means of the ratios to meshoptimizer (time / Hausdorff / RMS), and the largest "
                "peak in bytes per input triangle\n");
    std::vector<std::string> libraries;
    for (const Row& r : gRows)
        if (std::find(libraries.begin(), libraries.end(), r.library) == libraries.end())
            libraries.push_back(r.library);
    for (const std::string& lib : libraries) {
        double logs[3] = {0, 0, 0}, peak = 0.0;
        int n = 0;
        for (const Row& r : gRows) {
            const Row* m = Peer(r, "meshoptimizer");
            if (r.library != lib || !r.error.empty() || !m) continue;
            double q[3] = {Ratio(r.millis, m->millis), Ratio(r.hausdorff, m->hausdorff),
                           Ratio(r.rms, m->rms)};
            if (q[0] <= 0.0 || q[1] <= 0.0 || q[2] <= 0.0) continue;
            for (int i = 0; i < 3; i++)
                logs[i] += std::log(q[i]);
            peak = std::max(peak, r.peakBytes / double(r.inputFaces));
            n++;
        }
        if (n == 0) continue;
        std::printf("%-*s %3d cases  %7.2f / %5.2f / %5.2f   peak %5.0f B/triangle\n", LibraryWidth(16),
                    lib.c_str(), n, std::exp(logs[0] / n), std::exp(logs[1] / n), std::exp(logs[2] / n),
                    peak);
    }
}

void PrintTable() {
    std::printf("\nQuality (distances in %% of the original's largest extent; time and peak memory of the "
                "simplification alone; ratios to meshoptimizer)\n");
    const int w = LibraryWidth(14);
    std::printf("%-24s %9s %6s %-*s %10s %9s %9s %11s %9s %8s %7s %7s %7s\n", "mesh", "faces", "target", w,
                "library", "time ms", "faces", "vertices", "Hausdorff%", "RMS%", "B/tri", "t/mo", "H/mo",
                "RMS/mo");
    std::string last;
    for (const Row& r : gRows) {
        if (!last.empty() && last != r.mesh) std::printf("\n");
        last = r.mesh;
        const char* target = r.label.c_str();
        if (!r.error.empty()) {
            std::printf("%-24s %9zu %6s %-*s  failed: %s\n", r.mesh.c_str(), r.inputFaces, target, w,
                        r.library.c_str(), r.error.c_str());
            continue;
        }
        std::printf("%-24s %9zu %6s %-*s %10.1f %9zu %9zu %11.4f %9.4f %8.0f", r.mesh.c_str(), r.inputFaces,
                    target, w, r.library.c_str(), r.millis, r.faces, r.vertices, r.hausdorff, r.rms,
                    r.peakBytes / double(r.inputFaces));
        if (const Row* m = Peer(r, "meshoptimizer"))
            std::printf(" %7.2f %7.2f %7.2f", Ratio(r.millis, m->millis), Ratio(r.hausdorff, m->hausdorff),
                        Ratio(r.rms, m->rms));
        if (r.rejected) std::printf("  (%zu input faces not taken)", r.rejected);
        std::printf("\n");
    }
    PrintMeans();
}

// Per row the result's checksum and size.
void PrintDigests() {
    std::printf("\nResult checksums\n");
    for (const Row& r : gRows)
        if (r.error.empty())
            std::printf("%-24s %6s %-*s %9zu %016llx\n", r.mesh.c_str(), r.label.c_str(), LibraryWidth(14),
                        r.library.c_str(), r.faces, static_cast<unsigned long long>(r.digest));
}

// Face counts this close (as a ratio) count as the same target reached.
constexpr double kSameFaces = 0.01;

// Per case the ratios of `lib` to `ref` (time, faces, Hausdorff, RMS) and their geometric means.
void PrintVersus(const char* lib, const char* ref) {
    std::vector<std::pair<const Row*, const Row*>> pairs;
    for (const Row& r : gRows) {
        if (r.library != lib || !r.error.empty()) continue;
        if (const Row* o = Peer(r, ref)) pairs.push_back({&r, o});
    }
    if (pairs.empty()) return;
    std::printf("\n%s against %s (ratios %s / %s)\n", lib, ref, lib, ref);
    std::printf("%-24s %6s %10s %10s %9s %9s %8s %8s %8s %8s\n", "mesh", "case", "time ms", "peer ms",
                "faces", "peer", "t", "faces", "H", "RMS");
    // Over all cases, and over those where both reached about the same face count (within 1%).
    double logs[4] = {0, 0, 0, 0}, matchedLogs[4] = {0, 0, 0, 0};
    int n = 0, matched = 0;
    for (const auto& [r, o] : pairs) {
        const double q[4] = {Ratio(r->millis, o->millis), Ratio(double(r->faces), double(o->faces)),
                             Ratio(r->hausdorff, o->hausdorff), Ratio(r->rms, o->rms)};
        std::printf("%-24s %6s %10.1f %10.1f %9zu %9zu %8.3f %8.3f %8.3f %8.3f\n", r->mesh.c_str(),
                    r->label.c_str(), r->millis, o->millis, r->faces, o->faces, q[0], q[1], q[2], q[3]);
        if (q[0] <= 0.0 || q[1] <= 0.0 || q[2] <= 0.0 || q[3] <= 0.0) continue;
        const bool same = std::fabs(q[1] - 1.0) <= kSameFaces;
        for (int i = 0; i < 4; i++) {
            logs[i] += std::log(q[i]);
            if (same) matchedLogs[i] += std::log(q[i]);
        }
        n++;
        if (same) matched++;
    }
    auto mean = [](const char* what, int count, const double* l) {
        if (count > 0)
            std::printf("%-24s %6d cases %31s %8.3f %8.3f %8.3f %8.3f\n", what, count, "",
                        std::exp(l[0] / count), std::exp(l[1] / count), std::exp(l[2] / count),
                        std::exp(l[3] / count));
    };
    mean("geometric mean", n, logs);
    mean("  same faces (1%)", matched, matchedLogs);
}

int Usage(const char* why) {
    if (why) std::fprintf(stderr, "bench_simplify_compare: %s\n", why);
    std::fprintf(stderr, "usage: bench_simplify_compare [--quick] [--methods] [--digest] [--mesh FILE]... "
                         "[--samples N] [benchmark "
                         "options]\n");
    return 2;
}

} // namespace
} // namespace orvbench

int main(int argc, char** argv) {
    using namespace orvbench;
    bool quick = false;
    bool methods = false;
    bool digest = false;
    long samples = -1;
    std::vector<std::string> files;
    std::vector<char*> rest{argv[0]};
    for (int i = 1; i < argc; ++i) {
        std::string a = argv[i];
        if (a == "--quick") {
            quick = true;
        } else if (a == "--methods") {
            methods = true;
        } else if (a == "--digest") {
            digest = true;
        } else if (a == "--mesh" || a == "--samples") {
            if (i + 1 >= argc) return Usage((a + " needs a value").c_str());
            std::string v = argv[++i];
            if (a == "--mesh") {
                files.push_back(v);
            } else {
                char* end = nullptr;
                samples = std::strtol(v.c_str(), &end, 10);
                if (v.empty() || *end || samples < 1 || samples > 100000000)
                    return Usage("--samples needs a count 1..1e8");
            }
        } else {
            rest.push_back(argv[i]);
        }
    }
    int benchArgc = int(rest.size());
    benchmark::Initialize(&benchArgc, rest.data());
    if (benchmark::ReportUnrecognizedArguments(benchArgc, rest.data())) return Usage(nullptr);

    gDistance.samplesPerSurface = samples > 0 ? std::size_t(samples) : (quick ? 20000 : 200000);
    try {
        if (quick) {
            gMeshes.push_back(MakeTorus(60, 40));
            gMeshes.push_back(MakeRoundedBox(2, 4));
        } else {
            for (const std::string& f : PackagedModels())
                gMeshes.push_back(FromFile(f));
            gMeshes.push_back(MakeTorusWithFaces(100000));
            gMeshes.push_back(MakeBumpySphere(7));
            gMeshes.push_back(MakeTerrain(1000, 500));
            gMeshes.push_back(MakeTorusWithFaces(1000000));
            gMeshes.push_back(MakeRoundedBox(8, 24));
        }
        for (const std::string& f : files)
            gMeshes.push_back(FromFile(f));
    } catch (const std::exception& x) {
        std::fprintf(stderr, "bench_simplify_compare: %s\n", x.what());
        return 1;
    }

    static const std::vector<Contestant> contestants = {
        {"orvlib", [](double) { return MakeOrvlibSimplifier(false); }},
        {"orvlib+history", [](double) { return MakeOrvlibSimplifier(true); }},
        {"meshoptimizer", [](double) { return MakeMeshoptSimplifier(); }},
        {"OpenMesh", [](double) { return MakeOpenMeshSimplifier(false); }},
        {"OpenMesh+flip", [](double) { return MakeOpenMeshSimplifier(true); }},
        {"CGAL", [](double) { return MakeCgalSimplifier(); }},
    };
    // --methods: the other cost methods on the same face targets, and the distance cases.
    static const std::vector<Contestant> methodContestants = {
        {"orvlib-moving", [](double) { return MakeOrvlibSimplifier(false, OrvMethod::Moving); }},
        {"orvlib-moving+history", [](double) { return MakeOrvlibSimplifier(true, OrvMethod::Moving); }},
        {"orvlib-nonmanifold", [](double) { return MakeOrvlibSimplifier(false, OrvMethod::NonManifold); }},
        {"orvlib-nonmanifold+history",
         [](double) { return MakeOrvlibSimplifier(true, OrvMethod::NonManifold); }},
        {"orvlib-smooth", [](double) { return MakeOrvlibSimplifier(false, OrvMethod::Quadric, true); }},
        {"orvlib-smooth-moving", [](double) { return MakeOrvlibSimplifier(false, OrvMethod::Moving, true); }},
        {"orvlib-smooth-moving+history",
         [](double) { return MakeOrvlibSimplifier(true, OrvMethod::Moving, true); }},
        {"CGAL-LT", [](double) { return MakeCgalLindstromTurkSimplifier(); }},
    };
    static const std::vector<Contestant> distanceContestants = {
        {"orvlib-distance", MakeOrvlibDistanceSimplifier},
        {"CGAL-edgelength", MakeCgalEdgeLengthSimplifier},
    };
    auto add = [](const TriMesh& mesh, Case c, const Contestant& who) {
        std::string name = "Simplify/" + mesh.name + "/" + c.Label() + "/" + who.name;
        benchmark::RegisterBenchmark(name.c_str(), RunOne, &mesh, c, &who)
            ->Unit(benchmark::kMillisecond)
            ->Iterations(mesh.FaceCount() < 20000 ? 5 : 1);
    };
    for (const TriMesh& mesh : gMeshes) {
        for (int percent : {50, 10, 1}) {
            Case c;
            c.percent = percent;
            for (const Contestant& who : contestants)
                add(mesh, c, who);
            if (methods)
                for (const Contestant& who : methodContestants)
                    add(mesh, c, who);
        }
        if (methods) {
            for (double edgeLengths : {1.0, 2.0}) {
                Case c;
                c.edgeLengths = edgeLengths;
                for (const Contestant& who : distanceContestants)
                    add(mesh, c, who);
            }
        }
    }
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    PrintTable();
    PrintVersus("orvlib-moving+history", "CGAL");
    PrintVersus("orvlib-moving", "CGAL");
    PrintVersus("orvlib-smooth-moving+history", "CGAL");
    PrintVersus("orvlib-smooth", "orvlib");
    PrintVersus("orvlib-moving+history", "CGAL-LT");
    PrintVersus("orvlib-nonmanifold", "orvlib");
    PrintVersus("orvlib-nonmanifold+history", "orvlib+history");
    PrintVersus("orvlib-distance", "CGAL-edgelength");
    if (digest) PrintDigests();
    return 0;
}
