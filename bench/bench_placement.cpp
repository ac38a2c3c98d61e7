// Free-space placement: unit cubes placed one after another onto the same spot, each request
// testing four places beside every recorded box against every recorded box. The cost per request
// grows with the square of the boxes already recorded.

#include <benchmark/benchmark.h>

#include "meshedit/SceneHoleFinder.h"

namespace {

void BM_PlaceCubesInARow(benchmark::State& state) {
    const int n = int(state.range(0));
    zel::TVBBox<float> cube;
    cube.min = zel::FVector(0, 0, 0);
    cube.max = zel::FVector(1, 1, 1);
    for (auto _ : state) {
        zel::SceneHoleFinder finder;
        finder.Add(cube);
        for (int i = 0; i < n; ++i)
            benchmark::DoNotOptimize(finder.Accomodate(cube));
    }
    state.SetItemsProcessed(state.iterations() * n);
}
BENCHMARK(BM_PlaceCubesInARow)->RangeMultiplier(4)->Range(16, 256)->Unit(benchmark::kMicrosecond);

} // namespace

BENCHMARK_MAIN();
