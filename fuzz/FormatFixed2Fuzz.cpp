// Feeds FormatFixed2 doubles and separators and checks the text against an oracle that expands the
// double exactly with big-integer arithmetic of its own (mantissa times a power of two, as decimal
// digits) and rounds by adding half a unit and cutting, never through printf.
//
// Input: 8 bytes and a control byte; shorter inputs are skipped. The control byte's low two bits
// choose the separator. Its top bits choose how the 8 bytes make the double, so that the values
// that matter come up often:
//   00  the bytes are the bit pattern, little-endian (any double, NaNs and infinities included);
//   01  the same with the exponent forced into 2^-12 .. 2^71, the range statistics live in;
//   1x  a tie of the second rounding: (2k + 1) / 200 for the signed 32-bit k of bytes 0..3, moved
//       by -8 .. 7 units in the last place (byte 4), where the first rounding decides the result.

#include "fuzz/FuzzSupport.h"
#include "platform/Format.h"

#include <bit>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

namespace quorlane {
namespace {

constexpr std::string_view Separators[] = { ".", ",", "", "\xD9\xAB" };

// A natural number in base 10^9, least significant limb first.
class TNatural {
public:
    explicit TNatural(std::uint64_t AValue)
    {
        do {
            FLimbs.push_back(static_cast<std::uint32_t>(AValue % Base));
            AValue /= Base;
        } while (AValue != 0);
    }

    void MultiplyBy(std::uint32_t AFactor)
    {
        std::uint64_t Carry = 0;
        for (std::uint32_t& Limb : FLimbs) {
            const std::uint64_t Product = std::uint64_t { Limb } * AFactor + Carry;
            Limb = static_cast<std::uint32_t>(Product % Base);
            Carry = Product / Base;
        }
        while (Carry != 0) {
            FLimbs.push_back(static_cast<std::uint32_t>(Carry % Base));
            Carry /= Base;
        }
    }

