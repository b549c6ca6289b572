/*
 * Keeps the state of a GUI pass: it hands out control IDs, filters events for each control, tracks
 * focus and tooltips, and runs the label, button and toggle. BeginOnGUI selects the ObjectGUIState
 * whose remembered IDs the pass will match, and EndOnGUI drops what belongs to that pass alone.
 * Controls must be requested in the same order in each pass, because an ID is found by hint and
 * position. Key-down passes also record the neighbours of the focused control, which
 * CycleKeyboardFocus reads once the passes are over. Hot control and the ID counter live in one
 * shared record that outlasts any GUIState.
 */
#include "Runtime/IMGUI/GUIState.h"

#include "Runtime/IMGUI/GUIPassLinks.h"

namespace
{
GUIState* s_GUIState = nullptr;

GUIControlIDs& SharedControlIDs()
{
    // Made at first use and not deleted, so a GUIState created after another was destroyed goes on
    // with the same counter and gives out no ID twice.
    static GUIControlIDs* const s_IDs = new GUIControlIDs();
    return *s_IDs;
}

template<class T>
void FreeOwned(T*& pointer)
{
    // The pointer is taken by reference and nulled, so the same member can be freed again at the
    // next set, in EndOnGUI and in the destructor.
    delete pointer;
    pointer = nullptr;
}

bool MouseInRect(const InputEvent& event, const Rectf& rect)
{
    return rect.Contains(event.mousePosition.x, event.mousePosition.y);
}
} // namespace

void ObjectGUIState::ResetTabState()
{
    // The walk has three steps: 1 while the focused control has not been met, 2 just after it, 3
    // once the control following it is recorded. The ids array is kept; only the cursor goes back
    // to its start, so the next pass finds the same IDs.
    tabState = 1;
    firstID = -1;
    lastID = -1;
    previousID = -1;
    nextID = -1;
    hasKeyboardFocus = false;
    cursor = 0;
}

GUIState::GUIState()
    : color(1, 1, 1, 1), backgroundColor(1, 1, 1, 1), contentColor(1, 1, 1, 1), m_IDs(&SharedControlIDs()),
      m_Event(&m_OwnEvent)
{
}

GUIState::~GUIState()
{
    FreeOwned(m_NextControlName);
    FreeOwned(m_MouseTooltip);
    FreeOwned(m_KeyboardTooltip);
    delete namedControls;
    // The list's type is only declared in this code, so the delete is left to a function that sees
    // its full definition.
    DestroyGUIWindowList(windows);
}

void GUIState::BeginOnGUI(ObjectGUIState* state)
{
    objectState = state;
    color = ColorRGBAf(1, 1, 1, 1);
    backgroundColor = ColorRGBAf(1, 1, 1, 1);
    contentColor = ColorRGBAf(1, 1, 1, 1);
    enabled = 1;
    changed = 0;
    depth = 1;
    if (state != nullptr)
        state->ResetTabState();
    // Counted back down in EndOnGUI, so the two calls must pair up even when the state passed is
    // null.
    ++guiDepth;
}

void GUIState::EndOnGUI()
{
    // A name that no control took up must not stick to the first control of the next pass. The
    // tooltips go too, so they have to be read before this call.
    FreeOwned(m_NextControlName);
    FreeOwned(m_MouseTooltip);
    FreeOwned(m_KeyboardTooltip);
    objectState = nullptr;
    --guiDepth;
}

// --- Control IDs ---

int32_t GUIState::GetControlID(int32_t hint, int32_t focusType)
{
    return GetControlIDImpl(hint, focusType, nullptr);
}

int32_t GUIState::GetControlID(int32_t hint, int32_t focusType, const Rectf& rect)
{
    return GetControlIDImpl(hint, focusType, &rect);
}

int32_t GUIState::GetPermanentControlID()
{
    // Takes a fresh number at each call and stores no entry, so the caller must keep the ID
    // itself.
    return m_IDs->nextID++;
}

