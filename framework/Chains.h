#pragma once
// The heads of the start-up and clean-up chains that the library hands out.
//
// A chain is a singly linked list of static {function, next} links (FuncChainLink, core). A link
// is pushed at the head, so a chain runs its functions in the reverse order of pushing. The
// library never runs these chains: the host runs them with the core's CallChain.
//
// The executable-init chain holds the plug-factory registrations of persisted aggregates and the
// undo registrations of channels allocated by name; the host runs it once after the subsystems are
// initialised.
//
// The clean-up chain, run by the host before it unloads the library. This file pushes two links at
// load, in this order (so they run in the reverse order):
//   1. the host-registry link: frees the scene-host set, empties the status-text clients and the
//      status text, releases and empties the three modal-idle lists, empties the registry-key
//      cache. It leaves the active scene host, the UpdateUI
//      request, the I/O host, the configuration, the DLL manager and the host-executable pointer
//      as they are;
//   2. the clipboard link: releases and deletes every registered clipboard and empties the list.
// Other files push further links (the plug-factory registry's release).

#include "platform/core/FuncChain.h"

// The head of the executable-init chain (null while empty).
zel::FuncChainLink*& GetExeInitFuncChain();

namespace zel {

// The head of the clean-up chain.
FuncChainLink*& GetOrvLibCleanupFuncs();

// The two links this library pushes at load, for tests that check their arrival and order.
FuncChainLink& HostRegistryCleanupLink();
FuncChainLink& ClipboardCleanupLink();

} // namespace zel
