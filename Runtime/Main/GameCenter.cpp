/*
 * Answers the scripts' Game Center calls on a platform without that service, so requests end in a
 * failure, an empty result or no visible effect. Managed code enters through the functions in the
 * call table; they answer either at once through CallGameCenterMethod or later through
 * QueueGameCenterCallback. Queued entries wait under a mutex until the player's frame step runs
 * ProcessGameCenterCallbacks, which invokes one per call. A leaderboard object carries its own
 * small native holder, made on its first load and freed by Dispose. RegisterModule_GameCenter
 * connects the table and the frame step.
 */
#include "Runtime/Main/GameCenter.h"

#include <cstring>
#include <deque>
#include <mutex>

#include <mono/metadata/object.h>

#include "Runtime/Foundation/LogAssert.h"
#include "Runtime/Foundation/Thread.h"
#include "Runtime/Gfx/TextureFormat.h"
#include "Runtime/Mono/CommonScriptingClasses.h"
#include "Runtime/Mono/InternalCallRegistration.h"
#include "Runtime/Mono/ManagedInvocation.h"
#include "Runtime/Mono/ManagedWrapper.h"
#include "Runtime/Mono/ScriptRuntimeAccess.h"
#include "Runtime/Mono/ScriptThreadAttachment.h"
#include "Runtime/Mono/ScriptingUtility.h"
#include "Runtime/Objects/ModuleClassRegistration.h"
#include "Runtime/Player/ModuleInterfaces.h"
#include "Runtime/Textures/Texture2D.h"

