// libFuzzer entry: downloads still arriving played as audio clips through the kit's user-file
// callbacks, on the kit's no-sound non-real-time output.
#include "Audio/Fuzz/DownloadAudioFuzzBody.h"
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
    return DownloadAudioFuzz::RunInput(data, size);
}
