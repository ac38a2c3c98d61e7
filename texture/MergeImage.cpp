/*
 * Chooses the size and channel count of the result from the flags and the two images, and hands
 * back the diffuse texture if it already matches. Otherwise each source is brought to that size,
 * the two are mixed into a new image, and the image is put into a fresh texture or a clone of the
 * diffuse one. The sources are only read; the pixels go into separate images.
 */
#include "texture/MergeImage.h"

#include "platform/core/Warnings.h"
#include "platform/core/image/SnapOps.h"
#include "platform/core/mesh/TxtInfoImpl.h"
#include "texture/ImageUtils.h"
#include "texture/LoadedFileName.h"
#include "texture/TextArgs.h"

#include <algorithm>
#include <memory>

namespace zel {

namespace {

const char* const kDiffuseMissing = "MergeImage Error: Diffuse channel missing";
const char* const kAlphaMissing = "MergeImage Warning: Alpha channel missing";
const char* const kRescaled = "MergeImage: %1 image rescaled from %2 to %3";
const char* const kDiffuseName = "Diffuse";
const char* const kAlphaName = "Alpha";

// An even number of bytes per pixel (2 or 4) is taken as the sign of an alpha channel.
bool UsableQ(const Snap& s, bool needAlpha) {
    return s.Pixels() && std::min(s.Width(), s.Height()) > 0 && (!needAlpha || s.BytesPerPixel() % 2 == 0);
}
cstring SizeText(int w, int h) {
    cstring s;
    s << w << "x" << h;
    return s;
}

// A merge source at the result size: the source itself when it has that size, else a resampled
// copy (after extracting the channel, when that is needed). `useAlpha` may be cleared on the way.
struct FittedSource {
    // Points at the caller's image or at `own`, so the source must outlive this struct. Moving the
    // struct keeps the pointer valid, since the owned image stays at its heap address.
    const Snap* image;
    std::unique_ptr<Snap> own;
    bool useAlpha;
};

FittedSource FitMergeSource(const Snap& src, int w, int h, int channels, bool useAlpha,
                            ColorMetricType metric, const char* name) {
    FittedSource f{&src, nullptr, useAlpha};
    if (src.Width() == w && src.Height() == h) return f;
    if (name)
        AddWarning(FillArgs(kRescaled, {cstring(name), SizeText(src.Width(), src.Height()), SizeText(w, h)}),
                   true);
    // The channels worth resampling: one for alpha or grey, three for colour, and no more than the
    // result needs.
    int n = useAlpha ? 1 : (src.BytesPerPixel() >= 3 ? 3 : 1);
    n = std::min(n, channels);
    const Snap* from = &src;
    std::unique_ptr<Snap> extracted;
    // A single wanted channel is pulled out before resampling, so the other channels are not
    // resampled for nothing. With the alpha of a 4-byte image, n is 1 and the extracted copy has
    // one byte per pixel; that byte is now the main channel, so useAlpha is cleared. Three-channel
    // and one-byte sources are resampled as they are.
    if (!(n == 3 || src.BytesPerPixel() == 1)) {
        extracted = std::make_unique<Snap>(src.Width(), src.Height(), n);
        CopySnapChannel(src, useAlpha, *extracted, metric);
        f.useAlpha = false;
        from = extracted.get();
    }
    f.own = std::make_unique<Snap>(w, h, from->BytesPerPixel());
    Resample(*from, *f.own);
    f.image = f.own.get();
    return f;
}

} // namespace

refptr<TxtInfo> MergeImage(TxtInfo& diffuse, TxtInfo* alpha, int flags) {
    const Snap& d = diffuse.image;
    const bool diffuseAlpha = flags & MERGE_DIFFUSE_ALPHA;
    if (!UsableQ(d, diffuseAlpha)) {
        if (!(flags & MERGE_NO_DIFFUSE_WARNING)) AddWarning(kDiffuseMissing, true);
        return nullptr;
    }
    // Stays null for a missing, empty or unusable alpha image; of these, just the unusable one is
    // warned about.
    const Snap* a = nullptr;
    if (alpha && !alpha->image.EmptyQ()) {
        if (UsableQ(alpha->image, !(flags & MERGE_ALPHA_FROM_COLOUR)))
            a = &alpha->image;
        else if (!(flags & MERGE_NO_ALPHA_WARNING))
            AddWarning(kAlphaMissing, true);
    }

    // Both sides are rounded when either is no power of two: 640 x 480 becomes 1024 x 512.
    int w = d.Width(), h = d.Height();
    if ((flags & MERGE_POWER_OF_TWO) && !(PowerOf2Q(w) && PowerOf2Q(h))) {
        w = NextPowerOf2(w);
        h = NextPowerOf2(h);
    }
    const int colours = (flags & MERGE_GREY)     ? 1
                        : (flags & MERGE_COLOUR) ? 3
                                                 : (d.BytesPerPixel() >= 3 ? 3 : 1);
    // Without a usable alpha image the result has no alpha channel, so a 4-byte diffuse image
    // gives 3 bytes. Grey with alpha makes 2, which is widened to 4 unless the flag keeps it.
    int bpp = a ? colours + 1 : colours;
    if (bpp == 2 && !(flags & MERGE_KEEP_GREY_ALPHA)) bpp = 4;

    // Nothing to change: the diffuse texture itself.
    if (!diffuseAlpha && w == d.Width() && h == d.Height() && bpp == d.BytesPerPixel() &&
        (!(flags & MERGE_PACKED_ROWS) || d.PackedQ()) &&
        (!alpha || (!(flags & MERGE_ALPHA_FROM_COLOUR) && a == &d)))
        return refptr<TxtInfo>(&diffuse);

    const ColorMetricType metric = (flags & MERGE_METRIC_AVERAGE) ? COLOR_METRIC_AVERAGE : COLOR_METRIC_LUMA;
    const bool warn = !(flags & MERGE_NO_RESCALE_WARNING);
    FittedSource colour =
        FitMergeSource(d, w, h, bpp >= 3 ? 3 : 1, diffuseAlpha, metric, warn ? kDiffuseName : nullptr);
    FittedSource alphaSrc{nullptr, nullptr, false};
    if (a)
        alphaSrc = FitMergeSource(*a, w, h, 1, !(flags & MERGE_ALPHA_FROM_COLOUR), metric,
                                  warn ? kAlphaName : nullptr);

    Snap result(w, h, bpp, (flags & MERGE_PACKED_ROWS) ? Snap::kPackedRows : Snap::kDefaultRows);
    if (a)
        MixSnap(*colour.image, colour.useAlpha, *alphaSrc.image, alphaSrc.useAlpha, result, metric);
    else
        CopySnapChannel(*colour.image, colour.useAlpha, result, metric);

    refptr<TxtInfo> out;
    if (flags & MERGE_NEW_TEXTURE) {
        out = new TxtInfoImpl;
    } else {
        out = diffuse.Clone(TXTCLONE_KEEP_FILE_NAMES);
        // When the colour came from the diffuse alpha channel, the diffuse texture's alpha name
        // becomes the colour name of the result. An empty name is skipped, which leaves the
        // clone's own name alone.
        const cstring colourName = GetLoadedFileName(&diffuse, diffuseAlpha, false);
        if (!colourName.EmptyQ()) SetLoadedFileName(out, colourName, false);
        if (alpha) {
            const cstring alphaName = GetLoadedFileName(alpha, !(flags & MERGE_ALPHA_FROM_COLOUR), false);
            if (!alphaName.EmptyQ()) SetLoadedFileName(out, alphaName, true);
        }
    }
    out->image = std::move(result);
    out->ownsImage = 1;
    // Called after the new image is in place, so that the texture reacts to the final pixels.
    out->SnapChanged();
    return out;
}

} // namespace zel
