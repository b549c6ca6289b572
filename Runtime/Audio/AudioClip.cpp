/*
 * Turns a clip's stored bytes, disc resource, download, movie or script callbacks into kit sounds
 * and hands out paused channels on them. Loading fills the fields, CalculateSoundMode and
 * FillCreationInfo turn those into open flags and creation info, CreateSound opens the sound, and
 * Reload wraps this with release and format read-back. Samples share the one m_Sound, while most
 * streams keep a pool of sound and channel pairs in m_Instances, one per simultaneous play. Sounds
 * have to be released before the bytes they may still be reading. Clips fed by a download or movie
 * get their sound late, through repeated IsReadyToPlay calls.
 */
#include "Runtime/Audio/AudioClip.h"
#include "Runtime/Foundation/PathNameUtility.h"
#include "Runtime/Player/WWW.h"

#include <algorithm>
#include <cstring>

#include "Runtime/Audio/AudioManager.h"
#include "Runtime/Audio/OggMoviePlayer.h"
#include "Runtime/Audio/AudioSource.h"
#include "Runtime/Foundation/LogAssert.h"
#include "Runtime/Foundation/StringFormat.h"
#include "Runtime/Objects/ObjectSerializeDefines.h"
#include "Runtime/Serialization/AssetFileManager.h"
#include "Runtime/Serialization/ConvertingReader.h"
#include "Runtime/Serialization/DirectReader.h"
#include "Runtime/Serialization/DirectReaderSwapped.h"

KAVRA_IMPLEMENT_SERIALIZE(AudioClip)

namespace
{
bool IsTrackerType(int32_t type)
{
    return type == FMOD_SOUND_TYPE_IT || type == FMOD_SOUND_TYPE_MOD || type == FMOD_SOUND_TYPE_S3M ||
           type == FMOD_SOUND_TYPE_XM;
}

// Shifting the value instead of copying its memory gives little-endian output on every host:
// 0x12345678 is appended as 78 56 34 12.
void AppendLE32(dynamic_array<uint8_t>& out, uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        out.push_back((uint8_t)(v >> (8 * i)));
}
void AppendLE16(dynamic_array<uint8_t>& out, uint16_t v)
{
    out.push_back((uint8_t)v);
    out.push_back((uint8_t)(v >> 8));
}
// The tag must have at least four characters; exactly four are written, without a terminator.
void AppendTag(dynamic_array<uint8_t>& out, const char* tag)
{
    for (int i = 0; i < 4; ++i)
        out.push_back((uint8_t)tag[i]);
}
} // namespace

AudioClip::AudioClip(MemoryLabel label, ObjectCreationMode mode) : NamedObject(label, mode), m_AudioData(kMemAudio) {}

AudioClip::~AudioClip()
{
    // Sounds go first because a stream opened from memory still reads m_AudioData, which is freed
    // last.
    ReleaseSounds();
    if (m_Download != nullptr)
    {
        m_Download->Release();
        m_Download = nullptr;
    }
    // The movie's back pointer is cleared only while it still names this clip, so a movie that has
    // since been given another clip keeps that one.
    if (m_Movie != nullptr && m_Movie->GetAudioClip() == this)
        m_Movie->SetAudioClip(nullptr);
    FreeAudioData();
}

void AudioClip::AttachMovieSource(OggMoviePlayer* movie)
{
    m_Movie = movie;
    if (movie == nullptr)
        return;
    m_ExternalSource = true;
    // CreateSound prefers a download over a movie, so a download left in place would hide the
    // movie's sound track.
    if (m_Download != nullptr)
    {
        m_Download->Release();
        m_Download = nullptr;
    }
    m_Channels = movie->GetSoundChannelCount();
    m_Frequency = movie->GetSoundSampleRate();
    m_Format = FMOD_SOUND_FORMAT_PCM16;
    m_Type = FMOD_SOUND_TYPE_RAW;
    m_BitsPerSample = 16;
    // kUnloaded is what makes the next IsReadyToPlay call Reload; with kLoaded it would return at
    // once and the movie's sound would not be made.
    m_LoadState = kUnloaded;
}

void AudioClip::FreeAudioData()
{
    m_AudioData.clear();
}

