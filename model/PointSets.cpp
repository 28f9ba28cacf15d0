#include "model/PointSets.h"

#include "platform/Checked.h"
#include "platform/Errors.h"

#include <algorithm>
#include <limits>
#include <memory>
#include <string>
#include <vector>

namespace quorlane {

namespace {

// Below this many nodes the pool stays in cache wherever its nodes lie: Add lays out a set from
// this size on, and a set whose budget holds fewer is never laid out and needs no memory for it.
constexpr PNode LayoutFrom = 1 << 13;

// A layout is due once the nodes added since the last one are more than this share of the set:
// in a large set each of them costs a walk a fetch from memory apart from its scan (started ahead
// of time, so that it mostly overlaps), while each layout costs a pass over the whole pool.
constexpr PNode LayoutShare = 16;

// The nodes a layout moves in each Add (more when a whole added subtree moves at once). More than
// LayoutShare, so that a layout is done long before the nodes added meanwhile make the next one
// due, and small enough that no Add is held up noticeably.
constexpr std::size_t LayoutWorkPerAdd = 64;

// The largest batch: sorting it takes a few tens of milliseconds, and its temporary memory stays
// a small share of what it adds.
constexpr std::size_t MaxBatch = std::size_t { 1 } << 18;

// Finding the gaps of a batch's points streams about the whole array of points through the cache
// at once: beyond this many nodes, that alone would hold up the progress of "Add Random" for more
// than the few tens of milliseconds a step may take.
constexpr std::size_t BatchesUpTo = std::size_t { 1 } << 23;

// A merge moves every laid out node above the batch's lowest point, about the whole set, a
// node in a nanosecond or two, where one add of a point on its own descends the tree, waiting for
// memory at nearly every level of a large one: a batch pays from this share of the set on.
constexpr std::size_t MovesPerSingleAdd = 128;

// A batch's point (24 bytes) as drawn and as sorted, and the counts of its sort, later the explicit
// stack of its depths.
constexpr std::size_t BatchBytesPerPoint
    = 2 * (2 * sizeof(double) + 2 * sizeof(std::uint32_t)) + sizeof(std::uint32_t);

// The order of a batch's points: the set's, then arrival.
[[nodiscard]] bool Before(double AX, double AY, std::uint32_t AArrival, double BX, double BY,
    std::uint32_t BArrival) noexcept
{
    if (AX != BX)
        return AX < BX;
    if (AY != BY)
        return AY < BY;
    return AArrival < BArrival;
}

// How far the search for a batch point's gap scans before it gallops.
constexpr PNode ScanBeforeGallop = 64;

// The first point of each gap's run is flagged in its arrival (arrivals are below 2^31).
constexpr std::uint32_t GapStart = std::uint32_t { 1 } << 31;

// While a layout merges the added nodes, the laid out pool has grown by their number and their
// old slots are still held; its explicit stack has room for all of them.
constexpr std::size_t LayoutBytesPerAdded = sizeof(TNode) + sizeof(PNode);

[[nodiscard]] bool LayoutDue(std::int32_t ACount, PNode AAdded) noexcept
{
    const auto Count = static_cast<PNode>(ACount);
    return Count >= LayoutFrom && AAdded > Count / LayoutShare;
}

// The most memory a set that never held more than ANodes needs beside the nodes: the marks of the
// laid out slots, and the temporary memory of a layout, for which the first layout takes every
// node and each later one a share and one (a batch takes the same memory, never at once with a
// layout).
[[nodiscard]] std::size_t LayoutScratchFor(std::size_t ANodes) noexcept
{
    if (ANodes < LayoutFrom)
        return 0;
    return TSlotMarks::BytesFor(ANodes)
        + LayoutBytesPerAdded * std::max<std::size_t>(LayoutFrom, ANodes / LayoutShare + 1);
}

} // namespace

TPointSet::~TPointSet()
{
    Clear();
}

void TPointSet::CheckVisitAction(TVisitAction AAction)
{
    Assert(AAction != nullptr, "pre.TPointSet.Visit failed: AAction not assigned");
}

std::size_t TPointSet::BudgetFor(std::int32_t ACount) noexcept
{
    const auto Count = static_cast<std::size_t>(std::max(ACount, 0));
    return Count * sizeof(TNode) + LayoutScratchFor(Count);
}

std::size_t TPointSet::MaxNodesWithin(std::size_t ABudget) noexcept
{
    // The memory a set of n nodes may need grows with n, so the largest n that fits is found by
    // bisection. Counts are 32-bit, and LaidOutChild is no slot.
    const auto Fits = [ABudget](std::size_t ANodes) {
        return BudgetFor(static_cast<std::int32_t>(ANodes)) <= ABudget;
    };
    std::size_t Low = 0;
    std::size_t High = std::min<std::size_t>(ABudget / sizeof(TNode), INT32_MAX);
    while (Low < High) {
        const std::size_t Middle = Low + (High - Low + 1) / 2;
        if (Fits(Middle))
            Low = Middle;
        else
            High = Middle - 1;
    }
    return Low;
}

bool TPointSet::FindLink(const TVector& AVector, TLinkPlace& APlace) noexcept
{
    // The first laid out node after AVector, by binary search.
    PNode Low = 0;
    PNode High = FOldEnd + (FPool.Size() - FNewBegin);
    const PNode LaidOutCount = High;
    while (Low < High) {
        const PNode Middle = Low + (High - Low) / 2;
        const std::int32_t Order = TVector::Compare(AVector, FPool.Point(LaidOutSlot(Middle)));
        if (Order == 0)
            return false;
        if (Order < 0)
            High = Middle;
        else
            Low = Middle + 1;
    }
    // Between two neighbours in order, one has no child on the side facing the other, and the
    // added subtree between them, if any, hangs there.
    APlace = { &FRoot, NilNode, 0 };
    if (Low > 0)
        APlace = RightOf(LaidOutSlot(Low - 1));
    if (*APlace.Link == detail::LaidOutChild && Low < LaidOutCount)
        APlace = LeftOf(LaidOutSlot(Low));
    while (detail::IsAddedSinceLayout(*APlace.Link)) {
        const PNode Current = *APlace.Link;
        const TNode& Node = AddedNode(Current);
        // A node may straddle two cache lines: the link to follow is fetched along with the point
        // rather than after the comparison.
        __builtin_prefetch(reinterpret_cast<const char*>(&Node + 1) - 1);
        const std::int32_t Order = TVector::Compare(AVector, Node.Vector());
        if (Order == 0)
            return false;
        // No overflow: a depth is less than the count, which is checked in Add.
        APlace = Order < 0 ? LeftOf(Current) : RightOf(Current);
    }
    return true;
}

void TPointSet::Add(const TVector& AVector)
{
    if (FMerging)
        ContinueMerge(SIZE_MAX);
    // Room first: the links found below point into the pools, which must not move after. A point
    // already stored needs no room, so the lack of it only counts once the descent is done.
    TNodePool& Into = FAdded[FInto];
    const bool HasRoom = static_cast<std::size_t>(FCount) < FMaxNodes
        && Into.Reserve(static_cast<std::size_t>(Into.Size()) + 1, FMaxNodes);
    TLinkPlace Place { &FRoot, NilNode, 0 };
    bool First = true;
    bool Last = true;
    if (FCount != 0) {
        if (TVector::Compare(AVector, PointAt(FLast)) > 0) {
            Place = RightOf(FLast);
            First = false;
        } else if (TVector::Compare(AVector, PointAt(FFirst)) < 0) {
            Place = LeftOf(FFirst);
            Last = false;
        } else {
            First = Last = false;
            if (!FindLink(AVector, Place))
                return;
        }
    }
    const std::int32_t NewCount = CheckedAdd(FCount, 1);
    if (!HasRoom)
        RaiseOutOfMemory();
    const PNode Added = detail::AddedLink(
        FInto, Into.Append({ AVector.X(), AVector.Y(), NilNode, NilNode, Place.Depth }));
    *Place.Link = Added;
    // A new node below a laid out one: its slot is marked for the walks.
    if (Place.Slot != NilNode)
        FHangs.Set(Place.Slot, true);
    FCount = NewCount;
    FDeepest = std::max(FDeepest, Place.Depth);
    FDepthSum += Place.Depth;
    if (First)
        FFirst = Added;
    if (Last)
        FLast = Added;
    // Should the system refuse the layout's memory (the budget has room for it), the next add
    // tries again; the set is complete either way.
    if (!FLayingOut && LayoutDue(FCount, Into.Size()))
        FLayingOut = StartLayout();
    if (FLayingOut)
        ContinueLayout(LayoutWorkPerAdd);
}

std::int32_t TPointSet::BatchSize(std::int32_t AWanted) const noexcept
{
    if (AWanted <= 0 || FMaxNodes < LayoutFrom)
        return 0;
    // A batch and a layout never run at once: the batch's temporary memory is the layout's.
    const std::size_t Scratch = LayoutScratchFor(FMaxNodes) - TSlotMarks::BytesFor(FMaxNodes);
    const std::size_t Size = std::min<std::size_t>({ static_cast<std::size_t>(AWanted),
        FMaxNodes - static_cast<std::size_t>(FCount), Scratch / BatchBytesPerPoint, MaxBatch });
    if (Size * MovesPerSingleAdd < static_cast<std::size_t>(FCount)
        || static_cast<std::size_t>(FCount) > BatchesUpTo)
        return 0;
    return static_cast<std::int32_t>(Size);
}

bool TPointSet::IsLaidOut() const noexcept
{
    return !FMerging && !FLayingOut && FAdded[0].Size() == 0 && FAdded[1].Size() == 0;
}

bool TPointSet::LayOutSlice(std::size_t AWork)
{
    if (FMerging) {
        ContinueMerge(AWork);
    } else if (FLayingOut) {
        ContinueLayout(AWork);
    } else if (FAdded[FInto].Size() != 0) {
        // Without room for a layout in the budget, the added nodes stay where they are.
        if (FMaxNodes < LayoutFrom)
            return true;
        if (!StartLayout())
            RaiseOutOfMemory();
        FLayingOut = true;
        ContinueLayout(AWork);
    }
    return IsLaidOut();
}

std::size_t TPointSet::ReserveBatch(std::int32_t ACount)
{
    Assert(IsLaidOut(), "pre.TPointSet.AddBatch failed: the set is not laid out");
    Assert(ACount > 0 && ACount == BatchSize(ACount),
        "pre.TPointSet.AddBatch failed: ACount out of range");
    const auto Count = static_cast<std::size_t>(ACount);
    const std::size_t Total = FPool.Size() + Count;
    if (!FPool.Reserve(Total, FMaxNodes) || !FHangs.Reserve(Total, FMaxNodes)
        || !FBatch.Reserve(Count, Count) || !FBatchSorted.Reserve(Count, Count)
        || !FBatchStack.Reserve(Count + 1, Count + 1)) {
        FBatch.Release();
        FBatchSorted.Release();
        FBatchStack.Release();
        RaiseOutOfMemory();
    }
    return Count;
}

void TPointSet::InsertBatch(std::int32_t ACount)
{
    static_assert(2 * sizeof(TBatchPoint) + sizeof(std::uint32_t) == BatchBytesPerPoint);
    const auto Count = static_cast<std::size_t>(ACount);
    SortBatch(Count);
    TBatchPoint* const Batch = FBatch.Data();
    std::uint32_t* const Stack = FBatchStack.Data();
    // The points of one gap between two laid out neighbours (or of the empty set) form among
    // themselves the tree their arrival gives: the Cartesian tree of (order, arrival), whose root
    // hangs where the gap does, one below the deeper neighbour. A node's ancestors in it are those
    // earlier than itself and earlier than everything between: before it in order, the ones left
    // on a stack of rising arrivals when it comes along; after it, the same from the other end.
    // This pass drops the duplicates (the first arrival stays, as with Add) and counts the
    // ancestors before; the next one those after.
    const PNode LaidOut = FPool.Size();
    // First each point's gap (the slot of the next laid out node), in its depth for now; the
    // depths of the gaps' neighbours lie apart, so they are fetched ahead in the next pass.
    PNode Next = 0;
    std::size_t Kept = 0;
    TVector Previous(0, 0);
    for (std::size_t I = 0; I != Count; ++I) {
        const TBatchPoint Point = Batch[I];
        const TVector Vector(Point.X, Point.Y);
        // An equal point before it in the order arrived earlier: kept, or stored already.
        const bool Repeated = I != 0 && TVector::Compare(Vector, Previous) == 0;
        Previous = Vector;
        if (Repeated)
            continue;
        Next = NextNotBelow(Vector, Next);
        if (Next != LaidOut && TVector::Compare(Vector, FPool.Point(Next)) == 0)
            continue;
        Batch[Kept++] = { Point.X, Point.Y, Point.Arrival, static_cast<std::int32_t>(Next) };
    }
    const auto DepthOf
        = [this, LaidOut](PNode ASlot) { return ASlot < LaidOut ? FPool.Links(ASlot).Depth : -1; };
    constexpr std::size_t FetchAhead = 16;
    PNode Gap = NilNode;
    std::int32_t GapDepth = 0;
    std::size_t Height = 0;
    for (std::size_t I = 0; I != Kept; ++I) {
        if (I + FetchAhead < Kept && LaidOut != 0) {
            const auto Ahead = static_cast<PNode>(Batch[I + FetchAhead].Depth);
            __builtin_prefetch(&FPool.Links(std::min(Ahead, LaidOut - 1)));
            __builtin_prefetch(&FPool.Links(Ahead != 0 ? Ahead - 1 : 0));
        }
        TBatchPoint& Point = Batch[I];
        const auto Slot = static_cast<PNode>(Point.Depth);
        const std::uint32_t Arrival = Point.Arrival;
        if (Slot != Gap) {
            Gap = Slot;
            GapDepth = 1 + std::max(Slot > 0 ? DepthOf(Slot - 1) : -1, DepthOf(Slot));
            Height = 0;
            Point.Arrival |= GapStart;
        }
        while (Height != 0 && Stack[Height - 1] > Arrival)
            --Height;
        Point.Depth = GapDepth + static_cast<std::int32_t>(Height);
        Stack[Height++] = Arrival;
    }
    std::int32_t Deepest = FDeepest;
    std::int64_t DepthSum = 0;
    Height = 0;
    for (std::size_t I = Kept; I-- != 0;) {
        const std::uint32_t Arrival = Batch[I].Arrival & ~GapStart;
        if (I + 1 == Kept || (Batch[I + 1].Arrival & GapStart) != 0)
            Height = 0;
        while (Height != 0 && Stack[Height - 1] > Arrival)
            --Height;
        Batch[I].Depth += static_cast<std::int32_t>(Height);
        Stack[Height++] = Arrival;
        Deepest = std::max(Deepest, Batch[I].Depth);
        DepthSum += Batch[I].Depth;
    }
    FBatchStack.Release();
    // Counted in at once: the merge that follows only moves nodes.
    FCount += static_cast<std::int32_t>(Kept);
    FDeepest = Deepest;
    FDepthSum += DepthSum;
    if (Kept == 0) {
        FBatch.Release();
        return;
    }
    FRoot = detail::LaidOutChild;
    FPool.Extend(LaidOut + static_cast<PNode>(Kept));
    FOldEnd = LaidOut;
    FNewBegin = FPool.Size();
    FBatchLeft = static_cast<PNode>(Kept);
    FMerging = true;
}

void TPointSet::SortBatch(std::size_t ACount) noexcept
{
    const auto Less = [](const TBatchPoint& A, const TBatchPoint& B) {
        return Before(A.X, A.Y, A.Arrival, B.X, B.Y, B.Arrival);
    };
    TBatchPoint* const Drawn = FBatch.Data();
    const auto [Lowest, Highest] = std::minmax_element(Drawn, Drawn + ACount,
        [](const TBatchPoint& A, const TBatchPoint& B) { return A.X < B.X; });
    const double Low = Lowest->X;
    const double Span = Highest->X - Low;
    // Points that are not spread over a range of x go by comparisons alone.
    if (!(Span > 0 && Span <= std::numeric_limits<double>::max()) || ACount < 64) {
        std::sort(Drawn, Drawn + ACount, Less);
        FBatchSorted.Release();
        return;
    }
    // A bucket per point by x, a monotone function of x, so that the buckets come in order: the
    // random points of "Add Random" land one or two to a bucket, which leaves a few comparisons.
    // The points go into the buckets in arrival order, and each bucket is sorted by comparisons.
    std::uint32_t* const Counts = FBatchStack.Data();
    std::fill(Counts, Counts + ACount + 1, 0);
    const double Scale = static_cast<double>(ACount) / Span;
    const auto BucketOf = [Low, Scale, ACount](double AX) {
        return std::min(static_cast<std::size_t>((AX - Low) * Scale), ACount - 1);
    };
    for (std::size_t I = 0; I != ACount; ++I)
        ++Counts[BucketOf(Drawn[I].X) + 1];
    for (std::size_t I = 1; I <= ACount; ++I)
        Counts[I] += Counts[I - 1];
    TBatchPoint* const Sorted = FBatchSorted.Data();
    for (std::size_t I = 0; I != ACount; ++I)
        Sorted[Counts[BucketOf(Drawn[I].X)]++] = Drawn[I];
    // Now Counts[B] is where bucket B ends.
    std::size_t Begin = 0;
    for (std::size_t Bucket = 0; Bucket != ACount; ++Bucket) {
        const std::size_t End = Counts[Bucket];
        if (End - Begin > 1)
            std::sort(Sorted + Begin, Sorted + End, Less);
        Begin = End;
    }
    FBatch.SwapWith(FBatchSorted);
    FBatchSorted.Release();
}

PNode TPointSet::NextNotBelow(const TVector& AVector, PNode AFrom) const noexcept
{
    // The batch comes in order, so the next gap is usually near: a short scan, which reads the
    // points as the memory streams them, then galloping.
    const PNode LaidOut = FPool.Size();
    const auto Below = [this, &AVector](PNode ASlot) {
        return TVector::Compare(FPool.Point(ASlot), AVector) < 0;
    };
    const PNode ScanEnd = AFrom + std::min<PNode>(LaidOut - AFrom, ScanBeforeGallop);
    for (; AFrom != ScanEnd; ++AFrom)
        if (!Below(AFrom))
            return AFrom;
    if (AFrom == LaidOut || !Below(AFrom))
        return AFrom;
    PNode Low = AFrom + 1; // the first slot not known to be below
    PNode Step = 1;
    while (Low != LaidOut && Below(Low)) {
        AFrom = Low;
        Low = static_cast<PNode>(std::min<std::size_t>(std::size_t { Low } + Step, LaidOut));
        Step *= 2;
    }
    // Now AFrom is below and Low is not (or the end): the answer lies in (AFrom, Low].
    PNode High = Low;
    Low = AFrom + 1;
    while (Low < High) {
        const PNode Middle = Low + (High - Low) / 2;
        if (Below(Middle))
            Low = Middle + 1;
        else
            High = Middle;
    }
    return Low;
}

void TPointSet::ContinueMerge(std::size_t AWork) noexcept
{
    // From the top down, each node into the highest free slot: a node only ever moves up, into a
    // slot already free. A laid out node's links only tell whether it has a child on each side,
    // which is whether its neighbour there is deeper.
    const PNode Size = FPool.Size();
    const TBatchPoint* const Batch = FBatch.Data();
    // Whether the highest node still to move is the batch's, given that both runs have one.
    const auto BatchOnTop = [this, Batch] {
        return TVector::Compare(
                   { Batch[FBatchLeft - 1].X, Batch[FBatchLeft - 1].Y }, FPool.Point(FOldEnd - 1))
            > 0;
    };
    for (std::size_t Done = 0; FBatchLeft != 0 && Done != AWork; ++Done) {
        const PNode To = --FNewBegin;
        TVector Point(0, 0);
        std::int32_t Depth = 0;
        if (FOldEnd == 0 || BatchOnTop()) {
            const TBatchPoint& From = Batch[--FBatchLeft];
            Point = { From.X, From.Y };
            Depth = From.Depth;
        } else {
            --FOldEnd;
            Point = FPool.Point(FOldEnd);
            Depth = FPool.Links(FOldEnd).Depth;
        }
        std::int32_t Below = -1;
        if (FBatchLeft != 0 && (FOldEnd == 0 || BatchOnTop()))
            Below = Batch[FBatchLeft - 1].Depth;
        else if (FOldEnd != 0)
            Below = FPool.Links(FOldEnd - 1).Depth;
        const std::int32_t Above = To + 1 < Size ? FPool.Links(To + 1).Depth : -1;
        FPool.Point(To) = Point;
        FPool.Links(To) = { Below > Depth ? detail::LaidOutChild : NilNode,
            Above > Depth ? detail::LaidOutChild : NilNode, Depth };
    }
    if (FBatchLeft != 0)
        return;
    // The nodes below the batch's lowest stay where they are; the highest of them has a new
    // neighbour above.
    if (FOldEnd != 0) {
        TLinks& Top = FPool.Links(FOldEnd - 1);
        Top.Right = FPool.Links(FOldEnd).Depth > Top.Depth ? detail::LaidOutChild : NilNode;
    }
    FOldEnd = FNewBegin = 0;
    FMerging = false;
    FFirst = 0;
    FLast = Size - 1;
    FBatch.Release();
}

void TPointSet::Clear() noexcept
{
    FPool.Release();
    FHangs.Release();
    FAdded[0].Release();
    FAdded[1].Release();
    FMoveStack.Release();
    FBatch.Release();
    FBatchSorted.Release();
    FBatchStack.Release();
    FBatchLeft = 0;
    FMerging = false;
    FOldEnd = FNewBegin = 0;
    FInto = 0;
    FLayingOut = false;
    FRoot = FFirst = FLast = NilNode;
    FCount = 0;
    FDeepest = -1;
    FDepthSum = 0;
}

bool TPointSet::StartLayout() noexcept
{
    // Between layouts the laid out nodes fill the pool from slot 0.
    const PNode LaidOut = FPool.Size();
    const PNode Merged = FAdded[FInto].Size();
    if (!FPool.Reserve(static_cast<std::size_t>(LaidOut) + Merged, FMaxNodes)
        || !FHangs.Reserve(static_cast<std::size_t>(LaidOut) + Merged, FMaxNodes))
        return false;
    if (!FMoveStack.Reserve(Merged, Merged))
        return false;
    FOldEnd = LaidOut;
    FPool.Extend(LaidOut + Merged);
    FNewBegin = FPool.Size();
    FInto ^= 1;
    return true;
}

void TPointSet::MoveNode(PNode AFrom, const TNode& ANode) noexcept
{
    // Into the highest free slot below those moved; a child moved along is a laid out one now.
    --FNewBegin;
    FPool.Point(FNewBegin) = ANode.Vector();
    TLinks& To = FPool.Links(FNewBegin);
    To = { ANode.Left, ANode.Right, ANode.Depth };
    if (IsMerging(To.Left))
        To.Left = detail::LaidOutChild;
    if (IsMerging(To.Right))
        To.Right = detail::LaidOutChild;
    MarkHangs(FNewBegin);
    if (FFirst == AFrom)
        FFirst = FNewBegin;
    if (FLast == AFrom)
        FLast = FNewBegin;
}

std::size_t TPointSet::MoveSubtree(PNode ARoot) noexcept
{
    // Backwards in order (the highest first), so that each takes the slot right below the last.
    // Only the merged nodes move; those added since stay where they are, linked as before.
    std::size_t Depth = 0;
    std::size_t Moved = 0;
    PNode Current = ARoot;
    for (;;) {
        while (IsMerging(Current)) {
            FMoveStack[Depth++] = Current;
            Current = AddedNode(Current).Right;
        }
        if (Depth == 0)
            return Moved;
        const PNode Next = FMoveStack[--Depth];
        const TNode& Node = AddedNode(Next);
        Current = Node.Left;
        MoveNode(Next, Node);
        ++Moved;
    }
}

void TPointSet::ContinueLayout(std::size_t AWork) noexcept
{
    // From the top down, so that a node only ever moves up into a slot already free: each laid out
    // node with the added subtrees right after and right before it in order.
    std::size_t Done = 0;
    while (FOldEnd > 0 && Done < AWork) {
        const PNode Slot = FOldEnd - 1;
        TLinks& Links = FPool.Links(Slot);
        if (IsMerging(Links.Right)) {
            Done += MoveSubtree(Links.Right);
            Links.Right = detail::LaidOutChild;
        }
        const TVector Point = FPool.Point(Slot);
        const TNode Node { Point.X(), Point.Y(), Links.Left, Links.Right, Links.Depth };
        MoveNode(Slot, Node);
        ++Done;
        FOldEnd = Slot;
        const PNode Place = FNewBegin;
        if (IsMerging(Node.Left)) {
            Done += MoveSubtree(Node.Left);
            FPool.Links(Place).Left = detail::LaidOutChild;
        }
    }
    if (FOldEnd == 0 && Done < AWork) {
        // In the first layout, the whole tree hangs from the root.
        if (IsMerging(FRoot)) {
            MoveSubtree(FRoot);
            FRoot = detail::LaidOutChild;
        }
        FinishLayout();
    }
}

void TPointSet::FinishLayout() noexcept
{
    FAdded[FInto ^ 1].Release();
    FOldEnd = FNewBegin = 0;
    FMoveStack.Release();
    FLayingOut = false;
}

void TPointSet::CheckInvariants(std::vector<std::int32_t>* ADepths) const
{
    const auto Check = [](bool ACondition, const char* AText) {
        Assert(ACondition, std::string("TPointSet invariant failed: ") + AText);
    };
    const PNode Size = FPool.Size();
    const PNode AddedNodes = FAdded[0].Size() + FAdded[1].Size();
    Check(FOldEnd <= FNewBegin && FNewBegin <= Size, "laid out parts within the pool");
    Check(!(FMerging && FLayingOut), "a merge and a layout at once");
    if (!FMerging && !FLayingOut)
        Check(FOldEnd == 0 && FNewBegin == 0, "no gap between layouts");
    if (FMerging) {
        Check(FNewBegin == FOldEnd + FBatchLeft, "the gap of a merge holds the batch's rest");
        Check(AddedNodes == 0, "no node added during a merge");
    }
    if (!FLayingOut)
        Check(FAdded[FInto ^ 1].Size() == 0, "the merged pool empty between layouts");
    // The whole set in order, as its links say it is, each node with its depth and where it lies.
    enum class TWhere : std::uint8_t { Added, LaidOut, Batch };
    struct TEntry {
        TVector Point;
        std::int32_t Depth;
        TWhere Where;
        // Of a laid out node whose links are to agree with the tree; NilNode otherwise.
        PNode Slot;
    };
    std::vector<TEntry> Order;
    Order.reserve(static_cast<std::size_t>(Size) + AddedNodes);
    std::vector<PNode> Pending;
    // Whole added subtrees, their links checked on the way; never more nodes than the pools hold,
    // so that a cycle ends the walk.
    std::size_t AddedSeen = 0;
    const auto WalkAdded = [&](PNode ARoot, std::int32_t ADepth) {
        Check(AddedNode(ARoot).Depth == ADepth, "an added node one below its parent");
        PNode Current = ARoot;
        for (;;) {
            while (detail::IsAddedSinceLayout(Current)) {
                Check(++AddedSeen <= AddedNodes, "no cycle through the added nodes");
                Pending.push_back(Current);
                const TNode& Node = AddedNode(Current);
                Check(Node.Left == NilNode || detail::IsAddedSinceLayout(Node.Left),
                    "an added node's left child added");
                Check(Node.Right == NilNode || detail::IsAddedSinceLayout(Node.Right),
                    "an added node's right child added");
                for (const PNode Child : { Node.Left, Node.Right })
                    if (detail::IsAddedSinceLayout(Child))
                        Check(AddedNode(Child).Depth == Node.Depth + 1,
                            "an added node one below its parent");
                Current = Node.Left;
            }
            if (Pending.empty())
                return;
            const TNode& Node = AddedNode(Pending.back());
            Pending.pop_back();
            Order.push_back({ Node.Vector(), Node.Depth, TWhere::Added, NilNode });
            Current = Node.Right;
        }
    };
    const auto WalkSlot = [&](PNode ASlot) {
        const TLinks& Links = FPool.Links(ASlot);
        for (const PNode Link : { Links.Left, Links.Right })
            Check(
                Link == NilNode || Link == detail::LaidOutChild || detail::IsAddedSinceLayout(Link),
                "a laid out node's link names no slot");
        const bool Marked
            = ((FHangs.Word(ASlot / TSlotMarks::SlotsPerWord) >> (ASlot % TSlotMarks::SlotsPerWord))
                  & 1)
            != 0;
        Check(Marked
                == (detail::IsAddedSinceLayout(Links.Left)
                    || detail::IsAddedSinceLayout(Links.Right)),
            "a laid out slot marked exactly when an added node hangs from it");
        if (detail::IsAddedSinceLayout(Links.Left))
            WalkAdded(Links.Left, Links.Depth + 1);
        // The nodes a merge has not moved yet keep the links of their old neighbours.
        const bool Unmoved = FMerging && ASlot < FOldEnd;
        Order.push_back(
            { FPool.Point(ASlot), Links.Depth, TWhere::LaidOut, Unmoved ? NilNode : ASlot });
        if (detail::IsAddedSinceLayout(Links.Right))
            WalkAdded(Links.Right, Links.Depth + 1);
    };
    if (detail::IsAddedSinceLayout(FRoot))
        WalkAdded(FRoot, 0);
    const TBatchPoint* Batch = FBatch.Data();
    const TBatchPoint* const BatchEnd = Batch + (FMerging ? FBatchLeft : 0);
    for (PNode Slot = 0; Slot != FOldEnd; ++Slot) {
        for (; Batch != BatchEnd && TVector::Compare({ Batch->X, Batch->Y }, FPool.Point(Slot)) < 0;
             ++Batch)
            Order.push_back({ { Batch->X, Batch->Y }, Batch->Depth, TWhere::Batch, NilNode });
        WalkSlot(Slot);
    }
    for (; Batch != BatchEnd; ++Batch)
        Order.push_back({ { Batch->X, Batch->Y }, Batch->Depth, TWhere::Batch, NilNode });
    for (PNode Slot = FNewBegin; Slot != Size; ++Slot)
        WalkSlot(Slot);

    Check(Order.size() == static_cast<std::size_t>(FCount), "the count of the nodes reached");
    std::int32_t Deepest = -1;
    std::int64_t DepthSum = 0;
    for (std::size_t I = 0; I != Order.size(); ++I) {
        Check(Order[I].Depth >= 0, "depths not negative");
        Deepest = std::max(Deepest, Order[I].Depth);
        DepthSum += Order[I].Depth;
        if (I != 0)
            Check(TVector::Compare(Order[I - 1].Point, Order[I].Point) < 0,
                "the nodes strictly ascending in order");
    }
    Check(Deepest == FDeepest, "the greatest depth kept");
    Check(DepthSum == FDepthSum, "the depth sum kept");
    // The depths in order are those of a binary tree: a node's parent is the deeper of its nearest
    // shallower neighbours, one above it, and a node has at most one child on each side.
    std::vector<std::size_t> Left(Order.size(), SIZE_MAX);
    std::vector<std::size_t> Right(Order.size(), SIZE_MAX);
    for (std::size_t I = 0; I != Order.size(); ++I) {
        while (!Pending.empty() && Order[Pending.back()].Depth >= Order[I].Depth) {
            Right[Pending.back()] = I;
            Pending.pop_back();
        }
        if (!Pending.empty())
            Left[I] = Pending.back();
        Pending.push_back(static_cast<PNode>(I));
    }
    Pending.clear();
    // Each node's child on the left and on the right, by index in Order.
    std::vector<std::size_t> Child[2] = { std::vector<std::size_t>(Order.size(), SIZE_MAX),
        std::vector<std::size_t>(Order.size(), SIZE_MAX) };
    std::size_t Roots = 0;
    std::size_t Root = SIZE_MAX;
    for (std::size_t I = 0; I != Order.size(); ++I) {
        std::size_t Parent = Left[I];
        if (Right[I] != SIZE_MAX && Order[Right[I]].Depth < Order[I].Depth
            && (Parent == SIZE_MAX || Order[Right[I]].Depth > Order[Parent].Depth))
            Parent = Right[I];
        if (Parent == SIZE_MAX) {
            ++Roots;
            Root = I;
            Check(Order[I].Depth == 0, "the root at depth 0");
            continue;
        }
        Check(Order[Parent].Depth == Order[I].Depth - 1, "a node one below its parent");
        const int Side = I < Parent ? 0 : 1;
        Check(Child[Side][Parent] == SIZE_MAX, "one child on each side");
        Child[Side][Parent] = I;
    }
    // A laid out node's link on each side is empty without a child there, names an added child,
    // and says LaidOutChild of a laid out one.
    for (std::size_t I = 0; I != Order.size(); ++I) {
        if (Order[I].Slot == NilNode)
            continue;
        const TLinks& Links = FPool.Links(Order[I].Slot);
        for (const int Side : { 0, 1 }) {
            const PNode Link = Side == 0 ? Links.Left : Links.Right;
            const std::size_t Of = Child[Side][I];
            if (Of == SIZE_MAX)
                Check(Link == NilNode, "a laid out node's link empty without a child");
            else if (Order[Of].Where == TWhere::Added)
                Check(detail::IsAddedSinceLayout(Link), "a laid out node's added child named");
            else
                Check(Link == detail::LaidOutChild, "a laid out node's laid out child told");
        }
    }
    Check(Roots == (Order.empty() ? 0 : 1), "one root");
    if (ADepths != nullptr) {
        ADepths->clear();
        for (const TEntry& Entry : Order)
            ADepths->push_back(Entry.Depth);
    }
    if (Order.empty()) {
        Check(FRoot == NilNode, "the root of an empty set");
        return;
    }
    Check(detail::IsAddedSinceLayout(FRoot)
            ? Order[Root].Where == TWhere::Added
            : FRoot == detail::LaidOutChild && Order[Root].Where != TWhere::Added,
        "the root's link names where the root lies");
    if (!FMerging) {
        Check(TVector::Compare(PointAt(FFirst), Order.front().Point) == 0, "the first node known");
        Check(TVector::Compare(PointAt(FLast), Order.back().Point) == 0, "the last node known");
    }
}

std::int32_t TreeHeight(const TPointSet* APointSet)
{
    Assert(APointSet != nullptr, "TreeHeight.pre failed: APointSet = nil");
    return CheckedAdd(APointSet->FDeepest, 1);
}

double AverageRootDistance(const TPointSet* APointSet)
{
    Assert(APointSet != nullptr, "AverageRootDistance.pre failed: APointSet = nil");
    // Depths are never negative, so the partial sums only grow: the total leaves 32 bits exactly
    // when a checked 32-bit sum would overflow on the way.
    if (APointSet->FDepthSum > INT32_MAX)
        RaiseIntOverflow();
    const std::int32_t Count = APointSet->FCount;
    return Count == 0 ? 0.0 : static_cast<double>(APointSet->FDepthSum) / Count;
}

} // namespace quorlane
