#pragma once
// `MappingPickerCamera`: the camera through which the picking renderer (meshedit/RenderPicker.h)
// sees a photograph: a GenCamera over a camera mapping (texture/ICameraMapping.h).
//
// The projected plane is the photograph's image in pixels: a vertex position p (in the object's own
// coordinates, as the mapping takes them; the object's transform is not applied) goes to
// (x * width, y * height, depth) with {x, y, depth} = ProjectWithDepth(p). The viewport is
// (0, 0, width, height) of the mapping's image size; the point conversion copies the coordinates, so
// window positions are image pixels too. The pixel conversion answers (x, height - y): it counts the
// rows from the other side, and no caller of this camera reads it (the texture projector reads only
// pixel counts, never Pick). The scale is 1.0 and the test answers false.
//
// Owns its mapping (one counted reference); setting another one releases the previous. A camera
// without a mapping has an empty viewport and refuses to project. Counted as GenCamera: hold it in
// a refptr. Not thread-safe.

#include "platform/core/camera/GenCamera.h"
#include "texture/ICameraMapping.h"

namespace zel {

class MappingPickerCamera : public GenCamera {
public:
    // Takes `mapping` (may be null), normally a clone made for this camera.
    explicit MappingPickerCamera(objptr<ICameraMapping> mapping = objptr<ICameraMapping>());

    // Replaces the mapping; the previous one is released.
    void SetMapping(objptr<ICameraMapping> mapping);
    ICameraMapping* GetMapping() const { return mapping_.get(); }

    TRect<int> GetViewport() override;
    float GetScale() override;
    void PointToWindow(const FPoint& projected, float& x, float& y) override;
    FPoint PixelToPoint(const IPoint& window) override;
    bool Test() override;
    // Projects every vertex position with the mapping (see above) and gives every face id the
    // vertex indices of its corners (-1 for ids without a face). False without a mapping or object.
    bool ProjectMesh(DuTrans* obj, GenProjection& out) override;

private:
    objptr<ICameraMapping> mapping_;
};

} // namespace zel
