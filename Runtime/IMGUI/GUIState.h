#pragma once
// The one record every immediate-mode GUI call reads and writes while a script's GUI pass runs: the
// event, the colours, hot and keyboard control, depth, tooltips, control IDs and names. Main thread
// only.
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "Runtime/Foundation/DynamicArray.h"
#include "Runtime/IMGUI/GUIClipStack.h"
#include "Runtime/IMGUI/InputEvent.h"
#include "Runtime/Math/ColorRGBAf.h"
#include "Runtime/Math/Rectf.h"
#include "Runtime/Text/UTF16String.h"

class GUIContent;
class GUIStyle;
class GUIWindowList;

// How a control takes keyboard focus (the script API's FocusType).
enum GUIFocusType : int32_t
{
    kGUIFocusNative = 0,
    kGUIFocusKeyboard = 1, // the only focusable kind
    kGUIFocusPassive = 2,  // never focusable, never takes a pending control name
};

// Shared by every pass for the whole run.
struct GUIControlIDs
{
    int32_t nextID = 1;
    int32_t hotControl = 0;
    bool hoverAllowed = true;
};

// The controls one script (or window) asked for, in the order of its last passes, and its part of
// the Tab walk of the current event.
struct ObjectGUIState
{
    struct Entry
    {
        int32_t hash;
        int32_t id;
        bool focusable;
        Rectf rect;
    };

    int32_t tabState = 0;
    int32_t firstID = -1;
    int32_t lastID = -1;
    int32_t previousID = -1;
    int32_t nextID = -1;
    bool hasKeyboardFocus = false;
    dynamic_array<Entry> ids;
    int32_t cursor = 0;

    void ResetTabState();
};

struct GUINamedControl
{
    int32_t id;
    int32_t windowID; // -1 outside windows
};
// In name order: the first name of the focused control wins.
typedef std::map<std::string, GUINamedControl> GUINamedControls;

class GUIState
{
public:
    GUIState();
    ~GUIState();
    GUIState(const GUIState&) = delete;
    GUIState& operator=(const GUIState&) = delete;

    // Around one script or window pass.
    void BeginOnGUI(ObjectGUIState* objectState);
    void EndOnGUI();

    int32_t GetControlID(int32_t hint, int32_t focusType);
    int32_t GetControlID(int32_t hint, int32_t focusType, const Rectf& rect);
    int32_t GetPermanentControlID();

    int32_t GetHotControl() const { return m_IDs->hotControl; }
    void SetHotControl(int32_t id) { m_IDs->hotControl = id; }
    GUIControlIDs& GetControlIDs() { return *m_IDs; }

    void SetNextControlName(const std::string& name);
    std::string GetNameOfFocusedControl() const;
    void FocusControl(const std::string& name);

    void SetTooltip(const UTF16String* text);
    // Mouse tooltip, else keyboard tooltip, else null.
    const UTF16String* GetTooltip() const;
    const UTF16String* GetMouseTooltip() const { return m_MouseTooltip; }
    void SetMouseTooltip(const UTF16String& text);
    const UTF16String* GetKeyboardTooltip() const { return m_KeyboardTooltip; }
    void SetKeyboardTooltip(const UTF16String& text);

    // The event type as scripts see it, and as one control sees it.
    int32_t GetEventType(const InputEvent& event) const;
    int32_t GetTypeForControl(const InputEvent& event, int32_t controlID) const;

    // The focusable control after (forward) or before the focused one among the states, in
    // listener order; 0 for none.
    static int32_t CycleKeyboardFocus(const std::vector<ObjectGUIState*>& states, bool forward);

    // The native controls; they draw through the style on repaints.
    void DoLabel(const Rectf& rect, const GUIContent& content, const GUIStyle& style);
    bool DoButton(const Rectf& rect, const GUIContent& content, const GUIStyle& style);
    bool DoToggle(const Rectf& rect, int32_t controlID, bool value, const GUIContent& content, const GUIStyle& style);

    InputEvent& GetCurrentEvent() { return *m_Event; }
    const InputEvent& GetCurrentEvent() const { return *m_Event; }
    // The script API points the state at another event record; null goes back to the own one.
    void SetCurrentEventPointer(InputEvent* event) { m_Event = event != nullptr ? event : &m_OwnEvent; }

    int32_t keyboardControl = 0;
    GUINamedControls* namedControls = nullptr;
    GUIWindowList* windows = nullptr;
    ColorRGBAf color;
    ColorRGBAf backgroundColor;
    ColorRGBAf contentColor;
    int32_t enabled = 1;
    int32_t changed = 0;
    int32_t depth = 0;
    int32_t showKeyboardFocus = 1;
    ObjectGUIState* objectState = nullptr;
    GUIClipStack clipStack;
    int32_t mouseUsed = 0;
    int32_t guiDepth = 0;

private:
    int32_t GetControlIDImpl(int32_t hint, int32_t focusType, const Rectf* rect);

    std::string* m_NextControlName = nullptr;
    UTF16String* m_MouseTooltip = nullptr;
    UTF16String* m_KeyboardTooltip = nullptr;
    GUIControlIDs* m_IDs;
    InputEvent m_OwnEvent;
    InputEvent* m_Event;
};

// Made and freed with the GUI manager; null outside that span.
GUIState& GetGUIState();
GUIState* GetGUIStatePtr();
void CreateGUIState();
void DestroyGUIState();

// The button's control-ID hint.
constexpr int32_t kGUIButtonHint = 2001146706;