    // Decimal digits, most significant first, without leading zeros ("0" for zero).
    [[nodiscard]] std::string Digits() const
    {
        std::string Result = std::to_string(FLimbs.back());
        for (std::size_t I = FLimbs.size() - 1; I-- > 0;) {
            const std::string Limb = std::to_string(FLimbs[I]);
            Result.append(9 - Limb.size(), '0');
            Result += Limb;
        }
        return Result;
    }

private:
    static constexpr std::uint64_t Base = 1'000'000'000;
    std::vector<std::uint32_t> FLimbs;
};

// |AValue| exactly, as Digits / 10^Scale.
struct TExact {
    std::string Digits;
    std::size_t Scale;
};

TExact ExactMagnitude(double AValue)
{
    const auto Bits = std::bit_cast<std::uint64_t>(AValue);
    const auto ExponentField = static_cast<int>((Bits >> 52) & 0x7FF);
    const std::uint64_t Fraction = Bits & ((std::uint64_t { 1 } << 52) - 1);
    // Normal numbers carry the hidden bit; subnormals share the smallest exponent.
    const std::uint64_t Mantissa
        = ExponentField != 0 ? Fraction | std::uint64_t { 1 } << 52 : Fraction;
    int Exponent = (ExponentField != 0 ? ExponentField : 1) - 1075;
    TNatural Number(Mantissa);
    if (Exponent >= 0) {
        for (; Exponent >= 31; Exponent -= 31)
            Number.MultiplyBy(std::uint32_t { 1 } << 31);
        Number.MultiplyBy(std::uint32_t { 1 } << Exponent);
        return { Number.Digits(), 0 };
    }
    // m / 2^k = m * 5^k / 10^k.
    const auto Scale = static_cast<std::size_t>(-Exponent);
    std::size_t Fives = Scale;
    for (; Fives >= 13; Fives -= 13)
        Number.MultiplyBy(1'220'703'125); // 5^13
    for (; Fives > 0; --Fives)
        Number.MultiplyBy(5);
    return { Number.Digits(), Scale };
}

// ADigits / 10^ADropped rounded half-up: half a unit of the new last place is added, then the
// dropped digits are cut off.
std::string RoundHalfUp(const std::string& ADigits, std::size_t ADropped)
{
    if (ADropped == 0)
        return ADigits;
    std::string Sum = std::string(ADropped + 1, '0') + ADigits; // room for the half and a carry
    std::size_t Position = Sum.size() - ADropped;
    int Carry = 5;
    while (Carry != 0) {
        const int Digit = Sum[Position] - '0' + Carry;
        Sum[Position] = static_cast<char>('0' + Digit % 10);
        Carry = Digit / 10;
        --Position;
    }
    Sum.resize(Sum.size() - ADropped);
    const std::size_t Lead = Sum.find_first_not_of('0');
    return Lead == std::string::npos ? "0" : Sum.substr(Lead);
}

std::string Expected(double AValue, std::string_view ASeparator)
{
    if (std::isnan(AValue))
        return "NAN";
    if (std::isinf(AValue))
        return AValue > 0 ? "INF" : "-INF";

    auto [Digits, Scale] = ExactMagnitude(AValue);
    if (Digits != "0" && Digits.size() > 18) {
        // Keep 18 significant digits, then restore the magnitude with zeros.
        const std::size_t Dropped = Digits.size() - 18;
        Digits = RoundHalfUp(Digits, Dropped) + std::string(Dropped, '0');
    }
    // Now in hundredths.
    if (Scale > 2)
        Digits = RoundHalfUp(Digits, Scale - 2);
    else
        Digits += std::string(2 - Scale, '0');
    const std::size_t Lead = Digits.find_first_not_of('0');
    const bool IsZero = Lead == std::string::npos;
    Digits = IsZero ? "" : Digits.substr(Lead);
    if (Digits.size() < 3)
        Digits.insert(0, 3 - Digits.size(), '0');

    std::string Result = std::signbit(AValue) && !IsZero ? "-" : "";
    Result.append(Digits, 0, Digits.size() - 2);
    Result += ASeparator;
    Result.append(Digits, Digits.size() - 2, 2);
    return Result;
}

double ValueFrom(const std::uint8_t* AData, std::uint8_t AControl)
{
    std::uint64_t Bits = 0;
    for (int I = 7; I >= 0; --I)
        Bits = Bits << 8 | AData[I];
    if (AControl & 0x80) {
        std::int32_t K;
        std::memcpy(&K, AData, sizeof K);
        double Value = (2.0 * K + 1) / 200;
        const int Steps = static_cast<std::int8_t>(AData[4]) >> 4;
        for (int I = 0; I < Steps; ++I)
            Value = std::nextafter(Value, INFINITY);
        for (int I = 0; I > Steps; --I)
            Value = std::nextafter(Value, -INFINITY);
        return Value;
    }
    if (AControl & 0x40) {
        const std::uint64_t Exponent = 1023 - 12 + ((Bits >> 52) & 0x7FF) % 84;
        Bits = (Bits & 0x800F'FFFF'FFFF'FFFF) | Exponent << 52;
    }
    return std::bit_cast<double>(Bits);
}

} // namespace
} // namespace quorlane

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* AData, std::size_t ASize)
{
    using namespace quorlane;
    if (ASize < 9)
        return 0;
    const std::uint8_t Control = AData[8];
    const double Value = ValueFrom(AData, Control);
    const std::string_view Separator = Separators[Control & 3];
    const std::string Actual = FormatFixed2(Value, Separator);
    const std::string Wanted = Expected(Value, Separator);
    if (Actual != Wanted) {
        char Bits[32];
        std::snprintf(Bits, sizeof Bits, "%016llX",
            static_cast<unsigned long long>(std::bit_cast<std::uint64_t>(Value)));
        Mismatch("FormatFixed2 of the double with bits " + std::string(Bits) + " gave "
            + Escaped(Actual) + ", expected " + Escaped(Wanted));
    }
    return 0;
}
