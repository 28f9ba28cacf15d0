#include "platform/Checked.h"

#include <cmath>

namespace quorlane {

std::int32_t RoundToInt32(long double AValue)
{
    // 2^63 is exact in long double; the comparison also sends NaN to the error.
    constexpr long double Limit = 9223372036854775808.0L;
    if (!(AValue >= -Limit && AValue < Limit)) [[unlikely]]
        RaiseRangeError();
    // The default floating-point environment rounds to nearest, ties to even; nothing in the
    // program changes it.
    return CheckedNarrow(std::llrint(AValue));
}

} // namespace quorlane
