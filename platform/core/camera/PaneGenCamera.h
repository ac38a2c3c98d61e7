#pragma once
// `PaneGenCamera`: the camera interface of a view pane, {517426c1-1632-4cf1-beb7-cf89ee8b0ff2},
// reached through the pane's cast interface. Its operation answers the camera through which the
// pane projects (no reference is handed to the caller; null when the pane has none).

#include "platform/core/Guid.h"

namespace zel {

class GenCamera;

inline constexpr GUID IID_PaneGenCamera = MakeGuid("{517426c1-1632-4cf1-beb7-cf89ee8b0ff2}");

class PaneGenCamera {
public:
    virtual GenCamera* GetGenCamera() = 0;

protected:
    ~PaneGenCamera() = default;
};

} // namespace zel
