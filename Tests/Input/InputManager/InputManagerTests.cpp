// The input manager's frame state: keys and buttons per frame, joysticks combined, typed text, the
// text-field and IME flags, the frame steps, and the virtual axes (keys ramping by sensitivity and
// gravity, snapping, joystick dead zones and inversion, mouse axes, axes sharing a name) with the
// default axes of a new game.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "Runtime/Input/InputManager.h"
#include "Runtime/Input/InputModule.h"
#include "Runtime/Input/KeyCode.h"
#include "Runtime/Input/TouchSlotTracker.h"
#include "Runtime/Objects/ApplicationServices.h"
#include "Runtime/Objects/EngineInitialization.h"
#include "Runtime/Objects/ManagerContext.h"

namespace
{
class InputEnvironment : public testing::Environment
{
public:
    void SetUp() override
    {
        RegisterModule_Input();
        InitializeObjectModel();
    }
};
testing::Environment* const s_InputEnvironment = testing::AddGlobalTestEnvironment(new InputEnvironment);

InputManager* NewInputManager()
{
    return static_cast<InputManager*>(
        Object::AllocateAndAssignInstanceID(InputManager::Factory(kMemBaseObject, kCreateObjectDefault)));
}

class InputManagerTest : public testing::Test
{
protected:
    void SetUp() override { input = NewInputManager(); }
    void TearDown() override { DeleteObjectInternal(input); }

    // One frame: the manager's update with this delta time, then its end.
    void Frame(float dt = 0.1f)
    {
        input->ProcessInput(dt);
        values.push_back(input->GetAxis(axisName));
        input->InputEndFrame();
    }

    // A single key axis on a fresh manager (the defaults removed).
    InputAxis& OnlyAxis(const char* name)
    {
        input->GetAxes().clear();
        input->GetAxes().emplace_back(name);
        axisName = name;
        return input->GetAxes().back();
    }

