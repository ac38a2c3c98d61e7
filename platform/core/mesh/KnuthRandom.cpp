#include "platform/core/mesh/KnuthRandom.h"

#include <cmath>
#include <cstdint>

namespace zel {

KnuthRandom::KnuthRandom(long seed) {
    // A 64-bit LCG spreads the seed over the lag table; 53 bits make each entry an exact double.
    uint64_t s = uint64_t(seed) * 6364136223846793005ull + 1442695040888963407ull;
    for (double& d : state_) {
        s = s * 6364136223846793005ull + 1442695040888963407ull;
        d = double(s >> 11) * (1.0 / 9007199254740992.0);
    }
    // Warm up so that nearby seeds give unrelated streams.
    for (int i = 0; i < 10 * kLong; i++)
        Next();
}

double KnuthRandom::Next() {
    // x[n] = (x[n-100] + x[n-37]) mod 1, kept in a ring of the last 100 values.
    int j = pos_ - kShort;
    if (j < 0) j += kLong;
    double x = state_[pos_] + state_[j];
    if (x >= 1.0) x -= 1.0;
    state_[pos_] = x;
    pos_ = pos_ + 1 == kLong ? 0 : pos_ + 1;
    return x;
}

void KnuthRandom::Refill(double* out, int n) {
    for (int i = 0; i < n; i++)
        out[i] = Next();
}

} // namespace zel
