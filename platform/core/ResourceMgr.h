#pragma once
// The core library's resource manager, as far as the library uses it: a counted object that the
// application registry makes once and holds one reference to. The stand-in's manager has no
// resources; it counts the live managers so that tests can see one made and released.

namespace zel {

class IResourceMgr {
public:
    virtual void AddRef() = 0;
    virtual void Release() = 0;

protected:
    virtual ~IResourceMgr() = default;
};

// A new manager with reference count 0 (the caller takes the first reference).
IResourceMgr* CreateResourceMgr();
// Managers made and not yet deleted.
int LiveResourceMgrCount();

} // namespace zel
