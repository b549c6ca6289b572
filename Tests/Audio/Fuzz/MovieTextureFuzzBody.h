#pragma once
// Opens arbitrary bytes as a serialized file held in memory and reads every MovieTexture it lists
// through whichever reader the file asks for; each one then opens its stored movie as after loading
// (its frame buffer on the device in the slot) and plays it for a few frames. Nothing may crash,
// hang or read outside a block. Between frames, advance moves the clock on (a replay with a fake
// real-time source); the fuzz target lets real time pass.
#include <cstddef>
#include <cstdint>
#include <functional>

#include "Runtime/Audio/MovieTexture.h"
#include "Support/FuzzSerializedObjects.h"

namespace MovieTextureFuzz
{
struct Outcome
{
    int movies = 0; // MovieTexture objects read
    int ready = 0;  // ... whose stored movie opened
    int frames = 0; // frames shown by all of them
};

inline int RunInput(const uint8_t* data, size_t size, Outcome* out = nullptr,
                    const std::function<void()>& advance = {})
{
    Outcome outcome;
    FuzzSerializedFile file(data, size);
    file.ReadEach<MovieTexture>(ClassID_MovieTexture, "MovieTexture", [&](MovieTexture& movie) {
        ++outcome.movies;
        movie.PostLoad(kPostLoadReadOnMainThread);
        OggMoviePlayer& player = movie.GetPlayer();
        if (!player.IsReady())
            return;
        ++outcome.ready;
        (void)movie.GetDuration();
        movie.Play();
        for (int step = 0; step < 64 && player.IsPlaying(); ++step)
        {
            if (advance)
                advance();
            if (player.Update())
            {
                movie.UploadFrame();
                ++outcome.frames;
            }
        }
        movie.Stop();
    }, kMemTexture);
    if (out != nullptr)
        *out = outcome;
    return 0;
}
} // namespace MovieTextureFuzz
