// libFuzzer entry: arbitrary bytes opened by the audio kit as a stream (decoded while it plays),
// from memory or as a user file of which only a part has arrived (first byte: bit 0 user file,
// bit 1 looping, bits 2-7 the part that has arrived, in 63ths), then played, sought and mixed; the
// rest arrives and it is mixed again.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "AudioKit/AudioKit.h"
#include "External/Fuzz/AudioKitDecoderFuzzBody.h"

namespace
{
struct PartFile
{
    const uint8_t* data;
    size_t size;
    size_t arrived;
    size_t at;
};

FMOD_RESULT Open(const char* name, int, unsigned* size, void** handle, void** userData)
{
    PartFile* file = reinterpret_cast<PartFile*>(const_cast<char*>(name));
    if (file->arrived == 0)
        return FMOD_ERR_NOTREADY;
    file->at = 0;
    *size = (unsigned)file->size;
    *handle = file;
    *userData = file;
    return FMOD_OK;
}
FMOD_RESULT Close(void*, void*)
{
    return FMOD_OK;
}
FMOD_RESULT Read(void* handle, void* buffer, unsigned size, unsigned* got, void*)
{
    PartFile& file = *static_cast<PartFile*>(handle);
    *got = 0;
    if (file.at >= file.arrived)
        return file.arrived < file.size ? FMOD_ERR_NOTREADY : FMOD_ERR_FILE_EOF;
    const size_t n = std::min<size_t>(size, file.arrived - file.at);
    std::memcpy(buffer, file.data + file.at, n);
    file.at += n;
    *got = (unsigned)n;
    return n < size ? FMOD_ERR_FILE_EOF : FMOD_OK;
}
FMOD_RESULT Seek(void* handle, unsigned position, void*)
{
    PartFile& file = *static_cast<PartFile*>(handle);
    if (position > file.arrived)
        return FMOD_ERR_FILE_COULDNOTSEEK;
    file.at = position;
    return FMOD_OK;
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 1 || size > 0xFFFFFFu)
        return 0;
    FMOD::System* system = audiokitfuzz::DecoderSystem();
    PartFile file{data + 1, size - 1, (size - 1) * (size_t)(data[0] >> 2) / 63, 0};
    FMOD_CREATESOUNDEXINFO info{};
    info.cbsize = sizeof(info);
    FMOD::Sound* sound = nullptr;
    FMOD_RESULT result;
    if ((data[0] & 1) != 0)
    {
        info.useropen = &Open;
        info.userclose = &Close;
        info.userread = &Read;
        info.userseek = &Seek;
        result = system->createSound(reinterpret_cast<const char*>(&file), FMOD_CREATESTREAM, &info, &sound);
    }
    else
    {
        info.length = (unsigned)(size - 1);
        file.arrived = file.size;
        result = system->createSound(reinterpret_cast<const char*>(data + 1), FMOD_OPENMEMORY | FMOD_CREATESTREAM, &info, &sound);
    }
    if (result != FMOD_OK)
        return 0;
    FMOD::Channel* channel = nullptr;
    system->playSound(FMOD_CHANNEL_FREE, sound, false, &channel);
    if ((data[0] & 2) != 0)
        channel->setMode(FMOD_LOOP_NORMAL);
    system->mixFrames(3000);
    channel->setPosition(100, FMOD_TIMEUNIT_PCM);
    file.arrived = file.size;
    system->mixFrames(3000);
    sound->release();
    return 0;
}
