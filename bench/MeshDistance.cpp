/*
 * Measures how far apart two triangle meshes lie by sampling points on each and finding the
 * nearest point of the other. MeasureDistance settles the empty cases, builds a grid over each
 * mesh, then runs MeasureOneSide in both directions. Samples are split into fixed chunks that
 * RunChunks hands to threads; each chunk writes its own slot, and the slots are merged in order
 * afterwards. A lookup searches outwards from the point's cell, in squared distances until the
 * final root. The grids are built before the threads start and only read after that.
 */
#include "bench/MeshDistance.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <limits>
#include <thread>
#include <vector>

namespace orvbench {
namespace {

constexpr double kInf = std::numeric_limits<double>::infinity();
constexpr std::size_t kChunk = 4096; // samples per work item; fixed so that sums do not depend on threads

inline void Sub(const double a[3], const double b[3], double out[3]) {
    out[0] = a[0] - b[0];
    out[1] = a[1] - b[1];
    out[2] = a[2] - b[2];
}
inline double Dot(const double a[3], const double b[3]) {
    return a[0] * b[0] + a[1] * b[1] + a[2] * b[2];
}

double SquaredDistanceToSegment(const double p[3], const double a[3], const double b[3]) {
    double ab[3], ap[3];
    Sub(b, a, ab);
    Sub(p, a, ap);
    double len2 = Dot(ab, ab);
    // The foot of p on the line, held to the segment. With a=(0,0,0), b=(2,0,0), p=(3,4,0): 6/4 =
    // 1.5 becomes 1, so b is nearest and the result is 1+16 = 17. A zero-length segment measures
    // to a.
    double t = len2 > 0.0 ? std::clamp(Dot(ap, ab) / len2, 0.0, 1.0) : 0.0;
    double d[3] = {ap[0] - t * ab[0], ap[1] - t * ab[1], ap[2] - t * ab[2]};
    return Dot(d, d);
}

void Corner(const TriMesh& m, uint32_t v, double out[3]) {
    // The index is widened before the multiplication; in 32 bits, 3 * v would wrap for v above
    // 1431655765.
    out[0] = m.positions[3 * std::size_t(v)];
    out[1] = m.positions[3 * std::size_t(v) + 1];
    out[2] = m.positions[3 * std::size_t(v) + 2];
}

double TriangleArea(const TriMesh& m, std::size_t f) {
    double a[3], b[3], c[3], ab[3], ac[3];
    Corner(m, m.indices[3 * f], a);
    Corner(m, m.indices[3 * f + 1], b);
    Corner(m, m.indices[3 * f + 2], c);
    Sub(b, a, ab);
    Sub(c, a, ac);
    double n[3] = {ab[1] * ac[2] - ab[2] * ac[1], ab[2] * ac[0] - ab[0] * ac[2],
                   ab[0] * ac[1] - ab[1] * ac[0]};
    return 0.5 * std::sqrt(Dot(n, n));
}

// A counter-based generator: sample i draws from its own stream, so threads may take any chunk.
struct SampleRng {
    uint64_t state;
    double Next() {
        uint64_t z = (state += 0x9E3779B97F4A7C15ull);
        z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
        z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
        z ^= z >> 31;
        // Keeps the top 53 bits, as many as a double holds exactly, so the result lies in [0, 1)
        // and never reaches 1.
        return double(z >> 11) * 0x1.0p-53;
    }
};

// Calls work once for each chunk index and returns when all are done. Chunks run at the same time
// in no fixed order, so work may write only to what belongs to its own chunk.
template <typename Work>
void RunChunks(std::size_t chunks, unsigned threads, Work work) {
    // hardware_concurrency may return 0 when the count is unknown, hence the floor of 1.
    unsigned n = threads ? threads : std::max(1u, std::thread::hardware_concurrency());
    n = unsigned(std::min<std::size_t>(n, chunks));
    std::atomic<std::size_t> next{0};
    auto loop = [&] {
        for (std::size_t c; (c = next.fetch_add(1)) < chunks;)
            work(c);
    };
    std::vector<std::thread> pool;
    for (unsigned i = 1; i < n; ++i)
        pool.emplace_back(loop);
    // The calling thread works too, so n = 4 starts three more. The joins must come before the
    // return, since the threads use next and work by reference.
    loop();
    for (auto& t : pool)
        t.join();
}

OneSidedDistance MeasureOneSide(const TriMesh& from, const SurfaceLocator& to,
                                const DistanceOptions& options) {
    OneSidedDistance result;
    // Area samples: the triangle by cumulative area, then a uniform point inside it.
    std::vector<double> cumulative(from.FaceCount());
    double total = 0.0;
    for (std::size_t f = 0; f < from.FaceCount(); ++f)
        cumulative[f] = total += TriangleArea(from, f);
    // A surface without area has nothing to draw from, so it gets no area samples; its vertices
    // are still measured below.
    const std::size_t samples = total > 0.0 ? options.samplesPerSurface : 0;
    // Rounds up: 200000 samples make 49 chunks, the last holding 3392.
    const std::size_t chunks = (samples + kChunk - 1) / kChunk;
    // One slot per chunk spares the threads a lock, and adding the slots in index order later
    // keeps the rounding of the sum the same from run to run.
    std::vector<double> chunkMax(chunks, 0.0), chunkSum(chunks, 0.0);
    RunChunks(chunks, options.threads, [&](std::size_t c) {
        for (std::size_t i = c * kChunk; i < std::min(samples, (c + 1) * kChunk); ++i) {
            SampleRng rng{options.seed * 0x100000001B3ull + i * 0x2545F4914F6CDD1Dull};
            double u = rng.Next() * total;
            // Picks the first triangle whose running total exceeds u, so one without area is never
            // chosen inside the list: areas 1, 0, 3 give totals 1, 1, 4, and u = 1 picks the
            // third. The min keeps the index valid at the end.
            std::size_t f = std::min<std::size_t>(std::upper_bound(cumulative.begin(), cumulative.end(), u) -
                                                      cumulative.begin(),
                                                  from.FaceCount() - 1);
            double a[3], b[3], cc[3];
            Corner(from, from.indices[3 * f], a);
            Corner(from, from.indices[3 * f + 1], b);
            Corner(from, from.indices[3 * f + 2], cc);
            // The part of the triangle within a share s of the way from a to the opposite edge has
            // area share s², so the root makes the points uniform. Draws 0.25 and 0.5 give s = 0.5
            // and weights 0.5, 0.25, 0.25.
            double s = std::sqrt(rng.Next()), t = rng.Next();
            double wa = 1.0 - s, wb = s * (1.0 - t), wc = s * t;
            double p[3] = {wa * a[0] + wb * b[0] + wc * cc[0], wa * a[1] + wb * b[1] + wc * cc[1],
                           wa * a[2] + wb * b[2] + wc * cc[2]};
            double d = to.Distance(p);
            chunkMax[c] = std::max(chunkMax[c], d);
            chunkSum[c] += d * d;
        }
    });
    double sum = 0.0;
    for (std::size_t c = 0; c < chunks; ++c) {
        result.max = std::max(result.max, chunkMax[c]);
        sum += chunkSum[c];
    }
    result.meanSq = samples ? sum / double(samples) : 0.0;

    // Vertex samples: spikes and lost corners show up at vertices, which area samples may miss.
    std::vector<uint32_t> used(from.indices);
    // Sorting and dropping repeats measures a vertex once however many triangles share it.
    // Vertices that no triangle uses are left out, as they are not on the surface.
    std::sort(used.begin(), used.end());
    used.erase(std::unique(used.begin(), used.end()), used.end());
    const std::size_t vchunks = (used.size() + kChunk - 1) / kChunk;
    std::vector<double> vmax(vchunks, 0.0);
    RunChunks(vchunks, options.threads, [&](std::size_t c) {
        for (std::size_t i = c * kChunk; i < std::min(used.size(), (c + 1) * kChunk); ++i) {
            double p[3];
            Corner(from, used[i], p);
            vmax[c] = std::max(vmax[c], to.Distance(p));
        }
    });
    for (double m : vmax)
        result.max = std::max(result.max, m);
    return result;
}

} // namespace

double SquaredDistanceToTriangle(const double p[3], const double a[3], const double b[3], const double c[3]) {
    double ab[3], ac[3], ap[3];
    Sub(b, a, ab);
    Sub(c, a, ac);
    Sub(p, a, ap);
    double n[3] = {ab[1] * ac[2] - ab[2] * ac[1], ab[2] * ac[0] - ab[0] * ac[2],
                   ab[0] * ac[1] - ab[1] * ac[0]};
    // The larger squared edge length makes the thinness test independent of the mesh's size. The
    // tiny floor underflows to 0 when squared below, so a triangle shrunk to a point still passes
    // the test as 0 <= 0.
    double scale = std::max({Dot(ab, ab), Dot(ac, ac), 1e-300});
    if (Dot(n, n) <= 1e-24 * scale * scale) {
        // Too thin for the region tests below: the nearest point lies on an edge.
        return std::min({SquaredDistanceToSegment(p, a, b), SquaredDistanceToSegment(p, b, c),
                         SquaredDistanceToSegment(p, c, a)});
    }
    // Voronoi regions of the triangle: vertices, then edges, then the face.
    double d1 = Dot(ab, ap), d2 = Dot(ac, ap);
    // p lies behind a along both edges, so a is nearest. The corner tests for b and c follow the
    // same pattern.
    if (d1 <= 0.0 && d2 <= 0.0) return Dot(ap, ap);
    double bp[3];
    Sub(p, b, bp);
    double d3 = Dot(ab, bp), d4 = Dot(ac, bp);
    if (d3 >= 0.0 && d4 <= d3) return Dot(bp, bp);
    // vc has the sign of c's barycentric weight, so vc <= 0 puts the projection on or beyond edge
    // ab. For a=(0,0,0), b=(1,0,0), c=(0,1,0), p=(0.5,-1,0) it is -0.5 - 0.5 = -1, and the edge
    // gives distance 1.
    double vc = d1 * d4 - d3 * d2;
    if (vc <= 0.0 && d1 >= 0.0 && d3 <= 0.0) return SquaredDistanceToSegment(p, a, b);
    double cp[3];
    Sub(p, c, cp);
    double d5 = Dot(ab, cp), d6 = Dot(ac, cp);
    if (d6 >= 0.0 && d5 <= d6) return Dot(cp, cp);
    double vb = d5 * d2 - d1 * d6;
    if (vb <= 0.0 && d2 >= 0.0 && d6 <= 0.0) return SquaredDistanceToSegment(p, a, c);
    double va = d3 * d6 - d5 * d4;
    // d4 - d3 is bp along b to c, and d5 - d6 is cp along c to b; both non-negative means the foot
    // falls between b and c.
    if (va <= 0.0 && (d4 - d3) >= 0.0 && (d5 - d6) >= 0.0) return SquaredDistanceToSegment(p, b, c);
    // Inside the face region: the distance to the plane.
    double h = Dot(ap, n);
    // n is not of unit length, so h carries a factor |n| that the division removes. With n=(0,0,4)
    // and p at height 3, h = 12 and 144/16 = 9.
    return h * h / Dot(n, n);
}

// Triangles bucketed by the cells their bounding boxes overlap, in compressed rows.
struct SurfaceLocator::Grid {
    const TriMesh& mesh;
    double lo[3] = {0, 0, 0};
    double cell = 1.0;
    int dim[3] = {1, 1, 1};
    std::vector<uint32_t> start; // per cell, the first entry in `tris`; one extra at the end
    // Triangle numbers grouped by cell; one triangle is repeated in each cell its box overlaps.
    std::vector<uint32_t> tris;

