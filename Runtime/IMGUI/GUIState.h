#pragma once
// The GUI state fields that style drawing reads and writes: colours, the enabled flag, hot and
// keyboard controls, tooltips, the clip stack and the event. The GUI manager's state record (with
// control IDs, focus and windows) takes this header's place; these fields keep their names there.
#include <cstdint>

#include "Runtime/IMGUI/GUIClipStack.h"
#include "Runtime/IMGUI/InputEvent.h"
#include "Runtime/Math/ColorRGBAf.h"
#include "Runtime/Text/UTF16String.h"

struct GUIControlIDs
{
    int32_t nextID = 1;
    int32_t hotControl = 0;
    bool hoverAllowed = true;
};

struct GUIState
{
    int32_t keyboardControl = 0;
    ColorRGBAf color = ColorRGBAf(1, 1, 1, 1);
    ColorRGBAf backgroundColor = ColorRGBAf(1, 1, 1, 1);
    ColorRGBAf contentColor = ColorRGBAf(1, 1, 1, 1);
    int32_t enabled = 1;
    int32_t showKeyboardFocus = 1;
    UTF16String* mouseTooltip = nullptr;    // owned
    UTF16String* keyboardTooltip = nullptr; // owned
    GUIClipStack clipStack;
    int32_t mouseUsed = 0;
    GUIControlIDs* ids = &m_OwnIDs;
    InputEvent* event = &m_OwnEvent;

    GUIState() = default;
    GUIState(const GUIState&) = delete;
    GUIState& operator=(const GUIState&) = delete;
    ~GUIState();

private:
    GUIControlIDs m_OwnIDs;
    InputEvent m_OwnEvent;
};

// The global state.
GUIState& GetGUIState();
