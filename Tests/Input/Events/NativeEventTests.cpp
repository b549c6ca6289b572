// SDL keyboard, mouse, wheel and text events through the event entry: the GUI's input events, key
// and mouse-button states, mouse movement and the typed text.
#include "InputEventsTestSupport.h"

#include "Runtime/Input/NativeEvents.h"
#include "Runtime/Input/PlatformInput.h"
#include "Runtime/Input/TextInput.h"
#include "Runtime/Textures/ScreenManager.h"

namespace
{
struct ScancodeCase
{
    SDL_Scancode scancode;
    int32_t code;
};
} // namespace

TEST(ScancodeTable, KeysAndTheirCodes)
{
    // There is no fixture here, and the sweep at the end of the test looks names up, so the tables
    // must be filled first.
    BuildKeyNameTables();
    const ScancodeCase cases[] = {
        {SDL_SCANCODE_A, 'a'}, {SDL_SCANCODE_Q, 'q'}, {SDL_SCANCODE_Z, 'z'}, {SDL_SCANCODE_1, '1'},
        {SDL_SCANCODE_9, '9'}, {SDL_SCANCODE_0, '0'}, {SDL_SCANCODE_RETURN, 13}, {SDL_SCANCODE_ESCAPE, 27},
        {SDL_SCANCODE_BACKSPACE, 8}, {SDL_SCANCODE_TAB, 9}, {SDL_SCANCODE_SPACE, 32}, {SDL_SCANCODE_MINUS, '-'},
        {SDL_SCANCODE_EQUALS, '='}, {SDL_SCANCODE_LEFTBRACKET, '['}, {SDL_SCANCODE_BACKSLASH, '\\'},
        {SDL_SCANCODE_SEMICOLON, ';'}, {SDL_SCANCODE_APOSTROPHE, '\''}, {SDL_SCANCODE_GRAVE, '`'},
        {SDL_SCANCODE_SLASH, '/'}, {SDL_SCANCODE_CAPSLOCK, 301}, {SDL_SCANCODE_F1, 282}, {SDL_SCANCODE_F12, 293},
        {SDL_SCANCODE_F13, 294}, {SDL_SCANCODE_F15, 296}, {SDL_SCANCODE_PRINTSCREEN, 316},
        {SDL_SCANCODE_SCROLLLOCK, 302}, {SDL_SCANCODE_PAUSE, 19}, {SDL_SCANCODE_INSERT, 277},
        {SDL_SCANCODE_HOME, 278}, {SDL_SCANCODE_PAGEUP, 280}, {SDL_SCANCODE_DELETE, 127}, {SDL_SCANCODE_END, 279},
        {SDL_SCANCODE_PAGEDOWN, 281}, {SDL_SCANCODE_RIGHT, 275}, {SDL_SCANCODE_LEFT, 276}, {SDL_SCANCODE_DOWN, 274},
        {SDL_SCANCODE_UP, 273}, {SDL_SCANCODE_NUMLOCKCLEAR, 300}, {SDL_SCANCODE_KP_DIVIDE, 267},
        {SDL_SCANCODE_KP_MULTIPLY, 268}, {SDL_SCANCODE_KP_MINUS, 269}, {SDL_SCANCODE_KP_PLUS, 270},
        {SDL_SCANCODE_KP_ENTER, 271}, {SDL_SCANCODE_KP_1, 257}, {SDL_SCANCODE_KP_9, 265}, {SDL_SCANCODE_KP_0, 256},
        {SDL_SCANCODE_KP_PERIOD, 266}, {SDL_SCANCODE_KP_EQUALS, 272}, {SDL_SCANCODE_POWER, 320},
        {SDL_SCANCODE_LCTRL, 306}, {SDL_SCANCODE_LSHIFT, 304}, {SDL_SCANCODE_LALT, 308}, {SDL_SCANCODE_LGUI, 310},
        {SDL_SCANCODE_RCTRL, 305}, {SDL_SCANCODE_RSHIFT, 303}, {SDL_SCANCODE_RALT, 307}, {SDL_SCANCODE_RGUI, 309},
        {SDL_SCANCODE_MODE, 313}, {SDL_SCANCODE_HELP, 315}, {SDL_SCANCODE_MENU, 319}, {SDL_SCANCODE_UNDO, 322},
        {SDL_SCANCODE_SYSREQ, 317}, {SDL_SCANCODE_CLEAR, 12},
    };
    for (const ScancodeCase& c : cases)
        EXPECT_EQ(VirtualKeyToKeyCode(c.scancode), c.code) << SDL_GetScancodeName(c.scancode);
    // Negative, unassigned and too large scancodes give 0; the value comes from outside and must
    // not index past the table.
    for (int32_t scancode : {-1, 0, 3, int32_t(SDL_NUM_SCANCODES), int32_t(SDL_NUM_SCANCODES) + 7, 1 << 30})
        EXPECT_EQ(VirtualKeyToKeyCode(scancode), 0) << scancode;
    // Every code the table gives is a named key.
    for (int32_t scancode = 0; scancode < SDL_NUM_SCANCODES; ++scancode)
    {
        // Goes through every scancode, so an entry that the list above leaves out is checked too.
        const int32_t code = VirtualKeyToKeyCode(scancode);
        if (code != 0)
        {
            EXPECT_NE(KeyToString(code), "") << "scancode " << scancode << " code " << code;
        }
    }
}

