#include "platform/Format.h"

#include <algorithm>
#include <charconv>
#include <cmath>

namespace quorlane {

namespace {

constexpr int SignificantDigits = 18;

// Adds one unit at ADigits[AIndex], carrying toward the front. The caller keeps a leading '0' so
// the carry always has somewhere to go.
void IncrementAt(std::string& ADigits, std::size_t AIndex)
{
    for (std::size_t I = AIndex + 1; I-- > 0;) {
        if (ADigits[I] != '9') {
            ++ADigits[I];
            return;
        }
        ADigits[I] = '0';
    }
}

} // namespace

std::string FormatFixed2(double AValue, std::string_view ADecimalSeparator)
{
    if (std::isnan(AValue))
        return "NAN";
    if (std::isinf(AValue))
        return AValue > 0 ? "INF" : "-INF";

    // A double has a terminating decimal expansion of at most 1074 fractional digits, so this
    // writes it exactly; the rounding steps below then see every digit. std::to_chars always
    // writes a '.', whatever the C library's locale (printf would write the locale's separator).
    constexpr int ExactDecimals = 1074;
    char Exact[1500];
    const auto Written = std::to_chars(
        Exact, Exact + sizeof Exact, std::fabs(AValue), std::chars_format::fixed, ExactDecimals);
    const std::string_view Text(Exact, static_cast<std::size_t>(Written.ptr - Exact));
    const std::size_t Point = Text.find('.');
    std::string All(Text.substr(0, Point));
    All += Text.substr(Point + 1);

    // Work on "0" + the digits down to the third decimal, or further when the 18th significant
    // digit lies beyond it; the leading "0" takes a carry out of the front.
    const std::size_t First = All.find_first_not_of('0');
    const std::size_t Cut = First == std::string::npos ? All.size() : First + SignificantDigits;
    const std::size_t ThirdDecimal = Point + 2;
    const std::size_t Kept = std::max(Cut, ThirdDecimal + 1);
    std::string Work(Kept + 1, '0');
    All.copy(Work.data() + 1, std::min(Kept, All.size()));

    if (Cut < All.size()) {
        if (All[Cut] >= '5')
            IncrementAt(Work, Cut); // index Cut in Work is the 18th significant digit
        for (std::size_t I = Cut + 1; I < Work.size(); ++I)
            Work[I] = '0';
    }
    // In Work, the integer digits are [0, Point], the decimals start at Point + 1.
    const bool RoundUp = Work[ThirdDecimal + 1] >= '5';
    Work.resize(ThirdDecimal + 1);
    if (RoundUp)
        IncrementAt(Work, ThirdDecimal);

    std::string_view IntegerPart(Work.data(), Point + 1);
    const std::size_t Lead = std::min(IntegerPart.find_first_not_of('0'), IntegerPart.size() - 1);
    IntegerPart.remove_prefix(Lead);

    std::string Result;
    const bool IsZero = Work.find_first_not_of('0') == std::string::npos;
    if (std::signbit(AValue) && !IsZero)
        Result += '-';
    Result += IntegerPart;
    Result += ADecimalSeparator;
    Result.append(Work, Point + 1, 2);
    return Result;
}

} // namespace quorlane
