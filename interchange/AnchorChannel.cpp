/*
 * Allocates the channel through a function-local static, so Alloc runs once.
 */
#include "interchange/AnchorChannel.h"

namespace zel {

ObjMask GetAnchorChannel() {
    static const ObjMask channel = GetObjChannels().Alloc("Stitching Info");
    return channel;
}

} // namespace zel