void AudioClip::ReloadAfterLoad()
{
    // Reload is tried first in every case. Without a manager or kit system no sound can be
    // expected, so the failure is not logged.
    if (Reload() || GetAudioManagerPtr() == nullptr || GetAudioManager().GetKitSystem() == nullptr)
        return;
    // A movie's sound track is stored without bytes of its own: the movie attaches itself when it
    // loads (perhaps after the clip) and the clip's sound is made then.
    if (m_Movie != nullptr || (m_AudioData.empty() && m_ResourcePath.empty() && m_Type == FMOD_SOUND_TYPE_RAW &&
                               m_Format == FMOD_SOUND_FORMAT_PCM16))
        return;
    // A damaged clip stays silent; the rest of the level loads on.
    const std::string error = m_AudioData.empty() && m_ResourcePath.empty() ? std::string("no sound data")
                                                                             : GetAudioManager().GetLastKitErrorString();
    ErrorStringObject(FormatString("Audio clip '%s' could not be loaded: %s", GetName(), error.c_str()).c_str(),
                      GetInstanceID());
}

void AudioClip::PostLoadThreaded()
{
    ReloadAfterLoad();
}

void AudioClip::PostLoad(int32_t mode)
{
    Super::PostLoad(mode);
    // With the loading-thread bit set the reload is skipped here; PostLoadThreaded is the entry
    // that runs it instead, so the sound is not made twice.
    if ((mode & kPostLoadFromLoadingThreadBit) == 0)
        ReloadAfterLoad();
}

int32_t AudioClip::GetAudioTypeFromExtension(const std::string& extension)
{
    std::string lower = extension;
    for (char& c : lower)
        if (c >= 'A' && c <= 'Z')
            c = (char)(c - 'A' + 'a');
    if (lower == "ogg")
        return FMOD_SOUND_TYPE_OGGVORBIS;
    if (lower == "mp2" || lower == "mp3")
        return FMOD_SOUND_TYPE_MPEG;
    if (lower == "wav")
        return FMOD_SOUND_TYPE_WAV;
    if (lower == "it")
        return FMOD_SOUND_TYPE_IT;
    if (lower == "xm")
        return FMOD_SOUND_TYPE_XM;
    if (lower == "s3m")
        return FMOD_SOUND_TYPE_S3M;
    if (lower == "mod")
        return FMOD_SOUND_TYPE_MOD;
    return FMOD_SOUND_TYPE_UNKNOWN;
}

bool AudioClip::IsSupportedAudioExtension(const std::string& extension)
{
    // MPEG is a recognised type but is still refused, in line with InitFromWWW. "Wav" gives true,
    // "MP3" gives false, and an extension not in the table gives false.
    const int32_t type = GetAudioTypeFromExtension(extension);
    return type != FMOD_SOUND_TYPE_UNKNOWN && type != FMOD_SOUND_TYPE_MPEG;
}

// The source is chosen in a fixed order: external, script, disc resource, then bytes in memory.
// PlaysAsStream is derived from this result, so changing m_Stream, m_Type or a source field also
// changes how CreateChannel plays the clip.
FMOD_MODE AudioClip::CalculateSoundMode() const
{
    // The two base values differ only in the bits 0x10 and 0x08, which follow m_3D.
    FMOD_MODE mode = m_3D ? 0x4008052u : 0x400804Au;
    if (m_ExternalSource)
        mode |= FMOD_CREATESTREAM;
    else if (m_UserClip)
        mode |= m_UserStream ? FMOD_OPENUSER | FMOD_CREATESTREAM : FMOD_OPENUSER;
    else if (!m_ResourcePath.empty())
        mode |= FMOD_CREATESTREAM;
    else if (m_Stream == kCompressedInMemory)
    {
        // The listed types can stay compressed as a sample the kit holds itself. Other types, Ogg
        // Vorbis among them, are opened as a stream over m_AudioData, so those bytes must outlive
        // the sound.
        switch (m_Type)
        {
        case FMOD_SOUND_TYPE_AIFF:
        case FMOD_SOUND_TYPE_GCADPCM:
        case FMOD_SOUND_TYPE_IT:
        case FMOD_SOUND_TYPE_MOD:
        case FMOD_SOUND_TYPE_MPEG:
        case FMOD_SOUND_TYPE_S3M:
        case FMOD_SOUND_TYPE_WAV:
        case FMOD_SOUND_TYPE_XM:
        case FMOD_SOUND_TYPE_XMA: mode |= FMOD_CREATECOMPRESSEDSAMPLE | FMOD_OPENMEMORY; break;
        default: mode |= FMOD_OPENMEMORY | FMOD_CREATESTREAM; break;
        }
    }
    else
        mode |= FMOD_OPENMEMORY;
    // These formats do not state a dependable length up front, so the kit is asked to scan for it;
    // GetLengthSeconds and GetSampleCount rely on that length.
    if (IsTrackerType(m_Type) || m_Type == FMOD_SOUND_TYPE_MPEG)
        mode |= FMOD_ACCURATETIME;
    return mode;
}

