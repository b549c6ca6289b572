// libFuzzer entry: serialized files of sprites and sprite, line and trail renderers read, loaded
// and worked.
#include "Rendering/Fuzz/SpriteLineTrailFuzzBody.h"
#include "Support/FuzzProcess.h"

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    StartFuzzProcess();
    SpriteLineTrailFuzz::Initialize();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    return SpriteLineTrailFuzz::RunInput(data, size);
}
