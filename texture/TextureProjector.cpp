#include "texture/TextureProjector.h"

#include "framework/QStatusWait.h"
#include "meshedit/RenderPicker.h"
#include "platform/core/Bits.h"
#include "platform/core/Heap.h"
#include "platform/core/Timers.h"
#include "platform/core/Warnings.h"
#include "platform/core/mesh/DuFace.h"
#include "platform/core/mesh/DuTrans.h"
#include "platform/renderers/QueryEscape.h"
#include "texture/MappingPickerCamera.h"
#include "texture/TextArgs.h"

#include <algorithm>
#include <cassert>
#include <cmath>
#include <deque>
#include <string>
#include <vector>

namespace zel {

namespace {

// Assignments besides a photograph index.
constexpr int kUnseen = -1;   // no photograph shows the face
constexpr int kExcluded = -2; // no face under the id, or an excluded face
// Face flags always excluded: removed (2) and unselectable (16).
constexpr unsigned kAlwaysExcluded = FACE_REMOVED | FACE_UNSELECTABLE;
// Guards the normalisation of a zero vector: the smallest normal double.
constexpr double kTinyLength = 2.2250738585072014e-308;
// A cluster of at most this share of the largest cluster's area is merged.
constexpr double kMergeShare = 0.02;
// The part properties a new part copies: all but the texture, the mapping and the scene id (2034).
constexpr unsigned short kCopiedProps = PART_ALL_PROPS & ~(PART_TEXTURE | PART_MAPPING | PART_SCENE_ID);
static_assert(kCopiedProps == 2034);

const char* const kDeleteHistory = "Delete History First";
const char* const kNoTextures = "No textures selected";

// v scaled to length 1; a zero vector stays zero.
FVector Unit(const FVector& v) {
    const double sq = double(v.x) * v.x + double(v.y) * v.y + double(v.z) * v.z;
    const float s = float(std::sqrt(1.0 / (sq + kTinyLength)));
    return FVector(v.x * s, v.y * s, v.z * s);
}

cstring Number(int n) {
    return cstring(std::to_string(n));
}

// What one photograph showed during a run.
struct PhotoRecord {
    std::vector<int> visibility; // pixels owned, by face id
    std::vector<float> facing;   // cosine between the normal and the direction to the camera, by face id
};

struct FaceCluster {
    int id = 0;
    std::deque<DuFace*> faces; // a deque: a small cluster can take in a large one cheaply (see Absorb)
    float area = 0.0f;
};

// The neighbours of a cluster under one photograph while it is merged.
struct NeighbourTally {
    std::vector<int> clusters; // each once, in the order met
    float area = 0.0f;         // sum of their areas
    float border = 0.0f;       // length of the shared edges
};

class TextureProjector final : public ITextureProjector {
public:
    void SetParams(const ProjectorStepCallback& callback) override { callback_ = callback; }
    bool Project(DuTrans* obj, IPhotoTexture* const* photos, int n, unsigned faceFlags) override;

private:
    // The stages of Project, in order.
    void MeasureFaces();
    int Examine(IPhotoTexture* const* photos, int n);
    void ExaminePhoto(IPhotoTexture* photo, PhotoRecord& rec, RenderPicker& picker,
                      refptr<MappingPickerCamera>& camera);
    void AssignFaces();
    void Optimize(int n);
    void RemoveSpikes();
    void Finalize(IPhotoTexture* const* photos, int n);
    void FinalizePhoto(IPhotoTexture* photo, int index, int partCount);

    void BuildClusters();
    void MergeSmallClusters(int n);
    void Absorb(FaceCluster& into, FaceCluster& from, int photo);
    // The cluster a face lies in now.
    int ClusterOf(const DuFace* f);

    bool ExcludedQ(const DuFace* f) const { return (f->flags & exclusion_) != 0; }
    // The face across slot k of f when the edge is manifold (the neighbour points back), else null.
    DuFace* ManifoldNeighbour(DuFace* f, int k) const;
    int AssignmentOf(const DuFace* f) const { return assignment_[size_t(f->id)]; }
    const FVector& Pos(const DuVert* v) const { return obj_->verts[v->id]; }
    void Step() const { callback_(); }

