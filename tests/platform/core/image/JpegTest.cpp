// JPEG through libjpeg-turbo: round trips of 1, 3 and 4 bytes per pixel, every truncated prefix a
// failure, redirection of the decoder to the announced size; the memory buffer's growth and reads.

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>

#include "platform/core/image/ByteIO.h"
#include "platform/core/image/ImageFormat.h"
#include "platform/core/image/Jpeg.h"
#include "platform/core/image/SnapOps.h"

namespace zel {
namespace {

// Encodes synthetic images to JPEG in memory, decodes them again and measures the loss as PSNR,
// then covers damaged input, image files, the memory buffer and channel conversion. Smooth makes
// the picture and Encode turns it into a MemByteBuffer, which read_jpeg_snap reads into a
// SnapPixelDest wrapped around an output Snap. If that Snap does not fit the decoded image, the
// result is found through Redirected. The last two tests need no JPEG.
Snap Smooth(int w, int h, int bpp) {
    // The waves keep every value between 128 - 110 = 18 and 128 + 110 = 238, so the cast to a byte
    // never wraps and leaves no false edges.
    Snap s(w, h, bpp);
    for (int y = 0; y < h; y++)
        for (int x = 0; x < w; x++)
            for (int k = 0; k < bpp; k++)
                s.At(x, y)[k] = uint8_t(128 + 60 * std::sin(0.05 * x + k) + 50 * std::cos(0.07 * y - k));
    return s;
}

// PSNR over the first `channels` bytes of every pixel.
double Psnr(const Snap& a, const Snap& b, int channels) {
    double se = 0;
    long long n = 0;
    for (int y = 0; y < a.Height(); y++)
        for (int x = 0; x < a.Width(); x++)
            for (int k = 0; k < channels; k++, n++) {
                double d = double(a.At(x, y)[k]) - double(b.At(x, y)[k]);
                se += d * d;
            }
    // Equal images have no error to divide by, so they count as infinitely good. A mean squared
    // error of 1 gives about 48 dB.
    return se == 0 ? INFINITY : 10.0 * std::log10(255.0 * 255.0 / (se / double(n)));
}

MemByteBuffer Encode(const Snap& s, int quality) {
    MemByteBuffer buf;
    jpeg_custom::SnapPixelSource src(&s, IPoint(s.Width(), s.Height()));
    // ASSERT_TRUE returns without a value and cannot be used in a function that returns a buffer,
    // so a failed write is only recorded here.
    EXPECT_TRUE(jpeg_custom::write_jpeg_snap(&buf, src, quality, true));
    return buf;
}

// Bytes per pixel going in, bytes per pixel expected after decoding, and how many leading channels
// to compare. For {4, 3, 3} the fourth byte is lost and only the colours are compared.
struct JpegCase {
    int bpp, decodedBpp, channels;
};

class JpegRoundTripTest : public ::testing::TestWithParam<JpegCase> {};

TEST_P(JpegRoundTripTest, DecodesAboveThePsnrBound) {
    const JpegCase& c = GetParam();
    // Neither 97 nor 61 is a multiple of the 8-pixel JPEG block, so the right and bottom edges are
    // partial blocks.
    Snap in = Smooth(97, 61, c.bpp);
    MemByteBuffer buf = Encode(in, 90);
    Snap out;
    jpeg_custom::SnapPixelDest dest(&out);
    ASSERT_TRUE(jpeg_custom::read_jpeg_snap(&buf, dest));
    // out starts empty and cannot take the pixels, so the decoded image has to be fetched from
    // dest.
    Snap* got = dest.Redirected();
    ASSERT_NE(got, nullptr);
    EXPECT_EQ(got->Width(), 97);
    EXPECT_EQ(got->BytesPerPixel(), c.decodedBpp);
    // Measured about 40 dB at quality 90 on this image; the alpha of 4 bytes per pixel is dropped.
    EXPECT_GT(Psnr(in, *got, c.channels), 34.0);
}

INSTANTIATE_TEST_SUITE_P(Pixels, JpegRoundTripTest,
                         ::testing::Values(JpegCase{1, 1, 1}, JpegCase{3, 3, 3}, JpegCase{4, 3, 3}),
                         [](const ::testing::TestParamInfo<JpegCase>& p) {
                             return std::to_string(p.param.bpp) + "BytesPerPixel";
                         });

TEST(Jpeg, DecodesStraightIntoAnImageOfTheAnnouncedSize) {
    Snap in = Smooth(16, 8, 3);
    MemByteBuffer buf = Encode(in, 80);
    Snap out(16, 8, 3);
    jpeg_custom::SnapPixelDest dest(&out);
    ASSERT_TRUE(jpeg_custom::read_jpeg_snap(&buf, dest));
    // Null means no other image was needed: size and bytes per pixel matched, and the pixels are
    // in out itself.
    EXPECT_EQ(dest.Redirected(), nullptr);
    EXPECT_GT(Psnr(in, out, 3), 30.0);
}

TEST(Jpeg, EveryTruncatedPrefixFails) {
    Snap in = Smooth(24, 16, 3);
    MemByteBuffer full = Encode(in, 75);
    // Runs from the empty stream up to one byte short of the whole, where only the end marker is
    // damaged; even that must be reported as a failure.
    for (int n = 0; n < full.Length(); n++) {
        MemByteBuffer prefix(full.Data(), n);
        Snap out;
        jpeg_custom::SnapPixelDest dest(&out);
        EXPECT_FALSE(jpeg_custom::read_jpeg_snap(&prefix, dest)) << n << " of " << full.Length();
    }
}

TEST(Jpeg, GarbageFails) {
    const uint8_t junk[] = {0xFF, 0xD8, 0xFF, 0x00, 1, 2, 3};
    MemByteBuffer buf(junk, sizeof junk);
    Snap out;
    jpeg_custom::SnapPixelDest dest(&out);
    EXPECT_FALSE(jpeg_custom::read_jpeg_snap(&buf, dest));
    MemByteBuffer none;
    EXPECT_FALSE(jpeg_custom::read_jpeg_snap(&none, dest));
}

TEST(Jpeg, ReadImageAndWriteByExtension) {
    // The process id keeps test processes running side by side off each other's file, and the
    // upper-case extension checks that its case is ignored.
    const std::string path = ::testing::TempDir() + "orv-jpeg-" + std::to_string(::getpid()) + ".JPG";
    Snap in = Smooth(33, 20, 1);
    ASSERT_TRUE(WriteImage(path, &in, 95, false));
    std::unique_ptr<Snap> out(ReadImage(path));
    ASSERT_NE(out, nullptr);
    EXPECT_EQ(out->BytesPerPixel(), 1);
    EXPECT_GT(Psnr(in, *out, 1), 35.0);
    std::remove(path.c_str());
    // The same path read well a moment ago, so null here comes from the file being gone.
    EXPECT_EQ(ReadImage(path), nullptr);
    EXPECT_EQ(ReadImage("x.unknown"), nullptr);
}

TEST(MemByteBuffer, GrowsToTwiceTheCapacityOrTheNeedAndReadsWhatIsLeft) {
    MemByteBuffer b;
    uint8_t data[100] = {};
    ASSERT_TRUE(b.Write(data, 10));
    EXPECT_EQ(b.Capacity(), 10);
    ASSERT_TRUE(b.Write(data, 1));
    EXPECT_EQ(b.Capacity(), 20);
    // 11 bytes are held and 50 more make 61; twice the capacity would be only 40, so the need
    // wins.
    ASSERT_TRUE(b.Write(data, 50));
    EXPECT_EQ(b.Capacity(), 61);
    uint8_t out[100];
    EXPECT_EQ(b.Read(out, 60), 60);
    // Reads continue where the last one stopped: 61 bytes were written, so one is left, and then
    // none.
    EXPECT_EQ(b.Read(out, 60), 1);
    EXPECT_EQ(b.Read(out, 60), 0);
    EXPECT_TRUE(b.Finish());
}

TEST(SnapOps, ResampleKeepsAConstantAndConvertsChannels) {
    Snap grey(3, 3, 1);
    for (int i = 0; i < 9; i++)
        grey.Pixels()[i] = 77;
    Snap big(7, 5, 3);
    Resample(grey, big);
    for (size_t i = 0; i < big.Bytes(); i++)
        EXPECT_EQ(big.Pixels()[i], 77);
    Snap rgba(1, 1, 4);
    rgba.Pixels()[0] = 30, rgba.Pixels()[1] = 60, rgba.Pixels()[2] = 90, rgba.Pixels()[3] = 200;
    Snap g(1, 1, 1);
    // The average is (30 + 60 + 90) / 3 = 60. With the flag set, the alpha byte 200 is copied
    // instead and the metric plays no part.
    CopySnapChannel(rgba, false, g, COLOR_METRIC_AVERAGE);
    EXPECT_EQ(g.Pixels()[0], 60);
    CopySnapChannel(rgba, true, g, COLOR_METRIC_LUMA);
    EXPECT_EQ(g.Pixels()[0], 200);
    Snap mixed(1, 1, 2);
    // g still holds 200 from the copy above, and the alpha of rgba is 200 too, so both channels of
    // mixed expect the same value.
    MixSnap(g, false, rgba, true, mixed, COLOR_METRIC_LUMA);
    EXPECT_EQ(mixed.Pixels()[0], 200);
    EXPECT_EQ(mixed.Pixels()[1], 200);
    MixSnap(rgba, false, g, false, mixed, COLOR_METRIC_LUMA);
    // 0.299 x 30 + 0.587 x 60 + 0.114 x 90 = 54.45.
    EXPECT_EQ(mixed.Pixels()[0], 54);
}

} // namespace
} // namespace zel
