/*
 * Finds closed outlines of the free regions in a grid of wall bits and reduces outlines to
 * polygons with fewer corners. A scan copies state_ to walls and offers seed cells to the tracer,
 * which records its walk in path_; each closed outline is filled into walls, so its region is not
 * met again. FullEdges repeats such scans for nested layers, while SingleEdge makes one scan
 * around a start cell. EdgeSimplify works on plain cell lists and needs none of the tracer's
 * state.
 */
#include "texture/FindEdges.h"

#include "texture/ImageUtils.h"

#include <algorithm>
#include <cmath>

namespace zel::find_edges {

namespace {

constexpr int kMinSide = 3; // a grid needs a border ring and one inner cell
constexpr int kDx[kNumDirections] = {1, 1, 0, -1, -1, -1, 0, 1};
constexpr int kDy[kNumDirections] = {0, 1, 1, 1, 0, -1, -1, -1};
constexpr int kSearchSpan = 7; // a boundary step tries seven of the eight directions
constexpr int kFirstTurn = 3;  // ... starting three back from the last move

// Whether `dir` is one of the listed directions.
bool AnyOf(int dir, std::initializer_list<int> dirs) {
    return std::find(dirs.begin(), dirs.end(), dir) != dirs.end();
}

} // namespace

bool EdgesFind::ValidQ() const {
    return width >= kMinSide && height >= kMinSide && int64_t(width) * height <= INT32_MAX &&
           walls.Count() == width * height;
}

void EdgesFind::ResetPath() {
    if (pathStore_.Count() != width * height) pathStore_.Resize(width * height);
    pathStore_.ClearAll();
    path_ = bitptr(pathStore_);
}

// Boundary step: the first free neighbour from (dir - 3) clockwise through (dir + 3); stays put
// when none is free.
int EdgesFind::Step(int cell, int& dir) const {
    const int x = cell % width, y = cell / width;
    for (int k = 0; k < kSearchSpan; k++) {
        // Adding eight keeps the remainder from going negative. From direction 0 the tries are 5,
        // 6, 7, 0, 1, 2, 3; the way straight back, 4, is left out.
        const int d = (dir - kFirstTurn + k + kNumDirections) % kNumDirections;
        const int nx = x + kDx[d], ny = y + kDy[d];
        // Tested on x and y, not on the index, which would run on into the next row.
        if (nx < 0 || ny < 0 || nx >= width || ny >= height) continue;
        const int n = ny * width + nx;
        if (walls.Get(n)) continue;
        dir = d;
        return n;
    }
    return cell;
}

// The direction of the step from `from` to its neighbour `to`, or -1 when they are no neighbours.
int EdgesFind::DirectionBetween(int from, int to) const {
    const int dx = to % width - from % width, dy = to / width - from / width;
    for (int d = 0; d < kNumDirections; d++)
        if (kDx[d] == dx && kDy[d] == dy) return d;
    return -1;
}

// Walks from the seed along the boundary until it is back there. Each turn of the loop either
// lengthens the chain or makes a cell a wall, so it ends. The chain is reported only when it and
// its inside have more than minimum cells; a smaller region is filled in state_ too, which keeps
// it out of later scans.
bool EdgesFind::TraceOutline(int seed, int minimum, int startDir, TAry<TAry<int>>& out) {
    ResetPath();
    TAry<int> chain;
    int cur = seed, dir = startDir;
    for (;;) {
        chain.Add(cur);
        path_.Set(cur);
        const int next = Step(cur, dir);
        if (!path_.Get(next)) {
            cur = next;
            continue;
        }
        if (next == seed && chain.Count() > 2) break;
        // A loop (or a dead end): drop it and make its cell a wall.
        if (next == chain.Last()) {
            chain.SetCount(chain.Count() - 1);
        } else {
            // The walk has run into its own chain: the cells after the meeting point leave the
            // path, and the meeting cell itself becomes a wall.
            const int at = chain.Find(next);
            for (int k = at + 1; k < chain.Count(); k++)
                path_.Clear(chain[k]);
            chain.SetCount(at);
        }
        // Set in state_ as well, so that the wall is still there when walls is next copied from
        // it.
        walls.Set(next);
        state_.Set(next);
        path_.Clear(next);
        if (chain.EmptyQ()) return false;
        // The previous cell becomes the current one again. It is taken off the chain because the
        // loop adds it at the top, and dir goes back to the step that led to it.
        cur = chain.Last();
        chain.SetCount(chain.Count() - 1);
        const int d = chain.EmptyQ() ? -1 : DirectionBetween(chain.Last(), cur);
        dir = d < 0 ? startDir : d;
    }
    // Must run while path_ still holds the chain, because the runs of the fill stop at path cells.
    const int count = FillOutline(chain, walls);
    if (single_) state_ = walls;
    if (count > minimum) {
        out.Add(chain);
        return true;
    }
    FillOutline(chain, state_);
    for (int c : chain)
        path_.Clear(c);
    return false;
}

// Sums twice the signed area with the first cell as origin, which makes the closing edge
// contribute 0. The ring (0,0), (1,0), (1,1), (0,1) gives 2: positive means clockwise with y
// downwards.
bool EdgesFind::OutlinePositiveQ(const TAry<int>& outline) const {
    const int x0 = outline[0] % width, y0 = outline[0] / width;
    int64_t sum = 0;
    for (int k = 1; k < outline.Count(); k++) {
        const int64_t px = outline[k - 1] % width - x0, py = outline[k - 1] / width - y0;
        const int64_t cx = outline[k] % width - x0, cy = outline[k] / width - y0;
        sum += px * cy - py * cx;
    }
    return sum > 0;
}

// Sets the outline and the cells on one side of it, and answers the size of the outline with its
// inside. Outline cells that have the side to fill on their right start a run to the next path
// cell, so path_ must hold this outline. On a 3 x 3 ring walked clockwise only the left middle
// cell, entered from S and left to N, fills anything: 8 + 1 = 9.
int EdgesFind::FillOutline(const TAry<int>& outline, IBitSet& set) {
    const int total = width * height;
    const int n = outline.Count();
    // In single mode an outline walked counterclockwise gets its outside filled instead of its
    // inside.
    const bool inverted = single_ && !OutlinePositiveQ(outline);
    if (n <= 3) {
        if (inverted) {
            set.SetAll();
        } else {
            for (int c : outline)
                set.Set(c);
        }
        return n;
    }
    for (int c : outline)
        set.Set(c);
    int runCells = 0;
    for (int k = 0; k < n; k++) {
        const int c = outline[k];
        const int back = DirectionBetween(c, outline[(k + n - 1) % n]);
        const int ahead = DirectionBetween(c, outline[(k + 1) % n]);
        bool run;
        if (AnyOf(back, {DIR_E, DIR_NE}) || AnyOf(ahead, {DIR_E, DIR_SE})) {
            run = false;
        } else if (inverted) {
            run = AnyOf(back, {DIR_SE, DIR_S}) || AnyOf(ahead, {DIR_NE, DIR_N}) ||
                  (back == DIR_SW && ahead != DIR_S) || (back == DIR_W && ahead == DIR_NW);
        } else {
            run = !((back == DIR_SW && ahead == DIR_S) || (back == DIR_W && AnyOf(ahead, {DIR_S, DIR_SW})) ||
                    (back == DIR_NW && !AnyOf(ahead, {DIR_N, DIR_NE})) || (back == DIR_N && ahead != DIR_NE));
        }
        if (!run) continue;
        // The index wraps from the last cell to the first, so a run over the outside can cross row
        // ends. It stops at the latest at c itself, which is on the path.
        for (int i = (c + 1) % total; !path_.Get(i); i = (i + 1) % total) {
            set.Set(i);
            runCells++;
        }
    }
    return inverted ? total - runCells : n + runCells;
}

// success is written only when a trace was made; a seed off the grid or on a wall leaves it as it
// was.
void EdgesFind::TraceIfFree(int seed, int minimum, int dir, TAry<TAry<int>>& out, bool* success) {
    if (seed < 0 || seed >= width * height || walls.Get(seed)) return;
    const bool ok = TraceOutline(seed, minimum, dir, out);
    if (success) *success = ok;
}

// Offers the inner cells as seeds, each with the direction in which the scan reached it. Up to the
// start's column come the rows from start upwards, then those below; the cells to the right
// follow. With start = 0 only the last scan runs, and it covers the whole inside.
void EdgesFind::CollectOutlines(int start, int minimum, TAry<TAry<int>>& out) {
    MarkBorders(bitptr(state_), width);
    walls = state_;
    ResetPath();
    out.Free();
    walls.Set(start);
    const int x = start % width, sy = start / width;
    const int lastRow = (height - 1) * width;
    if (x > 1) {
        for (int r = sy; r >= 1; r--) {
            for (int c = x - 1; c >= 1; c--)
                TraceIfFree(r * width + c, minimum, DIR_W, out);
            TraceIfFree((r - 1) * width + x, minimum, DIR_N, out);
        }
        for (int r = sy + 1; r * width < lastRow; r++) {
            TraceIfFree(r * width + x, minimum, DIR_S, out);
            for (int c = x - 1; c >= 1; c--)
                TraceIfFree(r * width + c, minimum, DIR_W, out);
        }
    } else if (x == 1) {
        for (int r = sy; r >= 1; r--)
            TraceIfFree(r * width + 1, minimum, DIR_N, out);
        for (int r = sy + 1; r <= height - 2; r++)
            TraceIfFree(r * width + 1, minimum, DIR_S, out);
    }
    for (int r = 1; r <= height - 2; r++)
        for (int c = x + 1; c <= width - 2; c++)
            TraceIfFree(r * width + c, minimum, DIR_E, out);
}

// Tries the cells along the chosen sides until one gives an outline, which is itself thrown away.
// On success the ring of cells next to the border is opened in state_. In either case walls is
// restored from state_ after the tracing.
bool EdgesFind::SideSeeds(int minimum, SideCheckMask sides) {
    MarkBorders(bitptr(state_), width);
    walls = state_;
    ResetPath();
    TAry<TAry<int>> thrown;
    bool ok = false;
    auto scan = [&](int first, int count, int stride, int dir) {
        for (int k = 0; k < count && !ok; k++)
            TraceIfFree(first + k * stride, minimum, dir, thrown, &ok);
    };
    if (sides.AnyQ(SIDE_TOP)) scan(width + 1, width - 1, 1, DIR_E);
    if (sides.AnyQ(SIDE_LEFT)) scan(width + 1, height - 1, width, DIR_N);
    if (sides.AnyQ(SIDE_RIGHT)) scan(width - 2, height, width, DIR_N);
    if (sides.AnyQ(SIDE_BOTTOM)) scan((height - 2) * width, width, 1, DIR_E);
    if (ok) {
        for (int c = 1; c <= width - 2; c++) {
            state_.Clear(width + c);
            state_.Clear((height - 2) * width + c);
        }
        for (int r = 1; r <= height - 2; r++) {
            state_.Clear(r * width + 1);
            state_.Clear(r * width + width - 2);
        }
    }
    walls = state_;
    return ok;
}

// Sets the outline cells and inverts what lies between them. The runs go rightwards to the next
// path cell as in FillOutline, but flip bits instead of setting them: enclosed walls become free
// and free cells become walls.
void EdgesFind::FlipInteriors(const TAry<TAry<int>>& outlines, IBitSet& set) {
    ResetPath();
    const int total = width * height;
    for (const TAry<int>& o : outlines) {
        const int n = o.Count();
        for (int c : o) {
            path_.Set(c);
            set.Set(c);
        }
        for (int k = 0; k < n; k++) {
            const int c = o[k];
            const int back = DirectionBetween(c, o[(k + n - 1) % n]);
            const int ahead = DirectionBetween(c, o[(k + 1) % n]);
            // In an outline of one cell both neighbours are the cell itself, so the directions are
            // -1 and cannot index the tables.
            if (back < 0 || ahead < 0) continue;
            const int backOff = kDy[back] * width + kDx[back];
            const int aheadOff = kDy[ahead] * width + kDx[ahead];
            const bool run = (back == DIR_W && aheadOff < -1) ||
                             (back == DIR_NW && AnyOf(ahead, {DIR_N, DIR_NE})) ||
                             (back == DIR_N && ahead == DIR_NE) || (backOff > 1 && aheadOff < backOff);
            if (!run) continue;
            for (int i = (c + 1) % total; !path_.Get(i); i = (i + 1) % total)
                set.Put(i, !set.Get(i));
        }
    }
}

// Collects nested outlines layer by layer. When SideSeeds succeeds, the first pass only leads to
// the next layer and is not reported. walls is working storage: on return it need not hold the
// caller's grid.
void EdgesFind::FullEdges(int, int minimum, TAry<TAry<int>>& out, SideCheckMask sides, int) {
    out.Free();
    if (!ValidQ()) return;
    state_ = walls;
    TAry<TAry<int>> pass;
    if (SideSeeds(minimum, sides)) {
        CollectOutlines(0, minimum, pass);
    } else {
        CollectOutlines(0, minimum, pass);
        for (const TAry<int>& o : pass)
            out.Add(o);
    }
    if (single_) return;
    // Each layer needs at least one ring of cells; the cap only guards against a grid that keeps
    // giving outlines.
    const int maxCycles = std::min(width, height) + kMinSide;
    bool firstKind = true;
    for (int cycle = 0; !pass.EmptyQ() && cycle < maxCycles; cycle++, firstKind = !firstKind) {
        if (firstKind) {
            // Turns the regions inside out, so that the next scan can trace the walls that were
            // enclosed in them.
            FlipInteriors(pass, state_);
            CollectOutlines(0, minimum, pass);
            for (const TAry<int>& o : pass)
                for (int c : o)
                    state_.Clear(c);
            // Outlines already reported become walls before the scan that gives this layer's
            // outlines.
            for (const TAry<int>& o : out)
                for (int c : o)
                    state_.Set(c);
            CollectOutlines(0, minimum, pass);
            FlipInteriors(pass, state_);
            // Keeps the first cell in place and reverses the rest, so these outlines run the
            // opposite way round.
            for (TAry<int>& o : pass)
                if (o.Count() > 1) std::reverse(o.begin() + 1, o.end());
        } else {
            CollectOutlines(0, minimum, pass);
        }
        for (const TAry<int>& o : pass)
            out.Add(o);
    }
}

void EdgesFind::SingleEdge(int start, int minimum, TAry<TAry<int>>& out) {
    out.Free();
    if (!ValidQ() || start < 0 || start >= width * height) return;
    state_ = walls;
    // For this scan the side to fill follows the winding, and the walls left by each closed
    // outline carry over to state_. The flag is cleared afterwards because FullEdges reads it too
    // and would stop after its first pass.
    single_ = 1;
    CollectOutlines(start, minimum, out);
    single_ = 0;
}

// ---- Simplification ----

namespace {

struct Corner {
    int x, y;
};

double Distance(const Corner& a, const Corner& b) {
    return std::hypot(double(b.x) - a.x, double(b.y) - a.y);
}

// The angle of b - a relative to `base`, in (-pi, pi].
double RelAngle(const Corner& a, const Corner& b, double base) {
    double r = std::atan2(double(b.y) - a.y, double(b.x) - a.x) - base;
    while (r > M_PI)
        r -= 2 * M_PI;
    while (r <= -M_PI)
        r += 2 * M_PI;
    return r;
}

// Half the angle under which a circle of radius tolerance appears from the given distance: radius
// 1 at distance 2 gives asin(0.5), 30 degrees. The clamp makes it 90 degrees for a distance below
// the tolerance.
double HalfAngle(double tolerance, double distance) {
    return std::asin(std::clamp(tolerance / distance, 0.0, 1.0));
}

// The byte grid of the simplification and a window of it for trying segments.
struct Window {
    int x0, y0, w, h;
    std::vector<uint8_t> cells;
    uint8_t* At(int x, int y) {
        x -= x0;
        y -= y0;
        return x >= 0 && y >= 0 && x < w && y < h ? &cells[size_t(y) * size_t(w) + size_t(x)] : nullptr;
    }
};

// Draws the segment a -> b into the window, failing at the first cell already taken.
bool SegmentFreeQ(const Corner& a, const Corner& b, Window& win) {
    const int dx = b.x - a.x, dy = b.y - a.y;
    if (dx == 0 && dy == 0) return true;
    const bool alongX = std::abs(dx) >= std::abs(dy);
    const int steps = alongX ? std::abs(dx) : std::abs(dy);
    const double major = alongX ? (dx > 0 ? 1 : -1) : (dy > 0 ? 1 : -1);
    const double minor = double(alongX ? dy : dx) / steps;
    auto mark = [&](int x, int y) {
        uint8_t* c = win.At(x, y);
        if (!c || *c) return false;
        *c = 1;
        return true;
    };
    int prevMinor = alongX ? a.y : a.x;
    for (int s = 0; s <= steps; s++) {
        const int mj = (alongX ? a.x : a.y) + int(major * s);
        const int mn = int(std::lround((alongX ? a.y : a.x) + minor * s));
        // Where the line changes row or column, the cell at the bend is taken too, so that two
        // segments cannot slip through each other diagonally. From (0,0) to (2,1) the cells are
        // (0,0), (1,0), (1,1), (2,1).
        if (s > 0 && mn != prevMinor && !(alongX ? mark(mj, prevMinor) : mark(prevMinor, mj))) return false;
        if (!(alongX ? mark(mj, mn) : mark(mn, mj))) return false;
        prevMinor = mn;
    }
    return true;
}

// Clears the straight run of cells from a to b (both included) in the window.
void ClearRun(const Corner& a, const Corner& b, Window& win) {
    const int sx = (b.x > a.x) - (b.x < a.x), sy = (b.y > a.y) - (b.y < a.y);
    const int steps = std::max(std::abs(b.x - a.x), std::abs(b.y - a.y));
    for (int s = 0; s <= steps; s++)
        if (uint8_t* c = win.At(a.x + sx * s, a.y + sy * s)) *c = 0;
}

// Picks the farthest candidate whose straight segment from corner i meets no other line in grid,
// and draws that segment into grid. The candidates must be in ascending order. The step to the
// next corner is the fallback and needs no test: it follows the outline's own cells.
int FarthestFreeCorner(const std::vector<Corner>& corners, int i, const std::vector<int>& cands,
                       std::vector<uint8_t>& grid, int gridW) {
    const int last = cands.back();
    if (last == i + 1) return last;
    Window win{corners[size_t(i)].x, corners[size_t(i)].y, 0, 0, {}};
    int x1 = win.x0, y1 = win.y0;
    for (int k = i; k <= last; k++) {
        win.x0 = std::min(win.x0, corners[size_t(k)].x);
        win.y0 = std::min(win.y0, corners[size_t(k)].y);
        x1 = std::max(x1, corners[size_t(k)].x);
        y1 = std::max(y1, corners[size_t(k)].y);
    }
    win.w = x1 - win.x0 + 1;
    win.h = y1 - win.y0 + 1;
    auto copyIn = [&] {
        win.cells.resize(size_t(win.w) * size_t(win.h));
        for (int y = 0; y < win.h; y++)
            for (int x = 0; x < win.w; x++)
                win.cells[size_t(y) * size_t(win.w) + size_t(x)] =
                    grid[size_t(win.y0 + y) * size_t(gridW) + size_t(win.x0 + x)];
    };
    for (int c = int(cands.size()) - 1; c >= 0 && cands[size_t(c)] > i + 1; c--) {
        const int j = cands[size_t(c)];
        // A fresh copy for each try, since a failed one leaves cells cleared and drawn in the
        // window.
        copyIn();
        // The stretch of the outline that the segment would replace must not block it.
        for (int k = i; k < j; k++)
            ClearRun(corners[size_t(k)], corners[size_t(k + 1)], win);
        if (!SegmentFreeQ(corners[size_t(i)], corners[size_t(j)], win)) continue;
        for (int y = 0; y < win.h; y++)
            for (int x = 0; x < win.w; x++)
                grid[size_t(win.y0 + y) * size_t(gridW) + size_t(win.x0 + x)] =
                    win.cells[size_t(y) * size_t(win.w) + size_t(x)];
        return j;
    }
    return i + 1;
}

// The corners of an outline: the cells where the step changes.
std::vector<Corner> Corners(const TAry<int>& o, int w) {
    std::vector<Corner> out;
    const int n = o.Count();
    for (int k = 0; k < n; k++) {
        // Steps are compared as index differences: with w = 10, right is 1 and down right is 11.
        const int before = o[k] - o[(k + n - 1) % n];
        const int after = o[(k + 1) % n] - o[k];
        if (before != after) out.push_back({o[k] % w, o[k] / w});
    }
    return out;
}

} // namespace

// From the current corner it takes the farthest corner that a straight segment reaches within the
// tolerance, and goes on from there. An outline gives no polygon when it has a cell outside the
// size, fewer than three corners, or fewer than three vertices left.
void EdgeSimplify(const aryptr<TAry<int>>& outlines, IPoint size, int maxSegment, float tolerance,
                  TAry<FPoint>& vertices, TAry<TAry<int>>& polygons, bool noCrossings) {
    vertices.Free();
    polygons.Free();
    if (size.x < 1 || size.y < 1 || int64_t(size.x) * size.y > INT32_MAX) return;
    const int w = size.x, total = size.x * size.y;
    std::vector<uint8_t> grid(size_t(total), 0);
    auto insideQ = [&](const TAry<int>& o) {
        for (int c : o)
            if (c < 0 || c >= total) return false;
        return true;
    };
    for (const TAry<int>& o : outlines)
        if (insideQ(o))
            for (int c : o)
                grid[size_t(c)] = 1;
    const double tol = tolerance;
    for (const TAry<int>& o : outlines) {
        if (!insideQ(o)) continue;
        std::vector<Corner> corners = Corners(o, w);
        if (corners.size() < 3) continue;
        // Repeating the first corner closes the ring, so the last vertex added is corner 0.
        corners.push_back(corners.front());
        const int lastCorner = int(corners.size()) - 1;
        const int firstVertex = vertices.Count();
        TAry<int> poly;
        std::vector<int> cands;
        for (int i = 0; i < lastCorner;) {
            cands.clear();
            const Corner& p = corners[size_t(i)];
            int k = i + 1;
            // Corners within the tolerance are all candidates. The first one beyond it is a
            // candidate too, even when it is farther than maxSegment, and sets the base direction.
            for (; k <= lastCorner; k++) {
                cands.push_back(k);
                if (Distance(p, corners[size_t(k)]) > tol) break;
            }
            if (k <= lastCorner) {
                const double dk = Distance(p, corners[size_t(k)]);
                const double base =
                    std::atan2(double(corners[size_t(k)].y) - p.y, double(corners[size_t(k)].x) - p.x);
                // The range of angles, relative to base, that passes the far corners so far within
                // the tolerance. With tolerance 1, a corner at distance 2 gives -30 to 30 degrees;
                // another at distance 4 and angle 20 allows about 5.5 to 34.5, which leaves 5.5 to
                // 30.
                double lo = -HalfAngle(tol, dk), hi = HalfAngle(tol, dk);
                for (int m = k + 1; m <= lastCorner; m++) {
                    const double d = Distance(p, corners[size_t(m)]);
                    if (d > tol && maxSegment <= d) break;
                    const double rel = RelAngle(p, corners[size_t(m)], base);
                    if (rel >= lo && rel <= hi) cands.push_back(m);
                    if (d > tol) {
                        const double h = HalfAngle(tol, d);
                        lo = std::max(lo, rel - h);
                        hi = std::min(hi, rel + h);
                        if (lo > hi) break;
                    }
                }
            }
            const int j = noCrossings ? FarthestFreeCorner(corners, i, cands, grid, w) : cands.back();
            vertices.Add(FPoint(float(corners[size_t(j)].x), float(corners[size_t(j)].y)));
            poly.Add(vertices.Count() - 1);
            i = j;
        }
        if (poly.Count() >= 3) {
            polygons.Add(poly);
        } else {
            // Takes this outline's vertices out again, as no polygon refers to them.
            vertices.SetCount(firstVertex);
        }
    }
}

} // namespace zel::find_edges
