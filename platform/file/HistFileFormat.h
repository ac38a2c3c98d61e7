#pragma once
// Constants of the history-file layout shared by the writer and the reader (FORMAT.md).

#include <cstdint>

namespace zel::histfile {

// "ORVH" as the bytes of the first 32-bit word.
constexpr uint32_t kMagic =
    uint32_t('O') | (uint32_t('R') << 8) | (uint32_t('V') << 16) | (uint32_t('H') << 24);
constexpr uint32_t kVersion = 1;
// A null corner reference in the file.
constexpr int32_t kNoCorner = -1;

// Bits of the data per vertex, face, part, texture coordinate and record word, for checking a
// count against the data left before anything is allocated.
constexpr uint64_t kVertBits = 3 * 32 + 32;
constexpr uint64_t kFaceBits = 7 * 32;
constexpr uint64_t kPartBits = 32 + 3 * 32 + 11 * 32;
constexpr uint64_t kTexCoordBits = 2 * 32;
constexpr uint64_t kWordBits = 32;
constexpr uint64_t kTextureBits = 32 + 8 + 7 * 32 + 32;

} // namespace zel::histfile
