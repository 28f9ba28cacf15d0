/*
 * Holds the fixed message texts and the throws behind them. The Raise functions keep each throw
 * out of line, so the inline arithmetic in Checked.h carries only a call on its failure path.
 * Assert builds its text only after the condition has failed, so a check that holds allocates
 * nothing here.
 */
#include "platform/Errors.h"

#include <charconv>

namespace quorlane {

TIntOverflowError::TIntOverflowError()
    : TError("Integer overflow")
{ }

TRangeError::TRangeError()
    : TError("Range check error")
{ }

TOutOfMemoryError::TOutOfMemoryError()
    : TError("Out of memory")
{ }

namespace {

std::string AssertionMessage(std::string_view AText, std::string_view AFile, unsigned ALine)
{
    std::string Message(AText);
    Message += " (";
    Message += AFile;
    Message += ", line ";
    // std::to_chars: the same digits whatever the C library's locale.
    char Digits[16];
    // A 32-bit line number has at most 10 digits, so 16 characters always suffice and the error
    // code needs no test.
    Message.append(Digits, std::to_chars(Digits, Digits + sizeof Digits, ALine).ptr);
    Message += ')';
    return Message;
}

std::string_view BaseName(std::string_view APath)
{
    const auto Slash = APath.find_last_of("/\\");
    return Slash == std::string_view::npos ? APath : APath.substr(Slash + 1);
}

} // namespace

TAssertionError::TAssertionError(std::string_view AText, std::string_view AFile, unsigned ALine)
    : TError(AssertionMessage(AText, AFile, ALine))
{ }

void RaiseIntOverflow()
{
    throw TIntOverflowError();
}
void RaiseRangeError()
{
    throw TRangeError();
}
void RaiseOutOfMemory()
{
    throw TOutOfMemoryError();
}

void Assert(bool ACondition, std::string_view AText, std::source_location ALocation)
{
    if (!ACondition)
        throw TAssertionError(AText, BaseName(ALocation.file_name()), ALocation.line());
}

} // namespace quorlane
