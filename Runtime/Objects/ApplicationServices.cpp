/*
 * Answers application, screen and level queries by calling the installed hook, or by giving a
 * fixed default or a value kept in the statics here when that hook is null. Each hook is tested
 * separately, so a partly filled set works. The quit flag, the last resolution request, the target
 * frame rate and the screenshot request are kept here whether or not hooks exist. The statics have
 * no lock, so callers must not use them from several threads at once.
 */
#include "Runtime/Objects/ApplicationServices.h"

#include "Runtime/Serialization/SerializedFile.h"

namespace
{
ApplicationServiceHooks s_Hooks;
bool s_QuitRequested = false;
ResolutionRequest s_LastRequest;
int32_t s_TargetFrameRate = -1;
bool s_RunInBackground = false;
std::vector<int32_t> s_KeptObjects;
ScreenshotRequest s_Screenshot;
int32_t s_BackgroundLoadingPriority = 2;
}

void SetApplicationServiceHooks(const ApplicationServiceHooks& hooks)
{
    // Replaces the whole set: a hook left null in the new set falls back to its default, even if
    // it was installed before.
    s_Hooks = hooks;
}

const ApplicationServiceHooks& GetApplicationServiceHooks()
{
    return s_Hooks;
}

void SetApplicationQuitRequested(bool requested)
{
    // Stored before the hook runs, so a hook that asks IsApplicationQuitRequested sees the new
    // value. That query reads this copy and does not ask the shell.
    s_QuitRequested = requested;
    if (s_Hooks.setQuitRequested != nullptr)
        s_Hooks.setQuitRequested(requested);
}

bool IsApplicationQuitRequested()
{
    return s_QuitRequested;
}

int32_t GetScreenWidthService()
{
    // Callers that divide by the width or height must expect 0 here.
    return s_Hooks.getScreenWidth != nullptr ? s_Hooks.getScreenWidth() : 0;
}

int32_t GetScreenHeightService()
{
    return s_Hooks.getScreenHeight != nullptr ? s_Hooks.getScreenHeight() : 0;
}

bool IsFullScreenService()
{
    return s_Hooks.isFullScreen != nullptr && s_Hooks.isFullScreen();
}

void RequestResolutionService(int32_t width, int32_t height, bool fullScreen, int32_t refreshRate)
{
    // Recorded even when a hook takes the request, and not checked: this is what was asked for,
    // not the size the screen has now.
    s_LastRequest = ResolutionRequest{width, height, fullScreen, refreshRate};
    if (s_Hooks.requestResolution != nullptr)
        s_Hooks.requestResolution(width, height, fullScreen, refreshRate);
}

ResolutionRequest GetLastResolutionRequest()
{
    return s_LastRequest;
}

bool IsDebugBuildService()
{
    return s_Hooks.isDebugBuild != nullptr && s_Hooks.isDebugBuild();
}

int32_t GetTargetFrameRate()
{
    return s_TargetFrameRate;
}

void SetTargetFrameRate(int32_t rate)
{
    // Any value is accepted, including 0 and negatives other than -1; the reader has to interpret
    // it.
    s_TargetFrameRate = rate;
}

int32_t GetLevelCountService()
{
    return s_Hooks.getLevelCount != nullptr ? s_Hooks.getLevelCount() : 0;
}

std::string GetBuildVersionService()
{
    return s_Hooks.getBuildVersion != nullptr ? s_Hooks.getBuildVersion() : std::string(kSerializedFileVersionText);
}

bool GetRunInBackgroundService()
{
    return s_Hooks.getRunInBackground != nullptr ? s_Hooks.getRunInBackground() : s_RunInBackground;
}

void SetRunInBackgroundService(bool run)
{
    // The value goes to one place only. The getter and setter hooks therefore belong together:
    // with just the setter installed, GetRunInBackgroundService would keep returning the old local
    // flag.
    if (s_Hooks.setRunInBackground != nullptr)
        s_Hooks.setRunInBackground(run);
    else
        s_RunInBackground = run;
}

