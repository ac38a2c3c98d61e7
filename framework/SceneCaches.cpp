#include "framework/SceneCaches.h"

#include "framework/SceneHost.h"
#include "platform/core/mesh/DuTrans.h"

using namespace zel;

// ---- CachedModifier

void CachedModifier::Init(SceneHost* sceneHost) {
    if (!sceneHost || sceneHost == host) return;
    // A cache follows one host: left registered with the old one it would hear (and be called
    // through a dangling pointer by) a scene it no longer follows.
    if (host) host->RemoveChangeListener(this);
    host = sceneHost;
    host->AddChangeListener(this);
}

ObjMask CachedModifier::GetModChannels() {
    return OBJ_NONE;
}

void CachedModifier::StopRunning(bool) {
    if (!host) return;
    SceneHost* old = host;
    host = nullptr;
    old->RemoveChangeListener(this);
}

CachedModifier::~CachedModifier() {
    // The owner may destroy a cache it never stopped; the host must not keep calling it.
    if (host) host->RemoveChangeListener(this);
}

// ---- SceneInfoCache

SceneInfoCache::~SceneInfoCache() {
    objects.Free();
}

int SceneInfoCache::GetNumObjs(bool selectedOnly) {
    if (!host) return 0;
    UpdateObjCache();
    return selectedOnly ? selected : objects.Count();
}

ObjMask SceneInfoCache::GetLisChannels() {
    return OBJ_SELECT | OBJ_REPLACE;
}

void SceneInfoCache::OnChange(ChangeInfo&) {
    valid = false;
}

void SceneInfoCache::UpdateObjCache() {
    if (valid) return;
    valid = true;
    objects.Empty();
    host->GetObjs(objects, false, OBJ_NONE);
    selected = CountSelObjs(objects.View());
}
