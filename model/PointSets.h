#pragma once

// The set of points as an unbalanced binary search tree ordered by TVector::Compare. The tree is
// never rebalanced: its shape follows from the order in which points arrive, and that shape is
// what TreeHeight and AverageRootDistance report.
//
// Nodes live in one pool (NodePool.h) and are linked by index, so a node costs 28 bytes and Clear
// releases the whole pool at once. Every walk is a loop with an explicit stack on the heap, never
// a recursion, so a tree that has degenerated into a chain of millions of points is walked,
// measured and released safely.
//
// Layout: the pool holds the nodes in ascending order, followed by those added since the last
// layout in the order they came. Add lays the pool out again once the latter make up a sixteenth
// of the set, so that Visit is a nearly sequential scan; each node keeps its depth, which never
// changes, so that the statistics are plain scans. The layout is part of Add's cost (amortised:
// no add waits for more than a few passes over the pool) and its temporary memory is part of the
// budget; walks never change the set.
//
// Ownership: the set stores its own copy of every point it is given; a point equal to a stored one
// is dropped, and nothing is left behind by Clear or the destructor.

#include "Memory.h"
#include "NodePool.h"
#include "Vectors.h"

#include <cstddef>
#include <cstdint>
#include <memory>

namespace quorlane {

// A plain procedure applied to every point by Visit; it carries no context.
using TVisitAction = void (*)(const TVector& AVector);

class TPointSet {
public:
    // An empty set whose nodes, and the temporary memory of their layout, may take at most
    // AMemoryBudget bytes; beyond that Add raises TOutOfMemoryError, long before the system would
    // refuse (or kill) the process.
    explicit TPointSet(std::size_t AMemoryBudget = DefaultMemoryBudget()) noexcept
        : FMaxNodes(MaxNodesWithin(AMemoryBudget))
    { }
    TPointSet(const TPointSet&) = delete;
    TPointSet& operator=(const TPointSet&) = delete;
    ~TPointSet() = default;

    // The smallest budget with room for ACount points and no more.
    [[nodiscard]] static std::size_t BudgetFor(std::int32_t ACount) noexcept;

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
    // Inline, and always so, so that a caller's constant action is inlined into the walk.
    [[gnu::always_inline]] inline void Visit(TVisitAction AAction) const;

private:
    friend std::int32_t TreeHeight(const TPointSet* APointSet);
    friend double AverageRootDistance(const TPointSet* APointSet);

    // The precondition of Visit, out of line so that its message names this module's source.
    static void CheckVisitAction(TVisitAction AAction);

    // The most nodes that fit ABudget together with the temporary memory of their layout.
    [[nodiscard]] static std::size_t MaxNodesWithin(std::size_t ABudget) noexcept;

    // Puts the nodes added since the last layout into their places in order, moving the others
    // up to make room, and renumbers every link. The tree does not change. Returns false, leaving
    // everything as it was, when the system refuses the temporary memory.
    bool LayOut() noexcept;

    // The steps of LayOut (see there). APlaces[I] is the place of the node now in slot I; AMoved
    // holds copies of the added nodes in order, APending is the explicit stack of their walks.
    void FindPlaces(PNode* APlaces, TNode* AMoved, PNode* APending) const noexcept;
    void RenumberLinks(const PNode* APlaces, TNode* AMoved) noexcept;
    void MoveLaidOutUp(const PNode* APlaces) noexcept;
    void FillInAdded(const PNode* APlaces, const TNode* AMoved) noexcept;

    std::size_t FMaxNodes;
    TNodePool FPool;
    PNode FRoot = NilNode;
    // The first and last node in order. A point beyond either end would be placed below it by
    // the descent anyway, so sorted input (the worst case) is linked there at once.
    PNode FFirst = NilNode;
    PNode FLast = NilNode;
    // Slots [0, FLaidOut) hold nodes in ascending order; later ones were added since.
    PNode FLaidOut = 0;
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

namespace detail {

// Whether ALink names a node added since the last layout: those are the slots from ALaidOut on, of
// which there are AAddedCount (one unsigned compare, which NilNode and the laid out slots fail).
[[nodiscard]] inline bool IsAddedSinceLayout(
    PNode ALink, PNode ALaidOut, PNode AAddedCount) noexcept
{
    return ALink - ALaidOut < AAddedCount;
}

// Calls AStep(Index) for every node of the subtree under ARoot in ascending order. APending is the
// explicit stack: room for as many links as the subtree has nodes.
template <typename TStep>
inline void WalkInOrder(const TNodePool& APool, PNode ARoot, PNode* APending, TStep&& AStep)
{
    std::size_t Depth = 0;
    PNode Current = ARoot;
    for (;;) {
        while (Current != NilNode) {
            APending[Depth++] = Current;
            Current = APool[Current].Left;
        }
        if (Depth == 0)
            return;
        const PNode Next = APending[--Depth];
        AStep(Next);
        Current = APool[Next].Right;
    }
}

} // namespace detail

inline void TPointSet::Visit(TVisitAction AAction) const
{
    CheckVisitAction(AAction);
    const PNode LaidOut = FLaidOut;
    const PNode AddedCount = FPool.Size() - LaidOut;
    // The explicit stack through the nodes added since the layout, which are all a walk ever
    // descends.
    std::unique_ptr<PNode[]> Pending;
    if (AddedCount != 0)
        Pending = std::make_unique_for_overwrite<PNode[]>(AddedCount);
    const auto VisitAdded = [this, AAction, &Pending](PNode ARoot) {
        detail::WalkInOrder(FPool, ARoot, Pending.get(),
            [this, AAction](PNode AIndex) { AAction(FPool[AIndex].Vector()); });
    };
    if (LaidOut == 0) {
        if (FRoot != NilNode)
            VisitAdded(FRoot);
        return;
    }
    // See LayOut: in order, the nodes added since hang right before or after a laid out one.
    // They lie apart from the scan, so each would cost a wait for memory; their loads are started
    // a few nodes ahead instead.
    // A node may straddle two cache lines, so both its first and its last byte are fetched.
    // (Written out in the loop: GCC takes a function of prefetches alone for one without effect
    // and drops its calls.)
    constexpr PNode Ahead = 16;
    const auto IsAdded = [LaidOut, AddedCount](PNode ALink) {
        return detail::IsAddedSinceLayout(ALink, LaidOut, AddedCount);
    };
    for (PNode I = 0; I < LaidOut; ++I) {
        if (AddedCount != 0 && I + Ahead < LaidOut) {
            const TNode& Later = FPool[I + Ahead];
            if (IsAdded(Later.Left)) {
                const TNode* Left = &FPool[Later.Left];
                __builtin_prefetch(Left);
                __builtin_prefetch(reinterpret_cast<const char*>(Left + 1) - 1);
            }
            if (IsAdded(Later.Right)) {
                const TNode* Right = &FPool[Later.Right];
                __builtin_prefetch(Right);
                __builtin_prefetch(reinterpret_cast<const char*>(Right + 1) - 1);
            }
        }
        const TNode& Node = FPool[I];
        if (IsAdded(Node.Left)) [[unlikely]]
            VisitAdded(Node.Left);
        AAction(Node.Vector());
        if (IsAdded(Node.Right)) [[unlikely]]
            VisitAdded(Node.Right);
    }
}

} // namespace quorlane
