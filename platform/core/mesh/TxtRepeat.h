#pragma once
// The repeat flags of a texture: bits of its first parameter flag word (TxtInfoParams::flag1). A
// texture that repeats along u (v) tiles its image beyond the range 0..1 of that coordinate; one
// that does not clamps the coordinate to the image's edge.

#include "platform/core/mesh/TxtInfo.h"

#include <cstdint>

namespace zel {

inline constexpr int32_t TXT_REPEAT_U = 0x1;
inline constexpr int32_t TXT_REPEAT_V = 0x2;

inline bool RepeatsUQ(const TxtInfo& t) {
    return (t.params.flag1 & TXT_REPEAT_U) != 0;
}
inline bool RepeatsVQ(const TxtInfo& t) {
    return (t.params.flag1 & TXT_REPEAT_V) != 0;
}
inline void SetRepeat(TxtInfo& t, bool u, bool v) {
    t.params.flag1 =
        (t.params.flag1 & ~(TXT_REPEAT_U | TXT_REPEAT_V)) | (u ? TXT_REPEAT_U : 0) | (v ? TXT_REPEAT_V : 0);
}

} // namespace zel