    explicit Grid(const TriMesh& m) : mesh(m) {}

    int CellOf(double x, int axis) const {
        double c = std::floor((x - lo[axis]) / cell);
        // Clamped while still a double, because a far point could exceed the range of int. Points
        // outside the grid go to its border cells, as does one exactly on the upper side.
        return int(std::clamp(c, 0.0, double(dim[axis] - 1)));
    }
    // x runs fastest: with dim 4, 3, 2, cell (1, 2, 1) is (1*3 + 2)*4 + 1 = 21.
    std::size_t Index(int i, int j, int k) const { return (std::size_t(k) * dim[1] + j) * dim[0] + i; }

    void TriangleCells(std::size_t f, int from[3], int to[3]) const {
        double p[3][3];
        for (int v = 0; v < 3; ++v)
            Corner(mesh, mesh.indices[3 * f + v], p[v]);
        for (int axis = 0; axis < 3; ++axis) {
            from[axis] = CellOf(std::min({p[0][axis], p[1][axis], p[2][axis]}), axis);
            to[axis] = CellOf(std::max({p[0][axis], p[1][axis], p[2][axis]}), axis);
        }
    }

    void Build() {
        const std::size_t n = mesh.FaceCount();
        double hi[3];
        // Starts the box at a corner that a triangle uses, so unused positions cannot stretch the
        // grid.
        for (int axis = 0; axis < 3; ++axis)
            lo[axis] = hi[axis] = n ? double(mesh.positions[3 * mesh.indices[0] + axis]) : 0.0;
        double area = 0.0;
        for (std::size_t f = 0; f < n; ++f) {
            for (int v = 0; v < 3; ++v) {
                double p[3];
                Corner(mesh, mesh.indices[3 * f + v], p);
                for (int axis = 0; axis < 3; ++axis) {
                    lo[axis] = std::min(lo[axis], p[axis]);
                    hi[axis] = std::max(hi[axis], p[axis]);
                }
            }
            area += TriangleArea(mesh, f);
        }
        double extent = std::max({hi[0] - lo[0], hi[1] - lo[1], hi[2] - lo[2]});
        // About two triangles per cell that the surface passes through; never more cells than 4 per triangle.
        cell = n ? std::sqrt(2.0 * area / double(n)) : 1.0;
        // A surface with almost no area would give a cell size near zero. Falling back to the
        // whole extent avoids dividing by zero and keeps the cell counts per axis within int.
        if (!(cell > extent * 1e-6)) cell = std::max(extent, 1e-30);
        for (;;) {
            double total = 1.0;
            for (int axis = 0; axis < 3; ++axis) {
                dim[axis] = std::max(1, int(std::ceil((hi[axis] - lo[axis]) / cell)));
                total *= dim[axis];
            }
            if (total <= 4.0 * double(n) + 64.0) break;
            // Grows the cell by the cube root of the excess: with 100 triangles the limit is 464,
            // and 3712 cells give 2 * 1.01. The extra 1% keeps the loop moving despite the
            // rounding up.
            cell *= std::cbrt(total / (4.0 * double(n) + 64.0)) * 1.01;
        }
        std::vector<uint32_t> count(std::size_t(dim[0]) * dim[1] * dim[2] + 1, 0);
        // Both passes go through this one walk, so the second visits exactly the pairs the first
        // counted.
        auto each = [&](auto visit) {
            for (std::size_t f = 0; f < n; ++f) {
                int a[3], b[3];
                TriangleCells(f, a, b);
                for (int k = a[2]; k <= b[2]; ++k)
                    for (int j = a[1]; j <= b[1]; ++j)
                        for (int i = a[0]; i <= b[0]; ++i)
                            visit(Index(i, j, k), uint32_t(f));
            }
        };
        // Counting one place further on makes the running sum yield each cell's start: sizes 2, 0,
        // 3 become 0, 2, 2, 5.
        each([&](std::size_t c, uint32_t) { ++count[c + 1]; });
        for (std::size_t c = 1; c < count.size(); ++c)
            count[c] += count[c - 1];
        // The copy must come before the fill, which uses count as write positions and moves them
        // on.
        start = count;
        tris.resize(count.back());
        each([&](std::size_t c, uint32_t f) { tris[count[c]++] = f; });
    }

