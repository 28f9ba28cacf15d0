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
        : FMemoryBudget(AMemoryBudget)
    { }
    TPointSet(const TPointSet&) = delete;
    TPointSet& operator=(const TPointSet&) = delete;
    ~TPointSet() = default;

    [[nodiscard]] std::int32_t Count() const noexcept { return FCount; }

    // The bytes the set holds for its nodes; they are taken in blocks of BlockBytes.
    [[nodiscard]] std::size_t MemoryUsed() const noexcept { return FBlocks.size() * BlockBytes; }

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

    static constexpr unsigned BlockBits = 16;
    static constexpr PNode BlockSize = PNode { 1 } << BlockBits;

public:
    static constexpr std::size_t BlockBytes = sizeof(TNode) * BlockSize;

private:
    struct TBlockDeleter {
        void operator()(TNode* ABlock) const noexcept;
    };
    using TBlock = std::unique_ptr<TNode[], TBlockDeleter>;

    [[nodiscard]] TNode& Node(PNode AIndex) noexcept
    {
        return FBlocks[AIndex >> BlockBits][AIndex & (BlockSize - 1)];
    }
    [[nodiscard]] const TNode& Node(PNode AIndex) const noexcept
    {
        return FBlocks[AIndex >> BlockBits][AIndex & (BlockSize - 1)];
    }
    // Takes the next free slot of the pool for a new leaf holding AVector.
    [[nodiscard]] PNode NewNode(const TVector& AVector);

    std::size_t FMemoryBudget;
    std::vector<TBlock> FBlocks;
    PNode FUsed = 0; // slots of the pool taken so far
    PNode FRoot = NilNode;
    std::int32_t FCount = 0;
    // The first and last node in order. A point beyond either end would be placed below it by
    // the descent anyway, so sorted input (the worst case) is linked there at once.
    PNode FFirst = NilNode;
    PNode FLast = NilNode;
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
