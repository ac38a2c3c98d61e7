#pragma once
// Segment-against-box test of the projected triangle tree, by the region codes of the two end
// points and a table of which box lines to test.
//
// Region code of a point: column = (x > min x) + (x > max x), row = (y > min y) + (y > max y),
// code = 3 * row + column (0..8; 4 is inside). A point on a min line counts as outside, one on a max
// line as inside. Codes: 0 below-left, 1 below, 2 below-right, 3 left, 4 inside, 5 right,
// 6 above-left, 7 above, 8 above-right.

#include "platform/core/geom/BBox.h"
#include "platform/core/geom/Vector.h"

#include <cstdint>

namespace zel {

// What the table says to test first, and after a failed first test.
enum SegBoxFirst : uint8_t {
    SEGBOX_MIN_X = 0,  // the line x = min x
    SEGBOX_MAX_X = 1,  // the line x = max x
    SEGBOX_BOTH_X = 2, // both vertical lines, min first
    SEGBOX_MEETS = 3,  // the segment meets the box
    SEGBOX_MISSES = 4, // it cannot meet the box
    SEGBOX_UNUSED = 5, // entries with row > column, never read
};
enum SegBoxSecond : uint8_t {
    SEGBOX_MIN_Y = 0,  // the line y = min y
    SEGBOX_MAX_Y = 1,  // the line y = max y
    SEGBOX_BOTH_Y = 2, // both horizontal lines, min first
};

struct SegBoxEntry {
    uint8_t first;  // SegBoxFirst
    uint8_t second; // SegBoxSecond, consulted after a failed test 0, 1 or 2
};

// The table, indexed by [smaller code][larger code].
extern const SegBoxEntry kSegBoxTable[9][9];

int RegionCode(const FPoint& p, const TPBBox<float>& box);

// Whether the segment from -> to meets the box, by the table: order the codes, read the entry;
// 3 yes, 4 no; else run the first test (0, 1 or 2) and, when it fails, the second. A line test
// evaluates the segment's line at the box line in double precision and passes when the value lies
// within the box's other extent (ends included).
bool SegmentMeetsBox(const FPoint& from, const FPoint& to, const TPBBox<float>& box);

} // namespace zel
