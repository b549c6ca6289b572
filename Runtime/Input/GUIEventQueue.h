#pragma once
// Where the platform layer hands input events to the immediate-mode GUI. Until the GUI installs
// its own queue function, events wait here, in order, for whoever processes the GUI's events.
#include <cstddef>
#include <cstdint>
#include <deque>

#include "Runtime/IMGUI/InputEvent.h"

class GUIEventQueue
{
public:
    // A flood of events between two frames keeps only the newest ones.
    static constexpr size_t kMaxQueuedEvents = 1024;

    // Keeps a copy. kIgnore events are dropped; mouse moves only update the last event; mouse
    // down and up set and clear the button's bit of the pressed buttons.
    void QueueEvent(const InputEvent& event);
    // Takes the oldest event; false when none waits.
    bool PopEvent(InputEvent& event);
    size_t GetQueuedEventCount() const { return m_Events.size(); }
    // The most recent mouse or keyboard event queued (moves included).
    const InputEvent& GetLastEvent() const { return m_LastEvent; }
    // Bit n: mouse button n is down.
    uint32_t GetPressedMouseButtons() const { return m_PressedButtons; }
    void Clear();

private:
    std::deque<InputEvent> m_Events;
    InputEvent m_LastEvent;
    uint32_t m_PressedButtons = 0;
};

GUIEventQueue& GetGUIEventQueue();

// The GUI puts its own queue operation here; null goes back to GetGUIEventQueue().
typedef void QueueGUIEventFunction(const InputEvent& event);
void SetQueueGUIEventFunction(QueueGUIEventFunction* function);
// Hands one event to the GUI (main thread).
void QueueGUIEvent(const InputEvent& event);
