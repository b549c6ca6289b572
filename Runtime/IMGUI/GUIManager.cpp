/*
 * Queues input events and runs each through the script listeners in one dispatch routine,
 * DoGUIEvent. A dispatch moves the lasting keyboard state into the GUI state, offers the event to
 * listeners without layout, runs a layout pass over the others and sorts them by the depth that
 * pass set. Input then walks the sorted list front to back until a listener uses the event, while
 * a repaint walks it back to front through all of them. Scripts may destroy behaviours at any
 * step, so listeners are looked up by instance ID before each later call. The keyboard state has
 * to move back before the dispatch returns.
 */
#include "Runtime/IMGUI/GUIManager.h"

#include <algorithm>
#include <cstdlib>
#include <vector>

#include "Runtime/Foundation/ApplicationPreferences.h"
#include "Runtime/Foundation/FixedSizeMemoryPool.h"
#include "Runtime/Foundation/MemoryManager.h"
#include "Runtime/IMGUI/GUIPassLinks.h"
#include "Runtime/Mono/CommonScriptingClasses.h"
#include "Runtime/Mono/ManagedInvocation.h"
#include "Runtime/Mono/MonoBehaviour.h"
#include "Runtime/Mono/ScriptComponentServices.h"
#include "Runtime/Mono/ScriptRuntimeAccess.h"
#include "Runtime/Objects/Object.h"
#include "Runtime/Objects/TimeManager.h"
#include "Runtime/Player/UserAuthorizationManager.h"
#include "Runtime/Textures/ScreenManager.h"

#ifndef KAVRA_SYSTEM_HEAPS
#define KAVRA_SYSTEM_HEAPS 0
#endif

namespace
{
GUIManager* s_Manager = nullptr;

constexpr uint32_t kSortedListenerBubbleSize = 0x8000;

FixedSizeMemoryPool& SortedListenerPool()
{
    // Built on first use and never deleted, so it outlives every manager that returns nodes to it.
    static FixedSizeMemoryPool* const s_Pool = [] {
        FixedSizeMemoryPool* pool = KAVRA_NEW(FixedSizeMemoryPool, kMemPoolAlloc)(
            true, "mempoolalloc", int(sizeof(SortedGUIListener)), kSortedListenerBubbleSize, kMemPoolAlloc);
        RegisterMemoryPool(pool);
        return pool;
    }();
    return *s_Pool;
}

// The sanitizer builds give every node its own heap block, so a stale node is caught.
SortedGUIListener* AllocateSortedListener()
{
    // Raw memory: no constructor runs, so AppendSortedListener has to set every field.
    void* block = KAVRA_SYSTEM_HEAPS ? KAVRA_MALLOC(kMemPoolAlloc, sizeof(SortedGUIListener))
                                     : SortedListenerPool().Allocate();
    return static_cast<SortedGUIListener*>(block);
}

void FreeSortedListener(SortedGUIListener* node)
{
    // Must choose the same way as AllocateSortedListener, or a block goes back to the wrong
    // allocator.
    if (KAVRA_SYSTEM_HEAPS)
        KAVRA_FREE(kMemPoolAlloc, node);
    else
        SortedListenerPool().Deallocate(node);
}

// A listener whose behaviour an earlier OnGUI of this event destroyed is skipped: its pointer is
// stale, so only its instance ID is looked at.
bool IsListenerAlive(MonoBehaviour* listener, int32_t instanceID)
{
    return instanceID != 0 && Object::IDToPointerNoLoad(instanceID) == listener;
}

ObjectGUIState* ObjectStateOf(MonoBehaviour& listener)
{
    return static_cast<ObjectGUIState*>(listener.GetObjectGUIState());
}

void MakeMasterEventCurrent()
{
    CommonScriptingClasses* common = GetCommonScriptingClassesPtr();
    if (common == nullptr || common->makeMasterEventCurrent == nullptr)
        return;
    ManagedInvocation call(common->makeMasterEventCurrent);
    call.InvokeNoException();
}

// The ID is saved with the pointer because the behaviour may be gone by the time the layout pass
// reaches it.
struct RememberedListener
{
    MonoBehaviour* listener;
    int32_t instanceID;
};
} // namespace

// --- Keyboard state ---

GUIKeyboardState::~GUIKeyboardState()
{
    // During a dispatch both pointers are null here, as MoveInto handed them over, so nothing is
    // freed twice.
    delete namedControls;
    DestroyGUIWindowList(windows);
}

void GUIKeyboardState::MoveInto(GUIState& state)
{
    // Ownership of the windows and named controls passes to the state, which is why the pointers
    // are cleared here.
    state.keyboardControl = keyboardControl;
    state.showKeyboardFocus = showKeyboardFocus;
    state.windows = windows;
    state.namedControls = namedControls;
    windows = nullptr;
    namedControls = nullptr;
}

