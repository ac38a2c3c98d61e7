// orvstartup: prints what the library registered at start-up (subsystems, channels, chains).
// Exit status 0 when every subsystem initialised, 1 otherwise.

#include <iostream>

#include "platform/core/Subsystem.h"
#include "platform/host/StartupReport.h"

int main() {
    bool ok = zel::host::PrintStartupReport(std::cout);
    zel::GetSubsystemManager().TerminateAll();
    return ok ? 0 : 1;
}
