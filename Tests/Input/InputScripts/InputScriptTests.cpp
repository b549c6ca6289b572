// The input calls of the script API from real C#: a behaviour reading "Horizontal" while the
// platform holds an arrow key, keys by code and by name with their errors, mouse buttons (numbers
// outside 0 to 6 read false), buttons of the virtual axes, text, the IME state, touches and the
// sensors this player does not have.
#include <gtest/gtest.h>

#include <mono/metadata/appdomain.h>
#include <mono/metadata/object.h>

#include <string>
#include <vector>

#include "MonoBehaviour/BehaviourTestSupport.h"
#include "Runtime/Input/InputManager.h"
#include "Runtime/Input/InputModule.h"
#include "Runtime/Input/KeyCode.h"
#include "Runtime/Input/TouchSlotTracker.h"
#include "Runtime/Mono/ScriptingUtility.h"
#include "Runtime/Objects/ManagerContext.h"

namespace
{
// Initialised with the other namespace-scope objects, so the input module is added before any test
// body runs. SetUp checks the result.
const bool s_InputModuleAdded = AddBehaviourTestModule(&RegisterModule_Input);

// Calls a static method of the C# class InputProbe and converts its result. The cast is unchecked,
// so every probe method has to return a string; script exceptions arrive as text in it.
std::string Probe(const char* method)
{
    return ScriptingStringToUTF8(reinterpret_cast<MonoString*>(CallStatic("InputProbe", method)));
}

std::string ProbeInt(const char* method, int32_t value)
{
    // A value type is passed to Mono as the address of the value, which here is the parameter
    // itself and outlives the call.
    void* arguments[] = {&value};
    return ScriptingStringToUTF8(reinterpret_cast<MonoString*>(CallStatic("InputProbe", method, arguments)));
}

std::string ProbeString(const char* method, const char* value)
{
    // A string is a reference type, so the array holds the managed object itself and not the
    // address of a pointer to it.
    void* arguments[] = {mono_string_new(mono_domain_get(), value)};
    return ScriptingStringToUTF8(reinterpret_cast<MonoString*>(CallStatic("InputProbe", method, arguments)));
}

class InputFromScripts : public testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(s_InputModuleAdded);
        m_Previous = GetManagerPtrFromContext(ManagerContext::kInputManager);
        m_Input = static_cast<InputManager*>(
            Object::Produce(ClassID_InputManager, 0, kMemBaseObject, kCreateObjectDefault));
        ASSERT_NE(m_Input, nullptr);
        SetManagerPtrInContext(ManagerContext::kInputManager, m_Input);
        // Discards events logged before this test, so that later comparisons see only its own.
        TakeEvents();
    }
    void TearDown() override
    {
        // The behaviours go first, while the input manager is still in its slot.
        DestroyAllGameObjects();
        // Empty hooks replace those a test installed, which may refer to its local objects.
        SetInputPlatformHooks(InputPlatformHooks());
        // The slot is switched back before the delete, so it never points to a deleted manager.
        SetManagerPtrInContext(ManagerContext::kInputManager, m_Previous);
        DeleteObjectInternal(m_Input);
    }

    // One player frame as the loop runs it: input update, the scripts, the input's end of frame.
    void Frame(float dt = 0.1f)
    {
        m_Input->ProcessInput(dt);
        RunFrame(dt);
        // This drops the down and up states and the typed text, so it has to follow the scripts;
        // run earlier, they would miss a key pressed in this frame.
        m_Input->InputEndFrame();
    }

    InputManager* m_Input = nullptr;
    Object* m_Previous = nullptr;
};

