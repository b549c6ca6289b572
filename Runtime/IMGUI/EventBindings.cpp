// KavraEngine.Event: a managed wrapper whose first field points at a native InputEvent. Made ones
// are freed through Cleanup, from the finalizer thread too, so the release runs on the main thread;
// a GUI state still pointing at a freed event goes back to its own event first.
#include "Runtime/IMGUI/EventBindings.h"

#include <cstring>

#include <mono/metadata/object.h>

#include "Runtime/IMGUI/GUIState.h"
#include "Runtime/IMGUI/InputEvent.h"
#include "Runtime/Mono/InternalCallRegistration.h"
#include "Runtime/Mono/MainThreadReleaseQueue.h"
#include "Runtime/Mono/ScriptRecordBinding.h"
#include "Runtime/Mono/ScriptingUtility.h"

namespace
{
InputEvent* NativeEvent(MonoObject* self)
{
    InputEvent* event = static_cast<InputEvent*>(GetScriptRecordPointer(self));
    if (event == nullptr)
        RaiseNullException();
    return event;
}

void DestroyEvent(void* record)
{
    InputEvent* event = static_cast<InputEvent*>(record);
    if (GUIState* state = GetGUIStatePtr())
        if (&state->GetCurrentEvent() == event)
            state->SetCurrentEventPointer(nullptr);
    delete event;
}

void Event_Init(MonoObject* self)
{
    if (self == nullptr)
        RaiseNullException();
    if (GetScriptRecordPointer(self) == nullptr)
        SetScriptRecordPointer(self, new InputEvent());
}
void Event_InitPtr(MonoObject* self, void* pointer)
{
    if (self == nullptr)
        RaiseNullException();
    SetScriptRecordPointer(self, pointer);
}
void Event_InitCopy(MonoObject* self, MonoObject* other)
{
    const InputEvent* source = NativeEvent(other);
    if (self == nullptr)
        RaiseNullException();
    if (InputEvent* own = static_cast<InputEvent*>(GetScriptRecordPointer(self)))
        *own = *source;
    else
        SetScriptRecordPointer(self, new InputEvent(*source));
}
void Event_Cleanup(MonoObject* self)
{
    void* event = GetScriptRecordPointer(self);
    if (event == nullptr)
        return;
    SetScriptRecordPointer(self, nullptr);
    ReleaseOnMainThread(&DestroyEvent, event);
}

int32_t Event_get_rawType(MonoObject* self)
{
    return (int32_t)NativeEvent(self)->type;
}
int32_t Event_get_type(MonoObject* self)
{
    InputEvent* event = NativeEvent(self);
    GUIState* state = GetGUIStatePtr();
    return state != nullptr ? state->GetEventType(*event) : (int32_t)event->type;
}
void Event_set_type(MonoObject* self, int32_t type)
{
    NativeEvent(self)->type = (uint32_t)type;
}
int32_t Event_GetTypeForControl(MonoObject* self, int32_t controlID)
{
    InputEvent* event = NativeEvent(self);
    GUIState* state = GetGUIStatePtr();
    return state != nullptr ? state->GetTypeForControl(*event, controlID) : (int32_t)event->type;
}

void Event_INTERNAL_CALL_Internal_SetMousePosition(MonoObject* self, const Vector2f* value)
{
    NativeEvent(self)->mousePosition = *value;
}
void Event_Internal_GetMousePosition(MonoObject* self, Vector2f* value)
{
    *value = NativeEvent(self)->mousePosition;
}
void Event_INTERNAL_CALL_Internal_SetMouseDelta(MonoObject* self, const Vector2f* value)
{
    NativeEvent(self)->delta = *value;
}
void Event_Internal_GetMouseDelta(MonoObject* self, Vector2f* value)
{
    *value = NativeEvent(self)->delta;
}

#define KAVRA_EVENT_FIELD(type, field)                                                                                 \
    type Event_get_##field(MonoObject* self) { return NativeEvent(self)->field; }                                     \
    void Event_set_##field(MonoObject* self, type value) { NativeEvent(self)->field = value; }
KAVRA_EVENT_FIELD(int32_t, button)
KAVRA_EVENT_FIELD(int32_t, modifiers)
KAVRA_EVENT_FIELD(float, pressure)
KAVRA_EVENT_FIELD(int32_t, clickCount)
KAVRA_EVENT_FIELD(uint16_t, character)
#undef KAVRA_EVENT_FIELD
// A KeyCode is an int on the managed side; the record keeps 16 bits.
int32_t Event_get_keyCode(MonoObject* self)
{
    return NativeEvent(self)->keyCode;
}
void Event_set_keyCode(MonoObject* self, int32_t value)
{
    NativeEvent(self)->keyCode = (uint16_t)value;
}

MonoString* Event_get_commandName(MonoObject* self)
{
    const char* name = NativeEvent(self)->commandName;
    return CreateScriptingString(name != nullptr ? name : "");
}
void Event_set_commandName(MonoObject* self, MonoString* value)
{
    InputEvent* event = NativeEvent(self);
    const std::string name = value != nullptr ? ScriptingStringToUTF8(value) : std::string();
    // The record owns its copy (new[], what its copies and destructor expect).
    delete[] event->commandName;
    event->commandName = new char[name.size() + 1];
    std::memcpy(event->commandName, name.c_str(), name.size() + 1);
}

void Event_Internal_SetNativeEvent(void* pointer)
{
    if (GUIState* state = GetGUIStatePtr())
        state->SetCurrentEventPointer(static_cast<InputEvent*>(pointer));
}
void Event_Use(MonoObject* self)
{
    NativeEvent(self)->type = kUsed;
}

#define KAVRA_EVENT_CALL(name) {"KavraEngine.Event::" #name, (const void*)&Event_##name}
#define KAVRA_EVENT_PROPERTY(name) KAVRA_EVENT_CALL(get_##name), KAVRA_EVENT_CALL(set_##name)

const InternalCallEntry kEventBindings[] = {
    KAVRA_EVENT_CALL(Init),
    KAVRA_EVENT_CALL(InitPtr),
    KAVRA_EVENT_CALL(InitCopy),
    KAVRA_EVENT_CALL(Cleanup),
    KAVRA_EVENT_CALL(get_rawType),
    KAVRA_EVENT_PROPERTY(type),
    KAVRA_EVENT_CALL(GetTypeForControl),
    KAVRA_EVENT_CALL(INTERNAL_CALL_Internal_SetMousePosition),
    KAVRA_EVENT_CALL(Internal_GetMousePosition),
    KAVRA_EVENT_CALL(INTERNAL_CALL_Internal_SetMouseDelta),
    KAVRA_EVENT_CALL(Internal_GetMouseDelta),
    KAVRA_EVENT_PROPERTY(button),
    KAVRA_EVENT_PROPERTY(modifiers),
    KAVRA_EVENT_PROPERTY(pressure),
    KAVRA_EVENT_PROPERTY(clickCount),
    KAVRA_EVENT_PROPERTY(character),
    KAVRA_EVENT_PROPERTY(keyCode),
    KAVRA_EVENT_PROPERTY(commandName),
    KAVRA_EVENT_CALL(Internal_SetNativeEvent),
    KAVRA_EVENT_CALL(Use),
};
#undef KAVRA_EVENT_PROPERTY
#undef KAVRA_EVENT_CALL
} // namespace

void RegisterEventBindings()
{
    RegisterInternalCallTable(kEventBindings, int(sizeof(kEventBindings) / sizeof(kEventBindings[0])));
}
