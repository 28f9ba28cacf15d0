#pragma once

// The set of points as an unbalanced binary search tree ordered by TVector::Compare. The tree is
// never rebalanced: its shape follows from the order in which points arrive, and that shape is
// what TreeHeight and AverageRootDistance report.
//
// Nodes live in pools (NodePool.h) and are linked by index, so a node costs 28 bytes and Clear
// releases every pool at once. Every walk is a loop with an explicit stack on the heap, never a
// recursion, so a tree that has degenerated into a chain of millions of points is walked, measured
// and released safely.
//
// Layout: one pool holds the laid out nodes in ascending order, their points in one array and
// their links and depths in another (TSplitPool), so that a scan reads 16 bytes a node as a flat
// array of points would; the nodes added since live in a pool of their own, linked from the laid
// out ones, and a bit per laid out slot (FHangs) marks those an added subtree hangs from, so that
// the scan tests for them once per 64 nodes. Since a tree grows at its leaves, the laid out
// nodes hold the root and all ancestors of the added ones, which form subtrees each lying, in
// order, right before or right after the laid out node it hangs off. So Visit is a sequential scan
// that walks each added subtree where it hangs, and Add finds a new point's two laid out neighbours
// by binary search and descends only the added subtree between them (a new point hangs below the
// deeper of its neighbours, which is where the textbook descent ends too). Links among laid out
// nodes therefore only say that there is a child (LaidOutChild), so laid out nodes can move without
// telling their parents.
//
// Once the added nodes make up a sixteenth of the set, a layout merges them into the laid out pool
// in place, from the top down, a bounded slice of it in every Add that follows: no Add waits for a
// pass over the pool. While it runs, the laid out pool holds the nodes not yet moved at its bottom
// and those moved at its top, each part in order, with a gap between them; whole added subtrees
// move at a time, so between two slices the tree is complete, walks see a consistent state and
// never change it, and nodes added meanwhile go to the other added pool. The statistics are kept
// as points arrive, since depths never change. The layout's temporary memory and the marks are
// part of the budget.
//
// Ownership: the set stores its own copy of every point it is given; a point equal to a stored one
// is dropped, and nothing is left behind by Clear or the destructor.

#include "model/NodePool.h"
#include "model/Vectors.h"
#include "platform/Memory.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <memory>

namespace quorlane {

// A plain procedure applied to every point by Visit; it carries no context.
using TVisitAction = void (*)(const TVector& AVector);

namespace detail {

// A link is NilNode, LaidOutChild (a child that is a laid out node, wherever it lies now), or an
// added node: AddedBase plus its pool's bit plus its slot in that pool.
inline constexpr PNode LaidOutChild = 0x7FFF'FFFF;
inline constexpr PNode AddedBase = 0x8000'0000;
inline constexpr PNode AddedPoolBit = 0x4000'0000;
inline constexpr PNode AddedSlotMask = AddedPoolBit - 1;

// Whether ALink names a node added since the last layout (one unsigned compare, which NilNode,
// LaidOutChild and the laid out slots fail).
[[nodiscard]] inline bool IsAddedSinceLayout(PNode ALink) noexcept
{
    return ALink - AddedBase < NilNode - AddedBase;
}

// Calls AStep(Index) for every node of the added subtree under ARoot in ascending order; ANodeAt
// gives the node of an added link. APending is the explicit stack: room for as many links as the
// subtree has nodes.
template <typename TNodeAt, typename TStep>
[[gnu::always_inline]] inline void WalkInOrder(
    TNodeAt&& ANodeAt, PNode ARoot, PNode* APending, TStep&& AStep)
{
    std::size_t Depth = 0;
    PNode Current = ARoot;
    for (;;) {
        while (IsAddedSinceLayout(Current)) {
            APending[Depth++] = Current;
            Current = ANodeAt(Current).Left;
        }
        if (Depth == 0)
            return;
        const PNode Next = APending[--Depth];
        AStep(Next);
        Current = ANodeAt(Next).Right;
    }
}

} // namespace detail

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
    ~TPointSet();

    // The smallest budget with room for ACount points and no more.
    [[nodiscard]] static std::size_t BudgetFor(std::int32_t ACount) noexcept;

    [[nodiscard]] std::int32_t Count() const noexcept { return FCount; }

    // The bytes the set's nodes take, with the slots a layout in progress holds.
    [[nodiscard]] std::size_t MemoryUsed() const noexcept
    {
        return (static_cast<std::size_t>(FPool.Size()) + FAdded[0].Size() + FAdded[1].Size())
            * sizeof(TNode);
    }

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