// Fills in the case of bytes in memory first; the script and disc branches then overwrite what
// differs for them.
void AudioClip::FillCreationInfo(FMOD_CREATESOUNDEXINFO& info) const
{
    std::memset(&info, 0, sizeof(info));
    // The kit uses cbsize to tell which layout of the structure it was given, so it must be set
    // after the memset.
    info.cbsize = (int)sizeof(info);
    info.length = (unsigned)m_AudioData.size();
    info.numchannels = m_Channels;
    info.defaultfrequency = m_Frequency;
    info.format = (FMOD_SOUND_FORMAT)m_Format;
    info.suggestedsoundtype = (FMOD_SOUND_TYPE)m_Type;
    // The kit hands this pointer back through the sound, which is how its static callbacks find
    // the clip.
    info.userdata = const_cast<AudioClip*>(this);
    if (m_UserClip)
    {
        // A length past what the kit's 32-bit byte count holds is cut to the whole frames it holds.
        const uint64_t frameBytes = (uint64_t)std::max(m_Channels, 1) * 4u;
        // Four bytes per sample, as script clips hold 32-bit floats. A negative length counts as 0
        // and a channel count below 1 as 1. With 3 channels a frame has 12 bytes, so an overlong
        // clip is cut to 357913941 frames, or 4294967292 bytes.
        const uint64_t bytes = (uint64_t)std::max(m_UserLengthSamples, 0) * frameBytes;
        info.length = (unsigned)(bytes <= 0xFFFFFFFFu ? bytes : 0xFFFFFFFFu / frameBytes * frameBytes);
        info.pcmreadcallback = &ScriptPCMReadCallback;
        info.pcmsetposcallback = &ScriptPCMSetPositionCallback;
    }
    // A disc clip has no bytes in m_AudioData, so the length set above would be 0; the resource's
    // own size and its offset within the file are used instead.
    if (!m_ResourcePath.empty())
    {
        info.length = m_ResourceSize;
        info.fileoffset = m_ResourceOffset;
    }
}

// The movie and download branches return a new sound without storing it, so callers must assign
// the result to m_Sound. The remaining branches store it themselves as well.
FMOD::Sound* AudioClip::CreateSound()
{
    AudioManager* manager = GetAudioManagerPtr();
    if (m_ExternalSource)
    {
        if (m_Download == nullptr && m_Movie != nullptr && manager != nullptr)
        {
            // Rate and channels are read again on each attempt because the movie may not have
            // known them when it was attached; until both are positive no stream is made.
            m_Frequency = m_Movie->GetSoundSampleRate();
            m_Channels = m_Movie->GetSoundChannelCount();
            if (m_Frequency <= 0 || m_Channels <= 0)
                return m_Sound;
            return manager->CreatePCMStream(*this, m_3D);
        }
        if (m_Download == nullptr || manager == nullptr)
            return m_Sound;
        // A download stream plays while it arrives (the kit opens it once enough bytes came); any
        // other download once it has arrived whole.
        if (!m_DownloadStream && m_Download->GetProgress() != 1.0f)
            return nullptr;
        return manager->CreateStreamedSound(*m_Download, m_3D, m_Type, m_Format, m_Frequency, m_Channels, m_DownloadStream);
    }
    if (manager == nullptr)
        return nullptr;
    const FMOD_MODE mode = CalculateSoundMode();
    FMOD_CREATESOUNDEXINFO info;
    FillCreationInfo(info);
    if (m_UserClip)
    {
        m_Sound = manager->CreateSound(GetName(), info, mode);
        return m_Sound;
    }
    if (m_ResourcePath.empty())
    {
        // The bytes may be gone because an earlier call freed them after the kit took its copy.
        // ReloadOrReadFromDisk covers that case by reading the asset again.
        if (m_AudioData.empty())
            return nullptr;
        m_Sound = manager->CreateSound(reinterpret_cast<const char*>(m_AudioData.data()), info, mode);
        // A decoded or compressed sample keeps its own copy; a stream from memory keeps reading ours.
        if ((mode & FMOD_CREATESTREAM) == 0)
            FreeAudioData();
        return m_Sound;
    }
    m_Sound = manager->CreateSound(m_ResourcePath.c_str(), info, mode);
    return m_Sound;
}

