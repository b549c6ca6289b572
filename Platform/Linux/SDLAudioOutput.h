#pragma once
// The machine's sound device for the audio kit, through SDL2's audio device (opened on demand).
#include "AudioKit/AudioKit.h"

// The driver the player installs with FMOD_SetOutputDriver.
const FMOD_OUTPUTDRIVER* GetSDLAudioOutputDriver();