    [[nodiscard]] TNode& AddedNode(PNode ALink) noexcept
    {
        return FAdded[(ALink & detail::AddedPoolBit) != 0][ALink & detail::AddedSlotMask];
    }
    [[nodiscard]] const TNode& AddedNode(PNode ALink) const noexcept
    {
        return FAdded[(ALink & detail::AddedPoolBit) != 0][ALink & detail::AddedSlotMask];
    }
    // The point and the links of the node at AWhere: a slot of the laid out pool or an added link.
    [[nodiscard]] TVector PointAt(PNode AWhere) const noexcept
    {
        return AWhere < detail::LaidOutChild ? FPool.Point(AWhere) : AddedNode(AWhere).Vector();
    }
    [[nodiscard]] PNode* LeftAt(PNode AWhere) noexcept
    {
        if (AWhere < detail::LaidOutChild)
            return &FPool.Links(AWhere).Left;
        return &AddedNode(AWhere).Left;
    }
    [[nodiscard]] PNode* RightAt(PNode AWhere) noexcept
    {
        if (AWhere < detail::LaidOutChild)
            return &FPool.Links(AWhere).Right;
        return &AddedNode(AWhere).Right;
    }
    [[nodiscard]] std::int32_t DepthAt(PNode AWhere) const noexcept
    {
        return AWhere < detail::LaidOutChild ? FPool.Links(AWhere).Depth : AddedNode(AWhere).Depth;
    }
    // The slot of the laid out node of rank ARank among the laid out ones.
    [[nodiscard]] PNode LaidOutSlot(PNode ARank) const noexcept
    {
        return ARank < FOldEnd ? ARank : FNewBegin + (ARank - FOldEnd);
    }

    // Finds the empty link where AVector belongs and the depth of a node there; false when an
    // equal point is stored.
    [[nodiscard]] bool FindLink(
        const TVector& AVector, PNode*& ALink, std::int32_t& ADepth) noexcept;

    // The layout, in its steps: StartLayout takes the added pool as the one to merge and makes
    // room (false, with nothing changed, when the system refuses it); ContinueLayout moves at
    // least AWork nodes or what is left; MoveSubtree moves one added subtree below the gap; and
    // FinishLayout gives back the merged pool.
    [[nodiscard]] bool StartLayout() noexcept;
    void ContinueLayout(std::size_t AWork) noexcept;
    std::size_t MoveSubtree(PNode ARoot) noexcept;
    void MoveNode(PNode AFrom, const TNode& ANode) noexcept;
    void FinishLayout() noexcept;
    // Marks the laid out slot ASlot as one an added node hangs from, or not, by its links.
    void MarkHangs(PNode ASlot) noexcept
    {
        const TLinks& Links = FPool.Links(ASlot);
        FHangs.Set(ASlot,
            detail::IsAddedSinceLayout(Links.Left) || detail::IsAddedSinceLayout(Links.Right));
    }
    [[nodiscard]] bool IsMerging(PNode ALink) const noexcept
    {
        return detail::IsAddedSinceLayout(ALink)
            && ((ALink & detail::AddedPoolBit) != 0) == (FInto == 0);
    }

    std::size_t FMaxNodes;
    // The laid out nodes: slots [0, FOldEnd) and [FNewBegin, FPool.Size()), in order.
    TSplitPool FPool;
    // The laid out slots in those ranges that an added node hangs from (and perhaps some that one
    // did before: a walk tests the links where a slot is marked); others are never marked.
    TSlotMarks FHangs;
    PNode FOldEnd = 0;
    PNode FNewBegin = 0;
    // The added nodes; new ones go to FAdded[FInto], the other is being merged or empty.
    TNodePool FAdded[2];
    int FInto = 0;
    bool FLayingOut = false;
    // The explicit stack of MoveSubtree, for as many nodes as the merged pool holds.
    PNode* FMoveStack = nullptr;
    std::size_t FMoveStackBytes = 0;
    PNode FRoot = NilNode;
    // The first and last node in order, where they are now. A point beyond either end would be
    // placed below it by the descent anyway, so sorted input (the worst case) is linked there at
    // once.
    PNode FFirst = NilNode;
    PNode FLast = NilNode;
    std::int32_t FCount = 0;
    std::int32_t FDeepest = -1;
    std::int64_t FDepthSum = 0;
};

// The number of nodes on the longest path from the root down to a leaf: 0 for an empty set.
// Precondition: APointSet is not null (otherwise TAssertionError). Raises TIntOverflowError when
// the height does not fit 32 bits.
[[nodiscard]] std::int32_t TreeHeight(const TPointSet* APointSet);

// The mean depth of all nodes, the root at depth 0; 0 for an empty set. Precondition: APointSet is
// not null (otherwise TAssertionError). Raises TIntOverflowError when the sum of all depths does
// not fit 32 bits (a chain of more than 65,536 points).
[[nodiscard]] double AverageRootDistance(const TPointSet* APointSet);

