#include "platform/core/HashPrime.h"

namespace zel {

namespace {
// Each prime a little above twice the one before, so that a table grown by FindNextHashPrime
// halves its load.
constexpr uint32_t kPrimes[] = {17u,        37u,        79u,         163u,        331u,       673u,
                                1361u,      2729u,      5471u,       10949u,      21911u,     43853u,
                                87719u,     175447u,    350899u,     701819u,     1403641u,   2807303u,
                                5614657u,   11229331u,  22458671u,   44917381u,   89834777u,  179669557u,
                                359339171u, 718678369u, 1437356741u, 2874713497u, 4294967291u};
constexpr int kCount = int(sizeof kPrimes / sizeof kPrimes[0]);
} // namespace

uint32_t FindHashPrime(uint32_t n) {
    for (int i = 0; i < kCount; ++i)
        if (kPrimes[i] >= n) return kPrimes[i];
    return kPrimes[kCount - 1];
}

uint32_t FindNextHashPrime(uint32_t n) {
    for (int i = 0; i < kCount; ++i)
        if (kPrimes[i] > n) return kPrimes[i];
    return kPrimes[kCount - 1];
}

} // namespace zel
