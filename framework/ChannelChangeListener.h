#pragma once
// ChannelChangeListener: a party that follows the changes of a scene's objects by channel.
//
// The scene host keeps the registered listeners (SceneHost::AddChangeListener and
// RemoveChangeListener) and calls them from the host's thread. Modifying tools, the scene caches
// and animated undo records implement it, and so do final classes of the host.
//
// Reference counted: AddRef and Release are supplied by the final class; the scene host decides
// whether it holds a reference while a listener is registered.

#include "framework/ObjChannels.h"

namespace zel {

// The record a scene host builds for each change notice. The library reads only `channels`;
// a host may derive from it to carry more.
struct ChangeInfo {
    ObjMask channels; // the object channels that changed
};

class ChannelChangeListener {
public:
    virtual int AddRef() = 0;
    virtual int Release() = 0;
    // The channels this listener changes while it runs. Base: none.
    virtual ObjMask GetModChannels();
    // The scene host asks the listener to give up the channels in `mask`. Base: when
    // GetModChannels() shares a bit with `mask`, StopRunning(true); otherwise nothing.
    virtual void OnMakeChannelsAvailable(ObjMask mask);
    // The channels whose changes the listener wants to hear of. Base: none.
    virtual ObjMask GetLisChannels();
    // Objects changed in `info.channels`. Base: nothing.
    virtual void OnChange(ChangeInfo& info);
    // Stop following the scene, keeping (true) or dropping (false) the work. Base: nothing.
    virtual void StopRunning(bool keep);

protected:
    virtual ~ChannelChangeListener() = default;
};

} // namespace zel
