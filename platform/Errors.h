#pragma once

// The errors that the program shows to its user. Every error is an exception that carries the
// message the user reads; the application object (Application.h) catches what leaves an event
// handler and displays it. Messages are fixed texts because tests and users rely on them.

#include <source_location>
#include <stdexcept>
#include <string>
#include <string_view>

namespace quorlane {

// Base of every error the program raises itself. Message() is the whole text, also when it holds
// a NUL (a pasted text may), where what() ends at the first one.
class TError : public std::runtime_error {
public:
    explicit TError(const std::string& AMessage)
        : std::runtime_error(AMessage)
        , FMessage(AMessage)
    { }

    [[nodiscard]] const std::string& Message() const noexcept { return FMessage; }

private:
    std::string FMessage;
};

// A text that is not a number in the accepted form.
class TConvertError : public TError {
public:
    using TError::TError;
};

// A checked addition or subtraction left the 32-bit signed range: "Integer overflow".
class TIntOverflowError : public TError {
public:
    TIntOverflowError();
};

// A value did not fit the integer it was narrowed to: "Range check error".
class TRangeError : public TError {
public:
    TRangeError();
};

// A memory request could not be met: "Out of memory".
class TOutOfMemoryError : public TError {
public:
    TOutOfMemoryError();
};

// A broken precondition; the message is "<text> (<file>, line <n>)".
class TAssertionError : public TError {
public:
    TAssertionError(std::string_view AText, std::string_view AFile, unsigned ALine);
};

[[noreturn]] void RaiseIntOverflow();
[[noreturn]] void RaiseRangeError();
[[noreturn]] void RaiseOutOfMemory();

// Raises TAssertionError naming the caller's source file (without its folders) and line when
// ACondition is false.
void Assert(bool ACondition, std::string_view AText,
    std::source_location ALocation = std::source_location::current());

} // namespace quorlane
