// Fuzz target of the tool database reader: any text read for a module (with a few resource symbols)
// gives commands or warnings, never a crash, a hang or an escaping exception.

#include "framework/CmdNames.h"
#include "framework/HostRegistries.h"
#include "framework/ToolFactory.h"
#include "platform/core/Timers.h"
#include "platform/core/Warnings.h"
#include "platform/host/HostDllMgr.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    constexpr GUID kModule = zel::MakeGuid("{11111111-2222-3333-4444-555555555555}");
    // A fresh module and registry every time, so that nothing accumulates between inputs.
    zel::host::HostDllMgr dlls;
    dlls.AddModule(3, kModule, "/opt/mods/fuzz.dll", "#define ID_OPEN 32771\n#define ID_SAVE 32772\n");
    zel::SetDllMgr(&dlls);
    dlls.ReadToolDB(3, zel::strptr(reinterpret_cast<const char*>(data), size));
    // What was read must resolve and name without trouble.
    struct Walker : CmdInfoVisitor {
        void Visit(CmdNames* names, CmdInfo* info) override {
            names->Resolve(info->id);
            GetCmdName(info->id);
        }
    } walker;
    GetCmdNames()->ForEach(walker);
    zel::SetDllMgr(nullptr);
    DeleteCmdNames();
    zel::DeleteToolFactories();
    zel::ClearWarnings();
    zel::ClearScopeTrace(); // the reader's timing scopes are recorded
    return 0;
}
