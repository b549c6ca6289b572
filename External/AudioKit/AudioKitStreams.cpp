// Streams: sounds decoded while they play. The stream thread keeps each stream's ring of decoded
// frames ahead of its voice; Ogg Vorbis through libvorbisfile on the stream's bytes, WAV and AIFF
// converted as they are read. Bytes come from memory or through the user-file callbacks, so a
// download plays while it arrives: a read that finds no bytes yet leaves the voice starving
// (silent, its position held) until they come.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <thread>

#include <vorbis/vorbisfile.h>

#include "AudioKit/AudioKitInternal.h"

using FMOD::System;

namespace AudioKitDetail
{
FMOD_RESULT StreamBytes::Read(void* out, uint64_t count, uint64_t& got)
{
    got = 0;
    if (!unread.empty())
    {
        const uint64_t n = std::min<uint64_t>(count, unread.size());
        std::memcpy(out, unread.data(), (size_t)n);
        unread.erase(unread.begin(), unread.begin() + (std::ptrdiff_t)n);
        at += n;
        if (n == count)
        {
            got = n;
            return FMOD_OK;
        }
        uint64_t more = 0;
        const FMOD_RESULT result = Read(static_cast<unsigned char*>(out) + n, count - n, more);
        got = n + more;
        return result;
    }
    if (memory != nullptr)
    {
        got = at < size ? std::min<uint64_t>(count, size - at) : 0;
        std::memcpy(out, memory + at, (size_t)got);
        at += got;
        return FMOD_OK;
    }
    unsigned n = 0;
    const unsigned ask = (unsigned)std::min<uint64_t>(count, 0x7FFFFFFFu);
    const FMOD_RESULT result = read(handle, out, ask, &n, userData);
    got = std::min<uint64_t>(n, ask);
    at += got;
    if (result != FMOD_OK && result != FMOD_ERR_FILE_EOF && result != FMOD_ERR_NOTREADY)
        return FMOD_OK; // a failing file ends here
    // Short of the file's size: the rest has not arrived yet.
    return got < count && at < size ? FMOD_ERR_NOTREADY : FMOD_OK;
}

bool StreamBytes::Seek(uint64_t position)
{
    if (!unread.empty())
    {
        // Within the bytes read ahead: nothing to ask of the file.
        const uint64_t base = at;
        if (position >= base && position <= base + unread.size())
        {
            unread.erase(unread.begin(), unread.begin() + (std::ptrdiff_t)(position - base));
            at = position;
            return true;
        }
        // The file is read on from where the bytes read ahead end.
        const uint64_t fileAt = base + unread.size();
        unread.clear();
        at = fileAt;
    }
    if (memory != nullptr)
    {
        if (position > size)
            return false;
        at = position;
        return true;
    }
    if (seek == nullptr || position > 0xFFFFFFFFu || seek(handle, (unsigned)position, userData) != FMOD_OK)
        return false;
    at = position;
    return true;
}

void StreamBytes::Close()
{
    if (memory == nullptr && close != nullptr && handle != nullptr)
        close(handle, userData);
    handle = nullptr;
}

namespace
{
// Reads for a decoder that must not see a short read as the end: with wait, keeps asking for the
// bytes for a moment (at most 20 ms, so one late download does not hold up the other streams);
// starved tells that it gave up early.
uint64_t ReadWaiting(StreamState& stream, void* out, uint64_t count, bool wait, bool& starved)
{
    uint64_t total = 0;
    for (int tries = 0;; ++tries)
    {
        uint64_t got = 0;
        const FMOD_RESULT result = stream.bytes.Read(static_cast<unsigned char*>(out) + total, count - total, got);
        total += got;
        if (total == count || result != FMOD_ERR_NOTREADY)
            return total;
        if (!wait || tries >= 10 || stream.cancelled.load())
        {
            starved = true;
            return total;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
}

class VorbisDecoder : public StreamDecoder
{
public:
    VorbisDecoder(StreamState& stream) : m_Stream(stream) {}
    ~VorbisDecoder() override
    {
        if (m_Open)
            ov_clear(&m_File);
    }
    FMOD_RESULT Open(int& channels, int& frequency, uint64_t& frames)
    {
        const ov_callbacks callbacks = {&ReadBytes, &SeekBytes, nullptr, &TellBytes};
        m_Starved = false;
        if (ov_open_callbacks(this, &m_File, nullptr, 0, callbacks) != 0)
            return m_Starved ? FMOD_ERR_NOTREADY : FMOD_ERR_FORMAT;
        m_Open = true;
        const vorbis_info* info = ov_info(&m_File, -1);
        if (info == nullptr || info->channels < 1 || info->channels > 16 || info->rate <= 0 || info->rate > 1000000)
            return FMOD_ERR_FORMAT;
        channels = m_Channels = info->channels;
        frequency = (int)info->rate;
        const ogg_int64_t total = ov_seekable(&m_File) ? ov_pcm_total(&m_File, -1) : -1;
        frames = total >= 0 ? (uint64_t)total : 0xFFFFFFFFu;
        return FMOD_OK;
    }
    bool Seekable() { return ov_seekable(&m_File) != 0; }
    FMOD_RESULT Decode(float* out, uint32_t frames, uint32_t& got) override
    {
        got = 0;
        m_Starved = false;
        for (;;)
        {
            float** pcm = nullptr;
            int section = 0;
            const long n = ov_read_float(&m_File, &pcm, (int)std::min<uint32_t>(frames, 4096), &section);
            if (n == OV_HOLE)
                continue;
            if (n <= 0)
                return n == 0 && m_Starved ? FMOD_ERR_NOTREADY : FMOD_ERR_FILE_EOF;
            // Chained streams that change their layout are not followed.
            const vorbis_info* now = ov_info(&m_File, -1);
            if (now == nullptr || now->channels != m_Channels)
                return FMOD_ERR_FILE_EOF;
            for (long f = 0; f < n; ++f)
                for (int c = 0; c < m_Channels; ++c)
                    out[(size_t)f * m_Channels + c] = pcm[c][f];
            got = (uint32_t)n;
            return FMOD_OK;
        }
    }
    bool Seek(uint64_t frame) override { return ov_seekable(&m_File) && ov_pcm_seek(&m_File, (ogg_int64_t)frame) == 0; }

private:
    static size_t ReadBytes(void* out, size_t size, size_t count, void* self)
    {
        VorbisDecoder& d = *static_cast<VorbisDecoder*>(self);
        if (size == 0)
            return 0;
        return (size_t)(ReadWaiting(d.m_Stream, out, (uint64_t)size * count, d.wait, d.m_Starved) / size);
    }
    static int SeekBytes(void* self, ogg_int64_t offset, int whence)
    {
        StreamBytes& bytes = static_cast<VorbisDecoder*>(self)->m_Stream.bytes;
        if (!bytes.canSeek)
            return -1;
        const int64_t base = whence == SEEK_SET ? 0 : whence == SEEK_CUR ? (int64_t)bytes.at : (int64_t)bytes.size;
        const int64_t target = base + (int64_t)offset;
        return target >= 0 && bytes.Seek((uint64_t)target) ? 0 : -1;
    }
    static long TellBytes(void* self) { return (long)static_cast<VorbisDecoder*>(self)->m_Stream.bytes.at; }

    StreamState& m_Stream;
    OggVorbis_File m_File;
    bool m_Open = false;
    bool m_Starved = false;
    int m_Channels = 1;
};

// WAV or AIFF sample data converted as it is read.
class PcmDecoder : public StreamDecoder
{
public:
    PcmDecoder(StreamState& stream, const PcmView& view, uint64_t dataOffset)
        : m_Stream(stream), m_View(view), m_DataOffset(dataOffset)
    {
    }
    FMOD_RESULT Decode(float* out, uint32_t frames, uint32_t& got) override
    {
        got = 0;
        const uint64_t frameBytes = (uint64_t)m_View.channels * (BitsOf(m_View.format) / 8);
        const uint64_t left = (m_View.bytes - m_Done) / frameBytes;
        if (left == 0)
            return FMOD_ERR_FILE_EOF;
        const uint64_t want = std::min<uint64_t>(frames, left) * frameBytes;
        m_Bytes.resize((size_t)want);
        bool starved = false;
        // A part frame read waits for its rest.
        const uint64_t have = m_Partial + ReadWaiting(m_Stream, m_Bytes.data() + m_Partial, want - m_Partial, wait, starved);
        const uint64_t whole = have / frameBytes;
        const int sampleBytes = BitsOf(m_View.format) / 8;
        for (uint64_t i = 0; i < whole * m_View.channels; ++i)
            out[i] = DecodePcm(m_Bytes.data() + i * sampleBytes, m_View);
        m_Partial = have - whole * frameBytes;
        std::memmove(m_Bytes.data(), m_Bytes.data() + whole * frameBytes, (size_t)m_Partial);
        m_Done += whole * frameBytes;
        got = (uint32_t)whole;
        if (got > 0)
            return FMOD_OK;
        return starved ? FMOD_ERR_NOTREADY : FMOD_ERR_FILE_EOF;
    }
    bool Seek(uint64_t frame) override
    {
        const uint64_t frameBytes = (uint64_t)m_View.channels * (BitsOf(m_View.format) / 8);
        if (frame * frameBytes > m_View.bytes || !m_Stream.bytes.Seek(m_DataOffset + frame * frameBytes))
            return false;
        m_Done = frame * frameBytes;
        m_Partial = 0;
        return true;
    }

private:
    StreamState& m_Stream;
    PcmView m_View;
    uint64_t m_DataOffset;
    uint64_t m_Done = 0;
    uint64_t m_Partial = 0;
    std::vector<unsigned char> m_Bytes;
};

// The bytes read to tell the format are read again by the decoder: from the file when it seeks
// back, else from the bytes kept.
void PushBack(StreamBytes& bytes, uint64_t start, const unsigned char* head, uint64_t count)
{
    bytes.canSeek = bytes.Seek(start);
    if (bytes.canSeek)
        return;
    bytes.unread.assign(head, head + count);
    bytes.at = start;
}

void DestroyStream(StreamState* stream)
{
    delete stream->decoder;
    stream->bytes.Close();
    delete stream;
}
} // namespace

namespace
{
// A range of a named file, read through the kit's own file callbacks.
struct NamedFile
{
    FILE* file;
    uint64_t offset;
    uint64_t length;
    uint64_t at;
};

FMOD_RESULT OpenNamedFile(const char* name, int, unsigned* fileSize, void** handle, void** userData)
{
    const NamedFileRange& range = *static_cast<const NamedFileRange*>(*userData);
    FILE* file = std::fopen(name, "rb");
    if (file == nullptr)
        return FMOD_ERR_FILE_NOTFOUND;
    uint64_t size = 0;
    if (std::fseek(file, 0, SEEK_END) == 0)
    {
        const long end = std::ftell(file);
        size = end > 0 ? (uint64_t)end : 0;
    }
    // The range must lie inside the file.
    const uint64_t length = range.length > 0 ? range.length : (size > range.offset ? size - range.offset : 0);
    if (range.offset > size || length > size - range.offset || length > 0xFFFFFFFFu ||
        std::fseek(file, (long)range.offset, SEEK_SET) != 0)
    {
        std::fclose(file);
        return FMOD_ERR_FILE_EOF;
    }
    *fileSize = (unsigned)length;
    *handle = new NamedFile{file, range.offset, length, 0};
    *userData = nullptr;
    return FMOD_OK;
}

FMOD_RESULT CloseNamedFile(void* handle, void*)
{
    NamedFile* file = static_cast<NamedFile*>(handle);
    std::fclose(file->file);
    delete file;
    return FMOD_OK;
}

FMOD_RESULT ReadNamedFile(void* handle, void* buffer, unsigned size, unsigned* bytesRead, void*)
{
    NamedFile& file = *static_cast<NamedFile*>(handle);
    const uint64_t n = std::min<uint64_t>(size, file.length - file.at);
    const size_t got = n > 0 ? std::fread(buffer, 1, (size_t)n, file.file) : 0;
    file.at += got;
    *bytesRead = (unsigned)got;
    return got < size ? FMOD_ERR_FILE_EOF : FMOD_OK;
}

FMOD_RESULT SeekNamedFile(void* handle, unsigned position, void*)
{
    NamedFile& file = *static_cast<NamedFile*>(handle);
    if (position > file.length || std::fseek(file.file, (long)(file.offset + position), SEEK_SET) != 0)
        return FMOD_ERR_FILE_COULDNOTSEEK;
    file.at = position;
    return FMOD_OK;
}
} // namespace

FMOD_CREATESOUNDEXINFO NamedFileInfo(const FMOD_CREATESOUNDEXINFO* info, NamedFileRange& range)
{
    FMOD_CREATESOUNDEXINFO file{};
    if (info != nullptr)
        file = *info;
    file.cbsize = sizeof(file);
    range.offset = info != nullptr ? info->fileoffset : 0;
    range.length = info != nullptr ? info->length : 0;
    file.fileoffset = 0;
    file.length = 0;
    file.userdata = &range;
    file.useropen = &OpenNamedFile;
    file.userclose = &CloseNamedFile;
    file.userread = &ReadNamedFile;
    file.userseek = &SeekNamedFile;
    return file;
}

FMOD_RESULT CreateStreamSound(System::Impl& system, const unsigned char* memory, uint64_t memorySize, const char* name,
                              const FMOD_CREATESOUNDEXINFO* info, FMOD_MODE mode, SoundState*& out)
{
    out = nullptr;
    StreamState* stream = new StreamState();
    StreamBytes& bytes = stream->bytes;
    if (memory != nullptr)
    {
        bytes.memory = memory;
        bytes.size = memorySize;
    }
    else
    {
        if (name == nullptr || info == nullptr || info->useropen == nullptr || info->userread == nullptr)
        {
            delete stream;
            return FMOD_ERR_INVALID_PARAM;
        }
        unsigned size = 0;
        bytes.userData = info->userdata;
        const FMOD_RESULT opened = info->useropen(name, 0, &size, &bytes.handle, &bytes.userData);
        if (opened != FMOD_OK)
        {
            delete stream;
            return opened;
        }
        bytes.read = info->userread;
        bytes.seek = info->userseek;
        bytes.close = info->userclose;
        bytes.size = size;
        if (info->fileoffset > 0 && !bytes.Seek(info->fileoffset))
        {
            DestroyStream(stream);
            return FMOD_ERR_FILE_BAD;
        }
    }
    // The first bytes tell the format.
    unsigned char head[4096];
    bool starved = false;
    const uint64_t start = bytes.at;
    const uint64_t headBytes = ReadWaiting(*stream, head, sizeof(head), false, starved);
    FMOD_RESULT result = FMOD_OK;
    int channels = 0, frequency = 0;
    uint64_t frames = 0;
    FMOD_SOUND_TYPE type = FMOD_SOUND_TYPE_OGGVORBIS;
    FMOD_SOUND_FORMAT format = FMOD_SOUND_FORMAT_PCM16;
    if (headBytes < 4)
        result = starved ? FMOD_ERR_NOTREADY : FMOD_ERR_FORMAT;
    else if (std::memcmp(head, "OggS", 4) == 0)
    {
        PushBack(bytes, start, head, headBytes);
        VorbisDecoder* vorbis = new VorbisDecoder(*stream);
        stream->decoder = vorbis;
        result = vorbis->Open(channels, frequency, frames);
        stream->seekable = result == FMOD_OK && vorbis->Seekable();
    }
    else if (std::memcmp(head, "RIFF", 4) == 0 ||
             (std::memcmp(head, "FORM", 4) == 0 && (headBytes < 12 || LooksLikeAiff(head, headBytes))))
    {
        PcmView view;
        const bool aiff = std::memcmp(head, "FORM", 4) == 0;
        result = aiff ? ParseAiff(head, headBytes, view, true) : ParseWav(head, headBytes, view, true);
        // An AIFF head too short for the chunks before the sound data (or with the COMM chunk after
        // it): the whole file is read instead.
        if (result == FMOD_ERR_FILE_EOF)
            result = starved ? FMOD_ERR_NOTREADY : aiff ? FMOD_ERR_UNSUPPORTED : FMOD_ERR_FORMAT;
        if (result == FMOD_OK && (view.channels < 1 || view.channels > 16 || view.frequency <= 0 ||
                                  view.frequency > 1000000 || BitsOf(view.format) == 0))
            result = FMOD_ERR_FORMAT;
        const uint64_t dataOffset = result == FMOD_OK ? start + (uint64_t)(view.data - head) : 0;
        // The frames an AIFF image claims must all be in it (a user file's size may be a download's
        // estimate: its reads end where its bytes do).
        if (result == FMOD_OK && aiff && bytes.memory != nullptr &&
            (dataOffset > bytes.size || view.bytes > bytes.size - dataOffset))
        {
            KitLog("AIFF: %llu bytes of sound data from byte %llu on, the file holds %llu",
                   (unsigned long long)view.bytes, (unsigned long long)dataOffset, (unsigned long long)bytes.size);
            result = FMOD_ERR_FORMAT;
        }
        if (result == FMOD_OK)
        {
            // The data chunk may claim more than the file holds.
            if (bytes.size > dataOffset)
                view.bytes = std::min<uint64_t>(view.bytes, bytes.size - dataOffset);
            const uint64_t frameBytes = (uint64_t)view.channels * (BitsOf(view.format) / 8);
            PushBack(bytes, start, head, headBytes);
            stream->decoder = new PcmDecoder(*stream, view, dataOffset);
            stream->seekable = bytes.canSeek;
            bytes.Seek(dataOffset);
            channels = view.channels;
            frequency = view.frequency;
            frames = view.bytes / frameBytes;
            format = view.format;
            type = aiff ? FMOD_SOUND_TYPE_AIFF : FMOD_SOUND_TYPE_WAV;
        }
    }
    else
        result = FMOD_ERR_UNSUPPORTED;
    if (result != FMOD_OK)
    {
        DestroyStream(stream);
        return result;
    }
    stream->capacity = kStreamRingFrames;
    stream->ring.assign((size_t)stream->capacity * channels, 0.0f);
    SoundState* created = NewSoundState(&system, frames, channels, (float)frequency, format, type, mode);
    created->stream = stream;
    created->data = nullptr;
    // The first frames are there before the first play.
    FillStream(*stream, false);
    out = created;
    return FMOD_OK;
}

namespace
{
// A user stream's samples, asked of its read callback block by block in the sound's format.
class CallbackDecoder : public StreamDecoder
{
public:
    CallbackDecoder(const FMOD_CREATESOUNDEXINFO& info, uint64_t frames)
        : m_Read(info.pcmreadcallback), m_SetPosition(info.pcmsetposcallback), m_Format(info.format),
          m_Channels(info.numchannels), m_Frames(frames)
    {
    }
    FMOD_RESULT Decode(float* out, uint32_t frames, uint32_t& got) override
    {
        got = 0;
        const uint64_t n = std::min<uint64_t>(frames, m_Frames - std::min(m_Done, m_Frames));
        if (n == 0)
            return FMOD_ERR_FILE_EOF;
        // A source whose samples have not come yet starves the voice: silent, its position held.
        uint64_t read = 0;
        if (ReadUserSamples(*sound, m_Read, m_Format, m_Channels, out, n, m_Bytes, &read) == FMOD_ERR_NOTREADY &&
            read == 0)
            return FMOD_ERR_NOTREADY;
        m_Done += read;
        got = (uint32_t)read;
        return FMOD_OK;
    }
    bool Seek(uint64_t frame) override
    {
        if (frame > m_Frames)
            return false;
        if (m_SetPosition != nullptr)
            m_SetPosition(sound, 0, (unsigned)frame, FMOD_TIMEUNIT_PCM);
        m_Done = frame;
        return true;
    }
    FMOD::Sound* sound = nullptr;

private:
    FMOD_SOUND_PCMREADCALLBACK m_Read;
    FMOD_SOUND_PCMSETPOSCALLBACK m_SetPosition;
    FMOD_SOUND_FORMAT m_Format;
    int m_Channels;
    uint64_t m_Frames;
    uint64_t m_Done = 0;
    std::vector<unsigned char> m_Bytes;
};
} // namespace

FMOD_RESULT ReadUserSamples(FMOD::Sound& sound, FMOD_SOUND_PCMREADCALLBACK read, FMOD_SOUND_FORMAT format, int channels,
                            float* out, uint64_t frames, std::vector<unsigned char>& scratch, uint64_t* framesRead)
{
    const int sampleBytes = BitsOf(format) / 8;
    const uint64_t frameBytes = (uint64_t)channels * (uint64_t)sampleBytes;
    // Whole frames, at least one, and never more bytes than a reader's buffer holds.
    const uint64_t perCall = std::max<uint64_t>(1, kMaxUserReadBytes / frameBytes);
    FMOD_RESULT last = FMOD_OK;
    uint64_t done = 0;
    while (done < frames)
    {
        const uint64_t n = std::min(perCall, frames - done);
        const size_t count = (size_t)(n * (uint64_t)channels);
        // Unwritten bytes read as silence, and so does a block the callback refuses.
        scratch.assign(count * (size_t)sampleBytes, 0);
        const FMOD_RESULT result = read(&sound, scratch.data(), (unsigned)scratch.size());
        // A stream's source not ready yet keeps what it has given so far; the rest is asked again.
        if (result == FMOD_ERR_NOTREADY && framesRead != nullptr)
        {
            *framesRead = done;
            return result;
        }
        if (result != FMOD_OK)
        {
            std::fill(scratch.begin(), scratch.end(), 0);
            last = result;
        }
        float* to = out + done * (uint64_t)channels;
        for (size_t i = 0; i < count; ++i)
            to[i] = DecodeSample(scratch.data() + i * sampleBytes, format);
        done += n;
    }
    if (framesRead != nullptr)
        *framesRead = done;
    return last;
}

FMOD_RESULT CreateCallbackStreamSound(System::Impl& system, const FMOD_CREATESOUNDEXINFO& info, uint64_t frames,
                                      FMOD_MODE mode, SoundState*& out)
{
    StreamState* stream = new StreamState();
    CallbackDecoder* decoder = new CallbackDecoder(info, frames);
    stream->decoder = decoder;
    stream->seekable = true;
    stream->capacity = kStreamRingFrames;
    stream->ring.assign((size_t)stream->capacity * info.numchannels, 0.0f);
    SoundState* created = NewSoundState(&system, frames, info.numchannels, (float)info.defaultfrequency, info.format,
                                        FMOD_SOUND_TYPE_USER, mode);
    created->userData = info.userdata;
    created->stream = stream;
    decoder->sound = created;
    FillStream(*stream, false);
    out = created;
    return FMOD_OK;
}

void FillStream(StreamState& stream, bool wait)
{
    stream.decoder->wait = wait;
    const int channels = (int)(stream.ring.size() / std::max<uint32_t>(stream.capacity, 1));
    std::vector<float> block((size_t)4096 * channels);
    for (int rounds = 0; rounds < 64 && !stream.cancelled.load(); ++rounds)
    {
        uint32_t generation;
        uint64_t space;
        bool loop;
        int64_t seekTo;
        {
            std::lock_guard<std::mutex> lock(stream.mutex);
            seekTo = stream.seekTo;
            stream.seekTo = -1;
            generation = stream.generation;
            space = stream.capacity - (stream.written - stream.consumed);
            loop = stream.loop;
            if (stream.ended && seekTo < 0)
                return;
        }
        if (seekTo >= 0)
        {
            const bool sought = stream.decoder->Seek((uint64_t)seekTo);
            std::lock_guard<std::mutex> lock(stream.mutex);
            if (generation == stream.generation)
            {
                stream.ended = !sought;
                stream.decodedThisPass = (uint64_t)seekTo;
            }
            continue;
        }
        if (space < 256)
            return;
        uint32_t got = 0;
        const FMOD_RESULT result = stream.decoder->Decode(block.data(), (uint32_t)std::min<uint64_t>(space, 4096), got);
        std::lock_guard<std::mutex> lock(stream.mutex);
        if (generation != stream.generation)
            continue;
        for (uint32_t f = 0; f < got; ++f)
        {
            const size_t at = (size_t)((stream.written + f) % stream.capacity) * channels;
            std::memcpy(stream.ring.data() + at, block.data() + (size_t)f * channels, sizeof(float) * channels);
        }
        stream.written += got;
        stream.decodedThisPass += got;
        if (result == FMOD_ERR_NOTREADY)
            return;
        if (result == FMOD_ERR_FILE_EOF)
        {
            stream.passFrames = stream.decodedThisPass;
            // A looping voice hears the next pass right after this one.
            if (loop && stream.seekable && stream.passFrames > 0)
                stream.seekTo = 0;
            else
                stream.ended = true;
        }
    }
}

void RestartStream(StreamState& stream)
{
    std::lock_guard<std::mutex> lock(stream.mutex);
    // Never played from its start since creation: what is decoded is where a voice begins.
    if (stream.consumed == 0 && stream.seekTo < 0 && stream.decodedThisPass == stream.written)
        return;
    ++stream.generation;
    stream.written = stream.consumed = 0;
    stream.seekTo = 0;
    stream.ended = false;
    stream.decodedThisPass = 0;
}

void SeekStream(StreamState& stream, uint64_t frame)
{
    std::lock_guard<std::mutex> lock(stream.mutex);
    ++stream.generation;
    stream.written = stream.consumed = frame;
    stream.seekTo = (int64_t)frame;
    stream.ended = false;
}

void FreeSoundData(System::Impl& system, SoundState& sound)
{
    if (sound.stream != nullptr)
    {
        sound.stream->cancelled = true;
        system.UnlistStream(sound.stream);
        DestroyStream(sound.stream);
        sound.stream = nullptr;
    }
    KitFree(sound.data, "sound data");
    sound.data = nullptr;
}
} // namespace AudioKitDetail

using namespace AudioKitDetail;

void System::Impl::StartStreamThread()
{
    stopStreams = false;
    streamThread = std::thread([this] { RunStreamThread(); });
}

void System::Impl::StopStreamThread()
{
    if (!streamThread.joinable())
        return;
    {
        std::lock_guard<std::mutex> lock(streamsMutex);
        stopStreams = true;
        for (StreamState* stream : streams)
            stream->cancelled = true;
    }
    streamsWake.notify_all();
    streamThread.join();
}

void System::Impl::RunStreamThread()
{
    std::unique_lock<std::mutex> lock(streamsMutex);
    while (!stopStreams)
    {
        const std::vector<StreamState*> now = streams;
        for (StreamState* stream : now)
        {
            if (stopStreams || std::find(streams.begin(), streams.end(), stream) == streams.end())
                continue;
            streamBusy = stream;
            lock.unlock();
            FillStream(*stream, true);
            lock.lock();
            streamBusy = nullptr;
            streamsWake.notify_all();
        }
        // With no stream listed there is nothing to fill until one is (or the stop).
        if (streams.empty())
            streamsWake.wait(lock, [this] { return stopStreams || !streams.empty(); });
        else
            streamsWake.wait_for(lock, std::chrono::milliseconds(5));
    }
}

void System::Impl::FillStreamsNow()
{
    std::lock_guard<std::mutex> lock(streamsMutex);
    for (StreamState* stream : streams)
        FillStream(*stream, false);
}

void System::Impl::UnlistStream(StreamState* stream)
{
    std::unique_lock<std::mutex> lock(streamsMutex);
    streams.erase(std::remove(streams.begin(), streams.end(), stream), streams.end());
    streamsWake.wait(lock, [&] { return streamBusy != stream; });
}
