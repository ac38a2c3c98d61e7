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

namespace {

// x[n] = (x[n-100] + x[n-37]) mod 1, kept in a ring of the last 100 values. One body for Next and
// Refill, so that Refill's loop needs no call per number.
inline double Step(double* state, int& pos, int lagLong, int lagShort) {
    int j = pos - lagShort;
    if (j < 0) j += lagLong;
    double x = state[pos] + state[j];
    if (x >= 1.0) x -= 1.0;
    state[pos] = x;
    pos = pos + 1 == lagLong ? 0 : pos + 1;
    return x;
}

} // namespace

double KnuthRandom::Next() {
    return Step(state_, pos_, kLong, kShort);
}

void KnuthRandom::Refill(double* out, int n) {
    for (int i = 0; i < n; i++)
        out[i] = Step(state_, pos_, kLong, kShort);
}

} // namespace zel
