// libFuzzer entry: bytes as a dynamic font's file, its faces loaded and glyphs rendered.
#include "FontFuzzBodies.h"
#include "Support/FuzzProcess.h"

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    StartFuzzProcess();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    return FontFuzz::RunFontData(data, size);
}