// Each row gives an event before the rules and the character and modifiers wanted after them.
// Control strips the character, and character 13 becomes 10. Backspace, delete, the arrows, home
// and the F keys lose their character and gain the function-key flag, keeping others such as
// shift. Keypad keys go the other way: keypad 5 comes in with the flag and leaves without it, its
// '5' intact. Insert and tab pass unchanged.
TEST(KeyEventRules, Table)
{
    const struct
    {
        uint16_t keyCode;
        uint16_t character;
        int32_t modifiers;
        uint16_t wantCharacter;
        int32_t wantModifiers;
    } cases[] = {
        {'a', 'a', 0, 'a', 0},
        {'a', 'a', kModifierControl, 0, kModifierControl},
        {13, 13, 0, 10, 0},
        {kKeypadEnter, 3, kModifierFunctionKey, 3, 0},
        {kKeypad0 + 5, '5', kModifierFunctionKey, '5', 0},
        {kKeyBackspace, 8, 0, 0, kModifierFunctionKey},
        {kKeyDelete, 127, 0, 0, kModifierFunctionKey},
        {kKeyUpArrow, 0, 0, 0, kModifierFunctionKey},
        {kKeyLeftArrow, 0, kModifierShift, 0, kModifierShift | kModifierFunctionKey},
        {kKeyHome, 0, 0, 0, kModifierFunctionKey},
        {kKeyF1, 0, 0, 0, kModifierFunctionKey},
        {kKeyF15, 0, 0, 0, kModifierFunctionKey},
        {kKeyInsert, 0, 0, 0, 0},
        {kKeyTab, 9, 0, 9, 0},
    };
    for (const auto& c : cases)
    {
        InputEvent event;
        event.type = kKeyDown;
        event.keyCode = c.keyCode;
        event.character = c.character;
        event.modifiers = c.modifiers;
        // The rules edit the event in place, so each row starts from a new one.
        ApplyKeyEventRules(event);
        EXPECT_EQ(event.character, c.wantCharacter) << "key " << c.keyCode;
        EXPECT_EQ(event.modifiers, c.wantModifiers) << "key " << c.keyCode;
    }
    // Left and right variants fold into one flag, unlike UpdateModifierKeysFromFlags, which keeps
    // the sides apart. Num lock has no flag and gives 0.
    EXPECT_EQ(ModifierFlagsToEventModifiers(KMOD_LSHIFT | KMOD_RCTRL | KMOD_LALT | KMOD_RGUI | KMOD_CAPS),
              kModifierShift | kModifierControl | kModifierAlt | kModifierCommand | kModifierCapsLock);
    EXPECT_EQ(ModifierFlagsToEventModifiers(KMOD_NUM), 0);
}

using NativeEventTest = InputManagerTest;

