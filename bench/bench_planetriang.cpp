// The contour triangulation: building TriangLine over one closed stroke-like contour of 1k and 10k
// points (a wavy loop, and a self-crossing one with many crossings), marking it, and locating query
// points from the start face as the contour selection does: scattered at random, and row by row.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdint>
#include <random>
#include <vector>

#include "platform/core/TAry.h"
#include "platform/core/mesh/TriangLine.h"

namespace {

using namespace zel;

constexpr float kSize = 1000.0f;
constexpr float kTwoPi = 6.2831853f;
constexpr int kQueries = 10000;

// A wavy loop (no crossings) or a loop that winds around three times with a wobble (self-crossing).
TAry<TAry<FPoint>> Contour(int n, bool crossing) {
    TAry<FPoint> line;
    const float turns = crossing ? 3.0f : 1.0f;
    for (int i = 0; i < n; ++i) {
        const float a = kTwoPi * turns * float(i) / float(n);
        const float r =
            kSize * (0.35f + 0.05f * std::sin(37.0f * a / turns) + (crossing ? 0.1f * std::sin(a / 3) : 0));
        line.Add(FPoint(kSize / 2 + r * std::cos(a), kSize / 2 + r * std::sin(a)));
    }
    TAry<TAry<FPoint>> lines;
    lines.Add(line);
    return lines;
}

void BuildAndMark(benchmark::State& state, bool crossing) {
    const TAry<TAry<FPoint>> lines = Contour(int(state.range(0)), crossing);
    for (auto _ : state) {
        TriangLine tl(nullptr, 0.0);
        tl.AddLines(lines, true);
        DuPlaneTriang* t = tl.GetTriang();
        TempFaceFlag outside(*t);
        tl.Mark(outside, TriangWithLinkRank::kMarkEven);
        benchmark::DoNotOptimize(t->GetNumFaces());
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}

void BM_TriangLineLoop(benchmark::State& state) {
    BuildAndMark(state, false);
}

void BM_TriangLineSelfCrossing(benchmark::State& state) {
    BuildAndMark(state, true);
}

void BM_LocateFromStartFace(benchmark::State& state) {
    const TAry<TAry<FPoint>> lines = Contour(int(state.range(0)), false);
    TriangLine tl(nullptr, 0.0);
    tl.AddLines(lines, true);
    const DuPlaneTriang* t = tl.GetTriang();
    std::mt19937 rng(1);
    std::uniform_real_distribution<double> u(0.0, kSize);
    std::vector<DPoint> queries;
    for (int i = 0; i < kQueries; ++i)
        queries.emplace_back(u(rng), u(rng));
    for (auto _ : state)
        for (const DPoint& q : queries)
            benchmark::DoNotOptimize(t->LocateFace(q, t->GetStartFace()));
    state.SetItemsProcessed(state.iterations() * kQueries);
}

// Queries in rows across the contour's box, as the faces of a generated grid come: each walk starts
// from the face the last one found.
void BM_LocateRowByRow(benchmark::State& state) {
    const TAry<TAry<FPoint>> lines = Contour(int(state.range(0)), false);
    TriangLine tl(nullptr, 0.0);
    tl.AddLines(lines, true);
    const DuPlaneTriang* t = tl.GetTriang();
    const int side = int(std::sqrt(double(kQueries)));
    std::vector<DPoint> queries;
    for (int y = 0; y < side; ++y)
        for (int x = 0; x < side; ++x)
            queries.emplace_back(kSize * (x + 0.5) / side, kSize * (y + 0.5) / side);
    for (auto _ : state)
        for (const DPoint& q : queries)
            benchmark::DoNotOptimize(t->LocateFace(q, t->GetStartFace()));
    state.SetItemsProcessed(state.iterations() * std::int64_t(queries.size()));
}

} // namespace

BENCHMARK(BM_TriangLineLoop)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_TriangLineSelfCrossing)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LocateFromStartFace)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LocateRowByRow)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
