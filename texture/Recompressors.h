#pragma once
// The library's recompressors: JPEG (the core's coder) and the wavelet coder of the ".mxn"
// container, each sending an image through the coder and back in memory.

#include "platform/core/CString.h"
#include "platform/core/RefPtr.h"
#include "platform/core/image/Recompressor.h"

namespace zel {

// The wavelet recompressor for IMG_FORMAT_WAVELETS, the JPEG one for IMG_FORMAT_JPEG, else null.
// Names are compared case-sensitively. The caller takes the reference.
temp_refptr<Recompressor> GetSnapRecompressor(strptr format);

} // namespace zel