int32_t GUIState::GetControlIDImpl(int32_t hint, int32_t focusType, const Rectf* rect)
{
    // Without an object state nothing is remembered: the same control gets a new ID at every call.
    if (objectState == nullptr)
        return m_IDs->nextID++;

    ObjectGUIState& state = *objectState;
    const uint32_t type = m_Event->type;
    const bool focusable = focusType == kGUIFocusKeyboard;
    int32_t id = -1;
    // On a used event the ID stays -1, and neither the cursor nor the entries change.
    if (type != kUsed)
    {
        ObjectGUIState::Entry* entry = nullptr;
        const int32_t count = (int32_t)state.ids.size();
        // The search only goes forward from the cursor. With hints A, B, C stored and the cursor
        // at 0, asking for B matches index 1 and moves the cursor to 2; asking for A after that
        // finds nothing and adds a new entry.
        for (int32_t i = state.cursor < 0 ? 0 : state.cursor; i < count; ++i)
        {
            if (state.ids[i].hash == hint && state.ids[i].id != 0)
            {
                entry = &state.ids[i];
                state.cursor = i + 1;
                break;
            }
        }
        if (entry == nullptr)
        {
            state.ids.push_back(ObjectGUIState::Entry{hint, m_IDs->nextID++, focusable, Rectf(-1, -1, -1, -1)});
            // The cursor goes behind the new entry at the end, so later requests in this pass find
            // no older entries and add their own.
            state.cursor = (int32_t)state.ids.size();
            entry = &state.ids.back();
        }
        id = entry->id;

        // Records the Tab neighbours. With focusable IDs 5, 6, 7 and focus on 6, control 5 becomes
        // firstID and previousID, 6 moves tabState to 2, and 7 becomes nextID and lastID. Disabled
        // controls are left out.
        if (type == kKeyDown && enabled == 1 && entry->focusable)
        {
            if (state.tabState == 2)
            {
                state.nextID = id;
                state.tabState = 3;
            }
            else if (state.tabState == 1)
            {
                if (state.firstID == -1)
                    state.firstID = id;
                if (id == keyboardControl)
                {
                    state.tabState = 2;
                    state.hasKeyboardFocus = true;
                }
                else
                    state.previousID = id;
            }
            state.lastID = id;
        }
        // Layout passes are skipped, so the rect from an earlier pass stays in place during them.
        if (rect != nullptr && type != kLayout && entry->focusable)
            entry->rect = *rect;
    }

    // A passive control leaves the pending name for the next control that is not passive. The map
    // is made at the first name, and a name used again overwrites its old entry.
    if (focusType != kGUIFocusPassive && m_NextControlName != nullptr)
    {
        if (namedControls == nullptr)
            namedControls = new GUINamedControls();
        (*namedControls)[*m_NextControlName] = GUINamedControl{id, GetCurrentGUIWindowID(*this)};
        FreeOwned(m_NextControlName);
    }
    return id;
}

// --- Names ---

void GUIState::SetNextControlName(const std::string& name)
{
    FreeOwned(m_NextControlName);
    m_NextControlName = new std::string(name);
}

std::string GUIState::GetNameOfFocusedControl() const
{
    if (namedControls == nullptr)
        return std::string();
    for (const auto& named : *namedControls)
        if (named.second.id == keyboardControl)
            return named.first;
    return std::string();
}

void GUIState::FocusControl(const std::string& name)
{
    if (namedControls != nullptr)
    {
        auto found = namedControls->find(name);
        if (found != namedControls->end())
        {
            keyboardControl = found->second.id;
            FocusGUIWindow(*this, found->second.windowID);
            return;
        }
    }
    // An unknown name clears the focus. 0 can mean no control because the ID counter starts at 1.
    keyboardControl = 0;
    FocusGUIWindow(*this, -1);
}

// --- Tooltips ---

