// Microphones: the kit's record drivers under display names, recorded into clips.
#include <cstdio>

#include "Runtime/Audio/AudioClip.h"
#include "Runtime/Audio/AudioManager.h"
#include "Runtime/Foundation/LogAssert.h"
#include "Runtime/Foundation/StringFormat.h"
#include "Runtime/Objects/ApplicationServices.h"

namespace
{
// HasUserAuthorizationService must grant this before devices are listed or a recording starts;
// without it the list is empty and StartRecording returns 0. Stopping and querying a device don't
// check it.
constexpr int32_t kMicrophoneAuthorization = 2;

// The kit's limit on one sound's byte length.
constexpr uint64_t kMaxRecordingBytes = 0x7FFFFFFF;

// "%s. result=%d (%s)".
void LogKitFailure(const char* step, FMOD_RESULT result)
{
    ErrorString(FormatString("%s. result=%d (%s)", step, (int)result, FMOD_ErrorString(result)).c_str());
}

// One sample format a driver may offer. The table order is the preference, so moving a row changes
// what a device with several capabilities records in.
struct RecordFormat
{
    unsigned capability;
    FMOD_SOUND_FORMAT format;
    // Bytes per sample, which must agree with the format because the buffer length is computed
    // from it.
    int bytes;
};
// First match wins.
const RecordFormat kRecordFormats[] = {{FMOD_CAPS_OUTPUT_FORMAT_PCM16, FMOD_SOUND_FORMAT_PCM16, 2},
                                       {FMOD_CAPS_OUTPUT_FORMAT_PCM8, FMOD_SOUND_FORMAT_PCM8, 1},
                                       {FMOD_CAPS_OUTPUT_FORMAT_PCM24, FMOD_SOUND_FORMAT_PCM24, 3},
                                       {FMOD_CAPS_OUTPUT_FORMAT_PCM32, FMOD_SOUND_FORMAT_PCM32, 4},
                                       {FMOD_CAPS_OUTPUT_FORMAT_PCMFLOAT, FMOD_SOUND_FORMAT_PCMFLOAT, 4}};
} // namespace

// Rebuilds the name-to-index map and returns the names in driver order.
std::vector<std::string> AudioManager::GetRecordDevices()
{
    std::vector<std::string> names;
    // Cleared before the early return, so a failed listing leaves the map empty and the next name
    // lookup lists the drivers again.
    m_MicrophoneDevices.clear();
    int drivers = 0;
    if (m_System == nullptr || !HasUserAuthorizationService(kMicrophoneAuthorization) ||
        m_System->getRecordNumDrivers(&drivers) != FMOD_OK || drivers < 1)
        return names;
    for (int i = 0; i < drivers; ++i)
    {
        char buffer[255] = {};
        m_System->getRecordDriverInfo(i, buffer, sizeof(buffer));
        std::string name = buffer;
        // Each try starts from the driver's own name, so suffixes don't pile up: three drivers
        // called "Mic" become "Mic", "Mic 1" and "Mic 2".
        for (int suffix = 1; m_MicrophoneDevices.count(name) != 0; ++suffix)
            name = FormatString("%s %i", buffer, suffix);
        m_MicrophoneDevices[name] = i;
        names.push_back(name);
    }
    return names;
}

// Lists the drivers only while the map is empty; otherwise the index is the one found by the last
// GetRecordDevices call.
int32_t AudioManager::GetMicrophoneDeviceIDFromName(const std::string& name)
{
    if (m_MicrophoneDevices.empty())
        GetRecordDevices();
    const auto found = m_MicrophoneDevices.find(name);
    return found != m_MicrophoneDevices.end() ? found->second : 0;
}

