#pragma once
// RegistryScope: puts the host registries into a known state for one test and empties them again.
//
// On construction and destruction: no active scene host, the host-registry clean-up link run (scene
// hosts, status text and clients, modal-idle clients, registry-key cache emptied), no I/O host, no
// configuration, no DLL manager, the UpdateUI request cleared, the core's test state reset
// (warnings, log, events). While it lives, the scope's own executable services and configuration
// are installed when asked for (UseHostExe, UseConfig); the built-in services are reinstalled at
// the end.

#include "framework/Chains.h"
#include "framework/DefaultOrvExe.h"
#include "framework/HostRegistries.h"
#include "platform/core/TestHooks.h"
#include "platform/host/HostExe.h"

namespace zel::test {

class RegistryScope {
public:
    RegistryScope() { Clean(); }
    ~RegistryScope() {
        Clean();
        SetOrvExe(&DefaultOrvExe::Instance());
    }
    RegistryScope(const RegistryScope&) = delete;
    RegistryScope& operator=(const RegistryScope&) = delete;

    // Installs `exe` (SetOrvExe) and answers it.
    host::HostExe& UseHostExe() {
        SetOrvExe(&exe);
        return exe;
    }
    // Installs `config` (SetAppConfig) with these names and answers it.
    host::HostConfig& UseConfig(strptr folder, strptr name, strptr suffix = strptr()) {
        config.SetFolder(folder);
        config.SetName(name);
        config.SetSuffix(suffix);
        SetAppConfig(&config);
        return config;
    }

    host::HostExe exe;
    host::HostConfig config{"Test", "Orv"};

private:
    static void Clean() {
        SetActiveSceneHost(nullptr);
        HostRegistryCleanupLink().func();
        SetIOHost(nullptr);
        SetAppConfig(nullptr);
        SetDllMgr(nullptr);
        TacUpdateUIFlag();
        ResetForTest();
    }
};

} // namespace zel::test
