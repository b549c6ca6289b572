#include "Runtime/IMGUI/GUIBindings.h"

#include <mono/metadata/object.h>

#include "Runtime/IMGUI/GUIState.h"
#include "Runtime/Mono/InternalCallRegistration.h"
#include "Runtime/Mono/ScriptingUtility.h"

namespace
{
// The GUI state exists from engine start; a call before it or after shutdown reads defaults.
GUIState* State()
{
    return GetGUIStatePtr();
}

// --- GUI ---

int32_t GUI_get_depth()
{
    GUIState* state = State();
    return state != nullptr ? state->depth : 0;
}
void GUI_set_depth(int32_t depth)
{
    if (GUIState* state = State())
        state->depth = depth;
}

// --- GUIUtility ---

int32_t GUIUtility_GetControlID(int32_t hint, int32_t focusType)
{
    GUIState* state = State();
    return state != nullptr ? state->GetControlID(hint, focusType) : 0;
}
int32_t GUIUtility_Internal_GetHotControl()
{
    GUIState* state = State();
    return state != nullptr ? state->GetHotControl() : 0;
}
void GUIUtility_Internal_SetHotControl(int32_t id)
{
    if (GUIState* state = State())
        state->SetHotControl(id);
}
int32_t GUIUtility_get_keyboardControl()
{
    GUIState* state = State();
    return state != nullptr ? state->keyboardControl : 0;
}
void GUIUtility_set_keyboardControl(int32_t id)
{
    if (GUIState* state = State())
        state->keyboardControl = id;
}

#define KAVRA_GUI_CALL(klass, name) {"KavraEngine." #klass "::" #name, (const void*)&klass##_##name}

const InternalCallEntry kGUIBindings[] = {
    KAVRA_GUI_CALL(GUI, get_depth),
    KAVRA_GUI_CALL(GUI, set_depth),
    KAVRA_GUI_CALL(GUIUtility, GetControlID),
    KAVRA_GUI_CALL(GUIUtility, Internal_GetHotControl),
    KAVRA_GUI_CALL(GUIUtility, Internal_SetHotControl),
    KAVRA_GUI_CALL(GUIUtility, get_keyboardControl),
    KAVRA_GUI_CALL(GUIUtility, set_keyboardControl),
};
} // namespace

void RegisterGUIBindings()
{
    RegisterInternalCallTable(kGUIBindings, int(sizeof(kGUIBindings) / sizeof(kGUIBindings[0])));
}
