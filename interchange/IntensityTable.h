#pragma once
// IntensityTable: a tone curve as a table from 8-bit codes to intensities (cToI, in [0, 1]), the
// boundaries between neighbouring codes (midpoints) and the way back from integer intensities
// 0..maxVal to codes (iToC).
//
// Set_C_to_I takes a curve of 256 entries (the intensities of the codes) or 511 (codes and
// boundaries interleaved), monotonic increasing (equal neighbours allowed), scaled by 1 / its last
// entry. Errors are ErrorX "IntensityTable::Set_C_to_I: " + "Input table is empty", "Table must be
// monotonic (increasing)" or "Table must have size 256 or 511" (the table is then unchanged), and
// "IntensityTable::SetMaxVal: parameter out of range" for a largest intensity below 1 or from
// 1000000. Building iToC: the code of intensity k is the first c whose boundary
// maxVal x midpoints[c] (truncated; maxVal for c = 255) lies above k; iToC[maxVal] = 255.

#include "platform/core/ErrorX.h"
#include "platform/core/TAry.h"

#include <cstdint>
#include <string>

namespace zel {

template <class T>
class IntensityTable {
public:
    static constexpr int kCodes = 256;
    static constexpr int kInterleaved = 2 * kCodes - 1;
    static constexpr int kMaxValLimit = 1000000;

    void Set_C_to_I(const TAry<T>& curve, bool buildLookup) {
        const int n = curve.Count();
        if (n == 0) Fail("Input table is empty");
        for (int i = 1; i < n; i++)
            if (curve[i] < curve[i - 1]) Fail("Table must be monotonic (increasing)");
        if (n != kCodes && n != kInterleaved) Fail("Table must have size 256 or 511");
        const T s = T(1) / curve[n - 1];
        cToI.SetCount(kCodes);
        midpoints.SetCount(kCodes - 1);
        if (n == kInterleaved) {
            for (int i = 0; i < kCodes; i++)
                cToI[i] = s * curve[2 * i];
            for (int i = 0; i < kCodes - 1; i++)
                midpoints[i] = s * curve[2 * i + 1];
        } else {
            for (int i = 0; i < kCodes; i++)
                cToI[i] = s * curve[i];
            for (int i = 0; i < kCodes - 1; i++)
                midpoints[i] = (cToI[i] + cToI[i + 1]) * T(0.5);
        }
        if (buildLookup) BuildLookup();
    }

    void SetMaxVal(int value, bool buildLookup) {
        if (value < 1 || value >= kMaxValLimit)
            throw ErrorX("IntensityTable::SetMaxVal: parameter out of range");
        maxVal = value;
        if (buildLookup && cToI.Count() == kCodes) BuildLookup();
    }

    TAry<T> cToI;
    TAry<T> midpoints;
    TAry<uint8_t> iToC;
    int maxVal = kCodes - 1;

private:
    [[noreturn]] static void Fail(const char* what) {
        throw ErrorX(std::string("IntensityTable::Set_C_to_I: ") + what);
    }

    // Truncated towards 0 within 0..maxVal (a NaN boundary counts as 0).
    int Truncated(T v) const {
        if (!(v > T(0))) return 0;
        return v >= T(maxVal) ? maxVal : int(v);
    }

    void BuildLookup() {
        iToC.SetCount(maxVal + 1);
        int k = 0;
        for (int c = 0; c < kCodes; c++) {
            const int limit = c == kCodes - 1 ? maxVal : Truncated(T(maxVal) * midpoints[c]);
            for (; k < limit && k <= maxVal; k++)
                iToC[k] = uint8_t(c);
        }
        iToC[maxVal] = uint8_t(kCodes - 1);
    }
};

} // namespace zel
