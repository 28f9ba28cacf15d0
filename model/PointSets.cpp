#include "model/PointSets.h"

#include "platform/Checked.h"
#include "platform/Errors.h"

#include <algorithm>
#include <memory>

namespace quorlane {

namespace {

// Below this many nodes the pool stays in cache wherever its nodes lie, so it is never laid out
// and its layout needs no memory.
constexpr PNode LayoutFrom = 1 << 13;

// A layout is due once the nodes added since the last one are more than this share of the set:
// in a large set each of them costs a walk a fetch from memory apart from its scan (started ahead
// of time, so that it mostly overlaps), while each layout costs a pass over the whole pool.
constexpr PNode LayoutShare = 16;

// The nodes a layout moves in each Add (more when a whole added subtree moves at once). More than
// LayoutShare, so that a layout is done long before the nodes added meanwhile make the next one
// due, and small enough that no Add is held up noticeably.
constexpr std::size_t LayoutWorkPerAdd = 64;

// While a layout merges the added nodes, the laid out pool has grown by their number and their
// old slots are still held; its explicit stack has room for all of them.
constexpr std::size_t LayoutBytesPerAdded = sizeof(TNode) + sizeof(PNode);

[[nodiscard]] bool LayoutDue(std::int32_t ACount, PNode AAdded) noexcept
{
    const auto Count = static_cast<PNode>(ACount);
    return Count >= LayoutFrom && AAdded > Count / LayoutShare;
}

// The most temporary memory a layout of a set that never held more than ANodes needs: the first
// layout takes every node, each later one a share and one.
// The most memory a layout of a set that never held more than ANodes needs beside the nodes: the
// marks of the laid out slots, and the temporary memory, for which the first layout takes every
// node and each later one a share and one.
[[nodiscard]] std::size_t LayoutScratchFor(std::size_t ANodes) noexcept
{
    if (ANodes < LayoutFrom)
        return 0;
    return TSlotMarks::BytesFor(ANodes)
        + LayoutBytesPerAdded * std::max<std::size_t>(LayoutFrom, ANodes / LayoutShare + 1);
}

[[nodiscard]] PNode AddedLink(int APool, PNode ASlot) noexcept
{
    return detail::AddedBase | (APool != 0 ? detail::AddedPoolBit : 0) | ASlot;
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

bool TPointSet::FindLink(const TVector& AVector, PNode*& ALink, std::int32_t& ADepth) noexcept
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
    ALink = &FRoot;
    ADepth = 0;
    if (Low > 0) {
        TLinks& Before = FPool.Links(LaidOutSlot(Low - 1));
        ALink = &Before.Right;
        ADepth = Before.Depth + 1;
    }
    if (*ALink == detail::LaidOutChild && Low < LaidOutCount) {
        TLinks& After = FPool.Links(LaidOutSlot(Low));
        ALink = &After.Left;
        ADepth = After.Depth + 1;
    }
    while (detail::IsAddedSinceLayout(*ALink)) {
        TNode& Current = AddedNode(*ALink);
        // A node may straddle two cache lines: the link to follow is fetched along with the point
        // rather than after the comparison.
        __builtin_prefetch(reinterpret_cast<const char*>(&Current + 1) - 1);
        const std::int32_t Order = TVector::Compare(AVector, Current.Vector());
        if (Order == 0)
            return false;
        ALink = Order < 0 ? &Current.Left : &Current.Right;
        // No overflow: a depth is less than the count, which is checked in Add.
        ADepth = Current.Depth + 1;
    }
    return true;
}

void TPointSet::Add(const TVector& AVector)
{
    // Room first: the links found below point into the pools, which must not move after. A point
    // already stored needs no room, so the lack of it only counts once the descent is done.
    TNodePool& Into = FAdded[FInto];
    const bool HasRoom = static_cast<std::size_t>(FCount) < FMaxNodes
        && Into.Reserve(static_cast<std::size_t>(Into.Size()) + 1, FMaxNodes);
    PNode* Link = &FRoot;
    std::int32_t Depth = 0;
    bool First = true;
    bool Last = true;
    if (FCount != 0) {
        if (TVector::Compare(AVector, PointAt(FLast)) > 0) {
            Link = RightAt(FLast);
            Depth = DepthAt(FLast) + 1;
            First = false;
        } else if (TVector::Compare(AVector, PointAt(FFirst)) < 0) {
            Link = LeftAt(FFirst);
            Depth = DepthAt(FFirst) + 1;
            Last = false;
        } else {
            First = Last = false;
            if (!FindLink(AVector, Link, Depth))
                return;
        }
    }
    const std::int32_t NewCount = CheckedAdd(FCount, 1);
    if (!HasRoom)
        RaiseOutOfMemory();
    const PNode Added
        = AddedLink(FInto, Into.Append({ AVector.X(), AVector.Y(), NilNode, NilNode, Depth }));
    *Link = Added;
    // A new node below a laid out one: its slot is marked for the walks.
    const auto Offset = reinterpret_cast<std::uintptr_t>(Link)
        - reinterpret_cast<std::uintptr_t>(FPool.LinksData());
    if (Offset < std::uintptr_t { FPool.Size() } * sizeof(TLinks))
        FHangs.Set(static_cast<PNode>(Offset / sizeof(TLinks)), true);
    FCount = NewCount;
    FDeepest = std::max(FDeepest, Depth);
    FDepthSum += Depth;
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

void TPointSet::Clear() noexcept
{
    FPool.Release();
    FHangs.Release();
    FAdded[0].Release();
    FAdded[1].Release();
    if (FMoveStack != nullptr)
        UnmapPages(FMoveStack, FMoveStackBytes);
    FMoveStack = nullptr;
    FMoveStackBytes = 0;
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
    const std::size_t StackBytes = std::size_t { Merged } * sizeof(PNode);
    auto* Stack = static_cast<PNode*>(MapPages(StackBytes));
    if (Stack == nullptr)
        return false;
    FMoveStack = Stack;
    FMoveStackBytes = StackBytes;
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
    UnmapPages(FMoveStack, FMoveStackBytes);
    FMoveStack = nullptr;
    FMoveStackBytes = 0;
    FLayingOut = false;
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
