#pragma once

// Integer arithmetic that refuses to wrap: the program's counts, heights, depth sums and pixel
// coordinates are 32-bit signed integers, and a result that leaves that range is an error the
// user sees, never a silently wrong number.

#include "platform/Errors.h"

#include <cstdint>

namespace quorlane {

// A + B; raises TIntOverflowError when the sum leaves the 32-bit signed range.
[[nodiscard]] inline std::int32_t CheckedAdd(std::int32_t A, std::int32_t B)
{
    std::int32_t Result;
    if (__builtin_add_overflow(A, B, &Result)) [[unlikely]]
        RaiseIntOverflow();
    return Result;
}

// A - B; raises TIntOverflowError when the difference leaves the 32-bit signed range.
[[nodiscard]] inline std::int32_t CheckedSub(std::int32_t A, std::int32_t B)
{
    std::int32_t Result;
    if (__builtin_sub_overflow(A, B, &Result)) [[unlikely]]
        RaiseIntOverflow();
    return Result;
}

// Narrows a 64-bit value; raises TRangeError when it does not fit 32 bits.
[[nodiscard]] inline std::int32_t CheckedNarrow(std::int64_t AValue)
{
    if (AValue < INT32_MIN || AValue > INT32_MAX) [[unlikely]]
        RaiseRangeError();
    return static_cast<std::int32_t>(AValue);
}

// Rounds to the nearest integer, ties to the even neighbour (2.5 -> 2, 3.5 -> 4), forms the result
// as a 64-bit integer and narrows it to 32 bits. A value outside the 64-bit range, or not a number,
// raises TRangeError like any other value that does not fit.
[[nodiscard]] std::int32_t RoundToInt32(long double AValue);

} // namespace quorlane
