// Feeds StrToInt arbitrary bytes and checks it against an oracle that matches the text against each
// accepted form in turn and takes the value from std::from_chars: accepted or refused alike, the
// same value, and for a refused text exactly the message the user reads.

#include "fuzz/FuzzSupport.h"
#include "platform/Convert.h"
#include "platform/Errors.h"

#include <charconv>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace quorlane {
namespace {

constexpr std::string_view DecimalDigits = "0123456789";
constexpr std::string_view HexDigits = "0123456789abcdefABCDEF";
constexpr std::string_view HexPrefixes[] = { "$", "x", "X", "0x", "0X" };

bool IsNonEmptyRunOf(std::string_view AText, std::string_view ADigits)
{
    return !AText.empty() && AText.find_first_not_of(ADigits) == std::string_view::npos;
}

// The value of ADigits (all valid in ABase) when it is at most ALimit.
std::optional<std::int64_t> ValueUpTo(std::string_view ADigits, int ABase, std::int64_t ALimit)
{
    const std::size_t Significant = ADigits.find_first_not_of('0');
    if (Significant == std::string_view::npos)
        return 0;
    ADigits.remove_prefix(Significant);
    // Twelve significant digits exceed 2^32 in either base, and still fit 64 bits.
    if (ADigits.size() > 12)
        return std::nullopt;
    std::int64_t Value = 0;
    const auto [End, Error]
        = std::from_chars(ADigits.data(), ADigits.data() + ADigits.size(), Value, ABase);
    if (Error != std::errc() || End != ADigits.data() + ADigits.size())
        Mismatch("oracle: from_chars refused digits it was given");
    if (Value > ALimit)
        return std::nullopt;
    return Value;
}

// What StrToInt must return for AText, or nothing when it must refuse it.
std::optional<std::int32_t> ExpectedValue(std::string_view AText)
{
    const std::size_t Start = AText.find_first_not_of(' ');
    if (Start == std::string_view::npos)
        return std::nullopt;
    const std::string_view Number = AText.substr(Start);

    // No decimal form contains '$' or 'x', so a text that opens with a prefix is hexadecimal or
    // nothing.
    for (const std::string_view Prefix : HexPrefixes) {
        if (!Number.starts_with(Prefix))
            continue;
        const std::string_view Digits = Number.substr(Prefix.size());
        if (!IsNonEmptyRunOf(Digits, HexDigits))
            return std::nullopt;
        const auto Pattern = ValueUpTo(Digits, 16, 0xFFFFFFFF);
        if (!Pattern)
            return std::nullopt;
        // The 32-bit pattern read as two's complement.
        return static_cast<std::int32_t>(
            *Pattern >= 0x80000000 ? *Pattern - 0x100000000 : *Pattern);
    }

    std::string_view Digits = Number;
    const bool Negative = Digits.starts_with('-');
    if (Negative || Digits.starts_with('+'))
        Digits.remove_prefix(1);
    if (!IsNonEmptyRunOf(Digits, DecimalDigits))
        return std::nullopt;
    const auto Magnitude = ValueUpTo(Digits, 10, Negative ? 2147483648 : 2147483647);
    if (!Magnitude)
        return std::nullopt;
    return static_cast<std::int32_t>(Negative ? -*Magnitude : *Magnitude);
}

void Check(std::string_view AText)
{
    const std::optional<std::int32_t> Expected = ExpectedValue(AText);
    try {
        const std::int32_t Value = StrToInt(AText);
        if (!Expected)
            Mismatch("accepted " + Escaped(AText) + " as " + std::to_string(Value));
        if (Value != *Expected)
            Mismatch("read " + Escaped(AText) + " as " + std::to_string(Value) + ", expected "
                + std::to_string(*Expected));
    } catch (const TConvertError& E) {
        if (Expected)
            Mismatch("refused " + Escaped(AText) + ", expected " + std::to_string(*Expected));
        // The whole text, a NUL byte in it included.
        const std::string Message = "'" + std::string(AText) + "' is not a valid integer value";
        if (E.Message() != Message)
            Mismatch("message for " + Escaped(AText) + " is " + Escaped(E.Message()));
    }
}

} // namespace
} // namespace quorlane

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* AData, std::size_t ASize)
{
    quorlane::Check(std::string_view(reinterpret_cast<const char*>(AData), ASize));
    return 0;
}
