#include "Runtime/Objects/DelayedCallManager.h"

#include <cmath>
#include <cstdint>
#include <iterator>
#include <limits>

#include "Runtime/Foundation/FixedSizeMemoryPool.h"
#include "Runtime/Foundation/LogAssert.h"
#include "Runtime/Foundation/MemoryManager.h"
#include "Runtime/Objects/ManagerContext.h"
#include "Runtime/Objects/TimeManager.h"

#ifndef KAVRA_SYSTEM_HEAPS
#define KAVRA_SYSTEM_HEAPS 0
#endif

namespace
{
// What a red-black tree node costs in front of its value: the colour word and three links.
struct TreeNodeLayout
{
    int32_t colour;
    void* links[3];
    DelayedCallManager::Callback record;
};
constexpr size_t kNodeSize = sizeof(TreeNodeLayout);
#if defined(__GLIBCXX__)
static_assert(sizeof(std::_Rb_tree_node<DelayedCallManager::Callback>) == kNodeSize,
              "the pool's blocks must match the tree's nodes");
#endif
constexpr uint32_t kPoolBubbleSize = 0x8000;

FixedSizeMemoryPool* CreateDelayedCallPool()
{
    FixedSizeMemoryPool* pool =
        KAVRA_NEW(FixedSizeMemoryPool, kMemPoolAlloc)(true, "mempoolalloc", int(kNodeSize), kPoolBubbleSize, kMemPoolAlloc);
    RegisterMemoryPool(pool);
    return pool;
}

// The time manager's clock; a manager table without one reads as time 0 in frame 0.
double CurrentTime()
{
    TimeManager* time = GetTimeManagerPtr();
    return time != nullptr ? time->GetCurrentTime() : 0.0;
}

int32_t CurrentFrame()
{
    TimeManager* time = GetTimeManagerPtr();
    return time != nullptr ? time->GetFrameCount() : 0;
}

// The first frame after the current one.
int32_t NextFrameGuard()
{
    const int32_t frame = CurrentFrame();
    return frame < INT32_MAX ? frame + 1 : frame;
}

constexpr float kNeverDue = std::numeric_limits<float>::infinity();

// Delays and rates come from scripts: a NaN would break the ordering of the pending calls and -inf
// would stay due (and stuck) for ever, so both count as 0; +inf is kept and never comes due.
float UsableSeconds(float seconds)
{
    return std::isnan(seconds) || seconds == -kNeverDue ? 0.0f : seconds;
}

bool IsDue(float dueTime, float now)
{
    return dueTime != kNeverDue && now >= dueTime;
}

// A refused call still hands its data back: the caller gave it away with the call.
void RefuseCall(const char* message, PPtr<Object> object, CleanupDelayedCallData* cleanup, void* userData)
{
    ErrorStringObject(message, object.GetInstanceID());
    if (cleanup != nullptr && userData != nullptr)
        cleanup(userData);
}

}

size_t GetDelayedCallNodeSize()
{
    return kNodeSize;
}

FixedSizeMemoryPool& GetDelayedCallPool()
{
    static FixedSizeMemoryPool* const s_Pool = CreateDelayedCallPool();
    return *s_Pool;
}

// The sanitizer builds give every node its own heap block, so a stale node is caught.
void* AllocateDelayedCallBlock(size_t size, bool fromPool)
{
    if (fromPool && !KAVRA_SYSTEM_HEAPS)
        return GetDelayedCallPool().Allocate(int(size));
    return KAVRA_MALLOC(kMemPoolAlloc, size);
}

void FreeDelayedCallBlock(void* block, bool fromPool)
{
    if (fromPool && !KAVRA_SYSTEM_HEAPS)
        GetDelayedCallPool().Deallocate(block);
    else
        KAVRA_FREE(kMemPoolAlloc, block);
}

