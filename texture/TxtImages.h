#pragma once
// Loading the images of textures, the image file-dialog filters, and stretching images to
// power-of-two sides.

#include "platform/core/CString.h"
#include "platform/core/TAry.h"
#include "platform/core/mesh/Snap.h"

namespace zel {

class DuTrans;

// Loads the missing images of the parts' textures (slot 1 only) from the folder of `path`: a
// texture without image and with a name gets the image of the file of that name in the folder;
// parts whose textures share a name end up sharing the first one. A part whose file cannot be read
// loses its texture. A name that is absolute or climbs out of the folder ("..") counts as
// unreadable.
void LoadTextures(const char* path, aryptr<DuTrans*> objs);

// The file-dialog filters for loading and saving images.
cstring GetImageFmtFilterLoad();
cstring GetImageFmtFilterSave();

// `image` itself when both sides are powers of two, else a new image (owned by the caller) of the
// next powers of two and the same bytes per pixel, resampled from it.
Snap* StretchToPower2(Snap* image);

} // namespace zel
