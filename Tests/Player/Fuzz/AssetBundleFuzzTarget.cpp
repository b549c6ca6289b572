// libFuzzer entry: arbitrary bytes as an uncompressed bundle file loaded by the player (header,
// directory, files opened in place, the bundle object), then looked up through and unloaded.
#include "AssetBundleFuzzBody.h"
#include "Support/FuzzProcess.h"

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    StartFuzzProcess();
    AssetBundleFuzz::Initialize(true);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    AssetBundleFuzz::RunInput(data, size);
    return 0;
}
