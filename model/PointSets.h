#pragma once

// The set of points as an unbalanced binary search tree ordered by TVector::Compare. The tree is
// never rebalanced: its shape follows from the order in which points arrive, and that shape is
// what TreeHeight and AverageRootDistance report.
//
// Nodes live in a pool of fixed-size blocks owned by the set and are linked by index, so a node
// costs 24 bytes, adding never moves a node, and Clear releases the whole pool at once. Every walk
// follows links with an explicit stack on the heap instead of recursing, so a tree that has
// degenerated into a chain of millions of points is walked, measured and released safely.
//
// Ownership: the set stores its own copy of every point it is given; a point equal to a stored one
// is dropped, and nothing is left behind by Clear or the destructor.

#include "Memory.h"
#include "Vectors.h"

#include <cstdint>
#include <memory>
#include <vector>

namespace quorlane {

// Index of a node in its set's pool; NilNode stands for an empty link.
using PNode = std::uint32_t;
inline constexpr PNode NilNode = UINT32_MAX;

struct TNode {
    TVector Vector;
    PNode Left;
    PNode Right;
};

// A plain procedure applied to every point by Visit; it carries no context.
using TVisitAction = void (*)(const TVector& AVector);

class TPointSet {
public:
    // An empty set whose nodes may take at most AMemoryBudget bytes; beyond that Add raises
    // TOutOfMemoryError, long before the system would refuse (or kill) the process.
    explicit TPointSet(std::size_t AMemoryBudget = DefaultMemoryBudget()) noexcept
        : FMaxNodes(AMemoryBudget / sizeof(TNode))
    { }
    TPointSet(const TPointSet&) = delete;
    TPointSet& operator=(const TPointSet&) = delete;
    ~TPointSet() = default;

    [[nodiscard]] std::int32_t Count() const noexcept { return FCount; }

    // The bytes the set's nodes take.
    [[nodiscard]] std::size_t MemoryUsed() const noexcept { return FPool.Size() * sizeof(TNode); }

    // Inserts AVector unless an equal point is stored already (then nothing changes). Raises
    // TOutOfMemoryError when the budget or the system has no memory left for the node, with the
    // set unchanged.
    void Add(const TVector& AVector);

    // Releases every node; the set is then empty.
    void Clear() noexcept;

    // Applies AAction to every point in ascending order. Precondition: AAction is assigned
    // (otherwise TAssertionError). AAction must not change the set; what it raises leaves Visit.
    void Visit(TVisitAction AAction) const;

private:
    friend std::int32_t TreeHeight(const TPointSet* APointSet);
    friend double AverageRootDistance(const TPointSet* APointSet);

    // The nodes in one array, so that a link costs one load to follow. Only the slots in use are
    // ever written (and so made resident); growth doubles the capacity through realloc, which for
    // arrays this large remaps pages instead of copying them.
    class TNodePool {
    public:
        TNodePool() = default;
        TNodePool(const TNodePool&) = delete;
        TNodePool& operator=(const TNodePool&) = delete;
        ~TNodePool() { Release(); }

        [[nodiscard]] TNode& operator[](PNode AIndex) noexcept { return FNodes[AIndex]; }
        [[nodiscard]] const TNode& operator[](PNode AIndex) const noexcept
        {
            return FNodes[AIndex];
        }
        [[nodiscard]] PNode Size() const noexcept { return FSize; }
        // Makes room for one more node, never more than ALimit in all; returns false when the
        // limit or the system has no room. Until the next Append, nodes do not move.
        [[nodiscard]] bool Reserve(std::size_t ACount, std::size_t ALimit) noexcept
        {
            return ACount <= FCapacity || Grow(ACount, ALimit);
        }
        // Stores ANode in the next slot, for which Reserve made room.
        PNode Append(const TNode& ANode) noexcept
        {
            ::new (&FNodes[FSize]) TNode(ANode);
            return FSize++;
        }
        void Release() noexcept;
        void Swap(TNodePool& AOther) noexcept;

    private:
        [[nodiscard]] bool Grow(std::size_t ACount, std::size_t ALimit) noexcept;

        TNode* FNodes = nullptr;
        PNode FSize = 0;
        std::size_t FCapacity = 0;
    };

    // Before a walk: lays the nodes out anew when enough of them have arrived since the last time.
    void PrepareWalk() const noexcept;
    // Moves the nodes so that they lie in memory in pre-order, the order in which every walk
    // (the in-order one included) first reaches them: each walk becomes a nearly sequential scan.
    // The tree, its shape and its points do not change; if memory for the copy cannot be had the
    // nodes stay where they are.
    void LayOut() const noexcept;
    // Applies AStep(Depth) to every node in pre-order, the root at depth 0.
    template <typename TStep> void WalkWithDepth(TStep&& AStep) const;

    std::size_t FMaxNodes;
    // The layout of the nodes in memory is no part of the set's value: walks rearrange it.
    mutable TNodePool FPool;
    mutable PNode FRoot = NilNode;
    // The first and last node in order. A point beyond either end would be placed below it by
    // the descent anyway, so sorted input (the worst case) is linked there at once.
    mutable PNode FFirst = NilNode;
    mutable PNode FLast = NilNode;
    // Slots [0, FLaidOut) lie in pre-order; later ones were added since.
    mutable PNode FLaidOut = 0;
    std::int32_t FCount = 0;
};

// The number of nodes on the longest path from the root down to a leaf: 0 for an empty set.
// Precondition: APointSet is not null (otherwise TAssertionError). Raises TIntOverflowError when
// the height does not fit 32 bits.
[[nodiscard]] std::int32_t TreeHeight(const TPointSet* APointSet);

// The mean depth of all nodes, the root at depth 0; 0 for an empty set. Precondition: APointSet is
// not null (otherwise TAssertionError). Raises TIntOverflowError when the sum of all depths does
// not fit 32 bits (a chain of more than 65,536 points).
[[nodiscard]] double AverageRootDistance(const TPointSet* APointSet);

} // namespace quorlane