// Stops and releases what the clip had before making the new sound, so channels handed out from
// the stream pool end here. Returns false when no sound results, which for a download may only
// mean that it has not arrived yet.
bool AudioClip::Reload()
{
    ReleaseSounds();
    m_Sound = CreateSound();
    if (m_Sound == nullptr)
        return false;
    m_LoadState = kLoaded;
    // The new sound enters the pool with no channel, so the first play uses it instead of opening
    // a second stream. Download streams stay out of the pool because CreateChannel remakes their
    // sound for each play.
    if (PlaysAsStream() && !m_UseHardware && !m_DownloadStream)
        m_Instances.emplace_back(m_Sound, nullptr);
    ReadFormatFromSound();
    return true;
}

// Needs a non-null m_Sound. A type or format already stored is kept and only a 0 is filled in,
// whereas channels, bits, frequency and the 3D flag are overwritten by what the kit reports. A
// query that fails leaves its fields as they were.
void AudioClip::ReadFormatFromSound()
{
    FMOD_SOUND_TYPE type = FMOD_SOUND_TYPE_UNKNOWN;
    FMOD_SOUND_FORMAT format = FMOD_SOUND_FORMAT_NONE;
    int channels = 0, bits = 0;
    if (m_Sound->getFormat(&type, &format, &channels, &bits) == FMOD_OK)
    {
        if (m_Type == 0)
            m_Type = type;
        if (m_Format == 0)
            m_Format = format;
        m_Channels = channels;
        m_BitsPerSample = bits;
    }
    float frequency = 0.0f;
    if (m_Sound->getDefaults(&frequency, nullptr, nullptr, nullptr) == FMOD_OK)
        m_Frequency = (int32_t)frequency;
    FMOD_MODE mode = 0;
    if (m_Sound->getMode(&mode) == FMOD_OK)
        m_3D = (mode & FMOD_3D) != 0;
}

// Bytes still held are enough for a plain Reload. Otherwise they were handed to the kit or lie on
// disc, so the asset file manager has to load the object again.
void AudioClip::ReloadOrReadFromDisk()
{
    if (!m_AudioData.empty())
    {
        Reload();
        return;
    }
    if (AssetFileManager* files = GetAssetFileManagerPtr())
        files->ReloadFromDisk(this);
}

void AudioClip::ReleaseSounds()
{
    // m_Sound can be the same pointer as a pool entry, so when the pool has entries only those are
    // released; releasing m_Sound too would free one sound twice.
    if (m_Instances.empty())
    {
        if (m_Sound != nullptr)
            m_Sound->release();
    }
    else
    {
        for (std::pair<FMOD::Sound*, FMOD::Channel*>& instance : m_Instances)
        {
            // The channel is stopped before the sound it plays is released.
            if (instance.second != nullptr)
                instance.second->stop();
            if (instance.first != nullptr)
                instance.first->release();
        }
        m_Instances.clear();
    }
    m_Sound = nullptr;
}

// Plays in one of three ways: samples start another channel on the shared sound, download streams
// remake their single sound, and other streams go through the pool. Channels start paused so the
// caller can set them up before anything is heard.
FMOD::Channel* AudioClip::CreateChannel()
{
    AudioManager* manager = GetAudioManagerPtr();
    // A sample needs its sound to exist already, while a stream may go on without one because it
    // can open its own.
    if (manager == nullptr || (m_Sound == nullptr && !PlaysAsStream()))
        return nullptr;
    FMOD::Channel* channel = nullptr;
    if (!PlaysAsStream())
        channel = manager->PlaySound(m_Sound, true);
    else if (m_DownloadStream)
    {
        // A download stream has one sound, so a new play releases the sound of the play before it
        // and opens the stream afresh.
        if (m_Sound != nullptr)
            m_Sound->release();
        m_Sound = CreateSound();
        channel = m_Sound != nullptr ? manager->PlaySound(m_Sound, true) : nullptr;
    }
    else
        channel = PlayStreamInstance();
    // The mode is set per channel from the current m_3D, so a Set3D call made after the sound was
    // opened still takes effect on the next play.
    if (channel != nullptr)
        channel->setMode(m_3D ? FMOD_3D : FMOD_2D);
    return channel;
}

