// Joysticks and game pads through SDL's virtual joysticks: hot plug while running, names, axes,
// hats and buttons into the input manager, and the device watcher's start and stop.
#include "InputEventsTestSupport.h"

#include <algorithm>
#include <functional>
#include <string>

#include "Runtime/Foundation/GlobalCallbacks.h"
#include "Runtime/Input/NativeEvents.h"
#include "Runtime/Input/PlatformInput.h"
#include "Runtime/Textures/ScreenManager.h"

namespace
{
// One pass of the window layer's pump: SDL's queue into the event entry.
void PumpOnce()
{
    SDL_PumpEvents();
    SDL_Event event;
    while (SDL_PollEvent(&event))
        DidSendEvent(event);
}

// Pumps until the watcher has settled the device list on the expected count (bounded).
bool PumpUntilJoystickCount(size_t count)
{
    // With a delay of 1 ms a pass, a count that is not reached gives false after about five
    // seconds at the least.
    for (int i = 0; i < 5000; ++i)
    {
        PumpOnce();
        std::vector<std::string> names;
        CollectJoystickNames(names);
        // The count alone is not enough: while a scan is pending the list may still change under
        // the test.
        if (names.size() == count && !IsInputDeviceScanPending())
            return true;
        SDL_Delay(1);
    }
    return false;
}

// SDL's device index shifts as devices come and go, so a pad is remembered by its instance id.
struct VirtualPad
{
    SDL_JoystickID instance = -1;
    SDL_Joystick* joystick = nullptr;
};

// Input starts after the manager is in its slot and stops before the manager is deleted, so the
// platform side has a manager for as long as it runs.
class JoystickTest : public InputManagerTest
{
protected:
    void SetUp() override
    {
        InputManagerTest::SetUp();
        InitializeInput();
        ASSERT_TRUE(IsInputInitialized());
        // The tests address joysticks by number and expect the first attached pad to be joystick
        // 1, so the list has to be empty at the start.
        ASSERT_TRUE(PumpUntilJoystickCount(0));
        PollJoysticks();
    }

    void TearDown() override
    {
        // Pads are closed and detached while input is still initialized. One that a test has
        // already detached has a null joystick and is skipped.
        for (VirtualPad& pad : pads)
            Detach(pad);
        ShutdownInput();
        InputManagerTest::TearDown();
    }

    // The returned reference points into `pads`, and a later Attach can reallocate that vector.
    // Use the reference only until the next Attach, or go through `pads[i]` as the twelve-pad test
    // does.
    VirtualPad& Attach(const char* name, int axes, int buttons, int hats,
                       SDL_JoystickType type = SDL_JOYSTICK_TYPE_GAMECONTROLLER)
    {
        SDL_VirtualJoystickDesc desc;
        std::memset(&desc, 0, sizeof(desc));
        desc.version = SDL_VIRTUAL_JOYSTICK_DESC_VERSION;
        desc.type = static_cast<Uint16>(type);
        desc.naxes = static_cast<Uint16>(axes);
        desc.nbuttons = static_cast<Uint16>(buttons);
        desc.nhats = static_cast<Uint16>(hats);
        desc.name = name;
        const int index = SDL_JoystickAttachVirtualEx(&desc);
        EXPECT_GE(index, 0) << SDL_GetError();
        VirtualPad pad;
        // The index is only good until the device list changes, so the id and the open handle are
        // taken from it at once.
        pad.instance = SDL_JoystickGetDeviceInstanceID(index);
        pad.joystick = SDL_JoystickOpen(index);
        EXPECT_NE(pad.joystick, nullptr) << SDL_GetError();
        pads.push_back(pad);
        return pads.back();
    }

    // Closes the handle first, then looks for the device's present index by instance id. With pads
    // at 0 and 1, detaching the first moves the second to index 0, so an index kept from Attach
    // could hit the wrong pad.
    void Detach(VirtualPad& pad)
    {
        if (pad.joystick == nullptr)
            return;
        SDL_JoystickClose(pad.joystick);
        pad.joystick = nullptr;
        for (int i = 0; i < SDL_NumJoysticks(); ++i)
            if (SDL_JoystickGetDeviceInstanceID(i) == pad.instance)
            {
                SDL_JoystickDetachVirtual(i);
                // The indices have shifted after the detach, so the walk must not go on.
                break;
            }
    }

    // Applies what the pads report: one pump, one joystick poll.
    void Frame()
    {
        // Ending the frame first drops the down and up marks of the last one, so what a test reads
        // afterwards comes from this pump and poll.
        input->InputEndFrame();
        PumpOnce();
        PollJoysticks();
    }

