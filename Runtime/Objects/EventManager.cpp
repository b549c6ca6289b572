/*
 * Keeps one process-wide pool of subscription nodes and does the linking, unlinking and calling
 * for every list made from them. Static registration hands the create and destroy functions to the
 * runtime start-up and shutdown. A caller owns just a head pointer, passes it in with each call
 * and must store the head that AddEvent returns or RemoveEvent rewrites.
 */
#include "Runtime/Objects/EventManager.h"

#include "Runtime/Foundation/InitializeAndCleanup.h"
#include "Runtime/Foundation/LogAssert.h"
#include "Runtime/Foundation/MemoryManager.h"

namespace
{
EventManager* s_EventManager = nullptr;
}

void EventManager::StaticInitialize()
{
    // A repeated call keeps the existing instance, because lists already handed out point into its
    // pool.
    if (s_EventManager == nullptr)
        s_EventManager = KAVRA_NEW(EventManager, kMemManager)();
}

void EventManager::StaticDestroy()
{
    KAVRA_DELETE(s_EventManager, kMemManager);
}

static RegisterRuntimeInitializeAndCleanup s_EventManagerInitializeAndCleanup(EventManager::StaticInitialize,
                                                                               EventManager::StaticDestroy);

EventManager& GetEventManager()
{
    return *s_EventManager;
}

EventManager* GetEventManagerPtr()
{
    return s_EventManager;
}

EventManager::EventManager()
    : m_Pool(false, "EventManager", int(kNodeSize), uint32_t(kBubbleSize), kMemPoolAlloc)
{
}

// The pool frees every bubble with it.
EventManager::~EventManager() = default;

EventManager::EventEntry* EventManager::AllocateNode()
{
    void* node = m_Pool.Allocate();
    if (node == nullptr)
        return nullptr;
    // Counted only after the allocation succeeded, so a failed one leaves the live count right.
    ++m_LiveNodes;
    return static_cast<EventEntry*>(node);
}

void EventManager::FreeNode(EventEntry* node)
{
    m_Pool.Deallocate(node);
    --m_LiveNodes;
}

EventManager::EventIndex EventManager::AddEvent(EventCallback* callback, void* userData, EventIndex head)
{
    EventEntry* node = AllocateNode();
    if (node == nullptr)
        return head;
    node->userData = userData;
    // With a list A, adding B gives B -> A and returns B; a null head gives a one-node list.
    node->next = head;
    node->callback = callback;
    return node;
}

void EventManager::RemoveEvent(EventCallback* callback, void* userData, EventIndex& head)
{
    EventEntry* previous = nullptr;
    for (EventEntry* node = head; node != nullptr; previous = node, node = node->next)
    {
        // Both values must match, so one callback may be subscribed with different user data. If
        // the same pair was added twice, one call removes the newer entry and the other stays.
        if (node->callback != callback || node->userData != userData)
            continue;
        if (previous == nullptr)
            head = node->next;
        else
            previous->next = node->next;
        FreeNode(node);
        return;
    }
}

bool EventManager::HasEvent(EventCallback* callback, void* userData, EventIndex head) const
{
    for (EventEntry* node = head; node != nullptr; node = node->next)
    {
        if (node->callback == callback && node->userData == userData)
            return true;
    }
    return false;
}

void EventManager::InvokeEvent(EventIndex head, Object* sender, int32_t eventType)
{
    EventEntry* node = head;
    while (node != nullptr)
    {
        EventEntry* next = node->next;
        node->callback(node->userData, sender, eventType);
        node = next;
    }
}

void EventManager::RemoveEventList(EventIndex head)
{
    while (head != nullptr)
    {
        // The link is read before the node goes back to the pool, which may reuse its memory.
        EventEntry* next = head->next;
        FreeNode(head);
        head = next;
    }
}
