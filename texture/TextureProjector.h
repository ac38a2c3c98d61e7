#pragma once
// The texture projector: textures one mesh from several calibrated photographs. Every photograph
// (IPhotoTexture) brings its texture and its camera mapping. The projector renders the mesh as each
// photograph's camera sees it (the picking renderer, back faces culled), gives every face the
// photograph in which it faces the camera and owns the most pixels, cleans the patchwork (clusters
// of at most 2 % of the largest cluster's area are absorbed by the neighbouring photograph with the
// largest neighbour area times border length; one-face spikes sharper than atan(0.5) at their tip
// take their surroundings' photograph), and gives every (old part, photograph) pair that received
// faces a new part: the old part's properties but texture, mapping and scene id, the photograph's
// texture, and a clone of its camera mapping. The moved faces get texture coordinates from that
// mapping. Faces that no photograph shows and excluded faces keep their part.
//
// A long operation: status texts ("Processing %1 Textures: " for the whole run, then "Examine #%1: ",
// "Assigning Faces ...", "Optimizing ...", "Removing spikes ...", "Finalizing #%1: "), one step
// reported through the callback after each examined photograph, the optimisation, the spike
// removal and each finalised photograph (at most 2n + 2), and the cancel poll (queryescape) before
// each photograph's examination and before each part's finalisation. A cancel ends that stage
// early; the run goes on and the mesh stays consistent.
//
// Runs on the caller's thread. The projector may run Project several times; nothing of a run is
// kept but the per-face tables.

#include "platform/core/RefPtr.h"
#include "platform/core/mesh/TxtInfo.h"
#include "texture/ICameraMapping.h"

#include <memory>

namespace zel {

class DuTrans;

// One calibrated photograph, implemented by the caller. Both answers must stay valid for the run.
class IPhotoTexture {
public:
    // The photograph's texture; may be null (then its faces keep their part).
    virtual refptr<TxtInfo> GetTexture() = 0;
    // The photograph's camera mapping (borrowed). Null counts as a photograph that shows nothing.
    virtual ICameraMapping* GetCameraMapping() = 0;

protected:
    ~IPhotoTexture() = default;
};

// The step callback: `step(target)`; while `step` is null no step is reported.
struct ProjectorStepCallback {
    void (*step)(void* target) = nullptr;
    void* target = nullptr;

    void operator()() const {
        if (step) step(target);
    }
};

class ITextureProjector {
public:
    // The number of steps a caller should expect for n photographs: 2n + 3 (at most 2n + 2 are
    // reported).
    static int NumProgressSteps(int n) { return 2 * n + 3; }

    // Copies the callback.
    virtual void SetParams(const ProjectorStepCallback& callback) = 0;
    // Projects the n photographs onto `obj`. Faces with any bit of `faceFlags`, or of flags 2 and
    // 16, are excluded. False after the warning "Delete History First" (the object has a
    // progressive history), "No textures selected" (n is 0) or, for a mesh that breaks its
    // invariant, that fault's text; the object is then unchanged. True when the projection ran,
    // also when it was cancelled part way. `photos` holds n entries; a null entry shows nothing.
    virtual bool Project(DuTrans* obj, IPhotoTexture* const* photos, int n, unsigned faceFlags) = 0;
    virtual ~ITextureProjector() = default;
};

// A new projector without callback, owned by the caller.
std::unique_ptr<ITextureProjector> CreateTextureProjector();

} // namespace zel
