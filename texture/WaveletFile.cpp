/*
 * Codes an image into bands and back, and stores the bands as a little-endian stream. Compress
 * fills them with a coder made by writer_ and Write puts them out; Read refills them and
 * Decompress turns them into pixels. The size, the word flag, bpp1_ and bpp2_ are shared by all
 * these steps, and the decoder is handed the stored values again. So set the quality before
 * Compress, and do not change it between coding and writing or decoding. The stream helpers throw
 * ErrorX, which Write and Read catch and return.
 */
#include "texture/WaveletFile.h"

#include <cfloat>
#include <cmath>
#include <cstring>
#include <memory>

namespace zel {

namespace {

constexpr int kBitsPerByte = 8;
constexpr float kMinQuality = 0.0f, kMaxQuality = 100.0f;
constexpr float kQualityScale = 0.08f, kKst3QualityScale = 0.01f, kSecondValueShare = 0.1f;
// The quality curve: (quality, y) points.
constexpr float kCurveX[3] = {0.0f, 40.0f, 100.0f};
constexpr float kCurveY[3] = {0.0f, 9.0f, 45.0f};
constexpr int kCurvePoints = 3;

const char* const kErrIncompatible = "File has incompatible version";
const char* const kErrBadValue = "Bad value read from file";
const char* const kErrRead = "Error reading from file";
const char* const kErrWrite = "Error writing to file";
const char* const kErrWriteEnd = "Error writing to file (at the very end)";

// Finds the curve segment by bisection, then interpolates. For x = 70 the search ends with low =
// 1, giving 9 + 36 * 30 / 60 = 27. SetQualityScaled clamps x first, so the first segment never has
// to extend below 0.
float CurveAt(float x) {
    int low = 0, high = kCurvePoints;
    while (high > low + 1) {
        int middle = (low + high) / 2;
        if (x < kCurveX[middle])
            high = middle;
        else
            low = middle;
    }
    // At x = 100 low is the last point and no segment follows it, so reading low + 1 would run
    // past the arrays.
    if (low == kCurvePoints - 1) return kCurveY[kCurvePoints - 1];
    float dx = kCurveX[low + 1] - kCurveX[low];
    // The tiny term, with the sign of dx, keeps the divisor from being zero should two points
    // share an x; at the present widths of 40 and 60 it is lost in rounding.
    float e = std::copysign(FLT_MIN, dx);
    return kCurveY[low] + (kCurveY[low + 1] - kCurveY[low]) * (x - kCurveX[low]) / (dx + e);
}

// ---- Little-endian values on a sink or a source, one call each ----

void Put(VirtByteDest* d, const void* p, int n) {
    if (!d->Write(p, n)) throw ErrorX(kErrWrite);
}
void PutU32(VirtByteDest* d, uint32_t v) {
    // The bytes are shifted out one by one, so the file is the same whatever the byte order of the
    // machine: 1 becomes 01 00 00 00.
    unsigned char b[4] = {uint8_t(v), uint8_t(v >> 8), uint8_t(v >> 16), uint8_t(v >> 24)};
    Put(d, b, 4);
}
void PutI32(VirtByteDest* d, int32_t v) {
    PutU32(d, uint32_t(v));
}
void PutF32(VirtByteDest* d, float f) {
    uint32_t u;
    // The bit pattern is copied, since reading a float through an integer pointer is undefined in
    // C++; 8.0f is 0x41000000 and is stored as 00 00 00 41.
    std::memcpy(&u, &f, 4);
    PutU32(d, u);
}

// A read counts only when it delivers every byte asked for: a short read is a truncated file.
void Get(VirtByteSource* s, void* p, int n) {
    if (s->Read(p, n) != n) throw ErrorX(kErrRead);
}
uint32_t GetU32(VirtByteSource* s) {
    unsigned char b[4];
    Get(s, b, 4);
    // Each byte is widened to unsigned before the shift; as a plain int, a top byte of 128 or more
    // would be shifted into the sign bit.
    return uint32_t(b[0]) | uint32_t(b[1]) << 8 | uint32_t(b[2]) << 16 | uint32_t(b[3]) << 24;
}
int32_t GetI32(VirtByteSource* s) {
    return int32_t(GetU32(s));
}
float GetF32(VirtByteSource* s) {
    uint32_t u = GetU32(s);
    float f;
    std::memcpy(&f, &u, 4);
    return f;
}

// A coder made by a factory, released on every exit.
struct CoderHolder {
    WVCoder* coder = nullptr;
    explicit CoderHolder(WVCoderFactory factory) {
        // A null factory leaves the coder null, which UsableQ reports; callers must ask it before
        // they reach through the table.
        if (factory) factory(&coder);
    }
    ~CoderHolder() {
        if (coder && coder->table && coder->table->Release) coder->table->Release(coder);
    }
    CoderHolder(const CoderHolder&) = delete;
    CoderHolder& operator=(const CoderHolder&) = delete;
    bool UsableQ() const { return coder && coder->table && coder->table->Code; }
};

// The descriptor borrows the pixels, so the image must outlive the coder call. Depth is given in
// bits: 3 bytes per pixel become 24.
WVImage DescriptorOf(Snap* image) {
    return WVImage{image->Width(), image->Height(), image->RowBytes(), image->BytesPerPixel() * kBitsPerByte,
                   image->Pixels()};
}

} // namespace

WaveletFile::WaveletFile() = default;

// Drops only the bands; the size, the word flag, bpp1_ and bpp2_ keep their values.
void WaveletFile::Flush() {
    bands_.Empty();
}

void WaveletFile::SetBitsPerPixel(float a, float b) {
    bpp1_ = a;
    bpp2_ = b;
}

void WaveletFile::SetQualityScaled(int q, float scale) {
    float x = float(q);
    if (x < kMinQuality) x = kMinQuality;
    if (x > kMaxQuality) x = kMaxQuality;
    // Quality 20 lies on the first segment at 4.5, so SetQuality gives 0.36 and a second value of
    // 0.036, while SetKST3LikeQuality gives 0.045 and 0.0045.
    bpp1_ = CurveAt(x) * scale;
    bpp2_ = bpp1_ * kSecondValueShare;
}

void WaveletFile::SetQuality(int q) {
    SetQualityScaled(q, kQualityScale);
}

void WaveletFile::SetKST3LikeQuality(int q) {
    SetQualityScaled(q, kKst3QualityScale);
}

bool WaveletFile::Compress(Snap* image, bool words) {
    bands_.Empty();
    words_ = words;
    if (!image) return false;
    width_ = image->Width();
    height_ = image->Height();
    const int bands = image->BytesPerPixel();
    if (image->EmptyQ() || bands > kMaxBands) return false;
    CoderHolder c(writer_.CreateWVCompressor);
    if (!c.UsableQ()) return false;
    WVImage desc = DescriptorOf(image);
    WVByteBlock bytes[kMaxBands] = {};
    WVWordBlock wordBlocks[kMaxBands] = {};
    // The second value serves both the second and the third entry. Decompress builds the same
    // array.
    const float bpp[3] = {bpp1_, bpp2_, bpp2_};
    if (!c.coder->table->Code(c.coder, &desc, bytes, wordBlocks, bpp, words)) return false;
    for (int i = 0; i < bands; i++) {
        if (!bytes[i].data || bytes[i].length <= 0) {
            // One missing or empty block discards the bands already copied, so a failed call never
            // leaves a partial set.
            bands_.Empty();
            return false;
        }
        Band& b = bands_.Add(Band());
        b.bytes.SetCount(bytes[i].length);
        // The blocks are copied because the holder releases the coder when this function returns.
        std::memcpy(b.bytes.Items(), bytes[i].data, size_t(bytes[i].length));
        if (wordBlocks[i].words && wordBlocks[i].count > 0) {
            b.words.SetCount(wordBlocks[i].count);
            std::memcpy(b.words.Items(), wordBlocks[i].words, sizeof(int32_t) * size_t(wordBlocks[i].count));
        }
    }
    return true;
}

bool WaveletFile::Decompress(Snap* image) {
    const int bands = bands_.Count();
    if (!image || bands < 1 || bands > kMaxBands || image->Width() != width_ || image->Height() != height_ ||
        image->BytesPerPixel() != bands || image->EmptyQ())
        return false;
    CoderHolder c(writer_.CreateWVDecompressor);
    if (!c.UsableQ()) return false;
    WVByteBlock bytes[kMaxBands] = {};
    WVWordBlock wordBlocks[kMaxBands] = {};
    for (int i = 0; i < bands; i++) {
        // The blocks point straight into the bands, so bands_ must not change until the coder has
        // returned.
        bytes[i] = WVByteBlock{bands_[i].bytes.Items(), bands_[i].bytes.Count()};
        wordBlocks[i] =
            WVWordBlock{reinterpret_cast<int32_t*>(bands_[i].words.Items()), bands_[i].words.Count()};
    }
    const float bpp[3] = {bpp1_, bpp2_, bpp2_};
    // The coder writes into a copy, so that a refused band leaves the image as it was.
    Snap work(image->Width(), image->Height(), image->BytesPerPixel(), image->RowBytes());
    WVImage workDesc = DescriptorOf(&work);
    if (!c.coder->table->Code(c.coder, &workDesc, bytes, wordBlocks, bpp, words_)) return false;
    *image = std::move(work);
    return true;
}

Snap* WaveletFile::Decompress() {
    const int bands = bands_.Count();
    if (bands < 1 || bands > kMaxBands || width_ <= 0 || height_ <= 0 ||
        (long long)width_ * height_ * bands > kMaxImageBytes)
        return nullptr;
    // The unique_ptr frees the new image when decoding fails; ownership passes to the caller only
    // at release().
    auto image = std::make_unique<Snap>(width_, height_, bands);
    if (!Decompress(image.get())) return nullptr;
    return image.release();
}

// The field order must match Read exactly. The header takes 29 bytes: six 4-byte values, the flag
// byte and the band count. A band adds 8 bytes plus its coded bytes, so one band of 10 bytes
// without words makes a 47-byte file.
ErrorX WaveletFile::Write(VirtByteDest* dest) {
    try {
        if (!dest) throw ErrorX(kErrWrite);
        PutI32(dest, version_);
        PutF32(dest, bpp1_);
        PutF32(dest, bpp2_);
        PutI32(dest, reserved_);
        PutI32(dest, width_);
        PutI32(dest, height_);
        const unsigned char flag = words_ ? 1 : 0;
        Put(dest, &flag, 1);
        PutI32(dest, bands_.Count());
        for (const Band& b : bands_) {
            PutI32(dest, b.word);
            PutI32(dest, b.bytes.Count());
            for (unsigned char byte : b.bytes)
                Put(dest, &byte, 1);
            // The word count is written only when the flag is set, and then even for an empty
            // list, because Read decides by the same flag whether to expect it.
            if (words_) {
                PutI32(dest, b.words.Count());
                for (int w : b.words)
                    PutI32(dest, w);
            }
        }
        if (!dest->Finish()) throw ErrorX(kErrWriteEnd);
    } catch (const ErrorX& e) {
        return e;
    }
    return ErrorX();
}

ErrorX WaveletFile::Read(VirtByteSource* source) {
    bands_.Empty();
    try {
        if (!source) throw ErrorX(kErrRead);
        // The version is checked before anything else is read, so another layout is refused before
        // its fields are taken over.
        if (GetI32(source) != version_) throw ErrorX(kErrIncompatible);
        bpp1_ = GetF32(source);
        bpp2_ = GetF32(source);
        reserved_ = GetI32(source);
        width_ = GetI32(source);
        height_ = GetI32(source);
        unsigned char flag = 0;
        Get(source, &flag, 1);
        if (flag > 1) throw ErrorX(kErrBadValue);
        words_ = flag == 1;
        const int32_t count = GetI32(source);
        // Zero bands or a zero size pass here; Decompress is what turns them down.
        if (count < 0 || count > kMaxBands || width_ < 0 || height_ < 0 ||
            (long long)width_ * height_ * count > kMaxImageBytes)
            throw ErrorX(kErrBadValue);
        for (int i = 0; i < count; i++) {
            // The band joins the list before it is filled, so a read that fails midway leaves it
            // there partly filled.
            Band& b = bands_.Add(Band());
            b.word = GetI32(source);
            const int32_t n = GetI32(source);
            if (n < 0) throw ErrorX(kErrBadValue);
            // The bytes grow as they arrive: a count alone never sizes the array.
            for (int k = 0; k < n; k++) {
                unsigned char byte;
                Get(source, &byte, 1);
                b.bytes.Add(byte);
            }
            if (words_) {
                const int32_t m = GetI32(source);
                if (m < 0) throw ErrorX(kErrBadValue);
                for (int k = 0; k < m; k++)
                    b.words.Add(GetI32(source));
            }
        }
    } catch (const ErrorX& e) {
        return e;
    }
    return ErrorX();
}

} // namespace zel
