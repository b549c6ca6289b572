// The kit's capture: the machine's record devices as set by FMOD_SetRecordDevices, recording into
// user sounds in step with the DSP clock.
#include <algorithm>
#include <cstring>
#include <mutex>

#include "AudioKit/AudioKit.h"
#include "AudioKit/AudioKitInternal.h"

using namespace AudioKitDetail;
using FMOD::System;

namespace
{
typedef std::lock_guard<KitMutex> KitLock;
constexpr int kMaxRecordDevices = 16;

std::mutex s_DevicesMutex;
std::vector<FMOD_RECORDDEVICE> s_Devices;

bool ValidDevice(int id, FMOD_RECORDDEVICE* device = nullptr)
{
    std::lock_guard<std::mutex> lock(s_DevicesMutex);
    if (id < 0 || id >= (int)s_Devices.size())
        return false;
    if (device != nullptr)
        *device = s_Devices[(size_t)id];
    return true;
}
} // namespace

void FMOD_SetRecordDevices(const FMOD_RECORDDEVICE* devices, int count)
{
    std::lock_guard<std::mutex> lock(s_DevicesMutex);
    s_Devices.clear();
    if (devices == nullptr)
        return;
    for (int i = 0; i < std::min(count, kMaxRecordDevices); ++i)
    {
        s_Devices.push_back(devices[i]);
        s_Devices.back().name[sizeof(s_Devices.back().name) - 1] = 0;
    }
}

std::vector<FMOD_RECORDDEVICE> AudioKitDetail::RecordDevices()
{
    std::lock_guard<std::mutex> lock(s_DevicesMutex);
    return s_Devices;
}

FMOD_RESULT System::getRecordNumDrivers(int* numDrivers)
{
    if (numDrivers == nullptr)
        return FMOD_ERR_INVALID_PARAM;
    KitLock lock(m_Impl->mutex);
    if (!m_Impl->initialised)
        return FMOD_ERR_UNINITIALIZED;
    *numDrivers = (int)RecordDevices().size();
    return FMOD_OK;
}

FMOD_RESULT System::getRecordDriverInfo(int id, char* name, int nameLength)
{
    KitLock lock(m_Impl->mutex);
    if (!m_Impl->initialised)
        return FMOD_ERR_UNINITIALIZED;
    FMOD_RECORDDEVICE device{};
    if (!ValidDevice(id, &device))
        return FMOD_ERR_INVALID_PARAM;
    if (name != nullptr && nameLength > 0)
    {
        const size_t length = std::min(std::strlen(device.name), (size_t)nameLength - 1);
        std::memcpy(name, device.name, length);
        name[length] = 0;
    }
    return FMOD_OK;
}

FMOD_RESULT System::getRecordDriverCaps(int id, FMOD_CAPS* caps, int* minFrequency, int* maxFrequency)
{
    KitLock lock(m_Impl->mutex);
    if (!m_Impl->initialised)
        return FMOD_ERR_UNINITIALIZED;
    FMOD_RECORDDEVICE device{};
    if (!ValidDevice(id, &device))
        return FMOD_ERR_INVALID_PARAM;
    if (caps != nullptr)
        *caps = device.caps;
    if (minFrequency != nullptr)
        *minFrequency = device.minFrequency;
    if (maxFrequency != nullptr)
        *maxFrequency = device.maxFrequency;
    return FMOD_OK;
}

FMOD_RESULT System::recordStart(int id, Sound* sound, bool loop)
{
    KitLock lock(m_Impl->mutex);
    if (!m_Impl->initialised)
        return FMOD_ERR_UNINITIALIZED;
    SoundState* target = static_cast<SoundState*>(sound);
    if (!ValidDevice(id) || target == nullptr ||
        std::find(m_Impl->sounds.begin(), m_Impl->sounds.end(), target) == m_Impl->sounds.end() ||
        (target->mode & FMOD_OPENUSER) == 0 || target->frames == 0)
        return FMOD_ERR_INVALID_PARAM;
    // The recording starts at the clock of now, silent blocks skipped or not.
    m_Impl->CatchUpSkippedBlocks();
    Impl::Recording& recording = m_Impl->recordings[id];
    recording.sound = target;
    recording.loop = loop;
    recording.active = true;
    recording.startClock = m_Impl->clock;
    recording.written = 0;
    m_Impl->MixMayRunUserCode();
    return FMOD_OK;
}

FMOD_RESULT System::recordStop(int id)
{
    KitLock lock(m_Impl->mutex);
    if (!m_Impl->initialised)
        return FMOD_ERR_UNINITIALIZED;
    if (id < 0 || id >= kMaxRecordDevices)
        return FMOD_ERR_INVALID_PARAM;
    m_Impl->recordings[id].active = false;
    return FMOD_OK;
}

FMOD_RESULT System::getRecordPosition(int id, unsigned* position)
{
    KitLock lock(m_Impl->mutex);
    if (position == nullptr || id < 0 || id >= kMaxRecordDevices)
        return FMOD_ERR_INVALID_PARAM;
    if (!m_Impl->initialised)
        return FMOD_ERR_UNINITIALIZED;
    const Impl::Recording& recording = m_Impl->recordings[id];
    *position = 0;
    if (recording.sound != nullptr && recording.sound->frames > 0)
        *position = (unsigned)(recording.loop ? recording.written % recording.sound->frames
                                              : std::min<uint64_t>(recording.written, recording.sound->frames));
    return FMOD_OK;
}

FMOD_RESULT System::isRecording(int id, bool* recording)
{
    KitLock lock(m_Impl->mutex);
    if (recording == nullptr || id < 0 || id >= kMaxRecordDevices)
        return FMOD_ERR_INVALID_PARAM;
    if (!m_Impl->initialised)
        return FMOD_ERR_UNINITIALIZED;
    *recording = m_Impl->recordings[id].active && ValidDevice(id);
    return FMOD_OK;
}

void System::Impl::AdvanceRecordings()
{
    // Every block comes here: the device list is copied only for a recording.
    if (std::none_of(std::begin(recordings), std::end(recordings), [](const Recording& r) { return r.active; }))
        return;
    const std::vector<FMOD_RECORDDEVICE> devices = RecordDevices();
    for (int id = 0; id < kMaxRecordDevices; ++id)
    {
        Recording& recording = recordings[id];
        if (!recording.active || recording.sound == nullptr)
            continue;
        if (id >= (int)devices.size())
        {
            recording.active = false;
            continue;
        }
        SoundState& sound = *recording.sound;
        const uint64_t target = (uint64_t)((double)(clock - recording.startClock) * sound.frequency / rate);
        const FMOD_RECORDDEVICE& device = devices[(size_t)id];
        for (uint64_t frame = recording.written; frame < target; ++frame)
        {
            if (!recording.loop && frame >= sound.frames)
            {
                recording.active = false;
                break;
            }
            const float value = device.signal != nullptr ? device.signal(device.context, frame) : 0.0f;
            float* out = sound.data + (frame % sound.frames) * sound.channels;
            for (int c = 0; c < sound.channels; ++c)
                out[c] = value;
            recording.written = frame + 1;
        }
        if (!recording.loop && recording.written >= sound.frames)
            recording.active = false;
    }
}

void System::Impl::StopRecordingsOf(const SoundState* sound)
{
    for (Recording& recording : recordings)
        if (recording.sound == sound)
            recording = Recording();
}