    std::vector<VirtualPad> pads;
};
} // namespace

TEST_F(JoystickTest, PadPluggedInMidRunIsNamedAndDrivesAnAxisAndUnpluggedItsAxesReturnToZero)
{
    VirtualPad& pad = Attach("Kavra Test Pad", 2, 4, 0);
    ASSERT_TRUE(PumpUntilJoystickCount(1));
    std::vector<std::string> names;
    CollectJoystickNames(names);
    EXPECT_EQ(names, std::vector<std::string>{"Kavra Test Pad"});
    // The script-facing names come through the input manager's platform hooks.
    ASSERT_NE(GetInputPlatformHooks().getJoystickNames, nullptr);
    // Cleared so that a hook which appends and a hook which replaces both pass.
    names.clear();
    GetInputPlatformHooks().getJoystickNames(names);
    EXPECT_EQ(names, std::vector<std::string>{"Kavra Test Pad"});
    PollJoysticks();

    // The raw range is lopsided, -32768 to 32767, yet both ends have to give full scale, -1 and 1.
    SDL_JoystickSetVirtualAxis(pad.joystick, 0, 32767);
    SDL_JoystickSetVirtualAxis(pad.joystick, 1, -32768);
    Frame();
    EXPECT_FLOAT_EQ(input->GetJoystickAxis(1, 0), 1.0f);
    EXPECT_FLOAT_EQ(input->GetJoystickAxis(1, 1), -1.0f);
    // Row 0 stands for any joystick and is read here only after ProcessInput; row 1, the pad's
    // own, is already set by the poll.
    input->ProcessInput();
    EXPECT_FLOAT_EQ(input->GetJoystickAxis(0, 0), 1.0f);
    SDL_JoystickSetVirtualAxis(pad.joystick, 0, 0);
    Frame();
    // The tolerance leaves room for a mapping of the whole raw range onto -1 to 1, where raw 0
    // lands at 1/65535, about 0.000015.
    EXPECT_NEAR(input->GetJoystickAxis(1, 0), 0.0f, 1e-4f);
    SDL_JoystickSetVirtualAxis(pad.joystick, 0, 16384);
    Frame();
    EXPECT_NEAR(input->GetJoystickAxis(1, 0), 0.5f, 1e-4f);

    Detach(pad);
    ASSERT_TRUE(PumpUntilJoystickCount(0));
    PollJoysticks();
    // Exactly 0 this time: the axes were reset, not converted from a raw value. Axis 1 was still
    // at its end when the pad went.
    EXPECT_EQ(input->GetJoystickAxis(1, 0), 0.0f);
    EXPECT_EQ(input->GetJoystickAxis(1, 1), 0.0f);
    // `names` still holds the pad's name, so an empty result also shows that the call replaces the
    // old content.
    CollectJoystickNames(names);
    EXPECT_TRUE(names.empty());
}

