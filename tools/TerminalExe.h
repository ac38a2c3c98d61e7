#pragma once
// TerminalExe: host-executable services (IOrvExe) for command-line programs. Its progress objects
// draw a progress bar on a text stream (the library's progress values, 0 to 1) and end the bar's line
// when they are destroyed; the wait cursor is only counted.
//
// Install it with zel::SetOrvExe for as long as the program runs; it is never deleted through Release.
// Single-threaded.

#include <iosfwd>

#include "framework/OrvExe.h"
#include "tools/ProgressBar.h"

namespace orvtools {

class TerminalExe final : public zel::IOrvExe {
public:
    // Progress goes to `out`, which must outlive every progress object, in the given style; with
    // `enabled` false nothing is shown.
    explicit TerminalExe(std::ostream& out, bool enabled = true,
                         ProgressBar::Style style = ProgressBar::Style::Bar)
        : out_(out), enabled_(enabled), style_(style) {}

    int AddRef() override { return ++refs_; }
    int Release() override { return --refs_; }
    zel::temp_refptr<zel::IProgress> CreateProgress() override;
    void WaitCursor(int step) override { waitLevel_ += step; }

    int WaitLevel() const { return waitLevel_; }

private:
    class Progress;
    std::ostream& out_;
    bool enabled_;
    ProgressBar::Style style_;
    int refs_ = 0;
    int waitLevel_ = 0;
};

} // namespace orvtools
