#include "platform/core/DelayServer.h"

#include <algorithm>

#include "platform/core/Timers.h"

namespace zel {

DelayServer& GetGlobalDelayServer() {
    static DelayServer* s = new DelayServer; // never destroyed: clients may deschedule during exit
    return *s;
}

DelayClient::~DelayClient() {
    Deschedule();
}

void DelayClient::Schedule(double period, bool flag) {
    period_ = period;
    flag_ = flag;
    due_ = AbsRealTimer::Now() + period;
    GetGlobalDelayServer().Add(this);
}

void DelayClient::Deschedule() {
    GetGlobalDelayServer().Remove(this);
}

bool DelayClient::ScheduledQ() const {
    const auto& c = GetGlobalDelayServer().GetClients();
    return std::find(c.begin(), c.end(), this) != c.end();
}

void DelayServer::Add(DelayClient* c) {
    if (std::find(clients_.begin(), clients_.end(), c) == clients_.end()) clients_.push_back(c);
}

void DelayServer::Remove(DelayClient* c) {
    clients_.erase(std::remove(clients_.begin(), clients_.end(), c), clients_.end());
}

int DelayServer::RunDue() {
    double now = AbsRealTimer::Now();
    // A snapshot: HookProc may schedule or deschedule clients (itself included).
    std::vector<DelayClient*> snapshot = clients_;
    int ran = 0;
    for (DelayClient* c : snapshot) {
        if (std::find(clients_.begin(), clients_.end(), c) == clients_.end())
            continue; // descheduled (or destroyed) by an earlier HookProc of this run
        if (c->due_ > now) continue;
        c->due_ = now + c->period_;
        ++ran;
        c->HookProc();
    }
    return ran;
}

} // namespace zel
