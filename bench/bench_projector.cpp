// The texture projector on tori of 100k and 1M triangles with 4 and 12 photographs (1024x768, placed
// on a ring around the torus, above and below it in turn, all looking at its centre). Reports the
// whole run and, as counters, the seconds of its timed stages ("InitPicker", "Render", "Norms",
// "GetClusters", from the scope trace of the core's timers) per run. No peer: no Debian package
// does view selection for calibrated photographs.

#include <benchmark/benchmark.h>

#include "platform/core/Timers.h"
#include "platform/core/mesh/DuTrans.h"
#include "platform/core/mesh/TxtInfoImpl.h"
#include "texture/TextureProjector.h"
#include "tools/meshgen/MeshGen.h"

#include <cmath>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace {

using namespace zel;

// Times Project on a new object in each run, with photographs that are only blank-sized textures
// paired with calibrated camera mappings. BM_Project sets up the ring of Photo objects once and
// passes them as plain pointers, so they must outlive the projector's runs. Stage times are taken
// from the global scope trace, which has to be cleared before the call and read right after it.
constexpr int kImageWidth = 1024, kImageHeight = 768;
constexpr float kRingRadius = 4.5f, kRingHeight = 1.5f;
constexpr float kTwoPi = 6.28318530718f;
const char* const kStages[] = {"InitPicker", "Render", "Norms", "GetClusters"};

class Photo final : public IPhotoTexture {
public:
    Photo(const FVector& eye, const FVector& target)
        : mapping_(CreateCameraMapping(IPoint(kImageWidth, kImageHeight))),
          texture_(new TxtInfoImpl(Snap(kImageWidth, kImageHeight, 3))) {
        // Turns the view direction d onto -Z, about the axis perpendicular to both. For the eye
        // (4.5, 0, 1.5) and target 0, d is (-0.95, 0, -0.32), so the angle is acos(0.32), about
        // 1.25 radians.
        FVector d = target - eye;
        d = d / d.Length();
        const FVector minusZ(0.0f, 0.0f, -1.0f);
        FVector axis = Cross(d, minusZ);
        // Clamped because rounding can push the dot product slightly past 1, where acos returns
        // NaN.
        const float angle = std::acos(std::fmax(-1.0f, std::fmin(1.0f, Dot(d, minusZ))));
        // When d is parallel to Z the cross product vanishes; any perpendicular axis then serves,
        // for an angle of 0 or a half turn.
        if (axis.Length() < 1e-6f) axis = FVector(1.0f, 0.0f, 0.0f);
        CTransform t;
        t.rot = CRotation(axis, angle);
        // Chosen so that the rotated eye plus this translation lands on the origin.
        t.trans = FVector() - t.rot.Apply(eye);
        mapping_->SetTransform(t);
    }
    refptr<TxtInfo> GetTexture() override { return texture_; }
    ICameraMapping* GetCameraMapping() override { return mapping_.get(); }

private:
    objptr<ICameraMapping> mapping_;
    refptr<TxtInfo> texture_;
};

const meshgen::TriMesh& Torus(int triangles) {
    static std::map<int, meshgen::TriMesh> meshes;
    auto it = meshes.find(triangles);
    if (it == meshes.end())
        it = meshes.emplace(triangles, meshgen::MakeTorusWithFaces(size_t(triangles))).first;
    return it->second;
}

std::unique_ptr<DuTrans> MakeObject(const meshgen::TriMesh& m) {
    auto obj = std::make_unique<DuTrans>();
    obj->BuildFromTriangles(
        aryptr<const FVector>(reinterpret_cast<const FVector*>(m.positions.data()), int(m.VertexCount())),
        aryptr<const uint32_t>(m.indices.data(), int(m.indices.size())));
    obj->parts.AddPart();
    return obj;
}

void BM_Project(benchmark::State& state) {
    const meshgen::TriMesh& mesh = Torus(int(state.range(0)));
    const int n = int(state.range(1));
    std::vector<std::unique_ptr<Photo>> photos;
    std::vector<IPhotoTexture*> ptrs;
    for (int i = 0; i < n; i++) {
        const float a = kTwoPi * float(i) / float(n);
        const float z = i % 2 ? -kRingHeight : kRingHeight;
        photos.push_back(std::make_unique<Photo>(
            FVector(kRingRadius * std::cos(a), kRingRadius * std::sin(a), z), FVector()));
        ptrs.push_back(photos.back().get());
    }
    auto projector = CreateTextureProjector();
    std::map<std::string, double> stageSeconds;
    int runs = 0;
    for (auto _ : state) {
        state.PauseTiming();
        auto obj = MakeObject(mesh);
        // Cleared after the object is built, so that timers fired during the setup do not enter
        // the stage sums.
        ClearScopeTrace();
        state.ResumeTiming();
        benchmark::DoNotOptimize(projector->Project(obj.get(), ptrs.data(), n, 0));
        state.PauseTiming();
        // A stage that ends several times in a run is added up under its name.
        for (const ScopeTraceEntry& e : GetScopeTrace())
            if (e.kind == ScopeTraceEntry::TimerEnd) stageSeconds[e.name.str()] += e.seconds;
        runs++;
        obj.reset();
        state.ResumeTiming();
    }
    // Stages are looked up by exact name; one that never appeared in the trace reports 0.
    for (const char* stage : kStages)
        state.counters[stage] = runs ? stageSeconds[stage] / runs : 0.0;
    state.counters["faces"] = double(mesh.FaceCount());
}

BENCHMARK(BM_Project)
    ->ArgsProduct({{100000, 1000000}, {4, 12}})
    ->ArgNames({"faces", "photos"})
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1);

} // namespace

BENCHMARK_MAIN();
