// Writes the Movie fuzz target's seeds into the folder given: Ogg movies encoded from computed
// pictures and tones (video with and without sound, odd sizes, sound only, a "DURATION" comment).
#include <fstream>
#include <string>
#include <vector>

#include "Tools/SerializedFileWriter/OggMovieEncoder.h"
#include "Support/FuzzSeedProgram.h"

namespace
{
struct Seed
{
    const char* name;
    int width, height, frames, soundChannels;
    bool video;
    const char* comment;
};
} // namespace

int main(int argc, char** argv)
{
    if (!StartFuzzSeedProgram(argc, argv))
        return 1;
    const Seed seeds[] = {
        {"video-32x16", 32, 16, 6, 0, true, ""},
        {"video-odd-sound-mono", 33, 17, 5, 1, true, "DURATION=0.5"},
        {"video-stereo", 48, 32, 4, 2, true, ""},
        {"sound-only-stereo", 16, 16, 8, 2, false, "DURATION=0.8"},
    };
    const bool written = WriteEverySeed(seeds, [&](const Seed& seed) {
        oggmovie::MovieRecipe recipe;
        recipe.width = seed.width;
        recipe.height = seed.height;
        recipe.frames = seed.frames;
        recipe.soundChannels = seed.soundChannels;
        recipe.video = seed.video;
        recipe.comment = seed.comment;
        const std::vector<uint8_t> bytes = oggmovie::EncodeMovie(recipe);
        std::ofstream file(std::string(argv[1]) + "/" + seed.name, std::ios::binary);
        file.write(reinterpret_cast<const char*>(bytes.data()), (std::streamsize)bytes.size());
        return (bool)file;
    });
    return written ? 0 : 1;
}
