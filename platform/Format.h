#pragma once

// Fixed-point formatting of a statistic with two decimals ("%1.2F").
//
// The value is first expanded to 18 significant decimal digits, then rounded to two decimals; in
// both steps a following digit of 5 or more rounds up (away from zero), so 1.625 gives "1.63" and
// 1.125 gives "1.13". At least one digit stands before the separator, exactly two after it, and
// there are no thousands separators. A negative value that does not round to zero keeps its "-".
// ADecimalSeparator is the user's decimal separator (any text, usually "." or ",").
// Not-a-number gives "NAN", infinities "INF" and "-INF".

#include <string>
#include <string_view>

namespace quorlane {

[[nodiscard]] std::string FormatFixed2(double AValue, std::string_view ADecimalSeparator);

} // namespace quorlane
