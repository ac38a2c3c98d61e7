#pragma once
// The library's built-in host-executable services: what zel::GetOrvExe answers until the host
// installs its own with zel::SetOrvExe.

#include "framework/OrvExe.h"
#include "platform/core/CString.h"

namespace zel {

// The progress object of the built-in services: it only stores what it is given.
// Made with one reference (the creator's); Release at 0 deletes it.
class DefaultProgress final : public IProgress {
public:
    DefaultProgress();
    int AddRef() override;
    int Release() override;
    void SetValue(float value) override;
    void SetText(const char* text) override;

    const cstring& GetText() const { return text_; }
    float GetValue() const { return value_; }

private:
    ~DefaultProgress() override = default;

    cstring text_; // "progress" when made
    float value_;  // 1.0 when made
    int refCount_; // 1 when made
};

// A static object with neutral answers: counts are constants (AddRef 2, Release 1), it is never
// freed, CreateProgress makes a DefaultProgress, WaitCursor does nothing.
class DefaultOrvExe final : public IOrvExe {
public:
    int AddRef() override { return 2; }
    int Release() override { return 1; }
    temp_refptr<IProgress> CreateProgress() override;
    void WaitCursor(int) override {}

    // The one built-in object.
    static DefaultOrvExe& Instance();
};

} // namespace zel