void GUIState::SetTooltip(const UTF16String* text)
{
    // Both tooltips get their own copy, so GetTooltip returns this text whichever of the two it
    // reads; null clears both.
    FreeOwned(m_MouseTooltip);
    FreeOwned(m_KeyboardTooltip);
    if (text == nullptr)
        return;
    m_MouseTooltip = new UTF16String(*text);
    m_KeyboardTooltip = new UTF16String(*text);
}

const UTF16String* GUIState::GetTooltip() const
{
    return m_MouseTooltip != nullptr ? m_MouseTooltip : m_KeyboardTooltip;
}

void GUIState::SetMouseTooltip(const UTF16String& text)
{
    FreeOwned(m_MouseTooltip);
    m_MouseTooltip = new UTF16String(text);
}

void GUIState::SetKeyboardTooltip(const UTF16String& text)
{
    FreeOwned(m_KeyboardTooltip);
    m_KeyboardTooltip = new UTF16String(text);
}

// --- Event types ---

int32_t GUIState::GetEventType(const InputEvent& event) const
{
    const int32_t type = (int32_t)event.type;
    // A disabled GUI still has to lay out and draw, so only input events turn into ignored ones.
    if (enabled == 0)
        return type == kRepaint || type == kLayout || type == kUsed ? type : (int32_t)kIgnore;
    if (IsMouseInsideGUIClip(*this))
        return type;
    // Outside the clip only presses, releases and drag-and-drop are hidden. Moves, mouse drags,
    // keys and the scroll wheel still get through.
    if (type == kMouseDown || type == kMouseUp || type == kDragUpdated || type == kDragPerform)
        return kIgnore;
    return type;
}

int32_t GUIState::GetTypeForControl(const InputEvent& event, int32_t controlID) const
{
    const int32_t hot = m_IDs->hotControl;
    if (hot == 0)
        return GetEventType(event);
    const int32_t type = (int32_t)event.type;
    switch (type)
    {
        case kMouseDown:
        case kMouseUp:
        case kMouseMove:
        case kMouseDrag:
            if (enabled == 0)
                return kIgnore;
            // The hot control keeps getting mouse events outside the clip, so a drag that leaves
            // the area can still end with its mouse-up.
            if (IsMouseInsideGUIClip(*this) || controlID == hot)
                return type;
            return kIgnore;
        case kKeyDown:
        case kKeyUp:
        case kScrollWheel:
            if (enabled == 0)
                return kIgnore;
            // Keys also reach the control with keyboard focus when the mouse is elsewhere.
            if (IsMouseInsideGUIClip(*this) || controlID == hot || controlID == keyboardControl)
                return type;
            return kIgnore;
        default:
            return type;
    }
}

// --- Tab ---

int32_t GUIState::CycleKeyboardFocus(const std::vector<ObjectGUIState*>& states, bool forward)
{
    const int32_t count = (int32_t)states.size();
    int32_t focused = -1;
    for (int32_t i = 0; i < count; ++i)
    {
        if (states[i]->hasKeyboardFocus)
        {
            focused = i;
            break;
        }
    }
    if (forward)
    {
        // The neighbour inside the same state comes first; other states are tried only when the
        // focused control was the last focusable one in its own.
        if (focused >= 0 && states[focused]->nextID != -1)
            return states[focused]->nextID;
        for (int32_t step = 1; step <= count; ++step)
        {
            // From the state after the focused one round to it; from the first without one.
            const int32_t index = focused >= 0 ? (focused + step) % count : step - 1;
            if (states[index]->firstID != -1)
                return states[index]->firstID;
        }
        return 0;
    }
    if (focused >= 0 && states[focused]->previousID != -1)
        return states[focused]->previousID;
    // Walks backwards and wraps round. With three states and focus in index 1 the order is 0, 2,
    // 1; without focus it is 2, 1, 0. The focused state comes last, so a single state cycles
    // within itself.
    for (int32_t step = 1; step <= count; ++step)
    {
        const int32_t index = focused >= 0 ? (focused - step + count) % count : count - step;
        if (states[index]->lastID != -1)
            return states[index]->lastID;
    }
    return 0;
}