// The output height GUI positions flip with.
class ScopedScreenHeight : public ScreenManager
{
public:
    // The installed manager is remembered before this one takes its place, and the destructor puts
    // it back, so nested scopes must end in reverse order.
    explicit ScopedScreenHeight(int32_t height) : m_FixedHeight(height), m_Previous(GetInstalledScreenManager())
    {
        SetScreenManager(this);
    }
    ~ScopedScreenHeight() override { SetScreenManager(m_Previous); }
    int32_t GetHeight() const override { return m_FixedHeight; }

private:
    int32_t m_FixedHeight;
    ScreenManager* m_Previous;
};

TEST_F(NativeEventTest, TypedLetterGivesKeyThenCharacterAndTheInputString)
{
    // One typed letter arrives as two SDL events: the key press, then its text. Both report true,
    // the release false.
    EXPECT_TRUE(DidSendEvent(KeyEvent(true, SDL_SCANCODE_A, SDLK_a)));
    EXPECT_TRUE(DidSendEvent(TextEvent(SDL_TEXTINPUT, "a")));
    EXPECT_FALSE(DidSendEvent(KeyEvent(false, SDL_SCANCODE_A, SDLK_a)));
    // No frame ends in between, so the same key counts as both pressed and released in this frame.
    EXPECT_TRUE(input->GetKeyDown('a'));
    EXPECT_TRUE(input->GetKeyUp('a'));
    EXPECT_EQ(input->GetInputString(), "a");

    const auto events = TakeGUIEvents();
    ASSERT_EQ(events.size(), 3u);
    EXPECT_EQ(events[0].type, static_cast<uint32_t>(kKeyDown));
    EXPECT_EQ(events[0].keyCode, 'a');
    // The press carries the key without a character and the text event the character without a
    // key, so the GUI does not see the letter twice.
    EXPECT_EQ(events[0].character, 0);
    EXPECT_EQ(events[1].type, static_cast<uint32_t>(kKeyDown));
    EXPECT_EQ(events[1].keyCode, 0);
    EXPECT_EQ(events[1].character, 'a');
    EXPECT_EQ(events[2].type, static_cast<uint32_t>(kKeyUp));
    EXPECT_EQ(events[2].keyCode, 'a');
    EXPECT_EQ(events[2].character, 0);
}

// SDL sends no text event for these keys, so the input string has to be filled from the key press.
// Both enter keys give a line feed, delete gives the same "\b" as backspace, and an arrow adds
// nothing.
TEST_F(NativeEventTest, ControlKeysReachTheInputStringNormalized)
{
    const struct
    {
        SDL_Scancode scancode;
        SDL_Keycode sym;
        const char* text;
    } cases[] = {
        {SDL_SCANCODE_RETURN, SDLK_RETURN, "\n"},  {SDL_SCANCODE_KP_ENTER, SDLK_KP_ENTER, "\n"},
        {SDL_SCANCODE_BACKSPACE, SDLK_BACKSPACE, "\b"}, {SDL_SCANCODE_DELETE, SDLK_DELETE, "\b"},
        {SDL_SCANCODE_TAB, SDLK_TAB, "\t"},        {SDL_SCANCODE_ESCAPE, SDLK_ESCAPE, "\x1b"},
        {SDL_SCANCODE_LEFT, SDLK_LEFT, ""},
    };
    for (const auto& c : cases)
    {
        // Starts a new frame, which empties the input string of the case before.
        input->InputEndFrame();
        DidSendEvent(KeyEvent(true, c.scancode, c.sym));
        DidSendEvent(KeyEvent(false, c.scancode, c.sym));
        EXPECT_EQ(input->GetInputString(), c.text) << SDL_GetScancodeName(c.scancode);
    }
}

