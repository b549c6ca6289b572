#include "Runtime/IMGUI/GUIPassLinks.h"

#include "Runtime/IMGUI/GUIState.h"

// Until the clip stack is part of the GUI state, every pass runs inside the top-level clip alone:
// (-10000, -10000, 40000, 40000) scrolled by (10000, 10000). Local coordinates are then the
// event's own, so beginning and ending a pass leave the event as it is.
void BeginGUIClipPass(GUIState&, InputEvent&)
{
}

void EndGUIClipPass(GUIState&, InputEvent&)
{
}

void ClearGUIClipStack(GUIState&)
{
}

bool IsMouseInsideGUIClip(const GUIState& state)
{
    const InputEvent& event = state.GetCurrentEvent();
    const Rectf topLevel(-10000.0f, -10000.0f, 40000.0f, 40000.0f);
    return topLevel.Contains(event.mousePosition.x, event.mousePosition.y);
}

Rectf GetGUIClipVisibleRect(const GUIState&)
{
    return Rectf(-10000.0f, -10000.0f, 40000.0f, 40000.0f);
}

// Style drawing belongs to the styles: with no style records in the tree yet nothing is drawn.
void DrawGUIStyle(const GUIStyle&, const Rectf&, const GUIContent&, bool, bool, bool, bool)
{
}

void DrawGUIStyleForControl(const GUIStyle&, const Rectf&, const GUIContent&, int32_t, bool)
{
}

const UTF16String* GetGUIContentTooltip(const GUIContent&)
{
    return nullptr;
}

// No window list exists before a script declares a window; the window calls have nothing to do
// without one.
bool GUIWindowsHaveModal(const GUIState&)
{
    return false;
}

void BeginGUIWindows(GUIState& state, bool, bool)
{
    if (state.windows == nullptr)
        state.GetControlIDs().hoverAllowed = true;
}

void EndGUIWindows(GUIState&, bool)
{
}

void RepaintGUIModalWindow(GUIState&)
{
}

ObjectGUIState* GetFocusedGUIWindowState(GUIState&)
{
    return nullptr;
}

void FocusGUIWindow(GUIState&, int32_t)
{
}

int32_t GetCurrentGUIWindowID(const GUIState&)
{
    return -1;
}

void ReleaseGUIWindowReferences(GUIWindowList&)
{
}

void DestroyGUIWindowList(GUIWindowList*)
{
}

namespace
{
GetTextFieldInputFunction* s_GetTextFieldInput = nullptr;
SetTextFieldInputFunction* s_SetTextFieldInput = nullptr;
} // namespace

void SetGUITextFieldInputAccessors(GetTextFieldInputFunction* get, SetTextFieldInputFunction* set)
{
    s_GetTextFieldInput = get;
    s_SetTextFieldInput = set;
}

bool GetGUITextFieldInput()
{
    return s_GetTextFieldInput != nullptr && s_GetTextFieldInput();
}

void SetGUITextFieldInput(bool input)
{
    if (s_SetTextFieldInput != nullptr)
        s_SetTextFieldInput(input);
}
