#pragma once
// `KnuthRandom`: a lagged Fibonacci generator of doubles in [0, 1) (lags 100 and 37, additive
// modulo 1), seeded deterministically: the same seed gives the same sequence on every platform.
// Refill writes the next n numbers. Not thread-safe; one generator per user.

namespace zel {

class KnuthRandom {
public:
    explicit KnuthRandom(long seed = 0);
    // Writes the next `n` numbers, each in [0, 1), to `out`.
    void Refill(double* out, int n);
    double Next();

private:
    static constexpr int kLong = 100, kShort = 37;
    double state_[kLong];
    int pos_ = 0;
};

} // namespace zel
