/*
 * Builds triangle meshes by formula and cleans up their vertex lists. A mesh is two flat arrays,
 * three floats per vertex and three vertex indices per triangle. The builders compute in double
 * and narrow to float on storing; the closed shapes wind their triangles counter-clockwise seen
 * from outside. WeldVertices and CompactVertices rewrite a mesh in place through a table from old
 * to new indices, and MakeRoundedBox depends on the weld to join its six separate sides.
 */
#include "tools/meshgen/MeshGen.h"

#include <algorithm>
#include <cassert>
#include <cmath>
#include <cstring>
#include <stdexcept>
#include <unordered_map>

namespace meshgen {
namespace {

constexpr double kPi = 3.14159265358979323846;

void PushVertex(TriMesh& m, double x, double y, double z) {
    m.positions.push_back(static_cast<float>(x));
    m.positions.push_back(static_cast<float>(y));
    m.positions.push_back(static_cast<float>(z));
}

void PushTriangle(TriMesh& m, uint32_t a, uint32_t b, uint32_t c) {
    m.indices.push_back(a);
    m.indices.push_back(b);
    m.indices.push_back(c);
}

// Takes a double so that callers can pass a product which would overflow int: 50000 rings by 50000
// sides is 5e9 triangles and is refused. Callers run it before they reserve memory.
void CheckTriangleCount(double triangles) {
    if (triangles > 2147483647.0)
        throw std::invalid_argument("mesh size too large: more than 2^31 triangles");
}

// Smooth waves with incommensurate frequencies: enough detail that every simplifier has to choose.
double Waves(double x, double y, double z) {
    // The amplitudes add up to 1, so the result stays within -1 and 1, and the factor a caller
    // applies is the largest possible height.
    return 0.6 * std::sin(3.0 * x + 1.3 * y) * std::cos(2.0 * z - 0.7 * x) +
           0.3 * std::sin(7.0 * y + 2.1 * z + 0.4) + 0.1 * std::sin(17.0 * x - 13.0 * z + 1.1 * y);
}

} // namespace

TriMesh MakeTorus(int rings, int sides, float majorRadius, float minorRadius) {
    if (rings < 3 || sides < 3) throw std::invalid_argument("torus needs at least 3 rings and 3 sides");
    CheckTriangleCount(2.0 * rings * sides);
    TriMesh m;
    m.name = "torus-" + std::to_string(2LL * rings * sides);
    m.positions.reserve(std::size_t(rings) * sides * 3);
    m.indices.reserve(std::size_t(rings) * sides * 6);
    for (int i = 0; i < rings; ++i) {
        double u = 2.0 * kPi * i / rings;
        for (int j = 0; j < sides; ++j) {
            double v = 2.0 * kPi * j / sides;
            double r = majorRadius + minorRadius * std::cos(v);
            PushVertex(m, r * std::cos(u), r * std::sin(u), minorRadius * std::sin(v));
        }
    }
    // The modulo joins the last ring to the first and the last side to the first, so no seam
    // vertices are stored twice. With 3 rings and 3 sides, at(3, 3) is vertex 0.
    auto at = [&](int i, int j) { return uint32_t((i % rings) * sides + (j % sides)); };
    for (int i = 0; i < rings; ++i) {
        for (int j = 0; j < sides; ++j) {
            // Outward winding: u grows counter-clockwise around z, v grows outward-then-up around the tube.
            PushTriangle(m, at(i, j), at(i + 1, j), at(i + 1, j + 1));
            PushTriangle(m, at(i, j), at(i + 1, j + 1), at(i, j + 1));
        }
    }
    return m;
}

TriMesh MakeTorusWithFaces(std::size_t triangles) {
    // A cell is two triangles, and 3 by 3 cells are the least. Aiming at 1.25 times as many rings
    // as sides, 100000 triangles give 50000 cells, 200 sides and 250 rings. Rounding makes the
    // count approximate: 100 gives 6 sides, 8 rings and 96 triangles.
    double cells = std::max<double>(9.0, double(triangles) / 2.0);
    int sides = std::max(3, int(std::lround(std::sqrt(cells * 0.8))));
    int rings = std::max(3, int(std::lround(cells / sides)));
    return MakeTorus(rings, sides);
}

TriMesh MakeBumpySphere(int levels, float bumps) {
    // Each level turns a triangle into four, so there are 20 * 4^levels faces: 80 at level 1 and
    // 5242880 at level 9.
    if (levels < 0 || levels > 9) throw std::invalid_argument("sphere levels must lie in 0..9");
    TriMesh m;
    const double t = (1.0 + std::sqrt(5.0)) / 2.0;
    const double base[12][3] = {{-1, t, 0},  {1, t, 0},  {-1, -t, 0}, {1, -t, 0}, {0, -1, t},  {0, 1, t},
                                {0, -1, -t}, {0, 1, -t}, {t, 0, -1},  {t, 0, 1},  {-t, 0, -1}, {-t, 0, 1}};
    const uint32_t faces[20][3] = {{0, 11, 5}, {0, 5, 1},  {0, 1, 7},   {0, 7, 10}, {0, 10, 11},
                                   {1, 5, 9},  {5, 11, 4}, {11, 10, 2}, {10, 7, 6}, {7, 1, 8},
                                   {3, 9, 4},  {3, 4, 2},  {3, 2, 6},   {3, 6, 8},  {3, 8, 9},
                                   {4, 9, 5},  {2, 4, 11}, {6, 2, 10},  {8, 6, 7},  {9, 8, 1}};
    std::vector<double> unit; // unit directions, double so that shared midpoints agree exactly
    for (auto& p : base) {
        double l = std::sqrt(p[0] * p[0] + p[1] * p[1] + p[2] * p[2]);
        unit.insert(unit.end(), {p[0] / l, p[1] / l, p[2] / l});
    }
    std::vector<uint32_t> tri(&faces[0][0], &faces[0][0] + 60);
    for (int level = 0; level < levels; ++level) {
        // Gives the two triangles at an edge the same midpoint, which keeps the surface closed.
        // Edges are split at every level, so the next one starts with an empty map.
        std::unordered_map<uint64_t, uint32_t> mid;
        mid.reserve(tri.size());
        auto midpoint = [&](uint32_t a, uint32_t b) {
            // The smaller index goes into the high half, so an edge has one key in either
            // direction: 2 and 7 give the same as 7 and 2.
            uint64_t key = (uint64_t(std::min(a, b)) << 32) | std::max(a, b);
            auto [it, added] = mid.try_emplace(key, uint32_t(unit.size() / 3));
            if (added) {
                // The sum is not halved, because scaling to length 1 removes any factor. It is
                // read out before the insert, which may move the storage of unit.
                double x = unit[3 * a] + unit[3 * b], y = unit[3 * a + 1] + unit[3 * b + 1],
                       z = unit[3 * a + 2] + unit[3 * b + 2];
                double l = std::sqrt(x * x + y * y + z * z);
                unit.insert(unit.end(), {x / l, y / l, z / l});
            }
            return it->second;
        };
        std::vector<uint32_t> next;
        next.reserve(tri.size() * 4);
        for (std::size_t f = 0; f < tri.size(); f += 3) {
            uint32_t a = tri[f], b = tri[f + 1], c = tri[f + 2];
            uint32_t ab = midpoint(a, b), bc = midpoint(b, c), ca = midpoint(c, a);
            next.insert(next.end(), {a, ab, ca, b, bc, ab, c, ca, bc, ab, bc, ca});
        }
        tri.swap(next);
    }
    for (std::size_t v = 0; v < unit.size(); v += 3) {
        double x = unit[v], y = unit[v + 1], z = unit[v + 2];
        // Bumps come after all splitting, so that midpoints are placed on the plain sphere. With
        // bumps at 0.1 the radius lies between 0.9 and 1.1.
        double r = 1.0 + bumps * Waves(x, y, z);
        PushVertex(m, r * x, r * y, r * z);
    }
    m.indices = std::move(tri);
    m.name = "sphere-" + std::to_string(m.FaceCount());
    return m;
}

TriMesh MakeRoundedBox(int flatCells, int roundCells) {
    if (flatCells < 1 || roundCells < 1)
        throw std::invalid_argument("rounded box needs at least one cell each");
    const double radius = 0.1;
    const double inner[3] = {0.9, 0.5, 0.3}; // half-sizes of the box the rounding is laid around
    // Grid line positions along one axis of the outer box (half-size inner + radius): fine over the
    // roundings, spaced so that they cut the arc in equal angles, coarse over the flat part.
    // The outermost line is exactly at the outer box, where the sides meet.
    auto offset = [&](int k) {
        // With roundCells 2 the offsets are 0.1 * tan(22.5 degrees), about 0.041, and 0.1. The
        // last one is returned as radius itself because the tangent could miss it by a rounding
        // error, and the sides would then not weld.
        return k == roundCells ? radius : radius * std::tan(0.25 * kPi * k / roundCells);
    };
    // Returns flatCells + 2 * roundCells + 1 lines in rising order; those at -a and a come from
    // the middle loop alone.
    auto lines = [&](int axis) {
        std::vector<double> t;
        const double a = inner[axis];
        for (int k = roundCells; k > 0; k--)
            t.push_back(-a - offset(k));
        for (int k = 0; k <= flatCells; k++)
            t.push_back(-a + 2.0 * a * double(k) / flatCells);
        for (int k = 1; k <= roundCells; k++)
            t.push_back(a + offset(k));
        return t;
    };
    const std::vector<double> grid[3] = {lines(0), lines(1), lines(2)};
    TriMesh m;
    // A point q of the outer box goes onto the rounded surface: the nearest point c of the inner
    // box, pushed out by the radius along q - c.
    auto vertex = [&](const double q[3]) {
        double c[3], d[3], len2 = 0.0;
        for (int i = 0; i < 3; i++) {
            c[i] = std::clamp(q[i], -inner[i], inner[i]);
            d[i] = q[i] - c[i];
            len2 += d[i] * d[i];
        }
        // len2 cannot be zero: q lies on the outer box, so at least one coordinate is a full
        // radius beyond the inner box.
        const double s = radius / std::sqrt(len2);
        PushVertex(m, c[0] + s * d[0], c[1] + s * d[1], c[2] + s * d[2]);
        return uint32_t(m.VertexCount() - 1);
    };
    for (int a = 0; a < 3; a++)
        for (int side = -1; side <= 1; side += 2) {
            // Taking the axes in cyclic order makes u x v point along +a for each a, which the
            // winding below relies on.
            const int u = (a + 1) % 3, v = (a + 2) % 3;
            const std::vector<double>&gu = grid[u], &gv = grid[v];
            const std::size_t nu = gu.size(), first = m.VertexCount();
            for (double y : gv)
                for (double x : gu) {
                    double q[3];
                    q[a] = side * (inner[a] + radius);
                    q[u] = x;
                    q[v] = y;
                    vertex(q);
                }
            for (std::size_t j = 0; j + 1 < gv.size(); j++)
                for (std::size_t i = 0; i + 1 < nu; i++) {
                    uint32_t p00 = uint32_t(first + j * nu + i), p10 = p00 + 1;
                    uint32_t p01 = uint32_t(p00 + nu), p11 = p01 + 1;
                    // u x v points along +a: counter-clockwise seen from outside on the + side.
                    if (side > 0)
                        m.indices.insert(m.indices.end(), {p00, p10, p11, p00, p11, p01});
                    else
                        m.indices.insert(m.indices.end(), {p00, p11, p10, p00, p01, p11});
                }
        }
    // Two sides compute a border vertex from the same q and get the same bits, so an exact weld
    // closes the box. The name comes after it because welding can drop triangles.
    WeldVertices(m);
    m.name = "roundedbox-" + std::to_string(m.FaceCount());
    return m;
}

TriMesh MakeGrid(int nx, int ny, double width, double depth,
                 const std::function<double(double, double)>& height) {
    if (nx < 1 || ny < 1) throw std::invalid_argument("grid needs at least one cell each way");
    CheckTriangleCount(2.0 * nx * ny);
    TriMesh m;
    m.name = "grid-" + std::to_string(2LL * nx * ny);
    m.positions.reserve(std::size_t(nx + 1) * (ny + 1) * 3);
    m.indices.reserve(std::size_t(nx) * ny * 6);
    for (int j = 0; j <= ny; ++j) {
        for (int i = 0; i <= nx; ++i) {
            double x = width * i / nx, y = depth * j / ny;
            PushVertex(m, x, y, height ? height(x, y) : 0.0);
        }
    }
    // A row holds nx + 1 vertices, one more than its cells: with nx 2, at(0, 1) is 3.
    auto at = [&](int i, int j) { return uint32_t(j * (nx + 1) + i); };
    for (int j = 0; j < ny; ++j) {
        for (int i = 0; i < nx; ++i) {
            PushTriangle(m, at(i, j), at(i + 1, j), at(i + 1, j + 1));
            PushTriangle(m, at(i, j), at(i + 1, j + 1), at(i, j + 1));
        }
    }
    return m;
}

TriMesh MakeTerrain(int nx, int ny) {
    if (nx < 1 || ny < 1) throw std::invalid_argument("terrain needs at least one cell each way");
    TriMesh m =
        MakeGrid(nx, ny, 2.0, 1.0, [](double x, double y) { return 0.08 * Waves(2.0 * x, 3.0 * y, x * y); });
    m.name = "terrain-" + std::to_string(2LL * nx * ny);
    return m;
}

TriMesh MakeDefaultMesh() {
    TriMesh m = MakeTorus(250, 200);
    m.name = "torus-100000 (built in)";
    return m;
}

// Joins vertices whose coordinates are equal bit for bit, apart from the sign of zero; there is no
// tolerance. New numbers follow the first appearance. Returns the number of triangles dropped, not
// of vertices. Vertices that only dropped triangles used stay in the mesh until CompactVertices.
std::size_t WeldVertices(TriMesh& mesh) {
    struct Key {
        float p[3];
        // Bits are compared because the hash also works on bits, so equal keys have equal hashes.
        // It also makes a NaN equal to itself, which == would not.
        bool operator==(const Key& o) const { return std::memcmp(p, o.p, sizeof p) == 0; }
    };
    struct Hash {
        std::size_t operator()(const Key& k) const {
            uint32_t w[3];
            std::memcpy(w, k.p, sizeof w);
            return (std::size_t(w[0]) * 73856093u) ^ (std::size_t(w[1]) * 19349663u) ^
                   (std::size_t(w[2]) * 83492791u);
        }
    };
    std::unordered_map<Key, uint32_t, Hash> seen;
    seen.reserve(mesh.VertexCount());
    std::vector<uint32_t> remap(mesh.VertexCount());
    std::vector<float> welded;
    welded.reserve(mesh.positions.size());
    for (std::size_t v = 0; v < mesh.VertexCount(); ++v) {
        Key k{{mesh.positions[3 * v], mesh.positions[3 * v + 1], mesh.positions[3 * v + 2]}};
        // -0 and +0 compare equal but differ in bits: fold them so that they weld.
        for (float& c : k.p)
            c = c == 0.0f ? 0.0f : c;
        auto [it, added] = seen.try_emplace(k, uint32_t(welded.size() / 3));
        if (added) welded.insert(welded.end(), k.p, k.p + 3);
        remap[v] = it->second;
    }
    std::vector<uint32_t> kept;
    kept.reserve(mesh.indices.size());
    std::size_t dropped = 0;
    for (std::size_t f = 0; f < mesh.indices.size(); f += 3) {
        assert(mesh.indices[f] < remap.size() && mesh.indices[f + 1] < remap.size() &&
               mesh.indices[f + 2] < remap.size());
        uint32_t a = remap[mesh.indices[f]], b = remap[mesh.indices[f + 1]], c = remap[mesh.indices[f + 2]];
        // Two corners welded into one leave no area. If vertices 0 and 3 coincide, triangle 0, 3,
        // 5 gets the same index twice and goes.
        if (a == b || b == c || c == a) {
            ++dropped;
            continue;
        }
        kept.insert(kept.end(), {a, b, c});
    }
    mesh.positions.swap(welded);
    mesh.indices.swap(kept);
    return dropped;
}

// Removes vertices no triangle uses and keeps the order of the rest: with four vertices and the
// triangle 0, 2, 3, the indices become 0, 1, 2 and the result is 1.
std::size_t CompactVertices(TriMesh& mesh) {
    constexpr uint32_t kUnused = 0xFFFFFFFFu;
    std::vector<uint32_t> remap(mesh.VertexCount(), kUnused);
    for (uint32_t v : mesh.indices) {
        assert(v < remap.size());
        // Only a mark for now; the loop over the vertices puts in the new number.
        remap[v] = 0;
    }
    std::vector<float> kept;
    kept.reserve(mesh.positions.size());
    for (std::size_t v = 0; v < remap.size(); ++v) {
        if (remap[v] == kUnused) continue;
        remap[v] = uint32_t(kept.size() / 3);
        kept.insert(kept.end(), mesh.positions.begin() + 3 * v, mesh.positions.begin() + 3 * v + 3);
    }
    std::size_t dropped = mesh.VertexCount() - kept.size() / 3;
    for (uint32_t& v : mesh.indices)
        v = remap[v];
    mesh.positions.swap(kept);
    return dropped;
}

double LargestExtent(const TriMesh& mesh) {
    if (mesh.positions.empty()) return 0.0;
    // Starting from the first vertex and not from zero keeps the origin out of the box when the
    // mesh lies away from it. Vertices that no triangle uses count as well.
    double lo[3] = {mesh.positions[0], mesh.positions[1], mesh.positions[2]};
    double hi[3] = {lo[0], lo[1], lo[2]};
    for (std::size_t i = 0; i < mesh.positions.size(); ++i) {
        lo[i % 3] = std::min<double>(lo[i % 3], mesh.positions[i]);
        hi[i % 3] = std::max<double>(hi[i % 3], mesh.positions[i]);
    }
    return std::max({hi[0] - lo[0], hi[1] - lo[1], hi[2] - lo[2]});
}

} // namespace meshgen
