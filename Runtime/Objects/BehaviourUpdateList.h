#pragma once
// The per-frame call lists of behaviours (Update, FixedUpdate, LateUpdate, pre-render). Behaviours
// run in ascending execution-order key, then in the order they were added; a tick is safe against
// behaviours adding or removing themselves or others while it runs.
#include <cstdint>
#include <map>

#include "Runtime/Foundation/DynamicArray.h"

class Behaviour;

// A behaviour's link into one list; a node is in at most one list at a time.
struct BehaviourListNode
{
    BehaviourListNode* prev = nullptr;
    BehaviourListNode* next = nullptr;
    Behaviour* behaviour = nullptr;

    bool IsInList() const { return prev != nullptr; }
};

// Behaviours whose calls can run together: a tick offers each behaviour's call to the installed
// batch instead of calling it, and has the batch run what it took before any call it does itself
// and at the end of every order key, so the calls keep their order. The batch must skip a taken
// call whose behaviour leaves its list (or is destroyed) before the call comes.
class BehaviourUpdateBatch
{
public:
    enum Kind : int32_t
    {
        kUpdate = 0,
        kLateUpdate = 1,
        kFixedUpdate = 2,
    };
    virtual ~BehaviourUpdateBatch() {}
    // Takes the behaviour's call of that kind; false: the tick calls it now.
    virtual bool Defer(Behaviour& behaviour, int32_t kind) = 0;
    // Runs the calls taken so far, in order, and forgets them.
    virtual void Flush() = 0;
};
// Installs the batch (null uninstalls); main thread, never during a tick.
void SetBehaviourUpdateBatch(BehaviourUpdateBatch* batch);
BehaviourUpdateBatch* GetBehaviourUpdateBatch();

class BehaviourUpdateList
{
public:
    BehaviourUpdateList() {}
    BehaviourUpdateList(const BehaviourUpdateList&) = delete;
    BehaviourUpdateList& operator=(const BehaviourUpdateList&) = delete;
    // Leaves every node unlinked, so owners see themselves out of the list.
    virtual ~BehaviourUpdateList();
    // Calls the list's operation on every behaviour in order.
    virtual void Tick() = 0;

    // Moves the node to the end of the key's pending list (from wherever it was).
    void AddBehaviour(BehaviourListNode& node, int32_t key);
    // Unlinks the node from whatever list holds it.
    static void RemoveBehaviour(BehaviourListNode& node);

protected:
    // One heads pair per key ever used; heads hold no behaviour.
    struct Group
    {
        BehaviourListNode* active = nullptr;
        BehaviourListNode* pending = nullptr;
        // The nodes in the order the last tick met them. Following the links alone waits for each
        // behaviour's memory in turn; the walk asks for the ones this order says come next, so
        // their misses overlap. Only a hint: a node moved or gone since is fetched for nothing.
        dynamic_array<BehaviourListNode*> visited{kMemBaseObject};
        // Each visited node's behaviour (the object's start), read without touching the node.
        dynamic_array<Behaviour*> visitedBehaviours{kMemBaseObject};
    };

    // kind: the call offered to the installed batch (BehaviourUpdateBatch::Kind), or -1 for none.
    template<class Call>
    void TickWith(Call call, int32_t kind);

private:
    std::map<int32_t, Group> m_Groups;
};

class UpdateBehaviourList : public BehaviourUpdateList
{
public:
    void Tick() override;
};
class FixedUpdateBehaviourList : public BehaviourUpdateList
{
public:
    void Tick() override;
};
class LateUpdateBehaviourList : public BehaviourUpdateList
{
public:
    void Tick() override;
};
// Ticked just before the cameras render; calls Update.
class PreRenderBehaviourList : public BehaviourUpdateList
{
public:
    void Tick() override;
};

// The four process-wide lists; null before the behaviour class is initialised and after cleanup.
BehaviourUpdateList* GetBehaviourManager();
BehaviourUpdateList* GetFixedBehaviourManager();
BehaviourUpdateList* GetLateBehaviourManager();
BehaviourUpdateList* GetPreRenderBehaviourManager();
void CreateBehaviourUpdateLists();
void DestroyBehaviourUpdateLists();
