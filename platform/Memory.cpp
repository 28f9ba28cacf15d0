#include "Memory.h"

#include <unistd.h>

namespace quorlane {

std::size_t PhysicalMemory() noexcept
{
    const long Pages = sysconf(_SC_PHYS_PAGES);
    const long PageSize = sysconf(_SC_PAGE_SIZE);
    if (Pages <= 0 || PageSize <= 0)
        return 0;
    return static_cast<std::size_t>(Pages) * static_cast<std::size_t>(PageSize);
}

std::size_t DefaultMemoryBudget() noexcept
{
    const std::size_t Physical = PhysicalMemory();
    return Physical == 0 ? std::size_t { 4 } << 30 : Physical / 2;
}

} // namespace quorlane