// A stream's sound has a single read position, so two plays cannot share it. The first idle pool
// entry is reused, and a new sound is opened only when all are busy: with entries playing and
// finished the second is reused, with both playing a third is added.
FMOD::Channel* AudioClip::PlayStreamInstance()
{
    AudioManager& manager = GetAudioManager();
    for (std::pair<FMOD::Sound*, FMOD::Channel*>& instance : m_Instances)
    {
        // m_Sound follows the entry being looked at, so it ends up naming the sound that is about
        // to play.
        m_Sound = instance.first;
        if (instance.second != nullptr)
        {
            bool playing = false, paused = false;
            // A failed query means the handle no longer stands for a live channel, so it counts as
            // finished.
            if (instance.second->isPlaying(&playing) != FMOD_OK)
                playing = false;
            if (instance.second->getPaused(&paused) != FMOD_OK)
                paused = false;
            // A paused channel is still in use by its source and must not be taken over.
            if (playing || paused)
                continue;
            // The source that owned the finished channel forgets it.
            if (AudioSource* owner = AudioSource::FromChannel(instance.second))
                owner->RemoveChannel(instance.second);
        }
        FMOD::Channel* channel = nullptr;
        manager.GetKitSystem()->playSound(FMOD_CHANNEL_FREE, instance.first, true, &channel);
        // A null result is stored too, which leaves the entry idle and free to be tried by the
        // next play.
        instance.second = channel;
        return channel;
    }
    m_Sound = CreateSound();
    if (m_Sound == nullptr)
        return nullptr;
    FMOD::Channel* channel = manager.PlaySound(m_Sound, true);
    if (channel != nullptr)
        m_Instances.emplace_back(m_Sound, channel);
    return channel;
}

// Meant to be called repeatedly: each call on an unloaded download or movie clip tries Reload
// again until a sound results. Clips with neither source report ready without a check of m_Sound.
bool AudioClip::IsReadyToPlay()
{
    if ((m_Download == nullptr && m_Movie == nullptr) || m_LoadState == kLoaded)
        return true;
    Reload();
    if (m_Sound == nullptr)
    {
        m_LoadState = kUnloaded;
        return false;
    }
    m_LoadState = kLoaded;
    return true;
}

bool AudioClip::InitFromData(const uint8_t* bytes, uint32_t length, bool is3D, bool useHardware, int32_t stream,
                             bool external, int32_t type, int32_t format)
{
    // All fields are set before Reload, because the open flags and creation info are worked out
    // from them. A type or format of 0 is filled in from the opened sound.
    m_3D = is3D;
    m_UseHardware = useHardware;
    m_Stream = stream;
    m_ExternalSource = external;
    m_Type = type;
    m_Format = format;
    m_AudioData.resize_uninitialized(length);
    if (length > 0)
        std::memcpy(m_AudioData.data(), bytes, length);
    return Reload();
}