namespace
{
// What the failures report where the kit would give its error's description.
const char kNotAvailable[] = "Game Center is not available on this platform";

struct GameCenterState
{
    bool supported = false;
    // The managed texture of the local player's photo, kept by a strong handle (0: none).
    uint32_t localPlayerImage = 0;
};

// Made on first use; reach it through GetGameCenterState, as it is null until then.
GameCenterState* s_State = nullptr;
bool s_ShowsCompletionBanner = false;

struct QueuedCallback
{
    // Only the pointer is kept, so the name must outlive the queue; the callers here pass string
    // literals.
    const char* methodName;
    // kGameCenterNoArgument selects a call without parameters; any other value, 0 included, is
    // passed to the method.
    int32_t argument;
};
// Recursive because ProcessGameCenterCallbacks holds it while managed code runs, and that code may
// queue another callback on the same thread.
std::recursive_mutex s_QueueMutex;
std::deque<QueuedCallback> s_Queue; // under s_QueueMutex

// A managed leaderboard's native side, from its first load until Dispose.
struct LeaderboardHolder
{
    bool loading = false;
};

GameCenterState& GetGameCenterState()
{
    if (s_State == nullptr)
    {
        s_State = new GameCenterState;
        // No game-services kit exists on this platform.
        s_State->supported = false;
        // Runs only when the state is made, so the warning is printed once however many calls
        // follow.
        if (!s_State->supported)
            ConsolePrintf("Warning, GameCenter is not supported on this device\n");
    }
    return *s_State;
}

MonoClass* GameCenterPlatformClass()
{
    CommonScriptingClasses* common = GetCommonScriptingClassesPtr();
    return common != nullptr ? common->gameCenterPlatform : nullptr;
}

// A static method of GameCenterPlatform, attached to the runtime around the call when this is not
// the main thread. A missing class or method is logged and the bridge goes on.
void CallGameCenterMethod(const char* methodName, void** arguments)
{
    MonoClass* platform = GameCenterPlatformClass();
    if (platform == nullptr)
    {
        ErrorStringFormat("Couldn't call method %s in class %s because it wasn't found.", methodName,
                          "GameCenterPlatform");
        return;
    }
    void* token = BeginScriptingThreadCall();
    // A thread that is neither the main one nor attached skips the invocation, since Mono cannot
    // run managed code on it. The token is handed back on both outcomes, so the end call stays
    // outside this test.
    if (Thread::CurrentThreadIsMainThread() || IsCurrentThreadAttachedToScripting())
        ManagedInvocation::CallMethodByName(platform, methodName, arguments);
    EndScriptingThreadCall(token);
}

void CallGameCenterMethodWithInt(const char* methodName, int32_t value)
{
    // Mono takes value-type arguments by address. The local lives until the call returns, which is
    // enough because the invocation is not deferred.
    void* arguments[] = {&value};
    CallGameCenterMethod(methodName, arguments);
}

// Makes a zero-length array of the record class that select picks. The selector runs only once the
// common classes are known to exist; without them, or without the class itself, the result is
// null.
MonoArray* NewRecordArray(MonoClass* (*select)(CommonScriptingClasses&))
{
    CommonScriptingClasses* common = GetCommonScriptingClassesPtr();
    MonoClass* klass = common != nullptr ? select(*common) : nullptr;
    if (klass == nullptr)
        return nullptr;
    return CreateScriptingArray(klass, 0);
}

MonoClass* ScoreDataClass(CommonScriptingClasses& c)
{
    return c.gcScoreData;
}

MonoClass* AchievementDataClass(CommonScriptingClasses& c)
{
    return c.gcAchievementData;
}

// A new 76 x 76 texture with no picture, as a user without a photo gets.
MonoObject* MakeBlankUserImage()
{
    Object* object = Object::Produce(ClassID_Texture2D, 0, kMemTexture, kCreateObjectDefault);
    Texture2D* texture = static_cast<Texture2D*>(object);
    if (texture == nullptr)
    {
        ErrorString("Game Center: the Texture2D class is not registered; no user image");
        return nullptr;
    }
    texture->Reset();
    // PostLoad follows only a successful CreateImage; the wrapper is returned in either case.
    if (texture->CreateImage(76, 76, kTexFormatARGB32, 0, 1))
        texture->PostLoad(kPostLoadCreated);
    return GetOrCreateScriptingWrapper(texture);
}

// --- The local player ---

void GameCenterPlatform_Internal_Authenticate()
{
    GameCenterState& state = GetGameCenterState();
    if (!state.supported)
    {
        // The failure reaches the script inside its own Authenticate call, not through the queue,
        // so the managed side must be ready for the callback before it calls.
        CallGameCenterMethodWithInt("AuthenticateCallbackWrapper", 0);
        return;
    }
}

bool GameCenterPlatform_Internal_Authenticated()
{
    // Called for its side effect: a script whose first contact is this query still triggers the
    // one-time warning. The user name, user ID and underage queries do the same.
    GetGameCenterState();
    return false;
}

MonoString* GameCenterPlatform_Internal_UserName()
{
    GetGameCenterState();
    return CreateScriptingStringFromCString("");
}

MonoString* GameCenterPlatform_Internal_UserID()
{
    GetGameCenterState();
    return CreateScriptingStringFromCString("");
}

bool GameCenterPlatform_Internal_Underage()
{
    GetGameCenterState();
    return false;
}

MonoObject* GameCenterPlatform_Internal_UserImage()
{
    GameCenterState& state = GetGameCenterState();
    // Never authenticated here: every request gets a new blank image, which becomes the player's.
    MonoObject* image = MakeBlankUserImage();
    // The strong handle keeps the image alive for the collector, so the previous one has to be
    // freed before its number is overwritten, or that image could never be collected. If no image
    // could be made, 0 is stored and nothing is held.
    if (state.localPlayerImage != 0)
        ScriptingGCHandleFree(state.localPlayerImage);
    state.localPlayerImage = image != nullptr ? ScriptingGCHandleNew(image) : 0;
    return image;
}

void GameCenterPlatform_Internal_LoadFriends()
{
    GameCenterState& state = GetGameCenterState();
    if (!state.supported)
    {
        ConsolePrintf("Must authenticate first\n");
        CallGameCenterMethodWithInt("FriendsCallbackWrapper", 0);
    }
}

void GameCenterPlatform_Internal_LoadUsers(MonoArray* userIDs)
{
    // Without the kit the player look-up fails like a kit error; no IDs need no look-up at all.
    if (userIDs != nullptr)
        ConsolePrintf("Error while loading user list\n");
    // Queued with or without IDs, so the script gets its answer in both cases; only the log line
    // depends on the array.
    QueueGameCenterCallback("TriggerUsersCallbackWrapper");
}

// --- Achievements ---

void GameCenterPlatform_Internal_LoadAchievementDescriptions()
{
    ConsolePrintf("Failed to load achievement descriptions %s\n", kNotAvailable);
    // The order matters: the cached descriptions are cleared before the script is told that
    // loading has ended. As one entry runs per ProcessGameCenterCallbacks call, the two take two
    // calls.
    QueueGameCenterCallback("ClearAchievementDescriptions", 0);
    QueueGameCenterCallback("TriggerAchievementDescriptionCallback");
}

void GameCenterPlatform_Internal_LoadAchievements()
{
    ConsolePrintf("Failed to load achievements %s\n", kNotAvailable);
    MonoArray* empty = NewRecordArray(&AchievementDataClass);
    void* arguments[] = {empty};
    // Called directly because a queue entry can carry only an integer, not an array. The script's
    // callback therefore runs before this function returns.
    CallGameCenterMethod("AchievementCallbackWrapper", arguments);
}

void GameCenterPlatform_Internal_ReportProgress(MonoString* /*identifier*/, double /*progress*/)
{
    // The achievements are loaded first to fill the cache, which fails here. The script still hears
    // that the report did not go through rather than waiting for an answer that never comes.
    ConsolePrintf("Failed to populate achievement cache\n");
    QueueGameCenterCallback("ProgressCallbackWrapper", 0);
}

void GameCenterPlatform_Internal_ResetAllAchievements()
{
    QueueGameCenterCallback("TriggerResetAchievementCallback", 0);
}

void GameCenterPlatform_Internal_ShowDefaultAchievementBanner(bool show)
{
    // Only remembered here, for GetGameCenterShowsCompletionBanner to report.
    s_ShowsCompletionBanner = show;
}

void GameCenterPlatform_Internal_ShowAchievementsUI()
{
    // No achievements window exists: nothing is shown.
}

// --- Scores and leaderboards ---

void GameCenterPlatform_Internal_ReportScore(int64_t /*score*/, MonoString* /*category*/)
{
    QueueGameCenterCallback("ScoreCallbackWrapper", 0);
}

void GameCenterPlatform_Internal_LoadScores(MonoString* /*category*/)
{
    ConsolePrintf("Failed to load scores %s\n", kNotAvailable);
    MonoArray* empty = NewRecordArray(&ScoreDataClass);
    void* arguments[] = {empty};
    CallGameCenterMethod("ScoreLoaderCallbackWrapper", arguments);
}

// The empty body still needs its row in the call table: Mono throws when a script calls an
// internal method that has no native function.
void GameCenterPlatform_Internal_ShowLeaderboardUI()
{
}

void GameCenterPlatform_Internal_ShowSpecificLeaderboardUI(MonoString* /*category*/, int32_t /*timeScope*/)
{
}

// Reads the native pointer kept in the managed object directly after its MonoObject header. The
// managed class must therefore keep a pointer-sized field in that place. A null object, or one
// that has not loaded yet, gives null.
LeaderboardHolder* PeekHolder(MonoObject* self)
{
    LeaderboardHolder* holder = nullptr;
    if (self != nullptr)
        memcpy(&holder, reinterpret_cast<char*>(self) + sizeof(MonoObject), sizeof(holder));
    return holder;
}

// Does not test self, so callers must: HolderForLoad checks it, and GcLeaderboard_Dispose gets
// here only with a holder, which a null object cannot have.
void StoreHolder(MonoObject* self, LeaderboardHolder* holder)
{
    memcpy(reinterpret_cast<char*>(self) + sizeof(MonoObject), &holder, sizeof(holder));
}

// The holder of the object, made on its first load (a second load reuses it).
LeaderboardHolder* HolderForLoad(MonoObject* self)
{
    if (self == nullptr)
        return nullptr;
    LeaderboardHolder* holder = PeekHolder(self);
    if (holder == nullptr)
    {
        holder = new LeaderboardHolder;
        // From here the managed object owns the holder, and GcLeaderboard_Dispose is what frees
        // it.
        StoreHolder(self, holder);
    }
    return holder;
}

void LoadLeaderboardScores(LeaderboardHolder* holder)
{
    // Null here means the script object itself was null, so there is no load to fail and no
    // callback is queued.
    if (holder == nullptr)
        return;
    // The load fails at once: nothing is left loading, and the platform hears the failure.
    holder->loading = false;
    ConsolePrintf("Failed to load scores %s\n", kNotAvailable);
    QueueGameCenterCallback("LeaderboardCallbackWrapper", 0);
}

void GcLeaderboard_Internal_LoadScores(MonoObject* self, MonoString* /*category*/, int32_t /*from*/,
                                       int32_t /*count*/, int32_t /*playerScope*/, int32_t /*timeScope*/)
{
    LoadLeaderboardScores(HolderForLoad(self));
}

void GcLeaderboard_Internal_LoadScoresWithUsers(MonoObject* self, MonoString* /*category*/, int32_t /*timeScope*/,
                                                MonoArray* /*userIDs*/)
{
    LoadLeaderboardScores(HolderForLoad(self));
}

bool GcLeaderboard_Loading(MonoObject* self)
{
    LeaderboardHolder* holder = PeekHolder(self);
    // False before the first load and after Dispose as well, since both leave the object without a
    // holder.
    return holder != nullptr && holder->loading;
}

void GcLeaderboard_Dispose(MonoObject* self)
{
    LeaderboardHolder* holder = PeekHolder(self);
    if (holder == nullptr)
        return;
    // Cleared before the delete so that a second Dispose, or a later Loading query, finds null
    // instead of a freed pointer. A load after Dispose makes a new holder.
    StoreHolder(self, nullptr);
    delete holder;
}

#define GC_PLATFORM "KavraEngine.SocialPlatforms.GameCenter.GameCenterPlatform::"
#define GC_LEADERBOARD "KavraEngine.SocialPlatforms.GameCenter.GcLeaderboard::"

// Each name must match the managed declaration exactly. The casts to void pointers hide the
// signatures from the compiler, so a changed parameter list has to be changed by hand on both
// sides.
const InternalCallEntry kGameCenterCalls[] = {
    {GC_PLATFORM "Internal_Authenticate", (const void*)&GameCenterPlatform_Internal_Authenticate},
    {GC_PLATFORM "Internal_Authenticated", (const void*)&GameCenterPlatform_Internal_Authenticated},
    {GC_PLATFORM "Internal_UserName", (const void*)&GameCenterPlatform_Internal_UserName},
    {GC_PLATFORM "Internal_UserID", (const void*)&GameCenterPlatform_Internal_UserID},
    {GC_PLATFORM "Internal_Underage", (const void*)&GameCenterPlatform_Internal_Underage},
    {GC_PLATFORM "Internal_UserImage", (const void*)&GameCenterPlatform_Internal_UserImage},
    {GC_PLATFORM "Internal_LoadFriends", (const void*)&GameCenterPlatform_Internal_LoadFriends},
    {GC_PLATFORM "Internal_LoadAchievementDescriptions",
     (const void*)&GameCenterPlatform_Internal_LoadAchievementDescriptions},
    {GC_PLATFORM "Internal_LoadAchievements", (const void*)&GameCenterPlatform_Internal_LoadAchievements},
    {GC_PLATFORM "Internal_ReportProgress", (const void*)&GameCenterPlatform_Internal_ReportProgress},
    {GC_PLATFORM "Internal_ReportScore", (const void*)&GameCenterPlatform_Internal_ReportScore},
    {GC_PLATFORM "Internal_LoadScores", (const void*)&GameCenterPlatform_Internal_LoadScores},
    {GC_PLATFORM "Internal_ShowAchievementsUI", (const void*)&GameCenterPlatform_Internal_ShowAchievementsUI},
    {GC_PLATFORM "Internal_ShowLeaderboardUI", (const void*)&GameCenterPlatform_Internal_ShowLeaderboardUI},
    {GC_PLATFORM "Internal_LoadUsers", (const void*)&GameCenterPlatform_Internal_LoadUsers},
    {GC_PLATFORM "Internal_ResetAllAchievements", (const void*)&GameCenterPlatform_Internal_ResetAllAchievements},
    {GC_PLATFORM "Internal_ShowDefaultAchievementBanner",
     (const void*)&GameCenterPlatform_Internal_ShowDefaultAchievementBanner},
    {GC_PLATFORM "Internal_ShowSpecificLeaderboardUI",
     (const void*)&GameCenterPlatform_Internal_ShowSpecificLeaderboardUI},
    {GC_LEADERBOARD "Internal_LoadScores", (const void*)&GcLeaderboard_Internal_LoadScores},
    {GC_LEADERBOARD "Internal_LoadScoresWithUsers", (const void*)&GcLeaderboard_Internal_LoadScoresWithUsers},
    {GC_LEADERBOARD "Loading", (const void*)&GcLeaderboard_Loading},
    {GC_LEADERBOARD "Dispose", (const void*)&GcLeaderboard_Dispose},
};

#undef GC_PLATFORM
#undef GC_LEADERBOARD

void RegisterGameCenterBindings()
{
    // The count comes from the table itself, so a new row needs no other change.
    RegisterInternalCallTable(kGameCenterCalls, (int)(sizeof(kGameCenterCalls) / sizeof(kGameCenterCalls[0])));
}
} // namespace

