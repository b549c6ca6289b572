// Application.LoadLevelAsync and Application.RequestUserAuthorization from C#: the operations come
// from the content services (a recording level loader; the player's user-authorization manager) and
// the managed wrappers follow them until their finalizers give them back on the main thread.
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <thread>
#include <vector>

#include <mono/metadata/object.h>

#include "BehaviourTestSupport.h"
#include "Runtime/Mono/MainThreadReleaseQueue.h"
#include "Runtime/Mono/ScriptContentServices.h"
#include "Runtime/Mono/ScriptingUtility.h"
#include "Runtime/Player/AsyncOperation.h"
#include "Runtime/Player/PlayerScriptContentServices.h"
#include "Runtime/Player/UserAuthorizationManager.h"

namespace
{
struct LevelRequest
{
    std::string name;
    int32_t index;
    bool additive;
    bool mustCompleteNextFrame;
};

class LevelOperation : public AsyncOperation
{
public:
    bool IsDone() const override { return false; }
    float GetProgress() const override { return 0.25f; }
};

// Operations these services made (kept for the whole program): finalizers of other tests' wrappers
// may release through them, and only these are theirs to release.
std::set<void*>& OwnOperations()
{
    static std::set<void*>* all = new std::set<void*>;
    return *all;
}

// The player's services with a level loader that records what it is asked and refuses "Missing".
class LevelAuthorizationServices : public PlayerScriptContentServices
{
public:
    LevelAuthorizationServices() : m_MainThread(std::this_thread::get_id()) { m_Previous = SetScriptContentServices(this); }
    ~LevelAuthorizationServices() override { SetScriptContentServices(m_Previous); }

    void* RequestUserAuthorization(int32_t modes) override
    {
        void* operation = PlayerScriptContentServices::RequestUserAuthorization(modes);
        OwnOperations().insert(operation);
        return operation;
    }
    void* LoadLevelAsync(const std::string& name, int32_t index, bool additive, bool mustCompleteNextFrame) override
    {
        levels.push_back({name, index, additive, mustCompleteNextFrame});
        if (name == "Missing")
            return nullptr;
        AsyncOperation* operation = new LevelOperation();
        OwnOperations().insert(operation);
        return operation;
    }
    void ReleaseOperation(void* operation) override
    {
        if (OwnOperations().count(operation) == 0)
            return; // another test's fake
        if (std::this_thread::get_id() != m_MainThread)
            ++releasesOffMainThread;
        ++releases;
        PlayerScriptContentServices::ReleaseOperation(operation);
    }

