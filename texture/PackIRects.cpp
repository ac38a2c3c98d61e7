/*
 * Prepare turns the input into entries sorted by width and finds lower bounds for the sides and
 * the area. Search walks the areas upwards from there, MakeCandidates splits each area into sides,
 * and TryPacking fills one width from the bottom up. The skyline is a linked list of segments
 * inside segs_, addressed by index, each with the level reached over its stretch of the width. A
 * finished attempt is copied to the results only if it beats the best so far, and that best then
 * cuts short later attempts and ends the search.
 */
#include "texture/PackIRects.h"

#include "texture/ImageUtils.h"

#include <algorithm>
#include <climits>
#include <cmath>

namespace zel {

namespace {

constexpr int64_t kIntMax = INT_MAX;
constexpr int kUnlinked = -2; // the neighbours of a segment taken out of the skyline

// The floor of the square root. The floating-point root can be off by one after rounding, so the
// loops correct it both ways: 15 gives 3, 16 gives 4.
int64_t ISqrt(int64_t a) {
    int64_t r = int64_t(std::sqrt(double(a)));
    while (r * r > a)
        r--;
    while ((r + 1) * (r + 1) <= a)
        r++;
    return r;
}

} // namespace

bool PackIRects::PackRectangles(aryptr<TRect<int>>& rects, bool rotate, bool powerOfTwo) {
    if (rects.EmptyQ()) return true;
    rotate_ = rotate;
    powerOfTwo_ = powerOfTwo;
    // Sides are computed in 64 bits, since right - left can overflow an int. A rectangle refused
    // here leaves the earlier results as they were.
    for (const TRect<int>& r : rects)
        if (int64_t(r.right) - r.left < 1 || int64_t(r.bottom) - r.top < 1 ||
            int64_t(r.right) - r.left > kIntMax || int64_t(r.bottom) - r.top > kIntMax)
            return false;
    Prepare(rects);
    if (startArea_ > kIntMax) return false;
    return Search();
}

// ---- Preparation ----

void PackIRects::Prepare(aryptr<TRect<int>> rects) {
    startArea_ = 0;
    minWidth_ = minHeight_ = 0;
    entries_.clear();
    for (int i = 0; i < rects.Count(); i++) {
        const int w = rects[i].right - rects[i].left, h = rects[i].bottom - rects[i].top;
        startArea_ += int64_t(w) * h;
        entries_.push_back({w, h, i, 0});
        // A rectangle that cannot usefully be turned gets one entry and bounds each side by its
        // own. Others get a second, turned entry with the same index, and only their shorter side
        // is a sure bound for both atlas sides: 30 x 10 needs at least 10 each way.
        if (!rotate_ || w == h) {
            minWidth_ = std::max(minWidth_, w);
            minHeight_ = std::max(minHeight_, h);
        } else {
            entries_.push_back({h, w, i, 1});
            if (std::min(w, h) > minHeight_) minWidth_ = minHeight_ = std::min(w, h);
        }
    }
    // Minimum sides of 20 x 10 become 32 x 16, so the search starts at area 512 and doubling it
    // reaches only powers of two.
    if (powerOfTwo_) {
        minWidth_ = NextPowerOf2(minWidth_);
        minHeight_ = NextPowerOf2(minHeight_);
        startArea_ = int64_t(minWidth_) * minHeight_;
    }
    bestWidth_ = bestHeight_ = bestArea_ = bestPerimeter_ = bestTurnedArea_ = kUnset;
    results_.Free();
    for (int i = 0; i < rects.Count(); i++)
        results_.Add(TRect<int>());
    placed_.assign(size_t(rects.Count()), 0);
    // WidestFitting needs this order for its binary search. Among equal widths the tallest comes
    // last and is therefore picked first.
    std::stable_sort(entries_.begin(), entries_.end(), [](const Entry& a, const Entry& b) {
        return a.width != b.width ? a.width < b.width : a.height < b.height;
    });
}

// ---- Search over areas ----

void PackIRects::MakeCandidates(int64_t area, std::vector<Candidate>& out) {
    out.clear();
    // Sides are at least 1 after the input check, so the divisions are defined and the doubling
    // below makes progress.
    const int64_t low = std::min(minWidth_, minHeight_);
    const int64_t high = std::min({area / minWidth_, area / minHeight_, ISqrt(area)});
    auto consider = [&](int64_t w, int64_t h) {
        // The width limit is tested before tried_ is indexed with the width. A width is marked as
        // soon as it is considered, so it does not return for a larger area even if Search passes
        // it over.
        if (w < minWidth_ || w >= kWidthLimit || h < minHeight_ || h > kIntMax || tried_[size_t(w)]) return;
        tried_[size_t(w)] = 1;
        triedCount_++;
        const int64_t perimeter = w + h;
        // At the best area only a smaller perimeter can win, or with rotation an equal one, as the
        // area of turned rectangles may still decide.
        if (area == bestArea_ && (rotate_ ? perimeter > bestPerimeter_ : perimeter >= bestPerimeter_)) return;
        out.push_back({int(w), int(h)});
    };
    // Divisors up to the square root give both orders of each pair. For area 12 and minimum sides
    // of 2 they are 2 and 3, giving 2 x 6, 6 x 2, 3 x 4 and 4 x 3; sorting puts the last two
    // first.
    for (int64_t d = low; d <= high; d = powerOfTwo_ ? d * 2 : d + 1) {
        if (area % d != 0) continue;
        const int64_t e = area / d;
        consider(d, e);
        consider(e, d);
    }
    std::stable_sort(out.begin(), out.end(), [](const Candidate& a, const Candidate& b) {
        return int64_t(a.width) + a.height < int64_t(b.width) + b.height;
    });
}

bool PackIRects::Search() {
    tried_.assign(kWidthLimit, 0);
    triedCount_ = 0;
    possibleWidths_ = 0;
    for (int w = minWidth_; w < kWidthLimit; w++)
        if (!powerOfTwo_ || PowerOf2Q(w)) possibleWidths_++;
    std::vector<Candidate> candidates;
    // Once every possible width was tried no candidate can come: the best packing is final (and
    // none exists when no width below the limit holds the rectangles).
    for (int64_t area = startArea_; area <= bestArea_ && area <= kIntMax && triedCount_ < possibleWidths_;
         area = powerOfTwo_ ? area * 2 : area + 1) {
        MakeCandidates(area, candidates);
        for (const Candidate& c : candidates) {
            // Candidates are sorted by perimeter, so the rest cannot win either.
            if (area == bestArea_ && int64_t(c.width) + c.height > bestPerimeter_) break;
            if (TryPacking(c.width, c.height)) break;
        }
    }
    return bestArea_ != kUnset;
}

// ---- One packing attempt ----

int PackIRects::Head() const {
    for (size_t k = 0; k < segs_.size(); k++)
        if (segs_[k].prev == -1) return int(k);
    return 0;
}

// The last entry no wider than `gap`, or -1 when none fits. Widths 2, 4, 4, 7 with a gap of 5 give
// index 2.
int PackIRects::WidestFitting(int gap) const {
    auto it = std::upper_bound(entries_.begin(), entries_.end(), gap,
                               [](int g, const Entry& e) { return g < e.width; });
    return int(it - entries_.begin()) - 1;
}

// Raises a segment to its lower neighbour and merges the two, returning the area lost beneath. A
// segment 3 wide at level 2, between levels 5 and 7, joins the left one and loses 9. The width may
// be 0 after an exact fill, and then nothing is lost.
int64_t PackIRects::CloseSegment(int s) {
    Segment& S = segs_[size_t(s)];
    const int64_t w = int64_t(S.right) - S.left;
    if (S.prev < 0) {
        // S takes over its right neighbour.
        const int r = S.next;
        // A lone segment has nothing to rise to and stays unchanged.
        if (r < 0) return 0;
        Segment& R = segs_[size_t(r)];
        const int64_t area = (int64_t(R.level) - S.level) * w;
        S.right = R.right;
        S.level = R.level;
        S.left = 0;
        S.next = R.next;
        if (R.next >= 0) segs_[size_t(R.next)].prev = s;
        R.prev = R.next = kUnlinked;
        return area;
    }
    Segment& L = segs_[size_t(S.prev)];
    auto unlink = [&](int k) {
        Segment& K = segs_[size_t(k)];
        if (K.prev >= 0) segs_[size_t(K.prev)].next = K.next;
        if (K.next >= 0) segs_[size_t(K.next)].prev = K.prev;
        K.prev = K.next = kUnlinked;
    };
    if (S.next < 0) {
        const int64_t area = (int64_t(L.level) - S.level) * w;
        L.right = S.right;
        unlink(s);
        return area;
    }
    Segment& R = segs_[size_t(S.next)];
    if (L.level != R.level) {
        if (L.level < R.level) {
            const int64_t area = (int64_t(L.level) - S.level) * w;
            L.right = S.right;
            unlink(s);
            return area;
        }
        const int64_t area = (int64_t(R.level) - S.level) * w;
        R.left = S.left;
        unlink(s);
        return area;
    }
    // With equal neighbours all three become one segment, kept in L.
    const int64_t area = (int64_t(L.level) - S.level) * w;
    // Read before unlink(s), which overwrites S.next.
    const int r = S.next;
    L.right = R.right;
    unlink(s);
    unlink(r);
    return area;
}

// Sets the chosen entries side by side on segment `s`, tallest first, beginning at the atlas edge
// or the higher neighbour. Returns the top of the shortest one, a height the atlas must at least
// have.
int64_t PackIRects::PlaceGroup(int s, std::vector<int>& group, int64_t& waste) {
    std::stable_sort(group.begin(), group.end(),
                     [&](int a, int b) { return entries_[size_t(a)].height > entries_[size_t(b)].height; });
    const Segment& S0 = segs_[size_t(s)];
    const bool fromLeft =
        S0.prev < 0 || (S0.next >= 0 && segs_[size_t(S0.prev)].level > segs_[size_t(S0.next)].level);
    int lastHeight = 0;
    for (int k : group) {
        const Entry& e = entries_[size_t(k)];
        // Segments are looked up by index each time because push_back below may move them and
        // leave references dangling.
        const int level = segs_[size_t(s)].level;
        const int top = level + e.height;
        int x;
        if (fromLeft) {
            x = segs_[size_t(s)].left;
            const int l = segs_[size_t(s)].prev;
            // A top level with the neighbour widens that neighbour, which keeps the skyline short.
            if (l >= 0 && segs_[size_t(l)].level == top) {
                segs_[size_t(l)].right += e.width;
            } else {
                const int n = int(segs_.size());
                segs_.push_back({x, x + e.width, top, l, s});
                if (l >= 0) segs_[size_t(l)].next = n;
                segs_[size_t(s)].prev = n;
            }
            segs_[size_t(s)].left += e.width;
        } else {
            x = segs_[size_t(s)].right - e.width;
            const int r = segs_[size_t(s)].next;
            if (r >= 0 && segs_[size_t(r)].level == top) {
                segs_[size_t(r)].left -= e.width;
            } else {
                const int n = int(segs_.size());
                segs_.push_back({x, x + e.width, top, s, r});
                if (r >= 0) segs_[size_t(r)].prev = n;
                segs_[size_t(s)].next = n;
            }
            segs_[size_t(s)].right -= e.width;
        }
        work_[size_t(e.index)] = {x, level, x + e.width, level + e.height};
        lastHeight = e.height;
    }
    const int64_t level = segs_[size_t(s)].level;
    // No unplaced entry fits the space left over, so it is closed at once and counted as waste.
    waste += CloseSegment(s);
    return level + lastHeight;
}

// `height` does not limit the placement; it is only compared with the height reached at the end.
bool PackIRects::TryPacking(int width, int height) {
    std::fill(placed_.begin(), placed_.end(), 0);
    work_.assign(size_t(results_.Count()), TRect<int>());
    segs_.clear();
    segs_.push_back({0, width, 0, -1, -1});
    int64_t waste = 0, turnedArea = 0;
    int remaining = results_.Count();
    std::vector<int> group;
    while (remaining > 0) {
        // The lowest segment, the leftmost of equal levels.
        const int head = Head();
        int s = head;
        for (int k = segs_[size_t(head)].next; k >= 0; k = segs_[size_t(k)].next)
            if (segs_[size_t(k)].level < segs_[size_t(s)].level) s = k;
        int gap = segs_[size_t(s)].right - segs_[size_t(s)].left;
        group.clear();
        for (int k = WidestFitting(gap); k >= 0; k--) {
            const Entry& e = entries_[size_t(k)];
            if (placed_[size_t(e.index)]) continue;
            // Marked by input index, so the turned twin of this entry is taken as well.
            placed_[size_t(e.index)] = 1;
            if (e.turned) turnedArea += int64_t(e.width) * e.height;
            group.push_back(k);
            gap -= e.width;
            // With a gap of 10 and widths 7, 4 and 3, taking 7 leaves 3, and the loop goes
            // straight to width 3.
            k = WidestFitting(gap) + 1; // the loop's step goes on from the widest that fits
        }
        if (group.empty()) {
            // The only segment spans the whole width, so a remaining rectangle is wider than the
            // atlas.
            if (segs_[size_t(s)].prev < 0 && segs_[size_t(s)].next < 0) return false; // nothing fits
            waste += CloseSegment(s);
            if (waste > bestArea_ - startArea_) return false;
            continue;
        }
        remaining -= int(group.size());
        const int64_t level = PlaceGroup(s, group, waste);
        // Both the height reached and the waste only grow, so an attempt past the best can stop
        // here.
        if (int64_t(width) * level > bestArea_ || waste > bestArea_ - startArea_) return false;
    }
    int64_t packed = 0;
    for (int k = Head(); k >= 0; k = segs_[size_t(k)].next)
        packed = std::max<int64_t>(packed, segs_[size_t(k)].level);
    if (powerOfTwo_) {
        int64_t p = 1;
        while (p < packed)
            p <<= 1;
        packed = p;
    }
    const int64_t area = int64_t(width) * packed;
    if (area > kIntMax) return false;
    const int64_t perimeter = width + packed;
    const bool better = area < bestArea_ || (area == bestArea_ && perimeter < bestPerimeter_) ||
                        (area == bestArea_ && perimeter == bestPerimeter_ && turnedArea < bestTurnedArea_);
    if (!better) return false;
    bestWidth_ = width;
    bestHeight_ = packed;
    bestArea_ = area;
    bestPerimeter_ = perimeter;
    bestTurnedArea_ = turnedArea;
    for (int i = 0; i < results_.Count(); i++)
        results_[i] = work_[size_t(i)];
    // True makes Search drop the other candidates of this area. With rotation an equal height does
    // not suffice, since a candidate of equal perimeter may turn less area.
    return rotate_ ? packed < height : packed <= height;
}

} // namespace zel
