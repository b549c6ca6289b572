/*
 * Calls behaviours once per tick, grouped by key, through intrusive circular lists whose nodes
 * live in the behaviours. AddBehaviour puts a node on its group's pending list; a tick first moves
 * pending nodes to the active lists, then walks each group. Behaviours may therefore be added or
 * removed by the very calls the walk makes. An optional shared batch can take calls over and run
 * them later. The four lists are created and destroyed together.
 */
#include "Runtime/Objects/BehaviourUpdateList.h"

#include "Runtime/Foundation/MemoryManager.h"
#include "Runtime/Objects/Behaviour.h"

namespace
{
BehaviourUpdateList* s_Update = nullptr;
BehaviourUpdateList* s_Fixed = nullptr;
BehaviourUpdateList* s_Late = nullptr;
BehaviourUpdateList* s_PreRender = nullptr;
// Shared by the update, fixed and late lists; it is not freed here.
BehaviourUpdateBatch* s_Batch = nullptr;

BehaviourListNode* NewHead()
{
    // An empty list is a head pointing at itself, so linking and unlinking need no null checks.
    BehaviourListNode* head = KAVRA_NEW(BehaviourListNode, kMemBaseObject)();
    head->prev = head;
    head->next = head;
    return head;
}

void LinkAtTail(BehaviourListNode& head, BehaviourListNode& node)
{
    node.prev = head.prev;
    node.next = &head;
    head.prev->next = &node;
    head.prev = &node;
}

void Unlink(BehaviourListNode& node)
{
    node.prev->next = node.next;
    node.next->prev = node.prev;
    // Null links mark a node as being in no list; AddBehaviour and RemoveBehaviour test prev for
    // this.
    node.prev = nullptr;
    node.next = nullptr;
}

bool IsEmpty(const BehaviourListNode& head)
{
    return head.next == &head;
}

// Moves every node of source, in order, to the tail of target.
void SpliceToTail(BehaviourListNode& target, BehaviourListNode& source)
{
    // With an empty source, first and last would be the source head itself, which would end up
    // linked into target.
    if (IsEmpty(source))
        return;
    BehaviourListNode* first = source.next;
    BehaviourListNode* last = source.prev;
    first->prev = target.prev;
    target.prev->next = first;
    last->next = &target;
    target.prev = last;
    source.next = source.prev = &source;
}

// How many behaviours ahead of the call the walk asks for: far enough for a miss to memory to
// arrive in time, near enough that what comes stays in the caches.
const size_t kPrefetchDistance = 12;

// The behaviour's first lines (the object's header, its flags and the fields a call reads first)
// and its node, which the walk rewrites.
void PrefetchBehaviour(const Behaviour* behaviour, const BehaviourListNode* node)
{
    const char* start = reinterpret_cast<const char*>(behaviour);
    __builtin_prefetch(start, 1);
    __builtin_prefetch(start + 64, 1);
    __builtin_prefetch(node, 1);
    // Address of the node's last byte: a node may straddle two cache lines, and this fetches the
    // second one.
    __builtin_prefetch(reinterpret_cast<const char*>(node + 1) - 1, 1);
}

void ClearAll(BehaviourListNode& head)
{
    BehaviourListNode* node = head.next;
    while (node != &head)
    {
        // Read before the links are cleared. The nodes are only detached, not freed, since they
        // belong to their behaviours.
        BehaviourListNode* next = node->next;
        node->prev = nullptr;
        node->next = nullptr;
        node = next;
    }
    head.next = head.prev = &head;
}
}

BehaviourUpdateList::~BehaviourUpdateList()
{
    for (auto& entry : m_Groups)
    {
        Group& group = entry.second;
        // A group has either both heads or neither.
        if (group.active == nullptr)
            continue;
        ClearAll(*group.active);
        ClearAll(*group.pending);
        KAVRA_DELETE(group.active, kMemBaseObject);
        KAVRA_DELETE(group.pending, kMemBaseObject);
    }
}

void BehaviourUpdateList::AddBehaviour(BehaviourListNode& node, int32_t key)
{
    Group& group = m_Groups[key];
    if (group.active == nullptr)
    {
        group.active = NewHead();
        group.pending = NewHead();
    }
    // Adding a linked node again moves it, possibly to another key, instead of linking it twice.
    if (node.prev != nullptr)
        Unlink(node);
    // Pending rather than active, so a behaviour added during a tick is first called in the next
    // one.
    LinkAtTail(*group.pending, node);
}

void BehaviourUpdateList::RemoveBehaviour(BehaviourListNode& node)
{
    // Works for a node in any list, including the local one of a running tick, because only its
    // neighbours are touched.
    if (node.prev != nullptr)
        Unlink(node);
}

void SetBehaviourUpdateBatch(BehaviourUpdateBatch* batch)
{
    s_Batch = batch;
}

BehaviourUpdateBatch* GetBehaviourUpdateBatch()
{
    return s_Batch;
}

