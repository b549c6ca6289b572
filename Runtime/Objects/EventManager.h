#pragma once
// Per-object subscription lists: singly linked chains of (callback, user data) nodes from one
// process-wide pool, so subscribing and unsubscribing never touch the general heap. The object
// holds only the head; every list operation goes through here. Main thread only.
#include <cstddef>
#include <cstdint>

#include "Runtime/Foundation/FixedSizeMemoryPool.h"

class Object;

enum ObjectEventType : int32_t
{
    kRendererBecameVisibleEvent = 0,
    kRendererBecameInvisibleEvent = 1,
    kWillDestroyEvent = 2,
    kAnimationBindingsClearedEvent = 3,
};

class EventManager
{
public:
    typedef void EventCallback(void* userData, Object* sender, int32_t eventType);

    struct EventEntry
    {
        void* userData;
        EventEntry* next;
        EventCallback* callback;
    };
    // A list is its head node; null is the empty list.
    typedef EventEntry* EventIndex;

    // Nodes come from bubbles of this many bytes; the node size is whatever the pointers take.
    static constexpr size_t kBubbleSize = 4096;
    static constexpr size_t kNodeSize = sizeof(EventEntry);

    EventManager();
    ~EventManager();
    EventManager(const EventManager&) = delete;
    EventManager& operator=(const EventManager&) = delete;

    // Creates the process-wide instance (label Manager) and frees it with every pool bubble.
    static void StaticInitialize();
    static void StaticDestroy();

    // Links a new node in front of head and returns the new head; head unchanged when no node can
    // be had. The newest subscription is therefore called first.
    EventIndex AddEvent(EventCallback* callback, void* userData, EventIndex head);
    // Unlinks the first node matching both; head moves on when that node was the head.
    void RemoveEvent(EventCallback* callback, void* userData, EventIndex& head);
    bool HasEvent(EventCallback* callback, void* userData, EventIndex head) const;
    // Calls every node from the head; the next link is read before each call, so a callback may
    // remove its own node (but no other node of the same list).
    void InvokeEvent(EventIndex head, Object* sender, int32_t eventType);
    // Returns every node of the list to the pool; the caller clears its head.
    void RemoveEventList(EventIndex head);

    // Bubbles allocated so far and nodes currently handed out (for tests and reports).
    size_t GetBubbleCount() const { return m_Pool.GetBubbleCount(); }
    size_t GetLiveNodeCount() const { return m_LiveNodes; }

private:
    EventEntry* AllocateNode();
    void FreeNode(EventEntry* node);

    FixedSizeMemoryPool m_Pool;
    size_t m_LiveNodes = 0;
};

EventManager& GetEventManager();
// Null before the engine start and after shutdown.
EventManager* GetEventManagerPtr();
