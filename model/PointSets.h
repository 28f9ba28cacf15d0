#pragma once

// The set of points as an unbalanced binary search tree ordered by TVector::Compare. The tree is
// never rebalanced: its shape follows from the order in which points arrive, and that shape is
// what TreeHeight and AverageRootDistance report. A batch of points (AddBatch) gives the same tree,
// the same statistics and the same errors as adding them one by one.
//
// Ownership: the set stores its own copy of every point it is given; a point equal to a stored one
// is dropped, and nothing is left behind by Clear or the destructor.
//
// Memory: the nodes (28 bytes each), the marks of the laid out ones (a bit each) and the temporary
// memory of their layout and of a batch stay within the budget given at construction; beyond it
// Add raises TOutOfMemoryError, long before the system would refuse (or kill) the process.
//
// How it works, in short (the engine follows the end of the public part below): the nodes lie in
// ascending order in one array of points and one of links and depths (the laid out nodes), except
// those added one at a time since the last layout, which live in a pool of their own and hang, as
// small subtrees, off the laid out nodes beside them in order. So Visit is a sequential scan that
// walks an added subtree where a bit of the marks says one hangs, and Add finds a point's two laid
// out neighbours by binary search and descends only the added subtree between them. Once added
// nodes make up a sixteenth of the set, a layout merges them into the array in slices, a bounded
// one in each Add that follows. A batch is sorted, its depths follow from its order and arrival
// (InsertBatch says how), and it is merged into the array from the top down, in slices too
// (LayOutSlice); while a merge or a layout runs, the set is complete and every walk sees all of it.
// Every walk is a loop with an explicit stack on the heap, never a recursion, so a tree that has
// degenerated into a chain of millions of points is walked, measured and released safely.

#include "model/NodePool.h"
#include "model/Vectors.h"
#include "platform/Memory.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

namespace quorlane {

// A plain procedure applied to every point by Visit; it carries no context.
using TVisitAction = void (*)(const TVector& AVector);

class TPointSet {
public:
    // An empty set whose memory may take at most AMemoryBudget bytes.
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
    // set unchanged. Finishes a batch's merge first, all at once.
    void Add(const TVector& AVector);

    // The size of the next batch for AWanted more points: at most AWanted, within the budget; 0
    // when adding them one by one costs less (a merge moves about every laid out node, so a batch
    // pays once it is not too small a share of the set), or the budget has no room for a batch's
    // temporary memory.
    [[nodiscard]] std::int32_t BatchSize(std::int32_t AWanted) const noexcept;

    // Adds ADraw(0), ADraw(1), ..., ADraw(ACount - 1), called in that order, with the outcome of
    // Add of each in turn: the same tree, the same duplicates dropped. The merge into the laid out
    // nodes is left to LayOutSlice. Preconditions: IsLaidOut() and 0 < ACount == BatchSize(ACount)
    // (otherwise TAssertionError), and no point has a NaN coordinate (TVector::Compare then orders
    // nothing). Raises TOutOfMemoryError, before the first call of ADraw and with the set
    // unchanged, when the system refuses the memory.
    template <typename TDraw> void AddBatch(std::int32_t ACount, TDraw&& ADraw);

    // Whether every node lies in the laid out arrays, so that Visit is one scan over them.
    [[nodiscard]] bool IsLaidOut() const noexcept;
    // Whether a batch's merge is still to be finished by LayOutSlice (Add would finish it at once).
    [[nodiscard]] bool IsMergingBatch() const noexcept { return FMerging; }

    // Moves at least AWork nodes (the default: a few milliseconds' work), or what is left, of a
    // batch's merge or of a layout into place, or starts the layout of the nodes added one at a
    // time. Returns whether nothing more is to be done: the set is laid out, or its budget has no
    // room for a layout. Raises TOutOfMemoryError when the system refuses a layout's memory; the
    // set is complete either way.
    static constexpr std::size_t SliceWork = std::size_t { 1 } << 19;
    [[nodiscard]] bool LayOutSlice(std::size_t AWork = SliceWork);

