#pragma once
// Runs functions later: once after a delay, or repeatedly at a rate, each bound to an engine object
// that must still exist when the call comes due. The frame loop runs the manager several times per
// frame, each time with one pass bit; a call runs only in the passes its mode selects. Script
// invocations after a delay, coroutine resumption and delayed destruction are built on it.
// Main thread only.
#include <cstddef>
#include <cstdint>
#include <new>
#include <set>

#include "Runtime/Objects/GlobalGameManager.h"
#include "Runtime/Objects/PPtr.h"

class FixedSizeMemoryPool;

// The passes a call may run in, plus NotThisFrame. The frame loop hands Update one pass bit at a time.
enum DelayedCallMode : int32_t
{
    // At the end of every fixed time step, after the fixed-step behaviours and physics.
    FixedStepPass = 1,
    // After the Update behaviours, and again after the LateUpdate behaviours.
    FramePass = 2,
    // At the start of the frame, after input polling and before the fixed steps.
    FrameStartPass = 4,
    // Not a pass: the call may not run in the frame in which it was scheduled.
    NotThisFrame = 8,
    // After a level (or an additive level) has loaded and its objects are awake.
    LevelLoadedPass = 16,
    // After the frame has been rendered.
    EndOfFramePass = 32,
};

// The work: the bound object (live) and the user data.
typedef void DelayedCallback(Object* object, void* userData);
// Releases the user data; runs whenever a call with user data leaves the manager, except after a
// repeating call's run.
typedef void CleanupDelayedCallData(void* userData);
// Selects calls by their user data in the cancel and query operations.
typedef bool ShouldCancelDelayedCall(void* callUserData, void* predicateData);

// The size of one pending call's block in the node pool: a tree node header (colour word and three
// links) followed by the record, as the standard library lays its tree nodes out.
size_t GetDelayedCallNodeSize();
// The process-wide pool of pending-call nodes ("mempoolalloc", bubbles of 0x8000 bytes, label
// PoolAlloc), created on first use and registered in the global pool list.
FixedSizeMemoryPool& GetDelayedCallPool();

// Hands the container's nodes to the delayed-call pool; anything else (or a node larger than the
// pool's blocks) goes to the labelled heap. Sanitizer builds use the heap throughout.
template<class T>
class DelayedCallNodeAllocator
{
public:
    typedef T value_type;

    DelayedCallNodeAllocator() noexcept {}
    template<class U>
    DelayedCallNodeAllocator(const DelayedCallNodeAllocator<U>&) noexcept
    {
    }

    T* allocate(size_t count);
    void deallocate(T* block, size_t count) noexcept;

    template<class U>
    bool operator==(const DelayedCallNodeAllocator<U>&) const noexcept
    {
        return true;
    }
    template<class U>
    bool operator!=(const DelayedCallNodeAllocator<U>&) const noexcept
    {
        return false;
    }

private:
    static bool UsesPool(size_t count) { return count == 1 && sizeof(T) <= GetDelayedCallNodeSize(); }
};

void* AllocateDelayedCallBlock(size_t size, bool fromPool);
void FreeDelayedCallBlock(void* block, bool fromPool);

template<class T>
T* DelayedCallNodeAllocator<T>::allocate(size_t count)
{
    return static_cast<T*>(AllocateDelayedCallBlock(sizeof(T) * count, UsesPool(count)));
}

template<class T>
void DelayedCallNodeAllocator<T>::deallocate(T* block, size_t count) noexcept
{
    FreeDelayedCallBlock(block, UsesPool(count));
}

class DelayedCallManager : public GlobalGameManager
{
    KAVRA_DECLARE_OBJECT_CLASS(DelayedCallManager, GlobalGameManager)

public:
    // One pending call.
    struct Callback
    {
        // Seconds on the time manager's clock at which the call is due.
        float dueTime;
        // -1, or the first frame count at which the call may run.
        int32_t frameGuard;
        // Seconds added to dueTime after each run.
        float repeatRate;
        // repeatRate != 0.
        bool repeat;
        void* userData;
        DelayedCallback* callback;
        CleanupDelayedCallData* cleanup;
        PPtr<Object> object;
        int32_t mode;
        // The manager's pass stamp when the call was scheduled.
        uint32_t passStamp;
    };

