#pragma once
// The process-wide registries through which the host meets the library: its open scenes and the
// active one, the one-shot request to refresh the user interface, the I/O services, the status
// text and its clients, the idle callbacks of modal loops, the application configuration and the
// per-user registry key built from it, the DLL manager and the host-executable services.
//
// The host fills them while it starts; nothing inside the library calls the setters. Plain
// pointers (scene hosts, the I/O host, status-text clients, the configuration, the DLL manager,
// the host-executable services) are not counted: the host keeps the objects alive while they are
// registered. Modal-idle clients are counted: the registry holds one reference to each.
//
// Single-threaded: every call comes from the host's thread; no lock is taken. Nothing here throws
// or warns. See Chains.h for the clean-up link that empties these registries, CmdLineHandlers.h,
// Clipboards.h and Shell.h for the remaining registries.

#include "framework/HostClients.h"
#include "platform/core/CString.h"
#include "platform/core/ResourceMgr.h"
#include "platform/core/TAry.h"

namespace zel {
class SceneHost;
class SceneView;
class AppConfig;
class IOrvDllMgr;
class IOrvExe;
} // namespace zel

// --- Open scenes -----------------------------------------------------------------------------

// The active scene host, or null.
zel::SceneHost* GetActiveSceneHost();
// When `host` differs from the active one: stores it and sends ActiveSceneHostEvent {old, new}
// through the core event dispatcher. The same host: nothing.
void SetActiveSceneHost(zel::SceneHost* host);
// The active host's active view; null without an active host.
zel::SceneView* GetActiveSceneView();
// The registered scene hosts, ascending by pointer value. Valid until the set changes.
zel::aryptr<zel::SceneHost*> GetSceneHosts();
// Inserts `host` at its sorted place; a host already present is not added again.
void AddSceneHost(zel::SceneHost* host);
// Removes `host` when present. When it was the active host, the lowest remaining host (or null)
// becomes active and ActiveSceneHostEvent {removed, new} is sent.
void RemoveSceneHost(zel::SceneHost* host);

// --- The request to update the user interface -------------------------------------------------

void SetUpdateUIFlag();
// Whether the request was set; clears it.
bool TacUpdateUIFlag();

// --- I/O host ----------------------------------------------------------------------------------

void SetIOHost(zel::VirtIOHost* host);
zel::VirtIOHost* GetIOHost();

// --- Status text -------------------------------------------------------------------------------

// Null is ignored; a client already present is not added again.
void AddStatusTextClient(zel::StatusTextClient* client);
// Null is ignored; later entries move down.
void RemoveStatusTextClient(zel::StatusTextClient* client);
// Null counts as "". A text equal to the current one does nothing. Otherwise the text (with
// "\r\n") goes to the core log when it is enabled, becomes the status text, and every client
// hears it in order of addition.
void SetStatusText(const char* text);
// A copy of the status text.
zel::cstring GetStatusText();

// --- Modal idle --------------------------------------------------------------------------------
// Clients may add and remove clients, and call ModalIdle again, from inside OnModalIdle: such
// changes take effect when the outermost ModalIdle returns. A client removed during a pass is not
// called again in that pass and stays alive (referenced) until the outermost call returns; a
// client added during a pass is first called in the next pass.

// Null is ignored; a client already registered is not added again. Takes a reference.
void AddModalIdleClient(zel::ModalIdleClient* client);
// Null is ignored. Releases the registry's reference (at once, or when the outermost pass ends).
void RemoveModalIdleClient(zel::ModalIdleClient* client);
// Calls OnModalIdle(n) of every registered client, in order of addition. Exception-safe: a client
// that throws ends the pass, and the registry is left as after a normal pass.
void ModalIdle(int n);
// Current nesting depth of ModalIdle (0 outside any pass).
int GetModalIdleDepth();

// --- Application configuration and registry key -----------------------------------------------

void SetAppConfig(zel::AppConfig* config);
zel::AppConfig* GetAppConfig();
// "Software\" folder "\" name, followed by " (" suffix ")" when the suffix is not empty; the
// empty text without a configuration. Built once and cached: later changes of the configuration
// are seen only after the clean-up link has emptied the cache.
zel::cstring GetAppRegistryKey();

// --- Resource manager --------------------------------------------------------------------------

// The core's resource manager, made on the first call with CreateResourceMgr; the registry holds one
// reference until the clean-up link releases it. Later calls return the same object; never null.
zel::IResourceMgr* GetResourceMgr();

// --- DLL manager and host-executable services --------------------------------------------------

namespace zel {

// Store and answer the DLL manager (null until set).
void SetDllMgr(IOrvDllMgr* mgr);
IOrvDllMgr* GetDllMgr();

// Store and answer the host-executable services. Until SetOrvExe is called GetOrvExe answers the
// built-in DefaultOrvExe; after SetOrvExe(nullptr) it answers null.
void SetOrvExe(IOrvExe* exe);
IOrvExe* GetOrvExe();

} // namespace zel
