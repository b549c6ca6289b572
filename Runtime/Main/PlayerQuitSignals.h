#pragma once
// SIGINT and SIGTERM ask the game to quit the way a script's Application.Quit() does: the handler
// only records the signal, and the frame drivers answer it between frames (OnApplicationQuit, the
// preferences and logs written, exit status 0). A second one before the process has ended, the
// quit still under way or cancelled by a script, ends it at once with 128 + the signal's number.

// Notes how SIGINT and SIGTERM are set when the process starts; call first thing in main. One
// ignored then (a shell's background job) stays ignored.
void RememberInitialQuitSignalActions();
// Installs the handlers; called once the script runtime is up, so that its own signal handlers
// (SIGQUIT's thread dump, the collector's suspend signals) are set and left as they are.
void InstallQuitSignalHandlers();
// The signal that asked to quit since the last call (SIGINT or SIGTERM), else 0.
int TakeQuitSignal();
