#pragma once
// `TriangleTree3`: a 2-D binary split tree over the projected triangles of one mesh, and
// `TriangleTreeQuery3`, which walks it to offer every face whose projected triangle may meet a
// segment.
//
// The triangles are given by the caller: a point array and, per face id, the three corner point
// indices; both stay owned by the caller and must outlive the tree (the contour inserter appends to
// them as it splits faces). Corners are counter-clockwise in the projected plane.
//
// Lazy refinement: Init splits only the root one level; a query splits a leaf one level when it
// first reaches it. While the caller splits faces it records which faces replace which
// (Add2Children, Add3Children); queries report the replacing faces instead of the replaced one, and
// fold the replacements into the leaves where they find them; FoldTriangles folds them all.
//
// Ownership: the tree owns its nodes, its builder and its face arrays; it keeps DuFace pointers of
// the mesh without owning them. A tree and its queries are used by one thread at a time.

#include "platform/core/CString.h"
#include "platform/core/Maps.h"
#include "platform/core/MemMgr.h"
#include "platform/core/TAry.h"
#include "platform/core/geom/BBox.h"
#include "platform/core/geom/Vector.h"

#include <cstdint>

namespace zel {

class DuTriang;
struct DuFace;
class VirtRenderer;
class BuildTree3;

class TriangleTree3 {
public:
    // A node: an inner node has an axis, a split and a pair of children (lower side first); a leaf
    // has axis -1 and its faces. The two children of a node are allocated together.
    struct Node {
        int axis = -1;            // 0 (x) or 1 (y) for an inner node, -1 for a leaf
        float split = 0.0f;       // the split coordinate (0 in a leaf)
        Node* children = nullptr; // the pair of children, null in a leaf
        DuFace** faces = nullptr; // the leaf's faces (from the face allocator)
        int count = 0;            // number of faces in the leaf
        bool refined = false;     // false for a leaf not yet considered for splitting
    };

    TriangleTree3();
    TriangleTree3(const TriangleTree3&) = delete;
    TriangleTree3& operator=(const TriangleTree3&) = delete;
    ~TriangleTree3();

    // Builds the root over the faces of `mesh`: with `avoidMask` 0 every face and the box of every
    // point; else the faces without a flag of the mask and the box of their corners. A non-empty
    // `clip` (its smaller side 0 or more) narrows the box. Faces whose corner indices do not name
    // points (negative or out of range, or a face id past `triangles`) are left out. The root is
    // split one level.
    void Init(TAry<FPoint>& points, TAry<IVector>& triangles, DuTriang* mesh, const TPBBox<float>& clip,
              int avoidMask);
    // Frees every node and face array: the tree is empty until the next Init.
    void Flush();
    // Records that `face` was replaced by the children (appended, in argument order).
    void Add2Children(DuFace* face, DuFace* c0, DuFace* c1);
    void Add3Children(DuFace* face, DuFace* c0, DuFace* c1, DuFace* c2);
    // Folds every recorded replacement into the leaves and empties the replacement map.
    void FoldTriangles();
    // The leaf holding p, or null when p lies outside the tree box (or there is no root).
    Node* FindNode(const FPoint& p);
    // Leaf count, maximum depth and total face count (a face counts once per leaf) below `node`
    // (null: the root). 0 without a root.
    int GetNumLeafNodes(Node* node = nullptr);
    int GetMaxDepth(Node* node = nullptr);
    int GetTotalFaces(Node* node = nullptr);
    // Draws the split lines of the inner nodes as one line batch.
    void DrawSplits(VirtRenderer& r);

    const TPBBox<float>& GetBox() const { return box_; }
    Node* GetRoot() const { return root_; }
    int NumReplacements() const { return replacements_.Count(); }
    // The recorded children of `face`, or null.
    const TAry<DuFace*>* FindReplacement(DuFace* face) const { return replacements_.Find(face); }
    DuTriang* GetMesh() const { return mesh_; }
    // Whether the triangle of `face` meets `box` (false for a face without a triangle).
    bool TriangleMeetsBox(const DuFace* face, const TPBBox<float>& box) const;

    // The statistics text: six lines, each ended by "\r\n".
    friend cstring& operator<<(cstring& out, TriangleTree3& tree);

private:
    friend class BuildTree3;
    friend class TriangleTreeQuery3;

    BuildTree3* GetBuilder();
    void Render(VirtRenderer* r, Node* node, TPBBox<float>& box);
    void FreeNodes();
    // A face array in the face allocator holding a copy of `faces`.
    DuFace** CopyFaces(DuFace* const* faces, int count);
    void FreeFaces(Node* node);
    // Folding: the leaf's new face list from the replacements, then the leaf split one level.
    void FoldLeaf(Node* node, const TPBBox<float>& box);
    void FoldNode(Node* node, TPBBox<float>& box);
    void CollectFolded(DuFace* face, const TPBBox<float>& box, TAry<DuFace*>& out, int depth) const;

    TAry<FPoint>* points_ = nullptr;
    TAry<IVector>* triangles_ = nullptr;
    TPBBox<float> box_;
    DuTriang* mesh_ = nullptr;
    Node* root_ = nullptr;
    IntMap<TAry<DuFace*>> replacements_;
    BuildTree3* builder_ = nullptr;
    MemMgrBase pairs_;
    SerialAlloc faceMgr_;
};

// The callback of a query.
class TriangleTreeCB3 {
public:
    virtual void PossibleIntersection(DuFace* face) = 0;

protected:
    ~TriangleTreeCB3() = default;
};

// A query over one tree. Each face is offered at most once per query; a face with recorded
// replacements is offered through its (recursively) replacing faces instead. The query takes a
// face flag from the mesh for its run and gives it back cleared.
class TriangleTreeQuery3 {
public:
    explicit TriangleTreeQuery3(TriangleTree3& tree) : tree_(&tree) {}

    // Offers every face whose triangle may meet the segment to `cb`. A call made while this query
    // runs (from inside the callback) does nothing.
    void Query(const FPoint& from, const FPoint& to, TriangleTreeCB3* cb);
    // Faces offered by the last query.
    int NumReported() const { return counter_; }

private:
    void Visit(TriangleTree3::Node* node, const TPBBox<float>& box);
    void Report(DuFace* face, int depth);

    FPoint from_, to_;
    TPBBox<float> box_;
    TriangleTreeCB3* cb_ = nullptr;
    bool busy_ = false;
    TriangleTree3* tree_;
    TAry<DuFace*> reported_;
    uint32_t flag_ = 0;
    int counter_ = 0;
};

} // namespace zel