// Makes the empty mono sound that the device records into. StartRecording has already checked the
// system pointer and that length and frequency are positive, which the unsigned casts below rely
// on. The caller gets the sound to release or hand to a clip.
FMOD::Sound* AudioManager::CreateRecordSound(int32_t device, int32_t lengthSec, int32_t frequency)
{
    FMOD_CAPS caps = 0;
    FMOD_RESULT result = m_System->getRecordDriverCaps(device, &caps, nullptr, nullptr);
    if (result != FMOD_OK)
    {
        LogKitFailure("Failed to get record driver caps", result);
        return nullptr;
    }
    // The first row, 16-bit PCM, stays chosen when the driver reports none of the listed
    // capabilities.
    RecordFormat chosen = kRecordFormats[0];
    for (const RecordFormat& format : kRecordFormats)
        if ((caps & format.capability) != 0)
        {
            chosen = format;
            break;
        }
    // Seconds x frequency x bytes per sample in 64 bits: more than one kit sound holds is refused.
    const uint64_t bytes = (uint64_t)lengthSec * (uint64_t)frequency * (uint64_t)chosen.bytes;
    // At 44100 Hz in 16-bit, 24347 s is 2147405400 bytes and passes, while 24348 s is 2147493600
    // and is refused. This also keeps the cast to unsigned below from losing bits.
    if (bytes > kMaxRecordingBytes)
    {
        ErrorString(FormatString("Length of the recording is too long (%d s at %d Hz)", lengthSec, frequency).c_str());
        return nullptr;
    }
    FMOD_CREATESOUNDEXINFO info{};
    info.cbsize = sizeof(info);
    info.length = (unsigned)bytes;
    info.numchannels = 1;
    info.defaultfrequency = frequency;
    info.format = chosen.format;
    FMOD::Sound* sound = nullptr;
    // With FMOD_OPENUSER there is no file or data to read, so the name is null and info alone
    // describes the buffer.
    result = m_System->createSound(nullptr, FMOD_OPENUSER | FMOD_SOFTWARE | FMOD_2D, &info, &sound);
    if (result != FMOD_OK)
    {
        LogKitFailure("Failed to create sound clip for recording", result);
        return nullptr;
    }
    return sound;
}

int32_t AudioManager::StartRecording(int32_t device, bool loop, int32_t lengthSec, int32_t frequency)
{
    if (m_System == nullptr || !HasUserAuthorizationService(kMicrophoneAuthorization))
        return 0;
    if (lengthSec <= 0)
    {
        ErrorString("Length of the recording must be greater than zero (0)");
        return 0;
    }
    if (frequency <= 0)
    {
        ErrorString("Frequency must be greater than zero (0)");
        return 0;
    }
    FMOD::Sound* sound = CreateRecordSound(device, lengthSec, frequency);
    if (sound == nullptr)
        return 0;
    // With loop set, recording wraps to the start of the sound when the buffer is full; otherwise
    // it stops there.
    const FMOD_RESULT result = m_System->recordStart(device, sound, loop);
    if (result != FMOD_OK)
    {
        LogKitFailure("Starting Microphone failed", result);
        // Attached to no clip: nothing else would release it.
        sound->release();
        return 0;
    }
    // The clip is created only once recording runs, so none of the failures above leaves an object
    // behind.
    AudioClip* clip = static_cast<AudioClip*>(
        Object::AllocateAndAssignInstanceID(AudioClip::Factory(kMemBaseObject, kCreateObjectDefault)));
    clip->Reset();
    clip->SetSound(sound);
    clip->SetName("Microphone");
    return clip->GetInstanceID();
}

void AudioManager::EndRecording(int32_t device)
{
    if (m_System != nullptr)
        m_System->recordStop(device);
}

bool AudioManager::IsRecording(int32_t device)
{
    bool recording = false;
    if (m_System != nullptr)
        m_System->isRecording(device, &recording);
    return recording;
}

// In PCM samples, not bytes; 0 without a system.
uint32_t AudioManager::GetRecordPosition(int32_t device)
{
    unsigned position = 0;
    if (m_System != nullptr)
        m_System->getRecordPosition(device, &position);
    return position;
}

// Either pointer may be null. Without a system, or when the kit call fails, neither value is
// written and the caller's own contents stay.
void AudioManager::GetDeviceCaps(int32_t device, int32_t* minFrequency, int32_t* maxFrequency)
{
    if (m_System == nullptr)
        return;
    int low = 0, high = 0;
    const FMOD_RESULT result = m_System->getRecordDriverCaps(device, nullptr, &low, &high);
    if (result != FMOD_OK)
    {
        LogKitFailure("Failed to get record driver caps", result);
        return;
    }
    if (minFrequency != nullptr)
        *minFrequency = low;
    if (maxFrequency != nullptr)
        *maxFrequency = high;
}
