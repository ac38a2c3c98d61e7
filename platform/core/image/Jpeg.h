#pragma once
// JPEG coding of the core library, through libjpeg-turbo.
//
// Images of 1 byte per pixel are coded grey, 3 as colour; of 2 and 4 bytes per pixel the alpha is
// dropped (grey and colour). A decoder announces the size and the bytes per pixel of the file (1 or
// 3) to its pixel destination before decoding. Every decoder warning (corrupt or truncated data)
// counts as a failure; the rows are collected as they decode and handed to the destination at the end
// (a header's size never sizes an allocation before the pixels arrive). Quality is clamped to 1..100.
// All run on the caller's thread.

#include "platform/core/CString.h"
#include "platform/core/geom/Vector.h"
#include "platform/core/image/ByteIO.h"
#include "platform/core/mesh/Snap.h"

namespace zel {

// Writes a JPEG file (through a temporary file); `optimize` asks for optimised coding tables.
bool write_jpeg_snap(Snap* image, strptr path, int quality, bool optimize);

namespace jpeg_custom {

// Rows of pixels to code.
class PixelSource {
public:
    virtual int Width() const = 0;
    virtual int Height() const = 0;
    virtual int BytesPerPixel() const = 0;
    virtual const uint8_t* Row(int y) const = 0;
    virtual ~PixelSource() = default;
};

// The top-left `size` of an image (the whole image when it is its size); borrows the image.
class SnapPixelSource : public PixelSource {
public:
    SnapPixelSource(const Snap* image, IPoint size);
    int Width() const override { return w_; }
    int Height() const override { return h_; }
    int BytesPerPixel() const override { return snap_->BytesPerPixel(); }
    const uint8_t* Row(int y) const override { return snap_->Row(y); }

private:
    const Snap* snap_;
    int w_, h_;
};

// Where decoded pixels go: told the size and bytes per pixel, it answers the image to decode into
// (of exactly that size and pixel size), or null to refuse.
class PixelDest {
public:
    virtual Snap* Begin(int width, int height, int bytesPerPixel) = 0;
    virtual ~PixelDest() = default;
};

// Decodes straight into `out` when the announced size and pixel size are its own, else into a new
// image of the announced size (Redirected answers it; the destination owns it).
class SnapPixelDest : public PixelDest {
public:
    explicit SnapPixelDest(Snap* out) : out_(out) {}
    Snap* Begin(int width, int height, int bytesPerPixel) override;
    Snap* Redirected() { return redirect_.EmptyQ() ? nullptr : &redirect_; }

private:
    Snap* out_;
    Snap redirect_;
};

// Codes the source into `dest` (then Finish); false on any failure.
bool write_jpeg_snap(VirtByteDest* dest, const PixelSource& source, int quality, bool optimize);
// Decodes all of `source` into `dest`; false on any failure or warning.
bool read_jpeg_snap(VirtByteSource* source, PixelDest& dest);

} // namespace jpeg_custom
} // namespace zel
