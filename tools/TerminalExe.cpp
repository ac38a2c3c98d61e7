#include "tools/TerminalExe.h"

#include <ostream>

#include "platform/core/RefCounted.h"

namespace orvtools {

class TerminalExe::Progress final : public zel::RefCounted<zel::IProgress> {
public:
    Progress(std::ostream& out, bool enabled, ProgressBar::Style style)
        : bar_(out, 40, style), enabled_(enabled) {}
    void SetValue(float value) override {
        if (!enabled_) return;
        bar_.Update(value);
    }
    void SetText(const char*) override {}

private:
    ~Progress() override {
        // The line of a bar that was drawn is ended, so that what follows starts on a fresh line.
        bar_.EndLine();
    }
    ProgressBar bar_;
    bool enabled_;
};

zel::temp_refptr<zel::IProgress> TerminalExe::CreateProgress() {
    return zel::temp_refptr<zel::IProgress>(new Progress(out_, enabled_, style_));
}

} // namespace orvtools
