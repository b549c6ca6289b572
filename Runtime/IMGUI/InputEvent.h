#pragma once
// One keyboard, mouse or GUI event on its way from the platform shell to the immediate-mode GUI.
// The GUI manager queues copies; script-side Event objects wrap one.
#include <cstdint>
#include <string>

#include "Runtime/Math/Vector2f.h"

enum InputEventType : uint32_t
{
    kMouseDown = 0,
    kMouseUp = 1,
    kMouseMove = 2,
    kMouseDrag = 3,
    kKeyDown = 4,
    kKeyUp = 5,
    kScrollWheel = 6,
    kRepaint = 7,
    kLayout = 8,
    kDragUpdated = 9,
    kDragPerform = 10,
    kIgnore = 11,
    kUsed = 12,
    kValidateCommand = 13,
    kExecuteCommand = 14,
};

enum EventModifiers : int32_t
{
    kModifierNone = 0,
    kModifierShift = 1 << 0,
    kModifierControl = 1 << 1,
    kModifierAlt = 1 << 2,
    kModifierCommand = 1 << 3,
    kModifierNumeric = 1 << 4, // a keypad key
    kModifierCapsLock = 1 << 5,
    kModifierFunctionKey = 1 << 6,
};

struct InputEvent
{
    uint32_t type;          // an InputEventType
    Vector2f mousePosition; // in the coordinates the shell fills in
    Vector2f delta;         // pointer movement, or the scroll amounts of kScrollWheel
    int32_t button;         // mouse button as the platform numbers it
    int32_t modifiers;      // EventModifiers bits
    float pressure;
    int32_t clickCount;
    uint16_t character;     // one UTF-16 code unit, 0 for none
    uint16_t keyCode;       // a KeyCode, 0 for none
    char* commandName;      // owned; only command events carry one

    InputEvent();
    InputEvent(const InputEvent& other);
    InputEvent(InputEvent&& other) noexcept;
    InputEvent& operator=(const InputEvent& other);
    InputEvent& operator=(InputEvent&& other) noexcept;
    ~InputEvent();

    // A validate (execute false) or execute command event carrying a copy of name.
    static InputEvent CommandStringEvent(const std::string& name, bool execute);

    // Writes the description to the console.
    void Debug() const;
    // The description Debug prints.
    std::string DebugString() const;

private:
    void SetCommandName(const char* name);
};

// The name the description prints for an event type: "kMouseDown" ... "kUsed", the command
// events' names, and the decimal number for any other value.
std::string InputEventTypeName(uint32_t type);
