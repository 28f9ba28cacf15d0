#pragma once

// Force-included into every file of the fuzzing build. libstdc++ declares std::source_location only
// for compilers with __builtin_source_location, which clang has from version 15 on; with clang 14
// this supplies the same interface from the older builtins, which likewise report the place where
// a default argument is used. Nothing changes where the standard class exists.

#include <source_location>

#if !__has_builtin(__builtin_source_location)

#include <cstdint>

namespace std {

class source_location {
public:
    // constexpr rather than consteval: clang 14 refuses a consteval call in a default argument.
    static constexpr source_location current(const char* AFile = __builtin_FILE(),
        const char* AFunction = __builtin_FUNCTION(), uint_least32_t ALine = __builtin_LINE(),
        uint_least32_t AColumn = __builtin_COLUMN()) noexcept
    {
        source_location Location;
        Location.FFile = AFile;
        Location.FFunction = AFunction;
        Location.FLine = ALine;
        Location.FColumn = AColumn;
        return Location;
    }

    constexpr source_location() noexcept = default;

    [[nodiscard]] constexpr const char* file_name() const noexcept { return FFile; }
    [[nodiscard]] constexpr const char* function_name() const noexcept { return FFunction; }
    [[nodiscard]] constexpr uint_least32_t line() const noexcept { return FLine; }
    [[nodiscard]] constexpr uint_least32_t column() const noexcept { return FColumn; }

private:
    const char* FFile = "";
    const char* FFunction = "";
    uint_least32_t FLine = 0;
    uint_least32_t FColumn = 0;
};

} // namespace std

#endif
