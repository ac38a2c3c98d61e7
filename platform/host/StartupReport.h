#pragma once
// The start-up report of the headless host: what the library registered while it loaded.

#include <iosfwd>

namespace zel::host {

// Initialises the subsystems (core subsystem manager, InitializeAll) and prints, in this order:
// the subsystems in their order of initialisation; the named object channels (bit and name) and
// the count of free bits; the named view channels; the length of the executable-init chain and the
// length and running order of the clean-up chain. Answers false when the subsystems could not all
// be initialised (the failure is printed too). Runs neither chain. The subsystems stay initialised.
bool PrintStartupReport(std::ostream& out);

} // namespace zel::host
