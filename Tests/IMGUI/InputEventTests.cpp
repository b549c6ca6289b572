// The input event record: construction, copies and their command names, and the printed form.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "Runtime/IMGUI/InputEvent.h"
#include "Support/LogCapture.h"

TEST(InputEvent, DefaultIsAnIgnoredEventWithNoName)
{
    InputEvent event;
    // The field is a plain uint32_t, hence the cast of the enumerator here and in the tests below.
    EXPECT_EQ(event.type, static_cast<uint32_t>(kIgnore));
    EXPECT_EQ(event.mousePosition, Vector2f(0, 0));
    EXPECT_EQ(event.delta, Vector2f(0, 0));
    EXPECT_EQ(event.button, 0);
    EXPECT_EQ(event.modifiers, 0);
    EXPECT_EQ(event.pressure, 0.0f);
    EXPECT_EQ(event.clickCount, 0);
    EXPECT_EQ(event.character, 0);
    EXPECT_EQ(event.keyCode, 0);
    EXPECT_EQ(event.commandName, nullptr);

    // Copying must cope with a null name and keep it null, not turn it into an empty string.
    InputEvent copy(event);
    EXPECT_EQ(copy.type, static_cast<uint32_t>(kIgnore));
    EXPECT_EQ(copy.commandName, nullptr);
}

TEST(InputEvent, CopiesOwnTheirCommandNames)
{
    // Held by pointer so that the source can be destroyed while its copies live on.
    auto source = std::make_unique<InputEvent>(InputEvent::CommandStringEvent("Copy", true));
    source->mousePosition = Vector2f(3, 4);
    source->keyCode = 99;
    InputEvent copy(*source);
    InputEvent assigned;
    assigned = *source;
    ASSERT_NE(copy.commandName, nullptr);
    // Equal text at a different address: the copy has a string of its own.
    EXPECT_NE(copy.commandName, source->commandName);
    // From here a name merely shared with the source would dangle, so the string checks below
    // would read freed memory.
    source.reset();
    EXPECT_STREQ(copy.commandName, "Copy");
    EXPECT_STREQ(assigned.commandName, "Copy");
    EXPECT_EQ(copy.type, static_cast<uint32_t>(kExecuteCommand));
    EXPECT_EQ(copy.mousePosition, Vector2f(3, 4));
    EXPECT_EQ(assigned.keyCode, 99);

    // Assigning an event without a name releases the old one.
    assigned = InputEvent();
    EXPECT_EQ(assigned.commandName, nullptr);
    EXPECT_EQ(assigned.type, static_cast<uint32_t>(kIgnore));

    // Self-assignment keeps the name.
    InputEvent& self = copy;
    // An assignment that released its old name before copying the other's would lose the string
    // here, as both are the same one.
    copy = self;
    EXPECT_STREQ(copy.commandName, "Copy");

    // A moved-from event gives its name away.
    InputEvent moved(std::move(copy));
    EXPECT_STREQ(moved.commandName, "Copy");
    // Reading the moved-from event is intended. Its pointer must be null, or both destructors
    // would release the same string.
    EXPECT_EQ(copy.commandName, nullptr);
}

TEST(InputEvent, CommandEvents)
{
    // An empty command name is still a name: the event holds an empty string, which differs from
    // the null of an event without a command.
    InputEvent validate = InputEvent::CommandStringEvent("", false);
    EXPECT_EQ(validate.type, static_cast<uint32_t>(kValidateCommand));
    ASSERT_NE(validate.commandName, nullptr);
    EXPECT_STREQ(validate.commandName, "");

    InputEvent execute = InputEvent::CommandStringEvent("SelectAll", true);
    EXPECT_EQ(execute.type, static_cast<uint32_t>(kExecuteCommand));
    EXPECT_STREQ(execute.commandName, "SelectAll");
    EXPECT_EQ(execute.button, 0);
    EXPECT_EQ(execute.modifiers, 0);
    EXPECT_EQ(execute.keyCode, 0);
}

