#pragma once
// The size watcher of a texture: while it is on a texture, it keeps the last resample (the image
// size before and after) and the last crop (the old size, the first pixel kept and the end of the
// kept pixels) that TxtInfo::ResampleSnap and TxtInfo::CropSnap do to its image. Code that keeps
// data tied to the pixel size (projective mappings) reads the records afterwards to follow.
//
// Two resamples in a row keep one record, from the first size before to the last size after, so
// that a reader following the record ends at the right size. A clone of a watched texture
// (TxtInfo::Clone) is watched too, with no records. Installing on a watched texture keeps its
// records; removing from an unwatched one does nothing. Not thread-safe (like the texture).

#include "platform/core/geom/Vector.h"

namespace zel {

class TxtInfo;

struct ResampleSnapInfo {
    IPoint oldSize;
    IPoint newSize;
};

struct CropSnapInfo {
    IPoint oldSize;
    IPoint from; // first pixel kept
    IPoint to;   // end of the kept pixels (exclusive)
};

// The records one watcher keeps (held by the texture while watched).
struct SnapSizeRecords {
    bool hasResample = false;
    bool hasCrop = false;
    ResampleSnapInfo resample;
    CropSnapInfo crop;
};

void InstallSnapSizeWatcher(TxtInfo* t);
void RemoveSnapSizeWatcher(TxtInfo* t);
bool SnapSizeWatchedQ(const TxtInfo* t);
// The last resample / crop of a watched texture; null when there was none or nothing watches it.
// Borrowed: valid until the texture changes or the watcher is removed.
const ResampleSnapInfo* GetResampleSnapInfo(const TxtInfo* t);
const CropSnapInfo* GetCropSnapInfo(const TxtInfo* t);

} // namespace zel
