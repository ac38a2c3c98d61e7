// simplify_digest: prints a checksum of everything a simplification run decides, so that a faster
// build can be compared with a slower one bit for bit. Per mesh: the words of every history record
// (corner and face words as (face id, corner)), the mesh at a few history positions (ids, list order,
// vertex and neighbour slots, positions, face normals), and the mesh a run without history leaves.
//
// Each mesh is also run with a method that only forwards GetPenalty to the default one: the generic
// path, on which every penalty goes through the virtual call. Its checksums must be the same
// ("generic differs" otherwise; exit status 1).
//
//   simplify_digest [--large]    --large adds a 1M-triangle terrain
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "platform/core/RefPtr.h"
#include "platform/core/mesh/DuTrans.h"
#include "platform/file/HXMHistory.h"
#include "simplify/MultiresGenerator.h"
#include "simplify/QuadricMethod.h"
#include "tools/meshgen/MeshGen.h"

namespace {

// FNV-1a over 64-bit values.
struct Digest {
    uint64_t h = 1469598103934665603ull;
    void Add(uint64_t v) {
        for (int i = 0; i < 8; i++) {
            h ^= (v >> (8 * i)) & 0xff;
            h *= 1099511628211ull;
        }
    }
    void AddFloat(float f) {
        uint32_t b;
        std::memcpy(&b, &f, 4);
        Add(b);
    }
};

uint64_t CornerValue(const zel::DuEFace* e) {
    if (!e) return ~0ull;
    return (uint64_t(uint32_t(zel::FaceOf(e)->id)) << 2) | uint64_t(zel::CornerOf(e));
}

std::unique_ptr<zel::DuTrans> Build(const meshgen::TriMesh& mesh) {
    auto object = std::make_unique<zel::DuTrans>();
    std::vector<zel::FVector> positions(mesh.VertexCount());
    for (std::size_t v = 0; v < positions.size(); ++v)
        positions[v] =
            zel::FVector(mesh.positions[3 * v], mesh.positions[3 * v + 1], mesh.positions[3 * v + 2]);
    object->BuildFromTriangles(zel::aryptr<const zel::FVector>(positions.data(), int(positions.size())),
                               zel::aryptr<const uint32_t>(mesh.indices.data(), int(mesh.indices.size())));
    return object;
}

void AddMesh(Digest& d, zel::DuTrans& o) {
    d.Add(uint64_t(o.GetNumFaces()));
    d.Add(uint64_t(o.GetNumVerts()));
    for (zel::DuVert* v = o.GetVertList(); v; v = v->next) {
        d.Add(uint64_t(v->id));
        d.Add(v->flags);
        const zel::FVector& p = o.verts[v->id];
        d.AddFloat(p.x);
        d.AddFloat(p.y);
        d.AddFloat(p.z);
    }
    const auto& normals = o.norms.faceNormals;
    for (zel::DuFace* f = o.GetFaceList(); f; f = f->next) {
        d.Add(uint64_t(f->id));
        d.Add(f->flags);
        for (int k = 0; k < 3; k++) {
            d.Add(uint64_t(f->v[k]->id));
            d.Add(CornerValue(f->n[k]));
        }
        if (f->id < normals.Count()) {
            d.AddFloat(normals[f->id].x);
            d.AddFloat(normals[f->id].y);
            d.AddFloat(normals[f->id].z);
        }
    }
}

void AddRecords(Digest& d, const zel::HXMHistory& h) {
    for (int i = 0; i < h.GetMaxPos(); i++) {
        int n = 0;
        const zel::HXMWord* w = h.GetRecord(i, n);
        std::vector<zel::HXMWord> words(w, w + n);
        zel::HXMRecordLayout l;
        if (!zel::HXMParseRecord(words.data(), n, l)) {
            d.Add(0xbadull);
            continue;
        }
        std::vector<bool> corner(std::size_t(n), false);
        zel::HXMForEachCornerWord(words.data(), l,
                                  [&](zel::HXMWord& x) { corner[std::size_t(&x - words.data())] = true; });
        for (int k = 0; k < n; k++) {
            bool face = l.normals >= 0 && k >= l.normals && k < l.normals + 4 * l.normalCount &&
                        (k - l.normals) % 4 == 0;
            if (corner[std::size_t(k)])
                d.Add(CornerValue(zel::HXMWordCorner(words[std::size_t(k)])));
            else if (face)
                d.Add(uint64_t(zel::HXMWordFace(words[std::size_t(k)])->id));
            else
                d.Add(words[std::size_t(k)]);
        }
    }
}

// The default method with GetPenalty overridden (to the same thing): the generic path.
class ForwardingMethod final : public zel::DefaultQuadricMethod {
public:
    ForwardingMethod() { PriceThroughGetPenalty(); }
    double GetPenalty(zel::DuVert* removed, zel::DuVert* kept) override {
        return DuQuadricMethod::GetPenalty(removed, kept);
    }
};

struct Sums {
    uint64_t rec, levels, plain;
    bool operator==(const Sums& o) const { return rec == o.rec && levels == o.levels && plain == o.plain; }
};

// Simplifies `o` to `target` faces with the default method, or through the forwarding one.
void Simplify(zel::DuTrans* o, int target, bool generic, bool writeHistory) {
    ForwardingMethod method; // outlives the generator, which keeps a pointer to it
    zel::refptr<zel::DuMultiresGenerator> g = zel::CreateMultiresGenerator();
    if (generic) g->SetMethod(&method);
    zel::DuMultiresParams p;
    p.numFaces = target;
    p.writeHistory = writeHistory;
    g->SetParams(p);
    g->Generate(o, nullptr);
}

Sums Run(const meshgen::TriMesh& mesh, int percent, bool generic) {
    int target = int(mesh.FaceCount() * std::size_t(percent) / 100);
    Digest rec, levels, plain;
    {
        auto o = Build(mesh);
        Simplify(o.get(), target, generic, true);
        auto* h = static_cast<zel::HXMHistory*>(o->GetHistory());
        int maxPos = h ? h->GetMaxPos() : 0;
        if (h) AddRecords(rec, *h);
        for (int pos : {maxPos, 0, maxPos / 2, maxPos / 4, maxPos}) {
            o->SetPos(pos);
            AddMesh(levels, *o);
        }
    }
    {
        auto o = Build(mesh);
        Simplify(o.get(), target, generic, false);
        AddMesh(plain, *o);
    }
    return {rec.h, levels.h, plain.h};
}

} // namespace

int main(int argc, char** argv) {
    bool large = argc > 1 && std::strcmp(argv[1], "--large") == 0;
    std::vector<meshgen::TriMesh> meshes;
    meshes.push_back(meshgen::MakeTorus(60, 40));
    meshes.push_back(meshgen::MakeTorusWithFaces(20000));
    meshes.push_back(meshgen::MakeBumpySphere(5));
    meshes.push_back(meshgen::MakeTerrain(120, 80));
    meshes.push_back(meshgen::MakeDefaultMesh());
    if (large) meshes.push_back(meshgen::MakeTerrain(1000, 500));
    int status = 0;
    for (meshgen::TriMesh& m : meshes)
        for (int percent : {50, 10, 1}) {
            Sums s = Run(m, percent, false);
            bool same = Run(m, percent, true) == s;
            if (!same) status = 1;
            std::printf("%-22s %3d%%  records %016llx  levels %016llx  plain %016llx%s\n", m.name.c_str(),
                        percent, (unsigned long long)s.rec, (unsigned long long)s.levels,
                        (unsigned long long)s.plain, same ? "" : "  generic differs");
            std::fflush(stdout);
        }
    return status;
}
