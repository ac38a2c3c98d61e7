#pragma once
// CNumericData: a numeric field of a dialog or a setting: a value kept within bounds, with a step
// (delta) and a number of decimal places (precision, 0..19) to which value, bounds and step are
// rounded.
//
// After construction: min the most negative double, value 0, max the largest double, delta 0,
// precision 0. Rounding to the precision goes to the nearest value, halves to the even neighbour
// (1.234 -> 1.23, 0.125 -> 0.12, 0.375 -> 0.38 with precision 2); a value whose scaled magnitude
// reaches 2147483647 is left as it is. Owned by its user; not thread-safe; never throws.

namespace zel {

class CNumericData {
public:
    CNumericData();
    virtual ~CNumericData() = default;

    // Rounds d to the precision and stores it as the step; answers whether the step changed.
    virtual bool SetDelta(double d);
    // Stores value, min and max, the precision clamped to 0..19 (20 and above become 19, negatives
    // 0); rounds min, max, value and delta in that order; a min above max raises max to min; then
    // clamps the value into [min, max]. Answers whether value, min or max changed.
    virtual bool SetData(double value, double min, double max, int precision);

    double GetMin() const { return min_; }
    double GetValue() const { return value_; }
    double GetMax() const { return max_; }
    double GetDelta() const { return delta_; }
    int GetPrecision() const { return precision_; }

protected:
    double RoundToPrecision(double x) const;

private:
    double min_;
    double value_;
    double max_;
    double delta_;
    int precision_;
};

} // namespace zel
