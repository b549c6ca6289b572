#include "Runtime/Objects/EventManager.h"

#include "Runtime/Foundation/InitializeAndCleanup.h"
#include "Runtime/Foundation/LogAssert.h"
#include "Runtime/Foundation/MemoryManager.h"

namespace
{
EventManager* s_EventManager = nullptr;

// A bubble starts with the link to the previous bubble, padded to 16 bytes; nodes follow.
constexpr size_t kBubbleHeader = 16;
constexpr size_t kNodeStride = (EventManager::kNodeSize + alignof(void*) - 1) & ~(alignof(void*) - 1);
constexpr size_t kNodesPerBubble = (EventManager::kBubbleSize - kBubbleHeader) / kNodeStride;
static_assert(kNodesPerBubble > 0, "a bubble must hold at least one node");
static_assert(sizeof(void*) <= EventManager::kNodeSize, "a free node must hold its free-list link");
}

void EventManager::StaticInitialize()
{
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

EventManager::EventManager() = default;

EventManager::~EventManager()
{
    void* bubble = m_Bubbles;
    while (bubble != nullptr)
    {
        void* previous = *static_cast<void**>(bubble);
        FreeWithLabel(bubble, kMemPoolAlloc);
        bubble = previous;
    }
    m_Bubbles = nullptr;
    m_FreeList = nullptr;
}

bool EventManager::AllocNewBubble()
{
    char* bubble = static_cast<char*>(MallocWithLabel(kBubbleSize, 16, kMemPoolAlloc,
                                                      kAllocateOptionReturnNullIfOutOfMemory, __FILE__, __LINE__));
    if (bubble == nullptr)
    {
        ErrorString("out of memory!");
        return false;
    }
    *reinterpret_cast<void**>(bubble) = m_Bubbles;
    m_Bubbles = bubble;
    ++m_BubbleCount;

    // Link the nodes in address order in front of whatever is still free.
    char* first = bubble + kBubbleHeader;
    for (size_t i = 0; i + 1 < kNodesPerBubble; ++i)
        *reinterpret_cast<void**>(first + i * kNodeStride) = first + (i + 1) * kNodeStride;
    *reinterpret_cast<void**>(first + (kNodesPerBubble - 1) * kNodeStride) = m_FreeList;
    m_FreeList = first;
    return true;
}

EventManager::EventEntry* EventManager::AllocateNode()
{
    if (m_FreeList == nullptr && !AllocNewBubble())
        return nullptr;
    void* node = m_FreeList;
    m_FreeList = *static_cast<void**>(node);
    ++m_LiveNodes;
    return static_cast<EventEntry*>(node);
}

void EventManager::FreeNode(EventEntry* node)
{
    *reinterpret_cast<void**>(node) = m_FreeList;
    m_FreeList = node;
    --m_LiveNodes;
}

EventManager::EventIndex EventManager::AddEvent(EventCallback* callback, void* userData, EventIndex head)
{
    EventEntry* node = AllocateNode();
    if (node == nullptr)
        return head;
    node->userData = userData;
    node->next = head;
    node->callback = callback;
    return node;
}

void EventManager::RemoveEvent(EventCallback* callback, void* userData, EventIndex& head)
{
    EventEntry* previous = nullptr;
    for (EventEntry* node = head; node != nullptr; previous = node, node = node->next)
    {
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
        EventEntry* next = head->next;
        FreeNode(head);
        head = next;
    }
}