inline void TPointSet::Visit(TVisitAction AAction) const
{
    CheckVisitAction(AAction);
    const PNode AddedCount = FAdded[0].Size() + FAdded[1].Size();
    // The explicit stack through the added nodes, which are all a walk ever descends.
    std::unique_ptr<PNode[]> Pending;
    if (AddedCount != 0)
        Pending = std::make_unique_for_overwrite<PNode[]>(AddedCount);
    const auto NodeAt = [this](PNode ALink) -> const TNode& { return AddedNode(ALink); };
    const auto VisitAdded = [this, AAction, &Pending, &NodeAt](PNode ARoot) {
        detail::WalkInOrder(NodeAt, ARoot, Pending.get(),
            [this, AAction](PNode AIndex) { AAction(AddedNode(AIndex).Vector()); });
    };
    const auto IsAdded = [](PNode ALink) { return detail::IsAddedSinceLayout(ALink); };
    // Before any layout, or in the first, the added nodes hang from the root.
    if (IsAdded(FRoot))
        VisitAdded(FRoot);
    // The scan goes 64 slots at a time, by the word of FHangs that marks the ones an added subtree
    // hangs from: between two marks (nearly everywhere) it is a loop over the points with the
    // action inlined and nothing else. During a layout: the nodes not yet moved, then those moved,
    // which follow them in order. The added nodes lie apart from the scan, so each would cost a
    // wait for memory; the loads of those under the next word's marks are started a word ahead.
    // A node may straddle two cache lines, so both its first and its last byte are fetched.
    // (Written out in the loop: GCC takes a function of prefetches alone for one without effect
    // and drops its calls.)
    constexpr std::size_t PerWord = TSlotMarks::SlotsPerWord;
    // The marks of AWord that lie in [ABegin, AEnd).
    const auto MarksWithin = [this](std::size_t AWord, std::size_t ABegin, std::size_t AEnd) {
        const std::size_t First = AWord * PerWord;
        std::uint64_t Marks = FHangs.Word(AWord);
        if (ABegin > First)
            Marks &= ~std::uint64_t { 0 } << (ABegin - First);
        if (AEnd < First + PerWord)
            Marks &= (std::uint64_t { 1 } << (AEnd - First)) - 1;
        return Marks;
    };
    const TVector* const Points = FPool.Points();
    const std::size_t Parts[2][2] = { { 0, FOldEnd }, { FNewBegin, FPool.Size() } };
    for (const auto& [Begin, End] : Parts) {
        std::size_t Slot = Begin;
        while (Slot < End) {
            const std::size_t Word = Slot / PerWord;
            const std::size_t WordEnd = std::min(End, (Word + 1) * PerWord);
            // The links lie apart from the points the scan reads: those under the marks two words
            // ahead are fetched now, and read a word later to start the loads of the added nodes.
            const std::size_t SecondAhead = (Word + 2) * PerWord;
            if (SecondAhead < End) {
                for (std::uint64_t Ahead = MarksWithin(Word + 2, SecondAhead, End); Ahead != 0;
                     Ahead &= Ahead - 1)
                    __builtin_prefetch(&FPool.Links(static_cast<PNode>(
                        SecondAhead + static_cast<unsigned>(__builtin_ctzll(Ahead)))));
            }
            if (WordEnd < End) {
                for (std::uint64_t Ahead = MarksWithin(Word + 1, WordEnd, End); Ahead != 0;
                     Ahead &= Ahead - 1) {
                    const TLinks& Later = FPool.Links(static_cast<PNode>(
                        (Word + 1) * PerWord + static_cast<unsigned>(__builtin_ctzll(Ahead))));
                    for (const PNode Link : { Later.Left, Later.Right }) {
                        if (IsAdded(Link)) {
                            const TNode* Added = &AddedNode(Link);
                            __builtin_prefetch(Added);
                            __builtin_prefetch(reinterpret_cast<const char*>(Added + 1) - 1);
                        }
                    }
                }
            }
            for (std::uint64_t Marks = MarksWithin(Word, Slot, WordEnd); Marks != 0;
                 Marks &= Marks - 1) {
                const std::size_t Hang
                    = Word * PerWord + static_cast<unsigned>(__builtin_ctzll(Marks));
                for (const TVector* Point = Points + Slot; Point != Points + Hang; ++Point)
                    AAction(*Point);
                const TLinks& Links = FPool.Links(static_cast<PNode>(Hang));
                if (IsAdded(Links.Left))
                    VisitAdded(Links.Left);
                AAction(Points[Hang]);
                if (IsAdded(Links.Right))
                    VisitAdded(Links.Right);
                Slot = Hang + 1;
            }
            for (const TVector* Point = Points + Slot; Point != Points + WordEnd; ++Point)
                AAction(*Point);
            Slot = WordEnd;
        }
    }
}

} // namespace quorlane
