#pragma once
// Bucket counts for hash tables: primes from a fixed table, roughly doubling (17, 37, 79, ...).

#include <cstdint>

namespace zel {

// The smallest table prime that is at least `n` (FindHashPrime(0) is the smallest, 17); the largest
// table prime for larger n.
uint32_t FindHashPrime(uint32_t n);
// The first table prime above `n`; the largest table prime when there is none above.
uint32_t FindNextHashPrime(uint32_t n);

} // namespace zel
