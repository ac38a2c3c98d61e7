// Image merging: the flag table, the exact warnings, the shortcut and the carried file names; and
// the recompressors (names, byte counts, resampling into another size).

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "platform/core/RefPtr.h"
#include "platform/core/image/ImageFormat.h"
#include "platform/core/image/SnapOps.h"
#include "tests/support/ScopedSettings.h"
#include "tests/texture/ImageTestUtil.h"
#include "texture/LoadedFileName.h"
#include "texture/MergeImage.h"
#include "texture/Recompressors.h"
#include "texture/WaveletFile.h"

namespace zel {
namespace {

// Runs MergeImage over a table of sizes, depths and flags, comparing the result's identity, format
// and warnings, and checks pixels and carried file names in separate tests. The inputs are smooth
// generated images; a width of 0 gives a texture that exists but has no image. The recompressor
// tests look a coder up by name, send an image through it and judge the outcome by its byte count
// and by the PSNR against a reference.
refptr<TxtInfo> Texture(int w, int h, int bpp, int rowBytes = Snap::kPackedRows) {
    refptr<TxtInfo> t(new TxtInfo);
    if (w) t->image = SmoothImage(w, h, bpp, rowBytes);
    return t;
}

// One row of the table, in the order diffuse, alpha, flags, expected result. The sign of aw
// chooses between an alpha image, a texture without image and a null pointer.
struct MergeCase {
    // Becomes part of the test's name unchanged, so it must be unique and made of letters, digits
    // or underscores.
    const char* name;
    int dw, dh, dbpp; // diffuse
    int aw, ah, abpp; // alpha (0: none given; -1: a texture without image)
    int flags;
    int rw, rh, rbpp; // result (0 x 0: null)
    bool same;        // the diffuse texture itself
    // Compared as a whole, so number, order and wording all count; an empty list demands that
    // nothing is warned about.
    std::vector<std::string> warnings;
};

class MergeImageTest : public ::testing::TestWithParam<MergeCase> {};

TEST_P(MergeImageTest, FlagTable) {
    const MergeCase& c = GetParam();
    ScopedWarnings warnings;
    refptr<TxtInfo> d = Texture(c.dw, c.dh, c.dbpp);
    // A negative width still passes a non-null texture, so MergeImage has to look for the image
    // inside it and not just test the pointer.
    refptr<TxtInfo> a = c.aw > 0 ? Texture(c.aw, c.ah, c.abpp) : (c.aw < 0 ? Texture(0, 0, 0) : nullptr);
    refptr<TxtInfo> r = MergeImage(*d, a, c.flags);
    EXPECT_EQ(warnings.Texts(), c.warnings);
    // The warnings are compared before this exit, so a refused merge is still checked for its
    // message or its silence.
    if (c.rw == 0) {
        EXPECT_EQ(r.get(), nullptr);
        return;
    }
    ASSERT_NE(r.get(), nullptr);
    EXPECT_EQ(r.get() == d.get(), c.same);
    EXPECT_EQ(r->image.Width(), c.rw);
    EXPECT_EQ(r->image.Height(), c.rh);
    EXPECT_EQ(r->image.BytesPerPixel(), c.rbpp);
    if (!c.same) {
        EXPECT_EQ(r->ownsImage, 1);
        // New images in the table are 8, 300 or 512 wide, and at their result depths the rows come
        // to a multiple of four bytes (8 x 3 = 24, 300 x 4 = 1200). They therefore count as packed
        // even without the flag. A row that isn't such a multiple is covered by the test with
        // padded rows.
        EXPECT_EQ(r->image.PackedQ(), (c.flags & MERGE_PACKED_ROWS) != 0 || r->image.RowBytes() % 4 == 0);
    }
}

// The alpha image is brought to the diffuse size, never the other way round, so the 300x200 of the
// diffuse image is the target.
const char* const kAlphaRescaled = "MergeImage: Alpha image rescaled from 150x100 to 300x200";

// Sides go up to the next power of two: 300 to 512 and 200 to 256, for both images. The diffuse
// texture itself comes back only where no alpha is given and nothing has to change; even an alpha
// without image leads to a new texture. Grey diffuse with grey alpha gives four bytes, or two when
// the grey is kept. A missing alpha still yields a result, whereas a missing diffuse channel
// yields null; that includes asking for the diffuse alpha of a three-byte image.
INSTANTIATE_TEST_SUITE_P(
    Flags, MergeImageTest,
    ::testing::Values(
        MergeCase{"SameRgbWithoutAlpha", 256, 256, 3, 0, 0, 0, 0, 256, 256, 3, true, {}},
        MergeCase{"GreyAlphaRescaled",
                  300,
                  200,
                  3,
                  150,
                  100,
                  1,
                  MERGE_ALPHA_FROM_COLOUR,
                  300,
                  200,
                  4,
                  false,
                  {kAlphaRescaled}},
        MergeCase{"NoRescaleWarning",
                  300,
                  200,
                  3,
                  150,
                  100,
                  1,
                  MERGE_ALPHA_FROM_COLOUR | MERGE_NO_RESCALE_WARNING,
                  300,
                  200,
                  4,
                  false,
                  {}},
        MergeCase{"PowerOfTwoRescalesBoth",
                  300,
                  200,
                  3,
                  300,
                  200,
                  4,
                  MERGE_POWER_OF_TWO,
                  512,
                  256,
                  4,
                  false,
                  {"MergeImage: Diffuse image rescaled from 300x200 to 512x256",
                   "MergeImage: Alpha image rescaled from 300x200 to 512x256"}},
        MergeCase{"DiffuseMissing",
                  0,
                  0,
                  0,
                  0,
                  0,
                  0,
                  0,
                  0,
                  0,
                  0,
                  false,
                  {"MergeImage Error: Diffuse channel missing"}},
        MergeCase{"DiffuseMissingQuiet", 0, 0, 0, 0, 0, 0, MERGE_NO_DIFFUSE_WARNING, 0, 0, 0, false, {}},
        MergeCase{"DiffuseAlphaNeedsEvenBytes",
                  8,
                  8,
                  3,
                  0,
                  0,
                  0,
                  MERGE_DIFFUSE_ALPHA,
                  0,
                  0,
                  0,
                  false,
                  {"MergeImage Error: Diffuse channel missing"}},
        MergeCase{"AlphaMissing",
                  8,
                  8,
                  3,
                  8,
                  8,
                  3,
                  0,
                  8,
                  8,
                  3,
                  false,
                  {"MergeImage Warning: Alpha channel missing"}},
        MergeCase{"AlphaMissingQuiet", 8, 8, 3, 8, 8, 1, MERGE_NO_ALPHA_WARNING, 8, 8, 3, false, {}},
        MergeCase{"AlphaWithoutImageIsNoAlpha", 8, 8, 3, -1, 0, 0, 0, 8, 8, 3, false, {}},
        MergeCase{"GreyAndGreyGiveFour", 8, 8, 1, 8, 8, 1, MERGE_ALPHA_FROM_COLOUR, 8, 8, 4, false, {}},
        MergeCase{"GreyAlphaKept",
                  8,
                  8,
                  1,
                  8,
                  8,
                  1,
                  MERGE_ALPHA_FROM_COLOUR | MERGE_KEEP_GREY_ALPHA,
                  8,
                  8,
                  2,
                  false,
                  {}},
        MergeCase{"GreyResult", 8, 8, 3, 0, 0, 0, MERGE_GREY | MERGE_COLOUR, 8, 8, 1, false, {}},
        MergeCase{"ColourFromGrey", 8, 8, 1, 0, 0, 0, MERGE_COLOUR, 8, 8, 3, false, {}},
        MergeCase{"ColourFromDiffuseAlpha", 8, 8, 4, 0, 0, 0, MERGE_DIFFUSE_ALPHA, 8, 8, 3, false, {}},
        MergeCase{"PackedRowsOfAPackedImage", 5, 3, 3, 0, 0, 0, MERGE_PACKED_ROWS, 5, 3, 3, true, {}}),
    [](const ::testing::TestParamInfo<MergeCase>& p) { return std::string(p.param.name); });

TEST(MergeImage, PaddedRowsWithPackedFlagMakeANewImage) {
    // Five pixels of three bytes fill 15 bytes, so the default row layout adds padding. The packed
    // flag then rules out returning the diffuse texture itself.
    refptr<TxtInfo> d = Texture(5, 3, 3, Snap::kDefaultRows);
    refptr<TxtInfo> r = MergeImage(*d, nullptr, MERGE_PACKED_ROWS);
    ASSERT_NE(r.get(), d.get());
    EXPECT_TRUE(r->image.PackedQ());
    // An infinite PSNR means no difference at all, so repacking the rows may not alter a single
    // pixel.
    EXPECT_EQ(Psnr(d->image, r->image), INFINITY);
}

TEST(MergeImage, AlphaComesFromTheAlphaImagesGrey) {
    refptr<TxtInfo> d = Texture(4, 4, 3);
    refptr<TxtInfo> a(new TxtInfo);
    a->image.Resize(4, 4, 1);
    // The 16 bytes get the distinct values 0 to 150, all within a byte, so an alpha value put at
    // the wrong pixel shows up.
    for (size_t i = 0; i < a->image.Bytes(); i++)
        a->image.Pixels()[i] = uint8_t(i * 10);
    refptr<TxtInfo> r = MergeImage(*d, a, MERGE_ALPHA_FROM_COLOUR);
    ASSERT_EQ(r->image.BytesPerPixel(), 4);
    for (int y = 0; y < 4; y++)
        for (int x = 0; x < 4; x++) {
            EXPECT_EQ(r->image.At(x, y)[3], a->image.At(x, y)[0]);
            // The middle channel has the same place in RGB and BGR order, so this holds for
            // either.
            EXPECT_EQ(r->image.At(x, y)[1], d->image.At(x, y)[1]);
        }
}

TEST(MergeImage, CarriesFileNamesUnlessNew) {
    refptr<TxtInfo> d = Texture(4, 4, 3);
    refptr<TxtInfo> a = Texture(4, 4, 1);
    SetLoadedFileName(d, "dir/wood.jpg", false);
    SetLoadedFileName(a, "dir/mask.jpg", false);
    refptr<TxtInfo> r = MergeImage(*d, a, MERGE_ALPHA_FROM_COLOUR);
    EXPECT_EQ(GetLoadedFileName(r, false, false).str(), "dir/wood.jpg");
    // The second argument selects the alpha name. The name under which the alpha texture was
    // loaded as an ordinary image becomes the alpha name of the merged one.
    EXPECT_EQ(GetLoadedFileName(r, true, false).str(), "dir/mask.jpg");
    refptr<TxtInfo> n = MergeImage(*d, a, MERGE_ALPHA_FROM_COLOUR | MERGE_NEW_TEXTURE);
    // With the new-texture flag neither name is carried over, although both inputs have one.
    EXPECT_EQ(GetLoadedFileName(n, false, false).str(), "");
    EXPECT_EQ(GetLoadedFileName(n, true, false).str(), "");
}

TEST(Recompressors, NamesAndCaseSensitiveLookup) {
    refptr<Recompressor> j = GetSnapRecompressor(IMG_FORMAT_JPEG);
    refptr<Recompressor> w = GetSnapRecompressor(IMG_FORMAT_WAVELETS);
    ASSERT_NE(j.get(), nullptr);
    ASSERT_NE(w.get(), nullptr);
    EXPECT_EQ(j->GetName().str(), "JPEG");
    EXPECT_EQ(w->GetName().str(), "Moxels NT");
    // The lookup needs the exact name: other case, a longer name and a mere prefix all give null.
    EXPECT_EQ(GetSnapRecompressor("jpeg").get(), nullptr);
    EXPECT_EQ(GetSnapRecompressor("mxn").get(), nullptr);
    EXPECT_EQ(GetSnapRecompressor("JPEGX").get(), nullptr);
    EXPECT_EQ(GetSnapRecompressor("JPE").get(), nullptr);
}

TEST(Recompressors, WaveletByteCountIsTheWholeFile) {
    refptr<Recompressor> w = GetSnapRecompressor(IMG_FORMAT_WAVELETS);
    Snap in = SmoothImage(40, 24, 3);
    Snap out(40, 24, 3);
    // Starts at -1, a value no coder reports, so a count that was never written is noticed.
    int bytes = -1;
    w->Recompress(&in, &out, 90, &bytes);
    // The same coding by hand: 29 header bytes, then 8 + n + 4 + 4m per band.
    WaveletFile f;
    // The quality has to equal the one passed to Recompress, otherwise the two codings differ in
    // size.
    f.SetKST3LikeQuality(90);
    ASSERT_TRUE(f.Compress(&in, true));
    int want = 29;
    // A band with 10 bytes and 3 words, for example, adds 8 + 10 + 4 + 12 = 34.
    for (int i = 0; i < f.NumBands(); i++)
        want += 8 + f.GetBand(i).bytes.Count() + 4 + 4 * f.GetBand(i).words.Count();
    EXPECT_EQ(bytes, want);
    EXPECT_GT(Psnr(in, out), 30.0);
}

TEST(Recompressors, WaveletWithoutCoderCountsNothingAndLeavesOut) {
    // Has to stand before the recompressor is used, so that the coder is looked for at a path that
    // does not exist.
    ScopedEnv env(kKstWriterSetting, "/nonexistent/KstWriter.so");
    refptr<Recompressor> w = GetSnapRecompressor(IMG_FORMAT_WAVELETS);
    Snap in = SmoothImage(8, 8, 1);
    Snap out(8, 8, 1);
    int bytes = -1;
    w->Recompress(&in, &out, 90, &bytes);
    // Failure is reported as 0 bytes, not by an exception and not by leaving the -1 in place.
    EXPECT_EQ(bytes, 0);
    // The fresh output image starts out as zeros, so zeros here mean that nothing was written to
    // it.
    for (size_t i = 0; i < out.Bytes(); i++)
        EXPECT_EQ(out.Pixels()[i], 0);
}

TEST(Recompressors, JpegIntoAnotherSizeResamples) {
    refptr<Recompressor> j = GetSnapRecompressor(IMG_FORMAT_JPEG);
    Snap in = SmoothImage(64, 32, 3);
    Snap out(32, 16, 3);
    int bytes = 0;
    // The output is half as wide and high as the input, so the decoded picture has to be scaled to
    // fit; the output's own size decides.
    j->Recompress(&in, &out, 90, &bytes);
    EXPECT_GT(bytes, 100);
    // The half-size image of the input, for comparison.
    Snap half(32, 16, 3);
    Resample(in, half);
    EXPECT_GT(Psnr(half, out), 30.0);
    Snap same(64, 32, 3);
    j->Recompress(&in, &same, 90, &bytes);
    // Without a change of size only the coding loss remains, hence the stricter limit of 34
    // instead of 30.
    EXPECT_GT(Psnr(in, same), 34.0);
}

} // namespace
} // namespace zel
