// Writes the MovieTexture fuzz target's seed corpus into the folder given: movie textures storing
// Ogg movies encoded from computed pictures and tones (with and without sound, looping or not), with
// and without type trees and in both byte orders.
#include <string>
#include <vector>

#include "Runtime/Audio/MovieTexture.h"
#include "Support/FuzzSeedProgram.h"
#include "Tools/SerializedFileWriter/OggMovieEncoder.h"
#include "Tools/SerializedFileWriter/SerializedFileWriter.h"

namespace
{
struct Seed
{
    const char* name;
    int width, height, frames, soundChannels;
    bool loop, bigEndian, typeTrees;
};

bool WriteSeed(const std::string& folder, const Seed& seed)
{
    oggmovie::MovieRecipe recipe;
    recipe.width = seed.width;
    recipe.height = seed.height;
    recipe.frames = seed.frames;
    recipe.soundChannels = seed.soundChannels;
    const std::vector<uint8_t> bytes = oggmovie::EncodeMovie(recipe);
    MovieTexture movie(kMemTexture, kCreateObjectDefault);
    movie.Reset();
    movie.SetName(seed.name);
    movie.SetMovieData(bytes.data(), bytes.size());
    movie.SetLoop(seed.loop);
    SerializedFileWriter writer(SeedWriterOptions(seed.bigEndian, seed.typeTrees));
    return writer.AddObject(1, ClassID_MovieTexture, movie) && writer.WriteToFile(folder + "/" + seed.name);
}
} // namespace

int main(int argc, char** argv)
{
    if (!StartFuzzSeedProgram(argc, argv))
        return 1;
    const Seed seeds[] = {
        {"movie-32x16", 32, 16, 4, 0, false, false, true},
        {"movie-odd-stereo-loop-big", 17, 9, 3, 2, true, true, true},
        {"movie-mono-notrees", 24, 16, 3, 1, false, false, false},
    };
    return WriteEverySeed(seeds, [&](const Seed& seed) { return WriteSeed(argv[1], seed); }) ? 0 : 1;
}
