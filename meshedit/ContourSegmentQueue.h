#pragma once
// `ContourSegmentQueue`: the unbounded first-in first-out queue of screen segments that the host's
// thread pushes while the user draws a contour and the contour worker pops.
//
// One producer and one consumer. Every field is guarded by a critical section; a manual-reset event,
// signalled whenever the queue holds a segment or is closed, lets the consumer sleep. Pop waits for
// the event, then under the lock takes the oldest segment, or answers false (finished) when the
// queue is empty; it resets the event only when it has just emptied a queue that is still open.
//
// Push signals the event before it releases the lock. So a pop that empties the queue always
// resets after the signal of every segment it took, and a pop answers false only after Close or
// Clear, never because of a late signal on an empty open queue.
//
// Close marks the queue closed and signals: pops drain what is queued, then answer false at once.
// Clear empties the queue and leaves the event as it is: a consumer that waits on an empty,
// unsignalled queue keeps waiting; when the event was signalled, the next pop answers false.
//
// Segments are in the camera's projected plane. The queue owns its buffer; the buffer grows to the
// larger of twice the capacity and the count needed and never shrinks.

#include "platform/core/geom/Vector.h"
#include "platform/win/CriticalSection.h"
#include "platform/win/WinTypes.h"

#include <functional>

namespace zel {

struct ContourSegment {
    FPoint from;
    FPoint to;
};

class ContourSegmentQueue {
public:
    ContourSegmentQueue();
    ContourSegmentQueue(const ContourSegmentQueue&) = delete;
    ContourSegmentQueue& operator=(const ContourSegmentQueue&) = delete;
    ~ContourSegmentQueue();

    // Producer: appends a segment and signals the consumer.
    void Push(const ContourSegment& seg);
    // Consumer: waits for a segment; true and `out` filled, or false when the queue is finished
    // (closed and drained, or cleared while signalled).
    bool Pop(ContourSegment& out);
    // No more segments will come.
    void Close();
    // Drops the queued segments; the event keeps its state.
    void Clear();

    // Observers for tests and diagnostics (each takes the lock).
    int Count() const;
    int Capacity() const;
    bool ClosedQ() const;
    // Whether the ready event is signalled (does not wait).
    bool ReadyQ() const;

    // Test seam: called by Push after the lock is released, on the pushing thread.
    void SetPushHookForTest(std::function<void()> hook) { pushHook_ = std::move(hook); }

private:
    // Makes room for one more segment (under the lock).
    void Grow();

    ContourSegment* buffer_ = nullptr;
    int head_ = 0;
    int count_ = 0;
    int capacity_ = 0;
    mutable CRITICAL_SECTION lock_;
    HANDLE ready_ = nullptr;
    bool closed_ = false;
    std::function<void()> pushHook_;
};

} // namespace zel