    std::vector<LevelRequest> levels;
    int releases = 0;
    int releasesOffMainThread = 0;

private:
    ScriptContentServices* m_Previous;
    std::thread::id m_MainThread;
};

std::string AuthorizationCall(const char* method, std::vector<void*> arguments = {})
{
    return ScriptingStringToUTF8(reinterpret_cast<MonoString*>(
        CallStatic("LevelAuthorization", method, arguments.empty() ? nullptr : arguments.data())));
}

std::string Request(int32_t mode)
{
    return AuthorizationCall("Request", {&mode});
}

bool Has(int32_t mode)
{
    void* arguments[] = {&mode};
    return *static_cast<MonoBoolean*>(mono_object_unbox(CallStatic("LevelAuthorization", "Has", arguments))) != 0;
}

std::string Level(const char* call, const char* name, int32_t index)
{
    return AuthorizationCall("Level", {ManagedString(call), ManagedString(name), &index});
}

class LevelAuthorizationBindings : public BehaviourTest
{
protected:
    void SetUp() override
    {
        BehaviourTest::SetUp();
        GetUserAuthorizationManager().Reset();
    }
    void TearDown() override
    {
        CallStatic("LevelAuthorization", "Drop");
        GetUserAuthorizationManager().Reset();
        BehaviourTest::TearDown();
    }
};

TEST_F(LevelAuthorizationBindings, LoadLevelAsyncPassesTheLevelAndWrapsTheLoadersOperation)
{
    LevelAuthorizationServices services;
    struct Case
    {
        const char* call;
        const char* name;
        int32_t index;
        std::string expected;
        LevelRequest request;
    };
    const Case cases[] = {
        {"byIndex", nullptr, 2, "False:0.25", {"", 2, false, false}},
        {"byName", "Intro", 0, "False:0.25", {"Intro", -1, false, false}},
        {"additiveByIndex", nullptr, 1, "False:0.25", {"", 1, true, false}},
        {"additiveByName", "Intro", 0, "False:0.25", {"Intro", -1, true, false}},
        {"nextFrame", "Intro", 3, "False:0.25", {"Intro", 3, false, true}},
        {"byName", "Missing", 0, "null", {"Missing", -1, false, false}},
    };
    for (const Case& c : cases)
    {
        services.levels.clear();
        EXPECT_EQ(c.expected, Level(c.call, c.name, c.index)) << c.call << " " << (c.name ? c.name : "null");
        ASSERT_EQ(services.levels.size(), 1u) << c.call;
        const LevelRequest& got = services.levels[0];
        EXPECT_EQ(got.name, c.request.name) << c.call;
        EXPECT_EQ(got.index, c.request.index) << c.call;
        EXPECT_EQ(got.additive, c.request.additive) << c.call;
        EXPECT_EQ(got.mustCompleteNextFrame, c.request.mustCompleteNextFrame) << c.call;
    }
}

TEST_F(LevelAuthorizationBindings, WithoutALevelLoaderOrServicesNothingIsHandedOut)
{
    // The player's services without a level loader: no level loads.
    PlayerScriptContentServices player;
    ScriptContentServices* previous = SetScriptContentServices(&player);
    EXPECT_EQ("null", Level("byIndex", nullptr, 0));
    EXPECT_EQ("null", Level("byName", "Intro", 0));
    // No services at all: neither call has anything to hand out, and asking changes nothing.
    SetScriptContentServices(nullptr);
    EXPECT_EQ("null", Level("byIndex", nullptr, 0));
    EXPECT_EQ("null", Request(4));
    EXPECT_FALSE(GetUserAuthorizationManager().HasPendingRequest());
    SetScriptContentServices(previous);
}

int32_t RequestedMode()
{
    return *static_cast<int32_t*>(mono_object_unbox(CallStatic("LevelAuthorization", "RequestedMode")));
}

TEST_F(LevelAuthorizationBindings, RequestUserAuthorizationFollowsTheManager)
{
    // As the player starts: its services, and with them the Application authorization hooks.
    InstallPlayerScriptContentServices();
    LevelAuthorizationServices services;
    UserAuthorizationManager& manager = GetUserAuthorizationManager();
    const char* kPending = "A RequestUserAuthorization is already pending.";

    // Webcam and microphone are granted from the start: those requests are answered at once.
    EXPECT_TRUE(Has(3));
    EXPECT_FALSE(Has(4));
    for (int32_t mode : {1, 2, 3})
    {
        EXPECT_EQ("True:0", Request(mode)) << mode;
        EXPECT_FALSE(manager.HasPendingRequest()) << mode;
    }

    // An answer the user gives, granted or refused, completes the waiting operation.
    for (bool granted : {false, true})
    {
        LogCapture log(LogCapture::kQuietConsole);
        EXPECT_EQ("False:0", Request(4)) << granted;
        EXPECT_TRUE(manager.HasPendingRequest());
        EXPECT_EQ(manager.GetUserAuthorizationRequestMode(), 4u);
        EXPECT_EQ(RequestedMode(), 4);

        // A second request meanwhile is refused with an operation that is already done; the first
        // one stays open.
        int32_t mode = 1;
        EXPECT_EQ("True:0", AuthorizationCall("RequestAgain", {&mode}));
        EXPECT_EQ(log.Count(kPending), 1);
        EXPECT_EQ("False:0", AuthorizationCall("Held"));
        EXPECT_EQ(manager.GetUserAuthorizationRequestMode(), 4u);

        CallStatic("LevelAuthorization", "Reply", std::vector<void*>{&granted}.data());
        EXPECT_EQ("True:0", AuthorizationCall("Held")) << granted;
        EXPECT_EQ(RequestedMode(), 0);
        EXPECT_FALSE(manager.HasPendingRequest());
        EXPECT_EQ(Has(4), granted);
        manager.Reset();
    }
}

TEST_F(LevelAuthorizationBindings, FinalizedRequestsAreReleasedOnTheMainThread)
{
    LevelAuthorizationServices services;
    DrainMainThreadReleases();
    int32_t count = 64;
    void* arguments[] = {&count};
    CallStatic("LevelAuthorization", "DiscardRequests", arguments);

    // The finalizer thread only queues the releases; the main thread runs them.
    CallStatic("LevelAuthorization", "CollectGarbage");
    EXPECT_GT(GetQueuedMainThreadReleaseCount(), 0u);
    EXPECT_EQ(services.releases, 0);
    DrainMainThreadReleases();
    EXPECT_EQ(GetQueuedMainThreadReleaseCount(), 0u);
    // The collector may keep a few objects for now.
    EXPECT_GT(services.releases, 0);
    EXPECT_EQ(services.releasesOffMainThread, 0);
}
} // namespace