// A null download changes nothing and still returns true.
bool AudioClip::InitFromWWW(WWW* download, bool stream, int32_t type)
{
    if (download != nullptr)
    {
        const char* url = download->GetUrl();
        std::string extension = GetPathNameExtension(std::string_view(url != nullptr ? url : ""));
        for (char& c : extension)
            if (c >= 'A' && c <= 'Z')
                c = (char)(c - 'A' + 'a');
        m_Type = type != 0 ? type : GetAudioTypeFromExtension(extension);
        if (m_Type == 0)
        {
            ErrorStringObject(FormatString("Unable to determine the audio type from the URL (%s) . Please specify the type.",
                                           url != nullptr ? url : ""),
                              GetInstanceID());
            return false;
        }
        const bool tracker = m_Type == FMOD_SOUND_TYPE_IT || m_Type == FMOD_SOUND_TYPE_MOD ||
                             m_Type == FMOD_SOUND_TYPE_S3M || m_Type == FMOD_SOUND_TYPE_XM;
        // A tracker module needs its whole file before it can play, so it is refused here instead
        // of failing later in the kit.
        if (stream && tracker)
        {
            ErrorStringObject("Tracker files (XM/IT/MOD/S3M) cannot be streamed in realtime but must be fully downloaded "
                              "before they can play.",
                              GetInstanceID());
            return false;
        }
        if (m_Type == FMOD_SOUND_TYPE_MPEG)
        {
            ErrorStringObject(FormatString("Streaming of '%s' on this platform is not supported", extension.c_str()),
                              GetInstanceID());
            return false;
        }
        m_Download = download;
        // This reference keeps the download alive while the clip uses it; the destructor or
        // AttachMovieSource gives it back.
        download->Retain();
        m_ExternalSource = true;
        m_DownloadStream = stream;
        // The result is ignored on purpose: true means the source was accepted, not that a sound
        // exists. IsReadyToPlay tries again as data arrives.
        Reload();
    }
    return true;
}

float AudioClip::GetLengthSeconds() const
{
    if (m_Movie != nullptr)
        return m_Movie->GetDuration();
    unsigned ms = 0;
    if (m_Sound == nullptr || m_Sound->getLength(&ms, FMOD_TIMEUNIT_MS) != FMOD_OK)
        return 0.0f;
    return ms / 1000.0f;
}

uint32_t AudioClip::GetSampleCount() const
{
    if (m_Movie != nullptr)
    {
        const double samples = (double)m_Channels * ((double)m_Movie->GetDuration() * m_Frequency);
        // The limits are tested before the cast because converting an out-of-range double to an
        // unsigned integer is undefined. Two channels for 10 seconds at 44100 Hz give 882000.
        return m_Movie->GetDuration() < 0.0f ? 0u : samples >= 4294967295.0 ? 0xFFFFFFFFu : (uint32_t)samples;
    }
    unsigned frames = 0;
    if (m_Sound == nullptr || m_Sound->getLength(&frames, FMOD_TIMEUNIT_PCM) != FMOD_OK)
        return 0;
    return frames;
}

// Adds to the base object's size an estimate that depends on the stream mode: the decoded size,
// the held bytes, both, or the kit's stream buffer.
int32_t AudioClip::GetRuntimeMemorySize() const
{
    int32_t used = 0;
    if (m_Sound != nullptr)
    {
        unsigned bytes = 0;
        m_Sound->getLength(&bytes, FMOD_TIMEUNIT_PCMBYTES);
        // Limited before the cast so that a huge size does not turn negative.
        used = (int32_t)std::min<unsigned>(bytes, 0x7FFFFFFF);
    }
    const int32_t capacity = (int32_t)std::min<size_t>(m_AudioData.capacity(), 0x7FFFFFFF);
    int32_t added = 0;
    switch (m_Stream)
    {
    case kDecompressOnLoad: added = used; break;
    case kCompressedInMemory:
        // Ogg Vorbis counts both parts, since its bytes stay in m_AudioData while the kit streams
        // from them.
        added = m_Type == FMOD_SOUND_TYPE_GCADPCM || m_Type == FMOD_SOUND_TYPE_XMA ? capacity
                : m_Type == FMOD_SOUND_TYPE_OGGVORBIS                              ? capacity + used
                                                                                    : used;
        break;
    case kStreamFromDisc:
        // The sound data itself stays on disc, so only the kit's stream buffer is counted, and
        // nothing when there is no kit system.
        if (AudioManager* manager = GetAudioManagerPtr(); manager != nullptr && manager->GetKitSystem() != nullptr)
        {
            unsigned size = 0;
            manager->GetKitSystem()->getStreamBufferSize(&size, nullptr);
            added = (int32_t)size;
        }
        break;
    default: break;
    }
    return Super::GetRuntimeMemorySize() + added;
}

