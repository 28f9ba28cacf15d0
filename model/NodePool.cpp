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

namespace {

// Grows the mapped array at AArray (ACapacity elements of ASize bytes) to ANew elements.
[[nodiscard]] bool GrowArray(
    void*& AArray, std::size_t& ACapacity, std::size_t ANew, std::size_t ASize) noexcept
{
    if (ANew <= ACapacity)
        return true;
    void* Grown = AArray == nullptr ? MapPages(ANew * ASize)
                                    : RemapPages(AArray, ACapacity * ASize, ANew * ASize);
    if (Grown == nullptr)
        return false;
    AArray = Grown;
    ACapacity = ANew;
    return true;
}

} // namespace

static_assert(std::is_trivially_copyable_v<TVector> && std::is_trivially_copyable_v<TLinks>);

bool TSplitPool::Grow(std::size_t ACount, std::size_t ALimit) noexcept
{
    if (ACount > ALimit)
        return false;
    const std::size_t Capacity = std::min(
        std::max<std::size_t>({ ACount, 2 * std::min(FPointCapacity, FLinkCapacity), 1024 }),
        ALimit);
    void* Points = FPoints;
    void* Links = FLinks;
    const bool Grown = GrowArray(Points, FPointCapacity, Capacity, sizeof(TVector))
        && GrowArray(Links, FLinkCapacity, Capacity, sizeof(TLinks));
    FPoints = static_cast<TVector*>(Points);
    FLinks = static_cast<TLinks*>(Links);
    return Grown;
}

void TSplitPool::Release() noexcept
{
    if (FPoints != nullptr)
        UnmapPages(FPoints, FPointCapacity * sizeof(TVector));
    if (FLinks != nullptr)
        UnmapPages(FLinks, FLinkCapacity * sizeof(TLinks));
    FPoints = nullptr;
    FLinks = nullptr;
    FSize = 0;
    FPointCapacity = 0;
    FLinkCapacity = 0;
}

bool TSlotMarks::Grow(std::size_t ABytes, std::size_t ALimit) noexcept
{
    // Doubling, as the pool does, so that the words move as rarely as its nodes.
    const std::size_t Bytes = std::max(ABytes, std::min(2 * FBytes, ALimit));
    void* Grown = FWords == nullptr ? MapPages(Bytes) : RemapPages(FWords, FBytes, Bytes);
    if (Grown == nullptr)
        return false;
    FWords = static_cast<std::uint64_t*>(Grown);
    FBytes = Bytes;
    return true;
}

void TSlotMarks::Release() noexcept
{
    if (FWords != nullptr)
        UnmapPages(FWords, FBytes);
    FWords = nullptr;
    FBytes = 0;
}

} // namespace quorlane
