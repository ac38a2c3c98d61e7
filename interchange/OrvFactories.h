#pragma once
// The plug-factory registry: the factories of the aggregates persisted with objects, in
// registration order, handed to the history files that whoever opens them creates.
//
// The registry holds one reference per entry. It starts empty at load; the executable-init chain
// (run by the host) fills it, and the library's clean-up chain (GetOrvLibCleanupFuncs, run by the
// host before unloading) releases every factory and empties it. One thread; no lock.

#include "interchange/HXMPlugFactory.h"
#include "platform/core/FuncChain.h"
#include "platform/core/TAry.h"

namespace zel {

// Appends `factory` and takes a reference; a factory registered twice is held twice. Null is
// ignored. No failure.
void RegisterOrvFactory(HXMPlugFactory* factory);

// The registered factories in registration order (borrowed; valid until the next registration or
// clean-up).
aryptr<HXMPlugFactory* const> GetOrvFactories();

// The clean-up link this file pushes at load: it releases every factory and empties the registry.
FuncChainLink& OrvFactoriesCleanupLink();

} // namespace zel