DelayedCallManager::DelayedCallManager(MemoryLabel label, ObjectCreationMode mode)
    : GlobalGameManager(label, mode), m_PassCursor(m_Calls.end())
{
}

DelayedCallManager::~DelayedCallManager()
{
    // A cleanup may schedule again; give those calls their cleanups as well, a bounded number of times.
    for (int round = 0; round < 4 && !m_Calls.empty(); ++round)
        ClearAll();
    m_Calls.clear();
    m_PassCursor = m_Calls.end();
}

bool DelayedCallManager::CallDelayed(DelayedCallback* callback, PPtr<Object> object, float delay, void* userData,
                                     float repeatRate, CleanupDelayedCallData* cleanup, int32_t mode)
{
    if (callback == nullptr)
    {
        RefuseCall("Delayed call refused: no function to call.", object, cleanup, userData);
        return false;
    }
    delay = UsableSeconds(delay);
    repeatRate = UsableSeconds(repeatRate);

    // A zero delay is due a second in the past, ahead of calls that came due just now.
    const double d = delay == 0.0f ? -1.0 : (double)delay;
    Callback record;
    record.dueTime = (float)(d + CurrentTime());
    if (std::isnan(record.dueTime))
    {
        RefuseCall("Delayed call refused: the game clock does not read a number.", object, cleanup, userData);
        return false;
    }
    if (record.dueTime == -kNeverDue)
        record.dueTime = -std::numeric_limits<float>::max();
    // A call that never comes due and holds nothing to give back could only ever be dropped.
    if (record.dueTime == kNeverDue && (cleanup == nullptr || userData == nullptr))
        return true;
    record.frameGuard = (mode & NotThisFrame) != 0 ? NextFrameGuard() : -1;
    record.repeatRate = repeatRate;
    record.repeat = repeatRate != 0.0f;
    record.userData = userData;
    record.callback = callback;
    record.cleanup = cleanup;
    record.object = object;
    record.mode = mode;
    record.passStamp = m_PassStamp;
    // Goes after every record with an equal due time.
    m_Calls.insert(record);
    return true;
}

void DelayedCallManager::Update(int32_t passMask)
{
    const float now = (float)CurrentTime();
    const int32_t frame = CurrentFrame();
    ++m_PassStamp;

    iterator i = m_Calls.begin();
    while (i != m_Calls.end() && IsDue(i->dueTime, now))
    {
        m_PassCursor = std::next(i);
        const Callback& record = *i;
        if ((record.mode & passMask) == 0 || record.passStamp == m_PassStamp || record.frameGuard > frame)
        {
            i = m_PassCursor;
            continue;
        }

        Object* object = Object::IDToPointerNoLoad(record.object.GetInstanceID());
        if (object == nullptr)
        {
            EraseCall(i);
            i = m_PassCursor;
            continue;
        }

        DelayedCallback* const callback = record.callback;
        void* const userData = record.userData;
        if (!record.repeat)
        {
            CleanupDelayedCallData* cleanup;
            void* cleanupData;
            RemoveNode(i, cleanup, cleanupData);
            callback(object, userData);
            if (cleanup != nullptr && cleanupData != nullptr)
                cleanup(cleanupData);
        }
        else
        {
            Callback copy = record;
            copy.dueTime += copy.repeatRate;
            if (copy.dueTime == -kNeverDue)
                copy.dueTime = -std::numeric_limits<float>::max();
            // A rate too small to move the due time (or a negative one) would meet the copy again
            // in this pass, and again: it waits for the next pass instead.
            if (!(copy.dueTime > record.dueTime))
                copy.passStamp = m_PassStamp;
            if ((copy.mode & NotThisFrame) != 0)
                copy.frameGuard = NextFrameGuard();
            m_Calls.insert(copy);
            CleanupDelayedCallData* unusedCleanup;
            void* unusedData;
            RemoveNode(i, unusedCleanup, unusedData);
            callback(object, userData);
        }
        i = m_PassCursor;
    }
    m_PassCursor = m_Calls.end();
}