void KeepAcrossLevelLoadsService(int32_t instanceID)
{
    // With a hook the local list doesn't grow, and IDs collected before the hook was installed are
    // not passed on to it.
    if (s_Hooks.keepAcrossLevelLoads != nullptr)
        s_Hooks.keepAcrossLevelLoads(instanceID);
    else
        s_KeptObjects.push_back(instanceID);
}

const std::vector<int32_t>& GetObjectsKeptAcrossLevelLoads()
{
    return s_KeptObjects;
}

void ClearObjectsKeptAcrossLevelLoads()
{
    s_KeptObjects.clear();
}

void RequestScreenshot(const std::string& path, int32_t superSize)
{
    s_Screenshot.pending = true;
    s_Screenshot.path = path;
    // Clamped on entry, so readers can rely on the range: -3 becomes 0, 20 becomes 16 and 4 stays
    // 4.
    s_Screenshot.superSize = superSize < 0 ? 0 : (superSize > 16 ? 16 : superSize);
}

ScreenshotRequest TakeScreenshotRequest()
{
    // Copied out before the reset, so one request is handed over once; a second call returns
    // pending false and an empty path.
    ScreenshotRequest request = s_Screenshot;
    s_Screenshot = ScreenshotRequest();
    return request;
}

const ScreenshotRequest& PeekScreenshotRequest()
{
    // Refers to the live record, so a later request or take changes what the caller sees; copy it
    // to keep it.
    return s_Screenshot;
}

std::string GetBundlePathService()
{
    return s_Hooks.getBundlePath != nullptr ? s_Hooks.getBundlePath() : std::string();
}

std::string GetDataFolderService()
{
    return s_Hooks.getDataFolder != nullptr ? s_Hooks.getDataFolder() : std::string();
}

int32_t GetLoadedLevelIndexService()
{
    // -1 stays distinct from index 0, which could be a real level.
    return s_Hooks.getLoadedLevelIndex != nullptr ? s_Hooks.getLoadedLevelIndex() : -1;
}

std::string GetLoadedLevelNameService()
{
    return s_Hooks.getLoadedLevelName != nullptr ? s_Hooks.getLoadedLevelName() : std::string();
}

bool IsLoadingLevelService()
{
    return s_Hooks.isLoadingLevel != nullptr && s_Hooks.isLoadingLevel();
}

bool CanLoadLevelByNameService(const std::string& name)
{
    return s_Hooks.canLoadLevelByName != nullptr && s_Hooks.canLoadLevelByName(name);
}

int32_t GetBackgroundLoadingPriorityService()
{
    return s_Hooks.getBackgroundLoadingPriority != nullptr ? s_Hooks.getBackgroundLoadingPriority()
                                                           : s_BackgroundLoadingPriority;
}

void SetBackgroundLoadingPriorityService(int32_t priority)
{
    // As with the run-in-background flag, the local value is left alone when a hook takes the new
    // one.
    if (s_Hooks.setBackgroundLoadingPriority != nullptr)
        s_Hooks.setBackgroundLoadingPriority(priority);
    else
        s_BackgroundLoadingPriority = priority;
}

bool HasUserAuthorizationService(int32_t modes)
{
    if (s_Hooks.hasUserAuthorization != nullptr)
        return s_Hooks.hasUserAuthorization(modes);
    // True only if every requested bit is within 3: modes 1, 2 and 3 pass, 4 fails because 3 & 4
    // is 0, and 0 passes as it asks for nothing.
    return (3 & modes) == modes;
}

void ReplyToUserAuthorizationRequestService(bool granted)
{
    // Without a hook the reply is dropped, which matches the request mode of 0 reported below.
    if (s_Hooks.replyToUserAuthorizationRequest != nullptr)
        s_Hooks.replyToUserAuthorizationRequest(granted);
}

int32_t GetUserAuthorizationRequestModeService()
{
    return s_Hooks.getUserAuthorizationRequestMode != nullptr ? s_Hooks.getUserAuthorizationRequestMode() : 0;
}
