#include "Runtime/Mono/ScriptComponentServices.h"

namespace
{
ScriptCameraServices* s_Camera = nullptr;
ScriptGUIServices* s_GUI = nullptr;
ScriptAudioServices* s_Audio = nullptr;
ScriptCollisionServices* s_Collision = nullptr;
ScriptCollisionServices* s_Collision2D = nullptr;
ScriptAsyncServices* s_Async = nullptr;

template<class T>
T* Exchange(T*& slot, T* value)
{
    T* previous = slot;
    slot = value;
    return previous;
}
} // namespace

void ScriptBehaviourListNode::RemoveFromList()
{
    if (prev == nullptr)
        return;
    prev->next = next;
    next->prev = prev;
    prev = nullptr;
    next = nullptr;
}

ScriptBehaviourList::ScriptBehaviourList()
{
    m_Head.prev = &m_Head;
    m_Head.next = &m_Head;
}

ScriptBehaviourList::~ScriptBehaviourList()
{
    // Members see themselves out of the list.
    ScriptBehaviourListNode* node = m_Head.next;
    while (node != &m_Head)
    {
        ScriptBehaviourListNode* next = node->next;
        node->prev = nullptr;
        node->next = nullptr;
        node = next;
    }
}

void ScriptBehaviourList::PushFront(ScriptBehaviourListNode& node)
{
    node.RemoveFromList();
    node.prev = &m_Head;
    node.next = m_Head.next;
    m_Head.next->prev = &node;
    m_Head.next = &node;
}

void ScriptBehaviourList::PushBack(ScriptBehaviourListNode& node)
{
    node.RemoveFromList();
    node.next = &m_Head;
    node.prev = m_Head.prev;
    m_Head.prev->next = &node;
    m_Head.prev = &node;
}

size_t ScriptBehaviourList::Size() const
{
    size_t count = 0;
    for (const ScriptBehaviourListNode* node = m_Head.next; node != &m_Head; node = node->next)
        ++count;
    return count;
}

ScriptBehaviourList& GetRenderObjectBehaviours()
{
    static ScriptBehaviourList* const s_List = new ScriptBehaviourList();
    return *s_List;
}

ScriptBehaviourList& GetGUIListeners()
{
    static ScriptBehaviourList* const s_List = new ScriptBehaviourList();
    return *s_List;
}

ScriptCameraServices* SetScriptCameraServices(ScriptCameraServices* services)
{
    return Exchange(s_Camera, services);
}
ScriptGUIServices* SetScriptGUIServices(ScriptGUIServices* services)
{
    return Exchange(s_GUI, services);
}
ScriptAudioServices* SetScriptAudioServices(ScriptAudioServices* services)
{
    return Exchange(s_Audio, services);
}
ScriptCollisionServices* SetScriptCollisionServices(ScriptCollisionServices* services)
{
    return Exchange(s_Collision, services);
}
ScriptCollisionServices* SetScriptCollision2DServices(ScriptCollisionServices* services)
{
    return Exchange(s_Collision2D, services);
}
ScriptAsyncServices* SetScriptAsyncServices(ScriptAsyncServices* services)
{
    return Exchange(s_Async, services);
}

ScriptCameraServices* GetScriptCameraServices()
{
    return s_Camera;
}
ScriptGUIServices* GetScriptGUIServices()
{
    return s_GUI;
}
ScriptAudioServices* GetScriptAudioServices()
{
    return s_Audio;
}
ScriptCollisionServices* GetScriptCollisionServices()
{
    return s_Collision;
}
ScriptCollisionServices* GetScriptCollision2DServices()
{
    return s_Collision2D;
}
ScriptAsyncServices* GetScriptAsyncServices()
{
    return s_Async;
}
