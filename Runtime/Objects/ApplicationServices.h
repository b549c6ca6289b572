#pragma once
// What the script API's Application, Display and Debug calls need from the player shell, the
// screen and the build settings, which live in layers above the script runtime. The shell installs
// its hooks; until then (and in tests) each call gets the least answer noted beside it, and the
// plain settings below are kept here.
#include <cstdint>
#include <string>
#include <vector>

struct ApplicationServiceHooks
{
    // The input manager's quit-requested flag; the shell quits after a frame that ends with it set.
    void (*setQuitRequested)(bool requested) = nullptr;
    // The screen in pixels and its full-screen state (none: 0 x 0, windowed).
    int32_t (*getScreenWidth)() = nullptr;
    int32_t (*getScreenHeight)() = nullptr;
    bool (*isFullScreen)() = nullptr;
    // Records a resolution request the platform screen applies later (none: ignored).
    void (*requestResolution)(int32_t width, int32_t height, bool fullScreen, int32_t refreshRate) = nullptr;
    // The build settings' debug-build flag (none: false).
    bool (*isDebugBuild)() = nullptr;
    // The build settings' version text, "m_Version" (none: the engine's own version).
    std::string (*getBuildVersion)() = nullptr;
    // Number of levels in the build settings (none: 0).
    int32_t (*getLevelCount)() = nullptr;
    // The player settings' run-in-background flag (none: kept here); setting true also lifts an
    // inactive-application pause.
    bool (*getRunInBackground)() = nullptr;
    void (*setRunInBackground)(bool run) = nullptr;
    // Appends to the player core's list of objects kept across level loads (none: kept here).
    void (*keepAcrossLevelLoads)(int32_t instanceID) = nullptr;
    // The application bundle's path and the data folder (none: empty).
    std::string (*getBundlePath)() = nullptr;
    std::string (*getDataFolder)() = nullptr;
    // The level loader's record of the last loaded level (none: index -1, empty name).
    int32_t (*getLoadedLevelIndex)() = nullptr;
    std::string (*getLoadedLevelName)() = nullptr;
    // The preload manager runs or has queued an operation (none: false).
    bool (*isLoadingLevel)() = nullptr;
    // The build settings know the level name, or its asset-bundle stream is loaded (none: false).
    bool (*canLoadLevelByName)(const std::string& name) = nullptr;
    // The preload thread's priority (none: kept here, starting at 2, normal).
    int32_t (*getBackgroundLoadingPriority)() = nullptr;
    void (*setBackgroundLoadingPriority)(int32_t priority) = nullptr;
    // The user-authorization record (none: the modes granted at start, 3, and no request).
    bool (*hasUserAuthorization)(int32_t modes) = nullptr;
    void (*replyToUserAuthorizationRequest)(bool granted) = nullptr;
    int32_t (*getUserAuthorizationRequestMode)() = nullptr;
};

// The hooks are copied; call from the main thread before scripts run.
void SetApplicationServiceHooks(const ApplicationServiceHooks& hooks);
const ApplicationServiceHooks& GetApplicationServiceHooks();

// Without a shell hook these remember the last request, so the state can be read back.
void SetApplicationQuitRequested(bool requested);
bool IsApplicationQuitRequested();
int32_t GetScreenWidthService();
int32_t GetScreenHeightService();
bool IsFullScreenService();
void RequestResolutionService(int32_t width, int32_t height, bool fullScreen, int32_t refreshRate);
bool IsDebugBuildService();

// The last resolution request (0 x 0 before the first).
struct ResolutionRequest
{
    int32_t width = 0;
    int32_t height = 0;
    bool fullScreen = false;
    int32_t refreshRate = 0;
};
ResolutionRequest GetLastResolutionRequest();

// The global target frame rate scripts set (-1: no cap); the shell reads it every frame.
int32_t GetTargetFrameRate();
void SetTargetFrameRate(int32_t rate);

int32_t GetLevelCountService();
std::string GetBuildVersionService();
bool GetRunInBackgroundService();
void SetRunInBackgroundService(bool run);
// Appends without a duplicate check.
void KeepAcrossLevelLoadsService(int32_t instanceID);
// The list kept here while no shell hook takes it.
const std::vector<int32_t>& GetObjectsKeptAcrossLevelLoads();
void ClearObjectsKeptAcrossLevelLoads();

// The screenshot the player loop writes at the end of the frame; a later request replaces an
// earlier one. superSize is clamped to [0, 16].
struct ScreenshotRequest
{
    bool pending = false;
    std::string path;
    int32_t superSize = 0;
};
void RequestScreenshot(const std::string& path, int32_t superSize);
// Hands the pending request over and clears it.
ScreenshotRequest TakeScreenshotRequest();
const ScreenshotRequest& PeekScreenshotRequest();

std::string GetBundlePathService();
std::string GetDataFolderService();
int32_t GetLoadedLevelIndexService();
std::string GetLoadedLevelNameService();
bool IsLoadingLevelService();
bool CanLoadLevelByNameService(const std::string& name);
int32_t GetBackgroundLoadingPriorityService();
void SetBackgroundLoadingPriorityService(int32_t priority);
bool HasUserAuthorizationService(int32_t modes);
void ReplyToUserAuthorizationRequestService(bool granted);
int32_t GetUserAuthorizationRequestModeService();
