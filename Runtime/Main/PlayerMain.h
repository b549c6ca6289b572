#pragma once
// The process: the entry, the ordered bring-up of the engine (PlayerInit) and the ordered way out
// (PlayerQuit). Batch mode ("-batchmode") runs frames in a plain loop; otherwise the frame timer
// drives them (PlayerFrameTimer.h).
//
// Command line (switches are case-insensitive; "KavraPlayer --help" lists them; a switch that needs
// a value, or a number, refuses to start without one, status 2; unknown ones are the game's):
//   -batchmode                  no window; frames run back to back until the game quits
//   -dataFolder <path>          the game's data folder (the folder holding "mainData"), or a bundle
//                               folder holding "Contents/Data"; without it the data folder is the
//                               bundle's "Contents/Data" or the "Data" folder beside the bundle
//   -logFile <path>             the console goes to this file (no value: standard output); without
//                               it, to Player.log in the player's configuration folder
//   -cleanedLogFile <path>      a second log with the bare messages
//   -force-gfx-direct, -force-gfx-st, -force-gfx-mt
//                               the graphics threading mode
//   -quitAfterFrames <n>        asks the game to quit after n frames (as a script's quit would)
// SIGINT and SIGTERM ask the game to quit as well (PlayerQuitSignals.h).
#include <string>

// Runs the whole program; returns the exit status (failures during start-up end the process with
// status 1 themselves).
int PlayerMain(int argc, char** argv);
// Returns only when the engine is up and the first level is loaded; any failure prints why and
// ends the process with status 1 (in batch mode after "Aborting batchmode due to failure").
void PlayerInit(bool batchMode, int argc, char** argv);
// False when a script cancelled the quit (the game goes on); otherwise the process ends with 0.
bool PlayerQuit();

// The saved process arguments.
int GetSavedArgumentCount();
char** GetSavedArguments();

// The data folder given with "-dataFolder": absolute, and the folder itself or its bundle's
// "Contents/Data" when that holds "mainData"; empty when no folder was given. ok is false when a
// folder was given but holds no game data.
std::string ResolveDataFolderArgument(const std::string& value, const std::string& workingFolder, bool& ok);
// The folder whose "Resources" hold the built-in resource files for a data folder: the folder that
// holds the data folder when the game ships them there, else the player's bundle's "Contents".
std::string FindContentsFolder(const std::string& dataFolder);

// Frames after which the player asks itself to quit (-quitAfterFrames); 0: never.
int GetQuitAfterFrames();
// The frame drivers call this after each frame; it sets the quit flag once the count is reached.
void CountFrameTowardsQuit();
// The frame drivers call this between frames: true (the quit flag set, and the signal logged) when
// SIGINT or SIGTERM asked the game to quit.
bool NoticeQuitSignal();

// The graphics context layer's requests ("-force-gl-ref": the software renderer; "-popupwindow":
// a borderless window).
bool IsReferenceRendererRequested();
bool IsPopupWindowRequested();