TEST_F(InputFromScripts, HorizontalMovesWhileAnArrowKeyIsHeld)
{
    GameObject* player = NewGameObject("Player");
    ASSERT_NE(AddBehaviour(*player, "AxisReader"), nullptr);
    // A frame without a key gives the leading "0/0" of the expected list.
    Frame();
    m_Input->SetKeyState(kKeyRightArrow, true);
    for (int i = 0; i < 5; ++i)
        Frame();
    m_Input->SetKeyState(kKeyRightArrow, false);
    for (int i = 0; i < 4; ++i)
        Frame();
    // Ten frames: one idle, five held, four released. The first number moves by 0.3 per 0.1 s and
    // is limited at both ends: 0.9 goes to 1 and not 1.2, 0.1 goes to 0 and not -0.2. The second
    // number follows the key at once.
    EXPECT_EQ(TakeEvents(), "0/0 0.3/1 0.6/1 0.9/1 1/1 1/1 0.7/0 0.4/0 0.1/0 0/0");
    // The other way, with the alternative key, snapping through 0 from the right.
    m_Input->SetKeyState('d', true);
    Frame();
    m_Input->SetKeyState('d', false);
    m_Input->SetKeyState('a', true);
    Frame();
    Frame();
    // In the frame of the switch the smoothed value is 0 while the second number is already -1;
    // the ramp to the left shows one frame later.
    EXPECT_EQ(TakeEvents(), "0.3/1 0/-1 -0.3/-1");
    // A joystick pushed further than the key axis answers instead.
    m_Input->SetJoystickAxis(1, 0, -1.0f);
    // The 'a' key is still held and would bring the key axis to -0.6 in this frame, so the stick's
    // -1 is the larger deflection.
    Frame();
    EXPECT_EQ(TakeEvents(), "-1/-1");
}

TEST_F(InputFromScripts, KeysByCodeAndNameWithTheirErrors)
{
    m_Input->SetKeyState(kKeySpace, true);
    struct CodeCase
    {
        int32_t code;
        const char* answer;
    };
    // The three digits are held, went down and went up. 0 and 569 are the ends of the accepted
    // range and read as not pressed, while 570 and -1 raise the error.
    const CodeCase codes[] = {
        {32, "110"},
        {0, "000"},
        {97, "000"},
        {569, "000"},
        {570, "KavraException: Invalid KeyCode enum."},
        {-1, "KavraException: Invalid KeyCode enum."},
    };
    for (const CodeCase& c : codes)
        EXPECT_EQ(ProbeInt("KeyCodes", c.code), c.answer) << c.code;
    struct NameCase
    {
        const char* name;
        const char* answer;
    };
    // Names are case-sensitive. The empty name is an error as well, which leaves two spaces in its
    // message.
    const NameCase names[] = {
        {"space", "110"},
        {"Space", "KavraException: Input Key named: Space is unknown"},
        {"", "KavraException: Input Key named:  is unknown"},
        {"joystick 11 button 19", "000"},
    };
    for (const NameCase& c : names)
        EXPECT_EQ(ProbeString("KeyNames", c.name), c.answer) << c.name;
    // Ending the frame first clears the down state, so the release then reads as "001": not held,
    // not pressed, just released.
    m_Input->InputEndFrame();
    m_Input->SetKeyState(kKeySpace, false);
    EXPECT_EQ(ProbeString("KeyNames", "space"), "001");
}

// Button 7 would read "joystick button 0" by its code: only 0 to 6 are mouse buttons.
TEST_F(InputFromScripts, MouseButtonsAndVirtualButtons)
{
    // Held so that a mouse button 7 let through by mistake would answer "110" and not "000". It
    // also presses "Fire1" below.
    m_Input->SetKeyState(kKeyJoystickButton0, true);
    m_Input->SetKeyState(kKeyMouse0 + 1, true);
    struct Case
    {
        int32_t button;
        const char* answer;
    };
    const Case cases[] = {{0, "000"}, {1, "110"}, {6, "000"}, {7, "000"}, {-1, "000"}, {-324, "000"}};
    for (const Case& c : cases)
        EXPECT_EQ(ProbeInt("MouseButtons", c.button), c.answer) << c.button;
    EXPECT_EQ(ProbeString("Buttons", "Fire1"), "110"); // joystick button 0
    EXPECT_EQ(ProbeString("Buttons", "Fire2"), "110"); // mouse 1
    EXPECT_EQ(ProbeString("Buttons", "Jump"), "000");
    // An unknown virtual button simply reads false, unlike an unknown key name, which raises an
    // error. No ProcessInput runs in this test, so these buttons answer from the key states alone.
    EXPECT_EQ(ProbeString("Buttons", "No Such Button"), "000");
    m_Input->InputEndFrame();
    m_Input->SetKeyState(kKeyMouse0 + 1, false);
    EXPECT_EQ(ProbeString("Buttons", "Fire2"), "001");
}

