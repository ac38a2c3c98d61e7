#include "platform/core/mesh/Snap.h"

#include "platform/core/ErrorX.h"

#include <cassert>

namespace zel {

void Snap::Resize(int width, int height, int bytesPerPixel) {
    if (width < 0 || height < 0 || bytesPerPixel < 1 || bytesPerPixel > 16)
        throw ErrorX("Invalid image size");
    long long bytes = (long long)width * height * bytesPerPixel;
    if (bytes > (1LL << 31) - 1) throw ErrorX("Image too large");
    width_ = width;
    height_ = height;
    bpp_ = bytesPerPixel;
    pixels_.Free();
    pixels_.SetCount(int(bytes));
}

uint8_t* Snap::At(int x, int y) {
    assert(x >= 0 && x < width_ && y >= 0 && y < height_);
    return pixels_.Items() + (size_t(y) * size_t(width_) + size_t(x)) * size_t(bpp_);
}

const uint8_t* Snap::At(int x, int y) const {
    assert(x >= 0 && x < width_ && y >= 0 && y < height_);
    return pixels_.Items() + (size_t(y) * size_t(width_) + size_t(x)) * size_t(bpp_);
}

} // namespace zel
