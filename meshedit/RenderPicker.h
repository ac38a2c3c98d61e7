#pragma once
// `RenderPicker`: a small software renderer that draws the projected triangles of a set of objects
// into an item buffer (each pixel keeps its owning face and depth), and answers from it which face
// and surface point lie under a window position (Pick), whether anything lies there (Exists), and
// how many pixels each face owns (pixelCounts). `ComputeVisibility` uses one pass to mark faces
// visible or hidden (FACE_HIDDEN).
//
// The image (the Snap base) has one 8-byte pixel per viewport pixel: an int32 owner, the index of
// the owning face's entry in pixelCounts (the entry just past the last face is the dummy counter of
// empty pixels), and a float depth (smaller is nearer; 0.0 is the cleared value).
//
// Drawing order: the objects in the order of the cache table, within an object its faces in
// face-list order; entry i of pixelCounts and faces is drawing index i. objectEnds[j] is the running
// face total up to and including object j.
//
// The cache table is either owned (Render over objects) or borrowed from the caller (Render over
// caches; its capacity is then 0 and the caller keeps the caches alive and unchanged while the
// picker is queried). The camera is not owned and must outlive the queries.
//
// No errors are raised. Not thread-safe: one thread uses a picker at a time.

#include "platform/core/QFlags.h"
#include "platform/core/TAry.h"
#include "platform/core/camera/GenCamera.h"
#include "platform/core/camera/GenProjCache.h"
#include "platform/core/geom/Rect.h"
#include "platform/core/geom/Vector.h"
#include "platform/core/mesh/Snap.h"

#include <cstdint>

namespace zel {

class DuTrans;
struct DuFace;

// Flags of Render.
enum _RV_Enum : unsigned char {
    RV_NONE = 0,
    RV_CULL = 1,         // cull back faces (objects without surface flag 0x80000 whose cache has depths)
    RV_KEEP_DEPTHS = 2,  // clear only the owners: draw only what is nearer than the last render
    RV_SKIP_INVALID = 4, // skip objects whose cache's depth flag is clear
    RV_VALIDATE = 8,     // validate each cache first (Render over caches only)
};
using RVFlags = QFlags<_RV_Enum, unsigned char>;

// The surface-property flag of objects that are never back-face culled.
inline constexpr uint32_t kNeverCullSurfFlag = 0x80000;
// The face mask of the library's callers: FACE_AVOIDED, FACE_REMOVED and FACE_UNSELECTABLE are neither drawn
// nor cut.
inline constexpr int kPickFaceMask = 19;

// What Pick found; every field is reset first.
struct RenderPickInfo {
    DuTrans* object = nullptr;
    DuFace* face = nullptr;
    FVector weights;            // barycentric weights for corners 0, 1, 2, summing to 1
    FVector point;              // the surface point in the object's own space
    int pixelCount = 0;         // pixels the face owns
    bool backProjected = false; // the point came from the cache's back-projection
    bool insideBehind = false;  // all raw weights <= 0 (and not all >= 0)
    bool insideFront = false;   // all raw weights >= 0
};

class RenderPicker : public Snap {
public:
    // One pixel of the item buffer.
    struct Pixel {
        int32_t owner; // index into pixelCounts; faces.Count() (or beyond) is the dummy
        float depth;
    };
    static_assert(sizeof(Pixel) == 8, "a pixel is 8 bytes");

    RenderPicker() = default;
    RenderPicker(const RenderPicker&) = delete;
    RenderPicker& operator=(const RenderPicker&) = delete;
    ~RenderPicker();

    // Keeps the camera (not owned; null allowed), takes its viewport clamped into a non-empty
    // `clip` (null: no clip), sizes the image and clears the depths and the tables. With an empty
    // result nothing but the camera and viewport changes.
    void Init(GenCamera* camera, const TRect<int>* clip);
    // Draws the caller's caches (borrowed). Faces with any flag of `faceMask` are not drawn. False
    // without camera or with an empty viewport (nothing changes); else true exactly when fewer
    // objects were drawn than given.
    bool Render(aryptr<GenProjCache> caches, const RVFlags& flags, int faceMask);
    // Validates its own caches for the objects, then draws them (as above).
    bool Render(aryptr<DuTrans*> objects, const RVFlags& flags, int faceMask);
    // True and `info` filled when a face owns the pixel under the window point.
    bool Pick(const IPoint& window, RenderPickInfo& info) const;
    // True when a face owns the pixel under the window point.
    bool Exists(const IPoint& window) const;

    GenCamera* GetCamera() const { return camera_; }
    const TRect<int>& GetViewport() const { return viewport_; }
    // The item-buffer pixel (x, y) of the image (asserts the position).
    const Pixel& PixelAt(int x, int y) const { return *reinterpret_cast<const Pixel*>(At(x, y)); }
    // The drawing index that owns image pixel (x, y), or -1 when it is empty.
    int OwnerAt(int x, int y) const;

    // The tables, read directly by callers after Render.
    TAry<GenProjCache> caches;
    TAry<int> pixelCounts; // per drawing index; the dummy counter lies just past the count
    TAry<int> objectEnds;  // per object: running face total
    TAry<DuFace*> faces;   // per drawing index

private:
    bool ReadyQ() const { return camera_ && !viewport_.EmptyQ(); }
    // Destroys an owned cache table (keeping or freeing its buffer), forgets a borrowed one.
    void DropCaches(bool keepBuffer);
    // The pixel under a window point, or null (steps 1 to 3 of Pick, without the owner test).
    const Pixel* PixelUnder(const IPoint& window, FPoint* projected) const;
    // The shared drawing pass; answers the number of objects drawn.
    int Rasterise(const RVFlags& flags, int faceMask);
    Pixel* PixelRow(int y) { return reinterpret_cast<Pixel*>(Pixels()) + size_t(y) * size_t(Width()); }

    GenCamera* camera_ = nullptr;
    TRect<int> viewport_;
};

// Marks every face of the cached objects visible (FACE_HIDDEN cleared) when it owns a pixel in one
// render with face mask 19 (back faces culled when `cull`), hidden (FACE_HIDDEN set) otherwise. The
// caches must be validated for `camera`. Without camera or when the viewport clipped by `clip` is
// empty nothing is drawn and the flags are left as they are. Answers what the render answered.
bool ComputeVisibility(bool cull, const TRect<int>& clip, GenCamera* camera, aryptr<GenProjCache> caches);

} // namespace zel
