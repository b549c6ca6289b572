// libFuzzer entry: serialized files of AudioClip objects read, their sounds made by the audio kit
// on its memory output and played for a block.
#include "Audio/Fuzz/AudioClipFuzzBody.h"
#include "Audio/Fuzz/FuzzAudioManager.h"
#include "Support/FuzzProcess.h"

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    StartFuzzProcess();
    StartFuzzAudioManager();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    return AudioClipFuzz::RunInput(data, size);
}