    // Releases every node; the set is then empty.
    void Clear() noexcept;

    // Applies AAction to every point in ascending order. Precondition: AAction is assigned
    // (otherwise TAssertionError). AAction must not change the set; what it raises leaves Visit.
    // Inline, and always so, so that a caller's constant action is inlined into the walk.
    [[gnu::always_inline]] inline void Visit(TVisitAction AAction) const;

    // Checks every invariant of the layout, the links, the depths and the statistics against a
    // walk of the whole set (linear time and memory); raises TAssertionError naming the first one
    // broken. With ADepths, gives the depth of every node in ascending order there. For the tests
    // and the fuzzer.
    void CheckInvariants(std::vector<std::int32_t>* ADepths = nullptr) const;

private:
    friend std::int32_t TreeHeight(const TPointSet* APointSet);
    friend double AverageRootDistance(const TPointSet* APointSet);

    // A point of a batch: while it is sorted and placed, with its arrival, then with its depth.
    struct TBatchPoint {
        double X;
        double Y;
        std::uint32_t Arrival;
        std::int32_t Depth;
    };

    // Where a new point's link lies: in the laid out node at Slot (NilNode if it lies elsewhere:
    // in an added node, or the root), and the depth of a node hanging there.
    struct TLinkPlace {
        PNode* Link;
        PNode Slot;
        std::int32_t Depth;
    };

    // The precondition of Visit, out of line so that its message names this module's source.
    static void CheckVisitAction(TVisitAction AAction);

    // The most nodes that fit ABudget together with the temporary memory of their layout.
    [[nodiscard]] static std::size_t MaxNodesWithin(std::size_t ABudget) noexcept;

    [[nodiscard]] inline TNode& AddedNode(PNode ALink) noexcept;
    [[nodiscard]] inline const TNode& AddedNode(PNode ALink) const noexcept;
    // The point, the links and the depth of the node at AWhere: a slot of the laid out pool or an
    // added link.
    [[nodiscard]] inline TVector PointAt(PNode AWhere) const noexcept;
    [[nodiscard]] inline TLinkPlace RightOf(PNode AWhere) noexcept;
    [[nodiscard]] inline TLinkPlace LeftOf(PNode AWhere) noexcept;
    // The slot of the laid out node of rank ARank among the laid out ones.
    [[nodiscard]] PNode LaidOutSlot(PNode ARank) const noexcept
    {
        return ARank < FOldEnd ? ARank : FNewBegin + (ARank - FOldEnd);
    }

    // Finds the empty link where AVector belongs; false when an equal point is stored.
    [[nodiscard]] bool FindLink(const TVector& AVector, TLinkPlace& APlace) noexcept;

    // The batch, in its steps: it is drawn into FBatch, then InsertBatch sorts it, drops the
    // duplicates, gives each point its depth, counts it in and starts the merge, which
    // ContinueMerge carries on from the top down, at least AWork nodes or what is left.
    [[nodiscard]] std::size_t ReserveBatch(std::int32_t ACount);
    void InsertBatch(std::int32_t ACount);
    // Sorts the first ACount points of FBatch by the set's order, then arrival.
    void SortBatch(std::size_t ACount) noexcept;
    // The first laid out slot from AFrom on whose point is not below AVector (or the end).
    [[nodiscard]] PNode NextNotBelow(const TVector& AVector, PNode AFrom) const noexcept;
    void ContinueMerge(std::size_t AWork) noexcept;

    // The layout of the added nodes, in its steps: StartLayout takes the added pool as the one to
    // merge and makes room (false, with nothing changed, when the system refuses it);
    // ContinueLayout moves at least AWork nodes or what is left; MoveSubtree moves one added
    // subtree below the gap; and FinishLayout gives back the merged pool.
    [[nodiscard]] bool StartLayout() noexcept;
    void ContinueLayout(std::size_t AWork) noexcept;
    std::size_t MoveSubtree(PNode ARoot) noexcept;
    void MoveNode(PNode AFrom, const TNode& ANode) noexcept;
    void FinishLayout() noexcept;
    // Marks the laid out slot ASlot as one an added node hangs from, or not, by its links.
    inline void MarkHangs(PNode ASlot) noexcept;
    [[nodiscard]] inline bool IsMerging(PNode ALink) const noexcept;

