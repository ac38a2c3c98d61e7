/*
 * Crops and resamples a texture's image and, while size records hang on the texture, notes the
 * sizes before and after. Both edits check their arguments, build the result in a separate image,
 * move it in, update the record and call SnapChanged last. The getters point into those records,
 * which go away with the watcher.
 */
#include "platform/core/mesh/SnapSizeWatcher.h"

#include "platform/core/ErrorX.h"
#include "platform/core/image/SnapOps.h"
#include "platform/core/mesh/TxtInfo.h"

#include <utility>

namespace zel {

void InstallSnapSizeWatcher(TxtInfo* t) {
    if (t && !t->sizeWatch_) t->sizeWatch_ = std::make_unique<SnapSizeRecords>();
}

void RemoveSnapSizeWatcher(TxtInfo* t) {
    if (t) t->sizeWatch_.reset();
}

bool SnapSizeWatchedQ(const TxtInfo* t) {
    return t && t->sizeWatch_;
}

const ResampleSnapInfo* GetResampleSnapInfo(const TxtInfo* t) {
    return t && t->sizeWatch_ && t->sizeWatch_->hasResample ? &t->sizeWatch_->resample : nullptr;
}

const CropSnapInfo* GetCropSnapInfo(const TxtInfo* t) {
    return t && t->sizeWatch_ && t->sizeWatch_->hasCrop ? &t->sizeWatch_->crop : nullptr;
}

void TxtInfo::CropSnap(const IPoint& from, const IPoint& to) {
    // Taken before the image is replaced, because the record needs the former size.
    const IPoint old = ImageSize();
    if (image.EmptyQ()) throw ErrorX("CropSnap: the texture has no image");
    // The end is exclusive, so to may equal the image size and the full window is accepted.
    if (from.x < 0 || from.y < 0 || to.x > old.x || to.y > old.y || to.x <= from.x || to.y <= from.y)
        throw ErrorX("CropSnap: the window lies outside the image or is empty");
    const int bpp = image.BytesPerPixel();
    Snap out(to.x - from.x, to.y - from.y, bpp);
    for (int y = from.y; y < to.y; y++) {
        const uint8_t* src = image.Row(y) + size_t(from.x) * size_t(bpp);
        // Copies pixel bytes only: source rows may be padded, while the new image is packed.
        std::copy(src, src + out.PackedRowBytes(), out.Row(y - from.y));
    }
    image = std::move(out);
    ownsImage = 1;
    if (sizeWatch_) {
        sizeWatch_->hasCrop = true;
        sizeWatch_->crop = {old, from, to};
    }
    SnapChanged();
}

void TxtInfo::ResampleSnap(const IPoint& newSize) {
    const IPoint old = ImageSize();
    if (image.EmptyQ()) throw ErrorX("ResampleSnap: the texture has no image");
    if (newSize.x < 1 || newSize.y < 1) throw ErrorX("ResampleSnap: the new size is below 1 x 1");
    Snap out(newSize.x, newSize.y, image.BytesPerPixel());
    Resample(image, out);
    image = std::move(out);
    ownsImage = 1;
    if (sizeWatch_) {
        // Resamples in a row make one record: from the first size before to the last size after.
        const IPoint before = sizeWatch_->hasResample && sizeWatch_->resample.newSize == old
                                  ? sizeWatch_->resample.oldSize
                                  : old;
        sizeWatch_->hasResample = true;
        sizeWatch_->resample = {before, newSize};
    }
    SnapChanged();
}

} // namespace zel