// The buffer is cleared before data is read, so data must not point into out. For 1000 bytes of
// 16-bit stereo at 44100 Hz the header holds a RIFF size of 1036, 176400 bytes per second and 4
// bytes per frame, and out ends with 1044 bytes.
void AudioClip::WrapRawPCMAsWAV(int32_t frequency, uint32_t length, int32_t channels, int32_t bits, const uint8_t* data,
                                dynamic_array<uint8_t>& out)
{
    out.clear();
    out.reserve((size_t)length + 44);
    AppendTag(out, "RIFF");
    // The RIFF size leaves out its own tag and size field: 44 header bytes less 8 is 36.
    AppendLE32(out, length + 36);
    AppendTag(out, "WAVE");
    AppendTag(out, "fmt ");
    // 16 is the size of the format fields that follow, and the 1 after it marks plain PCM.
    AppendLE32(out, 16);
    AppendLE16(out, 1);
    AppendLE16(out, (uint16_t)channels);
    AppendLE32(out, (uint32_t)frequency);
    AppendLE32(out, (uint32_t)(frequency * channels * bits / 8));
    AppendLE16(out, (uint16_t)(channels * bits / 8));
    AppendLE16(out, (uint16_t)bits);
    AppendTag(out, "data");
    AppendLE32(out, length);
    const size_t at = out.size();
    out.resize_uninitialized(at + length);
    if (length > 0)
        std::memcpy(out.data() + at, data, length);
}

template<class Reader>
bool AudioClip::ReadStreamedResource(Reader& transfer)
{
    CachedReader& cache = transfer.GetCachedReader();
    // m_Stream must have been read already, which is why Transfer reads it first. The image is
    // activated only for disc clips, and on false neither size nor offset has been read, so the
    // caller goes on with m_AudioData.
    if (m_Stream != kStreamFromDisc || !cache.ActivateResourceImage(kResourceImageStreamed))
        return false;
    uint32_t size = 0, offset = 0;
    // Size comes before offset in the stored data, while the lookup below takes offset first.
    transfer.Transfer(size, "size");
    transfer.Transfer(offset, "offset");
    StreamedResourceInfo info;
    cache.GetStreamedResourceInfo(offset, size, info);
    cache.ClearActiveResourceImage();
    // A non-empty path is what makes CalculateSoundMode choose a stream and CreateSound open the
    // file instead of memory.
    m_ResourcePath = info.path;
    m_ResourceOffset = info.offset;
    m_ResourceSize = info.size;
    FreeAudioData();
    return true;
}

// These two plain overloads let the Transfer template in the header reach ReadStreamedResource,
// whose body is defined only in this file.
bool AudioClip::TransferStreamedResource(DirectReader& transfer)
{
    return ReadStreamedResource(transfer);
}

bool AudioClip::TransferStreamedResource(DirectReaderSwapped& transfer)
{
    return ReadStreamedResource(transfer);
}

