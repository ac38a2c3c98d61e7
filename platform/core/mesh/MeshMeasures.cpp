/*
 * Computes per-face corner weights and per-vertex edge distances from positions passed in
 * separately from the mesh, and rebuilds damaged neighbour links. Both measures walk only the live
 * face list and store results by id, so their outputs are sized by id span. The repair changes the
 * object, and drops the history before it touches the links.
 */
#include "platform/core/mesh/MeshMeasures.h"

#include "platform/core/geom/Geometry.h"
#include "platform/core/mesh/DuTrans.h"
#include "platform/core/mesh/MeshCheck.h"
#include "platform/core/mesh/MeshLink.h"

#include <cfloat>
#include <cmath>
#include <queue>
#include <utility>
#include <vector>

namespace zel {

void ComputeFWeights(const DuTriang& mesh, aryptr<const FVector> positions, TAry<FVector>& out) {
    out.Empty();
    out.SetCount(mesh.GetFIndSpan());
    for (DuFace* f = mesh.GetFaceList(); f; f = f->next) {
        int a = f->v[0]->id, b = f->v[1]->id, c = f->v[2]->id;
        int n = positions.Count();
        out[f->id] = a < n && b < n && c < n ? GetFWeights(positions[a], positions[b], positions[c])
                                             : FVector(1.0f / 3, 1.0f / 3, 1.0f / 3);
    }
}

// Dijkstra's search from several sources at once. Distances are summed in double and narrowed to
// float at the end.
void GetDistMap(const DuTrans* obj, aryptr<DuVert* const> sources, aryptr<const FVector> positions,
                TAry<float>& out) {
    out.Empty();
    if (!obj) return;
    const int span = obj->GetVIndSpan();
    out.SetCount(span);
    for (float& d : out)
        d = FLT_MAX;
    // Edges of the live faces in compressed rows (each face edge in both directions).
    std::vector<int> start(size_t(span) + 1, 0);
    // Each corner contributes its two neighbours, counted one place up so that the running sum
    // yields row starts. A single triangle 0, 1, 2 gives start = 0, 2, 4, 6 and six entries in
    // adj. An edge shared by two faces is listed twice, which costs time but cannot change a
    // minimum.
    for (DuFace* f = obj->GetFaceList(); f; f = f->next)
        for (int k = 0; k < 3; k++)
            start[size_t(f->v[k]->id) + 1] += 2;
    for (size_t i = 1; i < start.size(); i++)
        start[i] += start[i - 1];
    std::vector<int> adj(size_t(start.back()));
    std::vector<int> fill(start.begin(), start.end() - 1);
    for (DuFace* f = obj->GetFaceList(); f; f = f->next)
        for (int k = 0; k < 3; k++) {
            int v = f->v[k]->id;
            adj[size_t(fill[size_t(v)]++)] = f->v[Next3(k)]->id;
            adj[size_t(fill[size_t(v)]++)] = f->v[Prev3(k)]->id;
        }
    using Item = std::pair<double, int>;
    std::priority_queue<Item, std::vector<Item>, std::greater<Item>> heap;
    std::vector<double> dist(size_t(span), HUGE_VAL);
    // A source listed twice is harmless: its second entry finds nothing shorter.
    for (DuVert* s : sources)
        if (s && s->id >= 0 && s->id < span && s->id < positions.Count()) {
            dist[size_t(s->id)] = 0.0;
            heap.push({0.0, s->id});
        }
    while (!heap.empty()) {
        auto [d, v] = heap.top();
        heap.pop();
        // Improved vertices are pushed again rather than moved within the heap, so an entry longer
        // than the recorded distance is stale and is skipped.
        if (d > dist[size_t(v)]) continue;
        for (int i = start[size_t(v)]; i < start[size_t(v) + 1]; i++) {
            int u = adj[size_t(i)];
            // Vertices without a position never enter the heap, which keeps positions[v] in range
            // for each popped v.
            if (u >= positions.Count()) continue;
            double nd = d + double((positions[u] - positions[v]).Length());
            if (nd < dist[size_t(u)]) {
                dist[size_t(u)] = nd;
                heap.push({nd, u});
            }
        }
    }
    for (int i = 0; i < span; i++)
        if (dist[size_t(i)] != HUGE_VAL) out[i] = float(dist[size_t(i)]);
}

bool FixHXMTriang(DuTrans* obj, int mode) {
    if (!obj) return false;
    // Mode -1 skips the check. In other modes a mesh that breaks only border or flag rules is left
    // alone, history included, since CHECK_TOPOLOGY covers just lists and links.
    if (mode != -1 && CheckMeshMessage(*obj, CHECK_TOPOLOGY).empty()) return false;
    // The history's records name corners of the old links: they cannot be replayed any more.
    obj->DeleteHistory(nullptr);
    RelinkMesh(*obj);
    // Called after the relink, so whatever reacts to the change meets the new links.
    obj->TopologyChanged(nullptr);
    return true;
}

} // namespace zel
