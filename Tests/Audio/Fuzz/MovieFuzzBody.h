#pragma once
// What the Movie fuzz target and its replay in TestMovieTexture run on one input: the bytes opened
// as a movie, a frame buffer sized for its picture, and decode steps until it ends.
#include <climits>
#include <cstdint>
#include <cstddef>

#include "Runtime/Audio/OggMoviePlayer.h"
#include "Runtime/Audio/VideoFrameTexture.h"
#include "Runtime/Objects/Object.h"

namespace MovieFuzz
{
class FrameSink : public VideoFrameTexture
{
public:
    FrameSink() : VideoFrameTexture(kMemTexture, kCreateObjectDefault) {}
    void Update() override {}
};

struct Outcome
{
    bool opened = false;
    int frames = 0;
};

inline int RunInput(const uint8_t* data, size_t size, Outcome* outcome = nullptr)
{
    FrameSink* sink = new FrameSink();
    {
        OggMoviePlayer player;
        player.SetTexture(sink);
        if (player.LoadMoveData(data, (int)(size < (size_t)INT_MAX ? size : (size_t)INT_MAX)))
        {
            if (outcome != nullptr)
                outcome->opened = true;
            // Pictures beyond a few million pixels are the decoder's business, not the frame buffer's.
            if ((int64_t)player.GetFrameWidth() * player.GetFrameHeight() <= 4 * 1024 * 1024)
                sink->AllocateFrameBuffer(player.GetFrameWidth(), player.GetFrameHeight());
            player.Play();
            for (int step = 0; step < 256 && player.IsPlaying() && !player.IsEndReached(); ++step)
                if (player.DecodeStep() && outcome != nullptr)
                    ++outcome->frames;
        }
    }
    DeleteObjectInternal(sink);
    return 0;
}
} // namespace MovieFuzz
