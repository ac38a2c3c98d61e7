#pragma once
// `Snap`: a basic image: width, height, bytes per pixel (1 grey, 2 grey + alpha, 3 colour, 4 colour
// + alpha) and the pixel rows, top row first, each row `RowBytes()` bytes apart. Rows are packed
// (row length = width x bytes per pixel) unless a longer row length is given; the default row
// length rounds each row up to a multiple of kDefaultRowAlign bytes. Owns its pixels; copyable.
// Sizes are checked: a negative size, bytes per pixel outside 1..16, a row length below the packed
// one or an image past kMaxBytes throws ErrorX.

#include "platform/core/TAry.h"

#include <cstdint>

namespace zel {

class Snap {
public:
    static constexpr int kDefaultRowAlign = 4;
    static constexpr long long kMaxBytes = (1LL << 31) - 1;
    // Row length arguments: packed rows, or the default (aligned) row length.
    static constexpr int kPackedRows = 0;
    static constexpr int kDefaultRows = -1;

    Snap() = default;
    Snap(int width, int height, int bytesPerPixel, int rowBytes = kPackedRows) {
        Resize(width, height, bytesPerPixel, rowBytes);
    }

    // New size; the pixels (and the row padding) are zero. `rowBytes` is kPackedRows,
    // kDefaultRows or a row length of at least width x bytes per pixel.
    void Resize(int width, int height, int bytesPerPixel, int rowBytes = kPackedRows);
    // The same as Resize.
    void Init(int width, int height, int bytesPerPixel) { Resize(width, height, bytesPerPixel); }
    int Width() const { return width_; }
    int Height() const { return height_; }
    int BytesPerPixel() const { return bpp_; }
    // The distance between the starts of two rows, in bytes.
    int RowBytes() const { return stride_; }
    // The bytes of the pixels of one row (without padding).
    int PackedRowBytes() const { return width_ * bpp_; }
    bool PackedQ() const { return stride_ == width_ * bpp_; }
    bool EmptyQ() const { return width_ == 0 || height_ == 0; }
    uint8_t* Pixels() { return pixels_.Items(); }
    const uint8_t* Pixels() const { return pixels_.Items(); }
    uint8_t* Row(int y) { return pixels_.Items() + size_t(y) * size_t(stride_); }
    const uint8_t* Row(int y) const { return pixels_.Items() + size_t(y) * size_t(stride_); }
    // The first byte of pixel (x, y); asserts the position.
    uint8_t* At(int x, int y);
    const uint8_t* At(int x, int y) const;
    size_t Bytes() const { return pixels_.size(); }

    // The default row length of an image of this width and pixel size.
    static int DefaultRowBytes(int width, int bytesPerPixel);

private:
    int width_ = 0, height_ = 0, bpp_ = 0, stride_ = 0;
    TAry<uint8_t> pixels_;
};

} // namespace zel
