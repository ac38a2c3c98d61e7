#pragma once
// AppConfig: the application configuration, the names from which the per-user registry key is
// built (GetAppRegistryKey, HostRegistries.h).
//
// An abstract base exported for the host to derive from. Copying a configuration copies nothing:
// the object's identity is its derived class. The library keeps a plain pointer (SetAppConfig).

#include "platform/core/CString.h"

namespace zel {

class AppConfig {
public:
    AppConfig() = default;
    AppConfig(const AppConfig&) {}
    AppConfig& operator=(const AppConfig&) { return *this; }

    // First component of the key below "Software\".
    virtual cstring GetRegistryFolder() = 0;
    // Second component.
    virtual cstring GetRegistryName() = 0;
    // Optional; when not empty it is put in parentheses behind the key.
    virtual strptr GetRegistrySuffix() = 0;

protected:
    virtual ~AppConfig() = default;
};

} // namespace zel
