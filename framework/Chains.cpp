// The chain heads and the two clean-up links of the host registries. Both links are pushed here, in
// one file, so that their order is fixed: the host-registry link first, the clipboard link second;
// the chain runs them the other way round.

#include "framework/Chains.h"

#include "framework/RegistryCleanup.h"

namespace {

// Constant-initialised, so links pushed by static initialisers of any file find them ready.
zel::FuncChainLink* gExeInitHead = nullptr;
zel::FuncChainLink* gCleanupHead = nullptr;

void CleanUpHostRegistries() {
    using namespace zel::registry_cleanup;
    FreeSceneHostSet();
    FreeStatusText();
    FreeModalIdleLists();
    EmptyRegistryKeyCache();
    ReleaseResourceMgr();
}

void CleanUpClipboards() {
    zel::registry_cleanup::DeleteClipboards();
}

zel::FuncChainLink gHostRegistryLink(gCleanupHead, &CleanUpHostRegistries);
zel::FuncChainLink gClipboardLink(gCleanupHead, &CleanUpClipboards);

} // namespace

zel::FuncChainLink*& GetExeInitFuncChain() {
    return gExeInitHead;
}

namespace zel {

FuncChainLink*& GetOrvLibCleanupFuncs() {
    return gCleanupHead;
}

FuncChainLink& HostRegistryCleanupLink() {
    return gHostRegistryLink;
}

FuncChainLink& ClipboardCleanupLink() {
    return gClipboardLink;
}

} // namespace zel
