#pragma once
// Generated test images and the peak signal-to-noise ratio between two images.

#include <cmath>
#include <cstdint>
#include <cstring>
#include <vector>

#include "platform/core/image/ByteIO.h"
#include "platform/core/mesh/Snap.h"

namespace zel {

// A smooth image (gradients and a slow wave per channel), the same for the same arguments.
inline Snap SmoothImage(int w, int h, int bpp, int rowBytes = Snap::kPackedRows) {
    Snap s(w, h, bpp, rowBytes);
    for (int y = 0; y < h; y++)
        for (int x = 0; x < w; x++)
            for (int k = 0; k < bpp; k++) {
                double v = 128 + 60 * std::sin(0.05 * x + 0.9 * k) + 50 * std::cos(0.07 * y - 0.4 * k);
                s.At(x, y)[k] = uint8_t(std::lround(std::fmin(255.0, std::fmax(0.0, v))));
            }
    return s;
}

// A detailed image: the smooth image plus fixed pseudo-random noise of +-40, so that every coding rate
// still has detail to spend its bytes on.
inline Snap DetailedImage(int w, int h, int bpp) {
    Snap s = SmoothImage(w, h, bpp);
    uint32_t r = 12345;
    for (int y = 0; y < h; y++)
        for (int i = 0; i < s.PackedRowBytes(); i++) {
            r = r * 1664525u + 1013904223u;
            int v = s.Row(y)[i] + int(r >> 24) % 81 - 40;
            s.Row(y)[i] = uint8_t(v < 0 ? 0 : (v > 255 ? 255 : v));
        }
    return s;
}

// PSNR in dB over every byte of the two images' pixels (infinity when equal).
inline double Psnr(const Snap& a, const Snap& b) {
    double se = 0;
    long long n = 0;
    for (int y = 0; y < a.Height(); y++)
        for (int i = 0; i < a.PackedRowBytes(); i++, n++) {
            double d = double(a.Row(y)[i]) - double(b.Row(y)[i]);
            se += d * d;
        }
    if (se == 0) return INFINITY;
    return 10.0 * std::log10(255.0 * 255.0 / (se / double(n)));
}

// A sink that fails its k-th write (0-based; -1 never) or its Finish.
class FailingDest : public VirtByteDest {
public:
    FailingDest(int failAt, bool failFinish) : failAt_(failAt), failFinish_(failFinish) {}
    bool Write(const void*, int) override { return writes_++ != failAt_; }
    bool Finish() override { return !failFinish_; }
    int Writes() const { return writes_; }

private:
    int failAt_;
    bool failFinish_;
    int writes_ = 0;
};

// A source over bytes that counts the bytes handed out.
class CountingSource : public VirtByteSource {
public:
    explicit CountingSource(std::vector<uint8_t> bytes) : bytes_(std::move(bytes)) {}
    int Read(void* data, int length) override {
        int n = int(std::min<size_t>(size_t(length), bytes_.size() - pos_));
        if (n <= 0) return 0;
        std::memcpy(data, bytes_.data() + pos_, size_t(n));
        pos_ += size_t(n);
        return n;
    }
    size_t Pos() const { return pos_; }

private:
    std::vector<uint8_t> bytes_;
    size_t pos_ = 0;
};

} // namespace zel
