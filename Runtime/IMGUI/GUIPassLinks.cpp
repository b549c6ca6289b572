#include "Runtime/IMGUI/GUIPassLinks.h"

#include "Runtime/IMGUI/GUIState.h"
#include "Runtime/IMGUI/GUIStyle.h"

void BeginGUIClipPass(GUIState& state, InputEvent& event)
{
    state.clipStack.BeginOnGUI(event);
}

void EndGUIClipPass(GUIState& state, InputEvent& event)
{
    state.clipStack.EndOnGUI(event);
}

void ClearGUIClipStack(GUIState& state)
{
    state.clipStack.Clear();
}

bool IsMouseInsideGUIClip(const GUIState& state)
{
    return state.clipStack.GetEnabled();
}

Rectf GetGUIClipVisibleRect(const GUIState& state)
{
    return state.clipStack.GetVisibleRect();
}

void DrawGUIStyle(GUIState& state, const GUIStyle& style, const Rectf& rect, const GUIContent& content, bool isHover,
                  bool isActive, bool on, bool hasKeyboardFocus)
{
    style.Draw(state, rect, content, isHover, isActive, on, hasKeyboardFocus);
}

void DrawGUIStyleForControl(GUIState& state, const GUIStyle& style, const Rectf& rect, const GUIContent& content,
                            int32_t controlID, bool on)
{
    style.Draw(state, rect, content, controlID, on);
}

const UTF16String* GetGUIContentTooltip(const GUIContent& content)
{
    return content.tooltip.length > 0 ? &content.tooltip : nullptr;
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
