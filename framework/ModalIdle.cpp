// The modal-idle registry: a depth counter and two pending lists, so that clients may add and
// remove clients (and call ModalIdle again) from inside their idle calls.

#include "framework/HostRegistries.h"
#include "framework/RegistryCleanup.h"

namespace {

struct ModalIdleRegistry {
    int depth = 0;
    zel::RefTAry<zel::ModalIdleClient> clients;
    zel::RefTAry<zel::ModalIdleClient> pendingAdd;
    zel::RefTAry<zel::ModalIdleClient> pendingRelease;
};

// Never destroyed: at exit the clients may already be gone, so nothing is released then.
ModalIdleRegistry& Idle() {
    static ModalIdleRegistry* const registry = new ModalIdleRegistry;
    return *registry;
}

// End of the outermost pass: the entries nulled during the pass go, the pending additions join,
// and the pending releases drop the references that kept removed clients alive.
void SettlePass(ModalIdleRegistry& r) {
    for (int i = r.clients.Count() - 1; i >= 0; --i)
        if (!r.clients[i]) r.clients.RemoveAt(i);
    for (zel::ModalIdleClient* c : r.pendingAdd)
        r.clients.Add(c);
    r.pendingAdd.Free();
    r.pendingRelease.Free();
}

// One idle pass: raises the depth for its scope; the outermost pass settles the lists when it ends,
// also when a client throws, so that later changes do not stay pending for good.
class Pass {
public:
    explicit Pass(ModalIdleRegistry& r) : r_(r) { ++r_.depth; }
    ~Pass() {
        if (--r_.depth == 0) SettlePass(r_);
    }
    Pass(const Pass&) = delete;
    Pass& operator=(const Pass&) = delete;

private:
    ModalIdleRegistry& r_;
};

} // namespace

void AddModalIdleClient(zel::ModalIdleClient* client) {
    if (!client) return;
    ModalIdleRegistry& r = Idle();
    if (r.clients.Find(client) >= 0) return;
    if (r.depth == 0)
        r.clients.Add(client);
    else if (r.pendingAdd.Find(client) < 0)
        r.pendingAdd.Add(client);
}

void RemoveModalIdleClient(zel::ModalIdleClient* client) {
    if (!client) return;
    ModalIdleRegistry& r = Idle();
    int i = r.clients.Find(client);
    if (i >= 0) {
        if (r.depth == 0) {
            r.clients.RemoveAt(i);
        } else {
            // Keep the client alive until the outermost pass ends; the walk sees a null entry.
            r.pendingRelease.Add(client);
            r.clients.SetAt(i, nullptr);
        }
    } else if (r.depth > 0) {
        int j = r.pendingAdd.Find(client);
        if (j >= 0) r.pendingAdd.RemoveAt(j);
    }
}

void ModalIdle(int n) {
    ModalIdleRegistry& r = Idle();
    Pass pass(r);
    // The list neither grows nor shifts while depth > 0: additions wait in pendingAdd and removals
    // leave a null entry.
    for (int i = 0; i < r.clients.Count(); ++i)
        if (zel::ModalIdleClient* c = r.clients[i]) c->OnModalIdle(n);
}

int GetModalIdleDepth() {
    return Idle().depth;
}

void zel::registry_cleanup::FreeModalIdleLists() {
    ModalIdleRegistry& r = Idle();
    r.clients.Free();
    r.pendingAdd.Free();
    r.pendingRelease.Free();
}
