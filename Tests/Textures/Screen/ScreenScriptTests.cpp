// KavraEngine.Screen on the real script runtime: a resolution asked for in Update takes effect only
// when the frame's requests are applied; the properties read and write the screen manager.
#include <gtest/gtest.h>

#include <string>

#include "MonoBehaviour/BehaviourTestSupport.h"
#include "Runtime/Mono/ScriptingUtility.h"
#include "Runtime/Objects/ManagerContext.h"
#include "Runtime/Player/PlayerSettings.h"
#include "Runtime/Textures/ScreenManager.h"
#include "Runtime/Textures/TexturesModule.h"
#include "Support/LogCapture.h"

namespace
{
// Initialising this constant at namespace scope registers the module before the test bodies run;
// the stored result lets SetUp stop a test whose module was not added.
const bool s_TexturesModuleAdded = AddBehaviourTestModule(&RegisterModule_Textures);

// Calls the static script method anew each time, so the text shows the properties as they are at
// that moment. The cast is unchecked: the script method has to return a string.
std::string Describe()
{
    return ScriptingStringToUTF8(reinterpret_cast<MonoString*>(CallStatic("ScreenProbe", "Describe")));
}

// Puts a screen owned by the fixture behind the script properties, so that a test can act from the
// script side and check the result from C++, or the other way round.
class ScreenScripts : public BehaviourTest
{
protected:
    void SetUp() override
    {
        BehaviourTest::SetUp();
        ASSERT_TRUE(s_TexturesModuleAdded);
        SetScreenManager(&m_Screen);
        // A new screen has width 0, so each test gets a real windowed size to start from. A failed
        // assertion here skips the test body, but TearDown still runs.
        ASSERT_TRUE(m_Screen.SwitchResolution(640, 480, false, 0));
    }
    void TearDown() override
    {
        // The installed pointer refers to a member of this fixture and would dangle once the
        // fixture is destroyed.
        SetScreenManager(nullptr);
        BehaviourTest::TearDown();
    }

    ScreenManager m_Screen;
};
} // namespace

TEST_F(ScreenScripts, AResolutionAskedForInUpdateTakesEffectAfterTheFrame)
{
    LogCapture log(LogCapture::kQuietConsole);
    GameObject& object = *NewGameObject("Requester");
    ASSERT_NE(AddBehaviour(object, "ResolutionRequester"), nullptr);
    RunFrame();
    // The frame that asked still has its size.
    EXPECT_EQ(GetStaticInt("ResolutionRequester", "widthAfterRequest"), 640);
    EXPECT_EQ(m_Screen.GetWidth(), 640);
    // The request is held apart from the current size: 320 is waiting while GetWidth still gives
    // 640.
    EXPECT_EQ(m_Screen.GetRequestedWidth(), 320);
    EXPECT_EQ(m_Screen.GetRequestedRefreshRate(), 60);
    // What the player loop does after rendering.
    m_Screen.ApplyPendingRequests();
    EXPECT_EQ(m_Screen.GetWidth(), 320);
    EXPECT_EQ(m_Screen.GetHeight(), 200);
    // -1 means that no width is waiting, so applying has used the request up.
    EXPECT_EQ(m_Screen.GetRequestedWidth(), -1);
    EXPECT_EQ(log.Count(LogType::Error) + log.Count(LogType::Exception), 0) << log.Count();
    DestroyGameObject(&object);
}