// Only stores the entry; the managed method runs in a later ProcessGameCenterCallbacks call. The
// lock lets other threads queue too.
void QueueGameCenterCallback(const char* methodName, int32_t argument)
{
    std::lock_guard<std::recursive_mutex> lock(s_QueueMutex);
    s_Queue.push_back({methodName, argument});
}

void ProcessGameCenterCallbacks()
{
    // The call runs under the lock: a callback that queues again re-enters it.
    std::lock_guard<std::recursive_mutex> lock(s_QueueMutex);
    if (s_Queue.empty())
        return;
    const QueuedCallback entry = s_Queue.front();
    if (entry.argument == kGameCenterNoArgument)
        CallGameCenterMethod(entry.methodName, nullptr);
    else
        CallGameCenterMethodWithInt(entry.methodName, entry.argument);
    // Removed only after the call. Callbacks queued meanwhile go to the back, so the front is
    // still this entry: with A running and queuing B the queue is A, B, and the pop leaves B for
    // the next call.
    s_Queue.pop_front();
}

int32_t GetQueuedGameCenterCallbackCount()
{
    std::lock_guard<std::recursive_mutex> lock(s_QueueMutex);
    // An entry whose callback is running still counts, as it leaves the queue afterwards.
    return (int32_t)s_Queue.size();
}

bool IsGameCenterSupported()
{
    return GetGameCenterState().supported;
}

bool GetGameCenterShowsCompletionBanner()
{
    return s_ShowsCompletionBanner;
}

void RegisterModule_GameCenter()
{
    static bool s_Registered = false;
    // Makes repeated calls harmless: the bindings are handed over for registration once.
    if (s_Registered)
        return;
    s_Registered = true;
    AddModuleICallRegistration(&RegisterGameCenterBindings);
    GetPlayerFrameSteps().processGameServiceCallbacks = &ProcessGameCenterCallbacks;
}
