// libFuzzer entry: procedural packages, materials and textures from serialized files, output
// cache files and preset text (the first byte picks which).
#include <cstdlib>
#include <string>
#include <unistd.h>

#include "ProceduralMaterials/Fuzz/ProceduralDataFuzzBody.h"
#include "Support/FuzzProcess.h"

namespace
{
std::string s_Folder;
}

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    StartFuzzProcess();
    char folder[] = "/tmp/kavra-procedural-fuzz-XXXXXX";
    if (mkdtemp(folder) != nullptr)
        s_Folder = folder;
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    return ProceduralDataFuzz::RunInput(data, size, s_Folder);
}
