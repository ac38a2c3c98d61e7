/*
 * Shows what a lossy format does to an image by compressing it in memory and decoding it into a
 * second image, with the compressed size as a by-product. GetSnapRecompressor picks the class by
 * format name, and callers then work through the shared interface.
 */
#include "texture/Recompressors.h"

#include "platform/core/RefCounted.h"
#include "platform/core/image/ByteIO.h"
#include "platform/core/image/ImageFormat.h"
#include "platform/core/image/Jpeg.h"
#include "platform/core/image/SnapOps.h"
#include "texture/WaveletFile.h"

#include <algorithm>
#include <cstring>

namespace zel {

namespace {

const char* const kJpegName = "JPEG";
const char* const kWaveletName = "Moxels NT";

// The count shared by both recompressors.
using CountedRecompressor = RefCounted<Recompressor>;

class JpegRecompressor final : public CountedRecompressor {
public:
    void Recompress(Snap* in, Snap* out, int quality, int* bytes) override {
        MemByteBuffer buf;
        jpeg_custom::SnapPixelSource src(in, IPoint(in->Width(), in->Height()));
        jpeg_custom::write_jpeg_snap(&buf, src, quality, true);
        *bytes = buf.Length();
        jpeg_custom::SnapPixelDest dest(out);
        // The size is already stored at this point, so it is reported even when decoding fails.
        if (!jpeg_custom::read_jpeg_snap(&buf, dest)) return;
        // If the decoder used an image of its own instead of `out`, that image is scaled to the
        // size of `out`.
        if (Snap* other = dest.Redirected()) Resample(*other, *out);
    }
    strptr GetName() override { return kJpegName; }
};

class WaveletRecompressor final : public CountedRecompressor {
public:
    void Recompress(Snap* in, Snap* out, int quality, int* bytes) override {
        WaveletFile file;
        file.SetKST3LikeQuality(quality);
        // On failure the size is 0 and `out` is not written.
        if (!file.Compress(in, true)) {
            *bytes = 0;
            return;
        }
        // The buffer serves only to measure the size; decoding uses `file` itself.
        MemByteBuffer buf;
        file.Write(&buf);
        *bytes = buf.Length();
        file.Decompress(out);
    }
    strptr GetName() override { return kWaveletName; }
};

// The length test keeps a mere prefix from matching.
bool SameName(strptr a, const char* b) {
    const size_t nb = std::strlen(b);
    const size_t n = std::min(a.size(), nb);
    return std::strncmp(a.data(), b, n) == 0 && a.size() == nb;
}

} // namespace

// Makes a new object per call, or gives null for an unknown format.
temp_refptr<Recompressor> GetSnapRecompressor(strptr format) {
    if (SameName(format, IMG_FORMAT_WAVELETS)) return temp_refptr<Recompressor>(new WaveletRecompressor);
    if (SameName(format, IMG_FORMAT_JPEG)) return temp_refptr<Recompressor>(new JpegRecompressor);
    return nullptr;
}

} // namespace zel
