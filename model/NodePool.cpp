#include "model/NodePool.h"

#include "platform/Memory.h"

#include <algorithm>
#include <type_traits>

namespace quorlane {

// Remapping moves nodes as bytes.
static_assert(std::is_trivially_copyable_v<TNode>);

bool TNodePool::Grow(std::size_t ACount, std::size_t ALimit) noexcept
{
    if (ACount > ALimit)
        return false;
    const std::size_t Capacity
        = std::min(std::max<std::size_t>({ ACount, 2 * FCapacity, 1024 }), ALimit);
    void* Grown = FNodes == nullptr
        ? MapPages(Capacity * sizeof(TNode))
        : RemapPages(FNodes, FCapacity * sizeof(TNode), Capacity * sizeof(TNode));
    if (Grown == nullptr)
        return false;
    FNodes = static_cast<TNode*>(Grown);
    FCapacity = Capacity;
    return true;
}

void TNodePool::Release() noexcept
{
    if (FNodes != nullptr)
        UnmapPages(FNodes, FCapacity * sizeof(TNode));
    FNodes = nullptr;
    FSize = 0;
    FCapacity = 0;
}

} // namespace quorlane