    InputManager* input = nullptr;
    std::string axisName = "Horizontal";
    std::vector<float> values;
};

// --- Keys ---

TEST_F(InputManagerTest, KeyDownAndUpBetweenFramesReadForOneFrame)
{
    input->SetKeyState(kKeySpace, true);
    input->SetKeyState(kKeySpace, false);
    EXPECT_TRUE(input->GetKey(kKeySpace));
    EXPECT_TRUE(input->GetKeyDown(kKeySpace));
    EXPECT_TRUE(input->GetKeyUp(kKeySpace));
    input->InputEndFrame();
    EXPECT_FALSE(input->GetKey(kKeySpace));
    EXPECT_FALSE(input->GetKeyDown(kKeySpace));
    EXPECT_FALSE(input->GetKeyUp(kKeySpace));
}

TEST_F(InputManagerTest, RepeatedDownsAndUpsOfUnheldKeysSetNothingAgain)
{
    input->SetKeyState('a', true);
    input->InputEndFrame();
    input->SetKeyState('a', true);
    EXPECT_TRUE(input->GetKey('a'));
    EXPECT_FALSE(input->GetKeyDown('a'));
    input->SetKeyState('b', false);
    EXPECT_FALSE(input->GetKeyUp('b'));
    EXPECT_TRUE(input->GetAnyKey());
    EXPECT_FALSE(input->GetAnyKeyDown());
}

TEST_F(InputManagerTest, CodesOutsideTheKeySpaceAreIgnored)
{
    for (int32_t code : {-1, 570, 100000, INT32_MIN})
    {
        input->SetKeyState(code, true);
        EXPECT_FALSE(input->GetKey(code)) << code;
        EXPECT_FALSE(input->GetKeyDown(code)) << code;
        EXPECT_FALSE(input->GetKeyUp(code)) << code;
    }
    EXPECT_FALSE(input->GetAnyKey());
}

TEST_F(InputManagerTest, AnyKeyCoversMouseAndJoystickButtons)
{
    for (int32_t code : {int32_t(kKeyMouse0 + 3), int32_t(kKeyJoystickButton0 + 5), 569})
    {
        input->ResetInputAxes();
        input->SetKeyState(code, true);
        input->InputEndFrame();
        EXPECT_TRUE(input->GetAnyKey()) << code;
    }
}

TEST_F(InputManagerTest, FirstKeyDownSkipsTheAnyJoystickCodes)
{
    input->SetKeyState(kKeyJoystickButton0 + 3, true);
    input->SetKeyState(JoystickButtonKeyCode(2, 3), true);
    int32_t code = 0;
    ASSERT_TRUE(input->GetFirstKeyDown(code));
    EXPECT_EQ(code, 373);
    input->SetKeyState(kKeyEscape, true);
    ASSERT_TRUE(input->GetFirstKeyDown(code));
    EXPECT_EQ(code, kKeyEscape);
    input->InputEndFrame();
    EXPECT_FALSE(input->GetFirstKeyDown(code));
}

// Mouse buttons 0 to 6 only: button 7 would otherwise read "joystick button 0".
TEST_F(InputManagerTest, MouseButtonsOutsideZeroToSixReadFalse)
{
    input->SetKeyState(kKeyJoystickButton0, true);
    input->SetKeyState(kKeyMouse0 - 1, true);
    input->SetKeyState(kKeyMouse0 + 6, true);
    struct Case
    {
        int32_t button;
        bool held;
    };
    const Case cases[] = {{7, false}, {-1, false}, {6, true}, {0, false}, {1000000, false}, {INT32_MIN, false}};
    for (const Case& c : cases)
    {
        EXPECT_EQ(input->GetMouseButton(c.button), c.held) << c.button;
        EXPECT_EQ(input->GetMouseButtonDown(c.button), c.held) << c.button;
        EXPECT_FALSE(input->GetMouseButtonUp(c.button)) << c.button;
    }
}

// --- Joysticks ---

TEST_F(InputManagerTest, RowZeroTakesTheLargestMagnitudeLowerJoystickOnTies)
{
    struct Case
    {
        float first, second, combined;
    };
    const Case cases[] = {{-0.8f, 0.5f, -0.8f}, {0.5f, -0.5f, 0.5f}, {0.0f, -0.25f, -0.25f}, {0.0f, 0.0f, 0.0f}};
    for (const Case& c : cases)
    {
        input->SetJoystickAxis(1, 0, c.first);
        input->SetJoystickAxis(2, 0, c.second);
        input->ProcessInput(0.0f);
        EXPECT_FLOAT_EQ(input->GetJoystickAxis(0, 0), c.combined) << c.first << " " << c.second;
    }
}

TEST_F(InputManagerTest, JoystickIndicesOutsideTheTableChangeAndReadNothing)
{
    const int32_t bad[][2] = {{12, 0}, {0, 20}, {-1, 0}, {0, -1}, {INT32_MAX, INT32_MAX}};
    for (const auto& index : bad)
    {
        input->SetJoystickAxis(index[0], index[1], 0.75f);
        EXPECT_EQ(input->GetJoystickAxis(index[0], index[1]), 0.0f);
    }
    for (int32_t row = 0; row < InputManager::kJoystickRowCount; ++row)
        for (int32_t column = 0; column < InputManager::kJoystickAxisCount; ++column)
            EXPECT_EQ(input->GetJoystickAxis(row, column), 0.0f);
    input->SetJoystickAxis(11, 19, 0.75f);
    EXPECT_EQ(input->GetJoystickAxis(11, 19), 0.75f);
}

// --- Text and flags ---

TEST_F(InputManagerTest, TypedControlCharactersAreNormalized)
{
    for (uint32_t c : {13u, 3u, 8u, 127u, uint32_t('x'), 0xE9u, 0x20ACu})
        input->AppendInputCharacter(c);
    EXPECT_EQ(input->GetInputString(), "\n\n\b\bx\xC3\xA9\xE2\x82\xAC");
    input->SetKeyState('x', true);
    input->AddMouseDelta(Vector3f(1, 2, 3));
    input->InputEndFrame();
    EXPECT_EQ(input->GetInputString(), "");
    EXPECT_EQ(input->GetMouseDelta().x, 0.0f);
    EXPECT_EQ(input->GetMouseDelta().z, 0.0f);
    EXPECT_TRUE(input->GetKey('x'));
}

TEST_F(InputManagerTest, IMECompositionFollowsTheModeAndTheTextField)
{
    struct Case
    {
        int32_t mode;
        bool textField;
        bool enabled;
    };
    const Case cases[] = {{0, true, true}, {0, false, false}, {1, false, true}, {2, true, false}, {-5, true, false}};
    for (const Case& c : cases)
    {
        input->SetIMECompositionMode(c.mode);
        input->SetTextFieldInput(c.textField);
        EXPECT_EQ(input->GetEnableIMEComposition(), c.enabled) << c.mode << " " << c.textField;
    }
}

TEST_F(InputManagerTest, EatKeyPressFollowsTheFlagAndTheGUIModalWindow)
{
    EXPECT_TRUE(input->GetEatKeyPressOnTextFieldFocus());
    input->SetEatKeyPressOnTextFieldFocus(false);
    EXPECT_FALSE(input->GetEatKeyPressOnTextFieldFocus());
    SetGUIHasModalWindowFunction([] { return true; });
    EXPECT_TRUE(input->GetEatKeyPressOnTextFieldFocus());
    SetGUIHasModalWindowFunction(nullptr);
}

TEST_F(InputManagerTest, ResetReleasesKeysAxesJoysticksAndMouseDeltaButKeepsTextAndPosition)
{
    input->SetKeyState(kKeyRightArrow, true);
    input->SetJoystickAxis(3, 4, 0.5f);
    input->AddMouseDelta(Vector3f(4, 5, 6));
    input->SetMousePosition(Vector2f(10, 20));
    input->AppendInputString("typed");
    input->ProcessInput(0.1f);
    ASSERT_NE(input->GetAxis("Horizontal"), 0.0f);
    input->ResetInputAxes();
    EXPECT_FALSE(input->GetKey(kKeyRightArrow));
    EXPECT_FALSE(input->GetKeyDown(kKeyRightArrow));
    EXPECT_EQ(input->GetJoystickAxis(3, 4), 0.0f);
    EXPECT_EQ(input->GetAxis("Horizontal"), 0.0f);
    EXPECT_EQ(input->GetAxisRaw("Horizontal"), 0.0f);
    EXPECT_EQ(input->GetMouseDelta().y, 0.0f);
    EXPECT_EQ(input->GetMousePosition().y, 20.0f);
    EXPECT_EQ(input->GetInputString(), "typed");
}

TEST_F(InputManagerTest, QuitRequestsReachTheManagerInSlotOne)
{
    Object* previous = GetManagerPtrFromContext(ManagerContext::kInputManager);
    SetManagerPtrInContext(ManagerContext::kInputManager, input);
    SetApplicationQuitRequested(true);
    EXPECT_TRUE(input->GetShouldQuit());
    SetApplicationQuitRequested(false);
    EXPECT_FALSE(input->GetShouldQuit());
    EXPECT_FALSE(IsApplicationQuitRequested());
    SetManagerPtrInContext(ManagerContext::kInputManager, previous);
}

// An installed touch tracker moves with the manager's frames and answers the touch queries.
TEST_F(InputManagerTest, InstalledTouchTrackerFollowsTheFrames)
{
    TouchSlotTracker tracker(100.0f, false);
    SetInputTouchTracker(&tracker);
    const InputPlatformHooks& hooks = GetInputPlatformHooks();
    tracker.AddTouchEventFiltered(0, 5.0f, 5.0f, kTouchBegan, 1000, tracker.GetFrame());
    tracker.AddTouchEventFiltered(0, 5.0f, 5.0f, kTouchEnded, 1010, tracker.GetFrame());
    input->ProcessInput(0.1f);
    ASSERT_EQ(hooks.getTouchCount(), 1);
    Touch touch;
    ASSERT_TRUE(hooks.getTouch(0, touch));
    EXPECT_EQ(touch.phase, kTouchBegan);
    input->InputEndFrame();
    ASSERT_TRUE(hooks.getTouch(0, touch));
    EXPECT_EQ(touch.phase, kTouchEnded);
    EXPECT_TRUE(hooks.getMultiTouchEnabled());
    hooks.setMultiTouchEnabled(false);
    EXPECT_FALSE(tracker.IsMultiTouchEnabled());
    input->InputEndFrame();
    EXPECT_EQ(hooks.getTouchCount(), 0);
    SetInputTouchTracker(nullptr);
    EXPECT_EQ(GetInputPlatformHooks().getTouchCount, nullptr);
}

// --- Key axes ---

TEST_F(InputManagerTest, HeldKeyRampsBySensitivityAndReleasesByGravity)
{
    InputAxis& axis = OnlyAxis("Horizontal");
    axis.MakeKeyAxis(kKeyRightArrow, kKeyLeftArrow, 0, 0);
    input->SetKeyState(kKeyRightArrow, true);
    for (int i = 0; i < 5; ++i)
    {
        Frame();
        EXPECT_EQ(input->GetAxisRaw("Horizontal"), 1.0f);
    }
    input->SetKeyState(kKeyRightArrow, false);
    for (int i = 0; i < 5; ++i)
        Frame();
    const float expected[] = {0.3f, 0.6f, 0.9f, 1.0f, 1.0f, 0.7f, 0.4f, 0.1f, 0.0f, 0.0f};
    ASSERT_EQ(values.size(), 10u);
    for (size_t i = 0; i < values.size(); ++i)
        EXPECT_NEAR(values[i], expected[i], 1e-5f) << "frame " << i;
    EXPECT_EQ(values.back(), 0.0f); // stops at exactly 0
    EXPECT_EQ(input->GetAxisRaw("Horizontal"), 0.0f);
}

TEST_F(InputManagerTest, ReversingSnapsToZeroOrCrossesAtDoubleSpeed)
{
    // dt 0.125: sensitivity and gravity 3 move the value by 0.375 a frame, exactly.
    struct Case
    {
        bool snap;
        float afterReversal[3];
    };
    // Without snap each frame subtracts sensitivity and, while still above 0, gravity too.
    const Case cases[] = {{true, {0.0f, -0.375f, -0.75f}}, {false, {0.25f, -0.125f, -0.5f}}};
    for (const Case& c : cases)
    {
        values.clear();
        InputAxis& axis = OnlyAxis("Horizontal");
        axis.MakeKeyAxis(kKeyRightArrow, kKeyLeftArrow, 0, 0);
        axis.SetSnap(c.snap);
        input->ResetInputAxes();
        input->SetKeyState(kKeyRightArrow, true);
        for (int i = 0; i < 3; ++i)
            Frame(0.125f);
        EXPECT_EQ(values[2], 1.0f);
        input->SetKeyState(kKeyRightArrow, false);
        input->SetKeyState(kKeyLeftArrow, true);
        for (int i = 0; i < 3; ++i)
        {
            Frame(0.125f);
            EXPECT_EQ(values.back(), c.afterReversal[i]) << "snap " << c.snap << " frame " << i;
            EXPECT_EQ(input->GetAxisRaw("Horizontal"), -1.0f);
        }
    }
}

TEST_F(InputManagerTest, BothDirectionsHeldFreezeTheValue)
{
    InputAxis& axis = OnlyAxis("Horizontal");
    axis.MakeKeyAxis(kKeyRightArrow, kKeyLeftArrow, 'd', 'a');
    input->SetKeyState('d', true);
    Frame();
    input->SetKeyState(kKeyLeftArrow, true);
    Frame();
    Frame();
    EXPECT_NEAR(values[1], 0.3f, 1e-5f);
    EXPECT_NEAR(values[2], 0.3f, 1e-5f);
    EXPECT_EQ(input->GetAxisRaw("Horizontal"), 0.0f);
    EXPECT_TRUE(input->GetButton("Horizontal"));
}

// --- Joystick and mouse axes ---

TEST_F(InputManagerTest, JoystickDeadZoneScalesTheRestOfTheRange)
{
    struct Case
    {
        float reading;
        float value;
    };
    const Case cases[] = {{0.0f, 0.0f},   {0.19f, 0.0f},  {-0.18f, 0.0f},          {0.5f, 0.31f / 0.81f},
                          {-0.5f, -0.31f / 0.81f}, {1.0f, 1.0f}, {1.2f, 1.0f}, {-1.2f, -1.0f}};
    InputAxis& axis = OnlyAxis("Horizontal");
    axis.MakeJoystickAxis(0);
    axis.SetJoystickNumber(2);
    for (const Case& c : cases)
    {
        input->SetJoystickAxis(2, 0, c.reading);
        input->ProcessInput(0.1f);
        EXPECT_NEAR(input->GetAxis("Horizontal"), c.value, 1e-5f) << c.reading;
        // The raw query of a joystick axis answers the value.
        EXPECT_NEAR(input->GetAxisRaw("Horizontal"), c.value, 1e-5f) << c.reading;
    }
}

TEST_F(InputManagerTest, InvertedJoystickAxisNegatesValueAndRaw)
{
    InputAxis& axis = OnlyAxis("Vertical");
    axis.MakeJoystickAxis(1);
    axis.SetInvert(true);
    input->SetJoystickAxis(1, 1, 0.5f);
    for (int frame = 0; frame < 3; ++frame)
    {
        input->ProcessInput(0.1f);
        EXPECT_NEAR(axis.GetValue(), -0.31f / 0.81f, 1e-5f) << frame;
        EXPECT_NEAR(axis.GetValueRaw(), -0.31f / 0.81f, 1e-5f) << frame;
    }
}

// A dead zone of 1 or more leaves no live range: the axis rests at 0 instead of dividing by zero.
TEST_F(InputManagerTest, DeadZoneOfOneOrMoreAlwaysReadsZero)
{
    for (float dead : {1.0f, 1.5f, 1000.0f})
    {
        for (float reading : {1.0f, -1.0f, 0.999f, 5.0f, -5.0f, 0.0f})
        {
            InputAxis& axis = OnlyAxis("Horizontal");
            axis.MakeJoystickAxis(0);
            axis.SetDeadZone(dead);
            input->SetJoystickAxis(1, 0, reading);
            input->ProcessInput(0.1f);
            const float value = input->GetAxis("Horizontal");
            EXPECT_EQ(value, 0.0f) << dead << " " << reading;
            EXPECT_FALSE(std::isnan(axis.GetValue())) << dead << " " << reading;
        }
    }
}

// Joystick numbers and axis columns come from the game's data: outside the table they read 0.
TEST_F(InputManagerTest, JoystickAxisOutsideTheTableReadsZero)
{
    for (int32_t i = 0; i < InputManager::kJoystickRowCount; ++i)
        for (int32_t j = 0; j < InputManager::kJoystickAxisCount; ++j)
            input->SetJoystickAxis(i, j, 1.0f);
    const int32_t cases[][2] = {{12, 0}, {-1, 0}, {0, 20}, {0, -3}, {INT32_MAX, INT32_MIN}};
    for (const auto& c : cases)
    {
        InputAxis& axis = OnlyAxis("Horizontal");
        axis.MakeJoystickAxis(c[1]);
        axis.SetJoystickNumber(c[0]);
        input->ProcessInput(0.1f);
        EXPECT_EQ(input->GetAxis("Horizontal"), 0.0f) << c[0] << " " << c[1];
    }
}

TEST_F(InputManagerTest, MouseAxesScaleTheDelta)
{
    input->AddMouseDelta(Vector3f(10.0f, -4.0f, 3.0f));
    input->ProcessInput(0.1f);
    EXPECT_NEAR(input->GetAxis("Mouse X"), 1.0f, 1e-6f);
    EXPECT_NEAR(input->GetAxis("Mouse Y"), -0.4f, 1e-6f);
    EXPECT_NEAR(input->GetAxis("Mouse ScrollWheel"), 0.3f, 1e-6f);
    // The raw query of a mouse axis answers the scaled delta.
    EXPECT_NEAR(input->GetAxisRaw("Mouse X"), 1.0f, 1e-6f);
    EXPECT_FALSE(input->GetButtonDown("Mouse X"));
}

// --- Several axes of one name ---

TEST_F(InputManagerTest, TwoBindingsOfOneAxisAnswerTheLargerMagnitude)
{
    // The defaults: keyboard "Horizontal" first, joystick "Horizontal" later.
    input->SetJoystickAxis(1, 0, -0.5f);
    input->ProcessInput(0.1f);
    EXPECT_NEAR(input->GetAxis("Horizontal"), -0.31f / 0.81f, 1e-5f);
    input->SetKeyState(kKeyRightArrow, true);
    input->ProcessInput(0.1f);
    input->ProcessInput(0.1f);
    EXPECT_NEAR(input->GetAxis("Horizontal"), 0.6f, 1e-5f);
    EXPECT_EQ(input->GetAxisRaw("Horizontal"), 1.0f);
    EXPECT_EQ(input->GetAxis("horizontal"), 0.0f);
    EXPECT_EQ(input->GetAxis("No Such Axis"), 0.0f);
}

TEST_F(InputManagerTest, ButtonQueriesSeeEveryAxisOfTheName)
{
    struct Case
    {
        int32_t code;
        const char* name;
    };
    const Case cases[] = {{kKeyLeftControl, "Fire1"}, {kKeyMouse0, "Fire1"}, {kKeyJoystickButton0, "Fire1"},
                          {kKeyLeftAlt, "Fire2"},     {kKeyMouse0 + 2, "Fire3"}, {kKeySpace, "Jump"},
                          {kKeyJoystickButton0 + 3, "Jump"}, {kKeyLeftArrow, "Horizontal"}, {'s', "Vertical"}};
    for (const Case& c : cases)
    {
        input->ResetInputAxes();
        input->SetKeyState(c.code, true);
        EXPECT_TRUE(input->GetButtonDown(c.name)) << c.code;
        EXPECT_TRUE(input->GetButton(c.name)) << c.code;
        input->InputEndFrame();
        EXPECT_FALSE(input->GetButtonDown(c.name)) << c.code;
        input->SetKeyState(c.code, false);
        EXPECT_TRUE(input->GetButtonUp(c.name)) << c.code;
        EXPECT_FALSE(input->GetButton(c.name)) << c.code;
    }
    // Joystick 2's own code counts for nothing here.
    input->SetKeyState(JoystickButtonKeyCode(2, 0), true);
    EXPECT_FALSE(input->GetButton("Fire1"));
}

// --- Default axes ---

TEST_F(InputManagerTest, NewManagerHasTheFifteenDefaultAxes)
{
    struct Row
    {
        const char* name;
        int32_t type, axis;
        const char* positive;
        const char* negative;
        const char* altPositive;
        const char* altNegative;
        float gravity, dead, sensitivity;
        bool snap, invert;
    };
    const Row rows[] = {
        {"Horizontal", 0, 0, "right", "left", "d", "a", 3, 0.001f, 3, true, false},
        {"Vertical", 0, 0, "up", "down", "w", "s", 3, 0.001f, 3, true, false},
        {"Fire1", 0, 0, "left ctrl", "", "mouse 0", "", 1000, 0.001f, 1000, false, false},
        {"Fire2", 0, 0, "left alt", "", "mouse 1", "", 1000, 0.001f, 1000, false, false},
        {"Fire3", 0, 0, "left cmd", "", "mouse 2", "", 1000, 0.001f, 1000, false, false},
        {"Jump", 0, 0, "space", "", "", "", 1000, 0.001f, 1000, false, false},
        {"Mouse X", 1, 0, "", "", "", "", 0, 0, 0.1f, false, false},
        {"Mouse Y", 1, 1, "", "", "", "", 0, 0, 0.1f, false, false},
        {"Mouse ScrollWheel", 1, 2, "", "", "", "", 0, 0, 0.1f, false, false},
        {"Horizontal", 2, 0, "", "", "", "", 0, 0.19f, 1, false, false},
        {"Vertical", 2, 1, "", "", "", "", 0, 0.19f, 1, false, true},
        {"Fire1", 0, 0, "joystick button 0", "", "", "", 1000, 0.001f, 1000, false, false},
        {"Fire2", 0, 0, "joystick button 1", "", "", "", 1000, 0.001f, 1000, false, false},
        {"Fire3", 0, 0, "joystick button 2", "", "", "", 1000, 0.001f, 1000, false, false},
        {"Jump", 0, 0, "joystick button 3", "", "", "", 1000, 0.001f, 1000, false, false},
    };
    const std::vector<InputAxis>& axes = input->GetAxes();
    ASSERT_EQ(axes.size(), sizeof(rows) / sizeof(rows[0]));
    for (size_t i = 0; i < axes.size(); ++i)
    {
        const Row& r = rows[i];
        const InputAxis& a = axes[i];
        SCOPED_TRACE(i);
        EXPECT_EQ(a.GetName(), r.name);
        EXPECT_EQ(a.GetType(), r.type);
        EXPECT_EQ(a.GetAxis(), r.axis);
        EXPECT_EQ(a.GetJoystickNumber(), 0);
        EXPECT_EQ(a.GetPositiveButton(), StringToKey(r.positive));
        EXPECT_EQ(a.GetNegativeButton(), StringToKey(r.negative));
        EXPECT_EQ(a.GetAltPositiveButton(), StringToKey(r.altPositive));
        EXPECT_EQ(a.GetAltNegativeButton(), StringToKey(r.altNegative));
        EXPECT_FLOAT_EQ(a.GetGravity(), r.gravity);
        EXPECT_FLOAT_EQ(a.GetDeadZone(), r.dead);
        EXPECT_FLOAT_EQ(a.GetSensitivity(), r.sensitivity);
        EXPECT_EQ(a.GetSnap(), r.snap);
        EXPECT_EQ(a.GetInvert(), r.invert);
        EXPECT_TRUE(a.GetDescriptivePositiveName().empty());
        EXPECT_TRUE(a.GetDescriptiveNegativeName().empty());
    }
    // Reset to defaults gives the same table again, whatever was there.
    input->GetAxes().resize(2);
    input->SetCompositionString("composing");
    input->Reset();
    EXPECT_EQ(input->GetAxes().size(), 15u);
    EXPECT_EQ(input->GetCompositionString(), "");
}

TEST_F(InputManagerTest, DefaultVerticalReadsTheInvertedCombinedJoystick)
{
    input->SetJoystickAxis(4, 1, -1.0f);
    input->ProcessInput(0.1f);
    EXPECT_NEAR(input->GetAxis("Vertical"), 1.0f, 1e-6f);
}

TEST_F(InputManagerTest, DescriptiveNamesMarkDirections)
{
    struct Case
    {
        const char* positive;
        const char* negative;
        bool hasNegativeButton;
        const char* plusName;
        const char* minusName;
    };
    const Case cases[] = {
        {"", "", true, "Axis (+)", "Axis (-)"},
        {"", "", false, "Axis", "Axis (-)"},
        {"Right", "", true, "Right (+)", "Right (-)"},
        {"Right", "Left", true, "Right", "Left"},
        {"Fire", "", false, "Fire", "Fire (-)"},
    };
    for (const Case& c : cases)
    {
        InputAxis axis("Axis");
        axis.SetDescriptiveNames(c.positive, c.negative);
        if (c.hasNegativeButton)
            axis.SetNegativeButton(kKeyLeftArrow);
        EXPECT_EQ(axis.GetDescriptiveName(false), c.plusName);
        EXPECT_EQ(axis.GetDescriptiveName(true), c.minusName);
    }
}
} // namespace
