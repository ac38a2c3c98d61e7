// simplify_run: one timed simplification of a generated mesh, for profilers.
//
//   simplify_run torus|torus1m|terrain|sphere PERCENT [history] [repeat N] [stages]
//     torus    the built-in 100000-face torus; torus1m a 1M-face torus; terrain 1000 x 500 (1M
//     faces); sphere level 7
//     stages   runs Prepare, the removals and Finish one by one and prints the peak after each
//
// Each run also prints the peak memory it added (resident set, the peak reset before the run),
// in MiB and in bytes per input triangle.
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "bench/PeakMemory.h"
#include "platform/core/RefPtr.h"
#include "platform/core/mesh/DuTrans.h"
#include "platform/core/mesh/VirtHistory.h"
#include "simplify/MultiresGenerator.h"
#include "tools/meshgen/MeshGen.h"

int main(int argc, char** argv) {
    if (argc < 3) {
        std::fprintf(stderr,
                     "usage: simplify_run torus|torus1m|terrain|sphere PERCENT [history] [repeat N]\n");
        return 2;
    }
    std::string which = argv[1];
    int percent = std::atoi(argv[2]);
    bool history = false, stages = false;
    int repeat = 1;
    for (int i = 3; i < argc; i++) {
        if (std::strcmp(argv[i], "history") == 0) history = true;
        if (std::strcmp(argv[i], "stages") == 0) stages = true;
        if (std::strcmp(argv[i], "repeat") == 0 && i + 1 < argc) repeat = std::atoi(argv[++i]);
    }
    meshgen::TriMesh mesh = which == "terrain"   ? meshgen::MakeTerrain(1000, 500)
                            : which == "sphere"  ? meshgen::MakeBumpySphere(7)
                            : which == "torus1m" ? meshgen::MakeTorusWithFaces(1000000)
                                                 : meshgen::MakeDefaultMesh();
    std::vector<zel::FVector> positions(mesh.VertexCount());
    for (std::size_t v = 0; v < positions.size(); ++v)
        positions[v] =
            zel::FVector(mesh.positions[3 * v], mesh.positions[3 * v + 1], mesh.positions[3 * v + 2]);
    for (int r = 0; r < repeat; r++) {
        auto object = std::make_unique<zel::DuTrans>();
        object->BuildFromTriangles(
            zel::aryptr<const zel::FVector>(positions.data(), int(positions.size())),
            zel::aryptr<const uint32_t>(mesh.indices.data(), int(mesh.indices.size())));
        orvbench::PeakMemory peak;
        auto t0 = std::chrono::steady_clock::now();
        zel::refptr<zel::DuMultiresGenerator> g = zel::CreateMultiresGenerator();
        zel::DuMultiresParams params;
        params.numFaces = int(mesh.FaceCount() * std::size_t(percent) / 100);
        params.writeHistory = history;
        g->SetParams(params);
        auto report = [&](const char* stage) {
            if (stages)
                std::printf("  after %-9s peak added %.0f bytes per input triangle\n", stage,
                            peak.AddedBytes() / double(mesh.FaceCount()));
        };
        if (stages) {
            g->Prepare(object.get());
            report("Prepare");
            g->RemoveDownTo(params.numFaces);
            report("removals");
            g->Finish();
            report("Finish");
            if (object->HasHistoryQ()) {
                double used = 0, reserved = 0, count = 0;
                object->GetHistory()->AddMemUsage(used, reserved, count);
                std::printf("  the history holds %.0f bytes per input triangle (records, journal, tables)\n",
                            used / double(mesh.FaceCount()));
            }
        } else {
            g->Generate(object.get(), nullptr);
        }
        g = nullptr; // the release is part of the timed run
        double ms = 1000.0 * std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
        const double added = peak.AddedBytes();
        std::printf("%s %d%% %s: %.1f ms, %d faces, peak added %.1f MiB (%.0f bytes per input triangle)\n",
                    mesh.name.c_str(), percent, history ? "history" : "plain", ms, object->GetNumFaces(),
                    added / (1024.0 * 1024.0), added / double(mesh.FaceCount()));
    }
    return 0;
}
