/*
 * Steps the host's wait-cursor count up on construction and down on destruction, looking up the
 * host services anew each time.
 */
#include "framework/QWaitCursor.h"

#include "framework/HostRegistries.h"
#include "framework/OrvExe.h"

namespace zel {

namespace {

void StepWaitCursor(int step) {
    if (IOrvExe* exe = GetOrvExe()) exe->WaitCursor(step);
}

} // namespace

QWaitCursor::QWaitCursor() {
    StepWaitCursor(+1);
}

QWaitCursor::QWaitCursor(double) : QWaitCursor() {}

QWaitCursor::~QWaitCursor() {
    StepWaitCursor(-1);
}

} // namespace zel
