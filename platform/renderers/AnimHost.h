#pragma once
// Animation of the renderers library: animation clients (QAnimClient) and the host that steps them
// (QAnimHost), with one global host for the whole program (GetGlobalAnimHost).
//
// A client connects to a host (Connect), asks it to step it (StartAnimating) and is then called
// with Animate(now) at every step until it disconnects (Connect with a null host). `now` is the
// time of the step in seconds on the core clock (AbsRealTimer), so tests that set that clock get
// exact times. The host never calls Animate from inside Connect or StartAnimating: steps happen
// only when the owner of the host runs Step (the application's idle loop; tests by hand).
//
// Lifetime: while connected, the host holds one reference to the client (AddRef on connecting,
// Release on disconnecting), so a connected client stays alive even when everyone else lets go.
// A client may disconnect itself, or connect others, from inside Animate.
//
// Implemented: connection, start, the animating query, stepping. Left out: the client operations
// that no caller uses, frame pacing (the host steps when told to) and camera animators.
//
// One thread: the host's owner steps it on the thread that connects the clients.

#include "platform/core/RefPtr.h"

#include <vector>

namespace zel {

class QAnimHost;

class QAnimClient {
public:
    QAnimClient() = default;
    QAnimClient(const QAnimClient&) = delete;
    QAnimClient& operator=(const QAnimClient&) = delete;

    virtual int AddRef() = 0;
    virtual int Release() = 0;
    // One step of the animation at time `now` (seconds on the AbsRealTimer clock).
    virtual void Animate(double now) = 0;

    // Connects the client to `host` (leaving a host it was connected to first); a null host
    // disconnects it. With `startNow` the client is stepped from the next step on, as after
    // StartAnimating. Connecting to the host it is connected to changes nothing.
    void Connect(QAnimHost* host, bool startNow);
    // The host the client is connected to, or null.
    QAnimHost* GetAnimHost() const { return animHost; }

protected:
    // A client destroyed while still connected (its owner broke the reference rule) is dropped
    // from its host without a Release.
    virtual ~QAnimClient();

private:
    friend class QAnimHost;
    QAnimHost* animHost = nullptr;
};

class QAnimHost {
public:
    QAnimHost() = default;
    QAnimHost(const QAnimHost&) = delete;
    QAnimHost& operator=(const QAnimHost&) = delete;
    // Disconnects every client still connected (releasing the host's references).
    ~QAnimHost();

    // The connected client is stepped from the next step on; ignored for a client that is not
    // connected to this host.
    void StartAnimating(QAnimClient* client);
    // True while the client is connected to this host and started.
    bool IsAnimatingQ(QAnimClient* client) const;
    // Calls Animate(now) of every started client, in the order they connected, with now read
    // once from the AbsRealTimer clock. Clients that disconnect during the step are not called
    // after that; clients that connect during it are first called at the next step.
    void Step();

    // For tests and diagnostics: connected clients, and how many of them are started.
    int ClientCount() const { return int(clients_.size()); }
    int AnimatingCount() const;

private:
    friend class QAnimClient;
    struct Entry {
        refptr<QAnimClient> client; // the host's reference
        bool animating;
    };
    void Attach(QAnimClient* client, bool startNow);
    void Detach(QAnimClient* client, bool release);
    Entry* Find(QAnimClient* client);
    const Entry* Find(QAnimClient* client) const;

    std::vector<Entry> clients_;
};

// The program's animation host; never null. It lives until the program ends.
QAnimHost* GetGlobalAnimHost();

} // namespace zel
