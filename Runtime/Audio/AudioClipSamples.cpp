// Script access to a decoded clip's samples through the kit's sample lock.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>

#include "Runtime/Audio/AudioClip.h"
#include "Runtime/Audio/AudioManager.h"
#include "Runtime/Foundation/LogAssert.h"
#include "Runtime/Foundation/StringFormat.h"

namespace
{
// FMOD's lock may hand the requested range back in two pieces, the second holding what wraps round
// to the start of the buffer. The second pointer stays null when the range is contiguous, which is
// what GetData and SetData test. Lengths are in bytes, not samples, and the same four values must
// go back to unlock.
struct LockedRegions
{
    void* data[2] = {nullptr, nullptr};
    unsigned length[2] = {0, 0};
};

// The sound's format and the regions of count frames from offset, or false with the reason logged.
bool LockFrames(AudioClip& clip, FMOD::Sound* sound, int32_t count, int32_t offset, int32_t& format,
                int32_t& bytesPerSample, LockedRegions& regions)
{
    FMOD_SOUND_TYPE type = FMOD_SOUND_TYPE_UNKNOWN;
    FMOD_SOUND_FORMAT soundFormat = FMOD_SOUND_FORMAT_NONE;
    int channels = 0, bits = 0;
    // Formats that report fewer than 8 bits per sample are refused here. This keeps bytesPerSample
    // at 1 or more, and the callers divide by it without a check of their own.
    if (sound->getFormat(&type, &soundFormat, &channels, &bits) != FMOD_OK || channels <= 0 || bits < 8)
        return false;
    // Offsets are checked in 64 bits: a negative offset or one past the clip's end copies nothing.
    const int64_t total = clip.GetSampleCount();
    if (offset < 0 || count < 0 || (int64_t)offset + count > total)
    {
        ErrorStringObject(FormatString("Sample range %d + %d lies outside the AudioClip: %s (%lld sample(s))", offset,
                                       count, clip.GetName(), (long long)total)
                              .c_str(),
                          clip.GetInstanceID());
        return false;
    }
    // An empty request ends quietly, after the range check and before the lock, so a true result
    // means that a non-empty range is locked and must be unlocked.
    if (count == 0)
        return false;
    format = soundFormat;
    bytesPerSample = bits / 8;
    // Counts and offsets are in frames, one sample per channel, while the lock wants bytes. For
    // 16-bit stereo a frame is 2 * 2 = 4 bytes, so 50 frames from offset 100 lock 200 bytes
    // starting at byte 400.
    const uint64_t frameBytes = (uint64_t)channels * bytesPerSample;
    const FMOD_RESULT result = sound->lock((unsigned)(offset * frameBytes), (unsigned)(count * frameBytes),
                                          &regions.data[0], &regions.data[1], &regions.length[0], &regions.length[1]);
    if (result != FMOD_OK)
    {
        ErrorString(FMOD_ErrorString(result));
        return false;
    }
    return true;
}

// The stream refusal, the cut to the clip's length with its warning, and the lock; false when
// nothing is to be copied.
bool BeginSampleAccess(AudioClip& clip, FMOD::Sound* sound, bool reading, int32_t& count, int32_t offset,
                       int32_t& format, int32_t& bytesPerSample, LockedRegions& regions)
{
    if (sound == nullptr)
        return false;
    FMOD_MODE mode = 0;
    sound->getMode(&mode);
    if ((mode & FMOD_CREATESTREAM) != 0)
    {
        ErrorStringObject(reading ? "Cannot get data from streamed sample" : "Cannot set data on streamed sample",
                          clip.GetInstanceID());
        return false;
    }
    // Capping at 0x7FFFFFFF keeps the cast from turning a huge length negative, which would cut
    // every request.
    const int32_t total = (int32_t)std::min<uint32_t>(clip.GetSampleCount(), 0x7FFFFFFF);
    if (total < count)
    {
        const std::string message =
            reading ? FormatString("Data longer than the AudioClip: %s. %i sample(s) copied", clip.GetName(), total)
                    : FormatString("Data too long to fit the audioclip: %s. %i sample(s) discarded", clip.GetName(),
                                   count - total);
        WarningStringObject(message.c_str(), clip.GetInstanceID());
        // The cut looks at the clip's whole length and not at the offset. With 1000 frames, a
        // request for 1200 at offset 0 becomes 1000, while the same request at offset 10 is still
        // refused by LockFrames because 10 + 1000 exceeds 1000.
        count = total;
    }
    return LockFrames(clip, sound, count, offset, format, bytesPerSample, regions);
}

// Here samples counts single channel values, not frames, and source must hold that many floats.
// Scaling truncates toward zero, so in PCM8 0.5 becomes 64, and 1.0 would be 128 but is held at
// 127.
void StoreFloats(int32_t format, const float* source, size_t samples, uint8_t* dest)
{
    for (size_t i = 0; i < samples; ++i)
    {
        const float v = source[i];
        switch (format)
        {
        case FMOD_SOUND_FORMAT_PCM8: dest[i] = (uint8_t)(int8_t)std::clamp(std::trunc(v * 128.0f), -128.0f, 127.0f); break;
        case FMOD_SOUND_FORMAT_PCM16:
        {
            // Out-of-range values saturate rather than wrap.
            const int16_t s = (int16_t)std::clamp(std::trunc(v * 32768.0f), -32768.0f, 32767.0f);
            std::memcpy(dest + i * 2, &s, 2);
            break;
        }
        case FMOD_SOUND_FORMAT_PCM32:
        {
            // The arithmetic is in double because a float cannot represent 2147483647 and the
            // upper clamp would round up past the int32_t range.
            const int32_t s = (int32_t)std::clamp(std::trunc((double)v * 2147483648.0), -2147483648.0, 2147483647.0);
            std::memcpy(dest + i * 4, &s, 4);
            break;
        }
        case FMOD_SOUND_FORMAT_PCMFLOAT: std::memcpy(dest + i * 4, &v, 4); break;
        default: return;
        }
    }
}
} // namespace