template<class Call>
void BehaviourUpdateList::TickWith(Call call, int32_t kind)
{
    // A negative kind switches batching off for the whole tick.
    BehaviourUpdateBatch* batch = kind >= 0 ? s_Batch : nullptr;
    // Done for all groups before the first call, so what a call adds to a later group also waits
    // for the next tick.
    for (auto& entry : m_Groups)
    {
        if (entry.second.active != nullptr)
            SpliceToTail(*entry.second.active, *entry.second.pending);
    }
    // Walked in place: a key inserted during the tick is visited when greater, but has no active nodes.
    for (auto it = m_Groups.begin(); it != m_Groups.end(); ++it)
    {
        BehaviourListNode* active = it->second.active;
        if (active == nullptr || IsEmpty(*active))
            continue;
        // The nodes still to be called wait in this local list. With A, B and C queued, if A
        // removes B, the next node read from the head is C.
        BehaviourListNode running;
        running.prev = running.next = &running;
        SpliceToTail(running, *active);
        dynamic_array<BehaviourListNode*>& visited = it->second.visited;
        dynamic_array<Behaviour*>& behaviours = it->second.visitedBehaviours;
        size_t index = 0;
        while (!IsEmpty(running))
        {
            BehaviourListNode* node = running.next;
            Unlink(*node);
            // Put back before the call, so the order is kept and the walk needn't touch the node
            // afterwards, even if the call removes it.
            LinkAtTail(*active, *node);
            // The nodes live in their behaviours, far apart; prefetching never faults, so a stale
            // entry costs nothing but the fetch.
            if (index + kPrefetchDistance < visited.size())
                PrefetchBehaviour(behaviours[index + kPrefetchDistance], visited[index + kPrefetchDistance]);
            // Overwrites last tick's order while the entries ahead still serve as the prefetch
            // guess. If 20 nodes were visited last time, indexes 0 to 7 prefetch entries 12 to 19.
            if (index < visited.size())
            {
                visited[index] = node;
                behaviours[index] = node->behaviour;
            }
            else
            {
                visited.push_back(node);
                behaviours.push_back(node->behaviour);
            }
            ++index;
            if (batch != nullptr)
            {
                // True means the batch has taken the call over, so it must not be made here as
                // well.
                if (batch->Defer(*node->behaviour, kind))
                    continue;
                // Calls deferred so far run before this direct one, which keeps the list order.
                batch->Flush();
            }
            call(*node->behaviour);
        }
        // Finishes this group's deferred calls before the next key starts.
        if (batch != nullptr)
            batch->Flush();
        ClearAll(running);
        // Fewer nodes than last tick: after 20 and now 15, the 5 stale entries are cut off.
        if (index < visited.size())
        {
            visited.resize_uninitialized(index);
            behaviours.resize_uninitialized(index);
        }
    }
}

void UpdateBehaviourList::Tick()
{
    TickWith([](Behaviour& b) { b.Update(); }, BehaviourUpdateBatch::kUpdate);
}

void FixedUpdateBehaviourList::Tick()
{
    TickWith([](Behaviour& b) { b.FixedUpdate(); }, BehaviourUpdateBatch::kFixedUpdate);
}

void LateUpdateBehaviourList::Tick()
{
    TickWith([](Behaviour& b) { b.LateUpdate(); }, BehaviourUpdateBatch::kLateUpdate);
}

void PreRenderBehaviourList::Tick()
{
    // Uses Update as well, but -1 keeps these calls out of the batch.
    TickWith([](Behaviour& b) { b.Update(); }, -1);
}

BehaviourUpdateList* GetBehaviourManager()
{
    return s_Update;
}
BehaviourUpdateList* GetFixedBehaviourManager()
{
    return s_Fixed;
}
BehaviourUpdateList* GetLateBehaviourManager()
{
    return s_Late;
}
BehaviourUpdateList* GetPreRenderBehaviourManager()
{
    return s_PreRender;
}

void CreateBehaviourUpdateLists()
{
    // s_Update stands for all four, as they are made together; a repeated call keeps the existing
    // lists and their nodes.
    if (s_Update != nullptr)
        return;
    s_Update = KAVRA_NEW(UpdateBehaviourList, kMemBaseObject)();
    s_Fixed = KAVRA_NEW(FixedUpdateBehaviourList, kMemBaseObject)();
    s_Late = KAVRA_NEW(LateUpdateBehaviourList, kMemBaseObject)();
    s_PreRender = KAVRA_NEW(PreRenderBehaviourList, kMemBaseObject)();
}

void DestroyBehaviourUpdateLists()
{
    if (s_Update == nullptr)
        return;
    // The destructor detaches nodes still linked, so a behaviour that outlives the lists can still
    // call RemoveBehaviour's unlink test on null links.
    KAVRA_DELETE(s_Update, kMemBaseObject);
    KAVRA_DELETE(s_Fixed, kMemBaseObject);
    KAVRA_DELETE(s_Late, kMemBaseObject);
    KAVRA_DELETE(s_PreRender, kMemBaseObject);
}