TEST_F(JoystickTest, ButtonsPressTheirOwnAndTheAnyJoystickKeysAndAQuickTapLastsOneFrame)
{
    Attach("First Stick", 2, 4, 0, SDL_JOYSTICK_TYPE_ARCADE_STICK);
    VirtualPad& second = Attach("Second Pad", 2, 24, 0);
    ASSERT_TRUE(PumpUntilJoystickCount(2));
    std::vector<std::string> names;
    CollectJoystickNames(names);
    EXPECT_EQ(names, (std::vector<std::string>{"First Stick", "Second Pad"}));
    PollJoysticks();

    // Pressed and released between two frames: down in the first, up in the next.
    SDL_JoystickSetVirtualButton(second.joystick, 3, SDL_PRESSED);
    // This pump turns the press into an event of its own. A virtual pad's state is sampled when
    // SDL updates, so press and release set back to back would cancel out unseen.
    PumpOnce();
    SDL_JoystickSetVirtualButton(second.joystick, 3, SDL_RELEASED);
    Frame();
    EXPECT_TRUE(input->GetKeyDown(JoystickButtonKeyCode(2, 3)));
    EXPECT_TRUE(input->GetKeyDown(JoystickButtonKeyCode(0, 3)));
    int32_t first = 0;
    ASSERT_TRUE(input->GetFirstKeyDown(first));
    // 330 + 20 * 2 + 3 = 373, the pad's own code, is reported although the any-joystick code 333
    // went down in the same frame.
    EXPECT_EQ(first, 373);
    // Nothing new is reported in this frame; the release held back from the last one takes effect
    // now.
    Frame();
    EXPECT_TRUE(input->GetKeyUp(JoystickButtonKeyCode(2, 3)));
    EXPECT_TRUE(input->GetKeyUp(JoystickButtonKeyCode(0, 3)));
    EXPECT_FALSE(input->GetKey(JoystickButtonKeyCode(2, 3)));

    // Buttons past the twentieth have no key codes.
    SDL_JoystickSetVirtualButton(second.joystick, 21, SDL_PRESSED);
    // Passed through unchecked, button 21 would become 330 + 40 + 21 = 391, which is button 1 of
    // joystick 3.
    SDL_JoystickSetVirtualButton(second.joystick, 23, SDL_PRESSED);
    Frame();
    EXPECT_FALSE(input->GetAnyKeyDown());
    // Button 19 is the last with a code, here 330 + 40 + 19 = 389.
    SDL_JoystickSetVirtualButton(second.joystick, 19, SDL_PRESSED);
    Frame();
    EXPECT_TRUE(input->GetKey(JoystickButtonKeyCode(2, 19)));
    // An attached pad lends its device name; joystick 5 is absent, so its button falls back to the
    // key's plain name.
    EXPECT_EQ(GetKeyDisplayName(JoystickButtonKeyCode(2, 19)), "Button 19 Second Pad");
    EXPECT_EQ(GetKeyDisplayName(JoystickButtonKeyCode(5, 0)), "joystick 5 button 0");
    EXPECT_EQ(GetKeyDisplayName(kKeyMouse0), "Left Mouse");
    EXPECT_EQ(GetKeyDisplayName(kKeyMouse0 + 2), "Middle Mouse");
    EXPECT_EQ(GetKeyDisplayName('a'), "a");
}

// Axes 0 to 2 are the pad's plain axes, so hat 0 supplies axis 3 for left and right and axis 4 for
// up and down.
TEST_F(JoystickTest, HatDrivesTheTwoAxesAfterThePlainAxes)
{
    VirtualPad& pad = Attach("Hat Pad", 3, 2, 1);
    ASSERT_TRUE(PumpUntilJoystickCount(1));
    PollJoysticks();
    EXPECT_EQ(GetJoystickAxisDisplayName(1, 2), "Axis 2 Hat Pad");
    EXPECT_EQ(GetJoystickAxisDisplayName(1, 3), "Hat 0 Hat Pad");
    // Joystick 0 is no single device and joystick 2 is not attached, so both get generic names.
    EXPECT_EQ(GetJoystickAxisDisplayName(0, 3), "joystick axis 3");
    EXPECT_EQ(GetJoystickAxisDisplayName(2, 1), "joystick 2 axis 1");

    // The vertical axis grows downward: up is -1, and left-down gives -1 and 1. The centred case
    // comes last and has to bring both axes back to 0.
    const struct
    {
        Uint8 hat;
        float x, y;
    } cases[] = {
        {SDL_HAT_RIGHT, 1, 0}, {SDL_HAT_UP, 0, -1}, {SDL_HAT_LEFTDOWN, -1, 1},
        {SDL_HAT_RIGHTUP, 1, -1}, {SDL_HAT_CENTERED, 0, 0},
    };
    for (const auto& c : cases)
    {
        SDL_JoystickSetVirtualHat(pad.joystick, 0, c.hat);
        Frame();
        EXPECT_EQ(input->GetJoystickAxis(1, 3), c.x) << int(c.hat);
        EXPECT_EQ(input->GetJoystickAxis(1, 4), c.y) << int(c.hat);
        EXPECT_EQ(input->GetJoystickAxis(1, 2), 0.0f);
    }
}