TEST_F(NativeEventTest, ReturnIsAKeyEventThenALineFeed)
{
    DidSendEvent(KeyEvent(true, SDL_SCANCODE_RETURN, SDLK_RETURN));
    auto events = TakeGUIEvents();
    // One press makes two GUI events: key 13 without a character, then character 10 without a key.
    ASSERT_EQ(events.size(), 2u);
    EXPECT_EQ(events[0].keyCode, 13);
    EXPECT_EQ(events[0].character, 0);
    EXPECT_EQ(events[1].keyCode, 0);
    EXPECT_EQ(events[1].character, 10);

    // Backspace and the arrows carry the function-key modifier and no character.
    DidSendEvent(KeyEvent(true, SDL_SCANCODE_BACKSPACE, SDLK_BACKSPACE));
    DidSendEvent(KeyEvent(true, SDL_SCANCODE_UP, SDLK_UP));
    // Insert is the exception: it has no character either, yet does not get the function-key flag.
    DidSendEvent(KeyEvent(true, SDL_SCANCODE_INSERT, SDLK_INSERT));
    events = TakeGUIEvents();
    ASSERT_EQ(events.size(), 3u);
    EXPECT_EQ(events[0].keyCode, kKeyBackspace);
    EXPECT_EQ(events[0].character, 0);
    EXPECT_TRUE(events[0].modifiers & kModifierFunctionKey);
    EXPECT_EQ(events[1].keyCode, kKeyUpArrow);
    EXPECT_TRUE(events[1].modifiers & kModifierFunctionKey);
    EXPECT_EQ(events[2].keyCode, kKeyInsert);
    EXPECT_FALSE(events[2].modifiers & kModifierFunctionKey);
}

TEST_F(NativeEventTest, CtrlLetterIsOnlyAKeyEvent)
{
    DidSendEvent(KeyEvent(true, SDL_SCANCODE_A, SDLK_a, KMOD_LCTRL));
    const auto events = TakeGUIEvents();
    // With control held there is no character event, only the key with its modifier.
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0].keyCode, 'a');
    EXPECT_EQ(events[0].character, 0);
    EXPECT_EQ(events[0].modifiers, kModifierControl);
}

TEST_F(NativeEventTest, CommandKeyTextGoesToShortcutsUnlessATextFieldCopiesOrPastes)
{
    // Command+q: not used up, its text does not reach the player.
    EXPECT_FALSE(DidSendEvent(KeyEvent(true, SDL_SCANCODE_Q, SDLK_q, KMOD_LGUI)));
    // A text event has no modifier field, so that the command key was down has to be known from
    // the key press before it.
    EXPECT_FALSE(DidSendEvent(TextEvent(SDL_TEXTINPUT, "q")));
    EXPECT_EQ(input->GetInputString(), "");

    // Command+c with a text field focused is typed text.
    input->SetTextFieldInput(true);
    EXPECT_TRUE(DidSendEvent(KeyEvent(true, SDL_SCANCODE_C, SDLK_c, KMOD_LGUI)));
    EXPECT_TRUE(DidSendEvent(TextEvent(SDL_TEXTINPUT, "c")));
    EXPECT_EQ(input->GetInputString(), "c");
}

TEST_F(NativeEventTest, TextFieldThatEatsKeysLeavesKeyStatesButTheGUIGetsTheKeys)
{
    input->SetTextFieldInput(true);
    input->SetEatKeyPressOnTextFieldFocus(true);
    DidSendEvent(KeyEvent(true, SDL_SCANCODE_B, SDLK_b));
    DidSendEvent(KeyEvent(true, SDL_SCANCODE_LSHIFT, SDLK_LSHIFT, KMOD_LSHIFT));
    // Neither the letter nor the shift key reaches the key states, yet the GUI gets both presses,
    // which the text field needs for typing.
    EXPECT_FALSE(input->GetKey('b'));
    EXPECT_FALSE(input->GetKey(kKeyLeftShift));
    EXPECT_EQ(TakeGUIEvents().size(), 2u);

    // The field is still focused; only the eating is switched off. The letter was not recorded as
    // held before, so this press sets it.
    input->SetEatKeyPressOnTextFieldFocus(false);
    DidSendEvent(KeyEvent(true, SDL_SCANCODE_B, SDLK_b));
    EXPECT_TRUE(input->GetKey('b'));
}