    double Query(const double p[3]) const {
        if (tris.empty()) return kInf;
        int c[3] = {CellOf(p[0], 0), CellOf(p[1], 1), CellOf(p[2], 2)};
        double best = kInf;
        // A triangle lying in several cells may be measured again. That leaves the minimum
        // unchanged, and it needs no record of visited triangles that threads would have to share.
        auto scan = [&](int i, int j, int k) {
            std::size_t cellIndex = Index(i, j, k);
            for (uint32_t e = start[cellIndex]; e < start[cellIndex + 1]; ++e) {
                std::size_t f = tris[e];
                double a[3], b[3], cc[3];
                Corner(mesh, mesh.indices[3 * f], a);
                Corner(mesh, mesh.indices[3 * f + 1], b);
                Corner(mesh, mesh.indices[3 * f + 2], cc);
                best = std::min(best, SquaredDistanceToTriangle(p, a, b, cc));
            }
        };
        for (int r = 0;; ++r) {
            int from[3], to[3];
            for (int axis = 0; axis < 3; ++axis) {
                from[axis] = std::max(0, c[axis] - r);
                to[axis] = std::min(dim[axis] - 1, c[axis] + r);
            }
            // The shell of cells at Chebyshev distance r from the start cell, clipped to the grid.
            for (int k = from[2]; k <= to[2]; ++k) {
                for (int j = from[1]; j <= to[1]; ++j) {
                    bool face = std::abs(k - c[2]) == r || std::abs(j - c[1]) == r;
                    if (face) {
                        for (int i = from[0]; i <= to[0]; ++i)
                            scan(i, j, k);
                    } else {
                        // In these rows only the two end cells are at distance r; those between
                        // were scanned for a smaller r.
                        if (c[0] - r >= 0) scan(c[0] - r, j, k);
                        if (r > 0 && c[0] + r < dim[0]) scan(c[0] + r, j, k);
                    }
                }
            }
            // Every triangle not yet seen lies wholly beyond one of the block's inner sides.
            double bound = kInf;
            // Sides at the grid's border set no limit, as no triangle lies beyond them. With cell
            // 1, lo 0, p at 2.3 and r = 1, the inner sides at 1 and 4 give 1.3 and 1.7, so the
            // bound is 1.3.
            for (int axis = 0; axis < 3; ++axis) {
                if (c[axis] - r > 0)
                    bound = std::min(bound, std::max(0.0, p[axis] - (lo[axis] + (c[axis] - r) * cell)));
                if (c[axis] + r < dim[axis] - 1)
                    bound = std::min(bound, std::max(0.0, lo[axis] + (c[axis] + r + 1) * cell - p[axis]));
            }
            // An infinite bound means the block covers the whole grid, which ends the loop even if
            // nothing nearer turned up.
            if (bound == kInf || bound * bound >= best) break;
        }
        return std::sqrt(best);
    }
};

SurfaceLocator::SurfaceLocator(const TriMesh& mesh) : grid_(new Grid(mesh)) {
    grid_->Build();
}
SurfaceLocator::~SurfaceLocator() {
    // Grid is defined only in this file, so the delete has to be here. The class cannot be copied,
    // so no second object shares the pointer.
    delete grid_;
}
double SurfaceLocator::Distance(const double p[3]) const {
    return grid_->Query(p);
}

DistanceResult MeasureDistance(const TriMesh& a, const TriMesh& b, const DistanceOptions& options) {
    DistanceResult result;
    bool emptyA = a.FaceCount() == 0, emptyB = b.FaceCount() == 0;
    if (emptyA && emptyB) return result;
    if (emptyA || emptyB) {
        result.ab = result.ba = {kInf, kInf};
        result.hausdorff = result.rms = kInf;
        return result;
    }
    SurfaceLocator toA(a), toB(b);
    result.ab = MeasureOneSide(a, toB, options);
    result.ba = MeasureOneSide(b, toA, options);
    result.hausdorff = std::max(result.ab.max, result.ba.max);
    result.rms = std::sqrt(0.5 * (result.ab.meanSq + result.ba.meanSq));
    return result;
}

} // namespace orvbench
