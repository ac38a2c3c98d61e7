#pragma once
// `TxtInfo`: a texture as the mesh model sees it: a counted object (AddRef and Release are its
// first two virtual operations) with a name, a from-resources flag, its parameters
// (`TxtInfoParams`), an optional image, a selected flag, a scene-format id and a word of temporary
// flag bits.
//
// A new TxtInfo has the count 0; the first holder's AddRef makes it 1 and the Release that reaches 0
// deletes it. Temporary flag bits are taken for one operation over many textures
// (StaticAllocFlag), set and cleared by that operation, and given back (StaticFreeFlag) with every
// bit cleared. FlushRendererInfo drops what renderers cached for the texture (the stand-in counts
// the calls so that tests can observe them).
//
// Aggregates: RegisterAgg hands out one id per texture aggregate class (once, at first use of the
// class). The table holds one counted reference per entry; SetAgg takes it and releases the
// previous one. Clone calls Copy on every aggregate of the source, in id order.
//
// The image: an empty Snap means the texture has no image. `ownsImage` says whether the texture
// owns it (a loaded or merged image); SnapChanged tells the texture that its image was replaced.

#include "platform/core/CString.h"
#include "platform/core/TAry.h"
#include "platform/core/mesh/Snap.h"
#include "platform/core/mesh/SnapSizeWatcher.h"
#include "platform/core/mesh/TxtInfoAgg.h"

#include <cstdint>
#include <memory>

namespace zel {

// The texture slots of a part.
enum TextureType : int32_t {
    TXT_NONE = 0,
    TXT_TEXTURE = 1,
    TXT_LIGHTMAP = 2,
    TXT_BUMPMAP = 3,
};

// The parameters of a texture: seven 32-bit words and a text. The five integer parameters come in
// their declared order (the order in which texture comparisons take them; the fifth is the
// quality), then the two flag words, then the name of the texture's default image format. The
// default is all words 0 and the empty name. Two sets are equal when all seven words are equal
// and the names are equal byte by byte.
struct TxtInfoParams {
    TxtInfoParams() = default;

    // Integer parameter k, 0 to 4, in declared order (k outside that range is a programming error).
    int32_t IntParam(int k) const;
    // Exchanges every field with `o` (the names by their buffers).
    void Swap(TxtInfoParams& o) noexcept;

    friend bool operator==(const TxtInfoParams& a, const TxtInfoParams& b);
    friend bool operator!=(const TxtInfoParams& a, const TxtInfoParams& b) { return !(a == b); }

    int32_t param1 = 0;
    int32_t param2 = 0;
    int32_t param3 = 0;
    int32_t param4 = 0;
    int32_t quality = 0; // the fifth integer parameter
    int32_t flag1 = 0;
    int32_t flag2 = 0;
    cstring defaultFormat; // image format name; empty for none
};

class TxtInfo {
public:
    TxtInfo() = default;
    TxtInfo(const TxtInfo&) = delete;
    TxtInfo& operator=(const TxtInfo&) = delete;

    virtual int AddRef() { return ++refs_; }
    virtual int Release();
    // Renderers drop their cached data of this texture.
    virtual void FlushRendererInfo() { flushCount_++; }
    virtual void AddMemUsage(double& a, double& b, double& c) const;
    // A new texture with this one's name, from-resources flag, parameters, image, selection and id
    // (count 0, no flag bits), then every aggregate's Copy onto it with `flags`. The caller owns the
    // result (take a reference with AddRef).
    virtual TxtInfo* Clone(TxtInfoCloneFlags flags = TXTCLONE_NONE) const;
    virtual ~TxtInfo() = default;

    // One temporary flag bit for all textures; throws ErrorX when all 32 are taken.
    static uint32_t StaticAllocFlag();
    static void StaticFreeFlag(uint32_t mask);

    // ---- Aggregates ----
    static int RegisterAgg();
    // The aggregate at `id`, or null (no reference is added).
    TxtInfoAgg* GetAgg(int id) const;
    // Puts `a` (null removes) at `id`; the table takes a reference.
    void SetAgg(int id, TxtInfoAgg* a);
    int NumAggSlots() const { return aggs_.Count(); }

    // The image was replaced or changed in size.
    void SnapChanged() { snapChanges_++; }
    int SnapChangeCount() const { return snapChanges_; }

    // Crops the image to the pixels from `from` up to (not including) `to`; resamples it to
    // `newSize` (bilinear). Both tell the size watcher (SnapSizeWatcher.h) and SnapChanged, and the
    // texture owns the result. Throw ErrorX for a window outside the image or a size below 1 x 1;
    // a texture without image throws as well.
    void CropSnap(const IPoint& from, const IPoint& to);
    void ResampleSnap(const IPoint& newSize);
    // The image size, 0 x 0 without image.
    IPoint ImageSize() const { return {image.Width(), image.Height()}; }

    int RefCount() const { return refs_; }
    cstring name;              // the image's name
    uint8_t fromResources = 0; // 1 when the image named by `name` comes from resources, else 0
    TxtInfoParams params;
    uint8_t selected = 0;
    uint32_t flags = 0; // temporary flag bits
    uint64_t sceneId = 0;
    Snap image;            // empty when the texture has no image
    uint8_t ownsImage = 0; // 1 when the image is the texture's own
    int flushCount_ = 0;

private:
    int refs_ = 0;
    int snapChanges_ = 0;
    RefTAry<TxtInfoAgg> aggs_;
    std::unique_ptr<SnapSizeRecords> sizeWatch_; // set while a size watcher is on the texture

    friend void InstallSnapSizeWatcher(TxtInfo* t);
    friend void RemoveSnapSizeWatcher(TxtInfo* t);
    friend bool SnapSizeWatchedQ(const TxtInfo* t);
    friend const ResampleSnapInfo* GetResampleSnapInfo(const TxtInfo* t);
    friend const CropSnapInfo* GetCropSnapInfo(const TxtInfo* t);
};

} // namespace zel
