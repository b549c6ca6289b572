/*
 * Forwards calls to the clip stack in the GUI state, to a style's Draw, or to the state's window
 * list, and holds two function pointers for the text-field flag. The window list may be null, so
 * the calls that take the whole state test it first and answer with a neutral value or do nothing.
 * Begin and end calls, for clips and for windows, are meant to bracket the same pass.
 */
#include "Runtime/IMGUI/GUIPassLinks.h"

#include "Runtime/IMGUI/GUIState.h"
#include "Runtime/IMGUI/GUIStyle.h"
#include "Runtime/IMGUI/GUIWindows.h"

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
    // The result points into the content itself, so it lasts no longer than the content does; a
    // caller that keeps the text must copy it, as SetMouseTooltip does.
    return content.tooltip.length > 0 ? &content.tooltip : nullptr;
}

// No window list exists before a script declares a window; the window calls have nothing to do
// without one.
bool GUIWindowsHaveModal(const GUIState& state)
{
    return state.windows != nullptr && state.windows->GetModalWindow() != nullptr;
}

void BeginGUIWindows(GUIState& state, bool setupClipping, bool ignoreModal)
{
    // The hover flag is shared by all passes and GUIStyle::Draw shows no hover look while it is
    // false. With no window list to decide it, it is put back to true here.
    if (state.windows == nullptr)
        state.GetControlIDs().hoverAllowed = true;
    else
        state.windows->BeginWindows(state, setupClipping, ignoreModal);
}

void EndGUIWindows(GUIState& state, bool ignoreModal)
{
    if (state.windows != nullptr)
        state.windows->EndWindows(state, ignoreModal);
}

void RepaintGUIModalWindow(GUIState& state)
{
    if (state.windows != nullptr)
        state.windows->RepaintModalWindow(state);
}

ObjectGUIState* GetFocusedGUIWindowState(GUIState& state)
{
    GUIWindow* window = state.windows != nullptr ? state.windows->GetFocusedWindow() : nullptr;
    return window != nullptr ? &window->objectState : nullptr;
}

void FocusGUIWindow(GUIState& state, int32_t windowID)
{
    // FocusControl passes -1 here for a control outside windows; that value goes on to the list
    // unchanged.
    if (state.windows != nullptr)
        state.windows->FocusWindow(windowID);
}

int32_t GetCurrentGUIWindowID(const GUIState& state)
{
    GUIWindow* window = state.windows != nullptr ? state.windows->GetCurrentWindow() : nullptr;
    // GetControlIDImpl stores this value with a control name, so -1 also marks a named control
    // that belongs to no window.
    return window != nullptr ? window->id : -1;
}

void ReleaseGUIWindowReferences(GUIWindowList& windows)
{
    windows.ReleaseReferences();
}

void DestroyGUIWindowList(GUIWindowList* windows)
{
    delete windows;
}

namespace
{
// Both stay null until installed; until then the flag reads as false and setting it does nothing.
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