TEST_F(NativeEventTest, ModifierKeysFollowTheModifierState)
{
    // The flags do not include the shift yet, so the press has to come from the key itself and
    // must not be undone by the flags.
    DidSendEvent(KeyEvent(true, SDL_SCANCODE_LSHIFT, SDLK_LSHIFT, KMOD_NONE));
    EXPECT_TRUE(input->GetKey(kKeyLeftShift));
    EXPECT_FALSE(input->GetKey(kKeyRightShift));
    // Right control goes down while the state says left shift is still held.
    DidSendEvent(KeyEvent(true, SDL_SCANCODE_RCTRL, SDLK_RCTRL, KMOD_LSHIFT));
    // Two sources in one event: right control from the key, left shift from the flags.
    EXPECT_TRUE(input->GetKey(kKeyRightControl));
    EXPECT_TRUE(input->GetKey(kKeyLeftShift));
    // A release whose state no longer has the shift (released elsewhere) releases both.
    DidSendEvent(KeyEvent(false, SDL_SCANCODE_RCTRL, SDLK_RCTRL, KMOD_NONE));
    EXPECT_TRUE(input->GetKeyUp(kKeyRightControl));
    EXPECT_TRUE(input->GetKeyUp(kKeyLeftShift));
    // Ends the frame so that the up marks are gone and only the held state is left to check.
    input->InputEndFrame();
    EXPECT_FALSE(input->GetKey(kKeyRightControl));
    EXPECT_FALSE(input->GetKey(kKeyLeftShift));
    // No modifier update may write to key 0, the value for no key.
    EXPECT_FALSE(input->GetKey(0));

    // The side is kept: the right alt flag presses only the right key.
    UpdateModifierKeysFromFlags(KMOD_LGUI | KMOD_RALT);
    EXPECT_TRUE(input->GetKey(kKeyLeftCommand));
    EXPECT_TRUE(input->GetKey(kKeyRightAlt));
    EXPECT_FALSE(input->GetKey(kKeyLeftAlt));
}

TEST_F(NativeEventTest, MouseButtonsPressTheirKeysAndReachTheGUI)
{
    ScopedScreenHeight screen(480);
    EXPECT_FALSE(DidSendEvent(MouseButtonEvent(true, SDL_BUTTON_LEFT, 10, 20, 2)));
    EXPECT_FALSE(DidSendEvent(MouseButtonEvent(true, SDL_BUTTON_RIGHT, 10, 20)));
    // SDL counts left 1, middle 2, right 3, X1 4 and X2 5, while the keys put right before middle.
    // So right becomes button 1 and X2 becomes button 4.
    EXPECT_FALSE(DidSendEvent(MouseButtonEvent(true, SDL_BUTTON_X2, 10, 20)));
    EXPECT_TRUE(input->GetKeyDown(kKeyMouse0));
    EXPECT_TRUE(input->GetKeyDown(kKeyMouse0 + 1));
    EXPECT_TRUE(input->GetKeyDown(kKeyMouse0 + 4));
    // Buttons past "mouse 6" press nothing (they would be joystick buttons).
    DidSendEvent(MouseButtonEvent(true, 9, 10, 20));
    // Counted on from "mouse 0" at 323, SDL button 9 would land on 323 + 8 = 331, the key for
    // joystick button 1, and button 200 on 522, well inside the joystick codes.
    DidSendEvent(MouseButtonEvent(true, 200, 10, 20));
    EXPECT_FALSE(input->GetAnyKeyDown() && (input->GetKey(kKeyJoystickButton0 + 1) || input->GetKey(kKeyCodeCount - 1)));
    for (int32_t code = kKeyJoystickButton0; code < kKeyCodeCount; ++code)
        ASSERT_FALSE(input->GetKey(code)) << code;

    EXPECT_FALSE(DidSendEvent(MouseButtonEvent(false, SDL_BUTTON_LEFT, 11, 21, 2)));
    EXPECT_TRUE(input->GetKeyUp(kKeyMouse0));

    const auto events = TakeGUIEvents();
    // A lower bound, since the test leaves open whether buttons 9 and 200 reach the GUI. That is
    // why the release is read from the back of the list.
    ASSERT_GE(events.size(), 4u);
    EXPECT_EQ(events[0].type, static_cast<uint32_t>(kMouseDown));
    EXPECT_EQ(events[0].button, 0);
    EXPECT_EQ(events[0].clickCount, 2);
    // The position arrives just as SDL gave it: its window coordinates already run from the top
    // down, as the GUI's do.
    EXPECT_EQ(events[0].mousePosition, Vector2f(10, 20));
    // SDL's button event has no pressure, so a press counts as full.
    EXPECT_EQ(events[0].pressure, 1.0f);
    EXPECT_EQ(events[1].button, 1);
    EXPECT_EQ(events[2].button, 4);
    EXPECT_EQ(events.back().type, static_cast<uint32_t>(kMouseUp));
    // The release was sent with 2 clicks as well, but its count is 1; the double click is told by
    // the press alone.
    EXPECT_EQ(events.back().clickCount, 1);
}

