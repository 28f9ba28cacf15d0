#pragma once

// What the machine offers in memory. Linux grants allocations it cannot back and later kills the
// process, so the program keeps its large structures within a budget of its own instead.

#include <cstddef>

namespace quorlane {

// Physical memory of the machine in bytes, or 0 when it cannot be told.
[[nodiscard]] std::size_t PhysicalMemory() noexcept;

// The budget for the point set: half the physical memory, or 4 GiB when that cannot be told.
[[nodiscard]] std::size_t DefaultMemoryBudget() noexcept;

// Memory straight from the system in whole pages, for the large arrays whose pages should be
// their own: never shared with the allocator's other blocks, so that releasing them gives every
// page back at once, and grown by remapping the pages rather than copying them (no second copy
// at any moment). Only pages that are written become resident; large arrays get large pages
// where the system offers them. Each returns nullptr when the
// system refuses; ABytes must not be 0.
[[nodiscard]] void* MapPages(std::size_t ABytes) noexcept;
[[nodiscard]] void* RemapPages(void* APages, std::size_t AOldBytes, std::size_t ANewBytes) noexcept;
void UnmapPages(void* APages, std::size_t ABytes) noexcept;

} // namespace quorlane