// --- Native controls ---

void GUIState::DoLabel(const Rectf& rect, const GUIContent& content, const GUIStyle& style)
{
    InputEvent& event = *m_Event;
    // A label asks for no control ID, so adding or removing one does not shift the matching of the
    // controls after it.
    if (event.type != kRepaint)
        return;
    DrawGUIStyle(*this, style, rect, content, false, false, false, false);
    const UTF16String* tooltip = GetGUIContentTooltip(content);
    if (tooltip != nullptr && MouseInRect(event, rect) && MouseInRect(event, GetGUIClipVisibleRect(*this)))
        SetMouseTooltip(*tooltip);
}

bool GUIState::DoButton(const Rectf& rect, const GUIContent& content, const GUIStyle& style)
{
    // Asked for on every event, before the switch, so that the cursor advances alike in each pass.
    const int32_t id = GetControlID(kGUIButtonHint, kGUIFocusNative, rect);
    InputEvent& event = *m_Event;
    switch (GetTypeForControl(event, id))
    {
        case kMouseDown:
            if (MouseInRect(event, rect))
            {
                SetHotControl(id);
                event.type = kUsed;
            }
            return false;
        case kMouseUp:
            // The click belongs to the button that took the press. The hot control is cleared even
            // when the release lies outside the rect, but only a release inside counts as a click.
            if (GetHotControl() != id)
                return false;
            SetHotControl(0);
            event.type = kUsed;
            if (!MouseInRect(event, rect))
                return false;
            changed = 1;
            return true;
        case kMouseDrag:
            if (GetHotControl() == id)
                event.type = kUsed;
            return false;
        case kKeyDown:
            // Character 32 is the space, which presses the button that has keyboard focus.
            if (event.character == 32 && keyboardControl == id)
            {
                event.type = kUsed;
                changed = 1;
                return true;
            }
            return false;
        case kRepaint:
            DrawGUIStyleForControl(*this, style, rect, content, id, false);
            return false;
        default:
            return false;
    }
}

// Works like DoButton, but the caller supplies the ID and keeps the value: the result is the new
// state and must be passed in again next time.
bool GUIState::DoToggle(const Rectf& rect, int32_t id, bool value, const GUIContent& content, const GUIStyle& style)
{
    InputEvent& event = *m_Event;
    switch (GetTypeForControl(event, id))
    {
        case kMouseDown:
            if (MouseInRect(event, rect))
            {
                SetHotControl(id);
                event.type = kUsed;
            }
            break;
        case kMouseUp:
            if (GetHotControl() != id)
                break;
            SetHotControl(0);
            event.type = kUsed;
            if (MouseInRect(event, rect))
            {
                changed = 1;
                value = !value;
            }
            break;
        case kMouseDrag:
            if (GetHotControl() == id)
                event.type = kUsed;
            break;
        case kKeyDown:
            if (event.character == 32 && keyboardControl == id)
            {
                event.type = kUsed;
                changed = 1;
                value = !value;
            }
            break;
        case kRepaint:
            DrawGUIStyleForControl(*this, style, rect, content, id, value);
            break;
        default:
            break;
    }
    return value;
}

// --- The global state ---

GUIState& GetGUIState()
{
    // Dereferences without a test, so it may be called only between CreateGUIState and
    // DestroyGUIState; GetGUIStatePtr serves code that can run outside that span.
    return *s_GUIState;
}

GUIState* GetGUIStatePtr()
{
    return s_GUIState;
}

void CreateGUIState()
{
    if (s_GUIState == nullptr)
        s_GUIState = new GUIState();
}

void DestroyGUIState()
{
    delete s_GUIState;
    s_GUIState = nullptr;
}
