// Atlas packing beside stb_rect_pack on seeded sets: powers of two, uniform, log-normal, thin
// strips, a few large among many small; 10 to 1000 rectangles; rotation and power-of-two sides on
// and off. Both run a smallest-area search over atlas widths below 4096: PackIRects its own; stb
// packs each width (every width up to 256 of them, else evenly spaced ones, powers of two only with
// the power-of-two flag) into an unbounded height and keeps the smallest area. stb does not turn
// rectangles; with rotation it is given every rectangle lying flat (width >= height).
// Counters: "occupancy" (rectangle area / atlas area) and "atlas" (the atlas area).

#include <benchmark/benchmark.h>

#define STB_RECT_PACK_IMPLEMENTATION
#include <stb/stb_rect_pack.h>

#include "texture/PackIRects.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <random>
#include <vector>

namespace {

using zel::TRect;

enum SetKind { kPowersOfTwo, kUniform, kLogNormal, kThinStrips, kFewLarge, kNumKinds };
const char* const kKindNames[kNumKinds] = {"pow2", "uniform", "lognormal", "strips", "fewlarge"};

constexpr int kWidthLimit = zel::PackIRects::kWidthLimit;
constexpr int kMaxStbWidths = 256;
constexpr unsigned kSeed = 20261227;

std::vector<TRect<int>> MakeSet(SetKind kind, int n) {
    std::mt19937 rng(kSeed + unsigned(kind) * 1000u + unsigned(n));
    std::vector<TRect<int>> out;
    auto add = [&](int w, int h) { out.push_back({0, 0, std::max(1, w), std::max(1, h)}); };
    for (int i = 0; i < n; i++) {
        switch (kind) {
        case kPowersOfTwo: {
            std::uniform_int_distribution<int> e(1, 7);
            add(1 << e(rng), 1 << e(rng));
            break;
        }
        case kUniform: {
            std::uniform_int_distribution<int> s(8, 128);
            add(s(rng), s(rng));
            break;
        }
        case kLogNormal: {
            std::lognormal_distribution<double> s(3.5, 0.6);
            add(std::min(512, int(s(rng))), std::min(512, int(s(rng))));
            break;
        }
        case kThinStrips: {
            std::uniform_int_distribution<int> len(100, 400), thin(2, 8), turn(0, 3);
            if (turn(rng) == 0)
                add(thin(rng), len(rng));
            else
                add(len(rng), thin(rng));
            break;
        }
        case kFewLarge: {
            std::uniform_int_distribution<int> large(200, 400), small(4, 32), pick(0, 19);
            if (pick(rng) == 0)
                add(large(rng), large(rng));
            else
                add(small(rng), small(rng));
            break;
        }
        default:
            break;
        }
    }
    return out;
}

int64_t RectArea(const std::vector<TRect<int>>& rects) {
    int64_t a = 0;
    for (const TRect<int>& r : rects)
        a += int64_t(r.Width()) * (r.bottom - r.top);
    return a;
}

int64_t NextPow2(int64_t v) {
    int64_t p = 1;
    while (p < v)
        p <<= 1;
    return p;
}

// The smallest atlas area stb reaches over the widths it is given (0 when none holds the set).
int64_t StbSmallestArea(const std::vector<TRect<int>>& in, bool rotate, bool powerOfTwo) {
    std::vector<stbrp_rect> rects(in.size());
    int minW = 1;
    for (size_t i = 0; i < in.size(); i++) {
        int w = in[i].Width(), h = in[i].bottom - in[i].top;
        if (rotate && h > w) std::swap(w, h);
        rects[i].id = int(i);
        rects[i].w = w;
        rects[i].h = h;
        minW = std::max(minW, w);
    }
    std::vector<int> widths;
    if (powerOfTwo) {
        for (int w = int(NextPow2(minW)); w < kWidthLimit; w *= 2)
            widths.push_back(w);
    } else {
        const int span = kWidthLimit - minW;
        const int step = std::max(1, span / kMaxStbWidths);
        for (int w = minW; w < kWidthLimit; w += step)
            widths.push_back(w);
    }
    int64_t best = 0;
    std::vector<stbrp_node> nodes(kWidthLimit);
    for (int w : widths) {
        stbrp_context ctx;
        stbrp_init_target(&ctx, w, 1 << 30, nodes.data(), w);
        if (!stbrp_pack_rects(&ctx, rects.data(), int(rects.size()))) continue;
        int64_t h = 0;
        for (const stbrp_rect& r : rects)
            h = std::max<int64_t>(h, int64_t(r.y) + r.h);
        if (powerOfTwo) h = NextPow2(h);
        const int64_t area = int64_t(w) * h;
        if (best == 0 || area < best) best = area;
    }
    return best;
}

void Args(benchmark::internal::Benchmark* b) {
    for (int kind = 0; kind < kNumKinds; kind++)
        for (int n : {10, 100, 200, 1000})
            for (int rotate = 0; rotate < 2; rotate++)
                for (int pow2 = 0; pow2 < 2; pow2++)
                    b->Args({kind, n, rotate, pow2});
    b->ArgNames({"set", "n", "rotate", "pow2"});
    b->Unit(benchmark::kMillisecond);
    b->Iterations(1);
}

void BM_PackIRects(benchmark::State& state) {
    const auto kind = SetKind(state.range(0));
    std::vector<TRect<int>> rects = MakeSet(kind, int(state.range(1)));
    const bool rotate = state.range(2) != 0, pow2 = state.range(3) != 0;
    int64_t atlas = 0;
    for (auto _ : state) {
        zel::PackIRects p;
        zel::aryptr<TRect<int>> in(rects.data(), int(rects.size()));
        const bool ok = p.PackRectangles(in, rotate, pow2);
        atlas = ok ? p.Area() : 0;
        benchmark::DoNotOptimize(atlas);
    }
    state.SetLabel(kKindNames[kind]);
    state.counters["atlas"] = double(atlas);
    state.counters["occupancy"] = atlas > 0 ? double(RectArea(rects)) / double(atlas) : 0.0;
}
BENCHMARK(BM_PackIRects)->Apply(Args);

void BM_StbRectPack(benchmark::State& state) {
    const auto kind = SetKind(state.range(0));
    std::vector<TRect<int>> rects = MakeSet(kind, int(state.range(1)));
    const bool rotate = state.range(2) != 0, pow2 = state.range(3) != 0;
    int64_t atlas = 0;
    for (auto _ : state) {
        atlas = StbSmallestArea(rects, rotate, pow2);
        benchmark::DoNotOptimize(atlas);
    }
    state.SetLabel(kKindNames[kind]);
    state.counters["atlas"] = double(atlas);
    state.counters["occupancy"] = atlas > 0 ? double(RectArea(rects)) / double(atlas) : 0.0;
}
BENCHMARK(BM_StbRectPack)->Apply(Args);

} // namespace

BENCHMARK_MAIN();
