// Writes the web-stream fuzz target's seed corpus into the folder given: LZMA and stored streams
// of each format version, with several files, several levels and an empty directory.
#include <cstdio>
#include <string>
#include <vector>

#include "Player/WebStream/WebStreamTestData.h"

using namespace WebStreamTestData;

namespace
{
bool WriteFile(const std::string& path, const std::vector<uint8_t>& bytes)
{
    FILE* file = std::fopen(path.c_str(), "wb");
    if (file == nullptr)
        return false;
    const bool ok = bytes.empty() || std::fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size();
    return std::fclose(file) == 0 && ok;
}

// Two levels over a stored payload: the first file in the first level, the rest in the second.
std::vector<uint8_t> TwoLevelStoredStream(const std::vector<File>& files)
{
    const std::vector<uint8_t> payload = WritePayload(files);
    const uint32_t firstEnd = DirectorySize(files) + uint32_t(files[0].bytes.size());
    HeaderFields fields;
    fields.signature = "KavraRaw";
    fields.levelsBeforeStart = 1;
    fields.levels = {{firstEnd, firstEnd}, {uint32_t(payload.size()), uint32_t(payload.size())}};
    fields.directorySize = DirectorySize(files);
    std::vector<uint8_t> out = WriteHeader(fields);
    out.insert(out.end(), payload.begin(), payload.end());
    return out;
}
} // namespace

int main(int argc, char** argv)
{
    if (argc != 2)
    {
        std::fprintf(stderr, "usage: %s <seed folder>\n", argv[0]);
        return 2;
    }
    const std::string folder = argv[1];
    const std::vector<File> files = SampleFiles();
    const std::vector<File> small = {{"CAB-small", {1, 2, 3, 4, 5, 6, 7, 8}}};
    const struct
    {
        const char* name;
        std::vector<uint8_t> bytes;
    } seeds[] = {
        {"lzma-v3", WriteStream(true, files, 3)},
        {"lzma-v2", WriteStream(true, small, 2)},
        {"lzma-v1", WriteStream(true, small, 1)},
        {"lzma-empty-directory", WriteStream(true, {}, 3)},
        {"raw-v3", WriteStream(false, files, 3)},
        {"raw-v2", WriteStream(false, small, 2)},
        {"raw-empty-directory", WriteStream(false, {}, 3)},
        {"raw-two-levels", TwoLevelStoredStream(files)},
    };
    for (const auto& seed : seeds)
    {
        if (seed.bytes.empty() || !WriteFile(folder + "/" + seed.name, seed.bytes))
        {
            std::fprintf(stderr, "could not write seed %s\n", seed.name);
            return 1;
        }
    }
    return 0;
}
