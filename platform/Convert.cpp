#include "platform/Convert.h"

#include "platform/Errors.h"

#include <charconv>

namespace quorlane {

namespace {

[[noreturn]] void RaiseNotAnInteger(std::string_view AText)
{
    std::string Message = "'";
    Message += AText;
    Message += "' is not a valid integer value";
    throw TConvertError(Message);
}

int HexDigit(char C) noexcept
{
    if (C >= '0' && C <= '9')
        return C - '0';
    if (C >= 'a' && C <= 'f')
        return C - 'a' + 10;
    if (C >= 'A' && C <= 'F')
        return C - 'A' + 10;
    return -1;
}

// Length of the hexadecimal prefix that starts ARest, or 0 when there is none.
std::size_t HexPrefixLength(std::string_view ARest) noexcept
{
    if (ARest.starts_with('$') || ARest.starts_with('x') || ARest.starts_with('X'))
        return 1;
    if (ARest.starts_with("0x") || ARest.starts_with("0X"))
        return 2;
    return 0;
}

} // namespace

std::int32_t StrToInt(std::string_view AText)
{
    std::string_view Rest = AText;
    while (Rest.starts_with(' '))
        Rest.remove_prefix(1);

    if (const std::size_t Prefix = HexPrefixLength(Rest)) {
        Rest.remove_prefix(Prefix);
        if (Rest.empty())
            RaiseNotAnInteger(AText);
        std::uint32_t Value = 0;
        for (const char C : Rest) {
            const int Digit = HexDigit(C);
            // A ninth significant digit would push a set bit out of the 32-bit pattern.
            if (Digit < 0 || (Value >> 28) != 0)
                RaiseNotAnInteger(AText);
            Value = (Value << 4) | static_cast<std::uint32_t>(Digit);
        }
        return static_cast<std::int32_t>(Value);
    }

    bool Negative = false;
    if (Rest.starts_with('+') || Rest.starts_with('-')) {
        Negative = Rest.front() == '-';
        Rest.remove_prefix(1);
    }
    if (Rest.empty())
        RaiseNotAnInteger(AText);
    // The magnitude is gathered in 64 bits, where a 32-bit limit plus one digit cannot wrap.
    const std::int64_t Limit = Negative ? 2147483648LL : 2147483647LL;
    std::int64_t Magnitude = 0;
    for (const char C : Rest) {
        if (C < '0' || C > '9')
            RaiseNotAnInteger(AText);
        Magnitude = Magnitude * 10 + (C - '0');
        if (Magnitude > Limit)
            RaiseNotAnInteger(AText);
    }
    return static_cast<std::int32_t>(Negative ? -Magnitude : Magnitude);
}

std::string IntToStr(std::int32_t AValue)
{
    // std::to_chars writes the same digits whatever the C library's locale.
    char Digits[16];
    return { Digits, std::to_chars(Digits, Digits + sizeof Digits, AValue).ptr };
}

} // namespace quorlane
