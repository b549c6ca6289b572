#include "Runtime/IMGUI/GUIBindings.h"

#include <mono/metadata/object.h>

#include "Runtime/IMGUI/GUIManager.h"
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

// --- GUISettings ---

float GUISettings_Internal_GetCursorFlashSpeed()
{
    return 60.0f / (float)GetCaretBlinkTime();
}

// --- Event: the first field of a managed Event points at its native record ---

InputEvent* NativeEvent(MonoObject* self)
{
    InputEvent* event = nullptr;
    if (self != nullptr)
        event = *reinterpret_cast<InputEvent**>(reinterpret_cast<char*>(self) + sizeof(MonoObject));
    if (event == nullptr)
        RaiseNullException();
    return event;
}

void SetNativeEvent(MonoObject* self, InputEvent* event)
{
    *reinterpret_cast<InputEvent**>(reinterpret_cast<char*>(self) + sizeof(MonoObject)) = event;
}

void Event_Init(MonoObject* self)
{
    SetNativeEvent(self, new InputEvent());
}
void Event_Cleanup(MonoObject* self)
{
    InputEvent* event = *reinterpret_cast<InputEvent**>(reinterpret_cast<char*>(self) + sizeof(MonoObject));
    SetNativeEvent(self, nullptr);
    delete event;
}
int32_t Event_get_rawType(MonoObject* self)
{
    return (int32_t)NativeEvent(self)->type;
}
int32_t Event_get_type(MonoObject* self)
{
    InputEvent* event = NativeEvent(self);
    GUIState* state = State();
    return state != nullptr ? state->GetEventType(*event) : (int32_t)event->type;
}
void Event_set_type(MonoObject* self, int32_t type)
{
    NativeEvent(self)->type = (uint32_t)type;
}
int32_t Event_GetTypeForControl(MonoObject* self, int32_t controlID)
{
    InputEvent* event = NativeEvent(self);
    GUIState* state = State();
    return state != nullptr ? state->GetTypeForControl(*event, controlID) : (int32_t)event->type;
}
void Event_Internal_GetMousePosition(MonoObject* self, Vector2f* position)
{
    *position = NativeEvent(self)->mousePosition;
}
uint16_t Event_get_character(MonoObject* self)
{
    return NativeEvent(self)->character;
}
int32_t Event_get_modifiers(MonoObject* self)
{
    return NativeEvent(self)->modifiers;
}
void Event_Internal_SetNativeEvent(void* pointer)
{
    if (GUIState* state = State())
        state->SetCurrentEventPointer(static_cast<InputEvent*>(pointer));
}
void Event_Use(MonoObject* self)
{
    NativeEvent(self)->type = kUsed;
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
    KAVRA_GUI_CALL(GUISettings, Internal_GetCursorFlashSpeed),
    KAVRA_GUI_CALL(Event, Init),
    KAVRA_GUI_CALL(Event, Cleanup),
    KAVRA_GUI_CALL(Event, get_rawType),
    KAVRA_GUI_CALL(Event, get_type),
    KAVRA_GUI_CALL(Event, set_type),
    KAVRA_GUI_CALL(Event, GetTypeForControl),
    KAVRA_GUI_CALL(Event, Internal_GetMousePosition),
    KAVRA_GUI_CALL(Event, get_character),
    KAVRA_GUI_CALL(Event, get_modifiers),
    KAVRA_GUI_CALL(Event, Internal_SetNativeEvent),
    KAVRA_GUI_CALL(Event, Use),
};
} // namespace

void RegisterGUIBindings()
{
    RegisterInternalCallTable(kGUIBindings, int(sizeof(kGUIBindings) / sizeof(kGUIBindings[0])));
}
