#include "PointSets.h"

#include "Checked.h"
#include "Errors.h"

#include <algorithm>
#include <memory>

namespace quorlane {

namespace {

// Below this many nodes the pool stays in cache wherever its nodes lie, so it is never laid out
// and its layout needs no memory.
constexpr PNode LayoutFrom = 1 << 13;

// A layout is due once the nodes added since the last one are more than this share of the set:
// in a large set each of them costs a walk a fetch from memory apart from its scan (started ahead
// of time, so that it mostly overlaps), while each layout costs a few passes over the whole pool.
// A sixteenth costs an add of random points about a fifth of its own descent, spread evenly.
constexpr PNode LayoutShare = 16;

// A layout holds a copy of every node added since the last one and the explicit stack of the walk
// that finds their order, and for every node of the set its new place.
constexpr std::size_t LayoutBytesPerAdded = sizeof(TNode) + sizeof(PNode);
constexpr std::size_t LayoutBytesPerNode = sizeof(PNode);

[[nodiscard]] std::size_t LayoutScratch(std::size_t ANodes, std::size_t AAdded) noexcept
{
    return LayoutBytesPerAdded * AAdded + LayoutBytesPerNode * ANodes;
}

[[nodiscard]] bool LayoutDue(PNode ASize, PNode ALaidOut) noexcept
{
    return ASize >= LayoutFrom && ASize - ALaidOut > ASize / LayoutShare;
}

// The most temporary memory a layout of a set that never held more than ANodes needs: the first
// layout takes every node, each later one a share and one, and each places the whole set.
[[nodiscard]] std::size_t LayoutScratchFor(std::size_t ANodes) noexcept
{
    if (ANodes < LayoutFrom)
        return 0;
    return LayoutScratch(ANodes, std::max<std::size_t>(LayoutFrom, ANodes / LayoutShare + 1));
}

// Pages for the duration of one layout, given back to the system as soon as it is done.
class TScratch {
public:
    explicit TScratch(std::size_t ABytes) noexcept
        : FBytes(ABytes)
        , FPages(MapPages(ABytes))
    { }
    TScratch(const TScratch&) = delete;
    TScratch& operator=(const TScratch&) = delete;
    ~TScratch()
    {
        if (FPages != nullptr)
            UnmapPages(FPages, FBytes);
    }

