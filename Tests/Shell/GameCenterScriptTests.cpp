// The game-services platform from real C#: without a game-services kit every request answers, at
// once or one queued answer per frame (the player loop's end-of-frame step), with failure or an
// empty list; the local player is never authenticated and has a blank 76 x 76 picture.
#include <gtest/gtest.h>

#include <mono/metadata/appdomain.h>
#include <mono/metadata/object.h>

#include <string>
#include <vector>

#include "MonoBehaviour/BehaviourTestSupport.h"
#include "Runtime/Mono/ManagedWrapper.h"
#include "Runtime/Mono/ScriptingUtility.h"
#include "Runtime/Main/GameCenter.h"
#include "Runtime/Player/ModuleInterfaces.h"
#include "Runtime/Textures/Texture2D.h"
#include "Runtime/Textures/TexturesModule.h"
#include "Support/LogCapture.h"

namespace
{
// Initialising these constants makes the registration calls run during static initialisation,
// before any fixture is set up. SetUp checks the results.
const bool s_TexturesModuleAdded = AddBehaviourTestModule(&RegisterModule_Textures);
const bool s_GameCenterModuleAdded = AddBehaviourTestModule(&RegisterModule_GameCenter);

// The cast is unchecked, so the probe method called must return a string.
std::string Text(MonoObject* result)
{
    return ScriptingStringToUTF8(reinterpret_cast<MonoString*>(result));
}

std::string Probe(const char* method)
{
    return Text(CallStatic("GameCenterProbe", method));
}

// Reading also empties the probe's log: the tests below expect each call to give only what was
// written since the one before.
std::string TakeLog()
{
    return Probe("TakeLog");
}

// One frame's end: the step the player loop runs after everything else.
void EndFrame()
{
    PlayerFrameSteps::Step* step = GetPlayerFrameSteps().processGameServiceCallbacks;
    // A fatal assertion leaves only this helper, not the calling test, which goes on to its own
    // checks with the test already marked as failed.
    ASSERT_NE(step, nullptr);
    step();
}

// Matches a substring, so a line still counts when the console text has more around the message.
bool HasConsoleLine(const LogCapture& capture, const std::string& text)
{
    for (const ConsoleLine& line : capture.ConsoleLines())
        if (line.text.find(text) != std::string::npos)
            return true;
    return false;
}

class GameCenterFromScripts : public BehaviourTest
{
protected:
    void SetUp() override
    {
        // A fatal failure here makes GoogleTest skip the test body, so no test runs without its
        // modules.
        ASSERT_TRUE(s_TexturesModuleAdded);
        ASSERT_TRUE(s_GameCenterModuleAdded);
        BehaviourTest::SetUp();
        // Nothing left over from another test.
        while (GetQueuedGameCenterCallbackCount() > 0)
            ProcessGameCenterCallbacks();
        // Must follow the draining loop, since a leftover callback may itself write to the probe's
        // log. The returned text is dropped on purpose.
        TakeLog();
    }
};

TEST_F(GameCenterFromScripts, LocalPlayerIsNotAuthenticatedAndHasABlankPicture)
{
    LogCapture capture(LogCapture::kQuietConsole);
    EXPECT_FALSE(IsGameCenterSupported());
    EXPECT_EQ(Probe("LocalPlayer"), "False|0|0|False|image");
}

TEST_F(GameCenterFromScripts, BlankPictureIsA76By76Texture)
{
    LogCapture capture(LogCapture::kQuietConsole);
    MonoObject* wrapper = CallStatic("GameCenterProbe", "Picture");
    ASSERT_NE(wrapper, nullptr);
    // The wrapper is resolved to its native object, so the size and format checked below are those
    // of the engine's texture, not values reported by the script.
    Texture2D* texture = static_cast<Texture2D*>(ScriptingWrapperToObject(wrapper, ClassID_Texture2D));
    ASSERT_NE(texture, nullptr);
    EXPECT_EQ(texture->GetDataWidth(), 76);
    EXPECT_EQ(texture->GetDataHeight(), 76);
    EXPECT_EQ(texture->GetTextureFormat(), 5);
}

// No frame is ended here: the answer must be in the log as soon as the call returns, and the queue
// must still be empty, which rules out a second, delayed answer.
TEST_F(GameCenterFromScripts, DirectAnswersArriveDuringTheCall)
{
    struct Case
    {
        const char* method;
        const char* answer;
    };
    const Case cases[] = {
        {"Authenticate", "authenticate:False"},
        {"LoadFriends", "friends:False/0"},
        {"LoadAchievements", "achievements:0"},
        {"LoadScores", "scores:0"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.method);
        // A new capture for each case ties an error to the request that caused it.
        LogCapture capture(LogCapture::kQuietConsole);
        CallStatic("GameCenterProbe", c.method);
        EXPECT_EQ(TakeLog(), c.answer);
        EXPECT_EQ(GetQueuedGameCenterCallbackCount(), 0);
        EXPECT_TRUE(capture.Texts(LogType::Error).empty());
    }
}

// An unauthenticated request must do both: warn on the console and still call back with failure,
// so a waiting script is not left hanging.
TEST_F(GameCenterFromScripts, FriendsNeedAnAuthenticatedPlayer)
{
    LogCapture capture(LogCapture::kQuietConsole);
    CallStatic("GameCenterProbe", "LoadFriends");
    EXPECT_TRUE(HasConsoleLine(capture, "Must authenticate first"));
    EXPECT_EQ(TakeLog(), "friends:False/0");
}

TEST_F(GameCenterFromScripts, QueuedAnswersArriveOnePerFrameOldestFirst)
{
    LogCapture capture(LogCapture::kQuietConsole);
    // A managed string is passed as the object pointer itself, while the bool in
    // LeaderboardLoadFailsAndDisposes is passed by its address.
    void* users[] = {mono_string_new(mono_domain_get(), "first,second,third")};
    CallStatic("GameCenterProbe", "ReportProgress");
    CallStatic("GameCenterProbe", "ReportScore");
    CallStatic("GameCenterProbe", "ResetAchievements");
    CallStatic("GameCenterProbe", "LoadUsers", users);
    CallStatic("GameCenterProbe", "LoadDescriptions");
    // Five requests were made, yet nothing may have reached the script before the first frame
    // ends.
    EXPECT_EQ(TakeLog(), "");
    // The descriptions queue two calls: the emptied list, then the answer.
    ASSERT_EQ(GetQueuedGameCenterCallbackCount(), 6);

    // One entry per frame, in request order. Four requests queue one call each and the
    // descriptions two, giving 4 + 2 = 6; the empty fifth entry is the emptied list, which logs
    // nothing.
    const char* const frames[] = {"progress:False", "score:False", "reset:False", "users:0", "", "descriptions:0"};
    for (const char* expected : frames)
    {
        EndFrame();
        EXPECT_EQ(TakeLog(), expected);
    }
    EXPECT_EQ(GetQueuedGameCenterCallbackCount(), 0);
    // One frame more than the queue holds: the step must accept an empty queue and not repeat the
    // last answer.
    EndFrame();
    EXPECT_EQ(TakeLog(), "");
    EXPECT_TRUE(capture.Texts(LogType::Error).empty());
}

TEST_F(GameCenterFromScripts, UsersWithoutIdentifiersStillAnswer)
{
    LogCapture capture(LogCapture::kQuietConsole);
    // The array holds one argument that is a null string, which differs from passing no argument
    // array. The request must still queue its empty answer.
    void* none[] = {nullptr};
    CallStatic("GameCenterProbe", "LoadUsers", none);
    EXPECT_EQ(TakeLog(), "");
    EndFrame();
    EXPECT_EQ(TakeLog(), "users:0");
}

TEST_F(GameCenterFromScripts, LeaderboardLoadFailsAndDisposes)
{
    // Both rounds expect the same texts, so a user filter must not change the outcome. The
    // returned string is read before the frame ends, the callback's answer only after it.
    for (bool withUsers : {false, true})
    {
        SCOPED_TRACE(withUsers);
        LogCapture capture(LogCapture::kQuietConsole);
        void* arguments[] = {&withUsers};
        EXPECT_EQ(Text(CallStatic("GameCenterProbe", "LoadLeaderboard", arguments)), "False|False|0|True");
        EXPECT_EQ(TakeLog(), "");
        EndFrame();
        EXPECT_EQ(TakeLog(), "leaderboard:False");
        EXPECT_EQ(Probe("DisposeLeaderboard"), "False");
    }
}

TEST_F(GameCenterFromScripts, WindowsAreNotShownAndTheBannerSettingIsKept)
{
    LogCapture capture(LogCapture::kQuietConsole);
    // Relies on the setting's initial value, so nothing earlier in the process may have switched
    // the banner on. ShowWindows does, and this test leaves it on.
    EXPECT_FALSE(GetGameCenterShowsCompletionBanner());
    CallStatic("GameCenterProbe", "ShowWindows");
    EXPECT_EQ(TakeLog(), "windows:done");
    EXPECT_TRUE(GetGameCenterShowsCompletionBanner());
    EXPECT_EQ(GetQueuedGameCenterCallbackCount(), 0);
}

TEST_F(GameCenterFromScripts, QueuedCallOfAMissingMethodIsReportedAndTheQueueGoesOn)
{
    LogCapture capture(LogCapture::kQuietConsole);
    // Queued straight from native code and ahead of the score report, so the bad entry is the
    // oldest and is taken by the first frame.
    QueueGameCenterCallback("NoSuchCallbackWrapper", 1);
    CallStatic("GameCenterProbe", "ReportScore");
    EndFrame();
    const std::vector<std::string> errors = capture.Texts(LogType::Error);
    // Stops the test unless there is exactly one error, which also keeps errors[0] valid.
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_NE(errors[0].find("Couldn't call method NoSuchCallbackWrapper in class GameCenterPlatform"), std::string::npos);
    // The failed entry used up its own frame and left the queue, so the score's answer comes with
    // the second frame rather than being lost or blocked.
    EndFrame();
    EXPECT_EQ(TakeLog(), "score:False");
}
} // namespace