namespace
{
// Fills position, delta, button and click count whatever the type, so that the printed forms that
// leave them out are seen to do so. The fractions are exact in binary and print without rounding
// noise.
InputEvent MakeEvent(uint32_t type, int32_t modifiers, uint16_t character = 0, uint16_t keyCode = 0)
{
    InputEvent event;
    event.type = type;
    event.modifiers = modifiers;
    event.character = character;
    event.keyCode = keyCode;
    event.mousePosition = Vector2f(1.5f, -2.0f);
    event.delta = Vector2f(0.25f, 3.0f);
    event.button = 1;
    event.clickCount = 2;
    return event;
}
} // namespace

// The type decides which fields are printed. The mouse button and drag events show position,
// delta, button and clicks; key and scroll wheel events show character and key code; the rest show
// only the modifiers. Character 97 prints as 'a', but 13 and 0xe9 print as code numbers. Type 15
// has no name and prints as its number, and the largest value shows that the number is unsigned.
TEST(InputEvent, PrintedForms)
{
    const struct
    {
        // Held by value, so a command event in the table keeps its own name alive until the loop
        // is done.
        InputEvent event;
        const char* text;
    } cases[] = {
        {MakeEvent(kMouseDown, 0),
         "Event: kMouseDown\n  Pos (1.500000, -2.000000) \t   Delta: (0.250000, 3.000000)\n"
         "  Button: 1  Click count: 2  Mod: none \n"},
        {MakeEvent(kMouseDrag, kModifierShift | kModifierCommand),
         "Event: kMouseDrag\n  Pos (1.500000, -2.000000) \t   Delta: (0.250000, 3.000000)\n"
         "  Button: 1  Click count: 2  Mod: shift cmd \n"},
        {MakeEvent(kKeyDown, kModifierControl, 'a', 97),
         "Event: kKeyDown\n  character: 'a'\n  keycode: '97'\n  Mod: ctrl \n"},
        {MakeEvent(kKeyUp, 0x7f, 13, 13),
         "Event: kKeyUp\n  character: code 13\n  keycode: '13'\n"
         "  Mod: shift ctrl alt cmd num capslock fkey \n"},
        {MakeEvent(kKeyDown, kModifierAlt, 0xe9, 0),
         "Event: kKeyDown\n  character: code 233\n  keycode: '0'\n  Mod: alt \n"},
        {MakeEvent(kScrollWheel, 0, 0, 0),
         "Event: kScrollWheel\n  character: code 0\n  keycode: '0'\n  Mod: none \n"},
        {MakeEvent(kRepaint, kModifierFunctionKey), "Event: kRepaint\n  Mod: fkey \n"},
        {MakeEvent(kUsed, kModifierNumeric | kModifierCapsLock), "Event: kUsed\n  Mod: num capslock \n"},
        // The command events are past the names of the ordinary types; they print names of their own.
        {InputEvent::CommandStringEvent("Copy", false), "Event: kValidateCommand\n  Mod: none \n"},
        {InputEvent::CommandStringEvent("Copy", true), "Event: kExecuteCommand\n  Mod: none \n"},
        {MakeEvent(15, 0), "Event: 15\n  Mod: none \n"},
        {MakeEvent(0xffffffffu, 0), "Event: 4294967295\n  Mod: none \n"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.event.DebugString(), c.text);
}

TEST(InputEvent, DebugWritesTheDescriptionToTheConsole)
{
    // The capture has to exist before Debug is called, or the output would be missed.
    LogCapture capture(LogCapture::kQuietConsole);
    InputEvent::CommandStringEvent("Paste", true).Debug();
    std::string console;
    // The description contains line breaks and may arrive as several console lines; joining them
    // makes the check independent of how it was split.
    for (const ConsoleLine& line : capture.ConsoleLines())
        console += line.text;
    EXPECT_EQ(console, "Event: kExecuteCommand\n  Mod: none \n");
}
