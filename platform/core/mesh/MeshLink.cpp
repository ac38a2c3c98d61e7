#include "platform/core/mesh/MeshLink.h"

#include "platform/core/ErrorX.h"
#include "platform/core/mesh/DuTriang.h"

#include <algorithm>
#include <cassert>
#include <memory>
#include <string>
#include <vector>

namespace zel {

namespace {

constexpr uint32_t kNone = 0xFFFFFFFFu;

// Half-edge h = 3 * face index + slot k: the edge opposite corner k, directed v[next(k)] -> v[prev(k)].
struct Linker {
    DuFace* const* faces; // null when the faces are a run
    DuFace* run;
    int n;
    const uint32_t* indices; // when given: the vertex ids of the run, three per face

    DuFace* Face(uint32_t i) const { return faces ? faces[i] : run + i; }
    // The vertex id at corner k of face i, from the index array when there is one (no record reads).
    uint32_t VertId(uint32_t i, int k) const {
        return indices ? indices[3 * i + uint32_t(k)] : uint32_t(Face(i)->v[k]->id);
    }

    void Link(int vertIdSpan) {
        const uint32_t nh = uint32_t(n) * 3;
        // Bucket the half-edges by their lower vertex id (counting sort, stable in half-edge order);
        // each entry keeps the higher id in its top word and (h << 1 | direction) below.
        std::vector<uint32_t> start(size_t(vertIdSpan) + 1, 0);
        for (uint32_t i = 0; i < uint32_t(n); i++) {
            uint32_t id[3] = {VertId(i, 0), VertId(i, 1), VertId(i, 2)};
            for (int k = 0; k < 3; k++) {
                uint32_t a = id[Next3(k)], b = id[Prev3(k)];
                assert(a < uint32_t(vertIdSpan) && b < uint32_t(vertIdSpan));
                start[size_t(std::min(a, b)) + 1]++;
            }
        }
        for (size_t i = 1; i < start.size(); i++)
            start[i] += start[i - 1];
        // Every entry is written before it is read: no zero fill.
        std::unique_ptr<uint64_t[]> bucketMem(new uint64_t[nh]);
        uint64_t* bucket = bucketMem.get();
        {
            std::vector<uint32_t> fill(start.begin(), start.end() - 1);
            for (uint32_t i = 0; i < uint32_t(n); i++) {
                uint32_t id[3] = {VertId(i, 0), VertId(i, 1), VertId(i, 2)};
                for (int k = 0; k < 3; k++) {
                    uint32_t a = id[Next3(k)], b = id[Prev3(k)];
                    uint32_t h = i * 3 + uint32_t(k);
                    uint32_t lo = a < b ? a : b, hi = a < b ? b : a;
                    bucket[fill[lo]++] = (uint64_t(hi) << 32) | (uint64_t(h) << 1) | (a > b ? 1u : 0u);
                }
            }
        }
        std::vector<uint32_t> partner(nh, kNone);
        std::vector<uint32_t> dir0, dir1;
        for (size_t v = 0; v + 1 < start.size(); v++) {
            uint64_t* b = bucket + start[v];
            size_t s = start[v + 1] - start[v];
            if (s < 2) continue;
            // Buckets are tiny on usual meshes: insertion sort, std::sort for the rare large one.
            if (s <= 16) {
                for (size_t i = 1; i < s; i++) {
                    uint64_t x = b[i];
                    size_t j = i;
                    while (j > 0 && b[j - 1] > x) {
                        b[j] = b[j - 1];
                        j--;
                    }
                    b[j] = x;
                }
            } else {
                std::sort(b, b + s);
            }
            for (size_t i = 0; i < s;) {
                size_t j = i + 1;
                while (j < s && (b[j] >> 32) == (b[i] >> 32))
                    j++;
                if (j - i >= 2) PairRun(b + i, j - i, v, partner, dir0, dir1);
                i = j;
            }
        }
        // Paired slots point at each other.
        for (uint32_t h = 0; h < nh; h++) {
            uint32_t p = partner[h];
            Face(h / 3)->n[h % 3] = p == kNone ? nullptr : MakeEFace(Face(p / 3), int(p % 3));
        }
        // Open fans: a corner (F, k) whose entry slot k is unpaired starts one. Follow successors
        // through paired slots to the corner whose exit slot is unpaired, and let that slot close the
        // cycle. Chains are disjoint (each corner has one predecessor), so every walk ends.
        for (uint32_t h = 0; h < nh; h++) {
            if (partner[h] != kNone) continue;
            DuEFace* first = MakeEFace(Face(h / 3), int(h % 3));
            DuEFace* e = first;
            for (;;) {
                DuFace* f = FaceOf(e);
                int slot = Prev3(CornerOf(e));
                DuEFace* nx = f->n[slot];
                if (!nx || !MutualNeighQ(f, slot)) {
                    f->n[slot] = first;
                    break;
                }
                e = nx;
            }
        }
    }