TEST_F(JoystickTest, JoysticksPastTheEleventhNeverSetKeyCodeZero)
{
    // Key codes end with joystick 11 at 569, so joystick 12 has none of its own. The failed lookup
    // must not be stored as a press of key 0.
    for (int i = 0; i < 12; ++i)
        Attach("Many", 1, 2, 0);
    ASSERT_TRUE(PumpUntilJoystickCount(12));
    PollJoysticks();

    // `pads` counts from 0, so this is joystick 12.
    SDL_JoystickSetVirtualButton(pads[11].joystick, 1, SDL_PRESSED);
    SDL_JoystickSetVirtualAxis(pads[11].joystick, 0, 32767);
    Frame();
    EXPECT_FALSE(input->GetKey(0));
    EXPECT_FALSE(input->GetKeyDown(0));
    // The any-joystick code for button 1 is still pressed, since it does not depend on which pad
    // it was.
    EXPECT_TRUE(input->GetKeyDown(JoystickButtonKeyCode(0, 1)));
    for (int row = 0; row < 12; ++row)
        EXPECT_EQ(input->GetJoystickAxis(row, 0), 0.0f) << row;

    SDL_JoystickSetVirtualButton(pads[11].joystick, 1, SDL_RELEASED);
    // The first frame carries the release and the second clears its up mark.
    Frame();
    Frame();
    EXPECT_FALSE(input->GetKey(JoystickButtonKeyCode(0, 1)));
    EXPECT_FALSE(input->GetKeyUp(0));

    // The eleventh still has codes of its own.
    SDL_JoystickSetVirtualButton(pads[10].joystick, 0, SDL_PRESSED);
    Frame();
    // 569 - 19 = 550 = 330 + 20 * 11 + 0, the first button of joystick 11.
    EXPECT_TRUE(input->GetKey(569 - 19));
}

TEST_F(JoystickTest, APlugChangeReleasesWhatWasHeld)
{
    VirtualPad& pad = Attach("Held", 1, 2, 0);
    ASSERT_TRUE(PumpUntilJoystickCount(1));
    PollJoysticks();
    SDL_JoystickSetVirtualButton(pad.joystick, 0, SDL_PRESSED);
    SDL_JoystickSetVirtualAxis(pad.joystick, 0, -32768);
    Frame();
    // A keyboard key is set as well, to show that the release covers more than the pads.
    input->SetKeyState('w', true);
    EXPECT_TRUE(input->GetKey(350));
    EXPECT_EQ(input->GetJoystickAxis(1, 0), -1.0f);

    Attach("Another", 1, 1, 0);
    ASSERT_TRUE(PumpUntilJoystickCount(2));
    PollJoysticks();
    // The first pad still holds its button (350 = 330 + 20 * 1 + 0) and its axis, so these values
    // can only come from the held state being dropped.
    EXPECT_FALSE(input->GetKey(350));
    EXPECT_FALSE(input->GetKey('w'));
    EXPECT_EQ(input->GetJoystickAxis(1, 0), 0.0f);
}

TEST(InputWatcher, StopsWhenShutDownAtOnceAndAfterARescanRequest)
{
    // Shutdown follows with no wait for a scan. Even rounds ask for a rescan just before it, odd
    // rounds do not, so the watcher is stopped at different points of its work.
    for (int i = 0; i < 20; ++i)
    {
        InitializeInput();
        if (i % 2 == 0)
            RequestInputDeviceScan();
        ShutdownInput();
        EXPECT_FALSE(IsInputInitialized());
    }
    // The hooks must not keep pointing at platform functions once input is shut down.
    EXPECT_EQ(GetInputPlatformHooks().getJoystickNames, nullptr);
    EXPECT_EQ(GetInputPlatformHooks().resetInput, nullptr);
}

TEST_F(JoystickTest, SceneLoadsAndResolutionSwitchesReleaseEverything)
{
    ASSERT_NE(GetScreenManager().GetDisplayChangeCallback(), nullptr);
    const struct
    {
        const char* what;
        std::function<void()> occasion;
    } cases[] = {
        {"scene load", [] { GetGlobalCallbacks().afterLevelUnload.Invoke(); }},
        {"resolution switch", [] { GetScreenManager().GetDisplayChangeCallback()(); }},
        {"script reset", [] { ResetInput(); }},
    };
    // The key and the axis are set anew in each round, because the round before has released them.
    // The state is written straight to the manager, so no pad is needed.
    for (const auto& c : cases)
    {
        input->SetKeyState('w', true);
        input->SetJoystickAxis(1, 2, 0.5f);
        c.occasion();
        EXPECT_FALSE(input->GetKey('w')) << c.what;
        EXPECT_EQ(input->GetJoystickAxis(1, 2), 0.0f) << c.what;
    }
}

TEST(InputWatcher, AfterShutdownNothingIsLeftSubscribed)
{
    InitializeInput();
    ShutdownInput();
    EXPECT_EQ(GetScreenManager().GetDisplayChangeCallback(), nullptr);
    // Every slot is searched, as the handler's position in the array is not known here.
    for (int i = 0; i < CallbackArray::kMaxCallbacks; ++i)
        EXPECT_NE(GetGlobalCallbacks().afterLevelUnload.GetSlot(i), &ResetPlatformInput);
}