void DelayedCallManager::RemoveNode(iterator node, CleanupDelayedCallData*& cleanup, void*& userData)
{
    if (m_PassCursor == node)
        ++m_PassCursor;
    cleanup = node->cleanup;
    userData = node->userData;
    m_Calls.erase(node);
}

void DelayedCallManager::EraseCall(iterator node)
{
    CleanupDelayedCallData* cleanup;
    void* userData;
    RemoveNode(node, cleanup, userData);
    if (cleanup != nullptr && userData != nullptr)
        cleanup(userData);
}

// Unlinks every matching record first and runs the cleanups afterwards, in order: a cleanup may
// then cancel or schedule calls without pulling the scan's next node away.
template<class Matches>
void DelayedCallManager::EraseMatching(Matches matches)
{
    struct Pending
    {
        CleanupDelayedCallData* cleanup;
        void* userData;
    };
    dynamic_array<Pending> cleanups(kMemTempAlloc);
    for (iterator i = m_Calls.begin(); i != m_Calls.end();)
    {
        iterator next = std::next(i);
        if (matches(*i))
        {
            Pending pending;
            RemoveNode(i, pending.cleanup, pending.userData);
            if (pending.cleanup != nullptr && pending.userData != nullptr)
                cleanups.push_back(pending);
        }
        i = next;
    }
    for (const Pending& pending : cleanups)
        pending.cleanup(pending.userData);
}

void DelayedCallManager::CancelCallDelayed(PPtr<Object> object, DelayedCallback* callback,
                                           ShouldCancelDelayedCall* predicate, void* predicateData)
{
    EraseMatching([&](const Callback& record) {
        return record.object == object && record.callback == callback &&
               (predicate == nullptr || predicate(record.userData, predicateData));
    });
}

void DelayedCallManager::CancelEitherCallback(PPtr<Object> object, DelayedCallback* callbackA,
                                              DelayedCallback* callbackB)
{
    EraseMatching([&](const Callback& record) {
        return record.object == object && (record.callback == callbackA || record.callback == callbackB);
    });
}

void DelayedCallManager::CancelAllForObject(PPtr<Object> object)
{
    EraseMatching([&](const Callback& record) { return record.object == object; });
}

bool DelayedCallManager::HasDelayedCall(PPtr<Object> object, DelayedCallback* callback,
                                        ShouldCancelDelayedCall* predicate, void* predicateData) const
{
    for (const Callback& record : m_Calls)
    {
        if (record.object == object && record.callback == callback &&
            (predicate == nullptr || predicate(record.userData, predicateData)))
            return true;
    }
    return false;
}

void DelayedCallManager::ClearAll()
{
    // Taken out first, so cleanups that schedule or cancel meet an empty manager and a running pass
    // stops.
    Container calls;
    calls.swap(m_Calls);
    m_PassCursor = m_Calls.end();
    for (const Callback& record : calls)
    {
        if (record.cleanup != nullptr && record.userData != nullptr)
            record.cleanup(record.userData);
    }
}

DelayedCallManager* GetDelayedCallManagerPtr()
{
    return static_cast<DelayedCallManager*>(GetManagerPtrFromContext(ManagerContext::kDelayedCallManager));
}

DelayedCallManager& GetDelayedCallManager()
{
    return *GetDelayedCallManagerPtr();
}

bool CallDelayed(DelayedCallback* callback, PPtr<Object> object, float delay, void* userData, float repeatRate,
                 CleanupDelayedCallData* cleanup, int32_t mode)
{
    DelayedCallManager* manager = GetDelayedCallManagerPtr();
    if (manager == nullptr)
    {
        RefuseCall("Delayed call refused: there is no DelayedCallManager.", object, cleanup, userData);
        return false;
    }
    return manager->CallDelayed(callback, object, delay, userData, repeatRate, cleanup, mode);
}
