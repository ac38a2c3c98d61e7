#pragma once
// `PackIRects`: packs integer rectangles (texture sizes) into one atlas of smallest area. Candidate
// atlas sizes are searched in order of increasing area (doubling with power-of-two sides); each new
// candidate width below kWidthLimit is packed once with a skyline placement, and the best packing is
// kept: smallest area, then smallest perimeter, then smallest area of turned rectangles.
//
// PackRectangles answers false when no packing exists: a rectangle with a side below 1, an atlas
// whose area cannot be held in an int, or rectangles that no width below kWidthLimit can hold (a
// rectangle that wide without rotation). An empty input answers true and keeps the last results.
// Only widths and heights of the input are read. One object per thread.

#include "platform/core/TAry.h"
#include "platform/core/geom/Rect.h"

#include <cstdint>
#include <vector>

namespace zel {

class PackIRects {
public:
    static constexpr int kWidthLimit = 4096;      // candidate widths stay below it
    static constexpr int64_t kUnset = 2147483647; // the best packing before any was found

    bool PackRectangles(aryptr<TRect<int>>& rects, bool rotate, bool powerOfTwo);

    int64_t Width() const { return bestWidth_; }
    int64_t Height() const { return bestHeight_; }
    int64_t Area() const { return bestArea_; }
    int64_t Perimetr() const { return bestPerimeter_; }
    // The result of input i: placed at (left, top), turned when its width is the input's height.
    aryptr<TRect<int>> Rects() { return aryptr<TRect<int>>(results_); }

private:
    struct Entry {
        int width, height, index;
        uint8_t turned;
    };
    struct Segment {
        int left, right, level;
        int prev, next; // neighbour segments, -1 when none
    };
    struct Candidate {
        int width, height;
    };

    void Prepare(aryptr<TRect<int>> rects);
    bool Search();
    void MakeCandidates(int64_t area, std::vector<Candidate>& out);
    bool TryPacking(int width, int height);
    // Skyline helpers of one attempt.
    int64_t CloseSegment(int s);
    int64_t PlaceGroup(int s, std::vector<int>& group, int64_t& waste);
    int WidestFitting(int gap) const;
    int Head() const; // the leftmost linked segment (unlinked ones have the neighbours -2)

    uint8_t rotate_ = 0;
    uint8_t powerOfTwo_ = 0;
    int64_t startArea_ = 0;
    int minWidth_ = 0, minHeight_ = 0;
    int64_t bestWidth_ = kUnset, bestHeight_ = kUnset, bestArea_ = kUnset, bestPerimeter_ = kUnset,
            bestTurnedArea_ = kUnset;
    TAry<TRect<int>> results_;
    std::vector<Entry> entries_;
    std::vector<uint8_t> placed_;

    // Working state of the search and of one attempt.
    std::vector<uint8_t> tried_; // per width below kWidthLimit
    int triedCount_ = 0, possibleWidths_ = 0;
    std::vector<Segment> segs_;
    std::vector<TRect<int>> work_;
};

} // namespace zel
