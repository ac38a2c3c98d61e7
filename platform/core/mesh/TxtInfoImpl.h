#pragma once
// `TxtInfoImpl`: the concrete texture with which the library makes its own textures; it takes an
// image as its own. A new one has the count 0 (see TxtInfo).

#include "platform/core/mesh/TxtInfo.h"

#include <utility>

namespace zel {

class TxtInfoImpl : public TxtInfo {
public:
    TxtInfoImpl() = default;
    // A texture that owns `snap` (moved in).
    explicit TxtInfoImpl(Snap&& snap) { TakeImage(std::move(snap)); }

    // Replaces the image by `snap`, owned from now on, and tells the texture.
    void TakeImage(Snap&& snap) {
        image = std::move(snap);
        ownsImage = 1;
        SnapChanged();
    }
};

} // namespace zel