TEST_F(ScreenScripts, ThePropertiesMapOntoTheScreenManager)
{
    LogCapture log(LogCapture::kQuietConsole);
    // Comparing the whole text checks that each property has its own source: the size is 640x480
    // while the display mode, unknown here, stays 0x0@0.
    EXPECT_EQ(Describe(), "640x480 full=False dpi=0 cursor=True/False sleep=-1 current=0x0@0 modes=0 orientation=1 "
                          "rotate=FalseFalseFalseFalse");

    // Full screen is asked for, not switched at once; asking for the state it has records nothing.
    CallStatic("ScreenProbe", "RequestWindowed");
    EXPECT_EQ(m_Screen.GetRequestedFullScreen(), -1);
    CallStatic("ScreenProbe", "RequestFullScreen");
    EXPECT_EQ(m_Screen.GetRequestedFullScreen(), 1);
    EXPECT_FALSE(m_Screen.GetFullScreen());
    m_Screen.ApplyPendingRequests();
    EXPECT_TRUE(m_Screen.GetFullScreen());
    // A full-screen request carries no size, so the switch keeps the current width.
    EXPECT_EQ(m_Screen.GetWidth(), 640);

    CallStatic("ScreenProbe", "HideAndLockCursor");
    CallStatic("ScreenProbe", "RotateToLandscapeLeftOnly");
    CallStatic("ScreenProbe", "RequestLandscapeRight");
    EXPECT_FALSE(m_Screen.GetShowCursor());
    EXPECT_TRUE(m_Screen.GetLockCursor());
    // Equality, not a bit test: the other three directions must be off as well.
    EXPECT_EQ(m_Screen.GetAutorotationFlags(), ScreenManager::kAutorotateToLandscapeLeft);
    // The setter stores the requested orientation; the getter reads the current one.
    EXPECT_EQ(m_Screen.GetRequestedOrientation(), 4);
    // Orientation 4 was requested above, yet the text still says 1. The third rotate value is the
    // landscape-left one.
    EXPECT_EQ(Describe(), "640x480 full=True dpi=0 cursor=False/True sleep=-1 current=0x0@0 modes=0 orientation=1 "
                          "rotate=FalseFalseTrueFalse");
    EXPECT_EQ(log.Count(LogType::Error) + log.Count(LogType::Exception), 0) << log.Count();
}

TEST_F(ScreenScripts, ASizeThatIsNoSizeIsRefusedAndKeepsAnEarlierRequest)
{
    LogCapture log(LogCapture::kQuietConsole);
    // This valid request is made first so that the refused one has something it could wrongly
    // overwrite.
    m_Screen.RequestResolution(800, 600, false, 0);
    CallStatic("ScreenProbe", "RequestNoSize");
    EXPECT_TRUE(log.Contains("Screen.SetResolution: 0 x -5 is not a screen size"));
    EXPECT_EQ(m_Screen.GetRequestedWidth(), 800);
    m_Screen.ApplyPendingRequests();
    EXPECT_EQ(m_Screen.GetWidth(), 800);
    EXPECT_FALSE(m_Screen.GetFullScreen());
}

TEST_F(ScreenScripts, TheAllowedAutorotationsComeFromThePlayerSettings)
{
    LogCapture log(LogCapture::kQuietConsole);
    PlayerSettings* settings = NewObject<PlayerSettings>();
    settings->allowedAutorotateToPortrait = false;
    settings->allowedAutorotateToPortraitUpsideDown = true;
    settings->allowedAutorotateToLandscapeRight = true;
    settings->allowedAutorotateToLandscapeLeft = false;
    SetManagerPtrInContext(ManagerContext::kPlayerSettings, settings);
    // Portrait is switched on beforehand and is off in the settings, so the result shows that
    // loading replaces the old flags instead of adding to them.
    m_Screen.SetIsOrientationEnabled(ScreenManager::kAutorotateToPortrait, true);
    m_Screen.LoadAutorotationFromPlayerSettings();
    // The context must let go of the settings before they are deleted. The checks below then work
    // on flags the screen holds itself.
    SetManagerPtrInContext(ManagerContext::kPlayerSettings, nullptr);
    DeleteObjectInternal(settings);
    EXPECT_EQ(m_Screen.GetAutorotationFlags(),
              ScreenManager::kAutorotateToPortraitUpsideDown | ScreenManager::kAutorotateToLandscapeRight);
    EXPECT_NE(Describe().find("rotate=FalseTrueFalseTrue"), std::string::npos) << Describe();
}
