#pragma once

// Text to integer and integer to text, in the one form the program accepts from its user.
//
// StrToInt accepts: any number of leading space characters (not tabs), then either
//   - an optional "+" or "-" and one or more decimal digits, with a value from -2147483648 to
//     2147483647, or
//   - a hexadecimal prefix ("$", "x", "X", "0x" or "0X") and one or more hexadecimal digits of
//     either case whose value fits in 32 bits, taken as a two's-complement pattern
//     ("$FFFFFFFF" is -1).
// No sign may stand before a prefix and nothing may follow the digits. Any other text, the empty
// one included, raises TConvertError with the message "'<text>' is not a valid integer value".

#include <cstdint>
#include <string>
#include <string_view>

namespace quorlane {

[[nodiscard]] std::int32_t StrToInt(std::string_view AText);

// The decimal form of AValue, with a leading "-" when it is negative.
[[nodiscard]] std::string IntToStr(std::int32_t AValue);

} // namespace quorlane
