/*
 * Narrows down which mesh faces a segment can meet in the projected plane, using a binary tree
 * that is refined while it is queried. Init collects the usable faces into a root, and a query
 * descends through the boxes its segment meets, splitting unrefined leaves on the way and passing
 * faces to the callback. Nodes store no box: each walk starts from the tree's box and halves it at
 * every split, so a node must be handled together with its own box. Faces replaced during a query
 * are found through the replacement map until a fold writes their successors into the leaf arrays.
 */
#include "meshedit/TriangleTree3.h"

#include "meshedit/SegmentBox.h"
#include "platform/core/Timers.h"
#include "platform/core/geom/NotRightQ.h"
#include "platform/core/mesh/DuTriang.h"
#include "platform/renderers/VirtRenderer.h"

#include <algorithm>

namespace zel {

namespace {

constexpr int kPairsPerChunk = 170;
// A split is refused when either side keeps this share of the faces (plus one) or more.
constexpr double kMaxSideShare = 0.75;
// Replacement chains deeper than this are taken for a cycle and not followed.
constexpr int kMaxReplacementDepth = 256;

using Node = TriangleTree3::Node;

float Lo(const TPBBox<float>& b, int axis) {
    return axis == 0 ? b.minx : b.miny;
}
float Hi(const TPBBox<float>& b, int axis) {
    return axis == 0 ? b.maxx : b.maxy;
}
float& LoRef(TPBBox<float>& b, int axis) {
    return axis == 0 ? b.minx : b.miny;
}
float& HiRef(TPBBox<float>& b, int axis) {
    return axis == 0 ? b.maxx : b.maxy;
}
// The boxes of an inner node's lower and upper child.
void HalveBox(const TPBBox<float>& box, const Node& node, TPBBox<float>& low, TPBBox<float>& high) {
    // Both halves start as the parent's box and only the shared side moves, so the split line
    // belongs to both: x from 0 to 10 split at 4 gives 0 to 4 and 4 to 10.
    low = high = box;
    HiRef(low, node.axis) = node.split;
    LoRef(high, node.axis) = node.split;
}
float Coord(const FPoint& p, int axis) {
    return axis == 0 ? p.x : p.y;
}

} // namespace

// Splits nodes one level: drops the faces that miss the node box, chooses a split and partitions.
class BuildTree3 {
public:
    explicit BuildTree3(TriangleTree3& tree) : tree_(tree) {}

    void SplitOneLevel(Node* node, const TPBBox<float>& box);

private:
    // Stage 1: faces whose triangle misses the box leave the node (swapped with the last).
    void DropMissing(Node* node);
    // Stage 2: axis and value of the split, or false when the split is refused.
    bool ChooseSplit(const Node* node, int& axis, float& split);
    // Stage 3: the pair of children, each holding a copy of its side's faces.
    void Partition(Node* node, int axis, float split);
    bool CornerCoords(const DuFace* f, int axis, float c[3]) const;

