// Writes the seeds of the kit's decoder fuzz targets: MPEG audio streams and a tracker module made
// from computed signals.
#include <cstdio>
#include <string>
#include <vector>

#include "Support/CompressedAudioFixtures.h"

namespace
{
bool Write(const std::string& path, const std::vector<uint8_t>& bytes)
{
    FILE* file = std::fopen(path.c_str(), "wb");
    if (file == nullptr)
        return false;
    const bool written = std::fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size();
    return std::fclose(file) == 0 && written;
}
} // namespace

int main(int argc, char** argv)
{
    if (argc != 2)
    {
        std::fprintf(stderr, "usage: MakeAudioKitMpegSeeds <folder>\n");
        return 2;
    }
    const std::string folder = argv[1];
    const bool ok = Write(folder + "/layer1-1frame.mp1", audiofixture::MakeLayerOneStream(1)) &&
                    Write(folder + "/layer1-4frames.mp1", audiofixture::MakeLayerOneStream(4)) &&
                    Write(folder + "/tone.mod", audiofixture::MakeModule());
    return ok ? 0 : 1;
}
