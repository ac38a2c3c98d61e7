/*
 * A reference-counted object whose constructor and destructor keep a count of live instances; it
 * starts with 0 references and deletes itself when Release brings them back to 0.
 */
#include "platform/core/ResourceMgr.h"

#include <atomic>

namespace zel {

namespace {

std::atomic<int> g_live{0};

class ResourceMgr : public IResourceMgr {
public:
    ResourceMgr() { ++g_live; }
    void AddRef() override { ++refs_; }
    void Release() override {
        if (--refs_ == 0) delete this;
    }

protected:
    ~ResourceMgr() override { --g_live; }

private:
    int refs_ = 0;
};

} // namespace

IResourceMgr* CreateResourceMgr() {
    return new ResourceMgr;
}

int LiveResourceMgrCount() {
    return g_live;
}

} // namespace zel
