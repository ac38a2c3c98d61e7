#pragma once
// ErrorX: the one exception type of the core library; it carries a message text.
//
// While TempErrorPrefix objects live on the current thread, every ErrorX made from a message gets
// their texts put before the message, outermost first: inside TempErrorPrefix("a: ") and then
// TempErrorPrefix("b: "), ErrorX("bad") says "a: b: bad". The prefix is taken when the ErrorX is
// made; copying an ErrorX copies its message as it is. An empty ErrorX (no message) means success
// where a function returns one instead of throwing; it gets no prefix.

#include <exception>

#include "platform/core/CString.h"

namespace zel {

class ErrorX : public std::exception {
public:
    // Success: no message.
    ErrorX() = default;
    // A failure with `message` behind the current prefixes.
    explicit ErrorX(strptr message);
    explicit ErrorX(const char* message) : ErrorX(strptr(message)) {}
    explicit ErrorX(const std::string& message) : ErrorX(strptr(message)) {}
    explicit ErrorX(const cstring& message) : ErrorX(message.view()) {}
    // A failure with exactly `message` (no prefixes).
    static ErrorX Raw(strptr message);

    const cstring& GetMessage() const { return message_; }
    const cstring& Message() const { return message_; }
    bool EmptyQ() const { return message_.EmptyQ(); }
    bool FailedQ() const { return !message_.EmptyQ(); }
    const char* what() const noexcept override { return message_.c_str(); }

private:
    cstring message_;
};

// Puts `prefix` before the message of every ErrorX made on this thread while it lives.
// Scopes nest; each ends on every exit from its scope. Not copyable.
class TempErrorPrefix {
public:
    explicit TempErrorPrefix(strptr prefix);
    TempErrorPrefix(const TempErrorPrefix&) = delete;
    TempErrorPrefix& operator=(const TempErrorPrefix&) = delete;
    ~TempErrorPrefix();
};

// The prefixes in effect on this thread, outermost first (for tests and for messages built by hand).
cstring CurrentErrorPrefix();

} // namespace zel
