// The status text and its clients.

#include "framework/HostRegistries.h"
#include "framework/RegistryCleanup.h"
#include "platform/core/Log.h"

namespace {

struct StatusRegistry {
    zel::cstring text;
    zel::TAry<zel::StatusTextClient*> clients;
};

StatusRegistry& Status() {
    static StatusRegistry* const registry = new StatusRegistry;
    return *registry;
}

} // namespace

void AddStatusTextClient(zel::StatusTextClient* client) {
    if (!client) return;
    StatusRegistry& r = Status();
    if (r.clients.Find(client) < 0) r.clients.Add(client);
}

void RemoveStatusTextClient(zel::StatusTextClient* client) {
    if (!client) return;
    StatusRegistry& r = Status();
    int i = r.clients.Find(client);
    if (i >= 0) r.clients.RemoveAt(i);
}

void SetStatusText(const char* text) {
    zel::strptr next(text ? text : "");
    StatusRegistry& r = Status();
    if (r.text.view() == next) return;
    if (zel::LogEnabledQ()) {
        zel::lock_log() << next << "\r\n";
        zel::unlock_log();
    }
    r.text = next;
    // Walk the live list by index: a client that removes itself during its call is not called on a
    // stale pointer.
    for (int i = 0; i < r.clients.Count(); ++i)
        r.clients[i]->OnStatusText(r.text.c_str());
}

zel::cstring GetStatusText() {
    return Status().text;
}

void zel::registry_cleanup::FreeStatusText() {
    StatusRegistry& r = Status();
    r.clients.Free();
    r.text.Free();
}