TEST_F(InputFromScripts, MouseTextAndReset)
{
    m_Input->SetMousePosition(Vector2f(320.5f, 12.0f));
    EXPECT_EQ(Probe("Mouse"), "320.5,12,0 1");
    m_Input->AppendInputCharacter(13);
    m_Input->AppendInputCharacter('k');
    m_Input->AppendInputCharacter(127);
    m_Input->SetKeyState('k', true);
    // Character 13 arrives as a newline and 127 as a backspace, both printed by the probe in
    // escaped form. The digits after the bar are any key held and any key down.
    EXPECT_EQ(Probe("Text"), "\\nk\\b|11");
    m_Input->InputEndFrame();
    // The text and the down state lasted one frame; 'k' is still held, hence "10".
    EXPECT_EQ(Probe("Text"), "|10");
    m_Input->SetJoystickAxis(2, 3, 0.5f);
    // The probe's answer is not needed, only its effect: the reset clears the held key and the
    // joystick axis set just before.
    Probe("Reset");
    EXPECT_EQ(Probe("Text"), "|00");
    EXPECT_EQ(m_Input->GetJoystickAxis(2, 3), 0.0f);
}

TEST_F(InputFromScripts, ImeStateReadsAndWritesTheManager)
{
    m_Input->SetCompositionString("kana");
    m_Input->SetIMEIsSelected(true);
    EXPECT_EQ(Probe("Ime"), "1 kana 1 12,34 00");
    // The probe also writes to the manager, so these checks read its values back on the C++ side:
    // mode 1, a cursor at 12,34 and mouse simulation switched off.
    EXPECT_EQ(m_Input->GetIMECompositionMode(), 1);
    EXPECT_EQ(m_Input->GetCompositionCursorPos().y, 34.0f);
    EXPECT_FALSE(m_Input->GetSimulateMouseWithTouches());
}

TEST_F(InputFromScripts, NoTouchesOrSensorsOnThisPlayer)
{
    // With no touches even index 0 is out of range, and the script gets an exception instead of an
    // empty touch.
    EXPECT_EQ(Probe("FirstTouch"), "KavraException: Index out of bounds.");
    EXPECT_EQ(Probe("AccelerationEvent"), "KavraException: Index out of bounds.");
    EXPECT_EQ(Probe("Touches"), "0 0 0");
    EXPECT_EQ(Probe("Devices"), "0 0 0 0 1 1 0 0 0 0 0 0");
}

// A platform with a touch source and joysticks answers through its hooks.
TEST_F(InputFromScripts, PlatformTouchesAndJoystickNames)
{
    // The hook lambdas capture nothing and reach the tracker through this static pointer, so it
    // must be set before any probe calls a hook.
    static TouchSlotTracker* s_Tracker = nullptr;
    TouchSlotTracker tracker(100.0f, false);
    s_Tracker = &tracker;
    InputPlatformHooks hooks;
    hooks.getTouchCount = [] { return s_Tracker->GetTouchCount(); };
    hooks.getTouch = [](int32_t index, Touch& touch) { return s_Tracker->GetTouch(index, touch); };
    hooks.getMultiTouchEnabled = [] { return s_Tracker->IsMultiTouchEnabled(); };
    hooks.getJoystickNames = [](std::vector<std::string>& names) { names = {"Pad One", "Pad Two"}; };
    SetInputPlatformHooks(hooks);
    tracker.AddTouchEvent(5, 10.0f, 20.0f, kTouchBegan, 1000, tracker.GetFrame());
    tracker.AddTouchEvent(6, 50.0f, 20.0f, kTouchBegan, 1000, tracker.GetFrame());
    EXPECT_EQ(Probe("Touches"), "2 2 1");
    EXPECT_EQ(Probe("FirstTouch"), "0");
    // Only the leading joystick count is compared. The space after it keeps a longer number such
    // as 20 from matching.
    EXPECT_EQ(Probe("Devices").substr(0, 2), "2 ");
    // The tracker is a local that dies with this test, so the static pointer must not outlast it.
    s_Tracker = nullptr;
}
} // namespace
