#pragma once
// The wavelet coder interface between the library and the writer module (KstWriter), with C
// linkage and layout so that both sides agree without sharing code.
//
// A coder is a pointer to a table of four operations: two unused slots, Release (the third) and
// Code (the fourth). CreateWVCompressor and CreateWVDecompressor fill the pointer passed to them
// with a new coder (null when none can be made); the caller releases it. Code answers nonzero on
// success. A compressor fills one byte block and one word block per channel of the image (1 to 4);
// the blocks stay valid until the coder is released. A decompressor reads the blocks and writes
// the pixels of the image it is given. FORMAT.md gives the content of the blocks.

#include <stdbool.h>
#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

enum { WV_MAX_BANDS = 4 };

// The image a coder reads (compressor) or writes (decompressor).
typedef struct WVImage {
    int32_t width;
    int32_t height;
    int32_t rowBytes;     // distance between row starts
    int32_t bitsPerPixel; // bytes per pixel x 8
    uint8_t* pixels;
} WVImage;

typedef struct WVByteBlock {
    uint8_t* data;
    int32_t length;
} WVByteBlock;

typedef struct WVWordBlock {
    int32_t* words;
    int32_t count;
} WVWordBlock;

typedef struct WVCoder WVCoder;
typedef struct WVCoderTable {
    void* (*Unused1)(WVCoder* self);
    int (*Unused2)(WVCoder* self);
    void (*Release)(WVCoder* self);
    // bpp: the two bits-per-pixel values, the second one twice.
    int (*Code)(WVCoder* self, const WVImage* image, WVByteBlock bytes[WV_MAX_BANDS],
                WVWordBlock words[WV_MAX_BANDS], const float bpp[3], bool withWords);
} WVCoderTable;

struct WVCoder {
    const WVCoderTable* table;
};

typedef void* (*WVCoderFactory)(WVCoder** out);

#ifdef __cplusplus
}
#endif
