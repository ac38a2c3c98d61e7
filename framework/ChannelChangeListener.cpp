/*
 * Supplies inert defaults, so a derived listener overrides just the hooks it needs.
 */
#include "framework/ChannelChangeListener.h"

namespace zel {

ObjMask ChannelChangeListener::GetModChannels() {
    return OBJ_NONE;
}

void ChannelChangeListener::OnMakeChannelsAvailable(ObjMask mask) {
    // Both calls are virtual: a class that names channels must also override StopRunning to give
    // them up.
    if (GetModChannels().AnyQ(mask)) StopRunning(true);
}

ObjMask ChannelChangeListener::GetLisChannels() {
    return OBJ_NONE;
}

void ChannelChangeListener::OnChange(ChangeInfo&) {}

void ChannelChangeListener::StopRunning(bool) {}

} // namespace zel
