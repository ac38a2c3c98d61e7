#include "platform/renderers/AnimHost.h"

#include "platform/core/Timers.h"

#include <algorithm>

namespace zel {

void QAnimClient::Connect(QAnimHost* host, bool startNow) {
    if (host == animHost) {
        if (host && startNow) host->StartAnimating(this);
        return;
    }
    // The new host takes its reference before the old one lets go, so a move never drops the
    // client; after a disconnect the client may be gone, so nothing follows the Detach.
    QAnimHost* old = animHost;
    if (host) host->Attach(this, startNow);
    if (old) old->Detach(this, true);
}

QAnimClient::~QAnimClient() {
    if (animHost) animHost->Detach(this, false);
}

QAnimHost::~QAnimHost() {
    while (!clients_.empty())
        Detach(clients_.back().client.get(), true);
}

QAnimHost::Entry* QAnimHost::Find(QAnimClient* client) {
    for (Entry& e : clients_)
        if (e.client == client) return &e;
    return nullptr;
}

const QAnimHost::Entry* QAnimHost::Find(QAnimClient* client) const {
    for (const Entry& e : clients_)
        if (e.client == client) return &e;
    return nullptr;
}

void QAnimHost::Attach(QAnimClient* client, bool startNow) {
    clients_.push_back({refptr<QAnimClient>(client), startNow});
    client->animHost = this;
}

void QAnimHost::Detach(QAnimClient* client, bool release) {
    auto it = std::find_if(clients_.begin(), clients_.end(),
                           [client](const Entry& e) { return e.client == client; });
    if (it == clients_.end()) return;
    refptr<QAnimClient> held = std::move(it->client); // released last, when this returns
    clients_.erase(it);
    if (client->animHost == this) client->animHost = nullptr;
    if (!release) held.Detach(); // the client is being destroyed: its reference is not given back
}

void QAnimHost::StartAnimating(QAnimClient* client) {
    if (Entry* e = Find(client)) e->animating = true;
}

bool QAnimHost::IsAnimatingQ(QAnimClient* client) const {
    const Entry* e = Find(client);
    return e && e->animating;
}

int QAnimHost::AnimatingCount() const {
    return int(std::count_if(clients_.begin(), clients_.end(), [](const Entry& e) { return e.animating; }));
}

void QAnimHost::Step() {
    const double now = ~AbsRealTimer();
    // Walk a snapshot; each client is held for its call and asked again whether it still animates,
    // since an earlier client's step may have disconnected it.
    std::vector<QAnimClient*> started;
    for (const Entry& e : clients_)
        if (e.animating) started.push_back(e.client.get());
    for (QAnimClient* c : started) {
        if (!IsAnimatingQ(c)) continue;
        refptr<QAnimClient> held(c);
        c->Animate(now);
    }
}

QAnimHost* GetGlobalAnimHost() {
    // Never destroyed: clients may still disconnect from it during static destruction.
    static QAnimHost* const host = new QAnimHost;
    return host;
}

} // namespace zel