    // A run of half-edges over one undirected edge (sorted by half-edge): the k-th of one direction
    // pairs with the k-th of the other. Self edges (a == b) stay unpaired.
    void PairRun(const uint64_t* b, size_t s, size_t lo, std::vector<uint32_t>& partner,
                 std::vector<uint32_t>& dir0, std::vector<uint32_t>& dir1) {
        if ((b[0] >> 32) == lo) return;
        if (s == 2) {
            if ((b[0] & 1) != (b[1] & 1)) {
                uint32_t h0 = uint32_t(b[0] & 0xFFFFFFFFu) >> 1, h1 = uint32_t(b[1] & 0xFFFFFFFFu) >> 1;
                partner[h0] = h1;
                partner[h1] = h0;
            }
            return;
        }
        dir0.clear();
        dir1.clear();
        for (size_t i = 0; i < s; i++) {
            uint32_t h = uint32_t(b[i] & 0xFFFFFFFFu) >> 1;
            ((b[i] & 1) ? dir1 : dir0).push_back(h);
        }
        size_t m = std::min(dir0.size(), dir1.size());
        for (size_t i = 0; i < m; i++) {
            partner[dir0[i]] = dir1[i];
            partner[dir1[i]] = dir0[i];
        }
    }
};

} // namespace

void LinkFaces(DuFace* const* faces, int n, int vertIdSpan) {
    if (n <= 0) return;
    Linker{faces, nullptr, n, nullptr}.Link(vertIdSpan);
}

void LinkFaceRun(DuFace* faces, int n, int vertIdSpan) {
    if (n <= 0) return;
    Linker{nullptr, faces, n, nullptr}.Link(vertIdSpan);
}

void RelinkMesh(DuTriang& mesh) {
    std::vector<DuFace*> faces;
    faces.reserve(size_t(mesh.GetNumFaces()));
    for (DuFace* f = mesh.GetFaceList(); f; f = f->next)
        faces.push_back(f);
    LinkFaces(faces.data(), int(faces.size()), mesh.GetVIndSpan());
}

void BuildTriang(DuTriang& mesh, const uint32_t* indices, int numFaces, int numVerts) {
    if (numFaces < 0 || numVerts < 0 || numFaces > (1 << 29)) throw ErrorX("Invalid mesh size");
    for (int i = 0; i < numFaces; i++)
        for (int k = 0; k < 3; k++)
            if (indices[3 * i + k] >= uint32_t(numVerts))
                throw ErrorX(("Vertex index out of range in face " + std::to_string(i)).c_str());
    mesh.ClearMesh();
    if (numVerts > 0) {
        DuVert* vs = mesh.AllocVertsRaw(numVerts);
        for (int i = 0; i < numVerts; i++) {
            vs[i].id = i;
            vs[i].flags = 0;
            vs[i].next = i + 1 < numVerts ? vs + i + 1 : nullptr;
        }
        mesh.SetVertList(vs, numVerts);
        if (numFaces > 0) {
            DuFace* fs = mesh.AllocFacesRaw(numFaces);
            for (int i = 0; i < numFaces; i++) {
                DuFace& f = fs[i];
                f.id = i;
                f.flags = 0;
                f.setverts(vs + indices[3 * i], vs + indices[3 * i + 1], vs + indices[3 * i + 2]);
                f.next = i + 1 < numFaces ? fs + i + 1 : nullptr;
            }
            Linker{nullptr, fs, numFaces, indices}.Link(numVerts);
            mesh.SetFaceList(fs, numFaces);
        }
    } else if (numFaces > 0) {
        throw ErrorX("Vertex index out of range in face 0");
    }
    mesh.SetIdSpans(numFaces, numVerts);
}

} // namespace zel
