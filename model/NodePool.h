#pragma once

// The nodes of a point set in one array, linked by index: a link takes 4 bytes and costs one load
// to follow, and the set decides where each node lies. The array is mapped from the system
// (Memory.h): only the slots written are resident, growth remaps the pages instead of copying
// them, and Release gives all of them back.

#include "model/Vectors.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>

namespace quorlane {

// Index of a node in its set's pool; NilNode stands for an empty link.
using PNode = std::uint32_t;
inline constexpr PNode NilNode = UINT32_MAX;

// 28 bytes, packed: an eighth less memory than the naturally aligned 32, for the nodes added since
// the last layout and for every walk over them. The coordinates are stored as plain doubles, since
// a TVector member would hand out references to a misaligned object; a TVector is built from them
// where one is needed. x86 loads a double at any address at full speed unless it straddles a cache
// line, which a few nodes do.
struct TNode {
    double X;
    double Y;
    PNode Left;
    PNode Right;
    // The number of links from the root down to the node. A tree that only ever grows at its
    // leaves never changes it.
    std::int32_t Depth;

    [[nodiscard]] TVector Vector() const noexcept { return { X, Y }; }
} __attribute__((packed, aligned(4)));

static_assert(sizeof(TNode) == 28);

class TNodePool {
public:
    TNodePool() = default;
    TNodePool(const TNodePool&) = delete;
    TNodePool& operator=(const TNodePool&) = delete;
    ~TNodePool() { Release(); }

    [[nodiscard]] TNode& operator[](PNode AIndex) noexcept { return FNodes[AIndex]; }
    [[nodiscard]] const TNode& operator[](PNode AIndex) const noexcept { return FNodes[AIndex]; }
    [[nodiscard]] PNode Size() const noexcept { return FSize; }
    // The first slot (null while the pool holds none).
    [[nodiscard]] const TNode* Data() const noexcept { return FNodes; }

    // Makes room for ACount nodes in all, never more than ALimit; returns false when the limit or
    // the system has no room. Nodes move only here.
    [[nodiscard]] bool Reserve(std::size_t ACount, std::size_t ALimit) noexcept
    {
        return ACount <= FCapacity || Grow(ACount, ALimit);
    }
    // Stores ANode in the next slot, for which Reserve made room.
    PNode Append(const TNode& ANode) noexcept
    {
        FNodes[FSize] = ANode;
        return FSize++;
    }
    // Takes the slots up to ACount in use as they are, for which Reserve made room; the set fills
    // them in its own order.
    void Extend(PNode ACount) noexcept { FSize = ACount; }
    // Frees every slot; the pool is then empty.
    void Release() noexcept;

private:
    [[nodiscard]] bool Grow(std::size_t ACount, std::size_t ALimit) noexcept;

    TNode* FNodes = nullptr;
    PNode FSize = 0;
    std::size_t FCapacity = 0;
};

// The links and depth of a node of a split pool (TSplitPool).
struct TLinks {
    PNode Left;
    PNode Right;
    std::int32_t Depth;
};

static_assert(sizeof(TVector) + sizeof(TLinks) == sizeof(TNode));

// Nodes split in two arrays, the points in one and their links and depths in the other, so that a
// scan over the points in order moves 16 bytes a node instead of 28; a node takes as much memory
// as a TNode. Mapped as TNodePool is.
class TSplitPool {
public:
    TSplitPool() = default;
    TSplitPool(const TSplitPool&) = delete;
    TSplitPool& operator=(const TSplitPool&) = delete;
    ~TSplitPool() { Release(); }

    [[nodiscard]] TVector& Point(PNode AIndex) noexcept { return FPoints[AIndex]; }
    [[nodiscard]] const TVector& Point(PNode AIndex) const noexcept { return FPoints[AIndex]; }
    [[nodiscard]] TLinks& Links(PNode AIndex) noexcept { return FLinks[AIndex]; }
    [[nodiscard]] const TLinks& Links(PNode AIndex) const noexcept { return FLinks[AIndex]; }
    [[nodiscard]] PNode Size() const noexcept { return FSize; }
    // The first point and the first links (null while the pool holds none).
    [[nodiscard]] const TVector* Points() const noexcept { return FPoints; }
    [[nodiscard]] const TLinks* LinksData() const noexcept { return FLinks; }

    // As TNodePool::Reserve.
    [[nodiscard]] bool Reserve(std::size_t ACount, std::size_t ALimit) noexcept
    {
        return ACount <= std::min(FPointCapacity, FLinkCapacity) || Grow(ACount, ALimit);
    }
    // Takes the slots up to ACount in use, for which Reserve made room.
    void Extend(PNode ACount) noexcept { FSize = ACount; }
    // Frees every slot; the pool is then empty.
    void Release() noexcept;

private:
    [[nodiscard]] bool Grow(std::size_t ACount, std::size_t ALimit) noexcept;

    TVector* FPoints = nullptr;
    TLinks* FLinks = nullptr;
    PNode FSize = 0;
    // Each array keeps its own, so that a growth the system refuses halfway loses nothing.
    std::size_t FPointCapacity = 0;
    std::size_t FLinkCapacity = 0;
};

// One bit per slot of a pool, 64 slots to a word, mapped as the pool is: a walk tests a word for
// 64 slots at once. Bits beyond the slots ever marked are clear.
class TSlotMarks {
public:
    static constexpr std::size_t SlotsPerWord = 64;

    TSlotMarks() = default;
    TSlotMarks(const TSlotMarks&) = delete;
    TSlotMarks& operator=(const TSlotMarks&) = delete;
    ~TSlotMarks() { Release(); }

    // The bytes of the words for ASlots slots.
    [[nodiscard]] static constexpr std::size_t BytesFor(std::size_t ASlots) noexcept
    {
        return (ASlots + SlotsPerWord - 1) / SlotsPerWord * sizeof(std::uint64_t);
    }

    // The word of slots [64 AWord, 64 AWord + 64), the lowest bit the first.
    [[nodiscard]] std::uint64_t Word(std::size_t AWord) const noexcept { return FWords[AWord]; }
    [[nodiscard]] bool Test(PNode ASlot) const noexcept
    {
        return ((FWords[ASlot / SlotsPerWord] >> (ASlot % SlotsPerWord)) & 1) != 0;
    }
    void Set(PNode ASlot, bool AMarked) noexcept
    {
        std::uint64_t& Word = FWords[ASlot / SlotsPerWord];
        const std::uint64_t Bit = std::uint64_t { 1 } << (ASlot % SlotsPerWord);
        Word = AMarked ? Word | Bit : Word & ~Bit;
    }

    // Makes room for ASlots slots in all, never more than ALimit; false when the system has none
    // (then nothing changed).
    [[nodiscard]] bool Reserve(std::size_t ASlots, std::size_t ALimit) noexcept
    {
        return BytesFor(ASlots) <= FBytes || Grow(BytesFor(ASlots), BytesFor(ALimit));
    }
    // Clears every mark and gives the words back.
    void Release() noexcept;

private:
    [[nodiscard]] bool Grow(std::size_t ABytes, std::size_t ALimit) noexcept;

    std::uint64_t* FWords = nullptr;
    std::size_t FBytes = 0;
};

} // namespace quorlane
