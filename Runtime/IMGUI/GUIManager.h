#pragma once
// The hub of the immediate-mode GUI: the input shell queues events here, the player loop has every
// queued event run through the scripts' OnGUI (front to back by GUI depth, windows at depth 0), and
// after the cameras a repaint runs back to front so the GUI is drawn on top. One per process, from
// engine start to shutdown; main thread only.
#include <cstddef>
#include <cstdint>
#include <deque>

#include "Runtime/IMGUI/GUIState.h"
#include "Runtime/IMGUI/InputEvent.h"

class FixedSizeMemoryPool;
class MonoBehaviour;
struct ScriptBehaviourListNode;

// The part of the GUI state that lasts from one event to the next; it lives in the GUI state only
// while an event is dispatched.
struct GUIKeyboardState
{
    int32_t keyboardControl = 0;
    int32_t showKeyboardFocus = 1;
    GUIWindowList* windows = nullptr;          // owned
    GUINamedControls* namedControls = nullptr; // owned

    ~GUIKeyboardState();
    void MoveInto(GUIState& state);
    void MoveBackFrom(GUIState& state);
};

// One listener that uses GUI layout, with the depth its last layout pass set. The instance ID
// tells whether the behaviour is still alive when its turn comes.
struct SortedGUIListener
{
    SortedGUIListener* prev;
    SortedGUIListener* next;
    MonoBehaviour* listener;
    int32_t instanceID;
    int32_t depth;
};

class GUIManager
{
public:
    // A flood of events between two frames keeps only the newest ones.
    static constexpr size_t kMaxQueuedEvents = 1024;

    // Engine start and shutdown: the GUI state comes and goes with the manager.
    static void Create();
    static void Destroy();

    // Appends the behaviour's listener link (unlinking it from any list first).
    static void AddGUIListener(ScriptBehaviourListNode& link);

    void QueueEvent(const InputEvent& event);
    // Once per frame: every queued event, front to back.
    void ProcessInputEvents();
    // After the cameras: a repaint built from the last event, back to front.
    void Repaint();
    // One event through every listener; the event is copied into the GUI state.
    void DoGUIEvent(const InputEvent& event, bool frontToBack);

    bool GetMouseUsed() const { return m_MouseUsed; }
    void SetDidGUIWindowsEatLastEvent(bool eaten) { m_DidGUIWindowsEatLastEvent = eaten; }
    bool GetDidGUIWindowsEatLastEvent() const { return m_DidGUIWindowsEatLastEvent; }
    float GetLastInputEventTime() const { return m_LastInputEventTime; }
    // Bit n: mouse button n (mod 32) is down.
    uint32_t GetPressedMouseButtons() const { return m_PressedButtons; }
    const InputEvent& GetLastEvent() const { return m_LastEvent; }
    size_t GetQueuedEventCount() const { return m_Events.size(); }
    const std::deque<InputEvent>& GetQueuedEvents() const { return m_Events; }
    // Empties the queue and forgets the last event and the pressed buttons.
    void ClearQueuedEvents();
    GUIKeyboardState& GetKeyboardState() { return m_KeyboardState; }

    GUIManager();
    ~GUIManager();
    GUIManager(const GUIManager&) = delete;
    GUIManager& operator=(const GUIManager&) = delete;

private:
    void FreeSortedListeners();
    void AppendSortedListener(MonoBehaviour& listener, int32_t depth);
    void SortListenersByDepth();

    std::deque<InputEvent> m_Events;
    InputEvent m_LastEvent;
    uint32_t m_PressedButtons = 0;
    float m_LastInputEventTime = 0.0f;
    bool m_MouseUsed = false;
    bool m_DidGUIWindowsEatLastEvent = false;
    GUIKeyboardState m_KeyboardState;
    // Sentinel of the sorted list.
    SortedGUIListener m_Sorted;
};

GUIManager& GetGUIManager();
// Null before engine start and after shutdown.
GUIManager* GetGUIManagerPtr();

// The text cursor's blink time in ticks of 1/60 second: the "CaretBlinkTime" application
// preference, 30 without a valid one (1 to 3600).
int32_t GetCaretBlinkTime();
// Scroll bars page on a click in their track unless the "AppleScrollerPagingBehavior" preference is
// on (a click then jumps to the spot); off without one.
bool GetGUIUsePageScrollbars();
