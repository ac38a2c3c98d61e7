#pragma once
// HostDllMgr: the headless host's DLL manager, and HostModule, the module objects it hands out.
//
// A module is registered with its number (the high 16 bits of its command ids), its GUID, its file
// name and the text of its resource.h (text resource 200 of the module handle made for it). Its tool
// database is read with ReadToolDB, which fills the command registry and the module's resource
// symbols and namespaces. Module number 0 is the executable's: GetModuleNumber answers 0 for every
// handle it does not know.
//
// Install with zel::SetDllMgr; the manager must outlive its installation. Owns its modules and the
// module handles it registered (given back when a module is removed). Single-threaded.

#include "framework/DllMgr.h"
#include "framework/QNamespaces.h"
#include "framework/ToolDB.h"

#include <map>
#include <memory>
#include <string>

namespace zel::host {

class HostModule final : public OrvModule {
public:
    HostModule(int number, const GUID& guid, HINSTANCE instance)
        : number_(number), guid_(guid), instance_(instance) {}

    QNamespaces* GetNamespaces() override { return &namespaces_; }
    // The symbols the module's tool database was read with (empty before ReadToolDB).
    ResourceH* GetResourceSymbols() override { return &toolDB_.GetResourceSymbols(); }
    int GetNumber() override { return number_; }
    const GUID* GetModuleGUID() override { return &guid_; }
    HINSTANCE GetInstance() override { return instance_; }

    ToolDB& GetToolDB() { return toolDB_; }

private:
    int number_;
    GUID guid_;
    HINSTANCE instance_;
    QNamespaces namespaces_;
    ToolDB toolDB_;
};

class HostDllMgr final : public IOrvDllMgr {
public:
    HostDllMgr() = default;
    ~HostDllMgr() override;
    HostDllMgr(const HostDllMgr&) = delete;
    HostDllMgr& operator=(const HostDllMgr&) = delete;

    // The largest module number: module numbers go into the high bits of positive command ids.
    static constexpr int kMaxModuleNumber = 0x7FFF;

    // Registers a module. Raises ErrorX when the number is outside 1..kMaxModuleNumber or taken, or
    // the GUID is taken. The module lives until RemoveModule or the manager's end.
    HostModule* AddModule(int number, const GUID& guid, const std::string& fileName,
                          const std::string& resourceH = std::string());
    // Forgets the module (and gives back its handle); unknown numbers are ignored.
    void RemoveModule(int number);
    // Reads the tool database `text` of the module (ToolDB::Read); problems become warnings.
    // Once per module: the module's database object keeps its symbols and variables, so a second
    // text that assigns the same names is refused ("Symbol NAME already exists").
    void ReadToolDB(int number, strptr text);

    // 0 for a handle that is no registered module's (the executable's).
    int GetModuleNumber(HINSTANCE module) override;
    OrvModule* FindModuleByGUID(const GUID& guid, bool flag) override;
    OrvModule* GetModule(int number) override;

private:
    std::map<int, std::unique_ptr<HostModule>> modules_;
};

} // namespace zel::host
