#pragma once
// The one place where the GUI manager and the GUI state reach the clip stack, style drawing and GUI
// windows, and the input manager's text-field flag. Each call here says what the caller needs; the
// subsystem that owns the service answers it.
#include <cstdint>

#include "Runtime/Math/Rectf.h"

class GUIContent;
class GUIState;
class GUIStyle;
class GUIWindowList;
class UTF16String;
struct InputEvent;
struct ObjectGUIState;

// --- Clip stack (around every script pass) ---
void BeginGUIClipPass(GUIState& state, InputEvent& event);
void EndGUIClipPass(GUIState& state, InputEvent& event);
// After an exception: no balance check.
void ClearGUIClipStack(GUIState& state);
// Whether the mouse is inside the innermost clip, and its visible rect in local coordinates.
bool IsMouseInsideGUIClip(const GUIState& state);
Rectf GetGUIClipVisibleRect(const GUIState& state);

// --- Styles ---
void DrawGUIStyle(GUIState& state, const GUIStyle& style, const Rectf& rect, const GUIContent& content, bool isHover, bool isActive,
                  bool on, bool hasKeyboardFocus);
// Hover, active and focus taken from the control's ID.
void DrawGUIStyleForControl(GUIState& state, const GUIStyle& style, const Rectf& rect, const GUIContent& content, int32_t controlID,
                            bool on);
// Null when the content has none.
const UTF16String* GetGUIContentTooltip(const GUIContent& content);

// --- Windows (the state's window list; none while no window was declared) ---
bool GUIWindowsHaveModal(const GUIState& state);
void BeginGUIWindows(GUIState& state, bool setupClipping, bool ignoreModal);
void EndGUIWindows(GUIState& state, bool ignoreModal);
void RepaintGUIModalWindow(GUIState& state);
// The object state of the window with keyboard focus, or null.
ObjectGUIState* GetFocusedGUIWindowState(GUIState& state);
void FocusGUIWindow(GUIState& state, int32_t windowID);
// The ID of the window whose function is running, -1 outside windows.
int32_t GetCurrentGUIWindowID(const GUIState& state);
// Drops the managed references the windows hold until they are declared again.
void ReleaseGUIWindowReferences(GUIWindowList& windows);
void DestroyGUIWindowList(GUIWindowList* windows);

// --- The input manager's text-field flag (installed by the input module) ---
typedef bool GetTextFieldInputFunction();
typedef void SetTextFieldInputFunction(bool input);
void SetGUITextFieldInputAccessors(GetTextFieldInputFunction* get, SetTextFieldInputFunction* set);
bool GetGUITextFieldInput();
void SetGUITextFieldInput(bool input);