// Reads older layouts by field name and brings them to the current fields. Versions 1 and 2 store
// one combined code for format, type and channels, version 3 stores these settings apart but has a
// flag in place of the stream mode, and anything else is read as the current layout.
void AudioClip::TransferConverted(ConvertingReader& transfer)
{
    if (transfer.IsOldVersion(1) || transfer.IsOldVersion(2))
    {
        int32_t oldCode = -1;
        transfer.Transfer(oldCode, "m_Format", 16);
        int32_t frequency = 0;
        // The frequency field has a different name in version 1 than in version 2.
        transfer.Transfer(frequency, transfer.IsOldVersion(1) ? "m_Freq" : "m_Frequency", 16);
        uint32_t size = 0;
        transfer.Transfer(size, "m_Size", 16);
        uint32_t count = 0;
        transfer.TransferUntyped(count, "audio data");
        // The stored size is checked against what the block really holds by the reader itself.
        m_AudioData.resize_uninitialized(count);
        if (count > 0)
            transfer.TransferUntypedData(count, m_AudioData.data());
        bool decompressOnLoad = false;
        transfer.Transfer(decompressOnLoad, "m_DecompressOnLoad", 16);
        m_Stream = decompressOnLoad ? kDecompressOnLoad : kCompressedInMemory;
        m_Frequency = frequency;

        struct OldFormat
        {
            int32_t format, type, channels;
        };
        // Indexed by the old code, each row giving format, type and channels. Code 2, for example,
        // gives 16-bit mono; code 5 is Ogg Vorbis, whose 0 channels are replaced from the stream's
        // header below.
        static const OldFormat kOldFormats[] = {{0, 0, 2}, {1, 16, 1}, {2, 16, 1}, {1, 16, 2}, {2, 16, 2}, {2, 14, 0}};
        if (oldCode < 0 || oldCode > 5)
        {
            ErrorStringObject(FormatString("Audio clip '%s' has an unknown stored format %d", GetName(), (int)oldCode).c_str(),
                              GetInstanceID());
            // With no bytes and type 0 the clip does not look like a movie's sound track, so
            // ReloadAfterLoad reports it as having no sound data.
            FreeAudioData();
            m_Format = m_Type = m_Channels = 0;
            return;
        }
        const OldFormat& f = kOldFormats[oldCode];
        m_Format = f.format;
        m_Type = f.type;
        m_Channels = f.channels;
        // The block was read untyped, so its samples are still in the file's byte order: 12 34
        // becomes 34 12, and an odd last byte is left alone. Code 5 also has the 16-bit format,
        // but Ogg data is a byte stream and must not be swapped, hence the type test.
        if (transfer.ConvertEndianess() && m_Type != FMOD_SOUND_TYPE_OGGVORBIS && m_Format == FMOD_SOUND_FORMAT_PCM16)
            for (size_t i = 0; i + 1 < m_AudioData.size(); i += 2)
                std::swap(m_AudioData[i], m_AudioData[i + 1]);
        if (oldCode == 5)
        {
            const uint8_t* d = m_AudioData.data();
            // Checks for a first Ogg page with one segment: 27 header bytes and a one-byte segment
            // table put the Vorbis packet at 28. Its type byte, the six letters and a four-byte
            // version come before the channel count at 39, so at least 40 bytes are needed. The
            // size test must stay first, as it guards the reads after it.
            const bool vorbisHeader = m_AudioData.size() > 39 && std::memcmp(d, "OggS", 4) == 0 && d[4] == 0 &&
                                      (d[5] & 2) != 0 && (d[5] & 5) == 0 && d[28] == 1 &&
                                      std::memcmp(d + 29, "vorbis", 6) == 0;
            if (vorbisHeader)
                m_Channels = d[39];
            // Only mono clips become 3D. If the header was not recognised, m_Channels is still 0
            // and the clip is 2D.
            m_3D = m_Channels == 1;
            return;
        }
        // Codes 1 and 2 are the mono rows of the table, so the rule is the same as for Ogg.
        m_3D = oldCode == 1 || oldCode == 2;
        // These codes hold bare samples, and the WAV header lets the kit learn rate and channels
        // from the bytes themselves. Codes 1 and 3 keep their bytes as stored.
        if (oldCode == 0 || oldCode == 2 || oldCode == 4)
        {
            // A second buffer is needed because WrapRawPCMAsWAV clears its output before copying.
            // The swap then takes over the result without another copy, and the old bytes go with
            // the local.
            dynamic_array<uint8_t> wav(kMemAudio);
            WrapRawPCMAsWAV(m_Frequency, (uint32_t)m_AudioData.size(), m_Channels, 16, m_AudioData.data(), wav);
            m_AudioData.swap(wav);
            m_Format = FMOD_SOUND_FORMAT_PCM16;
            m_Type = FMOD_SOUND_TYPE_WAV;
        }
        return;
    }
    if (transfer.IsOldVersion(3))
    {
        transfer.Transfer(m_Format, "m_Format", 16);
        transfer.Transfer(m_Type, "m_Type", 16);
        transfer.Transfer(m_3D, "m_3D", 16);
        transfer.Transfer(m_AudioData, "m_AudioData");
        // The old flag knows only two modes, so a clip of this version cannot come out as streamed
        // from disc.
        bool decompressOnLoad = false;
        transfer.Transfer(decompressOnLoad, "m_DecompressOnLoad", 16);
        m_Stream = decompressOnLoad ? kDecompressOnLoad : kCompressedInMemory;
        return;
    }
    // Mirrors the fields of Transfer in the header, so a field added there has to be added here
    // too. The streamed resource image is read by the direct readers only; here the bytes come
    // from m_AudioData.
    transfer.Transfer(m_Format, "m_Format", 16);
    transfer.Transfer(m_Type, "m_Type", 16);
    transfer.Transfer(m_3D, "m_3D", 16);
    transfer.Transfer(m_UseHardware, "m_UseHardware", 16);
    transfer.Transfer(m_Stream, "m_Stream", 16);
    transfer.Transfer(m_AudioData, "m_AudioData");
}
