#pragma once
// Scoped guards for the global switches image and texture tests set: an environment setting (put
// back as it was at the end of the scope) and the captured warnings (cleared at both ends).

#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

#include "platform/core/Warnings.h"

namespace zel {

class ScopedEnv {
public:
    // Sets `name` to `value` (unsets it for null) until the end of the scope.
    ScopedEnv(const char* name, const char* value) : name_(name) {
        if (const char* old = std::getenv(name)) old_ = old;
        if (value)
            setenv(name, value, 1);
        else
            unsetenv(name);
    }
    ~ScopedEnv() {
        if (old_)
            setenv(name_.c_str(), old_->c_str(), 1);
        else
            unsetenv(name_.c_str());
    }
    ScopedEnv(const ScopedEnv&) = delete;
    ScopedEnv& operator=(const ScopedEnv&) = delete;

private:
    std::string name_;
    std::optional<std::string> old_;
};

class ScopedWarnings {
public:
    ScopedWarnings() { ClearWarnings(); }
    ~ScopedWarnings() { ClearWarnings(); }
    ScopedWarnings(const ScopedWarnings&) = delete;
    ScopedWarnings& operator=(const ScopedWarnings&) = delete;

    // The texts queued since the guard was made (or last read), with their flags.
    std::vector<WarningRecord> Take() {
        std::vector<WarningRecord> w = GetWarnings();
        ClearWarnings();
        return w;
    }
    std::vector<std::string> Texts() {
        std::vector<std::string> t;
        for (const WarningRecord& r : Take())
            t.push_back(r.text.str());
        return t;
    }
};

} // namespace zel
