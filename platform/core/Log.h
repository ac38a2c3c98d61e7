#pragma once
// The diagnostic log of the core library: one text that writers append to under a lock.
//   if (LogEnabledQ()) { lock_log() << "Message" << "\r\n"; unlock_log(); }
// Writers write only when LogEnabledQ(); lines end with "\r\n". The log is off until enabled.
// lock_log takes a recursive lock (a writer may log while logging); unlock_log releases it; the
// returned text is valid until unlock_log.

#include "platform/core/CString.h"

namespace zel {

bool LogEnabledQ();
void EnableLog(bool on);
// Locks the log and answers its text, to append to.
cstring& lock_log();
void unlock_log();

// Appends `line` followed by "\r\n" when the log is enabled (locks by itself).
void LogLine(strptr line);

// A copy of the whole log text (locks by itself); for tests and the host.
cstring GetLogText();
// Empties the log text (the enable switch stays).
void ClearLog();

// Scoped lock_log/unlock_log.
class LogLock {
public:
    LogLock() : text_(lock_log()) {}
    ~LogLock() { unlock_log(); }
    LogLock(const LogLock&) = delete;
    LogLock& operator=(const LogLock&) = delete;
    cstring& Text() { return text_; }

private:
    cstring& text_;
};

} // namespace zel
