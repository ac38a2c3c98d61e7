#pragma once
// QStatusWait: shows a text in the status bar, with the wait cursor raised, for the lifetime of the
// object, and then puts the previous status text back.
//
// With `append` the text is shown after the current status text, separated by two blanks; without
// it the text is shown alone and the empty text is put back at the end. The previous text comes
// back only when the status text is still the one this object last showed: when another writer
// replaced it meanwhile, the destructor leaves that text alone (and Again no longer shows the old
// text in front). So nested or interleaved status waits never put a stale text over a newer one.
// The wait cursor is raised as by QWaitCursor. Meant as a local; never throws. Host's thread only.

#include "framework/QWaitCursor.h"
#include "platform/core/CString.h"

namespace zel {

class QStatusWait {
public:
    QStatusWait(const cstring& text, bool append);
    // Shows `text` in place of this object's text (after the saved text, when it is still shown).
    void Again(const cstring& text);
    ~QStatusWait();
    QStatusWait(const QStatusWait&) = delete;
    QStatusWait& operator=(const QStatusWait&) = delete;

private:
    void Show(const cstring& text);

    QWaitCursor wait_;
    cstring saved_; // the status text to put back
    cstring shown_; // the status text this object last set
};

} // namespace zel
