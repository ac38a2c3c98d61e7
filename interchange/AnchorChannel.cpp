#include "interchange/AnchorChannel.h"

namespace zel {

ObjMask GetAnchorChannel() {
    static ObjMask const channel = GetObjChannels().Alloc("Stitching Info");
    return channel;
}

} // namespace zel
