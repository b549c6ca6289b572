#pragma once
// What the process shell drives from start to exit: the run-time set-up, the engine brought up in
// two phases (without and with graphics), the first screen and scene, the pause and focus messages,
// and the quit and shutdown sequences. Everything here runs on the main thread.
#include <cstdint>
#include <string>

// A start-up failure's reason: printed on the console and on the standard error the process began
// with.
void PrintStartupError(const char* format, ...) __attribute__((format(printf, 1, 2)));

// Once per process: main thread, memory, the registered initialise callbacks; registers
// ShutdownPlayerRuntime to run at exit.
void InitializePlayerRuntime();
// Once: the cleanup callbacks in reverse order, the data path cleared, the memory's final upkeep.
void ShutdownPlayerRuntime();
bool IsPlayerRuntimeInitialized();

// The data folder the engine was started on (empty before PlayerInitEngineNoGraphics).
const std::string& GetPlayerDataFolder();

// "mainData" checked, the asset files and the data path set up, built-in files registered, the
// engine initialised and the settings managers preloaded. False after printing why.
bool PlayerInitEngineNoGraphics(const std::string& dataFolder, const std::string& contentsFolder);
// The graphics half, the remaining global managers and the game's script assemblies. False after
// printing why.
bool PlayerInitEngineGraphics(bool batchMode);

// The engine without graphics, in its fixed order. Always true.
bool InitializeEngine();
// Once: the version banner, the graphics device and what needs it; a second call returns true.
bool InitializeEngineGraphics(bool batchMode);
bool IsEngineInitialized();
// "Initialize engine version: 4.3.4f1 (<revision>)" without the line feed.
std::string GetEngineVersionBanner();

void RegisterBuiltinResourceFiles(const std::string& contentsFolder);

// The stored or default resolution applied; the screen's answer.
bool ApplyInitialScreenResolution();
// The 640 x 480 screen of batch mode.
bool ApplyBatchModeScreen();

// Level 0 from "mainData" and "sharedassets0.assets", completed before returning. False when the
// level could not be read.
bool LoadStartupScene();
void SendInitialFocusMessages();
void SendApplicationFocus(bool focused);

enum PlayerPauseState : int32_t
{
    kPlayerRunning = 0,
    kPlayerPaused = 2, // also while quitting
};
void ChangePlayerPauseState(int32_t state);
int32_t GetPlayerPauseState();

bool GetPlayerRunInBackground();
void SetPlayerRunInBackground(bool run);

// OnApplicationQuit and the quit flag; false when a script cancelled an unforced quit.
bool NotifyQuitRequested(bool force);
// The quit sequence; false (pause state back to running) when the quit was cancelled.
bool QuitPlayer(bool fullCleanup, bool force);
void ShutdownEngine();

// Installs the player's answers to the script API's application questions (quit, screen, build
// settings, levels, folders, loading priority).
void InstallPlayerApplicationServices();
