#pragma once
// The delay server: calls its clients' HookProc about every period while they are scheduled, on the
// user-interface thread.
//
// The stand-in has no message loop: whoever plays the host (or a test) calls RunDue on the
// user-interface thread, and every scheduled client whose period has passed on the AbsRealTimer
// clock (settable in tests, see Timers.h) gets one HookProc call, in the order of scheduling. A
// client may deschedule itself or others from HookProc; clients scheduled meanwhile wait for the
// next RunDue. A client's destructor deschedules it. HookProc's answer and Schedule's flag are kept
// but change nothing here. Not thread-safe: user-interface thread only.

#include <vector>

namespace zel {

class DelayServer;

class DelayClient {
public:
    DelayClient() = default;
    DelayClient(const DelayClient&) = delete;
    DelayClient& operator=(const DelayClient&) = delete;
    virtual ~DelayClient();

    virtual bool HookProc() = 0;

    // Calls HookProc every `period` seconds from now on (rescheduling restarts the period).
    void Schedule(double period = 0.10000000149011612, bool flag = false);
    void Deschedule();
    bool ScheduledQ() const;
    double GetPeriod() const { return period_; }

private:
    friend class DelayServer;
    double period_ = 0;
    double due_ = 0;
    bool flag_ = false;
};

class DelayServer {
public:
    // Runs every client that is due; answers how many ran.
    int RunDue();
    // Clients in the order they were scheduled.
    const std::vector<DelayClient*>& GetClients() const { return clients_; }

private:
    friend class DelayClient;
    void Add(DelayClient* c);
    void Remove(DelayClient* c);
    std::vector<DelayClient*> clients_;
};

DelayServer& GetGlobalDelayServer();

} // namespace zel
