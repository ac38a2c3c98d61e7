/*
 * Meshes are built here as plain position and index arrays that a shared helper turns into a
 * `DuTrans`, and a mesh can be flattened back into integers for comparison. The builders number
 * their vertices by formula or by first use, so the positions and the triangle indices must follow
 * the same numbering. Everything is computed without random input, so repeated calls with the same
 * arguments give comparable meshes. The snapshot walks the live lists first and the history's
 * hidden lists after them, and two snapshots are then compared entry by entry.
 */
#include "TestMeshes.h"

#include "platform/core/RefPtr.h"
#include "tests/support/GeneratedMeshes.h"
#include "tools/meshgen/MeshGen.h"

#include <cmath>
#include <cstring>

namespace zel::testmesh {

namespace {

std::unique_ptr<DuTrans> Build(const std::vector<FVector>& p, const std::vector<uint32_t>& idx) {
    auto o = std::make_unique<DuTrans>();
    o->BuildFromTriangles(aryptr<const FVector>(p.data(), int(p.size())),
                          aryptr<const uint32_t>(idx.data(), int(idx.size())));
    // The positions once more: the builder's resizing of the per-vertex arrays may have reset them.
    for (size_t i = 0; i < p.size(); i++)
        o->verts[int(i)] = p[i];
    return o;
}

// The corners must follow one another around the cell, since the diagonal runs from a to c. For
// example 0, 1, 5, 4 gives the triangles 0 1 5 and 0 5 4; passing a, d, c, b instead turns both
// faces over.
void Quad(std::vector<uint32_t>& idx, uint32_t a, uint32_t b, uint32_t c, uint32_t d) {
    // a b on the lower row, d c above: two counter-clockwise triangles.
    idx.insert(idx.end(), {a, b, c, a, c, d});
}

} // namespace

std::unique_ptr<DuTrans> FromTriangles(const std::vector<FVector>& p, const std::vector<uint32_t>& idx) {
    return Build(p, idx);
}

std::unique_ptr<DuTrans> FlatGrid(int nx, int ny) {
    return Grid(nx, ny, 0.0f);
}

std::unique_ptr<DuTrans> Grid(int nx, int ny, float wave) {
    // The generator's grid of unit cells, at this suite's own heights.
    meshgen::TriMesh grid = meshgen::MakeGrid(nx, ny, nx, ny);
    // The loop below overwrites heights by index j * (nx + 1) + i, so it relies on the vertices
    // lying row by row with x running fastest.
    std::vector<FVector> p = test::PositionsOf(grid);
    // A zero wave also switches the ripple off, which keeps a flat grid at exactly z = 0.
    // Otherwise the ripple adds 0.01 * (i * j % 5), for example 0.03 at i = 2, j = 4.
    const float ripple = wave == 0.0f ? 0.0f : 0.01f;
    for (int j = 0; j <= ny; j++)
        for (int i = 0; i <= nx; i++)
            p[size_t(j * (nx + 1) + i)].z =
                wave * std::sin(1.3f * i) * std::cos(0.7f * j) + ripple * float(i * j % 5);
    return Build(p, grid.indices);
}

// Each cell count must be at least 1, because the positions are divided by it. Lattice points
// inside the box are never asked for and get no vertex: 2 x 2 x 2 cells have 27 lattice points but
// 26 vertices, and 48 triangles.
std::unique_ptr<DuTrans> Box(int nx, int ny, int nz, float sx, float sy, float sz) {
    std::vector<FVector> p;
    std::vector<uint32_t> idx;
    const int n[3] = {nx, ny, nz};
    const float size[3] = {sx, sy, sz};
    // One vertex per lattice point on the surface, shared by the sides that meet there.
    std::vector<int> id(size_t((nx + 1) * (ny + 1) * (nz + 1)), -1);
    // Gives a lattice point its vertex number on first use and returns the same number afterwards,
    // which closes the box along its edges and corners.
    auto vertex = [&](int c[3]) {
        int& v = id[size_t((c[2] * (ny + 1) + c[1]) * (nx + 1) + c[0])];
        if (v < 0) {
            v = int(p.size());
            p.emplace_back(size[0] * float(c[0]) / float(nx), size[1] * float(c[1]) / float(ny),
                           size[2] * float(c[2]) / float(nz));
        }
        return uint32_t(v);
    };
    // The side of fixed axis `a` at its low or high end; u, v are the other two axes.
    for (int a = 0; a < 3; a++)
        for (int high = 0; high < 2; high++) {
            // Taking the axes cyclically makes u cross v point along +a, so the order q0 to q3 is
            // counter-clockwise seen from the high end. The low end faces the other way and needs
            // the reverse order.
            const int u = (a + 1) % 3, v = (a + 2) % 3;
            for (int j = 0; j < n[v]; j++)
                for (int i = 0; i < n[u]; i++) {
                    int c[4][3];
                    const int du[4] = {0, 1, 1, 0}, dv[4] = {0, 0, 1, 1};
                    for (int k = 0; k < 4; k++) {
                        c[k][a] = high ? n[a] : 0;
                        c[k][u] = i + du[k];
                        c[k][v] = j + dv[k];
                    }
                    uint32_t q[4] = {vertex(c[0]), vertex(c[1]), vertex(c[2]), vertex(c[3])};
                    // Outward: counter-clockwise seen from outside.
                    if (high)
                        Quad(idx, q[0], q[1], q[2], q[3]);
                    else
                        Quad(idx, q[0], q[3], q[2], q[1]);
                }
        }
    return Build(p, idx);
}

std::unique_ptr<DuTrans> Torus(int n, int m) {
    // The generator's torus for the faces; the positions are this suite's own: a thicker tube whose
    // radius varies along it.
    meshgen::TriMesh torus = meshgen::MakeTorus(n, m);
    std::vector<FVector> p(torus.VertexCount());
    const float R = 3.0f, r = 1.0f;
    for (int i = 0; i < n; i++)
        for (int j = 0; j < m; j++) {
            float u = 6.2831853f * float(i) / float(n), v = 6.2831853f * float(j) / float(m);
            // Whole multiples of u and v let the radius meet itself where the torus closes. It
            // stays between 0.85 and 1.15, well below R, so the hole remains open.
            float rr = r * (1.0f + 0.15f * std::sin(3.0f * u + 2.0f * v));
            p[size_t(i * m + j)] = FVector((R + rr * std::cos(v)) * std::cos(u),
                                           (R + rr * std::cos(v)) * std::sin(u), rr * std::sin(v));
        }
    return Build(p, torus.indices);
}

std::unique_ptr<DuTrans> TexturedGrid(int nx, int ny, float wave, bool extraPart) {
    auto o = Grid(nx, ny, wave);
    static const refptr<TxtInfo> texture(new TxtInfo); // outlives every object of the tests
    o->parts.AddPart().SetTexture(texture);
    o->parts.AddPart().SetTexture(texture);
    o->parts.faceParts.SetCount(o->GetFIndSpan());
    o->tcIdx.SetCount(o->GetFIndSpan());
    int nv = o->GetVIndSpan();
    o->tcoords.SetCount(2 * nv);
    // The row number keeps counting into the second copy, so the two copies hold different
    // coordinates. With nx = 4 and ny = 3, nv is 20: entry 7 is (2, 1) and entry 27 is (2, 5), and
    // vertex 7 on the seam uses both.
    for (int i = 0; i < 2 * nv; i++)
        o->tcoords[i] = FPoint(float(i % (nx + 1)), float(i / (nx + 1)));
    for (DuFace* f = o->GetFaceList(); f; f = f->next) {
        // Faces of the right half use the second copy of the coordinates: a seam along x = nx / 2.
        float cx = 0;
        for (DuVert* v : f->v)
            cx += o->verts[v->id].x;
        // The mean x of the corners decides the side. For odd nx the middle cells are split: with
        // nx = 3 their triangles have means 4/3 and 5/3 around 1.5, so the seam follows their
        // diagonals.
        bool right = cx / 3 > float(nx) / 2;
        o->parts.faceParts[f->id] = extraPart && f->id % 7 == 0 && !right ? 1 : 0;
        for (int k = 0; k < 3; k++)
            o->tcIdx[f->id][k] = f->v[k]->id + (right ? nv : 0);
    }
    return o;
}

std::unique_ptr<DuTrans> Book(int nx, int ny) {
    std::vector<FVector> p;
    std::vector<uint32_t> idx;
    // The spine: ny + 1 vertices on the y axis; each sheet adds nx columns in its own direction.
    for (int j = 0; j <= ny; j++)
        p.emplace_back(0.0f, float(j), 0.0f);
    const float dirs[3][2] = {{1, 0}, {-0.5f, 0.8f}, {-0.5f, -0.8f}};
    for (int s = 0; s < 3; s++) {
        uint32_t base = uint32_t(p.size());
        for (int i = 1; i <= nx; i++)
            for (int j = 0; j <= ny; j++)
                p.emplace_back(dirs[s][0] * float(i), float(j) + 0.1f * float(s) * std::sin(float(i)),
                               dirs[s][1] * float(i));
        // Column 0 is the shared spine, so all sheets refer to the same vertices there. With ny =
        // 2, sheet 0 has base 3 and id(2, 1) is 3 + 3 + 1 = 7. Every sheet runs along its spine
        // edges in the same direction, so no two sheets are consistently oriented across them.
        auto id = [&](int i, int j) {
            return i == 0 ? uint32_t(j) : base + uint32_t((i - 1) * (ny + 1) + j);
        };
        for (int i = 0; i < nx; i++)
            for (int j = 0; j < ny; j++)
                Quad(idx, id(i, j), id(i + 1, j), id(i + 1, j + 1), id(i, j + 1));
    }
    return Build(p, idx);
}

// Positions depend on i + half * nx, so the facing columns match bit for bit while keeping
// separate numbers. With nx = 3 and ny = 2, vertices 3 and 12 coincide.
std::unique_ptr<DuTrans> SplitGrid(int nx, int ny) {
    std::vector<FVector> p;
    std::vector<uint32_t> idx;
    for (int half = 0; half < 2; half++) {
        uint32_t base = uint32_t(p.size());
        for (int j = 0; j <= ny; j++)
            for (int i = 0; i <= nx; i++)
                p.emplace_back(float(i + half * nx), float(j),
                               0.1f * std::sin(float(i + half * nx) + float(j)));
        for (int j = 0; j < ny; j++)
            for (int i = 0; i < nx; i++) {
                uint32_t a = base + uint32_t(j * (nx + 1) + i);
                Quad(idx, a, a + 1, a + 1 + uint32_t(nx + 1), a + uint32_t(nx + 1));
            }
    }
    return Build(p, idx);
}

// The pointers are borrowed from the mesh. A live id outside the span makes `at` throw.
std::vector<DuVert*> VertsById(const DuTrans& o) {
    std::vector<DuVert*> v(size_t(o.GetVIndSpan()), nullptr);
    for (DuVert* x = o.GetVertList(); x; x = x->next)
        v.at(size_t(x->id)) = x;
    return v;
}

std::vector<int64_t> Snapshot(const DuTrans& o) {
    std::vector<int64_t> s;
    // A neighbour slot becomes face id * 4 + corner, so face 5, corner 2 gives 22; an empty slot
    // gives -1.
    auto corner = [](const DuEFace* e) -> int64_t {
        return e ? int64_t(FaceOf(e)->id) * 4 + CornerOf(e) : -1;
    };
    // Comparing bit patterns tells 0.0 from -0.0 and lets a NaN equal itself, which a float
    // comparison would not.
    auto bits = [](float f) {
        uint32_t b;
        std::memcpy(&b, &f, 4);
        return int64_t(b);
    };
    s.push_back(o.GetNumFaces());
    s.push_back(o.GetNumVerts());
    s.push_back(o.GetFaceList() ? o.GetFaceList()->id : -1);
    s.push_back(o.GetVertList() ? o.GetVertList()->id : -1);
    std::vector<const DuFace*> faces;
    for (const DuFace* f = o.GetFaceList(); f; f = f->next)
        faces.push_back(f);
    if (o.GetHistory())
        for (const DuFace* f = o.GetHistory()->GetFirstHiddenFace(); f; f = f->next)
            faces.push_back(f);
    for (const DuFace* f : faces) {
        s.insert(s.end(), {f->id, int64_t(f->flags), f->next ? f->next->id : -1});
        for (int k = 0; k < 3; k++)
            s.insert(s.end(), {f->v[k] ? f->v[k]->id : -1, corner(f->n[k])});
        // These arrays may be absent or shorter than the id range, so a face beyond their end adds
        // no entries and the snapshot's length varies.
        if (f->id < o.tcIdx.Count())
            for (int k = 0; k < 3; k++)
                s.push_back(o.tcIdx[f->id][k]);
        if (f->id < o.norms.faceNormals.Count())
            for (int k = 0; k < 3; k++)
                s.push_back(bits(o.norms.faceNormals[f->id][k]));
    }
    std::vector<const DuVert*> verts;
    for (const DuVert* v = o.GetVertList(); v; v = v->next)
        verts.push_back(v);
    if (o.GetHistory())
        for (const DuVert* v = o.GetHistory()->GetFirstHiddenVert(); v; v = v->next)
            verts.push_back(v);
    for (const DuVert* v : verts) {
        s.insert(s.end(), {v->id, int64_t(v->flags), v->next ? v->next->id : -1});
        if (v->id < o.verts.Count())
            for (int k = 0; k < 3; k++)
                s.push_back(bits(o.verts[v->id][k]));
    }
    return s;
}

// When one snapshot is a prefix of the other, the result is the shorter length: {1, 2} against {1,
// 2, 3} gives 2.
long FirstDifference(const std::vector<int64_t>& a, const std::vector<int64_t>& b) {
    size_t n = a.size() < b.size() ? a.size() : b.size();
    for (size_t i = 0; i < n; i++)
        if (a[i] != b[i]) return long(i);
    return a.size() == b.size() ? -1 : long(n);
}

} // namespace zel::testmesh
