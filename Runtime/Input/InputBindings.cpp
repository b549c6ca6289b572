// KavraEngine.Input, Touch, Gyroscope, LocationService and Compass: the input manager's state for
// scripts. The desktop player has no gyroscope, compass, location service, accelerometer or touch
// screen: those calls give neutral values. Before the input manager is loaded every query reads
// as nothing pressed.
#include <mono/metadata/object.h>

#include <cstdio>
#include <string>
#include <vector>

#include "Runtime/Foundation/LogAssert.h"
#include "Runtime/Input/InputManager.h"
#include "Runtime/Input/KeyCode.h"
#include "Runtime/Input/TouchSlotTracker.h"
#include "Runtime/Math/Quaternionf.h"
#include "Runtime/Math/Vector3f.h"
#include "Runtime/Mono/InternalCallRegistration.h"
#include "Runtime/Mono/InternalCallStructResult.h"
#include "Runtime/Mono/ManagedWrapper.h"
#include "Runtime/Mono/ScriptingUtility.h"
#include "Runtime/Objects/ScriptingCallHost.h"

namespace
{
// The managed Touch, field for field.
struct ManagedTouch
{
    // The field order must stay that of the managed struct, because the whole block is returned by
    // value. Input_GetTouch fills it by field name, so the order inside the engine's own Touch
    // does not matter.
    int32_t fingerId;
    Vector2f position;
    Vector2f rawPosition;
    Vector2f positionDelta;
    float timeDelta;
    int32_t tapCount;
    int32_t phase;
};

// Return type of Input_GetAccelerationEvent, which raises before it would fill one in.
struct ManagedAccelerationEvent
{
    Vector3f acceleration;
    float timeDelta;
};

// Returned by value from LocationService_get_lastData, with every field zero.
struct ManagedLocationInfo
{
    double timestamp;
    float latitude;
    float longitude;
    float altitude;
    float horizontalAccuracy;
    float verticalAccuracy;
};

// Chooses between the held state of a key and its release and press edges, which last until
// InputEndFrame.
enum KeyQuery
{
    kQueryHeld,
    kQueryUp,
    kQueryDown,
};

// Common last step of KeyByCode and KeyByName, which have already turned away code 0, so the code
// here stands for a real request. kQueryHeld takes the default branch, so the switch returns on
// every path.
bool QueryKey(int32_t code, KeyQuery query)
{
    InputManager* input = GetInputManagerPtr();
    if (input == nullptr)
        return false;
    switch (query)
    {
    case kQueryUp:
        return input->GetKeyUp(code);
    case kQueryDown:
        return input->GetKeyDown(code);
    default:
        return input->GetKey(code);
    }
}

// Code 0 quietly answers false, while a negative code or one from kKeyCount up raises. Both checks
// come before the manager is looked up, so a bad code raises even when no manager is loaded.
MonoBoolean KeyByCode(int32_t code, KeyQuery query)
{
    if (code == 0)
        return 0;
    if (code < 0 || code >= InputManager::kKeyCount)
        RaiseKavraException("Invalid KeyCode enum.");
    return QueryKey(code, query) ? 1 : 0;
}

// Turns the name into a code and then asks the same question as KeyByCode. A 0 from StringToKey
// marks an unknown name, which raises here, whereas code 0 passed as a number only answers false.
MonoBoolean KeyByName(MonoString* name, KeyQuery query)
{
    // The message is formatted before the raise: no string may live across it.
    char message[512];
    bool unknown = false;
    bool result = false;
    {
        // The closing brace of this block destroys the text; only the plain buffer and the two
        // flags carry the outcome past it.
        const std::string text = ScriptingStringRefToStdString(name);
        const int32_t code = StringToKey(text);
        if (code == 0)
        {
            // snprintf cuts a long name to fit the buffer and still terminates it.
            snprintf(message, sizeof(message), "Input Key named: %s is unknown", text.c_str());
            unknown = true;
        }
        else
            result = QueryKey(code, query);
    }
    // The message goes through "%s" because it contains the script's own text: a percent sign in
    // the key name must not be read as a format directive.
    if (unknown)
        RaiseKavraException("%s", message);
    return result ? 1 : 0;
}

// --- Touch ---

MonoObject* Touch_Internal_GetPtr(void* nativePointer)
{
    if (nativePointer == nullptr)
        return nullptr;
    // Only a live engine object gets a wrapper; any other address answers null.
    dynamic_array<Object*> objects(kMemTempAlloc);
    // Only addresses are compared, so nativePointer is not read through unless it matches a listed
    // object. Each call gathers and walks the whole list, so the cost grows with the number of
    // objects.
    Object::FindObjectsOfType(ClassID_Object, &objects, false);
    for (Object* object : objects)
    {
        if (object == nativePointer)
            return GetOrCreateScriptingWrapper(object);
    }
    return nullptr;
}

// --- Gyroscope, location, compass: none on this player ---

Vector3f Gyroscope_rotationRate_Internal(int32_t)
{
    // The index argument is unnamed and unused, here and in the other gyroscope calls, so every
    // gyroscope number gives the same answer.
    return Vector3f(0.0f, 0.0f, 0.0f);
}
Vector3f Gyroscope_rotationRateUnbiased_Internal(int32_t)
{
    return Vector3f(0.0f, 0.0f, 0.0f);
}
Vector3f Gyroscope_gravity_Internal(int32_t)
{
    return Vector3f(0.0f, 0.0f, 0.0f);
}
Vector3f Gyroscope_userAcceleration_Internal(int32_t)
{
    return Vector3f(0.0f, 0.0f, 0.0f);
}
Quaternionf Gyroscope_attitude_Internal(int32_t)
{
    // The identity rotation has w = 1. Four zeros would not be a rotation, and a script that
    // combined its own orientation with them would lose it.
    return Quaternionf(0.0f, 0.0f, 0.0f, 1.0f);
}
MonoBoolean Gyroscope_getEnabled_Internal(int32_t)
{
    return 0;
}
// The request is dropped, so getEnabled_Internal still answers 0 after a script turns the
// gyroscope on. The update interval and the compass switch behave the same way.
void Gyroscope_setEnabled_Internal(int32_t, MonoBoolean)
{
}
float Gyroscope_getUpdateInterval_Internal(int32_t)
{
    return 0.0f;
}
void Gyroscope_setUpdateInterval_Internal(int32_t, float)
{
}

MonoBoolean LocationService_get_isEnabledByUser(MonoObject*)
{
    // This reads true while the status below stays 0, so a script cannot tell from this call alone
    // whether positions will arrive.
    return 1;
}
int32_t LocationService_get_status(MonoObject*)
{
    return 0;
}
ManagedLocationInfo LocationService_get_lastData(MonoObject*)
{
    // Each query logs this line and then gives an all-zero record instead of raising, so a script
    // that polls it logs on every poll.
    ConsolePrintf("Location service updates are not enabled. Check Handheld.locationServiceStatus before querying "
                  "last location.\n");
    return ManagedLocationInfo{};
}
// Nothing is started and both arguments are ignored; get_status reads 0 before and after.
void LocationService_Start(MonoObject*, float, float)
{
}
void LocationService_Stop(MonoObject*)
{
}

float Compass_get_magneticHeading(MonoObject*)
{
    return 0.0f;
}
float Compass_get_trueHeading(MonoObject*)
{
    return 0.0f;
}
Vector3f Compass_get_rawVector(MonoObject*)
{
    return Vector3f(0.0f, 0.0f, 0.0f);
}
double Compass_get_timestamp(MonoObject*)
{
    return 0.0;
}
MonoBoolean Compass_get_enabled(MonoObject*)
{
    return 0;
}
void Compass_set_enabled(MonoObject*, MonoBoolean)
{
}

// --- Input ---

int32_t Input_mainGyroIndex_Internal()
{
    return 0;
}

// The Int and String variants of the three key queries differ only in the constant they pass;
// range checks, name lookup and exceptions are all in KeyByCode and KeyByName.
MonoBoolean Input_GetKeyInt(int32_t code)
{
    return KeyByCode(code, kQueryHeld);
}
MonoBoolean Input_GetKeyString(MonoString* name)
{
    return KeyByName(name, kQueryHeld);
}
MonoBoolean Input_GetKeyUpInt(int32_t code)
{
    return KeyByCode(code, kQueryUp);
}
MonoBoolean Input_GetKeyUpString(MonoString* name)
{
    return KeyByName(name, kQueryUp);
}
MonoBoolean Input_GetKeyDownInt(int32_t code)
{
    return KeyByCode(code, kQueryDown);
}
MonoBoolean Input_GetKeyDownString(MonoString* name)
{
    return KeyByName(name, kQueryDown);
}

// An axis name that matches nothing reads 0 from the manager, unlike an unknown key name, which
// raises. Without a manager the name is not even converted.
float Input_GetAxis(MonoString* name)
{
    InputManager* input = GetInputManagerPtr();
    return input != nullptr ? input->GetAxis(ScriptingStringRefToStdString(name)) : 0.0f;
}
// Key axes answer -1, 0 or 1 here, without smoothing; mouse and joystick axes contribute the same
// value as in GetAxis.
float Input_GetAxisRaw(MonoString* name)
{
    InputManager* input = GetInputManagerPtr();
    return input != nullptr ? input->GetAxisRaw(ScriptingStringRefToStdString(name)) : 0.0f;
}
MonoBoolean Input_GetButton(MonoString* name)
{
    InputManager* input = GetInputManagerPtr();
    // The && binds tighter than ?:, so a missing manager gives 0 without the method being called.
    // The other yes-or-no calls rely on the same form.
    return input != nullptr && input->GetButton(ScriptingStringRefToStdString(name)) ? 1 : 0;
}

MonoBoolean Input_get_compensateSensors()
{
    return 0;
}
// The value is dropped, so the getter above goes on answering 0.
void Input_set_compensateSensors(MonoBoolean)
{
}
MonoBoolean Input_get_isGyroAvailable()
{
    return 0;
}

MonoBoolean Input_GetButtonDown(MonoString* name)
{
    InputManager* input = GetInputManagerPtr();
    return input != nullptr && input->GetButtonDown(ScriptingStringRefToStdString(name)) ? 1 : 0;
}
MonoBoolean Input_GetButtonUp(MonoString* name)
{
    InputManager* input = GetInputManagerPtr();
    return input != nullptr && input->GetButtonUp(ScriptingStringRefToStdString(name)) ? 1 : 0;
}

MonoArray* Input_GetJoystickNames()
{
    std::vector<std::string> names;
    // Without a hook from the platform the list stays empty, which is not treated as an error.
    if (GetInputPlatformHooks().getJoystickNames != nullptr)
        GetInputPlatformHooks().getJoystickNames(names);
    return CreateScriptingStringArray(names);
}

// Mouse buttons 0 to 6 only: a larger number would read a joystick button's code.
MonoBoolean Input_GetMouseButton(int32_t button)
{
    InputManager* input = GetInputManagerPtr();
    return input != nullptr && input->GetMouseButton(button) ? 1 : 0;
}
// The range check is in the manager: a button number outside it answers 0 rather than raising,
// unlike a bad key code.
MonoBoolean Input_GetMouseButtonDown(int32_t button)
{
    InputManager* input = GetInputManagerPtr();
    return input != nullptr && input->GetMouseButtonDown(button) ? 1 : 0;
}
MonoBoolean Input_GetMouseButtonUp(int32_t button)
{
    InputManager* input = GetInputManagerPtr();
    return input != nullptr && input->GetMouseButtonUp(button) ? 1 : 0;
}

// Goes through ResetInput and not straight to the manager, so that a reset hook set by the
// platform gets the call in place of ResetInputAxes.
void Input_ResetInputAxes()
{
    ResetInput();
}

Vector3f Input_get_mousePosition()
{
    InputManager* input = GetInputManagerPtr();
    if (input == nullptr)
        return Vector3f(0.0f, 0.0f, 0.0f);
    // The manager's position has two coordinates; the third exists only because the script side
    // takes a three-part vector.
    return Vector3f(input->GetMousePosition().x, input->GetMousePosition().y, 0.0f);
}
MonoBoolean Input_get_mousePresent()
{
    // Answered without asking the platform, so it does not show whether a mouse is really
    // attached.
    return 1;
}
MonoBoolean Input_get_simulateMouseWithTouches()
{
    InputManager* input = GetInputManagerPtr();
    return input != nullptr && input->GetSimulateMouseWithTouches() ? 1 : 0;
}
void Input_set_simulateMouseWithTouches(MonoBoolean simulate)
{
    if (InputManager* input = GetInputManagerPtr())
        input->SetSimulateMouseWithTouches(simulate != 0);
}
MonoBoolean Input_get_anyKey()
{
    InputManager* input = GetInputManagerPtr();
    return input != nullptr && input->GetAnyKey() ? 1 : 0;
}
MonoBoolean Input_get_anyKeyDown()
{
    InputManager* input = GetInputManagerPtr();
    return input != nullptr && input->GetAnyKeyDown() ? 1 : 0;
}
MonoString* Input_get_inputString()
{
    InputManager* input = GetInputManagerPtr();
    // AppendInputCharacter builds this text in UTF-8 and InputEndFrame empties it, so a script has
    // to read it every frame or lose characters.
    return CreateScriptingStringFromStdString(input != nullptr ? input->GetInputString() : std::string());
}
Vector3f Input_get_acceleration()
{
    return Vector3f(0.0f, 0.0f, 0.0f);
}
// Raises for every index, in line with an event count of 0. There is no return statement because
// control does not come back from the raise.
ManagedAccelerationEvent Input_GetAccelerationEvent(int32_t)
{
    // No accelerometer: there are no events to index.
    RaiseKavraException("Index out of bounds.");
}
int32_t Input_get_accelerationEventCount()
{
    return 0;
}

// With no hook there are no touches. Input_GetTouch uses this count as its upper bound, so every
// index is then out of range.
int32_t TouchCount()
{
    const InputPlatformHooks& hooks = GetInputPlatformHooks();
    return hooks.getTouchCount != nullptr ? hooks.getTouchCount() : 0;
}

ManagedTouch Input_GetTouch(int32_t index)
{
    // Valid indices run from 0 to the count minus 1: with two touches, index 2 raises. The count
    // is asked for anew on each call and can change from frame to frame, so scripts should not
    // keep it.
    if (index < 0 || index >= TouchCount())
        RaiseKavraException("Index out of bounds.");
    Touch touch;
    const InputPlatformHooks& hooks = GetInputPlatformHooks();
    // Count and fetch are separate hooks, so the fetch may be unset, or may fail for an index that
    // was counted. Both cases end here, before any field of touch is read.
    if (hooks.getTouch == nullptr || !hooks.getTouch(index, touch))
        RaiseKavraException("Internal error.");
    ManagedTouch result;
    result.fingerId = touch.id;
    result.position = touch.position;
    result.rawPosition = touch.rawPosition;
    result.positionDelta = touch.deltaPosition;
    result.timeDelta = touch.deltaTime;
    result.tapCount = touch.tapCount;
    result.phase = touch.phase;
    return result;
}
int32_t Input_get_touchCount()
{
    return TouchCount();
}

MonoBoolean Input_get_eatKeyPressOnTextFieldFocus()
{
    InputManager* input = GetInputManagerPtr();
    // This can read 1 after a script has set 0, because the manager's getter is also true while
    // the installed modal-window function reports a window.
    return input != nullptr && input->GetEatKeyPressOnTextFieldFocus() ? 1 : 0;
}
void Input_set_eatKeyPressOnTextFieldFocus(MonoBoolean eat)
{
    if (InputManager* input = GetInputManagerPtr())
        input->SetEatKeyPressOnTextFieldFocus(eat != 0);
}
MonoBoolean Input_get_multiTouchEnabled()
{
    const InputPlatformHooks& hooks = GetInputPlatformHooks();
    // Without a hook this reads as off and the setter below does nothing, so a value that was set
    // does not come back.
    return hooks.getMultiTouchEnabled != nullptr && hooks.getMultiTouchEnabled() ? 1 : 0;
}
void Input_set_multiTouchEnabled(MonoBoolean enabled)
{
    const InputPlatformHooks& hooks = GetInputPlatformHooks();
    if (hooks.setMultiTouchEnabled != nullptr)
        hooks.setMultiTouchEnabled(enabled != 0);
}
int32_t Input_get_deviceOrientation()
{
    return 0;
}
int32_t Input_get_imeCompositionMode()
{
    InputManager* input = GetInputManagerPtr();
    return input != nullptr ? input->GetIMECompositionMode() : 0;
}
// The manager keeps the number; GetEnableIMEComposition gives it its meaning.
void Input_set_imeCompositionMode(int32_t mode)
{
    if (InputManager* input = GetInputManagerPtr())
        input->SetIMECompositionMode(mode);
}
MonoString* Input_get_compositionString()
{
    InputManager* input = GetInputManagerPtr();
    return CreateScriptingStringFromStdString(input != nullptr ? input->GetCompositionString() : std::string());
}
MonoBoolean Input_get_imeIsSelected()
{
    InputManager* input = GetInputManagerPtr();
    return input != nullptr && input->GetIMEIsSelected() ? 1 : 0;
}
// The vector travels through a pointer. With no manager the getter still writes (0, 0), so the
// caller's variable does not keep an old value.
void Input_INTERNAL_get_compositionCursorPos(Vector2f* value)
{
    InputManager* input = GetInputManagerPtr();
    if (value != nullptr)
        *value = input != nullptr ? input->GetCompositionCursorPos() : Vector2f(0.0f, 0.0f);
}
// If the manager or the pointer is missing, the call changes nothing.
void Input_INTERNAL_set_compositionCursorPos(const Vector2f* value)
{
    InputManager* input = GetInputManagerPtr();
    if (input != nullptr && value != nullptr)
        input->SetCompositionCursorPos(*value);
}

// --- GUIUtility: the text-field flag lives in the input manager ---

MonoBoolean GUIUtility_get_textFieldInput()
{
    InputManager* input = GetInputManagerPtr();
    return input != nullptr && input->GetTextFieldInput() ? 1 : 0;
}
// While the composition mode is 0, this flag alone decides whether IME composition is enabled.
void GUIUtility_set_textFieldInput(MonoBoolean value)
{
    if (InputManager* input = GetInputManagerPtr())
        input->SetTextFieldInput(value != 0);
}

// Makes a table row from a class and a method: (Input, GetAxis) gives the name
// "KavraEngine.Input::GetAxis" and the address of Input_GetAxis. Renaming one of these functions
// therefore also changes the name it is registered under, which has to match the managed
// declaration.
#define KAVRA_INPUT_CALL(CLASS, NAME) {"KavraEngine." #CLASS "::" #NAME, (const void*)&CLASS##_##NAME}

// Some calls that return a struct are listed twice. The plain name points at the function itself;
// the _Out name, or INTERNAL_get_ for mousePosition and acceleration, wraps the same function in
// KAVRA_STRUCT_RESULT_CALL. Keep both rows on one function, or the two names would answer
// differently.
const InternalCallEntry kInputBindings[] = {
    KAVRA_INPUT_CALL(Touch, Internal_GetPtr),
    KAVRA_INPUT_CALL(Gyroscope, rotationRate_Internal),
    {"KavraEngine.Gyroscope::rotationRate_Internal_Out", KAVRA_STRUCT_RESULT_CALL(Gyroscope_rotationRate_Internal)},
    KAVRA_INPUT_CALL(Gyroscope, rotationRateUnbiased_Internal),
    {"KavraEngine.Gyroscope::rotationRateUnbiased_Internal_Out",
     KAVRA_STRUCT_RESULT_CALL(Gyroscope_rotationRateUnbiased_Internal)},
    KAVRA_INPUT_CALL(Gyroscope, gravity_Internal),
    {"KavraEngine.Gyroscope::gravity_Internal_Out", KAVRA_STRUCT_RESULT_CALL(Gyroscope_gravity_Internal)},
    KAVRA_INPUT_CALL(Gyroscope, userAcceleration_Internal),
    {"KavraEngine.Gyroscope::userAcceleration_Internal_Out",
     KAVRA_STRUCT_RESULT_CALL(Gyroscope_userAcceleration_Internal)},
    KAVRA_INPUT_CALL(Gyroscope, attitude_Internal),
    {"KavraEngine.Gyroscope::attitude_Internal_Out", KAVRA_STRUCT_RESULT_CALL(Gyroscope_attitude_Internal)},
    KAVRA_INPUT_CALL(Gyroscope, getEnabled_Internal),
    KAVRA_INPUT_CALL(Gyroscope, setEnabled_Internal),
    KAVRA_INPUT_CALL(Gyroscope, getUpdateInterval_Internal),
    KAVRA_INPUT_CALL(Gyroscope, setUpdateInterval_Internal),
    KAVRA_INPUT_CALL(LocationService, get_isEnabledByUser),
    KAVRA_INPUT_CALL(LocationService, get_status),
    KAVRA_INPUT_CALL(LocationService, get_lastData),
    KAVRA_INPUT_CALL(LocationService, Start),
    KAVRA_INPUT_CALL(LocationService, Stop),
    KAVRA_INPUT_CALL(Compass, get_magneticHeading),
    KAVRA_INPUT_CALL(Compass, get_trueHeading),
    KAVRA_INPUT_CALL(Compass, get_rawVector),
    KAVRA_INPUT_CALL(Compass, get_timestamp),
    KAVRA_INPUT_CALL(Compass, get_enabled),
    KAVRA_INPUT_CALL(Compass, set_enabled),
    KAVRA_INPUT_CALL(Input, mainGyroIndex_Internal),
    KAVRA_INPUT_CALL(Input, GetKeyInt),
    KAVRA_INPUT_CALL(Input, GetKeyString),
    KAVRA_INPUT_CALL(Input, GetKeyUpInt),
    KAVRA_INPUT_CALL(Input, GetKeyUpString),
    KAVRA_INPUT_CALL(Input, GetKeyDownInt),
    KAVRA_INPUT_CALL(Input, GetKeyDownString),
    KAVRA_INPUT_CALL(Input, GetAxis),
    KAVRA_INPUT_CALL(Input, GetAxisRaw),
    KAVRA_INPUT_CALL(Input, GetButton),
    KAVRA_INPUT_CALL(Input, get_compensateSensors),
    KAVRA_INPUT_CALL(Input, set_compensateSensors),
    KAVRA_INPUT_CALL(Input, get_isGyroAvailable),
    KAVRA_INPUT_CALL(Input, GetButtonDown),
    KAVRA_INPUT_CALL(Input, GetButtonUp),
    KAVRA_INPUT_CALL(Input, GetJoystickNames),
    KAVRA_INPUT_CALL(Input, GetMouseButton),
    KAVRA_INPUT_CALL(Input, GetMouseButtonDown),
    KAVRA_INPUT_CALL(Input, GetMouseButtonUp),
    KAVRA_INPUT_CALL(Input, ResetInputAxes),
    KAVRA_INPUT_CALL(Input, get_mousePosition),
    {"KavraEngine.Input::INTERNAL_get_mousePosition", KAVRA_STRUCT_RESULT_CALL(Input_get_mousePosition)},
    KAVRA_INPUT_CALL(Input, get_mousePresent),
    KAVRA_INPUT_CALL(Input, get_simulateMouseWithTouches),
    KAVRA_INPUT_CALL(Input, set_simulateMouseWithTouches),
    KAVRA_INPUT_CALL(Input, get_anyKey),
    KAVRA_INPUT_CALL(Input, get_anyKeyDown),
    KAVRA_INPUT_CALL(Input, get_inputString),
    KAVRA_INPUT_CALL(Input, get_acceleration),
    {"KavraEngine.Input::INTERNAL_get_acceleration", KAVRA_STRUCT_RESULT_CALL(Input_get_acceleration)},
    KAVRA_INPUT_CALL(Input, GetAccelerationEvent),
    {"KavraEngine.Input::GetAccelerationEvent_Out", KAVRA_STRUCT_RESULT_CALL(Input_GetAccelerationEvent)},
    KAVRA_INPUT_CALL(Input, get_accelerationEventCount),
    KAVRA_INPUT_CALL(Input, GetTouch),
    KAVRA_INPUT_CALL(Input, get_touchCount),
    KAVRA_INPUT_CALL(Input, get_eatKeyPressOnTextFieldFocus),
    KAVRA_INPUT_CALL(Input, set_eatKeyPressOnTextFieldFocus),
    KAVRA_INPUT_CALL(Input, get_multiTouchEnabled),
    KAVRA_INPUT_CALL(Input, set_multiTouchEnabled),
    KAVRA_INPUT_CALL(Input, get_deviceOrientation),
    KAVRA_INPUT_CALL(Input, get_imeCompositionMode),
    KAVRA_INPUT_CALL(Input, set_imeCompositionMode),
    KAVRA_INPUT_CALL(Input, get_compositionString),
    KAVRA_INPUT_CALL(Input, get_imeIsSelected),
    KAVRA_INPUT_CALL(Input, INTERNAL_get_compositionCursorPos),
    KAVRA_INPUT_CALL(Input, INTERNAL_set_compositionCursorPos),
};
// Adding or removing a row stops the build until the number is changed as well, which catches a
// row lost by accident. It does not check the names.
static_assert(sizeof(kInputBindings) / sizeof(kInputBindings[0]) == 72, "one entry per input call");

// These two rows are outside the count checked above and are registered as a second table.
const InternalCallEntry kGUIUtilityInputBindings[] = {
    KAVRA_INPUT_CALL(GUIUtility, get_textFieldInput),
    KAVRA_INPUT_CALL(GUIUtility, set_textFieldInput),
};
} // namespace

// Has to run before scripts first use one of these methods, because Mono finds an internal call by
// its registered name. The lengths come from sizeof and follow the tables.
void RegisterInputBindings()
{
    RegisterInternalCallTable(kInputBindings, int(sizeof(kInputBindings) / sizeof(kInputBindings[0])));
    RegisterInternalCallTable(kGUIUtilityInputBindings,
                              int(sizeof(kGUIUtilityInputBindings) / sizeof(kGUIUtilityInputBindings[0])));
}

#undef KAVRA_INPUT_CALL
