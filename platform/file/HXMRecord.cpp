/*
 * Finds the parts of one update record in a single forward pass and reports offsets, leaving the
 * words as they are. HXMParseRecord takes the parts in a fixed order. ReadCount serves the counted
 * ones and moves the shared position past their items.
 */
#include "platform/file/HXMRecord.h"

#include <limits>

namespace zel {

namespace {

// Reads a count word at pos, each counted item taking `per` words; false when it does not fit.
bool ReadCount(const HXMWord* w, int len, int& pos, int per, int& count, int& at) {
    if (pos >= len) return false;
    int64_t c = int64_t(w[pos++]);
    // Dividing the words left keeps c * per from overflowing: with 7 left and per 3, a count of 2
    // fits and 3 does not.
    if (c < 0 || c > int64_t(len - pos) / per) return false;
    count = int(c);
    at = pos;
    pos += count * per;
    return true;
}

} // namespace

bool HXMParseRecord(const HXMWord* w, int len, HXMRecordLayout& out) {
    out = HXMRecordLayout();
    if (!w || len < 1) return false;
    if (w[0] & ~HXMWord(HXM_KNOWN_FLAGS)) return false;
    out.flags = uint32_t(w[0]);
    int pos = 1;
    if (out.flags & HXM_TWO_FACE) {
        // Both the lost-vertex count and the split pair are excluded by the two-face case.
        if (out.flags & (HXM_LOST_VERTS | HXM_SPLIT_PAIR)) return false;
        out.faceCount = 2;
    } else {
        if (out.flags & HXM_LOST_VERTS) {
            if (pos >= len) return false;
            int64_t c = int64_t(w[pos++]);
            // No items follow this count, so only the range of int bounds it.
            if (c < 0 || c > std::numeric_limits<int32_t>::max()) return false;
            out.lostCount = int(c);
        }
        if (out.flags & HXM_SPLIT_PAIR) {
            if (len - pos < 2) return false;
            out.split = pos;
            pos += 2;
        }
        if (!ReadCount(w, len, pos, 3, out.faceCount, out.triples)) return false;
    }
    if (out.flags & HXM_FLOPS) {
        if (!ReadCount(w, len, pos, 1, out.flopCount, out.flops)) return false;
    }
    // When both texture flags are set, the single form is read and no list is expected.
    if (out.flags & HXM_TEX_SINGLE) {
        if (pos >= len) return false;
        out.texCount = 1;
        out.tex = pos++;
    } else if (out.flags & HXM_TEX_LIST) {
        if (!ReadCount(w, len, pos, 1, out.texCount, out.tex)) return false;
    }
    if (out.flags & HXM_NORMALS) {
        if (!ReadCount(w, len, pos, 4, out.normalCount, out.normals)) return false;
    }
    return pos == len;
}

} // namespace zel