void GUIKeyboardState::MoveBackFrom(GUIState& state)
{
    // Overwrites the pointers without freeing them, so this has to follow a MoveInto that emptied
    // them.
    keyboardControl = state.keyboardControl;
    showKeyboardFocus = state.showKeyboardFocus;
    windows = state.windows;
    namedControls = state.namedControls;
    state.windows = nullptr;
    state.namedControls = nullptr;
}

// --- Life ---

GUIManager::GUIManager()
{
    // The sentinel linked to itself is the empty list. Its other fields are not set and must not
    // be read.
    m_Sorted.prev = &m_Sorted;
    m_Sorted.next = &m_Sorted;
}

GUIManager::~GUIManager()
{
    FreeSortedListeners();
}

void GUIManager::Create()
{
    if (s_Manager != nullptr)
        return;
    s_Manager = new GUIManager();
    CreateGUIState();
}

void GUIManager::Destroy()
{
    DestroyGUIState();
    delete s_Manager;
    s_Manager = nullptr;
}

void GUIManager::AddGUIListener(ScriptBehaviourListNode& link)
{
    GetGUIListeners().PushBack(link);
}

GUIManager& GetGUIManager()
{
    // No null check: valid only between Create and Destroy. Code that may run outside that span
    // needs GetGUIManagerPtr.
    return *s_Manager;
}

GUIManager* GetGUIManagerPtr()
{
    return s_Manager;
}

// --- Queue ---

void GUIManager::QueueEvent(const InputEvent& event)
{
    if (event.type == kMouseDown || event.type == kMouseUp)
    {
        // The button is reduced first because shifting a 32-bit value by 32 or more is undefined.
        // Button 33 shares bit 1.
        const uint32_t bit = 1u << (static_cast<uint32_t>(event.button) % 32u);
        m_PressedButtons = event.type == kMouseDown ? (m_PressedButtons | bit) : (m_PressedButtons & ~bit);
    }
    if (event.type == kMouseMove)
    {
        // Moves are not dispatched. They only update the last event, which gives the next repaint
        // its mouse position.
        m_LastEvent = event;
        return;
    }
    if (event.type == kIgnore)
        return;
    if (event.type == kMouseDown || event.type == kMouseUp || event.type == kKeyDown)
    {
        TimeManager* time = GetTimeManagerPtr();
        m_LastInputEventTime = time != nullptr ? (float)time->GetRealtimeSinceStartup() : 0.0f;
    }
    m_LastEvent = event;
    // When full, the oldest event goes. The pressed-button mask stays right, as it was updated
    // when that event was queued.
    if (m_Events.size() >= kMaxQueuedEvents)
        m_Events.pop_front();
    m_Events.push_back(event);
}

void GUIManager::ClearQueuedEvents()
{
    m_Events.clear();
    m_LastEvent = InputEvent();
    m_PressedButtons = 0;
}

void GUIManager::ProcessInputEvents()
{
    // Events queued by a listener during its dispatch are handled by this same loop, not in the
    // next frame.
    while (!m_Events.empty())
    {
        // A listener may queue events of its own: the front is copied before the dispatch.
        const InputEvent event = m_Events.front();
        m_Events.pop_front();
        DoGUIEvent(event, true);
    }
}

void GUIManager::Repaint()
{
    SetGUITextFieldInput(false);
    // Keeps the last event's position and modifiers and replaces just the type. The copy leaves
    // m_LastEvent as it was.
    InputEvent repaint = m_LastEvent;
    repaint.type = kRepaint;
    DoGUIEvent(repaint, false);
}

// --- Sorted listeners ---

void GUIManager::FreeSortedListeners()
{
    SortedGUIListener* node = m_Sorted.next;
    while (node != &m_Sorted)
    {
        // Read before the node is freed.
        SortedGUIListener* next = node->next;
        FreeSortedListener(node);
        node = next;
    }
    m_Sorted.prev = &m_Sorted;
    m_Sorted.next = &m_Sorted;
}

void GUIManager::AppendSortedListener(MonoBehaviour& listener, int32_t depth)
{
    SortedGUIListener* node = AllocateSortedListener();
    // Without memory for a node the listener misses the rest of this event, but it stays
    // registered.
    if (node == nullptr)
        return;
    node->listener = &listener;
    node->instanceID = listener.GetInstanceID();
    node->depth = depth;
    node->prev = m_Sorted.prev;
    node->next = &m_Sorted;
    m_Sorted.prev->next = node;
    m_Sorted.prev = node;
}

