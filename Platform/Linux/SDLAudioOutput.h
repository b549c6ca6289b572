#pragma once
// The machine's sound device for the audio kit, through SDL2's audio device (opened on demand).
#include "AudioKit/AudioKit.h"

// The driver the player installs with FMOD_SetOutputDriver.
const FMOD_OUTPUTDRIVER* GetSDLAudioOutputDriver();

// Closes the device and stops SDL's audio subsystem with the threads it keeps (the driver's hot-plug
// watcher among them), so none of them runs while the process exits. The player calls it once the
// audio manager is gone; a later use of the driver starts the subsystem again.
void ShutdownSDLAudioOutput();
