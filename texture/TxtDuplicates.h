#pragma once
// Comparing textures by image content and sharing duplicates.
//
// TxtComparator: a total order on textures: the same pointer is equal; null before non-null; no
// image before an image (two without image are equal); then bytes per pixel, width, height; then
// the pixel rows byte by byte (padding never compared). CmpWithParams then compares the integer
// parameters the mask selects (bits 1 .. 16: the first to the fifth), each as a signed number.
//
// RemoveDuplicateTextures: maps each texture to its canonical texture, the first texture seen with
// equal content; it keeps every texture it has seen alive until it is destroyed, so calling it on
// many objects shares canonical textures among all of them.

#include "platform/core/QFlags.h"
#include "platform/core/RefPtr.h"
#include "platform/core/TAry.h"
#include "platform/core/mesh/TxtInfo.h"
#include "texture/TxtLists.h"

#include <unordered_map>

namespace zel {

class DuTrans;

enum _TxtCompareMask : unsigned int {
    TXTCMP_PARAM1 = 1,
    TXTCMP_PARAM2 = 2,
    TXTCMP_PARAM3 = 4,
    TXTCMP_PARAM4 = 8,
    TXTCMP_PARAM5 = 16,
};
using TxtCompareMask = QFlags<_TxtCompareMask, unsigned int>;

class TxtComparator {
public:
    // -1, 0 or 1.
    static int Cmp(TxtInfo* a, TxtInfo* b);
    static int CmpWithParams(TxtInfo* a, TxtInfo* b, TxtCompareMask mask);
};

class RemoveDuplicateTextures {
public:
    explicit RemoveDuplicateTextures(TxtListFlags flags) : flags_(flags) {}
    RemoveDuplicateTextures(const RemoveDuplicateTextures&) = delete;
    RemoveDuplicateTextures& operator=(const RemoveDuplicateTextures&) = delete;

    // The canonical texture of `t` (null for null; with TXTLIST_SELECTED an unselected texture as it is).
    TxtInfo* operator()(TxtInfo* t);
    // Gives every part that has a texture its canonical texture (TXTLIST_TEXTURE), light map
    // (TXTLIST_LIGHTMAP) and bump map (TXTLIST_BUMPMAP).
    void operator()(aryptr<DuTrans*> objs);
    int ReplacedCount() const { return replaced_; }

private:
    struct Entry {
        refptr<TxtInfo> key, canonical;
    };
    TAry<TxtInfo*> kept_;
    std::unordered_map<TxtInfo*, Entry> map_;
    TxtListFlags flags_;
    int replaced_ = 0;
};

} // namespace zel
