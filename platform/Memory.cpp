#include "platform/Memory.h"

#include <sys/mman.h>
#include <unistd.h>

namespace quorlane {

namespace {

// Random reaches into an array of many megabytes (a descent through the tree, the links of a
// layout) miss the TLB on nearly every step with small pages; 2 MiB pages, where the
// system grants them, halve their cost. Only the last, partly used page is then resident beyond
// what is written.
void AdviseLargePages(void* APages, std::size_t ABytes) noexcept
{
#ifdef MADV_HUGEPAGE
    (void)madvise(APages, ABytes, MADV_HUGEPAGE);
#else
    (void)APages;
    (void)ABytes;
#endif
}

} // namespace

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

void* MapPages(std::size_t ABytes) noexcept
{
    void* Pages = mmap(nullptr, ABytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (Pages == MAP_FAILED)
        return nullptr;
    AdviseLargePages(Pages, ABytes);
    return Pages;
}

void* RemapPages(void* APages, std::size_t AOldBytes, std::size_t ANewBytes) noexcept
{
    void* Pages = mremap(APages, AOldBytes, ANewBytes, MREMAP_MAYMOVE);
    if (Pages == MAP_FAILED)
        return nullptr;
    AdviseLargePages(Pages, ANewBytes);
    return Pages;
}

void UnmapPages(void* APages, std::size_t ABytes) noexcept
{
    munmap(APages, ABytes);
}

} // namespace quorlane
