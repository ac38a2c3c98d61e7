/*
 * Converts between JPEG data and pixel images through libjpeg. Reading gathers the whole input in
 * memory, DecodeFrom unpacks it into packed rows, and Deliver copies these into the image that the
 * destination offers. Writing lets EncodeInto pull rows from the pixel source and build the file
 * in memory, which then goes to the sink as one block. Errors in libjpeg jump back into EncodeInto
 * or DecodeFrom and come out as false.
 */
#include "platform/core/image/Jpeg.h"

#include "platform/core/ErrorX.h"

#include <algorithm>
#include <csetjmp>
#include <cstdio>
#include <cstring>
#include <vector>

#include <jpeglib.h>

namespace zel {

namespace {

constexpr int kMinQuality = 1, kMaxQuality = 100;
constexpr int kReadChunk = 1 << 16;
constexpr long long kMaxJpegBytes = 1LL << 30;
constexpr long kMaxJpegWorkMemory = 256L << 20; // libjpeg's working memory (progressive files)

// libjpeg reports errors (and, here, warnings) by a jump back to the call that set it up.
struct JumpErrors {
    // Must stay the first member: the handlers cast libjpeg's pointer to mgr back to the whole
    // JumpErrors.
    jpeg_error_mgr mgr;
    std::jmp_buf jump;
};

[[noreturn]] void ErrorExit(j_common_ptr cinfo) {
    std::longjmp(reinterpret_cast<JumpErrors*>(cinfo->err)->jump, 1);
}

void EmitMessage(j_common_ptr cinfo, int level) {
    // libjpeg passes a negative level for warnings about damaged data and 0 or more for trace
    // messages, which are ignored here.
    if (level < 0) std::longjmp(reinterpret_cast<JumpErrors*>(cinfo->err)->jump, 1); // a warning fails
}

void OutputMessage(j_common_ptr) {}

void SetUpErrors(JumpErrors& e) {
    jpeg_std_error(&e.mgr);
    e.mgr.error_exit = ErrorExit;
    e.mgr.emit_message = EmitMessage;
    e.mgr.output_message = OutputMessage;
}

// Coding, with every C++ object made by the caller: nothing here needs a destructor when libjpeg
// jumps back.
bool EncodeInto(const jpeg_custom::PixelSource& src, int quality, bool optimize, std::vector<uint8_t>& row,
                unsigned char** out, unsigned long* outSize) {
    jpeg_compress_struct c;
    JumpErrors err;
    SetUpErrors(err);
    c.err = &err.mgr;
    // The jump target has to be set before the first libjpeg call that can fail. A later error
    // returns here with a nonzero value, and the coder's memory is released.
    if (setjmp(err.jump)) {
        jpeg_destroy_compress(&c);
        return false;
    }
    jpeg_create_compress(&c);
    jpeg_mem_dest(&c, out, outSize);
    const int bpp = src.BytesPerPixel();
    // Pixels of 3 or 4 bytes are coded as RGB from their first three bytes, those of 1 or 2 bytes
    // as grey from the first.
    const bool colour = bpp >= 3;
    c.image_width = JDIMENSION(src.Width());
    c.image_height = JDIMENSION(src.Height());
    c.input_components = colour ? 3 : 1;
    c.in_color_space = colour ? JCS_RGB : JCS_GRAYSCALE;
    jpeg_set_defaults(&c);
    // A quality of 0 is coded as 1. TRUE limits the quantisation tables to values that baseline
    // decoders accept.
    jpeg_set_quality(&c, std::clamp(quality, kMinQuality, kMaxQuality), TRUE);
    c.optimize_coding = optimize ? TRUE : FALSE;
    jpeg_start_compress(&c, TRUE);
    const int comps = colour ? 3 : 1;
    while (c.next_scanline < c.image_height) {
        const uint8_t* s = src.Row(int(c.next_scanline));
        // Drops the bytes that are not coded: with bpp 4 and comps 3, pixel 2 moves from bytes 8
        // to 10 of s to bytes 6 to 8 of row.
        for (int x = 0; x < src.Width(); x++)
            for (int k = 0; k < comps; k++)
                row[size_t(x) * comps + k] = s[size_t(x) * bpp + k];
        JSAMPROW r = row.data();
        jpeg_write_scanlines(&c, &r, 1);
    }
    jpeg_finish_compress(&c);
    jpeg_destroy_compress(&c);
    return true;
}

// Decoding. The rows are collected as they decode and handed to the destination only at the end,
// so the size in a file's header never sizes an allocation before the pixels arrive; libjpeg's own
// working memory is capped.
struct Decoded {
    int width = 0, height = 0, bpp = 0;
    std::vector<uint8_t> pixels; // packed rows
};

bool DecodeFrom(const unsigned char* data, unsigned long size, Decoded& out, std::vector<uint8_t>& row) {
    jpeg_decompress_struct d;
    JumpErrors err;
    SetUpErrors(err);
    d.err = &err.mgr;
    if (setjmp(err.jump)) {
        jpeg_destroy_decompress(&d);
        return false;
    }
    jpeg_create_decompress(&d);
    // Can be set only after the create call, which makes the memory manager behind d.mem.
    d.mem->max_memory_to_use = kMaxJpegWorkMemory;
    jpeg_mem_src(&d, data, size);
    if (jpeg_read_header(&d, TRUE) != JPEG_HEADER_OK || (d.num_components != 1 && d.num_components != 3) ||
        d.jpeg_color_space == JCS_CMYK || d.jpeg_color_space == JCS_YCCK) {
        jpeg_destroy_decompress(&d);
        return false;
    }
    const bool grey = d.num_components == 1;
    // Has to come between reading the header, which sets a default output space, and starting the
    // decompression, which uses the chosen one.
    d.out_color_space = grey ? JCS_GRAYSCALE : JCS_RGB;
    jpeg_start_decompress(&d);
    const int bpp = grey ? 1 : 3;
    const size_t rowBytes = size_t(d.output_width) * size_t(bpp);
    // The product is taken in 64 bits and refused before a row is stored.
    if (int(d.output_components) != bpp || (long long)rowBytes * d.output_height > Snap::kMaxBytes) {
        jpeg_destroy_decompress(&d);
        return false;
    }
    row.resize(rowBytes);
    while (d.output_scanline < d.output_height) {
        JSAMPROW r = row.data();
        // Data that ends early makes libjpeg warn, which EmitMessage turns into a failure, so a
        // partly decoded picture never reaches Deliver.
        jpeg_read_scanlines(&d, &r, 1);
        out.pixels.insert(out.pixels.end(), row.begin(), row.end());
    }
    out.width = int(d.output_width);
    out.height = int(d.output_height);
    out.bpp = bpp;
    jpeg_finish_decompress(&d);
    jpeg_destroy_decompress(&d);
    return true;
}

// Hands the decoded rows to the destination; false when it refuses.
bool Deliver(const Decoded& px, jpeg_custom::PixelDest& dest) {
    Snap* image = nullptr;
    // An ErrorX thrown while the destination prepares its image counts as a refusal; other
    // exceptions pass through.
    try {
        image = dest.Begin(px.width, px.height, px.bpp);
    } catch (const ErrorX&) {
        return false;
    }
    // The copy below trusts the image to have exactly this shape, so a destination that offers
    // another one is refused.
    if (!image || image->Width() != px.width || image->Height() != px.height ||
        image->BytesPerPixel() != px.bpp)
        return false;
    const size_t rowBytes = size_t(px.width) * size_t(px.bpp);
    for (int y = 0; y < px.height; y++)
        std::memcpy(image->Row(y), px.pixels.data() + size_t(y) * rowBytes, rowBytes);
    return true;
}

} // namespace

namespace jpeg_custom {

// Taking the smaller of the requested and actual size keeps the coder inside the image; a smaller
// request codes its upper left part. The image must not be null.
SnapPixelSource::SnapPixelSource(const Snap* image, IPoint size)
    : snap_(image), w_(std::min(size.x, image->Width())), h_(std::min(size.y, image->Height())) {}

Snap* SnapPixelDest::Begin(int width, int height, int bytesPerPixel) {
    // An image that already has the right shape is filled in place. Otherwise the pixels go to
    // redirect_, and the image passed in keeps its size and content.
    if (out_ && out_->Width() == width && out_->Height() == height && out_->BytesPerPixel() == bytesPerPixel)
        return out_;
    redirect_.Resize(width, height, bytesPerPixel);
    return &redirect_;
}

bool write_jpeg_snap(VirtByteDest* dest, const PixelSource& source, int quality, bool optimize) {
    if (!dest || source.Width() <= 0 || source.Height() <= 0) return false;
    const int bpp = source.BytesPerPixel();
    if (bpp < 1 || bpp > 4) return false;
    std::vector<uint8_t> row(size_t(source.Width()) * (bpp >= 3 ? 3 : 1));
    unsigned char* out = nullptr;
    unsigned long outSize = 0;
    bool ok = EncodeInto(source, quality, optimize, row, &out, &outSize);
    // Write takes an int length, hence the limit. Finish is called only when all went well, so
    // after a failure a file sink leaves its target as it was.
    ok = ok && outSize <= (unsigned long)INT32_MAX && dest->Write(out, int(outSize));
    std::free(out);
    return ok && dest->Finish();
}

bool read_jpeg_snap(VirtByteSource* source, PixelDest& dest) {
    if (!source) return false;
    std::vector<uint8_t> data;
    for (;;) {
        size_t at = data.size();
        // Tested before each chunk: input of exactly 2^30 bytes still passes, and one byte more is
        // refused on the next round.
        if ((long long)at > kMaxJpegBytes) return false;
        data.resize(at + kReadChunk);
        int n = source->Read(data.data() + at, kReadChunk);
        // Cuts the buffer back to the bytes that arrived. A failed read looks the same as the end
        // of the input, and what came before it is still decoded.
        data.resize(at + size_t(std::max(n, 0)));
        if (n <= 0) break;
    }
    if (data.empty()) return false;
    Decoded px;
    std::vector<uint8_t> row;
    return DecodeFrom(data.data(), (unsigned long)data.size(), px, row) && Deliver(px, dest);
}

} // namespace jpeg_custom

bool write_jpeg_snap(Snap* image, strptr path, int quality, bool optimize) {
    // Checked before the sink is made, so an empty image creates no temporary file.
    if (!image || image->EmptyQ()) return false;
    FileByteDest file(path);
    if (!file.OpenQ()) return false;
    jpeg_custom::SnapPixelSource src(image, IPoint(image->Width(), image->Height()));
    return jpeg_custom::write_jpeg_snap(&file, src, quality, optimize);
}

} // namespace zel
