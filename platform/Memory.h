#pragma once

// What the machine offers in memory. Linux grants allocations it cannot back and later kills the
// process, so the program keeps its large structures within a budget of its own instead.

#include <cstddef>

namespace quorlane {

// Physical memory of the machine in bytes, or 0 when it cannot be told.
[[nodiscard]] std::size_t PhysicalMemory() noexcept;

// The budget for the point set: half the physical memory, or 4 GiB when that cannot be told.
[[nodiscard]] std::size_t DefaultMemoryBudget() noexcept;

} // namespace quorlane
