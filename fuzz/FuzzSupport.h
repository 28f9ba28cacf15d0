#pragma once

// What the harnesses share. A harness that sees the product disagree with its oracle calls
// Mismatch, which prints what differed and aborts, so libFuzzer reports a crash and keeps the
// input that caused it.

#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

namespace quorlane {

[[noreturn]] inline void Mismatch(std::string_view AWhat)
{
    std::fprintf(stderr, "\nORACLE MISMATCH: %.*s\n", static_cast<int>(AWhat.size()), AWhat.data());
    std::abort();
}

// AText in double quotes, every byte outside printable ASCII (and the quote and backslash) as \xNN,
// so a report shows exactly which bytes were given.
inline std::string Escaped(std::string_view AText)
{
    static constexpr char Hex[] = "0123456789ABCDEF";
    std::string Result = "\"";
    for (const char C : AText) {
        const auto Byte = static_cast<unsigned char>(C);
        if (Byte >= 0x20 && Byte < 0x7F && C != '"' && C != '\\') {
            Result += C;
        } else {
            Result += "\\x";
            Result += Hex[Byte >> 4];
            Result += Hex[Byte & 0xF];
        }
    }
    Result += '"';
    return Result;
}

} // namespace quorlane
