#pragma once
// Scene caches: facts about a scene that are asked for often and change rarely, kept by a change
// listener registered with one scene host and recomputed lazily. Every change notice in a listened
// channel marks a cache invalid; the next query recomputes it.
//
// CachedModifier is the common base: it follows one scene host from Init to StopRunning (or to its
// destruction, which unregisters it too). SceneInfoCache counts the scene's objects and the
// selected ones. The texture host (TxtHost.h) is the other cache.
//
// AddRef and Release are the final class's: the owner decides how the cache is held. The scene host
// holds no reference through the registration. Host's thread only.

#include "framework/ChannelChangeListener.h"
#include "platform/core/TAry.h"

namespace zel {
class DuTrans;
class SceneHost;
} // namespace zel

class CachedModifier : public zel::ChannelChangeListener {
public:
    CachedModifier() = default;
    CachedModifier(const CachedModifier&) = delete;
    CachedModifier& operator=(const CachedModifier&) = delete;

    // Follows `host` (ignored when null): registers the listener with it, after unregistering from
    // a different host followed before.
    void Init(zel::SceneHost* sceneHost);
    // The cache changes nothing itself.
    zel::ObjMask GetModChannels() override;
    // Unregisters from the host followed (when there is one) and forgets it; `keep` is not used.
    void StopRunning(bool keep) override;
    // The host followed, or null.
    zel::SceneHost* GetSceneHost() const { return host; }

protected:
    // Unregisters from the host, when one is still followed.
    ~CachedModifier() override;

    zel::SceneHost* host = nullptr;
};

// Counts the objects of the scene and the selected ones; listens to OBJ_SELECT and OBJ_REPLACE.
class SceneInfoCache : public CachedModifier {
public:
    // The number of selected objects (true) or of all objects (false), brought up to date first;
    // 0 while no host is followed.
    int GetNumObjs(bool selectedOnly);

    zel::ObjMask GetLisChannels() override;
    // Any change notice invalidates the cache.
    void OnChange(zel::ChangeInfo& info) override;

protected:
    ~SceneInfoCache() override;

private:
    // Gathers the objects again when invalid.
    void UpdateObjCache();

    zel::TAry<zel::DuTrans*> objects;
    int selected = 0;
    bool valid = false;
};
