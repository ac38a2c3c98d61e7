/*
 * Sizes the pixel store of an image and finds pixels in it. Resize checks a request in 64-bit
 * arithmetic before it changes a field, so a size refused with ErrorX leaves the image as it was.
 * At relies on the row length stored there.
 */
#include "platform/core/mesh/Snap.h"

#include "platform/core/ErrorX.h"

#include <cassert>

namespace zel {

namespace {
constexpr int kMaxBytesPerPixel = 16;
} // namespace

int Snap::DefaultRowBytes(int width, int bytesPerPixel) {
    long long packed = (long long)width * bytesPerPixel;
    // Rounds up to the alignment: 5 pixels of 3 bytes are 15 bytes, (15 + 3) / 4 * 4 = 16.
    return int((packed + kDefaultRowAlign - 1) / kDefaultRowAlign * kDefaultRowAlign);
}

void Snap::Resize(int width, int height, int bytesPerPixel, int rowBytes) {
    if (width < 0 || height < 0 || bytesPerPixel < 1 || bytesPerPixel > kMaxBytesPerPixel)
        throw ErrorX("Invalid image size");
    long long packed = (long long)width * bytesPerPixel;
    if (packed > kMaxBytes) throw ErrorX("Image too large");
    long long stride = rowBytes == kPackedRows    ? packed
                       : rowBytes == kDefaultRows ? DefaultRowBytes(width, bytesPerPixel)
                                                  : rowBytes;
    if (stride < packed) throw ErrorX("Invalid image size");
    long long bytes = stride * height;
    if (bytes > kMaxBytes) throw ErrorX("Image too large");
    width_ = width;
    height_ = height;
    bpp_ = bytesPerPixel;
    stride_ = int(stride);
    // Freeing first keeps the old image's bytes from carrying over into the new layout.
    pixels_.Free();
    pixels_.SetCount(int(bytes));
}

uint8_t* Snap::At(int x, int y) {
    assert(x >= 0 && x < width_ && y >= 0 && y < height_);
    return Row(y) + size_t(x) * size_t(bpp_);
}

const uint8_t* Snap::At(int x, int y) const {
    assert(x >= 0 && x < width_ && y >= 0 && y < height_);
    return Row(y) + size_t(x) * size_t(bpp_);
}

} // namespace zel
