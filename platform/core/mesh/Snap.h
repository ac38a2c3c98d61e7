#pragma once
// `Snap`: a basic image: width, height, bytes per pixel and the pixel rows (top row first, no
// padding). Owns its pixels; copyable. Sizes are checked: a negative size or bytes per pixel
// outside 1..16 throws ErrorX.

#include "platform/core/TAry.h"

#include <cstdint>

namespace zel {

class Snap {
public:
    Snap() = default;
    Snap(int width, int height, int bytesPerPixel) { Resize(width, height, bytesPerPixel); }

    // New size; the pixels are zero.
    void Resize(int width, int height, int bytesPerPixel);
    // The same as Resize.
    void Init(int width, int height, int bytesPerPixel) { Resize(width, height, bytesPerPixel); }
    int Width() const { return width_; }
    int Height() const { return height_; }
    int BytesPerPixel() const { return bpp_; }
    int RowBytes() const { return width_ * bpp_; }
    bool EmptyQ() const { return width_ == 0 || height_ == 0; }
    uint8_t* Pixels() { return pixels_.Items(); }
    const uint8_t* Pixels() const { return pixels_.Items(); }
    // The first byte of pixel (x, y); asserts the position.
    uint8_t* At(int x, int y);
    const uint8_t* At(int x, int y) const;
    size_t Bytes() const { return pixels_.size(); }

private:
    int width_ = 0, height_ = 0, bpp_ = 0;
    TAry<uint8_t> pixels_;
};

} // namespace zel
