/*
 * Grows and frees a block its caller holds as pointer and capacity, changed together because the
 * capacity gives the length to remap or unmap.
 */
#include "model/NodePool.h"

#include "platform/Memory.h"

#include <algorithm>

namespace quorlane::detail {

bool GrowMapped(void*& AData, std::size_t& ACapacity, std::size_t ACount, std::size_t ALimit,
    std::size_t AElement, std::size_t AMinimum) noexcept
{
    // Otherwise the clamp to ALimit below could report success with fewer than ACount elements.
    if (ACount > ALimit)
        return false;
    // Doubling, so that the elements move a bounded number of times per element.
    const std::size_t Capacity = std::min(std::max({ ACount, 2 * ACapacity, AMinimum }), ALimit);
    void* Grown = AData == nullptr ? MapPages(Capacity * AElement)
                                   : RemapPages(AData, ACapacity * AElement, Capacity * AElement);
    if (Grown == nullptr)
        return false;
    AData = Grown;
    ACapacity = Capacity;
    return true;
}

void ReleaseMapped(void*& AData, std::size_t& ACapacity, std::size_t AElement) noexcept
{
    if (AData != nullptr)
        UnmapPages(AData, ACapacity * AElement);
    // Null makes a second release do nothing and the next growth map afresh.
    AData = nullptr;
    ACapacity = 0;
}

} // namespace quorlane::detail
