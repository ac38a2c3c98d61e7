#include "framework/QStatusWait.h"

#include "framework/HostRegistries.h"

namespace zel {

namespace {

// Between the saved status text and the text of the wait.
constexpr const char* kStatusSeparator = "  ";

} // namespace

QStatusWait::QStatusWait(const cstring& text, bool append) {
    if (append) saved_ = GetStatusText();
    Show(text);
}

void QStatusWait::Again(const cstring& text) {
    if (GetStatusText() != shown_) saved_.Empty(); // another writer changed it
    Show(text);
}

QStatusWait::~QStatusWait() {
    if (!shown_.EmptyQ() && GetStatusText() == shown_) SetStatusText(saved_.c_str());
}

void QStatusWait::Show(const cstring& text) {
    shown_ = saved_;
    if (!saved_.EmptyQ()) shown_ << kStatusSeparator;
    shown_ << text;
    SetStatusText(shown_.c_str());
}

} // namespace zel
