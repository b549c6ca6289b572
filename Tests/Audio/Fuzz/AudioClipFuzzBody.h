#pragma once
// Opens arbitrary bytes as a serialized file held in memory and reads every AudioClip it lists
// through whichever reader the file asks for (versions 1 to 4); each clip then makes its kit sound
// through the audio manager in the slot, when there is one, and plays a short block. Nothing may
// crash, hang or read outside a block.
#include <cstddef>
#include <cstdint>

#include "Runtime/Audio/AudioClip.h"
#include "Runtime/Audio/AudioManager.h"
#include "Support/FuzzSerializedObjects.h"

namespace AudioClipFuzz
{
struct Outcome
{
    int clips = 0;      // AudioClip objects read
    int withSound = 0;  // ... that made a kit sound
    int played = 0;     // ... and a channel
};

inline int RunInput(const uint8_t* data, size_t size, Outcome* out = nullptr)
{
    Outcome outcome;
    FuzzSerializedFile file(data, size);
    file.ReadEach<AudioClip>(ClassID_AudioClip, "AudioClip", [&](AudioClip& clip) {
        ++outcome.clips;
        clip.PostLoad(kPostLoadReadOnMainThread);
        if (clip.GetSound() == nullptr)
            return;
        ++outcome.withSound;
        (void)clip.GetSampleCount();
        (void)clip.GetLengthSeconds();
        if (FMOD::Channel* channel = clip.CreateChannel())
        {
            ++outcome.played;
            channel->setPaused(false);
            if (AudioManager* manager = GetAudioManagerPtr(); manager != nullptr && manager->GetKitSystem() != nullptr)
                manager->GetKitSystem()->mixFrames(128);
            channel->stop();
        }
    }, kMemBaseObject);
    if (out != nullptr)
        *out = outcome;
    return 0;
}
} // namespace AudioClipFuzz