    [[nodiscard]] void* Pages() const noexcept { return FPages; }

private:
    std::size_t FBytes;
    void* FPages;
};

} // namespace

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
    // bisection. Counts are 32-bit, and NilNode is no index.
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

void TPointSet::Add(const TVector& AVector)
{
    // Room first: the links found below point into the pool, which must not move after. A point
    // already stored needs no room, so the lack of it only counts once the descent is done.
    const bool HasRoom = FPool.Reserve(static_cast<std::size_t>(FPool.Size()) + 1, FMaxNodes);
    PNode* Link = &FRoot;
    std::int32_t Depth = 0;
    bool First = true;
    bool Last = true;
    if (FRoot != NilNode) {
        if (TVector::Compare(AVector, FPool[FLast].Vector()) > 0) {
            Link = &FPool[FLast].Right;
            Depth = FPool[FLast].Depth + 1;
            First = false;
        } else if (TVector::Compare(AVector, FPool[FFirst].Vector()) < 0) {
            Link = &FPool[FFirst].Left;
            Depth = FPool[FFirst].Depth + 1;
            Last = false;
        } else {
            First = Last = false;
        }
    }
    while (*Link != NilNode) {
        TNode& Current = FPool[*Link];
        // A node may straddle two cache lines: the link to follow is fetched along with the point
        // rather than after the comparison.
        __builtin_prefetch(reinterpret_cast<const char*>(&Current + 1) - 1);
        const std::int32_t Order = TVector::Compare(AVector, Current.Vector());
        if (Order == 0)
            return;
        Link = Order < 0 ? &Current.Left : &Current.Right;
        // No overflow: a depth is less than the count, which is checked below.
        Depth = Current.Depth + 1;
    }
    const std::int32_t NewCount = CheckedAdd(FCount, 1);
    if (!HasRoom)
        RaiseOutOfMemory();
    const PNode Added = FPool.Append({ AVector.X(), AVector.Y(), NilNode, NilNode, Depth });
    *Link = Added;
    FCount = NewCount;
    if (First)
        FFirst = Added;
    if (Last)
        FLast = Added;
    // Should the system refuse the layout's memory (the budget has room for it), the next add
    // tries again; the set is complete either way.
    if (LayoutDue(FPool.Size(), FLaidOut))
        (void)LayOut();
}

void TPointSet::Clear() noexcept
{
    FPool.Release();
    FRoot = FFirst = FLast = NilNode;
    FLaidOut = 0;
    FCount = 0;
}

bool TPointSet::LayOut() noexcept
{
    // Since a tree grows at its leaves, the nodes laid out last time still hold the root and all
    // their ancestors, and the nodes added since form subtrees hanging off them: each subtree
    // lies, in order, right before or right after the node it hangs off. So one scan of the laid
    // out nodes, walking each such subtree where it hangs, meets every node in order.
    const PNode AddedCount = FPool.Size() - FLaidOut;
    TScratch Scratch(LayoutScratch(FPool.Size(), AddedCount));
    if (Scratch.Pages() == nullptr)
        return false;
    auto* Moved = static_cast<TNode*>(Scratch.Pages());
    auto* Pending = reinterpret_cast<PNode*>(Moved + AddedCount);
    PNode* Places = Pending + AddedCount;
    FindPlaces(Places, Moved, Pending);
    RenumberLinks(Places, Moved);
    MoveLaidOutUp(Places);
    FillInAdded(Places, Moved);
    FLaidOut = FPool.Size();
    return true;
}

void TPointSet::FindPlaces(PNode* APlaces, TNode* AMoved, PNode* APending) const noexcept
{
    // Every node's place is its rank in order. The added ones are copied aside in order, since
    // the laid out ones will move up over their slots.
    const PNode LaidOut = FLaidOut;
    const PNode AddedCount = FPool.Size() - LaidOut;
    PNode Taken = 0;
    const auto TakeAdded = [&](PNode ARoot, PNode ALaidOutBefore) {
        detail::WalkInOrder(FPool, ARoot, APending, [&](PNode AIndex) {
            APlaces[AIndex] = ALaidOutBefore + Taken;
            AMoved[Taken++] = FPool[AIndex];
        });
    };
    const auto IsAdded = [LaidOut, AddedCount](PNode ALink) {
        return detail::IsAddedSinceLayout(ALink, LaidOut, AddedCount);
    };
    if (LaidOut == 0)
        TakeAdded(FRoot, 0);
    for (PNode I = 0; I < LaidOut; ++I) {
        if (IsAdded(FPool[I].Left))
            TakeAdded(FPool[I].Left, I);
        APlaces[I] = I + Taken;
        if (IsAdded(FPool[I].Right))
            TakeAdded(FPool[I].Right, I + 1);
    }
}

void TPointSet::RenumberLinks(const PNode* APlaces, TNode* AMoved) noexcept
{
    // Links now name places: those of the laid out nodes where they are, those of the added ones
    // in their copies.
    const PNode LaidOut = FLaidOut;
    const PNode AddedCount = FPool.Size() - LaidOut;
    const auto PlaceOf
        = [APlaces](PNode ALink) { return ALink == NilNode ? NilNode : APlaces[ALink]; };
    for (PNode I = 0; I < LaidOut; ++I) {
        FPool[I].Left = PlaceOf(FPool[I].Left);
        FPool[I].Right = PlaceOf(FPool[I].Right);
    }
    for (PNode K = 0; K < AddedCount; ++K) {
        AMoved[K].Left = PlaceOf(AMoved[K].Left);
        AMoved[K].Right = PlaceOf(AMoved[K].Right);
    }
    FRoot = PlaceOf(FRoot);
    FFirst = PlaceOf(FFirst);
    FLast = PlaceOf(FLast);
}

void TPointSet::MoveLaidOutUp(const PNode* APlaces) noexcept
{
    // A laid out node only moves up, so going down from the top never overwrites one not yet
    // moved; the slots of the added ones were copied aside.
    for (PNode I = FLaidOut; I-- > 0;) {
        const PNode Place = APlaces[I];
        if (Place != I)
            FPool[Place] = FPool[I];
    }
}

void TPointSet::FillInAdded(const PNode* APlaces, const TNode* AMoved) noexcept
{
    // The added ones, in order, fill the places the laid out ones left free, in order.
    const PNode LaidOut = FLaidOut;
    PNode Next = 0;
    PNode K = 0;
    for (PNode I = 0; I < LaidOut; ++I) {
        for (; Next < APlaces[I]; ++Next)
            FPool[Next] = AMoved[K++];
        Next = APlaces[I] + 1;
    }
    for (; Next < FPool.Size(); ++Next)
        FPool[Next] = AMoved[K++];
}

std::int32_t TreeHeight(const TPointSet* APointSet)
{
    Assert(APointSet != nullptr, "TreeHeight.pre failed: APointSet = nil");
    const TNodePool& Pool = APointSet->FPool;
    std::int32_t Deepest = -1;
    for (PNode I = 0; I < Pool.Size(); ++I)
        Deepest = std::max(Deepest, Pool[I].Depth);
    return CheckedAdd(Deepest, 1);
}

double AverageRootDistance(const TPointSet* APointSet)
{
    Assert(APointSet != nullptr, "AverageRootDistance.pre failed: APointSet = nil");
    // Depths are never negative, so the partial sums only grow: the total leaves 32 bits exactly
    // when a checked 32-bit sum would overflow on the way.
    const TNodePool& Pool = APointSet->FPool;
    std::int64_t DepthSum = 0;
    for (PNode I = 0; I < Pool.Size(); ++I)
        DepthSum += Pool[I].Depth;
    if (DepthSum > INT32_MAX)
        RaiseIntOverflow();
    const std::int32_t Count = APointSet->FCount;
    return Count == 0 ? 0.0 : static_cast<double>(DepthSum) / Count;
}

} // namespace quorlane
