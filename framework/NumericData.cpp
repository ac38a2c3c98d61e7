/*
 * Keeps a value, its bounds and its step consistent by rounding them all with one helper. SetData
 * sets the precision before it rounds, and SetDelta uses the precision left by the last SetData.
 */
#include "framework/NumericData.h"

#include <cfloat>
#include <cmath>

namespace zel {

namespace {

constexpr int kMaxPrecision = 19;
// Scaled values from this magnitude on are not rounded.
constexpr double kRoundLimit = 2147483647.0;

} // namespace

CNumericData::CNumericData() : min_(-DBL_MAX), value_(0), max_(DBL_MAX), delta_(0), precision_(0) {}

double CNumericData::RoundToPrecision(double x) const {
    const double scale = std::pow(10.0, precision_);
    const double y = x * scale;
    // Written as a negated test so that NaN also returns unchanged; so do the default bounds,
    // whose scaled size is far above the limit.
    if (!(std::fabs(y) < kRoundLimit)) return x;
    return std::nearbyint(y) / scale; // the default rounding mode: halves to even
}

bool CNumericData::SetData(double value, double min, double max, int precision) {
    const double oldMin = min_, oldValue = value_, oldMax = max_;
    value_ = value;
    min_ = min;
    max_ = max;
    precision_ = precision > kMaxPrecision ? kMaxPrecision : (precision < 0 ? 0 : precision);
    min_ = RoundToPrecision(min_);
    max_ = RoundToPrecision(max_);
    value_ = RoundToPrecision(value_);
    delta_ = RoundToPrecision(delta_);
    // SetData(5, 10, 3, 0) raises max to 10 here, and the value then becomes 10.
    if (min_ > max_) max_ = min_;
    if (value_ < min_)
        value_ = min_;
    else if (value_ > max_)
        value_ = max_;
    return value_ != oldValue || min_ != oldMin || max_ != oldMax;
}

bool CNumericData::SetDelta(double d) {
    const double rounded = RoundToPrecision(d);
    if (rounded == delta_) return false;
    delta_ = rounded;
    return true;
}

} // namespace zel
