#include "PointSets.h"

#include "Checked.h"
#include "Errors.h"

#include <new>

namespace quorlane {

void TPointSet::TBlockDeleter::operator()(TNode* ABlock) const noexcept
{
    ::operator delete(static_cast<void*>(ABlock));
}

PNode TPointSet::NewNode(const TVector& AVector)
{
    if ((FUsed & (BlockSize - 1)) == 0) {
        if (MemoryUsed() + BlockBytes > FMemoryBudget)
            RaiseOutOfMemory();
        // Nodes are trivially copyable and destructible, so a block is raw storage in which
        // only the slots in use are ever written (and so made resident).
        try {
            TBlock Block(static_cast<TNode*>(::operator new(BlockBytes)));
            FBlocks.push_back(std::move(Block));
        } catch (const std::bad_alloc&) {
            RaiseOutOfMemory();
        }
    }
    const PNode Index = FUsed++;
    ::new (&Node(Index)) TNode { AVector, NilNode, NilNode };
    return Index;
}

void TPointSet::Add(const TVector& AVector)
{
    PNode* Link = &FRoot;
    bool First = true;
    bool Last = true;
    if (FRoot != NilNode) {
        if (TVector::Compare(AVector, Node(FLast).Vector) > 0) {
            Link = &Node(FLast).Right;
            First = false;
        } else if (TVector::Compare(AVector, Node(FFirst).Vector) < 0) {
            Link = &Node(FFirst).Left;
            Last = false;
        } else {
            First = Last = false;
        }
    }
    while (*Link != NilNode) {
        TNode& Current = Node(*Link);
        const std::int32_t Order = TVector::Compare(AVector, Current.Vector);
        if (Order == 0)
            return;
        Link = Order < 0 ? &Current.Left : &Current.Right;
    }
    const std::int32_t NewCount = CheckedAdd(FCount, 1);
    // Links point into blocks, which never move, so Link stays valid while a block is added.
    const PNode Added = NewNode(AVector);
    *Link = Added;
    FCount = NewCount;
    if (First)
        FFirst = Added;
    if (Last)
        FLast = Added;
}

void TPointSet::Clear() noexcept
{
    FBlocks.clear();
    FUsed = 0;
    FRoot = NilNode;
    FFirst = FLast = NilNode;
    FCount = 0;
}

void TPointSet::Visit(TVisitAction AAction) const
{
    Assert(AAction != nullptr, "pre.TPointSet.Visit failed: AAction not assigned");
    // In order: go left as far as possible, remembering the way back; visit; then go right.
    std::vector<PNode> Pending;
    PNode Current = FRoot;
    while (Current != NilNode || !Pending.empty()) {
        while (Current != NilNode) {
            Pending.push_back(Current);
            Current = Node(Current).Left;
        }
        const TNode& Next = Node(Pending.back());
        Pending.pop_back();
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

std::int32_t TreeHeight(const TPointSet* APointSet)
{
    Assert(APointSet != nullptr, "TreeHeight.pre failed: APointSet = nil");
    const TPointSet& Set = *APointSet;
    std::int32_t Height = 0;
    std::vector<TDepthEntry> Pending;
    if (Set.FRoot != NilNode)
        Pending.push_back({ Set.FRoot, 0 });
    while (!Pending.empty()) {
        const auto [Index, Depth] = Pending.back();
        Pending.pop_back();
        const std::int32_t Levels = CheckedAdd(Depth, 1);
        Height = std::max(Height, Levels);
        const TNode& Current = Set.Node(Index);
        if (Current.Right != NilNode)
            Pending.push_back({ Current.Right, Levels });
        if (Current.Left != NilNode)
            Pending.push_back({ Current.Left, Levels });
    }
    return Height;
}

double AverageRootDistance(const TPointSet* APointSet)
{
    Assert(APointSet != nullptr, "AverageRootDistance.pre failed: APointSet = nil");
    const TPointSet& Set = *APointSet;
    // Every partial sum is at most the total, so checking each addition overflows exactly when
    // the total does not fit 32 bits.
    std::int32_t Count = 0;
    std::int32_t DepthSum = 0;
    std::vector<TDepthEntry> Pending;
    if (Set.FRoot != NilNode)
        Pending.push_back({ Set.FRoot, 0 });
    while (!Pending.empty()) {
        const auto [Index, Depth] = Pending.back();
        Pending.pop_back();
        Count = CheckedAdd(Count, 1);
        DepthSum = CheckedAdd(DepthSum, Depth);
        const TNode& Current = Set.Node(Index);
        const std::int32_t ChildDepth = CheckedAdd(Depth, 1);
        if (Current.Right != NilNode)
            Pending.push_back({ Current.Right, ChildDepth });
        if (Current.Left != NilNode)
            Pending.push_back({ Current.Left, ChildDepth });
    }
    return Count == 0 ? 0.0 : static_cast<double>(DepthSum) / Count;
}

} // namespace quorlane
