#pragma once

// The program's random source: a linear congruential generator whose sequence is part of the
// behaviour the user sees (every run draws the same points in the same order).
//   state = (state * 134775813 + 1) mod 2^32, and each draw yields state / 2^32 in [0, 1).
// The process-wide source starts with state 0 and the program never reseeds it.

#include <cstdint>

namespace quorlane {

class TRandomSource {
public:
    constexpr TRandomSource() noexcept = default;
    constexpr explicit TRandomSource(std::uint32_t AState) noexcept
        : FState(AState)
    { }

    // Advances the state and returns it as a real in [0, 1).
    [[nodiscard]] double Next() noexcept
    {
        FState = FState * 134775813u + 1u;
        return static_cast<double>(FState) * 0x1p-32;
    }

    [[nodiscard]] std::uint32_t State() const noexcept { return FState; }

private:
    std::uint32_t FState = 0;
};

namespace detail {
// Constant-initialised, so that it is in state 0 before anything runs and costs no guard to reach.
inline constinit TRandomSource ProcessRandom;
} // namespace detail

// The process-wide source shared by everything that draws random numbers.
[[nodiscard]] inline TRandomSource& GlobalRandom() noexcept
{
    return detail::ProcessRandom;
}

// One draw from the process-wide source.
[[nodiscard]] inline double Random() noexcept
{
    return GlobalRandom().Next();
}

} // namespace quorlane