TEST_F(NativeEventTest, MouseDownAboveTheWindowIsIgnoredByTheGUIButPressesTheButton)
{
    // A negative y lies above the top edge of the window's content.
    DidSendEvent(MouseButtonEvent(true, SDL_BUTTON_LEFT, 5, -3));
    EXPECT_EQ(TakeGUIEvents().size(), 0u);
    EXPECT_TRUE(input->GetKey(kKeyMouse0));
    // Converting the same event directly, with the second argument false, still gives a mouse
    // down, so a caller of the converter cannot rely on it to drop such a click.
    const InputEvent event = MakeInputEvent(MouseButtonEvent(true, SDL_BUTTON_LEFT, 5, -3), false);
    EXPECT_EQ(event.type, static_cast<uint32_t>(kMouseDown));
}

TEST_F(NativeEventTest, MotionAccumulatesForTheNextPollAndDragsAreDrags)
{
    DidSendEvent(MouseMotionEvent(10, 10, 4, 8));
    // Motion with a button in its state mask becomes a drag.
    DidSendEvent(MouseMotionEvent(12, 10, 2, 0, SDL_BUTTON_LMASK));
    EXPECT_EQ(GetGUIManager().GetLastEvent().type, static_cast<uint32_t>(kMouseDrag));
    // The GUI gets this event's own movement, not the sum with the motion before it and not the
    // scaled value the manager gets.
    EXPECT_EQ(GetGUIManager().GetLastEvent().delta, Vector2f(2, 0));
    PollMouseDelta();
    // The movements add up to (6, 8). The manager receives a quarter of that with y turned upward:
    // 6 / 4 = 1.5 and -8 / 4 = -2.
    EXPECT_FLOAT_EQ(input->GetMouseDelta().x, 1.5f);
    EXPECT_FLOAT_EQ(input->GetMouseDelta().y, -2.0f);
    // Taken: the next poll without movement gives 0.
    PollMouseDelta();
    EXPECT_FLOAT_EQ(input->GetMouseDelta().x, 0.0f);
    EXPECT_FLOAT_EQ(input->GetMouseDelta().y, 0.0f);
}

TEST_F(NativeEventTest, WheelTurnsTheWheelDeltaAndTinyScrollsAreIgnored)
{
    ScopedScreenHeight screen(480);
    // The manager's y runs from the bottom up, the GUI's from the top down, so with a height of
    // 480 the 400 set here becomes 480 - 400 = 80.
    input->SetMousePosition(Vector2f(30, 400));
    DidSendEvent(WheelEvent(0.0f, 3.0f));
    auto events = TakeGUIEvents();
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0].type, static_cast<uint32_t>(kScrollWheel));
    // The sign is turned for the GUI, where y grows downward, while the manager keeps the wheel's
    // own 3 in z.
    EXPECT_EQ(events[0].delta, Vector2f(0, -3));
    EXPECT_EQ(events[0].mousePosition, Vector2f(30, 80));
    EXPECT_FLOAT_EQ(input->GetMouseDelta().z, 3.0f);

    DidSendEvent(WheelEvent(1e-7f, -1e-7f));
    EXPECT_EQ(TakeGUIEvents().size(), 0u);
    // The converter marks a scroll this small as an event to ignore, here for the horizontal
    // direction alone.
    EXPECT_EQ(MakeInputEvent(WheelEvent(1e-7f, 0.0f), true).type, static_cast<uint32_t>(kIgnore));
}

TEST_F(NativeEventTest, CommandAndRepaintEventsTakeThePointerPosition)
{
    ScopedScreenHeight screen(480);
    input->SetMousePosition(Vector2f(100, 80));
    const InputEvent command = MakeCommandEvent("Copy", true);
    EXPECT_EQ(command.type, static_cast<uint32_t>(kExecuteCommand));
    EXPECT_STREQ(command.commandName, "Copy");
    // Flipped with the height: 480 - 80 = 400. These events have no SDL event behind them to take
    // a position from.
    EXPECT_EQ(command.mousePosition, Vector2f(100, 400));
    const InputEvent repaint = MakeRepaintEvent();
    EXPECT_EQ(repaint.type, static_cast<uint32_t>(kRepaint));
    EXPECT_EQ(repaint.mousePosition, Vector2f(100, 400));
    // This getter gives the manager's own position, not flipped.
    EXPECT_EQ(GetInputManagerMousePosition(), Vector2f(100, 80));
}

