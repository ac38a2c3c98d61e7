/*
 * Orders textures by their image content and uses that order's equality to make parts share one
 * texture per distinct content. The first texture seen with some content becomes the one kept;
 * later ones are compared with the kept ones in turn, and each answer is stored by pointer, so
 * pixels are compared only on a texture's first visit.
 */
#include "texture/TxtDuplicates.h"

#include "platform/core/mesh/DuTrans.h"

#include <cstring>

namespace zel {

namespace {

// Takes the difference as long long so that callers can widen before subtracting: INT_MAX minus -1
// would overflow an int.
int Sign(long long d) {
    return d < 0 ? -1 : (d > 0 ? 1 : 0);
}

// The five integer parameters by mask bit.
constexpr _TxtCompareMask kParamBits[5] = {TXTCMP_PARAM1, TXTCMP_PARAM2, TXTCMP_PARAM3, TXTCMP_PARAM4,
                                           TXTCMP_PARAM5};

} // namespace

int TxtComparator::Cmp(TxtInfo* a, TxtInfo* b) {
    if (a == b) return 0;
    if (!a || !b) return a ? 1 : -1;
    const Snap& x = a->image;
    const Snap& y = b->image;
    if (x.EmptyQ() || y.EmptyQ()) return x.EmptyQ() == y.EmptyQ() ? 0 : (x.EmptyQ() ? -1 : 1);
    if (int d = Sign(x.BytesPerPixel() - y.BytesPerPixel())) return d;
    if (int d = Sign(x.Width() - y.Width())) return d;
    if (int d = Sign(x.Height() - y.Height())) return d;
    // Bytes per pixel and width are equal by now, so one packed row length serves both images.
    const size_t row = size_t(x.PackedRowBytes());
    for (int r = 0; r < x.Height(); r++)
        if (int d = std::memcmp(x.Row(r), y.Row(r), row)) return d < 0 ? -1 : 1;
    return 0;
}

int TxtComparator::CmpWithParams(TxtInfo* a, TxtInfo* b, TxtCompareMask mask) {
    if (a == b) return 0;
    int c = Cmp(a, b);
    // Past this line both pointers are non-null, since Cmp returns nonzero when just one is null.
    if (c || !a || !b) return c;
    for (int k = 0; k < 5; k++)
        if (mask.AnyQ(kParamBits[k]))
            if (int d = Sign((long long)a->params.IntParam(k) - b->params.IntParam(k))) return d;
    return 0;
}

TxtInfo* RemoveDuplicateTextures::operator()(TxtInfo* t) {
    if (!t) return nullptr;
    if (flags_.AnyQ(TXTLIST_SELECTED) && !t->selected) return t;
    auto it = map_.find(t);
    if (it != map_.end()) return it->second.canonical;
    for (TxtInfo* k : kept_) {
        if (TxtComparator::Cmp(t, k) == 0) {
            if (k != t) replaced_++;
            // The entry's references keep the texture alive, so its address cannot be reused for
            // another one while it is a key; kept_ relies on this for its plain pointers.
            map_[t] = Entry{t, k};
            return k;
        }
    }
    kept_.Add(t);
    map_[t] = Entry{t, t};
    return t;
}

void RemoveDuplicateTextures::operator()(aryptr<DuTrans*> objs) {
    for (DuTrans* obj : objs) {
        if (!obj) continue;
        for (int p = 0; p < obj->parts.Count(); p++) {
            ObjPart& part = obj->parts[p];
            if (!part.GetTxt(TXT_TEXTURE)) continue;
            if (flags_.AnyQ(TXTLIST_TEXTURE)) part.SetTexture((*this)(part.GetTxt(TXT_TEXTURE)));
            if (flags_.AnyQ(TXTLIST_LIGHTMAP)) part.SetTxt(TXT_LIGHTMAP, (*this)(part.GetTxt(TXT_LIGHTMAP)));
            if (flags_.AnyQ(TXTLIST_BUMPMAP)) part.SetTxt(TXT_BUMPMAP, (*this)(part.GetTxt(TXT_BUMPMAP)));
        }
    }
}

} // namespace zel