    ProjectorStepCallback callback_;
    DuTrans* obj_ = nullptr;
    unsigned exclusion_ = kAlwaysExcluded;
    std::vector<DuFace*> faceById_;
    std::vector<float> area_;     // twice the triangle's area, by face id
    std::vector<FVector> normal_; // unit normal, by face id
    std::vector<int> assignment_; // photograph index, kUnseen or kExcluded, by face id
    std::vector<PhotoRecord> photos_;
    int examined_ = 0;
    std::vector<FaceCluster> clusters_;
    std::vector<int> clusterOf_; // by face id: the cluster it started in
    std::vector<int> owner_;     // by cluster id: the cluster that absorbed it (itself while it lives)
};

DuFace* TextureProjector::ManifoldNeighbour(DuFace* f, int k) const {
    if (!MutualNeighQ(f, k)) return nullptr;
    DuFace* g = FaceOf(f->n[k]);
    return g->id >= 0 && size_t(g->id) < faceById_.size() && faceById_[size_t(g->id)] == g ? g : nullptr;
}

bool TextureProjector::Project(DuTrans* obj, IPhotoTexture* const* photos, int n, unsigned faceFlags) {
    if (!obj) return false;
    if (obj->HasHistoryQ()) {
        AddWarning(kDeleteHistory, true);
        return false;
    }
    if (n <= 0 || !photos) {
        AddWarning(kNoTextures, true);
        return false;
    }
    if (!obj->Invariant(true)) {
        AddWarning(obj->InvariantMessage(true), true);
        return false;
    }
    exclusion_ = faceFlags | kAlwaysExcluded;
    obj_ = obj;
    MeasureFaces();

    QStatusWait processing(FillArgs("Processing %1 Textures: ", {Number(n)}), false);
    examined_ = Examine(photos, n);
    AssignFaces();
    Optimize(n);
    RemoveSpikes();
    Finalize(photos, n);

    obj->parts.ShrinkParts();
    const bool sound = obj->Invariant(true);
    assert(sound);
    (void)sound;
    photos_.clear();
    clusters_.clear();
    obj_ = nullptr;
    return true;
}

void TextureProjector::MeasureFaces() {
    const size_t span = size_t(obj_->GetFIndSpan());
    faceById_.assign(span, nullptr);
    area_.assign(span, 0.0f);
    normal_.assign(span, FVector());
    assignment_.assign(span, kExcluded);
    for (DuFace* f = obj_->GetFaceList(); f; f = f->next) {
        if (f->id < 0 || size_t(f->id) >= span) continue;
        const FVector p0 = Pos(f->v[0]);
        const FVector nrm = Cross(Pos(f->v[1]) - p0, Pos(f->v[2]) - p0);
        faceById_[size_t(f->id)] = f;
        area_[size_t(f->id)] = nrm.Length();
        normal_[size_t(f->id)] = Unit(nrm);
    }
}

int TextureProjector::Examine(IPhotoTexture* const* photos, int n) {
    photos_.assign(size_t(n), PhotoRecord());
    refptr<MappingPickerCamera> camera; // outlives the picker, which keeps a plain pointer
    RenderPicker picker;
    int examined = 0;
    for (int i = 0; i < n; i++) {
        if (queryescape()) break;
        QStatusWait examine(FillArgs("Examine #%1: ", {Number(i + 1)}), true);
        ExaminePhoto(photos[i], photos_[size_t(i)], picker, camera);
        examined++;
        Step();
    }
    return examined;
}

void TextureProjector::ExaminePhoto(IPhotoTexture* photo, PhotoRecord& rec, RenderPicker& picker,
                                    refptr<MappingPickerCamera>& camera) {
    const size_t span = faceById_.size();
    rec.visibility.assign(span, 0);
    rec.facing.assign(span, 0.0f);
    ICameraMapping* mapping = photo ? photo->GetCameraMapping() : nullptr;
    if (!mapping) return;
    {
        Timer timer("InitPicker");
        refptr<MappingPickerCamera> next(new MappingPickerCamera(mapping->Clone()));
        picker.Init(next.get(), nullptr);
        camera = next;
        // An image without pixels draws nothing: the picker's tables would still be the last
        // photograph's.
        if (picker.GetViewport().EmptyQ()) return;
        timer.Again("Render");
        DuTrans* objects[] = {obj_};
        picker.Render(aryptr<DuTrans*>(objects, 1), RVFlags(RV_CULL), kPickFaceMask);
        for (int i = 0; i < picker.faces.Count(); i++) {
            const DuFace* f = picker.faces[i];
            if (f && f->id >= 0 && size_t(f->id) < span)
                rec.visibility[size_t(f->id)] = picker.pixelCounts[i];
        }
    }
    Timer timer("Norms");
    const FVector eye = GetCameraPosition(mapping);
    for (size_t id = 0; id < span; id++) {
        const DuFace* f = faceById_[id];
        if (!f) continue;
        rec.facing[id] = Dot(normal_[id], Unit(eye - Pos(f->v[0])));
    }
}

void TextureProjector::AssignFaces() {
    QStatusWait wait(cstring("Assigning Faces ..."), true);
    for (size_t id = 0; id < faceById_.size(); id++) {
        const DuFace* f = faceById_[id];
        if (!f || ExcludedQ(f)) {
            assignment_[id] = kExcluded;
            continue;
        }
        int best = kUnseen, bestCount = 0;
        for (int i = 0; i < examined_; i++) {
            const PhotoRecord& rec = photos_[size_t(i)];
            if (rec.facing[id] > 0.0f && rec.visibility[id] > bestCount) {
                best = i;
                bestCount = rec.visibility[id];
            }
        }
        assignment_[id] = best;
    }
}

void TextureProjector::Optimize(int n) {
    QStatusWait wait(cstring("Optimizing ..."), true);
    {
        Timer timer("GetClusters");
        BuildClusters();
    }
    MergeSmallClusters(n);
    Step();
}

void TextureProjector::BuildClusters() {
    clusters_.clear();
    clusterOf_.assign(faceById_.size(), -1);
    for (DuFace* start = obj_->GetFaceList(); start; start = start->next) {
        if (start->id < 0 || size_t(start->id) >= faceById_.size() || clusterOf_[size_t(start->id)] >= 0)
            continue;
        FaceCluster c;
        c.id = int(clusters_.size());
        const int a = AssignmentOf(start);
        clusterOf_[size_t(start->id)] = c.id;
        c.faces.push_back(start);
        for (size_t next = 0; next < c.faces.size(); next++) { // breadth first
            DuFace* f = c.faces[next];
            c.area += area_[size_t(f->id)];
            for (int k = 0; k < 3; k++) {
                DuFace* g = ManifoldNeighbour(f, k);
                if (!g || clusterOf_[size_t(g->id)] >= 0 || AssignmentOf(g) != a) continue;
                clusterOf_[size_t(g->id)] = c.id;
                c.faces.push_back(g);
            }
        }
        clusters_.push_back(std::move(c));
    }
    owner_.resize(clusters_.size());
    for (size_t i = 0; i < owner_.size(); i++)
        owner_[i] = int(i);
}

int TextureProjector::ClusterOf(const DuFace* f) {
    // Path halving over the absorption links.
    int c = clusterOf_[size_t(f->id)];
    while (owner_[size_t(c)] != c) {
        owner_[size_t(c)] = owner_[size_t(owner_[size_t(c)])];
        c = owner_[size_t(c)];
    }
    return c;
}

void TextureProjector::Absorb(FaceCluster& into, FaceCluster& from, int photo) {
    owner_[size_t(from.id)] = into.id; // every face of `from` now lies in `into`
    if (!from.faces.empty() && AssignmentOf(from.faces.front()) != photo)
        for (DuFace* f : from.faces)
            assignment_[size_t(f->id)] = photo;
    // The faces of `from` follow those of `into`. When `from` is the larger, its faces stay where
    // they are and the fewer faces of `into` go in front of them, so that absorbing the largest
    // cluster again and again does not copy it each time.
    if (from.faces.size() > into.faces.size()) {
        into.faces.swap(from.faces);
        for (auto it = from.faces.rbegin(); it != from.faces.rend(); ++it)
            into.faces.push_front(*it);
    } else {
        into.faces.insert(into.faces.end(), from.faces.begin(), from.faces.end());
    }
    into.area += from.area;
    from.faces.clear();
    from.area = 0.0f;
}

void TextureProjector::MergeSmallClusters(int n) {
    Heap queue;
    float largest = 0.0f;
    for (const FaceCluster& c : clusters_) {
        queue.Put(c.id, double(c.area));
        if (c.area > largest) largest = c.area;
    }
    const double limit = kMergeShare * double(largest);
    std::vector<NeighbourTally> tally(static_cast<size_t>(n));
    int id = 0;
    double key = 0.0;
    while (queue.Pop(id, key)) {
        FaceCluster& c = clusters_[size_t(id)];
        if (c.faces.empty() || ExcludedQ(c.faces.front())) continue;
        if (double(c.area) > limit) break;
        for (NeighbourTally& t : tally)
            t = NeighbourTally();
        for (DuFace* f : c.faces) {
            for (int k = 0; k < 3; k++) {
                DuFace* g = ManifoldNeighbour(f, k);
                if (!g) continue;
                const int other = ClusterOf(g);
                const int photo = AssignmentOf(g);
                if (other == c.id || photo < 0 || photo >= n) continue;
                NeighbourTally& t = tally[size_t(photo)];
                if (std::find(t.clusters.begin(), t.clusters.end(), other) == t.clusters.end()) {
                    t.clusters.push_back(other);
                    t.area += clusters_[size_t(other)].area;
                }
                t.border += (Pos(f->v[Prev3(k)]) - Pos(f->v[Next3(k)])).Length();
            }
        }
        int winner = -1;
        float best = 0.0f;
        for (int p = 0; p < n; p++) {
            const NeighbourTally& t = tally[size_t(p)];
            if (!(t.area > 0.0f)) continue;
            const float product = t.area * t.border;
            if (winner < 0 || product > best) {
                winner = p;
                best = product;
            }
        }
        if (winner < 0) continue; // no photograph around: C stays as it is
        const std::vector<int> recorded = tally[size_t(winner)].clusters;
        FaceCluster& target = clusters_[size_t(recorded.front())];
        Absorb(target, c, winner);
        for (size_t r = 1; r < recorded.size(); r++) {
            queue.Remove(recorded[r]);
            Absorb(target, clusters_[size_t(recorded[r])], winner);
        }
        queue.Put(target.id, double(target.area));
    }
}

void TextureProjector::RemoveSpikes() {
    QStatusWait wait(cstring("Removing spikes ..."), true);
    for (DuFace* f = obj_->GetFaceList(); f; f = f->next) {
        if (f->id < 0 || size_t(f->id) >= faceById_.size()) continue;
        const int a = AssignmentOf(f);
        if (a == kExcluded) continue;
        int sameCount = 0, sameSlot = -1, otherCount = 0, other = kExcluded;
        bool mixed = false;
        for (int k = 0; k < 3; k++) {
            const DuFace* g = ManifoldNeighbour(f, k);
            if (!g) continue;
            const int b = AssignmentOf(g);
            if (b == kExcluded) continue;
            if (b == a) {
                sameCount++;
                sameSlot = k;
            } else if (otherCount == 0 || b == other) {
                other = b;
                otherCount++;
            } else {
                mixed = true;
            }
        }
        if (sameCount != 1 || otherCount == 0 || mixed) continue;
        const FVector tip = Pos(f->v[sameSlot]);
        const FVector sideA = Pos(f->v[Next3(sameSlot)]) - tip;
        const FVector sideB = Pos(f->v[Prev3(sameSlot)]) - tip;
        if (0.5f * Dot(sideA, sideB) > area_[size_t(f->id)]) assignment_[size_t(f->id)] = other;
    }
    Step();
}

void TextureProjector::Finalize(IPhotoTexture* const* photos, int n) {
    std::vector<int> counts(size_t(n), 0);
    for (int a : assignment_)
        if (a >= 0 && a < n) counts[size_t(a)]++;
    // Faces of an object without parts count as part 0: give it that part, so that they can move.
    bool anyAssigned = false;
    for (int c : counts)
        anyAssigned = anyAssigned || c > 0;
    if (anyAssigned && obj_->parts.Count() == 0) obj_->parts.AddPart();
    const int partCount = obj_->parts.Count();
    for (int i = 0; i < n; i++) {
        if (counts[size_t(i)] == 0) continue;
        QStatusWait wait(FillArgs("Finalizing #%1: ", {Number(i + 1)}), true);
        FinalizePhoto(photos[i], i, partCount);
        Step();
    }
}

void TextureProjector::FinalizePhoto(IPhotoTexture* photo, int index, int partCount) {
    for (int p = 0; p < partCount; p++) {
        if (queryescape()) break;
        std::vector<DuFace*> faces;
        for (size_t id = 0; id < faceById_.size(); id++) {
            DuFace* f = faceById_[id];
            if (f && assignment_[id] == index && obj_->parts.GetFacePart(f) == p) faces.push_back(f);
        }
        if (faces.empty() || !photo) continue;
        refptr<TxtInfo> texture = photo->GetTexture();
        ICameraMapping* mapping = photo->GetCameraMapping();
        if (!texture || !mapping) continue;
        const int part = obj_->parts.Count();
        obj_->parts.AddPart();
        CopyPropsToFrom(obj_->parts[part], obj_->parts[p], PartMask(kCopiedProps));
        obj_->parts.AssignTexture(part, texture.get());
        IProjMapping* clone = nullptr;
        mapping->CloneInto(&clone);
        obj_->parts[part].SetMapping(clone); // releases a mapping the part held
        AssignToPartAndMap(obj_, aryptr<DuFace* const>(faces.data(), int(faces.size())), part);
        // The moved faces show the photograph: their texture coordinates come from its mapping.
        IBitSet moved(obj_->GetFIndSpan());
        for (const DuFace* f : faces)
            moved.Set(f->id);
        bitptr movedBits(moved);
        obj_->parts[part].GetMapping()->ComputeTxtCoords(obj_, part, &movedBits);
    }
}

} // namespace

std::unique_ptr<ITextureProjector> CreateTextureProjector() {
    return std::make_unique<TextureProjector>();
}

} // namespace zel