TEST(PlayerMousePositionTest, FlipsWithTheOutputHeight)
{
    // The window point is the global point less the window origin: (150, 70) - (100, 50).
    EXPECT_EQ(PlayerMousePosition(Vector2f(50, 20), Vector2f(1, 1), 600.0f), Vector2f(50, 580));
    // The scale is applied before the flip: x is 50 * 2 = 100 and y is 1200 - 20 * 2 = 1160. With
    // scale 1, y above is 600 - 20 = 580.
    EXPECT_EQ(PlayerMousePosition(Vector2f(50, 20), Vector2f(2, 2), 1200.0f), Vector2f(100, 1160));
}

TEST_F(NativeEventTest, TextBeyondTheBasicPlaneAndMalformedText)
{
    // U+1F600 does not fit in 16 bits, so the GUI gets it as two events, 0xD83D and 0xDE00, while
    // the input string keeps its four UTF-8 bytes. The second character is U+00E9.
    DidSendEvent(TextEvent(SDL_TEXTINPUT, "\xF0\x9F\x98\x80\xC3\xA9"));
    // 0xFF cannot begin a UTF-8 character and gives one replacement character. The "z" after it
    // survives. The two bytes at the end are a three-byte character cut short, and each gives a
    // replacement of its own.
    DidSendEvent(TextEvent(SDL_TEXTINPUT, "\xFFz\xE2\x82"));
    EXPECT_EQ(input->GetInputString(), "\xF0\x9F\x98\x80\xC3\xA9\xEF\xBF\xBDz\xEF\xBF\xBD\xEF\xBF\xBD");
    std::vector<uint16_t> characters;
    // Events without a character are passed over, so only the text itself and its order are
    // compared.
    for (const InputEvent& event : TakeGUIEvents())
        if (event.character != 0)
            characters.push_back(event.character);
    EXPECT_EQ(characters, (std::vector<uint16_t>{0xD83D, 0xDE00, 0xE9, 0xFFFD, 'z', 0xFFFD, 0xFFFD}));
}

TEST_F(NativeEventTest, CompositionFillsTheCompositionStringAndConfirmedTextTheInputString)
{
    // Makes K the last key pressed, which the confirmed text refers to below. Its own events are
    // thrown away.
    DidSendEvent(KeyEvent(true, SDL_SCANCODE_K, SDLK_k));
    TakeGUIEvents();
    EXPECT_TRUE(DidSendEvent(TextEvent(SDL_TEXTEDITING, "\xE3\x81\x8B")));
    EXPECT_EQ(input->GetCompositionString(), "\xE3\x81\x8B");
    EXPECT_TRUE(HasMarkedText());
    // Text still being composed shows only in the composition string; the GUI hears nothing until
    // it is confirmed.
    EXPECT_EQ(TakeGUIEvents().size(), 0u);

    DidSendEvent(KeyEvent(false, SDL_SCANCODE_K, SDLK_k));
    TakeGUIEvents();
    // Confirmed after the key went up: a key event with the last key's code, then the characters.
    DidSendEvent(TextEvent(SDL_TEXTINPUT, "\xE6\xBC\xA2\xE5\xAD\x97"));
    EXPECT_EQ(input->GetCompositionString(), "");
    EXPECT_EQ(input->GetInputString(), "\xE6\xBC\xA2\xE5\xAD\x97");
    const auto events = TakeGUIEvents();
    // One key event and two characters. The three bytes E6 BC A2 decode to 0x6F22, and E5 AD 97 to
    // 0x5B57.
    ASSERT_EQ(events.size(), 3u);
    EXPECT_EQ(events[0].keyCode, 'k');
    EXPECT_EQ(events[0].character, 0);
    EXPECT_EQ(events[1].keyCode, 0);
    EXPECT_EQ(events[1].character, 0x6F22);
    EXPECT_EQ(events[2].character, 0x5B57);

    // An empty composition ends it.
    DidSendEvent(TextEvent(SDL_TEXTEDITING, "ab"));
    // No text was confirmed, so the composition is simply dropped.
    DidSendEvent(TextEvent(SDL_TEXTEDITING, ""));
    EXPECT_EQ(input->GetCompositionString(), "");
}

