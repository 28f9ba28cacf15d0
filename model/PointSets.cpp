#include "PointSets.h"

#include "Checked.h"
#include "Errors.h"

#include <algorithm>
#include <cstdlib>
#include <new>

namespace quorlane {

namespace {

// The way back of a walk, on the heap: as deep as the tree, which may be a chain of millions.
// Pushing is inline; only growing the storage is not.
template <typename T> class TStack {
public:
    TStack() { FItems.resize(64); }

    [[nodiscard]] bool Empty() const noexcept { return FSize == 0; }
    void Push(const T& AItem)
    {
        if (FSize == FItems.size()) [[unlikely]]
            FItems.resize(2 * FItems.size());
        FItems[FSize++] = AItem;
    }
    [[nodiscard]] T Pop() noexcept { return FItems[--FSize]; }

private:
    std::vector<T> FItems;
    std::size_t FSize = 0;
};

} // namespace

bool TPointSet::TNodePool::Grow(std::size_t ACount, std::size_t ALimit) noexcept
{
    if (ACount > ALimit)
        return false;
    const std::size_t Capacity
        = std::min(std::max<std::size_t>({ ACount, 2 * FCapacity, 1024 }), ALimit);
    // Nodes are trivially copyable, so realloc may move them as bytes.
    void* Grown = std::realloc(static_cast<void*>(FNodes), Capacity * sizeof(TNode));
    if (Grown == nullptr)
        return false;
    FNodes = static_cast<TNode*>(Grown);
    FCapacity = Capacity;
    return true;
}

void TPointSet::TNodePool::Release() noexcept
{
    std::free(static_cast<void*>(FNodes));
    FNodes = nullptr;
    FSize = 0;
    FCapacity = 0;
}

void TPointSet::TNodePool::Swap(TNodePool& AOther) noexcept
{
    std::swap(FNodes, AOther.FNodes);
    std::swap(FSize, AOther.FSize);
    std::swap(FCapacity, AOther.FCapacity);
}

void TPointSet::Add(const TVector& AVector)
{
    // Room first: the links found below point into the pool, which must not move after. A point
    // already stored needs no room, so the lack of it only counts once the descent is done.
    const bool HasRoom = FPool.Reserve(static_cast<std::size_t>(FPool.Size()) + 1, FMaxNodes);
    PNode* Link = &FRoot;
    bool First = true;
    bool Last = true;
    if (FRoot != NilNode) {
        if (TVector::Compare(AVector, FPool[FLast].Vector) > 0) {
            Link = &FPool[FLast].Right;
            First = false;
        } else if (TVector::Compare(AVector, FPool[FFirst].Vector) < 0) {
            Link = &FPool[FFirst].Left;
            Last = false;
        } else {
            First = Last = false;
        }
    }
    while (*Link != NilNode) {
        TNode& Current = FPool[*Link];
        const std::int32_t Order = TVector::Compare(AVector, Current.Vector);
        if (Order == 0)
            return;
        Link = Order < 0 ? &Current.Left : &Current.Right;
    }
    const std::int32_t NewCount = CheckedAdd(FCount, 1);
    if (!HasRoom)
        RaiseOutOfMemory();
    const PNode Added = FPool.Append({ AVector, NilNode, NilNode });
    *Link = Added;
    FCount = NewCount;
    if (First)
        FFirst = Added;
    if (Last)
        FLast = Added;
}

void TPointSet::Clear() noexcept
{
    FPool.Release();
    FRoot = FFirst = FLast = NilNode;
    FLaidOut = 0;
    FCount = 0;
}

void TPointSet::PrepareWalk() const noexcept
{
    // Small trees stay in cache wherever their nodes lie. In a large one every node added since
    // the last layout costs a walk a cache miss, so the layout is renewed once they make up a
    // sixteenth of the tree: that keeps walks within a few percent of their best, and a copy of
    // the tree per sixteenth added costs an add less than a tenth of its own descent. The copy
    // needs room beside the original.
    constexpr PNode CacheSized = 1 << 14;
    const PNode Count = static_cast<PNode>(FCount);
    if (Count >= CacheSized && FPool.Size() - FLaidOut > Count / 16
        && 2 * static_cast<std::size_t>(Count) <= FMaxNodes)
        LayOut();
}

void TPointSet::LayOut() const noexcept
{
    // A node is copied before its children, each of which then links itself into the copy.
    struct TEntry {
        PNode Node;
        PNode Parent; // the parent's copy, or NilNode for the root
        bool IsLeft;
    };
    try {
        TNodePool Arranged;
        if (!Arranged.Reserve(static_cast<std::size_t>(FCount), FMaxNodes))
            return;
        TStack<TEntry> Pending;
        if (FRoot != NilNode)
            Pending.Push({ FRoot, NilNode, false });
        while (!Pending.Empty()) {
            const TEntry Entry = Pending.Pop();
            const TNode& Old = FPool[Entry.Node];
            const PNode Copy = Arranged.Append({ Old.Vector, NilNode, NilNode });
            if (Entry.Parent != NilNode)
                (Entry.IsLeft ? Arranged[Entry.Parent].Left : Arranged[Entry.Parent].Right) = Copy;
            if (Old.Right != NilNode)
                Pending.Push({ Old.Right, Copy, false });
            if (Old.Left != NilNode)
                Pending.Push({ Old.Left, Copy, true });
        }
        // The first and last node in order keep their places in the tree; find their copies.
        PNode First = NilNode;
        PNode Last = NilNode;
        for (PNode Current = Arranged.Size() == 0 ? NilNode : 0; Current != NilNode;
             Current = Arranged[Current].Left)
            First = Current;
        for (PNode Current = Arranged.Size() == 0 ? NilNode : 0; Current != NilNode;
             Current = Arranged[Current].Right)
            Last = Current;
        FPool.Swap(Arranged);
        FRoot = FPool.Size() == 0 ? NilNode : 0;
        FFirst = First;
        FLast = Last;
        FLaidOut = FPool.Size();
    } catch (const std::bad_alloc&) {
        // The walks work on any layout; this one only makes them faster.
    }
}

void TPointSet::Visit(TVisitAction AAction) const
{
    Assert(AAction != nullptr, "pre.TPointSet.Visit failed: AAction not assigned");
    PrepareWalk();
    // In order: go left as far as possible, remembering the way back; visit; then go right.
    // The way back lives in locals, so that the action's call does not force it out to memory.
    std::vector<PNode> Storage(64);
    PNode* Pending = Storage.data();
    std::size_t Depth = 0;
    PNode Current = FRoot;
    while (Current != NilNode || Depth != 0) {
        while (Current != NilNode) {
            if (Depth == Storage.size()) [[unlikely]] {
                Storage.resize(2 * Depth);
                Pending = Storage.data();
            }
            Pending[Depth++] = Current;
            Current = FPool[Current].Left;
        }
        const TNode& Next = FPool[Pending[--Depth]];
        AAction(Next.Vector);
        Current = Next.Right;
    }
}

namespace {

struct TDepthEntry {
    PNode Node;
    std::int32_t Depth; // the root counting as depth 0
};

} // namespace

// Pre-order is the order the nodes lie in memory after a layout. Both children are written to the
// way back and only the real ones kept, so the walk does not branch on the tree's random shape.
template <typename TStep> void TPointSet::WalkWithDepth(TStep&& AStep) const
{
    PrepareWalk();
    if (FRoot == NilNode)
        return;
    // The next node is the left child when there is one, else the last right child put aside;
    // the choice is made without a branch on the tree's random shape.
    std::vector<TDepthEntry> Storage(64);
    TDepthEntry* Pending = Storage.data();
    std::size_t Size = 0;
    TDepthEntry Next { FRoot, 0 };
    for (;;) {
        if (Size + 1 >= Storage.size()) [[unlikely]] {
            Storage.resize(2 * Storage.size());
            Pending = Storage.data();
        }
        const TNode& Current = FPool[Next.Node];
        AStep(Next.Depth);
        const std::int32_t ChildDepth = CheckedAdd(Next.Depth, 1);
        Pending[Size] = { Current.Right, ChildDepth };
        Size += Current.Right != NilNode;
        const bool HasLeft = Current.Left != NilNode;
        if (!HasLeft && Size == 0)
            return;
        const TDepthEntry PutAside = Pending[Size - !HasLeft];
        Size -= !HasLeft;
        Next = HasLeft ? TDepthEntry { Current.Left, ChildDepth } : PutAside;
    }
}

std::int32_t TreeHeight(const TPointSet* APointSet)
{
    Assert(APointSet != nullptr, "TreeHeight.pre failed: APointSet = nil");
    std::int32_t Height = 0;
    APointSet->WalkWithDepth(
        [&Height](std::int32_t ADepth) { Height = std::max(Height, CheckedAdd(ADepth, 1)); });
    return Height;
}

double AverageRootDistance(const TPointSet* APointSet)
{
    Assert(APointSet != nullptr, "AverageRootDistance.pre failed: APointSet = nil");
    // Every partial sum is at most the total, so checking each addition overflows exactly when
    // the total does not fit 32 bits.
    std::int32_t Count = 0;
    std::int32_t DepthSum = 0;
    APointSet->WalkWithDepth([&Count, &DepthSum](std::int32_t ADepth) {
        Count = CheckedAdd(Count, 1);
        DepthSum = CheckedAdd(DepthSum, ADepth);
    });
    return Count == 0 ? 0.0 : static_cast<double>(DepthSum) / Count;
}

} // namespace quorlane
