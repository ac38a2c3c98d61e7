#pragma once
// IOrvDllMgr and OrvModule: the host's DLL manager and the tool modules it knows.
//
// The host owns both; the library keeps the manager as a plain pointer (zel::SetDllMgr) and uses
// module objects only for the duration of a call. Lookups answer null for an unknown module.

#include "platform/core/Guid.h"
#include "platform/win/Modules.h"

class ResourceH;

namespace zel {

class QNamespaces;

// A tool module as the DLL manager knows it.
class OrvModule {
public:
    // The module's command namespaces; owned by the module.
    virtual QNamespaces* GetNamespaces() = 0;
    // The module's resource.h symbols; owned by the module.
    virtual ResourceH* GetResourceSymbols() = 0;
    // The module number that goes into the high 16 bits of the module's command ids.
    virtual int GetNumber() = 0;
    // The module's GUID; lives as long as the module.
    virtual const GUID* GetModuleGUID() = 0;
    virtual HINSTANCE GetInstance() = 0;

protected:
    virtual ~OrvModule() = default;
};

class IOrvDllMgr {
public:
    // The module number of a tool module's instance handle.
    virtual int GetModuleNumber(HINSTANCE module) = 0;
    // The module with that GUID, or null. The library passes true for `flag`.
    virtual OrvModule* FindModuleByGUID(const GUID& guid, bool flag) = 0;
    // The module with that number, or null.
    virtual OrvModule* GetModule(int number) = 0;

protected:
    virtual ~IOrvDllMgr() = default;
};

} // namespace zel