TEST_F(NativeEventTest, AClickDuringACompositionCommitsItOnce)
{
    DidSendEvent(TextEvent(SDL_TEXTEDITING, "ni"));
    DidSendEvent(MouseButtonEvent(true, SDL_BUTTON_LEFT, 1, 1));
    EXPECT_EQ(input->GetCompositionString(), "");
    auto events = TakeGUIEvents();
    // The composed letters come before the click, so they go to the field that had the focus
    // before the click can move it.
    ASSERT_EQ(events.size(), 3u);
    EXPECT_EQ(events[0].character, 'n');
    EXPECT_EQ(events[1].character, 'i');
    EXPECT_EQ(events[2].type, static_cast<uint32_t>(kMouseDown));

    // The input method confirming the same text afterwards sends nothing twice; later text flows.
    DidSendEvent(TextEvent(SDL_TEXTINPUT, "ni"));
    // The click has already sent these letters, so the same text coming from the input method must
    // be swallowed, and only once: the "x" that follows goes through.
    EXPECT_EQ(TakeGUIEvents().size(), 0u);
    DidSendEvent(TextEvent(SDL_TEXTINPUT, "x"));
    events = TakeGUIEvents();
    ASSERT_FALSE(events.empty());
    // Read from the back, since a key event may come ahead of the character.
    EXPECT_EQ(events.back().character, 'x');

    // A reset commits as well.
    DidSendEvent(TextEvent(SDL_TEXTEDITING, "y"));
    ResetPlatformInput();
    EXPECT_EQ(input->GetCompositionString(), "");
    events = TakeGUIEvents();
    // The reset clears input state, yet the composed letter still reaches the GUI and is not lost.
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0].character, 'y');
}

TEST_F(NativeEventTest, BackspaceThatEditsACompositionIsNoBackspaceKey)
{
    input->SetIMECompositionMode(1);
    DidSendEvent(TextEvent(SDL_TEXTEDITING, "abc"));
    // The key press arrives before the shortened composition does. Passed on, it would also delete
    // a character of the text already in the field.
    DidSendEvent(KeyEvent(true, SDL_SCANCODE_BACKSPACE, SDLK_BACKSPACE));
    DidSendEvent(TextEvent(SDL_TEXTEDITING, "ab"));
    EXPECT_EQ(input->GetCompositionString(), "ab");
    // The loop looks at whatever the GUI was handed and does not require that it was handed
    // nothing.
    for (const InputEvent& event : TakeGUIEvents())
        EXPECT_NE(event.keyCode, kKeyBackspace);

    // Without a composition backspace is a key again.
    input->SetIMECompositionMode(2);
    DidSendEvent(TextEvent(SDL_TEXTEDITING, ""));
    DidSendEvent(KeyEvent(true, SDL_SCANCODE_BACKSPACE, SDLK_BACKSPACE));
    const auto events = TakeGUIEvents();
    // A single event also shows that ending the composition with empty text sent nothing to the
    // GUI.
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0].keyCode, kKeyBackspace);
}

TEST_F(NativeEventTest, EscapeDuringACompositionCommitsIt)
{
    DidSendEvent(TextEvent(SDL_TEXTEDITING, "zz"));
    // Unlike backspace, escape ends the composition and still acts as a key of its own.
    DidSendEvent(KeyEvent(true, SDL_SCANCODE_ESCAPE, SDLK_ESCAPE));
    EXPECT_EQ(input->GetCompositionString(), "");
    std::vector<uint16_t> characters;
    for (const InputEvent& event : TakeGUIEvents())
        if (event.character != 0)
            characters.push_back(event.character);
    // The order counts: the composed letters first, then 27, the character of the escape press, so
    // a field that closes on escape already has the text.
    EXPECT_EQ(characters, (std::vector<uint16_t>{'z', 'z', 27}));
}