    // Taken from the tree again at each split, since Init may have pointed the tree at other
    // arrays.
    TAry<FPoint>* points_ = nullptr;
    TAry<IVector>* triangles_ = nullptr;
    TPBBox<float> box_;
    // Scratch for ChooseSplit, kept as members so that their storage can serve one split after
    // another.
    TAry<float> lows_, highs_;
    TriangleTree3& tree_;
};

bool BuildTree3::CornerCoords(const DuFace* f, int axis, float c[3]) const {
    // No range checks here: both callers run after DropMissing, which has removed faces whose id
    // or corner indices are out of range, because TriangleMeetsBox answers false for them.
    const IVector& t = (*triangles_)[f->id];
    for (int k = 0; k < 3; ++k)
        c[k] = Coord((*points_)[t[k]], axis);
    return true;
}

void BuildTree3::DropMissing(Node* node) {
    int i = 0;
    while (i < node->count) {
        if (tree_.TriangleMeetsBox(node->faces[i], box_)) {
            ++i;
        } else {
            // The index stays put after the swap, because the face moved into this slot has not
            // been tested yet. The order of the faces is not kept.
            node->faces[i] = node->faces[node->count - 1];
            --node->count;
        }
    }
}

bool BuildTree3::ChooseSplit(const Node* node, int& axis, float& split) {
    const int n = node->count;
    // The longer side of the box is cut; on a tie that is x.
    axis = box_.maxx - box_.minx < box_.maxy - box_.miny ? 1 : 0;
    lows_.SetCount(n);
    highs_.SetCount(n);
    for (int i = 0; i < n; ++i) {
        float c[3];
        CornerCoords(node->faces[i], axis, c);
        lows_[i] = std::min(c[0], std::min(c[1], c[2]));
        highs_[i] = std::max(c[0], std::max(c[1], c[2]));
    }
    // The two arrays are sorted separately, so entry i of one no longer belongs to the same face
    // as entry i of the other. Only counts are taken from them below.
    std::sort(lows_.begin(), lows_.end());
    std::sort(highs_.begin(), highs_.end());

    // The smallest m with #(high < lows[m]) >= n - m (the left side grows with m, the rest shrinks).
    auto below = [&](float v) {
        return int(std::lower_bound(highs_.begin(), highs_.end(), v) - highs_.begin());
    };
    // Intervals 0-2, 1-3, 4-6 and 5-7 give lows 0, 1, 4, 5 and highs 2, 3, 6, 7. At mid 2 two
    // highs lie below 4 and n - mid is 2, so hi becomes 2; at mid 1 no high lies below 1, so lo
    // becomes 2. The split is then lows_[2] = 4, with two faces on each side.
    int lo = 0, hi = n; // answer in [lo, hi); hi = n means none qualifies
    while (lo < hi) {
        int mid = lo + (hi - lo) / 2;
        if (below(lows_[mid]) >= n - mid)
            hi = mid;
        else
            lo = mid + 1;
    }
    // When no position qualifies, the largest low is tried, and the test at the end decides
    // whether it is good enough.
    int m = lo < n ? lo : n - 1;
    float minSide = Lo(box_, axis), maxSide = Hi(box_, axis);
    // Triangles may stick out of the node box, so a low can lie outside it. A split that lands on
    // a side of the box is refused below, since one child would get the parent's whole box again.
    split = std::clamp(lows_[m], minSide, maxSide);

    int lower = int(std::upper_bound(lows_.begin(), lows_.end(), split) - lows_.begin());  // low <= split
    int upper = int(highs_.end() - std::lower_bound(highs_.begin(), highs_.end(), split)); // high >= split
    // With 4 faces a side may count 3 but not 4, since 3 < 3 fails. With 2 or 3 faces the share
    // never refuses (for 3 faces, 2 < 2.25), so only the box sides can.
    return lower - 1 < kMaxSideShare * n && upper - 1 < kMaxSideShare * n && split != minSide &&
           split != maxSide;
}

void BuildTree3::Partition(Node* node, int axis, float split) {
    // One allocation holds both children, which is why children[1] is simply the next node. The
    // constructors make them unrefined leaves, to be split when a query reaches them.
    Node* pair = static_cast<Node*>(tree_.pairs_.New());
    new (pair) Node();
    new (pair + 1) Node();
    // Twice the count is the worst case: every face straddles the split and goes to both sides.
    tree_.faceMgr_.Reserve(size_t(2 * node->count) * sizeof(DuFace*));
    TAry<DuFace*> lower, upper;
    for (int i = 0; i < node->count; ++i) {
        float c[3];
        CornerCoords(node->faces[i], axis, c);
        // A face that straddles the split goes into both lists, so one face can sit in several
        // leaves. A corner exactly on the split counts as upper, the same rule FindNode uses for
        // points.
        if (c[0] < split || c[1] < split || c[2] < split) lower.Add(node->faces[i]);
        if (c[0] >= split || c[1] >= split || c[2] >= split) upper.Add(node->faces[i]);
    }
    pair[0].faces = tree_.CopyFaces(lower.Items(), lower.Count());
    pair[0].count = lower.Count();
    pair[1].faces = tree_.CopyFaces(upper.Items(), upper.Count());
    pair[1].count = upper.Count();
    // Must come after the loop above, which reads the node's array. It also zeroes the count, so
    // an inner node holds no faces of its own.
    tree_.FreeFaces(node);
    node->axis = axis;
    node->split = split;
    node->children = pair;
}

// `box` must be the node's own box, as faces that miss it are dropped for good. The node is marked
// refined even when the split is refused, so queries don't try it again; only a fold does.
void BuildTree3::SplitOneLevel(Node* node, const TPBBox<float>& box) {
    points_ = tree_.points_;
    triangles_ = tree_.triangles_;
    box_ = box;
    DropMissing(node);
    node->refined = true;
    int axis;
    float split;
    if (node->count >= 2 && ChooseSplit(node, axis, split)) Partition(node, axis, split);
}

// ---- TriangleTree3 ---------------------------------------------------------------------------

TriangleTree3::TriangleTree3() : pairs_(int(2 * sizeof(Node)), kPairsPerChunk) {}

TriangleTree3::~TriangleTree3() {
    FreeNodes();
    delete builder_;
}

BuildTree3* TriangleTree3::GetBuilder() {
    if (!builder_) builder_ = new BuildTree3(*this);
    return builder_;
}

DuFace** TriangleTree3::CopyFaces(DuFace* const* faces, int count) {
    // An empty leaf has a null array, so loops over a leaf must go by its count.
    if (count == 0) return nullptr;
    auto* out = static_cast<DuFace**>(faceMgr_.Alloc(size_t(count) * sizeof(DuFace*)));
    std::copy(faces, faces + count, out);
    return out;
}

void TriangleTree3::FreeFaces(Node* node) {
    faceMgr_.Free(node->faces);
    node->faces = nullptr;
    node->count = 0;
}

void TriangleTree3::FreeNodes() {
    // Only the root comes from plain new. All other nodes live in the pair allocator and go with
    // its flush, so children must not be deleted one by one.
    delete root_;
    root_ = nullptr;
    pairs_.Flush();
    faceMgr_.Flush();
}

void TriangleTree3::Flush() {
    // The box, the mesh pointer and the recorded replacements are kept.
    FreeNodes();
}

bool TriangleTree3::TriangleMeetsBox(const DuFace* face, const TPBBox<float>& box) const {
    if (!face || face->id < 0 || face->id >= triangles_->Count()) return false;
    const IVector& t = (*triangles_)[face->id];
    const int n = points_->Count();
    if (t.x < 0 || t.y < 0 || t.z < 0 || t.x >= n || t.y >= n || t.z >= n) return false;
    const FPoint &p0 = (*points_)[t.x], &p1 = (*points_)[t.y], &p2 = (*points_)[t.z];
    // If no edge meets the box, the box lies either wholly inside the triangle or wholly outside
    // it, so testing its centre settles the matter. The side tests rely on counter-clockwise
    // corners.
    if (SegmentMeetsBox(p0, p1, box) || SegmentMeetsBox(p1, p2, box) || SegmentMeetsBox(p2, p0, box))
        return true;
    FPoint c((box.minx + box.maxx) / 2, (box.miny + box.maxy) / 2);
    return NotRightQ(p0, p1, c) && NotRightQ(p1, p2, c) && NotRightQ(p2, p0, c);
}

void TriangleTree3::Init(TAry<FPoint>& points, TAry<IVector>& triangles, DuTriang* mesh,
                         const TPBBox<float>& clip, int avoidMask) {
    points_ = &points;
    triangles_ = &triangles;
    mesh_ = mesh;
    box_.Clear();

    auto usable = [&](const DuFace* f) {
        // Checked before a face is collected, because the box computation below indexes the points
        // through its corners.
        if (f->id < 0 || f->id >= triangles.Count()) return false;
        const IVector& t = triangles[f->id];
        for (int k = 0; k < 3; ++k)
            if (t[k] < 0 || t[k] >= points.Count()) return false;
        return true;
    };
    TAry<DuFace*> collected;
    if (mesh)
        for (DuFace* f = mesh->GetFaceList(); f; f = f->next) {
            if (avoidMask != 0 && (f->flags & uint32_t(avoidMask))) continue;
            if (!usable(f)) continue;
            collected.Add(f);
            if (avoidMask != 0)
                for (int k = 0; k < 3; ++k)
                    box_.Add(points[triangles[f->id][k]]);
        }
    if (avoidMask == 0)
        for (const FPoint& p : points)
            box_.Add(p);
    // A clip with a negative side means no clipping, for example minx 0 with maxx -1. One of zero
    // width still applies.
    if (std::min(clip.maxx - clip.minx, clip.maxy - clip.miny) >= 0) {
        box_.minx = std::max(box_.minx, clip.minx);
        box_.miny = std::max(box_.miny, clip.miny);
        box_.maxx = std::min(box_.maxx, clip.maxx);
        box_.maxy = std::min(box_.maxy, clip.maxy);
    }

    FreeNodes();
    root_ = new Node();
    root_->faces = CopyFaces(collected.Items(), collected.Count());
    root_->count = collected.Count();
    GetBuilder()->SplitOneLevel(root_, box_);
}

void TriangleTree3::Add2Children(DuFace* face, DuFace* c0, DuFace* c1) {
    // Only the map changes here. Leaves go on holding `face`, and queries and folds look up its
    // successors.
    TAry<DuFace*>* kids = replacements_.AddNoValue(IntMapBase::Key(face));
    kids->Add(c0);
    kids->Add(c1);
}

void TriangleTree3::Add3Children(DuFace* face, DuFace* c0, DuFace* c1, DuFace* c2) {
    TAry<DuFace*>* kids = replacements_.AddNoValue(IntMapBase::Key(face));
    kids->Add(c0);
    kids->Add(c1);
    kids->Add(c2);
}

void TriangleTree3::CollectFolded(DuFace* face, const TPBBox<float>& box, TAry<DuFace*>& out,
                                  int depth) const {
    // Only faces at the end of a replacement chain are collected: if A became B and C, and B
    // became D and E, then A yields D, E and C. Each is tested against the box because a part of a
    // face may miss a leaf that the whole face met.
    const TAry<DuFace*>* kids = replacements_.Find(face);
    if (!kids) {
        if (TriangleMeetsBox(face, box)) out.Add(face);
        return;
    }
    if (depth >= kMaxReplacementDepth) return;
    for (DuFace* k : *kids)
        CollectFolded(k, box, out, depth + 1);
}

void TriangleTree3::FoldLeaf(Node* node, const TPBBox<float>& box) {
    TAry<DuFace*> folded;
    for (int i = 0; i < node->count; ++i)
        CollectFolded(node->faces[i], box, folded, 0);
    // The old array can go only now, after its faces have been followed. The map entries stay,
    // since other leaves may still hold the replaced faces.
    FreeFaces(node);
    node->faces = CopyFaces(folded.Items(), folded.Count());
    node->count = folded.Count();
    GetBuilder()->SplitOneLevel(node, box);
}

void TriangleTree3::FoldNode(Node* node, TPBBox<float>& box) {
    if (node->axis < 0) {
        // The fold may turn this leaf into an inner node. Its new children already hold folded
        // faces, so there is no need to descend into them.
        FoldLeaf(node, box);
        return;
    }
    TPBBox<float> low, high;
    HalveBox(box, *node, low, high);
    Node* kids = node->children;
    FoldNode(&kids[0], low);
    FoldNode(&kids[1], high);
}

void TriangleTree3::FoldTriangles() {
    if (root_) {
        TPBBox<float> box = box_;
        FoldNode(root_, box);
    }
    // Emptied only after every leaf is folded: a leaf still holding a replaced face would
    // otherwise lose the way to its successors.
    replacements_.Flush();
}

TriangleTree3::Node* TriangleTree3::FindNode(const FPoint& p) {
    if (!root_) return nullptr;
    if (p.x < box_.minx || p.x > box_.maxx || p.y < box_.miny || p.y > box_.maxy) return nullptr;
    Node* n = root_;
    // Nothing is refined here, so the leaf found may be one that no query has split yet.
    while (n->axis >= 0)
        n = Coord(p, n->axis) >= n->split ? &n->children[1] : &n->children[0];
    return n;
}

int TriangleTree3::GetNumLeafNodes(Node* node) {
    if (!node) node = root_;
    if (!node) return 0;
    if (node->axis < 0) return 1;
    return GetNumLeafNodes(&node->children[0]) + GetNumLeafNodes(&node->children[1]);
}

int TriangleTree3::GetMaxDepth(Node* node) {
    if (!node) node = root_;
    if (!node) return 0;
    // A leaf counts as depth 1, so a tree of just a root has depth 1.
    if (node->axis < 0) return 1;
    return 1 + std::max(GetMaxDepth(&node->children[0]), GetMaxDepth(&node->children[1]));
}

int TriangleTree3::GetTotalFaces(Node* node) {
    if (!node) node = root_;
    if (!node) return 0;
    if (node->axis < 0) return node->count;
    return GetTotalFaces(&node->children[0]) + GetTotalFaces(&node->children[1]);
}

void TriangleTree3::Render(VirtRenderer* r, Node* node, TPBBox<float>& box) {
    if (node->axis < 0) return;
    // The line spans only this node's box, so it ends where the splits above it cut the plane.
    if (node->axis == 0) {
        r->AddVertex(node->split, box.miny);
        r->AddVertex(node->split, box.maxy);
    } else {
        r->AddVertex(box.minx, node->split);
        r->AddVertex(box.maxx, node->split);
    }
    TPBBox<float> low, high;
    HalveBox(box, *node, low, high);
    Render(r, &node->children[0], low);
    Render(r, &node->children[1], high);
}

void TriangleTree3::DrawSplits(VirtRenderer& r) {
    r.BeginLines();
    if (root_) {
        TPBBox<float> box = box_;
        Render(&r, root_, box);
    }
    r.EndLines();
}

cstring& operator<<(cstring& out, TriangleTree3& tree) {
    const int total = tree.GetTotalFaces(), leaves = tree.GetNumLeafNodes();
    char alloc[160];
    tree.faceMgr_.Print(alloc, sizeof(alloc));
    out << "number of triangles in the tree: " << total << "\r\n";
    out << "number of leaf nodes: " << leaves << "\r\n";
    out << "max search depth: " << tree.GetMaxDepth() << "\r\n";
    out << "avg. faces per node: " << float(total) / float(leaves) << "\r\n";
    out << "replacements: " << tree.replacements_.Count() << "\r\n";
    out << "facemgr: " << alloc << "\r\n";
    return out;
}

// ---- TriangleTreeQuery3 ----------------------------------------------------------------------

void TriangleTreeQuery3::Query(const FPoint& from, const FPoint& to, TriangleTreeCB3* cb) {
    // A nested run would overwrite the segment, flag and counter that the outer walk is still
    // using.
    if (busy_) return;
    TriangleTree3& tree = *tree_;
    if (!tree.root_ || !tree.mesh_) return;
    busy_ = true;
    from_ = from;
    to_ = to;
    cb_ = cb;
    counter_ = 0;
    box_ = tree.box_;
    flag_ = tree.mesh_->AllocFaceFlag(1);
    reported_.Empty();
    Visit(tree.root_, box_);
    // Only reported faces carry the flag, so clearing them is enough and the mesh need not be
    // walked. This has to happen before the flag is given back.
    for (DuFace* f : reported_)
        f->flags &= ~flag_;
    tree.mesh_->FreeFaceFlag(flag_, 0, true);
    flag_ = 0;
    cb_ = nullptr;
    busy_ = false;
}

void TriangleTreeQuery3::Report(DuFace* face, int depth) {
    // The flag keeps a face that sits in several leaves from being offered twice. A replaced face
    // never gets it; the face is resolved through the map each time it is met.
    if (face->flags & flag_) return;
    if (const TAry<DuFace*>* kids = tree_->replacements_.Find(face)) {
        if (depth >= kMaxReplacementDepth) return;
        // The map may grow while the callback splits faces: walk by index over a stable count.
        for (int i = 0; i < kids->Count(); ++i)
            Report((*kids)[i], depth + 1);
        return;
    }
    ++counter_;
    face->flags |= flag_;
    reported_.Add(face);
    if (cb_) cb_->PossibleIntersection(face);
}

void TriangleTreeQuery3::Visit(TriangleTree3::Node* node, const TPBBox<float>& box) {
    if (!SegmentMeetsBox(from_, to_, box)) return;
    // Fresh children are unrefined as well, so the recursion below splits them in turn. One query
    // thus refines every node along its segment until a split is refused or fewer than two faces
    // remain.
    if (!node->refined) tree_->GetBuilder()->SplitOneLevel(node, box);
    if (node->axis < 0) {
        int before = counter_;
        for (int i = 0; i < node->count; ++i)
            Report(node->faces[i], 0);
        // More reports than faces means replacements were found here: 3 faces, one of them
        // replaced by 3, give 5 reports. Folding waits until the loop is done because it frees the
        // array being walked.
        if (counter_ - before > node->count) {
            RealTimer timer;
            tree_->FoldLeaf(node, box);
        }
        return;
    }
    TPBBox<float> low, high;
    HalveBox(box, *node, low, high);
    Node* kids = node->children;
    // The lower side goes first whatever the segment's direction, so faces are not offered in
    // order from `from` to `to`.
    Visit(&kids[0], low);
    Visit(&kids[1], high);
}

} // namespace zel
