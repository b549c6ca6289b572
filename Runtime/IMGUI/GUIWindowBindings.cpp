/*
 * Connects the managed GUI class to the native window list through thin functions that fetch the
 * GUI state anew on every call that needs it. Declaring a window creates the list on demand, while
 * dragging, ordering and focusing work on a list that already exists. The table near the end pairs
 * managed method names with these functions, and RegisterGUIWindowBindings hands it over, which
 * has to happen before scripts can reach them.
 */
#include "Runtime/IMGUI/GUIWindowBindings.h"

#include <mono/metadata/object.h>

#include "Runtime/Foundation/LogAssert.h"
#include "Runtime/IMGUI/GUIPassLinks.h"
#include "Runtime/IMGUI/GUIState.h"
#include "Runtime/IMGUI/GUIWindows.h"
#include "Runtime/Mono/InternalCallRegistration.h"
#include "Runtime/Mono/InternalCallStructResult.h"

namespace
{
// Before engine start and after shutdown there is no GUI state: declarations return their rect.
Rectf GUI_INTERNAL_CALL_DoWindow(int32_t id, const Rectf* clientRect, MonoObject* function, MonoObject* title,
                                 MonoObject* style, MonoObject* skin, MonoBoolean forceRect)
{
    GUIState* state = GetGUIStatePtr();
    if (state == nullptr)
        return *clientRect;
    return GetOrCreateGUIWindowList(*state).DoWindow(*state, id, *clientRect, function, title, style, skin,
                                                     forceRect != 0, false);
}

// Takes the same path as an ordinary declaration, but with forceRect fixed to true and the last
// argument asking for the single modal slot. If another window holds that slot, DoWindow logs an
// error.
Rectf GUI_INTERNAL_CALL_DoModalWindow(int32_t id, const Rectf* clientRect, MonoObject* function, MonoObject* title,
                                      MonoObject* style, MonoObject* skin)
{
    GUIState* state = GetGUIStatePtr();
    if (state == nullptr)
        return *clientRect;
    return GetOrCreateGUIWindowList(*state).DoWindow(*state, id, *clientRect, function, title, style, skin, true,
                                                     true);
}

void GUI_INTERNAL_CALL_DragWindow(const Rectf* rect)
{
    GUIState* state = GetGUIStatePtr();
    if (state == nullptr)
        return;
    // A list appears with the first declaration, so without one no window callback can be running.
    // If a list exists but is not running a window, DragWindow itself logs the same message.
    if (state->windows != nullptr)
        state->windows->DragWindow(*state, *rect);
    else
        ErrorString("Dragwindow can only be called within a window callback");
}

// Returns null both without a GUI state and before the first window is declared, so callers need
// one test for the two cases. It never creates a list.
GUIWindowList* CurrentWindowList()
{
    GUIState* state = GetGUIStatePtr();
    return state != nullptr ? state->windows : nullptr;
}

void GUI_BringWindowToFront(int32_t id)
{
    if (GUIWindowList* windows = CurrentWindowList())
        windows->BringWindowToFront(id);
}

void GUI_BringWindowToBack(int32_t id)
{
    if (GUIWindowList* windows = CurrentWindowList())
        windows->BringWindowToBack(id);
}

void GUI_FocusWindow(int32_t id)
{
    if (GUIWindowList* windows = CurrentWindowList())
        windows->FocusWindow(id);
}

void GUI_UnfocusWindow()
{
    // The id -1 stands for no focus in GetFocusedWindow. While a modal window with another id is
    // shown, FocusWindow ignores this request and the focus stays.
    GUI_FocusWindow(-1);
}

void GUI_Internal_BeginWindows()
{
    if (GUIState* state = GetGUIStatePtr())
        BeginGUIWindows(*state, false, true);
}

void GUI_Internal_EndWindows()
{
    if (GUIState* state = GetGUIStatePtr())
        EndGUIWindows(*state, true);
}

void GUI_InternalRepaintEditorWindow()
{
}

// The name serves twice: FocusWindow yields the string "KavraEngine.GUI::FocusWindow" and the
// address of GUI_FocusWindow. Renaming a function therefore also changes the managed name it is
// bound to.
#define KAVRA_WINDOW_CALL(name) {"KavraEngine.GUI::" #name, (const void*)&GUI_##name}

// The two calls that return a Rectf have a second row ending in _Out, bound through the struct
// result wrapper, so a signature change must suit both rows.
const InternalCallEntry kGUIWindowBindings[] = {
    KAVRA_WINDOW_CALL(INTERNAL_CALL_DoWindow),
    {"KavraEngine.GUI::INTERNAL_CALL_DoWindow_Out", KAVRA_STRUCT_RESULT_CALL(GUI_INTERNAL_CALL_DoWindow)},
    KAVRA_WINDOW_CALL(INTERNAL_CALL_DoModalWindow),
    {"KavraEngine.GUI::INTERNAL_CALL_DoModalWindow_Out", KAVRA_STRUCT_RESULT_CALL(GUI_INTERNAL_CALL_DoModalWindow)},
    KAVRA_WINDOW_CALL(INTERNAL_CALL_DragWindow),
    KAVRA_WINDOW_CALL(BringWindowToFront),
    KAVRA_WINDOW_CALL(BringWindowToBack),
    KAVRA_WINDOW_CALL(FocusWindow),
    KAVRA_WINDOW_CALL(UnfocusWindow),
    KAVRA_WINDOW_CALL(Internal_BeginWindows),
    KAVRA_WINDOW_CALL(Internal_EndWindows),
    KAVRA_WINDOW_CALL(InternalRepaintEditorWindow),
};
} // namespace

void RegisterGUIWindowBindings()
{
    RegisterInternalCallTable(kGUIWindowBindings, int(sizeof(kGUIWindowBindings) / sizeof(kGUIWindowBindings[0])));
}

#undef KAVRA_WINDOW_CALL
