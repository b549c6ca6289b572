/*
 * Sends each input event either to an installed function or to one process-wide queue, which also
 * remembers the latest event and a mask of held mouse buttons. Once a function is installed,
 * QueueGUIEvent no longer touches that queue or its state.
 */
#include "Runtime/Input/GUIEventQueue.h"

namespace
{
QueueGUIEventFunction* s_QueueFunction = nullptr;
}

void GUIEventQueue::QueueEvent(const InputEvent& event)
{
    if (event.type == kIgnore)
        return;
    if (event.type == kMouseDown || event.type == kMouseUp)
    {
        // The range check keeps the shift defined for a 32-bit mask; button 1 gives bit value 2.
        // An event with another button number leaves the mask alone but is still queued.
        if (event.button >= 0 && event.button < 32)
        {
            const uint32_t bit = 1u << event.button;
            m_PressedButtons = event.type == kMouseDown ? (m_PressedButtons | bit) : (m_PressedButtons & ~bit);
        }
    }
    m_LastEvent = event;
    if (event.type == kMouseMove)
        return;
    if (m_Events.size() >= kMaxQueuedEvents)
        m_Events.pop_front();
    m_Events.push_back(event);
}

bool GUIEventQueue::PopEvent(InputEvent& event)
{
    if (m_Events.empty())
        return false;
    event = std::move(m_Events.front());
    m_Events.pop_front();
    return true;
}

void GUIEventQueue::Clear()
{
    m_Events.clear();
    m_LastEvent = InputEvent();
    m_PressedButtons = 0;
}

GUIEventQueue& GetGUIEventQueue()
{
    static GUIEventQueue s_Queue;
    return s_Queue;
}

void SetQueueGUIEventFunction(QueueGUIEventFunction* function)
{
    s_QueueFunction = function;
}

void QueueGUIEvent(const InputEvent& event)
{
    if (s_QueueFunction != nullptr)
        s_QueueFunction(event);
    else
        GetGUIEventQueue().QueueEvent(event);
}
