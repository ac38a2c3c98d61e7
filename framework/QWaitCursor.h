#pragma once
// QWaitCursor: raises the host's wait cursor for the lifetime of the object.
//
// The constructors call WaitCursor(+1) on the host-executable services (GetOrvExe), the destructor
// WaitCursor(-1); the host shows the wait cursor while its count is above 0, so nested objects
// stack. Meant as a local. Without host-executable services (SetOrvExe(nullptr)) nothing happens.
// Never throws. Host's thread only.

namespace zel {

class QWaitCursor {
public:
    QWaitCursor();
    // The argument is not used (kept for callers that pass an expected duration).
    explicit QWaitCursor(double);
    ~QWaitCursor();
    QWaitCursor(const QWaitCursor&) = delete;
    QWaitCursor& operator=(const QWaitCursor&) = delete;
};

} // namespace zel
