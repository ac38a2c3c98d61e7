/*
 * Keeps the segments in a ring buffer: the oldest sits at head_ and the next free slot is head_ +
 * count_, less capacity_ once past the end, so neither Push nor Pop shifts the content. Pop waits
 * before it takes the lock, because a consumer sleeping with the lock held would shut out the
 * producer. Grow takes no lock itself and relies on Push holding it.
 */
#include "meshedit/ContourSegmentQueue.h"

#include "platform/core/Memory.h"
#include "platform/win/SyncObjects.h"

#include <cstring>

namespace zel {

namespace {

// Holds the critical section for one scope.
class Locked {
public:
    explicit Locked(CRITICAL_SECTION& cs) : cs_(cs) { EnterCriticalSection(&cs_); }
    ~Locked() { LeaveCriticalSection(&cs_); }
    Locked(const Locked&) = delete;
    Locked& operator=(const Locked&) = delete;

private:
    CRITICAL_SECTION& cs_;
};

} // namespace

ContourSegmentQueue::ContourSegmentQueue() {
    InitializeCriticalSection(&lock_);
    ready_ = CreateEventA(nullptr, TRUE, FALSE, nullptr);
}

ContourSegmentQueue::~ContourSegmentQueue() {
    CloseHandle(ready_);
    DeleteCriticalSection(&lock_);
    free_chk(buffer_);
}

void ContourSegmentQueue::Grow() {
    int oldCap = capacity_;
    // The count_ + 1 term matters for the empty start: the capacity runs 0, 1, 2, 4, 8.
    int newCap = 2 * oldCap > count_ + 1 ? 2 * oldCap : count_ + 1;
    buffer_ = static_cast<ContourSegment*>(realloc_chk(buffer_, size_t(newCap) * sizeof(ContourSegment)));
    capacity_ = newCap;
    if (head_ + count_ > oldCap) {
        // The content wraps around the old end: move the shorter of the two pieces.
        int wrapped = head_ + count_ - oldCap; // slots 0 .. wrapped-1
        int upper = oldCap - head_;            // slots head .. oldCap-1
        if (wrapped < upper) {
            std::memcpy(buffer_ + oldCap, buffer_, size_t(wrapped) * sizeof(ContourSegment));
        } else {
            // With capacity 4, head 3 and 4 segments, wrapped is 3 and upper is 1: slot 3 moves to
            // slot 7 of 8, and the reading order becomes 7, 0, 1, 2.
            int newHead = newCap - upper;
            std::memmove(buffer_ + newHead, buffer_ + head_, size_t(upper) * sizeof(ContourSegment));
            head_ = newHead;
        }
    }
}

void ContourSegmentQueue::Push(const ContourSegment& seg) {
    {
        Locked hold(lock_);
        if (count_ + 1 > capacity_) Grow();
        int at = head_ + count_;
        if (at >= capacity_) at -= capacity_;
        buffer_[at] = seg;
        ++count_;
        // Signalled while the lock is held: a pop can only empty the queue and reset after this.
        SetEvent(ready_);
    }
    if (pushHook_) pushHook_();
}

bool ContourSegmentQueue::Pop(ContourSegment& out) {
    SyncEvent::Wait(ready_);
    Locked hold(lock_);
    if (count_ == 0) return false;
    out = buffer_[head_];
    --count_;
    if (++head_ == capacity_) head_ = 0;
    // A closed queue keeps its signal, so that later pops return false instead of sleeping
    // forever.
    if (count_ == 0 && !closed_) ResetEvent(ready_);
    return true;
}

void ContourSegmentQueue::Close() {
    Locked hold(lock_);
    closed_ = true;
    SetEvent(ready_);
}

void ContourSegmentQueue::Clear() {
    Locked hold(lock_);
    head_ = 0;
    count_ = 0;
}

int ContourSegmentQueue::Count() const {
    Locked hold(lock_);
    return count_;
}

int ContourSegmentQueue::Capacity() const {
    Locked hold(lock_);
    return capacity_;
}

bool ContourSegmentQueue::ClosedQ() const {
    Locked hold(lock_);
    return closed_;
}

bool ContourSegmentQueue::ReadyQ() const {
    // The zero timeout only polls, and since the event is manual-reset the poll does not use up
    // the signal.
    return WaitForSingleObject(ready_, 0) == WAIT_OBJECT_0;
}

} // namespace zel
