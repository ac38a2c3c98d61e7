#pragma once
// `find_edges`: outlines of regions of a cell grid, and their simplification into polygons.
//
// `EdgesFind` walks the boundaries of the free cells (an 8-connected boundary walk that removes the
// loops it runs into), keeps the outlines that enclose more than a minimum number of cells, and in
// its full mode peels nested layers (outer boundaries, holes, islands in holes) one after another.
// The caller sets `width`, `height` and `walls` (W x H bits, set = not free); a run rebuilds its
// state from the walls and changes the walls as it goes. Grids below 3 x 3, walls of another size
// or a start cell outside the grid give no outlines.
//
// An outline is a closed 8-connected chain of cell indices (y x W + x), its first cell the seed it
// was traced from. `EdgeSimplify` turns outlines into polygons of few vertices within a tolerance,
// optionally without letting a simplified edge pass a cell of another outline. Nothing is shared
// between objects; one object per thread.

#include "platform/core/Bits.h"
#include "platform/core/QFlags.h"
#include "platform/core/TAry.h"
#include "platform/core/geom/Vector.h"

#include <cstdint>
#include <vector>

namespace zel::find_edges {

enum _SideCheckMask : unsigned int {
    SIDE_NONE = 0,
    SIDE_LEFT = 1,
    SIDE_RIGHT = 2,
    SIDE_TOP = 4,
    SIDE_BOTTOM = 8,
    SIDE_LEFT_RIGHT = 3,
    SIDE_TOP_BOTTOM = 12,
    SIDE_ALL = 15,
};
using SideCheckMask = QFlags<_SideCheckMask, unsigned int>;

// Directions of a step, with y growing downwards.
enum Direction : int { DIR_E, DIR_SE, DIR_S, DIR_SW, DIR_W, DIR_NW, DIR_N, DIR_NE, kNumDirections };

class EdgesFind {
public:
    // Collects every outline into `out` (emptied first), peeling nested layers. `start` and the
    // last argument are not used. Seeds on the sides of `sides` that close an outline mark the
    // region touching those sides as outside.
    void FullEdges(int start, int minimum, TAry<TAry<int>>& out, SideCheckMask sides, int unused);
    // One collection pass whose seeds are scanned around `start`.
    void SingleEdge(int start, int minimum, TAry<TAry<int>>& out);

    int width = 0;
    int height = 0;
    IBitSet walls;

private:
    bool ValidQ() const;
    void ResetPath();
    int Step(int cell, int& dir) const;
    int DirectionBetween(int from, int to) const;
    bool TraceOutline(int seed, int minimum, int startDir, TAry<TAry<int>>& out);
    int FillOutline(const TAry<int>& outline, IBitSet& set);
    bool OutlinePositiveQ(const TAry<int>& outline) const;
    void CollectOutlines(int start, int minimum, TAry<TAry<int>>& out);
    bool SideSeeds(int minimum, SideCheckMask sides);
    void FlipInteriors(const TAry<TAry<int>>& outlines, IBitSet& set);
    void TraceIfFree(int seed, int minimum, int dir, TAry<TAry<int>>& out, bool* success = nullptr);

    IBitSet pathStore_;
    bitptr path_; // cells on the outline being traced
    IBitSet state_;
    uint8_t single_ = 0;
};

// Simplifies `outlines` of a grid of `size` cells into `polygons` over the shared `vertices` (cell
// units). A simplified edge is at most `maxSegment` long (measured from its start) and keeps the
// corners it skips within `tolerance`; with `noCrossings` it passes no cell of any outline but its
// own skipped chain. Outlines with cells outside the grid are skipped.
void EdgeSimplify(const aryptr<TAry<int>>& outlines, IPoint size, int maxSegment, float tolerance,
                  TAry<FPoint>& vertices, TAry<TAry<int>>& polygons, bool noCrossings);

} // namespace zel::find_edges
