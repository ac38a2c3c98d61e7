// The wavelet container: frozen header and band bytes, the quality table, every error text, every
// truncated prefix, round trips through the writer module's coder, and the ".mxn" image format.

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "platform/core/Subsystem.h"
#include "platform/core/image/ImageFormat.h"
#include "tests/support/ScopedSettings.h"
#include "tests/texture/ImageTestUtil.h"
#include "texture/WaveletFile.h"
#include "texture/WaveletImageFormat.h"

namespace zel {
namespace {

using Bytes = std::vector<uint8_t>;

// The low byte goes first whatever the machine's own order: 0x01020304 becomes 04 03 02 01.
void U32(Bytes& b, uint32_t v) {
    for (int i = 0; i < 4; i++)
        b.push_back(uint8_t(v >> (8 * i)));
}

// A file by hand: bpp 1.5 (0x3FC00000) and 0.25 (0x3E800000), reserved 7, 3 x 2, two bands: {word 9,
// bytes AA BB, words {0x01020304}} and {word 0, no bytes, no words}.
Bytes HandFile(bool words) {
    Bytes b;
    // Offsets that later tests rely on: version 0, the two rates 4 and 8, reserved 12, width 16,
    // height 20, word flag 24, band count 25. The first band starts at 29 with its word, then
    // comes its byte count at 33, its bytes at 37 and, with the flag set, its word count at 39.
    U32(b, 1);
    U32(b, 0x3FC00000);
    U32(b, 0x3E800000);
    U32(b, 7);
    U32(b, 3);
    U32(b, 2);
    b.push_back(words ? 1 : 0);
    U32(b, 2);
    U32(b, 9);
    U32(b, 2);
    b.push_back(0xAA);
    b.push_back(0xBB);
    // With the flag clear the word count itself is absent, not written as 0, so the flag decides
    // the layout of each band.
    if (words) {
        U32(b, 1);
        U32(b, 0x01020304);
    }
    U32(b, 0);
    U32(b, 0);
    if (words) U32(b, 0);
    return b;
}

Bytes Written(WaveletFile& f) {
    MemByteBuffer buf;
    EXPECT_TRUE(f.Write(&buf).EmptyQ());
    return Bytes(buf.Data(), buf.Data() + buf.Length());
}

ErrorX ReadBytes(WaveletFile& f, const Bytes& b) {
    CountingSource src(b);
    return f.Read(&src);
}

class WaveletHandFileTest : public ::testing::TestWithParam<bool> {};

TEST_P(WaveletHandFileTest, ReadsFieldsAndWritesTheSameBytes) {
    const bool words = GetParam();
    const Bytes file = HandFile(words);
    // The header takes 6 * 4 + 1 + 4 = 29 bytes. With words the bands add 18 and 12, which makes
    // 59; without them 10 and 8, which makes 47.
    EXPECT_EQ(file.size(), words ? 29u + (8 + 2 + 4 + 4) + (8 + 4) : 29u + (8 + 2) + 8);
    WaveletFile f;
    ASSERT_TRUE(ReadBytes(f, file).EmptyQ());
    EXPECT_EQ(f.BitsPerPixel1(), 1.5f);
    EXPECT_EQ(f.BitsPerPixel2(), 0.25f);
    EXPECT_EQ(f.Reserved(), 7);
    EXPECT_EQ(f.Width(), 3);
    EXPECT_EQ(f.Height(), 2);
    EXPECT_EQ(f.WordsQ(), words);
    ASSERT_EQ(f.NumBands(), 2);
    EXPECT_EQ(f.GetBand(0).word, 9);
    ASSERT_EQ(f.GetBand(0).bytes.Count(), 2);
    EXPECT_EQ(f.GetBand(0).bytes[1], 0xBB);
    EXPECT_EQ(f.GetBand(0).words.Count(), words ? 1 : 0);
    EXPECT_EQ(Written(f), file);
}

INSTANTIATE_TEST_SUITE_P(Words, WaveletHandFileTest, ::testing::Bool(),
                         [](const ::testing::TestParamInfo<bool>& p) {
                             return std::string(p.param ? "WithWords" : "WithoutWords");
                         });

TEST(WaveletFile, NewContainerHeaderIs29Bytes) {
    WaveletFile f;
    // The negative rate is stored as given; with the low byte first its 0xBF800000 becomes 0, 0,
    // 0x80, 0xBF.
    f.SetBitsPerPixel(2.0f, -1.0f);
    // 1, 2.0f, -1.0f, 0, 0, 0, flag 0, 0 bands.
    const Bytes want = {1, 0, 0, 0, 0, 0, 0, 0x40, 0, 0, 0x80, 0xBF, 0, 0, 0,
                        0, 0, 0, 0, 0, 0, 0, 0,    0, 0, 0,    0,    0, 0};
    EXPECT_EQ(Written(f), want);
}

struct QualityCase {
    const char* name;
    int q;
    float y; // the curve's value
};

class WaveletQualityTest : public ::testing::TestWithParam<QualityCase> {};

// The first rate is the curve value times a scale, 0.08 or 0.01, and the second is a tenth of it.
// For quality 70 the curve gives 9 + 30 * 36 / 60 = 27, so the rates are 27 * 0.08 = 2.16 and
// 0.216.
TEST_P(WaveletQualityTest, BothScales) {
    const QualityCase& c = GetParam();
    WaveletFile f;
    f.SetQuality(c.q);
    EXPECT_FLOAT_EQ(f.BitsPerPixel1(), c.y * 0.08f);
    EXPECT_FLOAT_EQ(f.BitsPerPixel2(), c.y * 0.08f * 0.1f);
    f.SetKST3LikeQuality(c.q);
    EXPECT_FLOAT_EQ(f.BitsPerPixel1(), c.y * 0.01f);
    EXPECT_FLOAT_EQ(f.BitsPerPixel2(), c.y * 0.01f * 0.1f);
}

// y through (0, 0), (40, 9), (100, 45): quality 40 gives 0.72 / 0.072 and 0.09 / 0.009, 100 gives 3.6
// / 0.36 and 0.45 / 0.045; -10 counts as 0 and 250 as 100; 70 lies halfway on the second segment.
INSTANTIATE_TEST_SUITE_P(Table, WaveletQualityTest,
                         ::testing::Values(QualityCase{"Minus10", -10, 0.0f}, QualityCase{"Zero", 0, 0.0f},
                                           QualityCase{"Twenty", 20, 4.5f}, QualityCase{"Forty", 40, 9.0f},
                                           QualityCase{"Seventy", 70, 27.0f},
                                           QualityCase{"Hundred", 100, 45.0f},
                                           QualityCase{"TwoFifty", 250, 45.0f}),
                         [](const ::testing::TestParamInfo<QualityCase>& p) {
                             return std::string(p.param.name);
                         });

TEST(WaveletFile, QualityFortyExactly) {
    WaveletFile f;
    f.SetQuality(40);
    EXPECT_FLOAT_EQ(f.BitsPerPixel1(), 0.72f);
    EXPECT_FLOAT_EQ(f.BitsPerPixel2(), 0.072f);
    f.SetKST3LikeQuality(100);
    EXPECT_FLOAT_EQ(f.BitsPerPixel1(), 0.45f);
    EXPECT_FLOAT_EQ(f.BitsPerPixel2(), 0.045f);
}

// One change to the hand file with words: value overwrites width bytes at offset, low byte first,
// and the other bytes stay valid, so the error comes from that field.
struct BadFileCase {
    const char* name;
    size_t offset; // where the value goes
    uint32_t value;
    int width; // bytes of the value (1 or 4)
    const char* error;
};

class WaveletBadFileTest : public ::testing::TestWithParam<BadFileCase> {};

TEST_P(WaveletBadFileTest, GivesItsError) {
    const BadFileCase& c = GetParam();
    Bytes b = HandFile(true);
    for (int i = 0; i < c.width; i++)
        b[c.offset + size_t(i)] = uint8_t(c.value >> (8 * i));
    WaveletFile f;
    EXPECT_EQ(ReadBytes(f, b).GetMessage().str(), c.error);
}

// Counts and sizes are read as signed, so 0xfffffffe is a width of -2 and is refused. Five bands
// are one too many, as a pixel has up to 4 bytes. A byte count of 0x7fffffff is not bad in itself;
// reading then runs out of data, hence the other error text.
INSTANTIATE_TEST_SUITE_P(
    Errors, WaveletBadFileTest,
    ::testing::Values(BadFileCase{"Version2", 0, 2, 4, "File has incompatible version"},
                      BadFileCase{"FlagTwo", 24, 2, 1, "Bad value read from file"},
                      BadFileCase{"FiveBands", 25, 5, 4, "Bad value read from file"},
                      BadFileCase{"NegativeBands", 25, 0xffffffff, 4, "Bad value read from file"},
                      BadFileCase{"NegativeWidth", 16, 0xfffffffe, 4, "Bad value read from file"},
                      BadFileCase{"HugeImage", 16, 0x7fffffff, 4, "Bad value read from file"},
                      BadFileCase{"NegativeByteCount", 33, 0x80000000, 4, "Bad value read from file"},
                      BadFileCase{"HugeByteCount", 33, 0x7fffffff, 4, "Error reading from file"},
                      BadFileCase{"NegativeWordCount", 39, 0xffffffff, 4, "Bad value read from file"}),
    [](const ::testing::TestParamInfo<BadFileCase>& p) { return std::string(p.param.name); });

TEST(WaveletFile, IncompatibleVersionReadsNothingMore) {
    Bytes b = HandFile(false);
    b[0] = 2;
    CountingSource src(b);
    WaveletFile f;
    EXPECT_EQ(f.Read(&src).GetMessage().str(), "File has incompatible version");
    // The version is checked before the next field is read, so just its 4 bytes are consumed and
    // an unknown layout is not interpreted.
    EXPECT_EQ(src.Pos(), 4u);
}

TEST(WaveletFile, EveryTruncatedPrefixIsAReadErrorKeepingWhatWasRead) {
    const Bytes full = HandFile(true);
    const size_t firstBandEnd = 29 + 8 + 2 + 4 + 4;
    for (size_t n = 0; n < full.size(); n++) {
        WaveletFile f;
        Bytes prefix(full.begin(), full.begin() + long(n));
        EXPECT_EQ(ReadBytes(f, prefix).GetMessage().str(), "Error reading from file") << n;
        // The first band ends at byte 47 of 59. From there on a failed read still leaves it in the
        // object, so after an error a caller may find part of a file.
        if (n >= firstBandEnd) {
            ASSERT_GE(f.NumBands(), 1) << n;
            EXPECT_EQ(f.GetBand(0).bytes.Count(), 2) << n;
        }
    }
}

TEST(WaveletFile, SinkFailuresGiveTheWriteErrors) {
    WaveletFile f;
    ASSERT_TRUE(ReadBytes(f, HandFile(true)).EmptyQ());
    // The sink fails at the call with index k: 0 is the version, 7 the band count and 12 the word
    // count of the first band. A total of k + 1 calls shows that writing stops at the first
    // failure.
    for (int k : {0, 7, 12}) {
        FailingDest d(k, false);
        EXPECT_EQ(f.Write(&d).GetMessage().str(), "Error writing to file") << k;
        EXPECT_EQ(d.Writes(), k + 1);
    }
    // With -1 no single write fails; the sink reports its failure at the end, which has an error
    // text of its own.
    FailingDest end(-1, true);
    EXPECT_EQ(f.Write(&end).GetMessage().str(), "Error writing to file (at the very end)");
    // Every value goes in a call of its own: 8 header values, then per band 2 + n (+ 1 + m).
    EXPECT_EQ(end.Writes(), 8 + (2 + 2 + 1 + 1) + (2 + 0 + 1 + 0));
}

struct RoundTripCase {
    int w, h, bpp, quality;
};

// Test names may hold letters, digits and underscores, so the sizes are joined with x, as in
// 301x199x3Q40.
std::string RoundTripName(const ::testing::TestParamInfo<RoundTripCase>& p) {
    return std::to_string(p.param.w) + "x" + std::to_string(p.param.h) + "x" + std::to_string(p.param.bpp) +
           "Q" + std::to_string(p.param.quality);
}

class WaveletRoundTripTest : public ::testing::TestWithParam<RoundTripCase> {};

TEST_P(WaveletRoundTripTest, CodesEveryBandAndDecodesAboveThePsnrBound) {
    const RoundTripCase& c = GetParam();
    Snap in = SmoothImage(c.w, c.h, c.bpp, Snap::kDefaultRows);
    WaveletFile f;
    f.SetQuality(c.quality);
    ASSERT_TRUE(f.Compress(&in, true));
    // Each byte of a pixel is coded as a band of its own, so a 4-byte image gives 4 bands.
    ASSERT_EQ(f.NumBands(), c.bpp);
    MemByteBuffer buf;
    ASSERT_TRUE(f.Write(&buf).EmptyQ());
    WaveletFile g;
    ASSERT_TRUE(g.Read(&buf).EmptyQ());
    std::unique_ptr<Snap> out(g.Decompress());
    ASSERT_NE(out, nullptr);
    ASSERT_EQ(out->Width(), c.w);
    ASSERT_EQ(out->Height(), c.h);
    ASSERT_EQ(out->BytesPerPixel(), c.bpp);
    // Bounds below what these smooth images measured (56 to 61 dB; the tiny ones decode exactly),
    // with a margin: quality 10 codes at 0.18 bits per sample, 40 at 0.72, 100 at 3.6.
    const double bound = c.quality >= 100 ? 50.0 : (c.quality >= 40 ? 45.0 : 40.0);
    // An exact decode gives an infinite value, which passes as well.
    EXPECT_GT(Psnr(in, *out), bound);
}

// 301 and 199 are odd, so halving them for a wavelet leaves uneven parts, and a 1 x 1 image cannot
// be halved at all.
INSTANTIATE_TEST_SUITE_P(Sizes, WaveletRoundTripTest,
                         ::testing::Values(RoundTripCase{1, 1, 1, 100}, RoundTripCase{2, 3, 2, 100},
                                           RoundTripCase{17, 5, 3, 40}, RoundTripCase{64, 64, 4, 40},
                                           RoundTripCase{301, 199, 1, 10}, RoundTripCase{301, 199, 3, 40},
                                           RoundTripCase{301, 199, 4, 100}),
                         RoundTripName);

TEST(WaveletFile, BytesRiseWithQuality) {
    // Detail gives the coder something to spend a higher rate on. Quality 1 already has to give
    // more than 0 bytes, and each step more than the last.
    Snap in = DetailedImage(301, 199, 3);
    int last = 0;
    for (int q : {1, 10, 40, 70, 100}) {
        WaveletFile f;
        f.SetQuality(q);
        ASSERT_TRUE(f.Compress(&in, false));
        MemByteBuffer buf;
        ASSERT_TRUE(f.Write(&buf).EmptyQ());
        EXPECT_GT(buf.Length(), last) << q;
        last = buf.Length();
    }
}

TEST(WaveletFile, WithoutCoderCompressFailsAndDecompressLeavesTheImage) {
    // The setting points to a path with no module, so the coder cannot be loaded. Reading the
    // container still works, as it needs no coder.
    ScopedEnv env(kKstWriterSetting, "/nonexistent/KstWriter.so");
    Snap in = SmoothImage(8, 8, 3);
    WaveletFile f;
    EXPECT_FALSE(f.Compress(&in, true));
    EXPECT_EQ(f.NumBands(), 0);
    EXPECT_EQ(f.Decompress(), nullptr);
    ASSERT_TRUE(ReadBytes(f, HandFile(false)).EmptyQ());
    // The image matches the hand file, 3 x 2 with 2 bytes for 2 bands, so the call fails for want
    // of the coder and not over a wrong size.
    Snap out = SmoothImage(3, 2, 2);
    const Snap before = out;
    EXPECT_FALSE(f.Decompress(&out));
    // An infinite value means that no pixel differs, so the failed call has not touched the image.
    EXPECT_EQ(Psnr(out, before), INFINITY);
    EXPECT_EQ(f.Decompress(), nullptr);
}

TEST(WaveletFile, RefusedBandsLeaveTheImageAlone) {
    // The hand file's bands are no codestreams.
    WaveletFile f;
    ASSERT_TRUE(ReadBytes(f, HandFile(true)).EmptyQ());
    Snap out = SmoothImage(3, 2, 2);
    const Snap before = out;
    EXPECT_FALSE(f.Decompress(&out));
    EXPECT_EQ(Psnr(out, before), INFINITY);
    EXPECT_EQ(f.Decompress(), nullptr);
    Snap wrongSize(4, 2, 2);
    EXPECT_FALSE(f.Decompress(&wrongSize));
    WaveletFile empty;
    EXPECT_EQ(empty.Decompress(), nullptr);
}

class WaveletFormatTest : public ::testing::Test {
protected:
    // Subsystems are started once for the suite, which registers the format that ReadImage and
    // WriteImage look up by extension.
    static void SetUpTestSuite() { GetSubsystemManager().InitializeAll(); }
    void SetUp() override {
        dir = std::filesystem::temp_directory_path() / ("orv-mxn-" + std::to_string(::getpid()));
        std::filesystem::create_directories(dir);
    }
    void TearDown() override { std::filesystem::remove_all(dir); }
    std::filesystem::path dir;
    ScopedWarnings warnings;
};

TEST_F(WaveletFormatTest, RegisteredByItsSubsystem) {
    ASSERT_NE(GetSubsystemManager().Find(kWaveletSubsystemName), nullptr);
    // The extension is matched without regard to case, and the pointer must be that of the one
    // shared format object.
    EXPECT_EQ(FindImageFormat("a/b.MXN"), &GetWaveletImageFormat());
    EXPECT_EQ(GetWaveletImageFormat().ReadSupport(0), 2);
    EXPECT_EQ(GetWaveletImageFormat().WriteSupport(0), 1);
}

TEST_F(WaveletFormatTest, WriteAndReadImageOfAnMxnFile) {
    Snap in = SmoothImage(40, 30, 3);
    const std::string path = (dir / "t.mxn").string();
    ASSERT_TRUE(WriteImage(path, &in, 80, true));
    std::unique_ptr<Snap> out(ReadImage(path));
    ASSERT_NE(out, nullptr);
    EXPECT_EQ(out->BytesPerPixel(), 3);
    EXPECT_GT(Psnr(in, *out), 30.0);
    EXPECT_TRUE(warnings.Take().empty());
}

TEST_F(WaveletFormatTest, ReaderWarnsWithItsPrefix) {
    Bytes b = HandFile(false);
    // Byte 24 is the word flag, so the container itself is refused; the second buffer is a
    // well-formed container whose bands cannot be decoded, which gives the other text.
    b[24] = 2;
    MemByteBuffer bad(b.data(), int(b.size()));
    EXPECT_EQ(GetWaveletImageFormat().Read(&bad), nullptr);
    MemByteBuffer undecodable(HandFile(false).data(), int(HandFile(false).size()));
    EXPECT_EQ(GetWaveletImageFormat().Read(&undecodable), nullptr);
    auto w = warnings.Take();
    ASSERT_EQ(w.size(), 2u);
    EXPECT_EQ(w[0].text.str(), "Moxels NT Reader: Bad value read from file");
    EXPECT_FALSE(w[0].flag);
    EXPECT_EQ(w[1].text.str(), "Moxels NT Reader: wavelet decoding failed");
}

TEST_F(WaveletFormatTest, WriterWarnsWithoutCoderAndOnSinkFailure) {
    Snap in = SmoothImage(8, 8, 1);
    {
        // The block ends before the next case so that the setting is restored: the sink failure
        // can be reached once coding has succeeded.
        ScopedEnv env(kKstWriterSetting, "/nonexistent/KstWriter.so");
        MemByteBuffer buf;
        EXPECT_FALSE(GetWaveletImageFormat().Write(&buf, &in, 50, false));
        // Coding comes before writing, so a failure there leaves the buffer empty and not half a
        // file.
        EXPECT_EQ(buf.Length(), 0);
    }
    FailingDest d(-1, true);
    EXPECT_FALSE(GetWaveletImageFormat().Write(&d, &in, 50, false));
    auto w = warnings.Take();
    ASSERT_EQ(w.size(), 2u);
    EXPECT_EQ(w[0].text.str(), "Moxels NT Writer: wavelet coding failed");
    EXPECT_FALSE(w[0].flag);
    EXPECT_EQ(w[1].text.str(), "Moxels NT Writer: Error writing to file (at the very end)");
    EXPECT_FALSE(std::filesystem::exists(dir / "none.mxn"));
}

} // namespace
} // namespace zel