void GUIManager::SortListenersByDepth()
{
    std::vector<SortedGUIListener*> nodes;
    for (SortedGUIListener* node = m_Sorted.next; node != &m_Sorted; node = node->next)
        nodes.push_back(node);
    // Stable: equal depths keep registration order.
    std::stable_sort(nodes.begin(), nodes.end(),
                     [](const SortedGUIListener* a, const SortedGUIListener* b) { return a->depth < b->depth; });
    // Only the links are rewritten; the nodes stay where they are. The lowest depth comes first,
    // which is the front.
    SortedGUIListener* previous = &m_Sorted;
    for (SortedGUIListener* node : nodes)
    {
        previous->next = node;
        node->prev = previous;
        previous = node;
    }
    previous->next = &m_Sorted;
    m_Sorted.prev = previous;
}

// --- Dispatch ---

void GUIManager::DoGUIEvent(const InputEvent& source, bool frontToBack)
{
    GUIState& state = GetGUIState();
    MakeMasterEventCurrent();
    InputEvent& event = state.GetCurrentEvent();
    // The state holds a copy that scripts can change, so the caller's event stays untouched.
    event = source;

    m_KeyboardState.MoveInto(state);

    // While a dialog behaviour is returned here, it alone receives the event and the registered
    // listeners are passed over.
    Component* dialogComponent = GetUserAuthorizationManager().Update();
    MonoBehaviour* dialog = dialogComponent != nullptr && dialogComponent->GetClassID() == ClassID_MonoBehaviour
                                ? static_cast<MonoBehaviour*>(dialogComponent)
                                : nullptr;
    ScriptBehaviourList& listeners = GetGUIListeners();
    if (dialog == nullptr && listeners.IsEmpty())
    {
        // This early exit has to return the keyboard state too, or the windows and named controls
        // would stay behind in the GUI state.
        m_KeyboardState.MoveBackFrom(state);
        m_MouseUsed = false;
        return;
    }

    // A locked cursor is placed far off the screen.
    if (GetScreenManager().GetLockCursor())
        event.mousePosition = Vector2f(-10000.0f, -10000.0f);

    // Saved now, because the layout pass overwrites the event's type and a script may change it.
    // The later decisions use this copy.
    const uint32_t type = event.type;
    int32_t tabDirection = 0;
    // The direction depends on the shift modifier alone, not on which of the two characters
    // arrived.
    if (type == kKeyDown && (event.character == 9 || event.character == 25))
        tabDirection = (event.modifiers & kModifierShift) != 0 ? -1 : 1;

    // Listeners without layout get the event first, in registration order, until one uses it;
    // layout listeners are remembered for the layout pass.
    std::vector<RememberedListener> layoutListeners;
    bool used = false;
    if (dialog != nullptr)
    {
        if (dialog->GetUseGUILayout())
            layoutListeners.push_back(RememberedListener{dialog, dialog->GetInstanceID()});
        else
            used = dialog->DoGUI(0, 0);
    }
    else
    {
        layoutListeners.reserve(listeners.Size());
        // The walk survives listeners added or removed by the calls: the list is moved aside and
        // each link goes back into the real list before it is visited.
        ScriptBehaviourList pending;
        // Ends only because PushBack unlinks the node from the list it was in. Listeners
        // registered during the walk join the real list and wait for the next event.
        while (!listeners.IsEmpty())
            pending.PushBack(*listeners.Begin());
        while (!pending.IsEmpty())
        {
            ScriptBehaviourListNode& link = *pending.Begin();
            listeners.PushBack(link);
            // Read before the call, since DoGUI may destroy the behaviour; the link is not touched
            // afterwards.
            MonoBehaviour* listener = link.behaviour;
            // Layout listeners are remembered even once the event is used: the layout pass still
            // has to run and set their depths.
            if (listener->GetUseGUILayout())
                layoutListeners.push_back(RememberedListener{listener, listener->GetInstanceID()});
            else if (!used)
                used = listener->DoGUI(0, 0);
        }
    }

    const bool hasModal = GUIWindowsHaveModal(state);
    // Drops the order of the previous event. With no layout listeners the list stays empty, and
    // the walks below do nothing.
    FreeSortedListeners();

    if (!layoutListeners.empty())
    {
        event.type = kLayout;
        BeginGUIWindows(state, true, !hasModal);
        for (const RememberedListener& remembered : layoutListeners)
        {
            if (!IsListenerAlive(remembered.listener, remembered.instanceID))
                continue;
            // The listener's pass leaves its depth in state.depth, which is read right after the
            // call, before the next listener can change it.
            remembered.listener->DoGUI(1, 0);
            // This pass may have destroyed its own behaviour.
            if (IsListenerAlive(remembered.listener, remembered.instanceID))
                AppendSortedListener(*remembered.listener, state.depth);
        }
        BeginGUIClipPass(state, event);
        EndGUIWindows(state, !hasModal);
        EndGUIClipPass(state, event);
        SortListenersByDepth();
        // The input and repaint walks below need the original type again.
        event.type = type;
    }

    if (frontToBack)
    {
        state.mouseUsed = m_MouseUsed ? 1 : 0;
        // Windows take input at depth 0: before the first listener above 0 (or before the last
        // listener when none is), or before everything when a modal window is up.
        SortedGUIListener* windowsBefore = nullptr;
        // With depths -1, 0 and 5 the windows go just before 5; with -1 and 0 only, just before 0,
        // the last one.
        if (m_Sorted.next != &m_Sorted)
        {
            if (hasModal)
                windowsBefore = m_Sorted.next;
            else
            {
                windowsBefore = m_Sorted.prev;
                for (SortedGUIListener* node = m_Sorted.next; node != &m_Sorted; node = node->next)
                {
                    if (node->depth > 0)
                    {
                        windowsBefore = node;
                        break;
                    }
                }
            }
        }
        // Stops at the first listener that uses the event. If that one is in front of the windows,
        // they are never begun for this walk.
        for (SortedGUIListener* node = m_Sorted.next; node != &m_Sorted && !used; node = node->next)
        {
            const bool aroundWindows = node == windowsBefore;
            if (aroundWindows)
                BeginGUIWindows(state, true, !hasModal);
            if (IsListenerAlive(node->listener, node->instanceID))
                used = node->listener->DoGUI(1, 0);
            if (aroundWindows)
                EndGUIWindows(state, !hasModal);
        }
        // A press that nothing used takes the keyboard focus away from the current control.
        if (type == kMouseDown && !used)
            state.keyboardControl = 0;
        // Once set, the flag carries over to later input events through m_MouseUsed, until a
        // repaint or a dispatch without listeners clears it.
        if (type == kMouseDown || type == kMouseUp)
            state.mouseUsed |= used ? 1 : 0;
    }
    else
    {
        state.mouseUsed = 0;
        m_MouseUsed = false;
        BeginGUIWindows(state, true, !hasModal);
        bool windowsDrawn = false;
        for (SortedGUIListener* node = m_Sorted.prev; node != &m_Sorted; node = node->prev)
        {
            if (IsListenerAlive(node->listener, node->instanceID))
                node->listener->DoGUI(1, 0);
            // The windows go above every listener of depth above 0 and below the others.
            if (!windowsDrawn && (node->prev == &m_Sorted || node->prev->depth <= 0))
            {
                windowsDrawn = true;
                BeginGUIClipPass(state, event);
                EndGUIWindows(state, !hasModal);
                EndGUIClipPass(state, event);
            }
        }
        // Drawn after every listener, so a modal window covers them all.
        if (hasModal)
        {
            BeginGUIClipPass(state, event);
            RepaintGUIModalWindow(state);
            EndGUIClipPass(state, event);
        }
    }

    if (tabDirection != 0 && !used && m_Sorted.next != &m_Sorted)
    {
        std::vector<ObjectGUIState*> candidates;
        // A focused window keeps tabbing to itself. Otherwise the live listeners are offered in
        // front-to-back order.
        if (ObjectGUIState* window = GetFocusedGUIWindowState(state))
            candidates.push_back(window);
        else
        {
            for (SortedGUIListener* node = m_Sorted.next; node != &m_Sorted; node = node->next)
                if (IsListenerAlive(node->listener, node->instanceID))
                    if (ObjectGUIState* objectState = ObjectStateOf(*node->listener))
                        candidates.push_back(objectState);
        }
        state.keyboardControl = GUIState::CycleKeyboardFocus(candidates, tabDirection > 0);
    }

    // From here on the window list is read through m_KeyboardState, as the state no longer holds
    // it.
    m_KeyboardState.MoveBackFrom(state);
    if (m_KeyboardState.windows != nullptr)
        ReleaseGUIWindowReferences(*m_KeyboardState.windows);
    m_MouseUsed = state.mouseUsed != 0;
}

// --- Settings ---

int32_t GetCaretBlinkTime()
{
    const std::string text = GetPreferenceString("CaretBlinkTime");
    if (!text.empty())
    {
        char* end = nullptr;
        const long ticks = strtol(text.c_str(), &end, 10);
        // The whole text must be a number in range: "45" is taken, while "45x", "0" and "4000"
        // fall back to 30. An overflowing number is clamped by strtol and fails the range test.
        if (end != text.c_str() && *end == '\0' && ticks >= 1 && ticks <= 3600)
            return (int32_t)ticks;
    }
    return 30;
}

bool GetGUIUsePageScrollbars()
{
    // The preference is inverted: unset reads as false, so paging is on.
    return !GetPreferenceBool("AppleScrollerPagingBehavior", false);
}
