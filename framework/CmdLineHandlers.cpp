// The command-line handlers and the "Command Line Subsystem" that keeps them.

#include "framework/CmdLineHandlers.h"

#include <new>

#include "platform/core/Subsystem.h"

namespace {

class CmdLineSubsystem final : public zel::Subsystem {
public:
    const char* GetName() override { return "Command Line Subsystem"; }
    bool Initialize() override { return true; }
    // Releases every handler; an own buffer is kept, a borrowed one forgotten.
    void Terminate() override { handlers.Empty(); }

    zel::RefTAry<zel::CmdLineHandler> handlers;
};

// Static storage that is never destroyed: the subsystem manager may still reach it at exit, and no
// handler is released then.
CmdLineSubsystem& TheCmdLineSubsystem() {
    alignas(CmdLineSubsystem) static unsigned char storage[sizeof(CmdLineSubsystem)];
    static CmdLineSubsystem* const instance = new (storage) CmdLineSubsystem;
    return *instance;
}

zel::Subsystem* gCmdLineSubsystem = nullptr;

struct LoadRegistration {
    LoadRegistration() {
        gCmdLineSubsystem = &TheCmdLineSubsystem();
        zel::GetSubsystemManager().Add(&gCmdLineSubsystem);
    }
} const gLoadRegistration;

} // namespace

void AddCmdLineHandler(zel::CmdLineHandler* handler) {
    TheCmdLineSubsystem().handlers.Add(handler);
}

void RemoveCmdLineHandler(zel::CmdLineHandler* handler) {
    TheCmdLineSubsystem().handlers.RemoveValue(handler);
}

zel::aryptr<zel::CmdLineHandler*> GetCmdLineHandlers() {
    zel::RefTAry<zel::CmdLineHandler>& list = TheCmdLineSubsystem().handlers;
    return zel::aryptr<zel::CmdLineHandler*>(const_cast<zel::CmdLineHandler**>(list.Items()), list.Count());
}
