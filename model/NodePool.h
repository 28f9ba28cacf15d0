#pragma once

// The memory of a point set, one class per job, all on one mapped array:
//   TMappedArray  a growable array mapped from the system (Memory.h): only the slots written are
//                 resident, growth remaps the pages instead of copying them, Release gives all of
//                 them back;
//   TNodePool     nodes linked by index, appended one at a time (the nodes added since a layout);
//   TSplitPool    nodes in order, their points in one array and their links in another (the laid
//                 out nodes), so that a scan moves 16 bytes a node as a flat array of points does;
//   TSlotMarks    one bit per slot of a split pool, tested 64 slots at a time.

#include "model/Vectors.h"

#include <cstddef>
#include <cstdint>
#include <type_traits>
#include <utility>

namespace quorlane {

// Index of a node in its set's pool; NilNode stands for an empty link.
using PNode = std::uint32_t;
inline constexpr PNode NilNode = UINT32_MAX;

namespace detail {

// Grows the mapped block at AData (ACapacity elements of AElement bytes) to at least ACount
// elements: twice the capacity, at least AMinimum, at most ALimit. False, with nothing changed,
// when ACount exceeds ALimit or the system refuses.
[[nodiscard]] bool GrowMapped(void*& AData, std::size_t& ACapacity, std::size_t ACount,
    std::size_t ALimit, std::size_t AElement, std::size_t AMinimum) noexcept;
void ReleaseMapped(void*& AData, std::size_t& ACapacity, std::size_t AElement) noexcept;

} // namespace detail

// A growable array of ACapacity elements of T, each of which is what was last stored in it (or
// zero bytes). T moves as bytes when the array grows, so it must be trivially copyable.
template <typename T> class TMappedArray {
    static_assert(std::is_trivially_copyable_v<T>);

public:
    TMappedArray() = default;
    TMappedArray(const TMappedArray&) = delete;
    TMappedArray& operator=(const TMappedArray&) = delete;
    ~TMappedArray() { Release(); }

    [[nodiscard]] T* Data() noexcept { return static_cast<T*>(FData); }
    [[nodiscard]] const T* Data() const noexcept { return static_cast<const T*>(FData); }
    [[nodiscard]] T& operator[](std::size_t AIndex) noexcept { return Data()[AIndex]; }
    [[nodiscard]] const T& operator[](std::size_t AIndex) const noexcept { return Data()[AIndex]; }
    [[nodiscard]] std::size_t Capacity() const noexcept { return FCapacity; }

    // Makes room for ACount elements, never more than ALimit; false when the limit or the system
    // has no room (then nothing changed). Elements move only here.
    [[nodiscard]] bool Reserve(std::size_t ACount, std::size_t ALimit) noexcept
    {
        return ACount <= FCapacity
            || detail::GrowMapped(FData, FCapacity, ACount, ALimit, sizeof(T), MinimumCapacity);
    }
    void Release() noexcept { detail::ReleaseMapped(FData, FCapacity, sizeof(T)); }
    // Exchanges the elements of the two arrays, without moving them.
    void SwapWith(TMappedArray& AOther) noexcept
    {
        std::swap(FData, AOther.FData);
        std::swap(FCapacity, AOther.FCapacity);
    }

private:
    // The first growth takes at least this many, so that a small set does not remap for each.
    static constexpr std::size_t MinimumCapacity = 1024;

    void* FData = nullptr;
    std::size_t FCapacity = 0;
};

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

// Nodes appended one at a time and linked by index.
class TNodePool {
public:
    [[nodiscard]] TNode& operator[](PNode AIndex) noexcept { return FNodes[AIndex]; }
    [[nodiscard]] const TNode& operator[](PNode AIndex) const noexcept { return FNodes[AIndex]; }
    [[nodiscard]] PNode Size() const noexcept { return FSize; }

    // As TMappedArray::Reserve.
    [[nodiscard]] bool Reserve(std::size_t ACount, std::size_t ALimit) noexcept
    {
        return FNodes.Reserve(ACount, ALimit);
    }
    // Stores ANode in the next slot, for which Reserve made room.
    PNode Append(const TNode& ANode) noexcept
    {
        FNodes[FSize] = ANode;
        return FSize++;
    }
    // Frees every slot; the pool is then empty.
    void Release() noexcept
    {
        FNodes.Release();
        FSize = 0;
    }

private:
    TMappedArray<TNode> FNodes;
    PNode FSize = 0;
};

// The links and depth of a node of a split pool.
struct TLinks {
    PNode Left;
    PNode Right;
    std::int32_t Depth;
};

static_assert(sizeof(TVector) + sizeof(TLinks) == sizeof(TNode));

// Nodes split in two arrays, the points in one and their links and depths in the other; a node
// takes as much memory as a TNode. The set fills the slots in its own order.
class TSplitPool {
public:
    [[nodiscard]] TVector& Point(PNode AIndex) noexcept { return FPoints[AIndex]; }
    [[nodiscard]] const TVector& Point(PNode AIndex) const noexcept { return FPoints[AIndex]; }
    [[nodiscard]] TLinks& Links(PNode AIndex) noexcept { return FLinks[AIndex]; }
    [[nodiscard]] const TLinks& Links(PNode AIndex) const noexcept { return FLinks[AIndex]; }
    [[nodiscard]] PNode Size() const noexcept { return FSize; }
    // The first point (null while the pool has never held one).
    [[nodiscard]] const TVector* Points() const noexcept { return FPoints.Data(); }

    // As TMappedArray::Reserve, for both arrays. Each keeps its own capacity, so that a growth
    // the system refuses halfway loses nothing.
    [[nodiscard]] bool Reserve(std::size_t ACount, std::size_t ALimit) noexcept
    {
        return FPoints.Reserve(ACount, ALimit) && FLinks.Reserve(ACount, ALimit);
    }
    // Takes the slots up to ACount in use, for which Reserve made room.
    void Extend(PNode ACount) noexcept { FSize = ACount; }
    // Frees every slot; the pool is then empty.
    void Release() noexcept
    {
        FPoints.Release();
        FLinks.Release();
        FSize = 0;
    }

private:
    TMappedArray<TVector> FPoints;
    TMappedArray<TLinks> FLinks;
    PNode FSize = 0;
};

// One bit per slot, 64 slots to a word, the lowest bit the first. Bits beyond the slots ever
// marked are clear.
class TSlotMarks {
public:
    static constexpr std::size_t SlotsPerWord = 64;

    // The bytes of the words for ASlots slots.
    [[nodiscard]] static constexpr std::size_t BytesFor(std::size_t ASlots) noexcept
    {
        return WordsFor(ASlots) * sizeof(std::uint64_t);
    }

    // The word of slots [64 AWord, 64 AWord + 64).
    [[nodiscard]] std::uint64_t Word(std::size_t AWord) const noexcept { return FWords[AWord]; }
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
        return FWords.Reserve(WordsFor(ASlots), WordsFor(ALimit));
    }
    // Clears every mark and gives the words back.
    void Release() noexcept { FWords.Release(); }

private:
    [[nodiscard]] static constexpr std::size_t WordsFor(std::size_t ASlots) noexcept
    {
        return (ASlots + SlotsPerWord - 1) / SlotsPerWord;
    }

    TMappedArray<std::uint64_t> FWords;
};

} // namespace quorlane
