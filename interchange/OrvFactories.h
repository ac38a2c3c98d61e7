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

class QBIHistFile;
class QBIStdIOHistFile;
class QBOHistFile;

// Appends `factory` and takes a reference; a factory registered twice is held twice. Null is
// ignored. No failure.
void RegisterOrvFactory(HXMPlugFactory* factory);

// The registered factories in registration order (borrowed; valid until the next registration or
// clean-up).
aryptr<HXMPlugFactory* const> GetOrvFactories();

// Hands the registered factories, in registry order, to a history file being read: first the
// reader's ResetPlugFactories(), then SkipUnknownPlugs(true), then AddHXMPlugFactory per factory.
// Whoever opens a history file calls it before reading; the registry does not change.
void AddOrvFactories(QBIHistFile& file);
// The same on the reader the wrapper holds.
void AddOrvFactories(QBIStdIOHistFile& file);
// AddHXMPlugFactory of a history file being written, per registered factory in registry order.
void AddOrvFactories(QBOHistFile& file);

// Releases every registered factory (one that nobody else holds is deleted) and sets the count to 0,
// keeping the buffer for later registrations; a borrowed buffer (non-null, capacity 0) is only
// forgotten. The function of the clean-up link below.
void ReleaseOrvFactories();

// The clean-up link this file pushes at load: ReleaseOrvFactories.
FuncChainLink& OrvFactoriesCleanupLink();

} // namespace zel
