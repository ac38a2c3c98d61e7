/*
 * Decides whether a segment meets an axis-aligned box, mostly without arithmetic. Each end point
 * gets a code for its place in the 3x3 grid around the box, and the pair of codes selects a table
 * entry that either settles the answer or names the box sides to test. Only those sides are
 * intersected with the segment's line.
 */
#include "meshedit/SegmentBox.h"

namespace zel {

namespace {
constexpr SegBoxEntry E(uint8_t a, uint8_t b) {
    return {a, b};
}
constexpr SegBoxEntry kNo = {SEGBOX_UNUSED, 0};
} // namespace

// Rows: the smaller code; columns: the larger one. Entries below the diagonal are never read.
// clang-format off
const SegBoxEntry kSegBoxTable[9][9] = {
    /* 0 */ {E(4,0), E(4,0), E(4,0), E(4,0), E(3,0), E(2,0), E(4,0), E(0,2), E(2,2)},
    /* 1 */ {kNo,    E(4,0), E(4,0), E(0,0), E(3,0), E(1,0), E(0,2), E(3,0), E(1,2)},
    /* 2 */ {kNo,    kNo,    E(4,0), E(2,0), E(3,0), E(4,0), E(2,2), E(1,2), E(4,0)},
    /* 3 */ {kNo,    kNo,    kNo,    E(4,0), E(3,0), E(3,0), E(4,0), E(0,1), E(2,1)},
    /* 4 */ {kNo,    kNo,    kNo,    kNo,    E(3,0), E(3,0), E(3,0), E(3,0), E(3,0)},
    /* 5 */ {kNo,    kNo,    kNo,    kNo,    kNo,    E(4,0), E(2,1), E(1,1), E(4,0)},
    /* 6 */ {kNo,    kNo,    kNo,    kNo,    kNo,    kNo,    E(4,0), E(4,0), E(4,0)},
    /* 7 */ {kNo,    kNo,    kNo,    kNo,    kNo,    kNo,    kNo,    E(4,0), E(4,0)},
    /* 8 */ {kNo,    kNo,    kNo,    kNo,    kNo,    kNo,    kNo,    kNo,    E(4,0)},
};
// clang-format on

int RegionCode(const FPoint& p, const TPBBox<float>& box) {
    // A point on a minimum side counts as outside and one on a maximum side as inside. For a box
    // from 0 to 10 on both axes, (10, -1) gives column 1, row 0, code 1.
    int column = int(p.x > box.minx) + int(p.x > box.maxx);
    int row = int(p.y > box.miny) + int(p.y > box.maxy);
    return 3 * row + column;
}

namespace {

// The segment's line at x = X: passes when its y lies in [min y, max y].
bool CrossesVertical(const FPoint& p, const FPoint& q, float X, const TPBBox<float>& box) {
    // Divides by the x difference, so the end points must lie in different columns. Both limits
    // are inclusive: from (-5, 5) to (5, 15), x = 0 gives y = 10, which still meets a box from 0
    // to 10.
    double y = (double(X) - q.x) / (double(p.x) - q.x) * (double(p.y) - q.y) + q.y;
    return box.miny <= y && y <= box.maxy;
}
bool CrossesHorizontal(const FPoint& p, const FPoint& q, float Y, const TPBBox<float>& box) {
    double x = (double(Y) - q.y) / (double(p.y) - q.y) * (double(p.x) - q.x) + q.x;
    return box.minx <= x && x <= box.maxx;
}

} // namespace

bool SegmentMeetsBox(const FPoint& from, const FPoint& to, const TPBBox<float>& box) {
    int a = RegionCode(from, box), b = RegionCode(to, box);
    // Only the codes are swapped; the crossing tests work in either direction.
    if (a > b) {
        int t = a;
        a = b;
        b = t;
    }
    const SegBoxEntry e = kSegBoxTable[a][b];
    switch (e.first) {
    case SEGBOX_MEETS:
        return true;
    case SEGBOX_MISSES:
        return false;
    case SEGBOX_MIN_X:
        if (CrossesVertical(from, to, box.minx, box)) return true;
        break;
    case SEGBOX_MAX_X:
        if (CrossesVertical(from, to, box.maxx, box)) return true;
        break;
    case SEGBOX_BOTH_X:
        if (CrossesVertical(from, to, box.minx, box) || CrossesVertical(from, to, box.maxx, box)) return true;
        break;
    default:
        return false;
    }
    // Missing the vertical sides is not enough to rule out a hit. With a box from 0 to 10, the
    // segment (-2, -30) to (12, 40) has y = -20 at x = 0 and y = 30 at x = 10, yet enters through
    // y = 0 at x = 4.
    switch (e.second) {
    case SEGBOX_MIN_Y:
        return CrossesHorizontal(from, to, box.miny, box);
    case SEGBOX_MAX_Y:
        return CrossesHorizontal(from, to, box.maxy, box);
    default:
        return CrossesHorizontal(from, to, box.miny, box) || CrossesHorizontal(from, to, box.maxy, box);
    }
}

} // namespace zel
