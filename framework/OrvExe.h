#pragma once
// IOrvExe: the services of the host executable that the library calls, and the progress object
// it hands out.
//
// Until the host installs its own (zel::SetOrvExe) the library answers with the built-in
// DefaultOrvExe (DefaultOrvExe.h). Both interfaces are counted: AddRef and Release come first.

#include "platform/core/RefPtr.h"

namespace zel {

// A progress indicator made by IOrvExe::CreateProgress. Release at 0 destroys it.
class IProgress {
public:
    virtual int AddRef() = 0;
    virtual int Release() = 0;
    // Stores the progress value (0 to 1 by convention).
    virtual void SetValue(float value) = 0;
    // Sets the text shown with the progress; null sets the empty text. The text is copied.
    virtual void SetText(const char* text) = 0;

protected:
    virtual ~IProgress() = default;
};

class IOrvExe {
public:
    virtual int AddRef() = 0;
    virtual int Release() = 0;
    // A new progress object; the result carries its one reference. Never null.
    virtual temp_refptr<IProgress> CreateProgress() = 0;
    // Raises (+1) or lowers (-1) the wait cursor; the library calls it in pairs.
    virtual void WaitCursor(int step) = 0;

protected:
    virtual ~IOrvExe() = default;
};

} // namespace zel