// Writes one float per whole sample between begin and end, so dest needs room for bytes divided by
// the sample width. Leftover bytes that do not fill a sample are ignored, and an unknown format
// logs an error and leaves dest untouched.
bool AudioClip::ConvertPCMToFloat(int32_t format, const uint8_t* begin, const uint8_t* end, float* dest)
{
    const size_t bytes = (size_t)(end - begin);
    switch (format)
    {
    case FMOD_SOUND_FORMAT_PCM8:
        for (size_t i = 0; i < bytes; ++i)
            dest[i] = (float)(int8_t)begin[i] / 128.0f;
        return true;
    case FMOD_SOUND_FORMAT_PCM16:
        for (size_t i = 0; i + 2 <= bytes; i += 2)
        {
            int16_t v;
            std::memcpy(&v, begin + i, 2);
            dest[i / 2] = (float)v / 32768.0f;
        }
        return true;
    case FMOD_SOUND_FORMAT_PCM24:
        for (size_t i = 0; i + 3 <= bytes; i += 3)
        {
            // The three little-endian bytes go into the top of the word, so the arithmetic shift
            // back down extends the sign. Bytes 00 00 80 give 0x80000000, then -8388608, and
            // finally -1.0.
            const int32_t v = (int32_t)((uint32_t)begin[i] << 8 | (uint32_t)begin[i + 1] << 16 | (uint32_t)begin[i + 2] << 24) >> 8;
            dest[i / 3] = (float)v / 8388608.0f;
        }
        return true;
    case FMOD_SOUND_FORMAT_PCM32:
        for (size_t i = 0; i + 4 <= bytes; i += 4)
        {
            int32_t v;
            std::memcpy(&v, begin + i, 4);
            dest[i / 4] = (float)((double)v / 2147483648.0);
        }
        return true;
    case FMOD_SOUND_FORMAT_PCMFLOAT: std::memcpy(dest, begin, bytes / 4 * 4); return true;
    default: ErrorString("Conversion from this format NOT supported"); return false;
    }
}

