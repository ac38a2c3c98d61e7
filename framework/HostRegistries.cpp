// The plain registries of the host: open scenes and the active one, the UpdateUI request, the I/O
// host, the configuration and its registry key, the DLL manager and the host-executable services.
// Status text: StatusText.cpp; modal idle: ModalIdle.cpp.

#include "framework/HostRegistries.h"

#include <cstdint>

#include "framework/ActiveSceneHostEvent.h"
#include "framework/AppConfig.h"
#include "framework/DefaultOrvExe.h"
#include "framework/RegistryCleanup.h"
#include "framework/SceneHost.h"
#include "framework/Shell.h"
#include "platform/core/EventDispatcher.h"
#include "platform/core/RefPtr.h"

namespace {

// Constant-initialised globals.
zel::SceneHost* gActiveSceneHost = nullptr;
unsigned char gUpdateUI = 0;
zel::VirtIOHost* gIOHost = nullptr;
zel::AppConfig* gAppConfig = nullptr;
zel::IOrvDllMgr* gDllMgr = nullptr;
bool gOrvExeSet = false; // until SetOrvExe runs, GetOrvExe answers the built-in object
zel::IOrvExe* gOrvExe = nullptr;

// Holds one reference to the resource manager once made. Never destroyed, like the sets below: the
// manager lives until the program ends unless the registry cleanup releases it.
zel::refptr<zel::IResourceMgr>& ResourceMgrRef() {
    static auto* const ref = new zel::refptr<zel::IResourceMgr>;
    return *ref;
}

// Made on first use; never destroyed (the static destructors at unload notify nobody).
zel::TAry<zel::SceneHost*>& SceneHostSet() {
    static zel::TAry<zel::SceneHost*>* const set = new zel::TAry<zel::SceneHost*>;
    return *set;
}

zel::cstring& RegistryKeyCache() {
    static zel::cstring* const key = new zel::cstring;
    return *key;
}

// The set is sorted by unsigned pointer value: the index of the first entry not below `host`.
int LowerBound(const zel::TAry<zel::SceneHost*>& set, zel::SceneHost* host) {
    uintptr_t key = reinterpret_cast<uintptr_t>(host);
    int lo = 0, hi = set.Count();
    while (lo < hi) {
        int mid = lo + (hi - lo) / 2;
        if (reinterpret_cast<uintptr_t>(set[mid]) < key)
            lo = mid + 1;
        else
            hi = mid;
    }
    return lo;
}

void SendActiveHostChange(zel::SceneHost* oldHost, zel::SceneHost* newHost) {
    zel::ActiveSceneHostEvent event(oldHost, newHost);
    zel::GetEventDispatcher().Send(event);
}

} // namespace

zel::SceneHost* GetActiveSceneHost() {
    return gActiveSceneHost;
}

void SetActiveSceneHost(zel::SceneHost* host) {
    if (host == gActiveSceneHost) return;
    zel::SceneHost* old = gActiveSceneHost;
    gActiveSceneHost = host;
    SendActiveHostChange(old, host);
}

zel::SceneView* GetActiveSceneView() {
    return gActiveSceneHost ? gActiveSceneHost->GetActiveView() : nullptr;
}

zel::aryptr<zel::SceneHost*> GetSceneHosts() {
    return SceneHostSet().View();
}

void AddSceneHost(zel::SceneHost* host) {
    zel::TAry<zel::SceneHost*>& set = SceneHostSet();
    int at = LowerBound(set, host);
    if (at < set.Count() && set[at] == host) return;
    set.Insert(at, host);
}

void RemoveSceneHost(zel::SceneHost* host) {
    zel::TAry<zel::SceneHost*>& set = SceneHostSet();
    int at = LowerBound(set, host);
    if (at < set.Count() && set[at] == host) set.RemoveAt(at);
    if (host != gActiveSceneHost) return;
    zel::SceneHost* next = set.Count() > 0 ? set[0] : nullptr;
    if (next != host) {
        gActiveSceneHost = next;
        SendActiveHostChange(host, next);
    }
}

void SetUpdateUIFlag() {
    gUpdateUI = 1;
}

bool TacUpdateUIFlag() {
    bool was = gUpdateUI != 0;
    gUpdateUI = 0;
    return was;
}

void SetIOHost(zel::VirtIOHost* host) {
    gIOHost = host;
}

zel::VirtIOHost* GetIOHost() {
    return gIOHost;
}

void SetAppConfig(zel::AppConfig* config) {
    gAppConfig = config;
}

zel::AppConfig* GetAppConfig() {
    return gAppConfig;
}

zel::cstring GetAppRegistryKey() {
    if (!gAppConfig) return zel::cstring();
    zel::cstring& key = RegistryKeyCache();
    if (key.EmptyQ()) {
        key << "Software\\" << gAppConfig->GetRegistryFolder() << "\\" << gAppConfig->GetRegistryName();
        zel::strptr suffix = gAppConfig->GetRegistrySuffix();
        if (suffix.Length() != 0) key << " (" << suffix << ")";
    }
    return key;
}

zel::IResourceMgr* GetResourceMgr() {
    zel::refptr<zel::IResourceMgr>& mgr = ResourceMgrRef();
    if (!mgr) mgr = zel::CreateResourceMgr();
    return mgr.get();
}

namespace zel {

void SetDllMgr(IOrvDllMgr* mgr) {
    gDllMgr = mgr;
}

IOrvDllMgr* GetDllMgr() {
    return gDllMgr;
}

void SetOrvExe(IOrvExe* exe) {
    gOrvExe = exe;
    gOrvExeSet = true;
}

IOrvExe* GetOrvExe() {
    return gOrvExeSet ? gOrvExe : &DefaultOrvExe::Instance();
}

void registry_cleanup::FreeSceneHostSet() {
    SceneHostSet().Free();
}

void registry_cleanup::EmptyRegistryKeyCache() {
    RegistryKeyCache().Free();
}

void registry_cleanup::ReleaseResourceMgr() {
    // The holder is null before the release, so a release that reaches back finds no manager.
    ResourceMgrRef() = nullptr;
}

} // namespace zel

namespace {

// Constant-initialised; has no state of its own.
class StaticShell final : public zel::Shell {};
constinit StaticShell gShell;

} // namespace

zel::Shell* zel::GetShell() {
    return &gShell;
}
