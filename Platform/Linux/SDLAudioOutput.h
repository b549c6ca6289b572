#pragma once
// The machine's sound device for the audio kit, through SDL2's audio device (opened on demand).
#include "AudioKit/AudioKit.h"

// The driver the player installs with FMOD_SetOutputDriver.
const FMOD_OUTPUTDRIVER* GetSDLAudioOutputDriver();

// Closes the device and stops SDL's audio subsystem with the threads it keeps (the driver's hot-plug
// watcher among them), so none of them runs while the process exits. The player calls it once the
// audio manager is gone; a later use of the driver starts the subsystem again. Waits for the
// start or stop below when one is still running.
void ShutdownSDLAudioOutput();

// Starts SDL's audio subsystem on a thread of its own (trying its back ends takes a while), so the
// start overlaps the rest of the player's; the driver's first use waits for it. Only for a process
// whose other threads make no SDL calls meanwhile (batch mode). When the machine has no output
// device the subsystem stops again on that thread: the driver's device counts answer 0 until a
// device is opened (which starts the subsystem afresh) or ShutdownSDLAudioOutput.
void PrestartSDLAudioOutput();

// Begins ShutdownSDLAudioOutput's work on a thread of its own (SDL waits for its hot-plug watcher to
// notice), so it overlaps the rest of the shutdown; ShutdownSDLAudioOutput then waits for it.
void BeginSDLAudioOutputShutdown();