    // Due time ascending; a new record goes after every record with an equal due time.
    struct EarlierDueTime
    {
        bool operator()(const Callback& a, const Callback& b) const { return a.dueTime < b.dueTime; }
    };
    typedef std::multiset<Callback, EarlierDueTime, DelayedCallNodeAllocator<Callback>> Container;

    DelayedCallManager(MemoryLabel label, ObjectCreationMode mode);
    // Clears every pending call (their cleanups run).
    ~DelayedCallManager() override;

    // Schedules callback(object, userData) after delay seconds (0: in the next matching pass, ahead
    // of calls that came due less than a second ago; negative delays sort earlier still), then every
    // repeatRate seconds when repeatRate is not 0. The times may come from scripts as they are: a
    // NaN or -inf delay or rate counts as 0, and +inf never comes due (a call with nothing to clean
    // up is then not kept at all). A null callback or a clock that does not read a number is
    // refused with an error; the cleanup then runs at once (the caller's data is not leaked) and the
    // result is false.
    bool CallDelayed(DelayedCallback* callback, PPtr<Object> object, float delay, void* userData = nullptr,
                     float repeatRate = 0.0f, CleanupDelayedCallData* cleanup = nullptr,
                     int32_t mode = FixedStepPass | FramePass);

    // Runs the due calls of one pass (passMask: one DelayedCallMode pass bit). Callbacks may schedule
    // and cancel calls freely; a call scheduled during the pass waits for a later pass.
    virtual void Update(int32_t passMask);

    // Removes every pending call with this object and this callback; with a predicate, only those
    // for which predicate(call's userData, predicateData) is true. Cleanups run.
    void CancelCallDelayed(PPtr<Object> object, DelayedCallback* callback,
                           ShouldCancelDelayedCall* predicate = nullptr, void* predicateData = nullptr);
    // Removes every pending call with this object whose callback is either one. Cleanups run.
    void CancelEitherCallback(PPtr<Object> object, DelayedCallback* callbackA, DelayedCallback* callbackB);
    // Removes every pending call of the object. Cleanups run.
    void CancelAllForObject(PPtr<Object> object);
    // Whether a pending call matches as in CancelCallDelayed.
    bool HasDelayedCall(PPtr<Object> object, DelayedCallback* callback, ShouldCancelDelayedCall* predicate = nullptr,
                        void* predicateData = nullptr) const;
    // Runs the cleanup of every pending call in order, then empties the manager.
    void ClearAll();

    // The pending calls in due order (for inspection).
    const Container& GetPendingCalls() const { return m_Calls; }
    size_t GetPendingCallCount() const { return m_Calls.size(); }
    uint32_t GetPassStamp() const { return m_PassStamp; }

private:
    typedef Container::iterator iterator;

    // Unlinks and frees the node, stepping the pass cursor past it first; hands back what its
    // cleanup needs.
    void RemoveNode(iterator node, CleanupDelayedCallData*& cleanup, void*& userData);
    // RemoveNode, then cleanup(userData) when both are set.
    void EraseCall(iterator node);
    template<class Matches>
    void EraseMatching(Matches matches);

    Container m_Calls;
    // The node the running pass visits next (end when idle).
    iterator m_PassCursor;
    // Incremented at the start of every pass; only equality is tested.
    uint32_t m_PassStamp = 0;
};

// The manager of the manager table (slot 8); null while the global managers are not loaded.
DelayedCallManager* GetDelayedCallManagerPtr();
DelayedCallManager& GetDelayedCallManager();

// DelayedCallManager::CallDelayed on the manager of the table; refused with an error (the cleanup
// runs) when there is none.
bool CallDelayed(DelayedCallback* callback, PPtr<Object> object, float delay, void* userData = nullptr,
                 float repeatRate = 0.0f, CleanupDelayedCallData* cleanup = nullptr,
                 int32_t mode = FixedStepPass | FramePass);
