#pragma once
// `WaveletFile`: an image coded by the writer module's wavelet coder, kept per channel (band) as a
// block of coded bytes and optionally a list of 32-bit words, with the image size and the two
// bits-per-pixel values handed to the coder; read and written as the ".mxn" file (FORMAT.md).
//
// Every container loads the writer module for its own life (KstWriterDll; its constructor's
// ErrorX for an incomplete module passes through). Without a coder (no module, no factory, none
// made) or when the coder refuses, Compress answers false and keeps no bands, and Decompress leaves
// the image alone. Read accepts at most kMaxBands bands and images of at most kMaxImageBytes
// (width x height x bands); anything else, a negative size or count, or a flag byte other than 0
// and 1 is "Bad value read from file". Not thread-safe.

#include "interchange/KstWriterDll.h"
#include "platform/core/ErrorX.h"
#include "platform/core/TAry.h"
#include "platform/core/image/ByteIO.h"
#include "platform/core/mesh/Snap.h"

#include <cstdint>

namespace zel {

class WaveletFile {
public:
    static constexpr int kVersion = 1;
    static constexpr int kMaxBands = WV_MAX_BANDS;
    static constexpr long long kMaxImageBytes = 1LL << 28;
    static constexpr float kDefaultBitsPerPixel = 8.0f;

    struct Band {
        TAry<unsigned char> bytes;
        TAry<int> words;
        int32_t word = 0; // carried by the file, not interpreted
    };

    WaveletFile();

    void Flush();
    void SetBitsPerPixel(float a, float b);
    // Both values from a quality number: the first y x 0.08 (SetQuality) or y x 0.01
    // (SetKST3LikeQuality), y piecewise linear through (0, 0), (40, 9), (100, 45) over the quality
    // clamped to [0, 100]; the second value a tenth of the first.
    void SetQuality(int q);
    void SetKST3LikeQuality(int q);

    // Codes the image into the bands (one per byte of a pixel, 1 to 4); false, with no bands, when
    // there is no coder, no image or the coder refuses.
    bool Compress(Snap* image, bool words);
    // Decodes the bands into `image` (the container's size, one byte per pixel per band); false,
    // with the image untouched, when it does not fit, there is no band or coder, or a band is refused.
    bool Decompress(Snap* image);
    // A new image (owned by the caller) of width x height x bands, decoded; null on failure.
    Snap* Decompress();

    // The ".mxn" file; an empty ErrorX on success.
    ErrorX Write(VirtByteDest* dest);
    // Reads a file; on error the bands read so far stay.
    ErrorX Read(VirtByteSource* source);

    int NumBands() const { return bands_.Count(); }
    const Band& GetBand(int i) const { return bands_[i]; }
    bool WordsQ() const { return words_; }
    int Width() const { return width_; }
    int Height() const { return height_; }
    float BitsPerPixel1() const { return bpp1_; }
    float BitsPerPixel2() const { return bpp2_; }
    int32_t Reserved() const { return reserved_; }

private:
    void SetQualityScaled(int q, float scale);

    TAry<Band> bands_;
    bool words_ = false;
    int width_ = 0, height_ = 0;
    int32_t reserved_ = 0;
    float bpp1_ = kDefaultBitsPerPixel;
    float bpp2_ = 0.0f; // no value until set; 0 here
    int version_ = kVersion;
    KstWriterDll writer_;
};

} // namespace zel
