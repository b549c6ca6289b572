/*
 * Gives an input event value semantics although it owns a heap string, and describes it as text.
 * Copying duplicates commandName, moving takes the pointer over and leaves null behind, and the
 * destructor frees it with delete[], so a command name must come from new char[]. Everything else
 * in the event is copied plainly. DebugString builds the description that Debug sends to the
 * console.
 */
#include "Runtime/IMGUI/InputEvent.h"

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "Runtime/Foundation/LogAssert.h"

namespace
{
// Indexed by the InputEventType value, so the order must match the enum: 15 names for 0 to 14.
const char* const kTypeNames[] = {
    "kMouseDown", "kMouseUp", "kMouseMove", "kMouseDrag", "kKeyDown", "kKeyUp", "kScrollWheel",
    "kRepaint", "kLayout", "kDragUpdated", "kDragPerform", "kIgnore", "kUsed",
    "kValidateCommand", "kExecuteCommand",
};

// Word i belongs to modifier bit i. Each word brings its own trailing space, so modifiers 5 (bits
// 0 and 2) prints "shift alt ".
const char* const kModifierWords[] = {"shift ", "ctrl ", "alt ", "cmd ", "num ", "capslock ", "fkey "};

// Null stays null, which is how an event without a command name copies. The extra byte carries the
// terminator along.
char* DuplicateName(const char* name)
{
    if (name == nullptr)
        return nullptr;
    const size_t length = std::strlen(name);
    char* copy = new char[length + 1];
    std::memcpy(copy, name, length + 1);
    return copy;
}

// The attribute has the compiler check the arguments from the third on against the format, which
// is the second.
void AppendFormat(std::string& text, const char* format, ...) __attribute__((format(printf, 2, 3)));
void AppendFormat(std::string& text, const char* format, ...)
{
    char buffer[256];
    va_list args;
    va_start(args, format);
    const int written = std::vsnprintf(buffer, sizeof(buffer), format, args);
    va_end(args);
    // vsnprintf returns the length the whole text would have had, not what fitted. A result of 300
    // therefore appends only the 255 characters stored, and a negative result (an error) appends
    // nothing.
    if (written > 0)
        text.append(buffer, std::min<size_t>(static_cast<size_t>(written), sizeof(buffer) - 1));
}
} // namespace

InputEvent::InputEvent()
    : type(kIgnore), mousePosition(0.0f, 0.0f), delta(0.0f, 0.0f), button(0), modifiers(0), pressure(0.0f),
      clickCount(0), character(0), keyCode(0), commandName(nullptr)
{
}

InputEvent::InputEvent(const InputEvent& other)
    : type(other.type), mousePosition(other.mousePosition), delta(other.delta), button(other.button),
      modifiers(other.modifiers), pressure(other.pressure), clickCount(other.clickCount),
      character(other.character), keyCode(other.keyCode), commandName(DuplicateName(other.commandName))
{
}

InputEvent::InputEvent(InputEvent&& other) noexcept
    : type(other.type), mousePosition(other.mousePosition), delta(other.delta), button(other.button),
      modifiers(other.modifiers), pressure(other.pressure), clickCount(other.clickCount),
      character(other.character), keyCode(other.keyCode), commandName(other.commandName)
{
    // Both destructors would otherwise free the same string.
    other.commandName = nullptr;
}

InputEvent& InputEvent::operator=(const InputEvent& other)
{
    if (this == &other)
        return *this;
    type = other.type;
    mousePosition = other.mousePosition;
    delta = other.delta;
    button = other.button;
    modifiers = other.modifiers;
    pressure = other.pressure;
    clickCount = other.clickCount;
    character = other.character;
    keyCode = other.keyCode;
    SetCommandName(other.commandName);
    return *this;
}

InputEvent& InputEvent::operator=(InputEvent&& other) noexcept
{
    // Without this test a self-move would free its own string and end with a null name.
    if (this == &other)
        return *this;
    type = other.type;
    mousePosition = other.mousePosition;
    delta = other.delta;
    button = other.button;
    modifiers = other.modifiers;
    pressure = other.pressure;
    clickCount = other.clickCount;
    character = other.character;
    keyCode = other.keyCode;
    delete[] commandName;
    commandName = other.commandName;
    other.commandName = nullptr;
    return *this;
}

InputEvent::~InputEvent()
{
    delete[] commandName;
}

void InputEvent::SetCommandName(const char* name)
{
    // Duplicate first: name may point into the string being replaced.
    char* copy = DuplicateName(name);
    delete[] commandName;
    commandName = copy;
}

InputEvent InputEvent::CommandStringEvent(const std::string& name, bool execute)
{
    InputEvent event;
    event.type = execute ? kExecuteCommand : kValidateCommand;
    // A new event has a null commandName, so there is nothing to free before this assignment.
    event.commandName = new char[name.size() + 1];
    std::memcpy(event.commandName, name.c_str(), name.size() + 1);
    return event;
}

std::string InputEventTypeName(uint32_t type)
{
    // The type is a plain uint32_t and may hold any value; 15 and above come back as digits, such
    // as "15".
    if (type < sizeof(kTypeNames) / sizeof(kTypeNames[0]))
        return kTypeNames[type];
    return std::to_string(type);
}

std::string InputEvent::DebugString() const
{
    std::string text;
    AppendFormat(text, "Event: %s\n", InputEventTypeName(type).c_str());
    // The branches rely on the numeric order of the enum: 0 to 3 are mouse events, 4 to 6 keys and
    // the scroll wheel. Later types print only their name and modifiers.
    if (type <= kMouseDrag)
    {
        AppendFormat(text, "  Pos (%f, %f) \t   Delta: (%f, %f)\n", mousePosition.x, mousePosition.y, delta.x, delta.y);
        AppendFormat(text, "  Button: %d", button);
        AppendFormat(text, "  Click count: %d", clickCount);
    }
    else if (type <= kScrollWheel)
    {
        // Only codes 32 to 127 are printed as a character: 65 gives 'A', while 10 gives "code 10".
        if (character < 32 || character >= 128)
            AppendFormat(text, "  character: code %d\n", character);
        else
            AppendFormat(text, "  character: '%c'\n", static_cast<char>(character));
        AppendFormat(text, "  keycode: '%d'\n", keyCode);
    }
    text += "  Mod: ";
    if (modifiers == 0)
        text += "none ";
    // The seven bits match the seven entries of kModifierWords; a new modifier needs both the
    // table and this bound extended.
    for (int bit = 0; bit < 7; ++bit)
        if (modifiers & (1 << bit))
            text += kModifierWords[bit];
    text += "\n";
    return text;
}

void InputEvent::Debug() const
{
    // The text goes through "%s" because it may itself contain a percent sign, for example from a
    // typed '%'.
    ConsolePrintf("%s", DebugString().c_str());
}