// The count is in frames, so dest must hold count times the channel count in floats.
void AudioClip::GetData(float* dest, int32_t count, int32_t offsetSamples)
{
    int32_t format = 0, bytesPerSample = 0;
    LockedRegions regions;
    if (dest == nullptr || !BeginSampleAccess(*this, m_Sound, true, count, offsetSamples, format, bytesPerSample, regions))
        return;
    const uint8_t* first = static_cast<const uint8_t*>(regions.data[0]);
    // The result is not checked, so an unsupported format still falls through to the unlock below.
    ConvertPCMToFloat(format, first, first + regions.length[0], dest);
    if (regions.data[1] != nullptr)
    {
        const uint8_t* second = static_cast<const uint8_t*>(regions.data[1]);
        // The second piece continues where the first stopped: 400 bytes of 16-bit data have
        // already filled 200 floats.
        ConvertPCMToFloat(format, second, second + regions.length[1], dest + regions.length[0] / bytesPerSample);
    }
    m_Sound->unlock(regions.data[0], regions.data[1], regions.length[0], regions.length[1]);
}

void AudioClip::SetData(const float* source, int32_t count, int32_t offsetSamples)
{
    int32_t format = 0, bytesPerSample = 0;
    LockedRegions regions;
    if (source == nullptr ||
        !BeginSampleAccess(*this, m_Sound, false, count, offsetSamples, format, bytesPerSample, regions))
        return;
    const size_t firstSamples = regions.length[0] / bytesPerSample;
    StoreFloats(format, source, firstSamples, static_cast<uint8_t*>(regions.data[0]));
    if (regions.data[1] != nullptr)
        StoreFloats(format, source + firstSamples, regions.length[1] / bytesPerSample,
                    static_cast<uint8_t*>(regions.data[1]));
    m_Sound->unlock(regions.data[0], regions.data[1], regions.length[0], regions.length[1]);
}

void AudioClip::SetSound(FMOD::Sound* sound)
{
    // The previous sounds go before the pointer is replaced. Passing null therefore just empties
    // the clip, without reaching the format read or the loaded state.
    ReleaseSounds();
    m_Sound = sound;
    if (m_Sound == nullptr)
        return;
    ReadFormatFromSound();
    m_LoadState = kLoaded;
}

bool AudioClip::QueuePCMData(const uint8_t* bytes, size_t count)
{
    if (bytes == nullptr)
        return false;
    std::lock_guard<std::mutex> lock(m_QueueMutex);
    // A block is queued whole or not at all, and the total stays strictly below the limit: one
    // byte short of it, even a single further byte is refused.
    if (m_PCMQueue.size() + count >= kPCMQueueLimit)
        return false;
    m_PCMQueue.insert(m_PCMQueue.end(), bytes, bytes + count);
    return true;
}

bool AudioClip::ReadPCMQueue(uint8_t* dest, size_t count)
{
    std::lock_guard<std::mutex> lock(m_QueueMutex);
    // Size check, copy and erase share one lock, so the bytes counted are the bytes taken. A short
    // queue gives nothing: with 3000 bytes queued, a read of 4096 fails and all 3000 stay for the
    // next attempt.
    if (dest == nullptr || m_PCMQueue.size() < count)
        return false;
    if (count == 0)
        return true; // an empty queue has no data pointer to copy from
    std::memcpy(dest, m_PCMQueue.data(), count);
    m_PCMQueue.erase(m_PCMQueue.begin(), m_PCMQueue.begin() + count);
    return true;
}

void AudioClip::ClearPCMQueue()
{
    std::lock_guard<std::mutex> lock(m_QueueMutex);
    m_PCMQueue.clear();
}

size_t AudioClip::GetQueuedPCMBytes()
{
    std::lock_guard<std::mutex> lock(m_QueueMutex);
    return m_PCMQueue.size();
}

FMOD_RESULT AudioClip::MoviePCMReadCallback(FMOD::Sound* sound, void* data, unsigned int length)
{
    void* user = nullptr;
    if (sound == nullptr || sound->getUserData(&user) != FMOD_OK || user == nullptr)
        return FMOD_ERR_NOTREADY;
    // The sound's user data must be the AudioClip itself, as the cast is unchecked. A queue that
    // is too short is reported as not ready, and the kit's buffer is left unwritten.
    return static_cast<AudioClip*>(user)->ReadPCMQueue(static_cast<uint8_t*>(data), length) ? FMOD_OK
                                                                                              : FMOD_ERR_NOTREADY;
}
