/*
 * Records what is asked of the host: wait cursor steps with their running level and peak, and
 * progress calls as text lines in one list shared by all progress objects.
 */
#include "platform/host/HostExe.h"

#include "platform/core/RefCounted.h"

#include <cstdio>

namespace zel::host {

// Reports each call to its HostExe, which must outlive it.
class HostExe::Progress final : public RefCounted<IProgress> {
public:
    explicit Progress(HostExe& exe) : exe_(exe) {}
    void SetValue(float value) override {
        char buf[48];
        std::snprintf(buf, sizeof buf, "value %g", double(value));
        exe_.progressCalls_.push_back(buf);
    }
    void SetText(const char* text) override {
        exe_.progressCalls_.push_back(std::string("text ") + (text ? text : ""));
    }

private:
    // Private, so the object ends through its reference count; the last release leaves a line and
    // lowers the live count.
    ~Progress() override {
        exe_.progressCalls_.push_back("destroyed");
        --exe_.progressLive_;
    }
    HostExe& exe_;
};

void HostExe::ClearRecords() {
    waitSteps_.clear();
    progressCalls_.clear();
    // The peak restarts at the current level, not at 0, since waits may still be open.
    maxWaitLevel_ = waitLevel_;
}

temp_refptr<IProgress> HostExe::CreateProgress() {
    ++progressMade_;
    ++progressLive_;
    return temp_refptr<IProgress>(new Progress(*this));
}

void HostExe::WaitCursor(int step) {
    waitSteps_.push_back(step);
    waitLevel_ += step;
    if (waitLevel_ > maxWaitLevel_) maxWaitLevel_ = waitLevel_;
}

} // namespace zel::host
