/*
 * Queues warnings in one mutex-guarded, process-wide list and passes each to an optional sink.
 * AddWarning stores the record first and calls the sink afterwards, on the thread that raised the
 * warning.
 */
#include "platform/core/Warnings.h"

#include <mutex>

namespace zel {

namespace {
struct WarningQueue {
    std::mutex lock;
    std::vector<WarningRecord> list;
    std::function<void(const WarningRecord&)> sink;
};
WarningQueue& Queue() {
    static WarningQueue* q = new WarningQueue; // never destroyed: warnings may come during exit
    return *q;
}
} // namespace

void AddWarning(strptr text, bool forUser) {
    WarningQueue& q = Queue();
    WarningRecord r{cstring(text), forUser};
    std::function<void(const WarningRecord&)> sink;
    {
        std::lock_guard<std::mutex> g(q.lock);
        q.list.push_back(r);
        // Copied so that the call below runs without the lock: a sink may then call GetWarnings
        // without deadlock, and replacing the sink meanwhile leaves this copy valid.
        sink = q.sink;
    }
    if (sink) sink(r);
}

std::vector<WarningRecord> GetWarnings() {
    WarningQueue& q = Queue();
    std::lock_guard<std::mutex> g(q.lock);
    return q.list;
}

void ClearWarnings() {
    WarningQueue& q = Queue();
    std::lock_guard<std::mutex> g(q.lock);
    // The sink stays installed; SetWarningSink(nullptr) removes it.
    q.list.clear();
}

void SetWarningSink(std::function<void(const WarningRecord&)> sink) {
    WarningQueue& q = Queue();
    std::lock_guard<std::mutex> g(q.lock);
    q.sink = std::move(sink);
}

} // namespace zel
