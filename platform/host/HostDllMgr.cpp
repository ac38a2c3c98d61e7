/*
 * Keeps the modules in a map by number, which also serves the searches by handle and by GUID. Each
 * module holds the handle registered for it, and that handle is given back once, on removal or in
 * the destructor.
 */
#include "platform/host/HostDllMgr.h"

#include "platform/core/ErrorX.h"

namespace zel::host {

HostDllMgr::~HostDllMgr() {
    for (auto& [number, module] : modules_)
        UnregisterModule(module->GetInstance());
}

HostModule* HostDllMgr::AddModule(int number, const GUID& guid, const std::string& fileName,
                                  const std::string& resourceH) {
    if (number < 1 || number > kMaxModuleNumber) throw ErrorX("Module number out of range (1 to 32767)");
    if (modules_.count(number)) throw ErrorX("Module number already in use");
    if (FindModuleByGUID(guid, true)) throw ErrorX("Module GUID already in use");
    // Comes after the three checks, so a refused module leaves no handle registered.
    HINSTANCE instance = RegisterModule(fileName);
    SetTextResource(instance, 200, resourceH);
    auto& slot = modules_[number];
    slot = std::make_unique<HostModule>(number, guid, instance);
    return slot.get();
}

void HostDllMgr::RemoveModule(int number) {
    auto it = modules_.find(number);
    if (it == modules_.end()) return;
    // The handle is read from the module, so this has to come before erase destroys it.
    UnregisterModule(it->second->GetInstance());
    modules_.erase(it);
}

void HostDllMgr::ReadToolDB(int number, strptr text) {
    auto it = modules_.find(number);
    if (it != modules_.end()) it->second->GetToolDB().Read(number, text);
}

int HostDllMgr::GetModuleNumber(HINSTANCE module) {
    for (auto& [number, m] : modules_)
        if (m->GetInstance() == module) return number;
    // Cannot be mistaken for a module, as AddModule accepts numbers from 1 up.
    return 0;
}

OrvModule* HostDllMgr::FindModuleByGUID(const GUID& guid, bool) {
    for (auto& [number, m] : modules_)
        if (*m->GetModuleGUID() == guid) return m.get();
    return nullptr;
}

OrvModule* HostDllMgr::GetModule(int number) {
    auto it = modules_.find(number);
    return it == modules_.end() ? nullptr : it->second.get();
}

} // namespace zel::host
