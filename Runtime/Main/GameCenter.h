#pragma once
// The game-services bridge behind KavraEngine.SocialPlatforms.GameCenter: the script calls of
// GameCenterPlatform and GcLeaderboard and the way results go back to managed code, either at once
// (a static method of GameCenterPlatform called by name) or through a queue the player loop
// empties one entry per frame. This platform has no game-services kit: the local player never
// authenticates, queries answer false or empty, and every request answers its callback with
// failure or an empty list, so scripts always hear back.
#include <cstdint>

// Registers the script calls and the end-of-frame step (once per process).
void RegisterModule_GameCenter();

// The argument value that means "call without argument".
enum : int32_t { kGameCenterNoArgument = -1000 };

// Appends a call of the named static GameCenterPlatform method (name must be a constant text).
void QueueGameCenterCallback(const char* methodName, int32_t argument = kGameCenterNoArgument);
// Main thread, once per frame: delivers the oldest queued call, if any.
void ProcessGameCenterCallbacks();
// Queued calls not yet delivered.
int32_t GetQueuedGameCenterCallbackCount();

// Whether the platform has the game-services kit (never on this platform). The first query
// writes the console warning.
bool IsGameCenterSupported();
// The show-completion-banner setting new achievements take.
bool GetGameCenterShowsCompletionBanner();
