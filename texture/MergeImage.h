#pragma once
// `MergeImage`: one texture from a colour (diffuse) texture and an optional alpha texture, both
// brought to one size and pixel format; every rescale and every missing channel is a warning
// (AddWarning with its flag set).

#include "platform/core/RefPtr.h"
#include "platform/core/mesh/TxtInfo.h"

namespace zel {

// MergeImage flags.
enum MergeImageFlags : int {
    MERGE_PACKED_ROWS = 1,        // the result's rows are packed (else the default row length)
    MERGE_METRIC_AVERAGE = 2,     // colour metric 0 instead of 1
    MERGE_GREY = 4,               // one colour channel
    MERGE_COLOUR = 8,             // three colour channels even from grey (4 wins)
    MERGE_DIFFUSE_ALPHA = 16,     // the colour comes from the diffuse image's alpha channel
    MERGE_ALPHA_FROM_COLOUR = 32, // the alpha comes from the alpha image's colour (as grey)
    MERGE_NEW_TEXTURE = 64,       // a new empty texture, no file names copied
    MERGE_NO_RESCALE_WARNING = 128,
    MERGE_NO_ALPHA_WARNING = 256,
    MERGE_NO_DIFFUSE_WARNING = 512,
    MERGE_KEEP_GREY_ALPHA = 1024, // a grey + alpha result stays two channels
    MERGE_POWER_OF_TWO = 2048,    // the size rounded up to powers of two
};

// The merged texture (the diffuse texture itself when nothing needs to change); null when the
// diffuse texture has no usable image. `alpha` may be null.
refptr<TxtInfo> MergeImage(TxtInfo& diffuse, TxtInfo* alpha, int flags);

} // namespace zel
