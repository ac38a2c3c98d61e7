#pragma once
// Constants of the history-file layout shared by the writer and the reader (FORMAT.md), and the
// reader's checks.

#include <cstdint>

namespace zel {
class BitStream;
}

namespace zel::histfile {

// "ORVH" as the bytes of the first 32-bit word.
constexpr uint32_t kMagic =
    uint32_t('O') | (uint32_t('R') << 8) | (uint32_t('V') << 16) | (uint32_t('H') << 24);
// The version written. Versions 1 and 2 are still read.
constexpr uint32_t kVersion = 3;
// The first version with the history's type tag and the data of its kind (HXMHistoryKinds.h).
constexpr uint32_t kVersionHistoryType = 3;
// The first version with colours, the normal set and texture pixels, leaving part names to the
// "PartsNames" plug.
constexpr uint32_t kVersionColours = 2;
constexpr uint32_t kVersionNoColours = 1;
// A null corner reference in the file.
constexpr int32_t kNoCorner = -1;

// Bits of the data per vertex, face, part, texture coordinate and record word, for checking a
// count against the data left before anything is allocated.
constexpr uint64_t kVertBits = 3 * 32 + 32;
constexpr uint64_t kFaceBits = 7 * 32;
// A part record of version 2 (version 1 adds the name's length word).
constexpr uint64_t kPartBits = 3 * 32 + 11 * 32;
constexpr uint64_t kPartNameBits = 32;
constexpr uint64_t kTexCoordBits = 2 * 32;
constexpr uint64_t kWordBits = 32;
// A texture record of version 1 (version 2 adds the image's three size words).
constexpr uint64_t kTextureBits = 32 + 8 + 7 * 32 + 32;
constexpr uint64_t kImageSizeBits = 3 * 32;
constexpr uint64_t kVectorBits = 3 * 32;
constexpr uint64_t kTripleBits = 3 * 32;
constexpr uint64_t kByteBits = 8;
// Pixel sizes a stored image may have (grey, grey + alpha, colour, colour + alpha).
constexpr int kMinBytesPerPixel = 1;
constexpr int kMaxBytesPerPixel = 4;

// Throws ErrorX "Bad history file: <what>".
[[noreturn]] void Bad(const char* what);
// A count word, checked against the data left (`bitsEach` per item) before anything is sized by it.
// Throws ErrorX "Bad history file: <what>" for a count the data cannot hold.
int ReadCount(BitStream& s, uint64_t bitsEach, const char* what);

} // namespace zel::histfile
