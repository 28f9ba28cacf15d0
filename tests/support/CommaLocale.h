#pragma once

// Switches the C library of the whole process to a locale whose decimal separator is a comma, as
// a German desktop session does through its environment, for as long as the object lives.
//
// The build makes the locale in its own folder (QUORLANE_TEST_LOCALE_DIR), which is tried when
// the system lacks it, so no system-wide locale is needed; Available() is false when neither has
// it.

#include <clocale>
#include <cstdlib>
#include <string>

namespace quorlane::testing {

inline constexpr const char* CommaLocaleName = "de_DE.UTF-8";

class TCommaLocale {
public:
    TCommaLocale()
        : FPrevious(std::setlocale(LC_ALL, nullptr))
    {
        FAvailable = std::setlocale(LC_ALL, CommaLocaleName) != nullptr;
#ifdef QUORLANE_TEST_LOCALE_DIR
        // Only for this one load: with LOCPATH set the C library looks nowhere else.
        if (!FAvailable && std::getenv("LOCPATH") == nullptr) {
            ::setenv("LOCPATH", QUORLANE_TEST_LOCALE_DIR, 0);
            FAvailable = std::setlocale(LC_ALL, CommaLocaleName) != nullptr;
            ::unsetenv("LOCPATH");
        }
#endif
    }
    ~TCommaLocale()
    {
        std::setlocale(LC_ALL, FPrevious.c_str());
    }
    TCommaLocale(const TCommaLocale&) = delete;
    TCommaLocale& operator=(const TCommaLocale&) = delete;

    // Whether the process now runs in the comma locale (its separator really is a comma).
    [[nodiscard]] bool Available() const
    {
        return FAvailable && std::string(std::localeconv()->decimal_point) == ",";
    }

private:
    std::string FPrevious;
    bool FAvailable = false;
};

} // namespace quorlane::testing