    std::size_t FMaxNodes;
    // The laid out nodes: slots [0, FOldEnd) and [FNewBegin, FPool.Size()), in order. Between a
    // layout and a merge, FOldEnd = FNewBegin = 0.
    TSplitPool FPool;
    // The laid out slots in those ranges that an added node hangs from, and no others.
    TSlotMarks FHangs;
    PNode FOldEnd = 0;
    PNode FNewBegin = 0;
    // The added nodes; new ones go to FAdded[FInto], the other is being merged or empty.
    TNodePool FAdded[2];
    int FInto = 0;
    bool FLayingOut = false;
    // The explicit stack of MoveSubtree, for as many nodes as the merged pool holds.
    TMappedArray<PNode> FMoveStack;
    // A batch: its points in order (sorted from FBatch into FBatchSorted, which then change
    // places), [0, FBatchLeft) still to merge below the laid out slots [0, FOldEnd), and the
    // counts of its sort, then the explicit stack of its depths. While FMerging, nothing is added.
    TMappedArray<TBatchPoint> FBatch;
    TMappedArray<TBatchPoint> FBatchSorted;
    TMappedArray<std::uint32_t> FBatchStack;
    PNode FBatchLeft = 0;
    bool FMerging = false;
    // NilNode, an added link, or LaidOutChild.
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

// ------------------------------------------------------------------------------------------------
// End of the public part. What follows is the engine that Visit and AddBatch need inline.
// ------------------------------------------------------------------------------------------------

namespace detail {

// A link is NilNode, LaidOutChild (a child that is a laid out node, wherever it lies now), or an
// added node: AddedBase plus its pool's bit plus its slot in that pool. Links among laid out nodes
// therefore only say that there is a child, so laid out nodes can move without telling their
// parents: a tree grows at its leaves, so the laid out nodes hold the root and all ancestors of the
// added ones, and an added subtree lies, in order, right before or right after the laid out node
// it hangs off.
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

[[nodiscard]] inline PNode AddedLink(int APool, PNode ASlot) noexcept
{
    return AddedBase | (APool != 0 ? AddedPoolBit : 0) | ASlot;
}

// The marks of AWord that lie in [ABegin, AEnd).
[[gnu::always_inline]] inline std::uint64_t MarksWithin(
    const TSlotMarks& AMarks, std::size_t AWord, std::size_t ABegin, std::size_t AEnd) noexcept
{
    constexpr std::size_t PerWord = TSlotMarks::SlotsPerWord;
    const std::size_t First = AWord * PerWord;
    std::uint64_t Marks = AMarks.Word(AWord);
    if (ABegin > First)
        Marks &= ~std::uint64_t { 0 } << (ABegin - First);
    if (AEnd < First + PerWord)
        Marks &= (std::uint64_t { 1 } << (AEnd - First)) - 1;
    return Marks;
}

// The slot of the lowest mark of AMarks in word AWord.
[[gnu::always_inline]] inline std::size_t MarkedSlot(std::size_t AWord, std::uint64_t AMarks)
{
    return AWord * TSlotMarks::SlotsPerWord + static_cast<unsigned>(__builtin_ctzll(AMarks));
}

// Applies AAction to the points [ABegin, AEnd): the loop a flat array of points would be walked
// with.
[[gnu::always_inline]] inline void VisitRun(
    const TVector* ABegin, const TVector* AEnd, TVisitAction AAction)
{
    for (const TVector* Point = ABegin; Point != AEnd; ++Point)
        AAction(*Point);
}

// Calls AStep(Link) for every node of the added subtree under ARoot in ascending order; ANodeAt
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

inline TNode& TPointSet::AddedNode(PNode ALink) noexcept
{
    return FAdded[(ALink & detail::AddedPoolBit) != 0][ALink & detail::AddedSlotMask];
}

inline const TNode& TPointSet::AddedNode(PNode ALink) const noexcept
{
    return FAdded[(ALink & detail::AddedPoolBit) != 0][ALink & detail::AddedSlotMask];
}

inline TVector TPointSet::PointAt(PNode AWhere) const noexcept
{
    return AWhere < detail::LaidOutChild ? FPool.Point(AWhere) : AddedNode(AWhere).Vector();
}

inline TPointSet::TLinkPlace TPointSet::RightOf(PNode AWhere) noexcept
{
    if (AWhere < detail::LaidOutChild) {
        TLinks& Links = FPool.Links(AWhere);
        return { &Links.Right, AWhere, Links.Depth + 1 };
    }
    TNode& Node = AddedNode(AWhere);
    return { &Node.Right, NilNode, Node.Depth + 1 };
}

inline TPointSet::TLinkPlace TPointSet::LeftOf(PNode AWhere) noexcept
{
    if (AWhere < detail::LaidOutChild) {
        TLinks& Links = FPool.Links(AWhere);
        return { &Links.Left, AWhere, Links.Depth + 1 };
    }
    TNode& Node = AddedNode(AWhere);
    return { &Node.Left, NilNode, Node.Depth + 1 };
}

inline void TPointSet::MarkHangs(PNode ASlot) noexcept
{
    const TLinks& Links = FPool.Links(ASlot);
    FHangs.Set(
        ASlot, detail::IsAddedSinceLayout(Links.Left) || detail::IsAddedSinceLayout(Links.Right));
}

inline bool TPointSet::IsMerging(PNode ALink) const noexcept
{
    return detail::IsAddedSinceLayout(ALink)
        && ((ALink & detail::AddedPoolBit) != 0) == (FInto == 0);
}

template <typename TDraw> void TPointSet::AddBatch(std::int32_t ACount, TDraw&& ADraw)
{
    const std::size_t Count = ReserveBatch(ACount);
    TBatchPoint* Points = FBatch.Data();
    for (std::size_t I = 0; I != Count; ++I) {
        const TVector Point = ADraw(static_cast<std::int32_t>(I));
        Points[I] = { Point.X(), Point.Y(), static_cast<std::uint32_t>(I), 0 };
    }
    InsertBatch(ACount);
}

// The walk. Laid out and not merging, the set is one array of points in order, walked as such.
// Otherwise the scan goes 64 slots at a time, by the word of FHangs that marks the ones an added
// subtree hangs from: between two marks (nearly everywhere) it is the same loop over the points.
// During a layout it scans the nodes not yet moved, then those moved, which follow them in order;
// during a merge, the nodes not yet moved together with the batch's points not yet merged, then
// those merged. The added nodes lie apart from the scan, so each would cost a wait for memory: the
// links under the marks two words ahead are fetched, and those a word ahead are read to start the
// loads of the added nodes they name.
inline void TPointSet::Visit(TVisitAction AAction) const
{
    CheckVisitAction(AAction);
    const TVector* const Points = FPool.Points();
    const PNode AddedCount = FAdded[0].Size() + FAdded[1].Size();
    if (AddedCount == 0 && !FMerging && !FLayingOut) {
        detail::VisitRun(Points, Points + FPool.Size(), AAction);
        return;
    }
    if (FMerging) {
        // No node is added while a batch merges: two runs in order, then the merged slots.
        const TBatchPoint* Batch = FBatch.Data();
        const TBatchPoint* const BatchEnd = Batch + FBatchLeft;
        const TVector* Old = Points;
        for (const TVector* const OldEnd = Points + FOldEnd; Old != OldEnd; ++Old) {
            for (; Batch != BatchEnd && TVector::Compare({ Batch->X, Batch->Y }, *Old) < 0; ++Batch)
                AAction({ Batch->X, Batch->Y });
            AAction(*Old);
        }
        for (; Batch != BatchEnd; ++Batch)
            AAction({ Batch->X, Batch->Y });
        detail::VisitRun(Points + FNewBegin, Points + FPool.Size(), AAction);
        return;
    }
    // The explicit stack through the added nodes, which are all a walk ever descends.
    const auto Pending = std::make_unique_for_overwrite<PNode[]>(AddedCount);
    const auto NodeAt = [this](PNode ALink) -> const TNode& { return AddedNode(ALink); };
    const auto VisitAdded = [this, AAction, &Pending, &NodeAt](PNode ARoot) {
        detail::WalkInOrder(NodeAt, ARoot, Pending.get(),
            [this, AAction](PNode AIndex) { AAction(AddedNode(AIndex).Vector()); });
    };
    // Before any layout, or in the first, the added nodes hang from the root.
    if (detail::IsAddedSinceLayout(FRoot))
        VisitAdded(FRoot);
    constexpr std::size_t PerWord = TSlotMarks::SlotsPerWord;
    // The links under the marks of AWord within [ABegin, AEnd) are fetched.
    const auto FetchMarkedLinks = [this](std::size_t AWord, std::size_t ABegin, std::size_t AEnd) {
        for (std::uint64_t Marks = detail::MarksWithin(FHangs, AWord, ABegin, AEnd); Marks != 0;
             Marks &= Marks - 1)
            __builtin_prefetch(&FPool.Links(static_cast<PNode>(detail::MarkedSlot(AWord, Marks))));
    };
    // The added nodes the links under those marks name are fetched; a node may straddle two cache
    // lines, so both its first and its last byte.
    const auto FetchHangingNodes = [this](std::size_t AWord, std::size_t ABegin, std::size_t AEnd) {
        for (std::uint64_t Marks = detail::MarksWithin(FHangs, AWord, ABegin, AEnd); Marks != 0;
             Marks &= Marks - 1) {
            const TLinks& Later = FPool.Links(static_cast<PNode>(detail::MarkedSlot(AWord, Marks)));
            for (const PNode Link : { Later.Left, Later.Right }) {
                if (detail::IsAddedSinceLayout(Link)) {
                    const TNode* Added = &AddedNode(Link);
                    __builtin_prefetch(Added);
                    __builtin_prefetch(reinterpret_cast<const char*>(Added + 1) - 1);
                }
            }
        }
    };
    const std::size_t Parts[2][2] = { { 0, FOldEnd }, { FNewBegin, FPool.Size() } };
    for (const auto& [Begin, End] : Parts) {
        std::size_t Slot = Begin;
        while (Slot < End) {
            const std::size_t Word = Slot / PerWord;
            const std::size_t WordEnd = std::min(End, (Word + 1) * PerWord);
            if (const std::size_t Ahead = (Word + 2) * PerWord; Ahead < End)
                FetchMarkedLinks(Word + 2, Ahead, End);
            if (WordEnd < End)
                FetchHangingNodes(Word + 1, WordEnd, End);
            for (std::uint64_t Marks = detail::MarksWithin(FHangs, Word, Slot, WordEnd); Marks != 0;
                 Marks &= Marks - 1) {
                const std::size_t Hang = detail::MarkedSlot(Word, Marks);
                detail::VisitRun(Points + Slot, Points + Hang, AAction);
                const TLinks& Links = FPool.Links(static_cast<PNode>(Hang));
                if (detail::IsAddedSinceLayout(Links.Left))
                    VisitAdded(Links.Left);
                AAction(Points[Hang]);
                if (detail::IsAddedSinceLayout(Links.Right))
                    VisitAdded(Links.Right);
                Slot = Hang + 1;
            }
            detail::VisitRun(Points + Slot, Points + WordEnd, AAction);
            Slot = WordEnd;
        }
    }
}

} // namespace quorlane
