/*
 * Implements the FMOD-style System object: its life from creation to release, its settings, sound
 * and unit creation, voice allocation, and offline mixing. Sounds arrive as user-format data,
 * memory images, files behind user callbacks or named files; createSound turns the file cases into
 * memory images or streams, and the parsers and decoders above it turn those into interleaved
 * floats. State lives in System::Impl behind one mutex that methods take again when they call each
 * other, while a separate slot table lists the live systems. Output, speaker mode, software format
 * and buffer size can be set only before init(). init() builds the voices and the master group,
 * and close() ends the voices before it deletes what they point to. Channel handles are packed
 * numbers that FindVoice checks against the live voices.
 */
#include <algorithm>
#include <vector>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstring>

#include <vorbis/vorbisfile.h>

#include "AudioKit/AudioKit.h"
#include "AudioKit/AudioKitInternal.h"

using namespace AudioKitDetail;
using FMOD::System;

namespace AudioKitDetail
{
namespace
{
// HandleOf keeps the slot in bits 20 to 31 of a channel handle, which leaves room for 4096 slots.
// A larger table would spill into the generation bits.
constexpr int kMaxSystems = 256;
// The entries are atomic because SystemInSlot reads them without a lock. Claiming a slot and
// clearing one both happen under s_SystemsMutex.
std::atomic<System::Impl*> s_Systems[kMaxSystems];
std::mutex s_SystemsMutex;
}

// Returns null for a slot out of range as well as for a free one. The caller gets no ownership:
// release() empties the slot and then deletes the Impl.
System::Impl* SystemInSlot(int slot)
{
    return slot >= 0 && slot < kMaxSystems ? s_Systems[slot].load() : nullptr;
}
} // namespace AudioKitDetail

namespace
{
// Public methods call one another while holding this lock: setDriver calls getNumDrivers,
// InitLocked calls getSoftwareFormat, createSound calls itself. KitMutex therefore has to let the
// same thread lock it again.
typedef std::lock_guard<AudioKitDetail::KitMutex> KitLock;

// Null counts as finite, because set3DListenerAttributes reads a null vector as "leave this one
// unchanged".
bool IsFiniteVector(const FMOD_VECTOR* v)
{
    return v == nullptr || (std::isfinite(v->x) && std::isfinite(v->y) && std::isfinite(v->z));
}

// Assembled byte by byte, so neither the alignment of p nor the byte order of the machine matters.
// The casts come before the shifts, since a top byte of 0x80 or more shifted by 24 would not fit a
// signed int.
uint32_t ReadLE32(const unsigned char* p)
{
    return (uint32_t)p[0] | ((uint32_t)p[1] << 8) | ((uint32_t)p[2] << 16) | ((uint32_t)p[3] << 24);
}
uint16_t ReadLE16(const unsigned char* p)
{
    return (uint16_t)(p[0] | (p[1] << 8));
}

// A user file read whole, in blocks of 16384 bytes; at most 256 MiB.
FMOD_RESULT ReadUserFile(const char* name, const FMOD_CREATESOUNDEXINFO& info, std::vector<unsigned char>& out)
{
    unsigned size = 0;
    void* handle = nullptr;
    void* userData = info.userdata;
    // The size reported by the open callback is not used; the loop below reads until the callbacks
    // signal the end. An error from opening is returned as it is, unlike later errors, which are
    // narrowed at the end.
    FMOD_RESULT result = info.useropen(name, 0, &size, &handle, &userData);
    if (result != FMOD_OK)
        return result;
    if (info.userseek != nullptr && info.fileoffset > 0)
        result = info.userseek(handle, info.fileoffset, userData);
    constexpr unsigned kBlock = 16384;
    constexpr size_t kLimit = (size_t)256 << 20;
    while (result == FMOD_OK)
    {
        const size_t at = out.size();
        // The limit is tested before the buffer grows: 256 MiB is 16384 blocks of 16384 bytes.
        if (at >= kLimit)
        {
            result = FMOD_ERR_MEMORY;
            break;
        }
        out.resize(at + kBlock);
        unsigned got = 0;
        result = info.userread(handle, out.data() + at, kBlock, &got, userData);
        // The buffer was grown by a whole block, so it is cut back to what arrived: 100 bytes read
        // at offset 16384 leave 16484. The min keeps a callback that reports more than it was
        // asked for from leaving unread bytes in the result.
        out.resize(at + std::min(got, kBlock));
        // End of file may come together with the last bytes, which were already kept above, so it
        // ends the loop as a success.
        if (result == FMOD_ERR_FILE_EOF)
        {
            result = FMOD_OK;
            break;
        }
        // Other callbacks signal the end with a successful read of no bytes. Without this test the
        // loop would never end for them.
        if (got == 0 && result == FMOD_OK)
            break;
    }
    // Reached after a failed seek or read too, because the handle was opened and has to be closed
    // on each of those paths.
    if (info.userclose != nullptr)
        info.userclose(handle, userData);
    // A length of 0 means "to the end of the file"; any other length caps the data, counted from
    // the file offset.
    if (result == FMOD_OK && info.length > 0 && out.size() > info.length)
        out.resize(info.length);
    return result == FMOD_OK ? FMOD_OK : (result == FMOD_ERR_MEMORY ? result : FMOD_ERR_FILE_BAD);
}

bool IsTrackerType(FMOD_SOUND_TYPE type)
{
    return type == FMOD_SOUND_TYPE_IT || type == FMOD_SOUND_TYPE_MOD || type == FMOD_SOUND_TYPE_S3M ||
           type == FMOD_SOUND_TYPE_XM;
}

// Ogg Vorbis from memory through libvorbisfile's callbacks.
size_t ReadMemory(void* out, size_t size, size_t count, void* source)
{
    // Read counts bytes, but an fread-style callback reports whole items: 10 bytes read as items
    // of 4 gives 2. An item size of 0 returns 0 instead of dividing by it.
    const uint64_t n = static_cast<MemoryFile*>(source)->Read(out, (uint64_t)size * count);
    return size > 0 ? (size_t)(n / size) : 0;
}

// Follows fseek: 0 for success and -1 for failure, whereas MemoryFile::Seek reports failure as any
// negative number.
int SeekMemory(void* source, ogg_int64_t offset, int whence)
{
    return static_cast<MemoryFile*>(source)->Seek((int64_t)offset, whence) < 0 ? -1 : 0;
}

long TellMemory(void* source)
{
    return (long)static_cast<MemoryFile*>(source)->at;
}

// Decodes the whole stream into interleaved floats (through the memory hooks).
FMOD_RESULT DecodeVorbis(const unsigned char* bytes, uint64_t size, float*& samples, uint64_t& frames, int& channels,
                         int& frequency)
{
    MemoryFile file{bytes, size, 0};
    OggVorbis_File vorbis;
    // There is no close callback because the bytes belong to the caller. ov_clear then frees the
    // decoder's own state and leaves the image alone.
    const ov_callbacks callbacks = {&ReadMemory, &SeekMemory, nullptr, &TellMemory};
    // A failed open cleans up after itself in libvorbisfile, so ov_clear is needed only on the
    // paths after this one.
    if (ov_open_callbacks(&file, &vorbis, nullptr, 0, callbacks) != 0)
        return FMOD_ERR_FORMAT;
    const vorbis_info* info = ov_info(&vorbis, -1);
    if (info == nullptr || info->channels < 1 || info->channels > 16 || info->rate <= 0 || info->rate > 1000000)
    {
        ov_clear(&vorbis);
        return FMOD_ERR_FORMAT;
    }
    channels = info->channels;
    frequency = (int)info->rate;
    size_t capacity = 0;
    frames = 0;
    samples = nullptr;
    int section = 0;
    for (;;)
    {
        float** pcm = nullptr;
        // Yields at most 4096 frames per call, as one array per channel. Those arrays belong to
        // the decoder and are valid only until the next read, so they are copied out in this
        // round.
        const long got = ov_read_float(&vorbis, &pcm, 4096, &section);
        // A hole is a gap or damaged stretch in the data. The decoder can carry on behind it, so
        // the sound becomes shorter rather than failing.
        if (got == OV_HOLE)
            continue;
        // Zero is the end of the stream. Other negative results stop the decoding too, and the
        // frames decoded so far are kept as the sound.
        if (got <= 0)
            break;
        // Chained streams that change their layout are not followed.
        const vorbis_info* now = ov_info(&vorbis, -1);
        if (now == nullptr || now->channels != channels)
            break;
        const uint64_t needed = (frames + (uint64_t)got) * (uint64_t)channels;
        // Keeps the buffer just under 2 GiB: at most 536870908 floats, or 268435454 stereo frames.
        // The test uses 64-bit arithmetic and comes before the allocation size is computed.
        if (needed > (uint64_t)0x7FFFFFF0 / sizeof(float))
        {
            KitFree(samples, "sound data");
            ov_clear(&vorbis);
            return FMOD_ERR_MEMORY;
        }
        if (needed > capacity)
        {
            // At least doubling the buffer keeps the number of copies low for long streams. With
            // room for 2048 samples and 2304 needed it grows to 4096; when a block needs more than
            // double, the exact need wins.
            const size_t grown = std::max<size_t>((size_t)needed, capacity * 2);
            // The result goes to a second pointer because a failed reallocation leaves the old
            // block allocated. Overwriting samples with null would lose the only pointer for
            // freeing it.
            float* bigger = static_cast<float*>(KitRealloc(samples, grown * sizeof(float), "sound data"));
            if (bigger == nullptr)
            {
                KitFree(samples, "sound data");
                ov_clear(&vorbis);
                return FMOD_ERR_MEMORY;
            }
            samples = bigger;
            capacity = grown;
        }
        // Turns the separate channel arrays into interleaved frames: for stereo, frame 10 lands at
        // indices 20 and 21.
        for (long f = 0; f < got; ++f)
            for (int c = 0; c < channels; ++c)
                samples[(frames + (uint64_t)f) * channels + c] = pcm[c][f];
        frames += (uint64_t)got;
    }
    ov_clear(&vorbis);
    // A stream without any audio still gets a buffer of one float, so a null pointer here can only
    // mean that memory ran out.
    if (samples == nullptr)
        samples = static_cast<float*>(KitAlloc(sizeof(float), "sound data"));
    return samples != nullptr ? FMOD_OK : FMOD_ERR_MEMORY;
}
} // namespace

namespace AudioKitDetail
{
// Returns 0 for anything that is not plain PCM. Callers use that both to refuse a format and to
// keep the byte count they divide by from being zero.
int BitsOf(FMOD_SOUND_FORMAT format)
{
    switch (format)
    {
    case FMOD_SOUND_FORMAT_PCM8: return 8;
    case FMOD_SOUND_FORMAT_PCM16: return 16;
    case FMOD_SOUND_FORMAT_PCM24: return 24;
    case FMOD_SOUND_FORMAT_PCM32:
    case FMOD_SOUND_FORMAT_PCMFLOAT: return 32;
    default: return 0;
    }
}

// One sample of the format as a float in [-1, 1].
float DecodeSample(const unsigned char* p, FMOD_SOUND_FORMAT format)
{
    // Reads little-endian data. Dividing by the size of the negative range puts the lowest value
    // exactly at -1 and the highest just below 1: for unsigned 8-bit data, 0 gives -1, 128 gives 0
    // and 255 gives about 0.992.
    switch (format)
    {
    case FMOD_SOUND_FORMAT_PCM8: return ((int)p[0] - 128) / 128.0f;
    case FMOD_SOUND_FORMAT_PCM16: return (int16_t)ReadLE16(p) / 32768.0f;
    case FMOD_SOUND_FORMAT_PCM24:
    {
        // The three bytes go into the top of the word, and the shift back down copies the sign
        // bit. Bytes FF FF FF become 0xFFFFFF00 and then -1; without the detour they would read as
        // 16777215.
        int32_t v = (int32_t)((uint32_t)p[0] << 8 | (uint32_t)p[1] << 16 | (uint32_t)p[2] << 24) >> 8;
        return v / 8388608.0f;
    }
    case FMOD_SOUND_FORMAT_PCM32: return (float)((int32_t)ReadLE32(p) / 2147483648.0);
    case FMOD_SOUND_FORMAT_PCMFLOAT:
    {
        float f;
        std::memcpy(&f, p, 4);
        // A NaN or infinity becomes silence so that it cannot spread through the mix. Finite
        // values are not clamped, so float data may lie outside -1 to 1.
        return std::isfinite(f) ? f : 0.0f;
    }
    default: return 0.0f;
    }
}

// Walks the RIFF chunks until the data chunk and fills the view. view.data points into the image,
// so the image must outlive the view. With headerOnly the data chunk may run past the end of the
// image, and view.bytes is then the length the header claims, not what is present.
FMOD_RESULT ParseWav(const unsigned char* image, uint64_t size, PcmView& view, bool headerOnly)
{
    if (size < 12 || std::memcmp(image, "RIFF", 4) != 0 || std::memcmp(image + 8, "WAVE", 4) != 0)
        return FMOD_ERR_FORMAT;
    uint64_t at = 12;
    bool haveFormat = false;
    while (at + 8 <= size)
    {
        const unsigned char* chunk = image + at;
        const uint64_t length = ReadLE32(chunk + 4);
        const uint64_t body = at + 8;
        const bool data = std::memcmp(chunk, "data", 4) == 0;
        // The loop condition guarantees body <= size, so the subtraction cannot wrap. Comparing
        // this way round also avoids adding an unchecked length to an offset.
        if (length > size - body && !(headerOnly && data))
            return FMOD_ERR_FILE_EOF;
        if (std::memcmp(chunk, "fmt ", 4) == 0)
        {
            if (length < 16)
                return FMOD_ERR_FORMAT;
            const unsigned char* f = image + body;
            const int tag = ReadLE16(f);
            view.channels = ReadLE16(f + 2);
            view.frequency = (int)ReadLE32(f + 4);
            const int bits = ReadLE16(f + 14);
            // A bit count that is not listed yields FMOD_SOUND_FORMAT_NONE rather than an error
            // here. createSound refuses it afterwards because BitsOf gives 0.
            if (tag == 1 || tag == 0xFFFE)
                view.format = bits == 8 ? FMOD_SOUND_FORMAT_PCM8 : bits == 16 ? FMOD_SOUND_FORMAT_PCM16
                            : bits == 24 ? FMOD_SOUND_FORMAT_PCM24 : bits == 32 ? FMOD_SOUND_FORMAT_PCM32
                                                                                : FMOD_SOUND_FORMAT_NONE;
            else if (tag == 3 && bits == 32)
                view.format = FMOD_SOUND_FORMAT_PCMFLOAT;
            else
                return FMOD_ERR_FORMAT;
            haveFormat = true;
        }
        else if (data)
        {
            // The fmt chunk has to come before the data, since the walk stops at the data chunk
            // and would leave the view without a format.
            if (!haveFormat)
                return FMOD_ERR_FORMAT;
            view.data = image + body;
            view.bytes = length;
            return FMOD_OK;
        }
        // Chunks are padded to an even length and the length field leaves out the pad byte: a body
        // at 20 with length 5 puts the next chunk at 26.
        at = body + length + (length & 1);
    }
    return FMOD_ERR_FILE_EOF;
}

// Handles the two ways AIFF samples differ from WAV ones, signed 8-bit values and big-endian
// order, and passes the rest to DecodeSample.
float DecodePcm(const unsigned char* p, const PcmView& view)
{
    // Tested before the byte order because little-endian AIFC also holds signed bytes. Here 0 is
    // silence, where unsigned 8-bit data has its silence at 128.
    if (view.format == FMOD_SOUND_FORMAT_PCM8 && view.signed8)
        return (int8_t)p[0] / 128.0f;
    if (!view.bigEndian)
        return DecodeSample(p, view.format);
    switch (view.format)
    {
    case FMOD_SOUND_FORMAT_PCM16: return (int16_t)(uint16_t)(p[0] << 8 | p[1]) / 32768.0f;
    case FMOD_SOUND_FORMAT_PCM24:
    {
        // The same sign extension as in DecodeSample, with the first byte as the most significant
        // one.
        const int32_t v = (int32_t)((uint32_t)p[0] << 24 | (uint32_t)p[1] << 16 | (uint32_t)p[2] << 8) >> 8;
        return v / 8388608.0f;
    }
    case FMOD_SOUND_FORMAT_PCM32:
    {
        const int32_t v = (int32_t)((uint32_t)p[0] << 24 | (uint32_t)p[1] << 16 | (uint32_t)p[2] << 8 | p[3]);
        return (float)(v / 2147483648.0);
    }
    default: return DecodeSample(p, view.format);
    }
}

namespace
{
uint32_t ReadBE32(const unsigned char* p)
{
    return (uint32_t)p[0] << 24 | (uint32_t)p[1] << 16 | (uint32_t)p[2] << 8 | (uint32_t)p[3];
}

// A chunk or compression name for a log line: unprintable bytes as '?'.
std::string FourCC(const unsigned char* p)
{
    std::string name(4, '?');
    for (int i = 0; i < 4; ++i)
        if (p[i] >= 0x20 && p[i] < 0x7F)
            name[i] = (char)p[i];
    return name;
}

// The 80-bit extended float of the COMM chunk (sign, 15-bit exponent, 64-bit mantissa with its
// integer bit) as a rate in whole hertz; 0 for a rate that is not a number, infinite, negative,
// below 1 Hz or above the kit's 1 MHz.
int ExtendedToRate(const unsigned char* p)
{
    // The mask drops the sign bit, which is tested separately. For 44100 Hz the bytes 40 0E AC 44
    // followed by zeros give exponent 16398, so power is 15; the mantissa 0xAC44 shifted up by 48
    // bits, times 2 to the power of 15 - 63, is 44100.
    const int exponent = (p[0] & 0x7F) << 8 | p[1];
    uint64_t mantissa = 0;
    for (int i = 0; i < 8; ++i)
        mantissa = mantissa << 8 | p[2 + i];
    if ((p[0] & 0x80) != 0 || exponent == 0x7FFF || mantissa == 0)
        return 0;
    // Past 2^21 the rate is far beyond the limit; ldexp is then never asked to overflow.
    const int power = exponent - 16383;
    if (power > 21 || power < -1)
        return 0;
    const double rate = std::ldexp((double)mantissa, power - 63);
    if (!std::isfinite(rate) || rate < 1.0 || rate > 1000000.0)
        return 0;
    // Fractional rates are rounded to the nearest hertz, so 22254.54 becomes 22255.
    return (int)std::lround(rate);
}
} // namespace

bool LooksLikeAiff(const unsigned char* bytes, uint64_t size)
{
    return size >= 12 && std::memcmp(bytes, "FORM", 4) == 0 &&
           (std::memcmp(bytes + 8, "AIFF", 4) == 0 || std::memcmp(bytes + 8, "AIFC", 4) == 0);
}

// Collects the COMM chunk (layout) and the SSND chunk (samples) in whichever order they come, then
// checks that one fits the other. With headerOnly, FMOD_ERR_FILE_EOF means that the bytes at hand
// end too early, while FMOD_ERR_FORMAT means that the data itself is refused. view.data points
// into the image.
FMOD_RESULT ParseAiff(const unsigned char* image, uint64_t size, PcmView& view, bool headerOnly)
{
    // A short start of a FORM file is reported as cut off rather than as a wrong format, which the
    // check below would return for it.
    if (size < 12 && size >= 4 && std::memcmp(image, "FORM", 4) == 0)
        return FMOD_ERR_FILE_EOF;
    if (!LooksLikeAiff(image, size))
        return FMOD_ERR_FORMAT;
    const bool aifc = std::memcmp(image + 8, "AIFC", 4) == 0;
    // The chunks end with the FORM, or sooner with the image.
    const uint64_t formEnd = 8 + (uint64_t)ReadBE32(image + 4);
    // The FORM length counts from byte 8, so bytes appended after the FORM are not taken for
    // chunks. A FORM length beyond the image is cut to the image.
    const uint64_t end = std::min(size, formEnd);
    bool haveCommon = false;
    uint64_t frames = 0;
    int channels = 0;
    int sampleBytes = 0;
    const unsigned char* ssnd = nullptr;
    uint64_t ssndLength = 0;
    uint64_t at = 12;
    while (at + 8 <= end && !(haveCommon && ssnd != nullptr))
    {
        const unsigned char* chunk = image + at;
        const uint64_t length = ReadBE32(chunk + 4);
        const uint64_t body = at + 8;
        const bool sound = std::memcmp(chunk, "SSND", 4) == 0;
        if (length > end - body)
        {
            // A stream's sound data is still to come; anything else must be in the image.
            if (headerOnly && sound && haveCommon && length >= 8 && end - body >= 8)
            {
                ssnd = image + body;
                ssndLength = length;
                break;
            }
            if (headerOnly)
                return FMOD_ERR_FILE_EOF;
            KitLog("AIFF: the '%s' chunk of %llu bytes runs past the end of the file (%llu bytes left)",
                   FourCC(chunk).c_str(), (unsigned long long)length, (unsigned long long)(end - body));
            return FMOD_ERR_FILE_EOF;
        }
        if (std::memcmp(chunk, "COMM", 4) == 0 && !haveCommon)
        {
            // COMM holds 2 bytes of channels, 4 of frames, 2 of bits and 10 of rate, together 18.
            // AIFC adds the 4-byte compression name, which makes 22.
            const uint64_t needed = aifc ? 22 : 18;
            if (length < needed)
            {
                KitLog("AIFF: the COMM chunk holds %llu bytes, fewer than %llu", (unsigned long long)length,
                       (unsigned long long)needed);
                return FMOD_ERR_FORMAT;
            }
            const unsigned char* c = image + body;
            // The fields are signed 16-bit numbers: 0xFFFF becomes -1 and is refused by the range
            // check, not read as 65535 channels.
            channels = (int16_t)(uint16_t)(c[0] << 8 | c[1]);
            frames = ReadBE32(c + 2);
            const int bits = (int16_t)(uint16_t)(c[6] << 8 | c[7]);
            if (channels < 1 || channels > 16)
            {
                KitLog("AIFF: %d channels (1 to 16 are played)", channels);
                return FMOD_ERR_FORMAT;
            }
            if (bits != 8 && bits != 16 && bits != 24 && bits != 32)
            {
                KitLog("AIFF: samples of %d bits (8, 16, 24 or 32 are played)", bits);
                return FMOD_ERR_FORMAT;
            }
            view.frequency = ExtendedToRate(c + 8);
            if (view.frequency == 0)
            {
                KitLog("AIFF: the sample rate is not a number of hertz from 1 to 1000000");
                return FMOD_ERR_FORMAT;
            }
            view.bigEndian = true;
            if (aifc)
            {
                // 'sowt' data is uncompressed like 'NONE' but little-endian. Only the byte order
                // changes; 8-bit samples stay signed.
                if (std::memcmp(c + 18, "sowt", 4) == 0)
                    view.bigEndian = false;
                else if (std::memcmp(c + 18, "NONE", 4) != 0)
                {
                    KitLog("AIFC: compression '%s' is not supported (only 'NONE' and 'sowt')", FourCC(c + 18).c_str());
                    return FMOD_ERR_FORMAT;
                }
            }
            view.channels = channels;
            view.signed8 = true;
            view.format = bits == 8 ? FMOD_SOUND_FORMAT_PCM8 : bits == 16 ? FMOD_SOUND_FORMAT_PCM16
                        : bits == 24 ? FMOD_SOUND_FORMAT_PCM24 : FMOD_SOUND_FORMAT_PCM32;
            sampleBytes = bits / 8;
            haveCommon = true;
        }
        else if (sound && ssnd == nullptr)
        {
            ssnd = image + body;
            ssndLength = length;
        }
        // As in WAV, an odd chunk is followed by a pad byte that its length does not count.
        at = body + length + (length & 1);
    }
    if (!haveCommon || ssnd == nullptr)
    {
        if (headerOnly)
            return FMOD_ERR_FILE_EOF;
        KitLog("AIFF: no %s chunk", haveCommon ? "SSND" : "COMM");
        return FMOD_ERR_FORMAT;
    }
    if (ssndLength < 8)
    {
        KitLog("AIFF: the SSND chunk holds %llu bytes, fewer than its 8-byte header", (unsigned long long)ssndLength);
        return FMOD_ERR_FORMAT;
    }
    const uint64_t offset = ReadBE32(ssnd);
    // The length was checked to be at least 8 just above, so the subtraction cannot wrap. The
    // offset counts from behind the 8-byte SSND header.
    if (offset > ssndLength - 8)
    {
        KitLog("AIFF: the SSND data offset %llu lies past its chunk of %llu bytes", (unsigned long long)offset,
               (unsigned long long)ssndLength);
        return FMOD_ERR_FORMAT;
    }
    const uint64_t held = ssndLength - 8 - offset;
    // With 32-bit frame counts, 16 channels and 4 bytes at most, the product stays far inside 64
    // bits. A chunk of 1008 bytes with offset 0 holds 1000, enough for 250 frames of 16-bit
    // stereo; 251 frames would need 1004 and are refused.
    const uint64_t needed = frames * (uint64_t)channels * (uint64_t)sampleBytes;
    if (needed > held)
    {
        KitLog("AIFF: %llu frames need %llu bytes of sound data, the SSND chunk holds %llu",
               (unsigned long long)frames, (unsigned long long)needed, (unsigned long long)held);
        return FMOD_ERR_FORMAT;
    }
    view.data = ssnd + 8 + offset;
    // Takes the size from the frame count, not from the chunk, so bytes after the last frame are
    // not played as sound.
    view.bytes = needed;
    return FMOD_OK;
}
} // namespace AudioKitDetail

// Claims the lowest free slot and returns FMOD_ERR_MEMORY when all are taken. The mutex is held
// from the search to the store, so two threads cannot claim the same slot.
FMOD_RESULT FMOD_System_Create(FMOD::System** system)
{
    if (system == nullptr)
        return FMOD_ERR_INVALID_PARAM;
    *system = nullptr;
    std::lock_guard<std::mutex> lock(s_SystemsMutex);
    for (int slot = 0; slot < kMaxSystems; ++slot)
    {
        if (s_Systems[slot].load() != nullptr)
            continue;
        System* created = new System();
        created->m_Impl = new System::Impl();
        created->m_Impl->owner = created;
        created->m_Impl->slot = slot;
        // Stored last: SystemInSlot may read the entry at once without a lock, so owner and slot
        // have to be set by then.
        s_Systems[slot] = created->m_Impl;
        *system = created;
        return FMOD_OK;
    }
    return FMOD_ERR_MEMORY;
}

// Closes first, then takes the system out of the table, and only then deletes it, so the table
// holds no pointer to a deleted Impl. The object deletes itself, and the caller's pointer is
// invalid afterwards.
FMOD_RESULT System::release()
{
    close();
    {
        std::lock_guard<std::mutex> lock(s_SystemsMutex);
        s_Systems[m_Impl->slot] = nullptr;
    }
    delete m_Impl;
    delete this;
    return FMOD_OK;
}

FMOD_RESULT System::setOutput(FMOD_OUTPUTTYPE output)
{
    KitLock lock(m_Impl->mutex);
    if (m_Impl->initialised)
        return FMOD_ERR_INITIALIZED;
    if (output < FMOD_OUTPUTTYPE_AUTODETECT || output > FMOD_OUTPUTTYPE_MEMORY_NRT || output == FMOD_OUTPUTTYPE_UNKNOWN)
        return FMOD_ERR_INVALID_PARAM;
    m_Impl->output = output;
    return FMOD_OK;
}

// Before init() this is the requested output. While initialised it is the one really opened, so a
// request for autodetect reads back as the device output it was resolved to.
FMOD_RESULT System::getOutput(FMOD_OUTPUTTYPE* output)
{
    KitLock lock(m_Impl->mutex);
    if (output == nullptr)
        return FMOD_ERR_INVALID_PARAM;
    *output = m_Impl->initialised ? m_Impl->openedOutput : m_Impl->output;
    return FMOD_OK;
}

FMOD_RESULT System::getNumDrivers(int* numDrivers)
{
    KitLock lock(m_Impl->mutex);
    if (numDrivers == nullptr)
        return FMOD_ERR_INVALID_PARAM;
    // The outputs of the kit itself have one driver; autodetect reports the machine's devices.
    *numDrivers = m_Impl->output == FMOD_OUTPUTTYPE_AUTODETECT ? std::max(0, CurrentSetup().driverCount) : 1;
    return FMOD_OK;
}

FMOD_RESULT System::getDriver(int* driver)
{
    KitLock lock(m_Impl->mutex);
    if (driver == nullptr)
        return FMOD_ERR_INVALID_PARAM;
    *driver = m_Impl->driver;
    return FMOD_OK;
}

FMOD_RESULT System::setDriver(int driver)
{
    KitLock lock(m_Impl->mutex);
    int count = 0;
    getNumDrivers(&count);
    // Driver 0 is accepted even when no device is present, because the count is raised to at least
    // 1. -1 is accepted too and stored as 0.
    if (driver < -1 || driver >= std::max(count, 1))
        return FMOD_ERR_INVALID_PARAM;
    // On a running system the change depends on what the current setup says about switching; its
    // error is returned and the old driver stays.
    if (m_Impl->initialised && CurrentSetup().switchResult != FMOD_OK)
        return CurrentSetup().switchResult;
    m_Impl->driver = std::max(driver, 0);
    return FMOD_OK;
}

FMOD_RESULT System::getDriverCaps(int id, FMOD_CAPS* caps, int* minFrequency, int* maxFrequency,
                                  FMOD_SPEAKERMODE* controlPanelSpeakerMode)
{
    KitLock lock(m_Impl->mutex);
    int count = 0;
    getNumDrivers(&count);
    if (id < 0 || id >= std::max(count, 1))
        return FMOD_ERR_INVALID_PARAM;
    // One copy serves the whole call, so the caps and the speaker mode come from the same setup.
    const FMOD_DEVICESETUP setup = CurrentSetup();
    const bool device = m_Impl->output == FMOD_OUTPUTTYPE_AUTODETECT;
    if (caps != nullptr)
        *caps = device ? setup.caps : 0;
    if (minFrequency != nullptr)
        *minFrequency = 8000;
    if (maxFrequency != nullptr)
        *maxFrequency = 192000;
    if (controlPanelSpeakerMode != nullptr)
        *controlPanelSpeakerMode = device ? setup.controlPanelSpeakerMode : FMOD_SPEAKERMODE_STEREO;
    return FMOD_OK;
}

FMOD_RESULT System::setSpeakerMode(FMOD_SPEAKERMODE mode)
{
    KitLock lock(m_Impl->mutex);
    if (m_Impl->initialised)
        return FMOD_ERR_INITIALIZED;
    if (mode < FMOD_SPEAKERMODE_RAW || mode >= FMOD_SPEAKERMODE_MAX)
        return FMOD_ERR_INVALID_PARAM;
    // refusedSpeakerModes holds one bit per mode, at the position of the mode's enum value. It is
    // consulted only for autodetect, as the kit's own outputs do not depend on the machine's
    // device.
    if (m_Impl->output == FMOD_OUTPUTTYPE_AUTODETECT && (CurrentSetup().refusedSpeakerModes & (1u << mode)) != 0)
        return FMOD_ERR_INVALID_SPEAKER;
    m_Impl->speakerMode = mode;
    return FMOD_OK;
}

FMOD_RESULT System::getSpeakerMode(FMOD_SPEAKERMODE* mode)
{
    KitLock lock(m_Impl->mutex);
    if (mode == nullptr)
        return FMOD_ERR_INVALID_PARAM;
    *mode = m_Impl->speakerMode;
    return FMOD_OK;
}

// The unnamed format and resampling arguments are ignored. A channel count of 0 keeps the earlier
// value, and the output count matters only in the raw speaker mode, because other modes fix their
// own.
FMOD_RESULT System::setSoftwareFormat(int sampleRate, FMOD_SOUND_FORMAT, int numOutputChannels, int maxInputChannels, int)
{
    KitLock lock(m_Impl->mutex);
    if (m_Impl->initialised)
        return FMOD_ERR_INITIALIZED;
    if (sampleRate < 8000 || sampleRate > 192000 || numOutputChannels < 0 || numOutputChannels > 16 ||
        maxInputChannels < 0 || maxInputChannels > 16)
        return FMOD_ERR_INVALID_PARAM;
    m_Impl->sampleRate = sampleRate;
    if (numOutputChannels > 0)
        m_Impl->rawOutputChannels = numOutputChannels;
    if (maxInputChannels > 0)
        m_Impl->maxInputChannels = maxInputChannels;
    return FMOD_OK;
}

FMOD_RESULT System::getSoftwareFormat(int* sampleRate, FMOD_SOUND_FORMAT* format, int* numOutputChannels,
                                      int* maxInputChannels, int* resampleMethod, int* bits)
{
    KitLock lock(m_Impl->mutex);
    // The opened rate wins, then the requested one, then the rate of the current setup. The answer
    // can therefore change at init().
    const int rate = m_Impl->initialised ? m_Impl->rate
                     : m_Impl->sampleRate > 0 ? m_Impl->sampleRate : CurrentSetup().sampleRate;
    if (sampleRate != nullptr)
        *sampleRate = rate;
    if (format != nullptr)
        *format = FMOD_SOUND_FORMAT_PCMFLOAT;
    if (numOutputChannels != nullptr)
        *numOutputChannels = m_Impl->speakerMode == FMOD_SPEAKERMODE_RAW ? m_Impl->rawOutputChannels
                                                                         : FMOD_SpeakerModeChannels(m_Impl->speakerMode);
    if (maxInputChannels != nullptr)
        *maxInputChannels = m_Impl->maxInputChannels;
    if (resampleMethod != nullptr)
        *resampleMethod = 1; // linear
    if (bits != nullptr)
        *bits = 32;
    return FMOD_OK;
}

FMOD_RESULT System::setDSPBufferSize(unsigned int bufferLength, int numBuffers)
{
    KitLock lock(m_Impl->mutex);
    if (m_Impl->initialised)
        return FMOD_ERR_INITIALIZED;
    if (bufferLength < 16 || bufferLength > 16384 || numBuffers < 2 || numBuffers > 16)
        return FMOD_ERR_INVALID_PARAM;
    m_Impl->bufferLength = bufferLength;
    m_Impl->numBuffers = numBuffers;
    return FMOD_OK;
}

FMOD_RESULT System::getDSPBufferSize(unsigned int* bufferLength, int* numBuffers)
{
    KitLock lock(m_Impl->mutex);
    if (bufferLength != nullptr)
        *bufferLength = m_Impl->bufferLength;
    if (numBuffers != nullptr)
        *numBuffers = m_Impl->numBuffers;
    return FMOD_OK;
}

FMOD_RESULT System::setStreamBufferSize(unsigned int fileBufferSize, FMOD_TIMEUNIT unit)
{
    KitLock lock(m_Impl->mutex);
    if (fileBufferSize == 0 || (unit != FMOD_TIMEUNIT_MS && unit != FMOD_TIMEUNIT_PCM &&
                                unit != FMOD_TIMEUNIT_PCMBYTES && unit != FMOD_TIMEUNIT_RAWBYTES))
        return FMOD_ERR_INVALID_PARAM;
    m_Impl->streamBufferSize = fileBufferSize;
    m_Impl->streamBufferUnit = unit;
    return FMOD_OK;
}

FMOD_RESULT System::getStreamBufferSize(unsigned int* fileBufferSize, FMOD_TIMEUNIT* unit)
{
    KitLock lock(m_Impl->mutex);
    if (fileBufferSize != nullptr)
        *fileBufferSize = m_Impl->streamBufferSize;
    if (unit != nullptr)
        *unit = m_Impl->streamBufferUnit;
    return FMOD_OK;
}

FMOD_RESULT System::setCallback(FMOD_SYSTEM_CALLBACK callback)
{
    KitLock lock(m_Impl->mutex);
    m_Impl->callback = callback;
    return FMOD_OK;
}

FMOD_RESULT System::set3DRolloffCallback(FMOD_3D_ROLLOFFCALLBACK callback)
{
    KitLock lock(m_Impl->mutex);
    m_Impl->rolloff = callback;
    return FMOD_OK;
}

FMOD_RESULT System::setOutputFileName(const char* path)
{
    KitLock lock(m_Impl->mutex);
    if (path == nullptr || *path == 0)
        return FMOD_ERR_INVALID_PARAM;
    m_Impl->outputFile = path;
    return FMOD_OK;
}

// Runs in two steps, InitLocked under the lock and the start of the device after it. The flags and
// the driver data are ignored.
FMOD_RESULT System::init(int maxChannels, FMOD_INITFLAGS, void*)
{
    // The device starts pulling only after the lock is let go: its thread takes the device's lock
    // and then ours, so starting it under ours could deadlock.
    const FMOD_RESULT result = InitLocked(maxChannels);
    if (result == FMOD_OK && m_Impl->deviceOpen)
        if (const FMOD_OUTPUTDRIVER* driver = OutputDriver())
            driver->start();
    return result;
}

// Resolves the output and rate, then builds the voices, the master group, the stream thread and
// the output. The early checks leave the state untouched apart from returning an error; failures
// after initialised is set are undone through close().
FMOD_RESULT System::InitLocked(int maxChannels)
{
    KitLock lock(m_Impl->mutex);
    if (m_Impl->initialised)
        return FMOD_ERR_INITIALIZED;
    // A voice index has to fit the 12 bits that FindVoice reads from a handle, so the count stays
    // at 4095 or less.
    if (maxChannels < 0 || maxChannels > 4095)
        return FMOD_ERR_INVALID_PARAM;
    const FMOD_DEVICESETUP setup = CurrentSetup();
    FMOD_OUTPUTTYPE output = m_Impl->output;
    if (output == FMOD_OUTPUTTYPE_AUTODETECT)
    {
        if (setup.driverCount <= 0)
            return FMOD_ERR_OUTPUT_INIT;
        output = setup.deviceOutput;
    }
    m_Impl->openedOutput = output;
    m_Impl->rate = m_Impl->sampleRate > 0 ? m_Impl->sampleRate : std::max(8000, setup.sampleRate);
    // Called just for the output channel count, which it derives from the speaker mode; the other
    // results are skipped with null.
    getSoftwareFormat(nullptr, nullptr, &m_Impl->outputChannels, nullptr, nullptr, nullptr);
    m_Impl->voices.assign((size_t)maxChannels, Voice());
    m_Impl->clock = 0;
    m_Impl->master = new GroupState();
    m_Impl->master->system = m_Impl;
    m_Impl->master->name = "FMOD master group";
    m_Impl->groups.push_back(m_Impl->master);
    // Set before the output starts because close() returns early on a system that is not
    // initialised. The failure paths below would otherwise leave the master group and the voices
    // behind.
    m_Impl->initialised = true;
    // The non-real-time outputs decode their streams before each block they mix. The stream
    // thread starts first: a device opened plays silence until it is started.
    if (output != FMOD_OUTPUTTYPE_NOSOUND_NRT && output != FMOD_OUTPUTTYPE_WAVWRITER_NRT && output != FMOD_OUTPUTTYPE_MEMORY_NRT)
        m_Impl->StartStreamThread();
    m_Impl->StartOutput();
    // StartOutput is judged by the state it leaves: an open device here, an open file for the WAV
    // writers below.
    if (m_Impl->openedOutput == FMOD_OUTPUTTYPE_DEVICE && !m_Impl->deviceOpen)
    {
        close();
        return FMOD_ERR_OUTPUT_INIT;
    }
    if (m_Impl->openedOutput == FMOD_OUTPUTTYPE_WAVWRITER || m_Impl->openedOutput == FMOD_OUTPUTTYPE_WAVWRITER_NRT)
    {
        if (m_Impl->wavFile == nullptr)
        {
            close();
            return FMOD_ERR_OUTPUT_INIT;
        }
    }
    return FMOD_OK;
}

// Stops the output and the stream thread, then frees everything under the lock. Sounds, units,
// reverbs and groups handed out earlier are deleted, so pointers to them become invalid. Settings
// such as the output type are not reset here.
FMOD_RESULT System::close()
{
    m_Impl->StopOutput();
    // Before the kit's lock: a stream's read callback may be calling back into the kit.
    m_Impl->StopStreamThread();
    KitLock lock(m_Impl->mutex);
    // A system that was never initialised, or is already closed, is no error. release() relies on
    // this and closes without asking.
    if (!m_Impl->initialised)
        return FMOD_OK;
    // Voices end first because they still point at sounds, units and groups, which are deleted
    // below.
    for (Voice& voice : m_Impl->voices)
        if (voice.active)
            m_Impl->EndVoice(voice);
    for (System::Impl::Recording& recording : m_Impl->recordings)
        recording = System::Impl::Recording();
    for (SoundState* sound : m_Impl->sounds)
    {
        FreeSoundData(*m_Impl, *sound);
        delete sound;
    }
    m_Impl->sounds.clear();
    for (DSPState* dsp : m_Impl->dsps)
        delete dsp;
    m_Impl->dsps.clear();
    for (ReverbState* reverb : m_Impl->reverbs)
        delete reverb;
    m_Impl->reverbs.clear();
    m_Impl->reverbDriver = nullptr;
    m_Impl->reverbUnit.reset();
    // The master group is in this list as well, so it is deleted here and its own pointer is
    // merely cleared.
    for (GroupState* group : m_Impl->groups)
        delete group;
    m_Impl->groups.clear();
    m_Impl->master = nullptr;
    m_Impl->memoryOutput.clear();
    m_Impl->initialised = false;
    return FMOD_OK;
}

// Does no mixing or upkeep; it only reports whether the system is initialised.
FMOD_RESULT System::update()
{
    KitLock lock(m_Impl->mutex);
    if (!m_Impl->initialised)
        return FMOD_ERR_UNINITIALIZED;
    return FMOD_OK;
}

// No load is measured: each value asked for is reported as 0.
FMOD_RESULT System::getCPUUsage(float* dsp, float* stream, float* geometry, float* update, float* total)
{
    for (float* value : {dsp, stream, geometry, update, total})
        if (value != nullptr)
            *value = 0.0f;
    return FMOD_OK;
}

// Counts active voices, and paused ones are among them, since pausing does not clear active.
FMOD_RESULT System::getChannelsPlaying(int* channels)
{
    KitLock lock(m_Impl->mutex);
    if (channels == nullptr)
        return FMOD_ERR_INVALID_PARAM;
    *channels = (int)std::count_if(m_Impl->voices.begin(), m_Impl->voices.end(), [](const Voice& v) { return v.active; });
    return FMOD_OK;
}

FMOD_RESULT System::set3DSettings(float dopplerScale, float distanceFactor, float rolloffScale)
{
    KitLock lock(m_Impl->mutex);
    // Tested before the ranges because comparisons with NaN are false, so a NaN would pass the
    // checks below. The distance factor must be above 0, while the two scales may be 0.
    if (!std::isfinite(dopplerScale) || !std::isfinite(distanceFactor) || !std::isfinite(rolloffScale))
        return FMOD_ERR_INVALID_FLOAT;
    if (dopplerScale < 0.0f || distanceFactor <= 0.0f || rolloffScale < 0.0f)
        return FMOD_ERR_INVALID_PARAM;
    m_Impl->dopplerScale = dopplerScale;
    m_Impl->distanceFactor = distanceFactor;
    m_Impl->rolloffScale = rolloffScale;
    return FMOD_OK;
}

FMOD_RESULT System::get3DSettings(float* dopplerScale, float* distanceFactor, float* rolloffScale)
{
    KitLock lock(m_Impl->mutex);
    if (dopplerScale != nullptr)
        *dopplerScale = m_Impl->dopplerScale;
    if (distanceFactor != nullptr)
        *distanceFactor = m_Impl->distanceFactor;
    if (rolloffScale != nullptr)
        *rolloffScale = m_Impl->rolloffScale;
    return FMOD_OK;
}

// All four vectors are checked before the first is stored, so a refused call changes nothing. Null
// leaves that attribute as it was, and listener 0 is the only one accepted.
FMOD_RESULT System::set3DListenerAttributes(int listener, const FMOD_VECTOR* position, const FMOD_VECTOR* velocity,
                                            const FMOD_VECTOR* forward, const FMOD_VECTOR* up)
{
    KitLock lock(m_Impl->mutex);
    if (listener != 0)
        return FMOD_ERR_INVALID_PARAM;
    // A non-finite vector keeps the old value: one bad frame must not turn the mix into NaN.
    if (!IsFiniteVector(position) || !IsFiniteVector(velocity) || !IsFiniteVector(forward) || !IsFiniteVector(up))
        return FMOD_ERR_INVALID_FLOAT;
    if (position != nullptr)
        m_Impl->listenerPosition = *position;
    if (velocity != nullptr)
        m_Impl->listenerVelocity = *velocity;
    if (forward != nullptr)
        m_Impl->listenerForward = *forward;
    if (up != nullptr)
        m_Impl->listenerUp = *up;
    return FMOD_OK;
}

FMOD_RESULT System::get3DListenerAttributes(int listener, FMOD_VECTOR* position, FMOD_VECTOR* velocity,
                                            FMOD_VECTOR* forward, FMOD_VECTOR* up)
{
    KitLock lock(m_Impl->mutex);
    if (listener != 0)
        return FMOD_ERR_INVALID_PARAM;
    if (position != nullptr)
        *position = m_Impl->listenerPosition;
    if (velocity != nullptr)
        *velocity = m_Impl->listenerVelocity;
    if (forward != nullptr)
        *forward = m_Impl->listenerForward;
    if (up != nullptr)
        *up = m_Impl->listenerUp;
    return FMOD_OK;
}

// After close() this writes null and returns FMOD_ERR_UNINITIALIZED, because close() clears the
// master pointer.
FMOD_RESULT System::getMasterChannelGroup(ChannelGroup** group)
{
    KitLock lock(m_Impl->mutex);
    if (group == nullptr)
        return FMOD_ERR_INVALID_PARAM;
    *group = m_Impl->master;
    return m_Impl->initialised ? FMOD_OK : FMOD_ERR_UNINITIALIZED;
}

FMOD_RESULT System::createChannelGroup(const char* name, ChannelGroup** group)
{
    KitLock lock(m_Impl->mutex);
    if (group == nullptr)
        return FMOD_ERR_INVALID_PARAM;
    *group = nullptr;
    if (!m_Impl->initialised)
        return FMOD_ERR_UNINITIALIZED;
    GroupState* created = new GroupState();
    created->system = m_Impl;
    created->name = name != nullptr ? name : "";
    // New groups hang under the master until added elsewhere.
    created->parent = m_Impl->master;
    // The group is entered twice: in the master's children for the mixing tree, and in the flat
    // list from which close() deletes it.
    m_Impl->master->children.push_back(created);
    m_Impl->groups.push_back(created);
    *group = created;
    return FMOD_OK;
}

// Picks the source in this order: a user-defined format, a memory image, a file behind user
// callbacks, a named file. A named file is turned into a callback file and a callback file into a
// memory image, each by calling this method again. Streams and compressed formats return from
// their own branches; plain PCM fills the view and is converted at the end.
FMOD_RESULT System::createSound(const char* nameOrData, FMOD_MODE mode, FMOD_CREATESOUNDEXINFO* info, Sound** sound)
{
    if (sound == nullptr)
        return FMOD_ERR_INVALID_PARAM;
    *sound = nullptr;
    KitLock lock(m_Impl->mutex);
    if (!m_Impl->initialised)
        return FMOD_ERR_UNINITIALIZED;
    PcmView view;
    FMOD_SOUND_TYPE type = FMOD_SOUND_TYPE_RAW;
    uint64_t userFrames = 0;
    if ((mode & FMOD_OPENUSER) != 0)
    {
        if (info == nullptr || info->numchannels < 1 || info->numchannels > 16 || info->defaultfrequency <= 0 ||
            BitsOf(info->format) == 0)
            return FMOD_ERR_INVALID_PARAM;
        view.channels = info->numchannels;
        view.frequency = info->defaultfrequency;
        view.format = info->format;
        // The length is in bytes: 176400 bytes of 16-bit stereo are 44100 frames. The checks above
        // keep the divisor from being 0.
        userFrames = info->length / ((uint64_t)info->numchannels * (BitsOf(info->format) / 8));
        // With the stream flag the callback supplies samples while playing. Without it, the code
        // at the end of this method reads all the frames at once.
        if (info->pcmreadcallback != nullptr && (mode & FMOD_CREATESTREAM) != 0)
        {
            SoundState* created = nullptr;
            const FMOD_RESULT result = CreateCallbackStreamSound(*m_Impl, *info, userFrames, mode, created);
            if (result != FMOD_OK)
                return result;
            ListStream(created, sound);
            return FMOD_OK;
        }
    }
    else if ((mode & (FMOD_OPENMEMORY | FMOD_OPENMEMORY_POINT)) != 0)
    {
        if (nameOrData == nullptr || info == nullptr)
            return FMOD_ERR_INVALID_PARAM;
        const unsigned char* bytes = reinterpret_cast<const unsigned char*>(nameOrData) + info->fileoffset;
        if (info->fileoffset > info->length)
            return FMOD_ERR_FILE_EOF;
        // The offset was just checked against the length, so this cannot wrap.
        const uint64_t size = info->length - info->fileoffset;
        if ((mode & (FMOD_CREATESTREAM | FMOD_OPENRAW)) == FMOD_CREATESTREAM)
        {
            const FMOD_RESULT streamed = MakeStream(bytes, size, nullptr, info, mode, sound);
            // FMOD_ERR_UNSUPPORTED means that the data cannot be streamed, and the sound is then
            // decoded whole below. Success and other errors are final.
            if (streamed != FMOD_ERR_UNSUPPORTED)
                return streamed;
        }
        if ((mode & FMOD_OPENRAW) != 0)
        {
            if (info->numchannels < 1 || info->numchannels > 16 || info->defaultfrequency <= 0 || BitsOf(info->format) == 0)
                return FMOD_ERR_INVALID_PARAM;
            view.data = bytes;
            view.bytes = size;
            view.channels = info->numchannels;
            view.frequency = info->defaultfrequency;
            view.format = info->format;
        }
        else if (size >= 4 && std::memcmp(bytes, "OggS", 4) == 0)
        {
            float* samples = nullptr;
            uint64_t frames = 0;
            int channels = 0, frequency = 0;
            const FMOD_RESULT decoded = DecodeVorbis(bytes, size, samples, frames, channels, frequency);
            if (decoded != FMOD_OK)
                return decoded;
            // The sound reports 16-bit PCM as its format although its data is held as floats, as
            // with the MPEG and tracker sounds below.
            SoundState* created = NewSoundState(m_Impl, frames, channels, (float)frequency, FMOD_SOUND_FORMAT_PCM16,
                                                FMOD_SOUND_TYPE_OGGVORBIS, mode);
            created->data = samples;
            m_Impl->sounds.push_back(created);
            *sound = created;
            return FMOD_OK;
        }
        else if (LooksLikeAiff(bytes, size))
        {
            const FMOD_RESULT parsed = ParseAiff(bytes, size, view, false);
            if (parsed != FMOD_OK)
                return parsed;
            type = FMOD_SOUND_TYPE_AIFF;
        }
        else if (size >= 4 && std::memcmp(bytes, "RIFF", 4) != 0 &&
                 (IsTrackerType(info->suggestedsoundtype) || info->suggestedsoundtype == FMOD_SOUND_TYPE_MPEG ||
                  LooksLikeTracker(bytes, size) || LooksLikeMpeg(bytes, size)))
        {
            PcmBuffer pcm;
            // Starts as the mixer's rate, which is the rate DecodeTracker is given. Just
            // DecodeMpeg receives the variable itself, since an MPEG file has a rate of its own.
            int frequency = m_Impl->rate;
            const bool tracker = IsTrackerType(info->suggestedsoundtype) || LooksLikeTracker(bytes, size);
            const FMOD_RESULT decoded = tracker ? DecodeTracker(bytes, size, m_Impl->rate, pcm)
                                                : DecodeMpeg(bytes, size, pcm, frequency);
            if (decoded != FMOD_OK)
                return decoded;
            // A tracker file recognised by its content alone is reported as MOD; a suggested
            // tracker type is kept as given.
            const FMOD_SOUND_TYPE decodedType =
                tracker ? (IsTrackerType(info->suggestedsoundtype) ? info->suggestedsoundtype : FMOD_SOUND_TYPE_MOD)
                        : FMOD_SOUND_TYPE_MPEG;
            SoundState* created = NewSoundState(m_Impl, pcm.frames, pcm.channels, (float)frequency,
                                                FMOD_SOUND_FORMAT_PCM16, decodedType, mode);
            // The sound keeps the decoder's buffer itself, without a copy.
            created->data = pcm.data;
            m_Impl->sounds.push_back(created);
            *sound = created;
            return FMOD_OK;
        }
        else
        {
            // WAV comes last, so data that no other test recognised ends with ParseWav's format
            // error.
            const FMOD_RESULT parsed = ParseWav(bytes, size, view, false);
            if (parsed != FMOD_OK)
                return parsed;
            type = FMOD_SOUND_TYPE_WAV;
        }
    }
    else if (nameOrData != nullptr && info != nullptr && info->useropen != nullptr && info->userread != nullptr)
    {
        if ((mode & FMOD_CREATESTREAM) != 0)
        {
            const FMOD_RESULT streamed = MakeStream(nullptr, 0, nameOrData, info, mode, sound);
            if (streamed != FMOD_ERR_UNSUPPORTED)
                return streamed;
        }
        std::vector<unsigned char> file;
        const FMOD_RESULT read = ReadUserFile(nameOrData, *info, file);
        if (read != FMOD_OK)
            return read;
        // ReadUserFile has already applied the offset and the length, so the copy describes the
        // bytes as read. Keeping the old offset would skip the start a second time.
        FMOD_CREATESOUNDEXINFO memory = *info;
        memory.length = (unsigned)file.size();
        memory.fileoffset = 0;
        memory.useropen = nullptr;
        memory.userread = nullptr;
        return createSound(reinterpret_cast<const char*>(file.data()), (mode & ~(FMOD_MODE)FMOD_OPENUSER) | FMOD_OPENMEMORY,
                           &memory, sound);
    }
    else if (nameOrData != nullptr && (info == nullptr || info->useropen == nullptr))
    {
        // A named file: the range of it the creation info gives, read as a user file.
        NamedFileRange range{};
        // range is a local that lives until the nested createSound returns.
        FMOD_CREATESOUNDEXINFO file = NamedFileInfo(info, range);
        return createSound(nameOrData, mode, &file, sound);
    }
    else
        return FMOD_ERR_FILE_NOTFOUND;
    // The common check for user, raw, WAV and AIFF sounds. It also catches WAV bit counts that the
    // parser let through without a format, and it keeps frameBytes above 0.
    if (view.channels < 1 || view.channels > 16 || view.frequency <= 0 || view.frequency > 1000000 ||
        BitsOf(view.format) == 0)
        return FMOD_ERR_FORMAT;
    const uint64_t frameBytes = (uint64_t)view.channels * (BitsOf(view.format) / 8);
    // An incomplete last frame is dropped: 1003 bytes with 4-byte frames give 250 frames.
    const uint64_t frames = view.data != nullptr ? view.bytes / frameBytes : userFrames;
    if (frames * view.channels > (uint64_t)0x7FFFFFF0 / sizeof(float))
        return FMOD_ERR_MEMORY;
    SoundState* created = NewSoundState(m_Impl, frames, view.channels, (float)view.frequency, view.format, type, mode);
    const size_t count = (size_t)(frames * view.channels);
    // An empty sound still gets room for one float, so null can only mean that the allocation
    // failed.
    created->data = static_cast<float*>(KitAlloc(std::max<size_t>(count, 1) * sizeof(float), "sound data"));
    if (created->data == nullptr)
    {
        delete created;
        return FMOD_ERR_MEMORY;
    }
    const int sampleBytes = BitsOf(view.format) / 8;
    // A user sound has no view data and starts as silence, so frames its callback does not fill
    // are silent.
    for (size_t i = 0; i < count; ++i)
        created->data[i] = view.data != nullptr ? DecodePcm(view.data + i * sampleBytes, view) : 0.0f;
    if ((mode & FMOD_OPENUSER) != 0)
    {
        created->userData = info->userdata;
        if (info->pcmreadcallback != nullptr)
        {
            created->type = FMOD_SOUND_TYPE_USER;
            // A user sample reads all its frames now.
            std::vector<unsigned char> scratch;
            ReadUserSamples(*created, info->pcmreadcallback, view.format, view.channels, created->data, frames,
                            scratch);
        }
    }
    m_Impl->sounds.push_back(created);
    *sound = created;
    return FMOD_OK;
}

// Takes either a memory image or a name, the other being null. An FMOD_ERR_UNSUPPORTED from
// CreateStreamSound is passed up unchanged because createSound uses it as its cue to decode the
// whole file instead.
FMOD_RESULT System::MakeStream(const unsigned char* memory, uint64_t size, const char* name,
                               const FMOD_CREATESOUNDEXINFO* info, FMOD_MODE mode, Sound** sound)
{
    SoundState* created = nullptr;
    const FMOD_RESULT result = CreateStreamSound(*m_Impl, memory, size, name, info, mode, created);
    if (result != FMOD_OK)
        return result;
    ListStream(created, sound);
    return FMOD_OK;
}

// Expects the kit's lock to be held, as createSound does. The stream list has its own mutex, taken
// after the kit's; the wake-up comes once it is let go, so the woken thread need not wait for it.
void System::ListStream(AudioKitDetail::SoundState* created, Sound** sound)
{
    m_Impl->sounds.push_back(created);
    {
        std::lock_guard<std::mutex> lock(m_Impl->streamsMutex);
        m_Impl->streams.push_back(created->stream);
    }
    m_Impl->streamsWake.notify_all();
    *sound = created;
}

FMOD_RESULT System::createDSP(const FMOD_DSP_DESCRIPTION* description, DSP** dsp)
{
    if (dsp == nullptr || description == nullptr)
        return FMOD_ERR_INVALID_PARAM;
    *dsp = nullptr;
    KitLock lock(m_Impl->mutex);
    if (!m_Impl->initialised)
        return FMOD_ERR_UNINITIALIZED;
    // A unit always processes the channel count of the mix it sits in.
    if (description->channels < 0 || description->channels > 16)
        return FMOD_ERR_DSP_FORMAT;
    DSPState* created = new DSPState();
    created->system = m_Impl;
    // The description is copied, so the caller's struct may go away after the call. state.instance
    // points back to the unit, so code that is handed the state can find it.
    created->description = *description;
    created->state.instance = created;
    created->state.plugindata = description->userdata;
    created->userData = description->userdata;
    m_Impl->dsps.push_back(created);
    *dsp = created;
    return FMOD_OK;
}

FMOD_RESULT System::playSound(FMOD_CHANNELINDEX index, Sound* sound, bool paused, Channel** channel)
{
    return StartVoice(index, static_cast<SoundState*>(sound), nullptr, paused, channel);
}

FMOD_RESULT System::playDSP(FMOD_CHANNELINDEX index, DSP* dsp, bool paused, Channel** channel)
{
    return StartVoice(index, nullptr, static_cast<DSPState*>(dsp), paused, channel);
}

// A new voice playing the sound, or the unit (taken out of any group's chain first).
FMOD_RESULT System::StartVoice(FMOD_CHANNELINDEX index, SoundState* sound, DSPState* unit, bool paused, Channel** channel)
{
    // Cleared before any check, so a failed call never leaves an old handle with the caller.
    if (channel != nullptr)
        *channel = nullptr;
    KitLock lock(m_Impl->mutex);
    if (!m_Impl->initialised)
        return FMOD_ERR_UNINITIALIZED;
    // The pointer is looked up by address before it is dereferenced. A sound or unit that is no
    // longer listed, or belongs to another system, is refused, and so is null.
    const bool known = sound != nullptr
                           ? std::find(m_Impl->sounds.begin(), m_Impl->sounds.end(), sound) != m_Impl->sounds.end()
                           : unit != nullptr && std::find(m_Impl->dsps.begin(), m_Impl->dsps.end(), unit) != m_Impl->dsps.end();
    if (!known)
        return FMOD_ERR_INVALID_HANDLE;
    if (index != FMOD_CHANNEL_FREE)
        return FMOD_ERR_INVALID_PARAM;
    const int i = m_Impl->AllocateVoice();
    if (i < 0)
        return FMOD_ERR_CHANNEL_ALLOC;
    Voice& voice = m_Impl->voices[(size_t)i];
    if (sound != nullptr)
    {
        if (sound->stream != nullptr)
        {
            // A stream plays on one channel at a time, from its start.
            for (size_t other = 0; other < m_Impl->voices.size(); ++other)
                if ((int)other != i && m_Impl->voices[other].active && m_Impl->voices[other].sound == sound)
                    m_Impl->EndVoice(m_Impl->voices[other]);
            RestartStream(*sound->stream);
        }
        voice.sound = sound;
        voice.frequency = sound->frequency;
        voice.mode = sound->mode;
    }
    else
    {
        unit->remove();
        voice.dsp = unit;
        // A unit produces its samples at the mixer's rate, so its voice runs at that rate.
        voice.frequency = (float)m_Impl->rate;
        voice.mode = FMOD_2D;
    }
    voice.paused = paused;
    if (channel != nullptr)
        *channel = m_Impl->HandleOf(i);
    // With unit null, sound cannot be null here, because the lookup above has already refused that
    // case.
    if (unit != nullptr || sound->stream != nullptr)
        m_Impl->MixMayRunUserCode();
    return FMOD_OK;
}

// Returns the index of a fresh voice in the master group, or -1. It prefers the first idle voice
// and otherwise takes over a busy one.
int System::Impl::AllocateVoice()
{
    int chosen = -1;
    for (size_t i = 0; i < voices.size() && chosen < 0; ++i)
        if (!voices[i].active)
            chosen = (int)i;
    if (chosen < 0)
    {
        // Every channel busy: the least important one goes when it is no more important than a
        // new sound.
        int worst = -1;
        for (size_t i = 0; i < voices.size(); ++i)
            if (voices[i].priority >= 128 && (worst < 0 || voices[i].priority > voices[(size_t)worst].priority))
                worst = (int)i;
        if (worst < 0)
            return -1;
        chosen = worst;
        // The voice taken over did not end by itself, so its generation is raised here. The old
        // handle then no longer matches in FindVoice, and the end is counted for lockDSP.
        ++voices[(size_t)chosen].generation;
        ++channelsEnded;
    }
    Voice& voice = voices[(size_t)chosen];
    // Carried across the reset below. Starting again from the default would let handles from
    // earlier uses of this voice match once more.
    const uint32_t generation = voice.generation;
    voice = Voice();
    voice.generation = generation;
    voice.active = true;
    voice.group = master;
    return chosen;
}

// Both halves come from one read under the lock, so they belong together; two calls could straddle
// a carry into the upper half.
FMOD_RESULT System::getDSPClock(unsigned int* hi, unsigned int* lo)
{
    KitLock lock(m_Impl->mutex);
    m_Impl->CatchUpSkippedBlocks();
    if (hi != nullptr)
        *hi = (unsigned)(m_Impl->clock >> 32);
    if (lo != nullptr)
        *lo = (unsigned)m_Impl->clock;
    return FMOD_OK;
}

// Keeps the mutex locked after returning, so each call needs an unlockDSP from the same thread.
// The counter shows the caller whether voices have ended since it last looked.
FMOD_RESULT System::lockDSP(unsigned long long* channelsEnded)
{
    m_Impl->mutex.lock();
    if (channelsEnded != nullptr)
        *channelsEnded = m_Impl->channelsEnded;
    return FMOD_OK;
}

FMOD_RESULT System::unlockDSP()
{
    m_Impl->mutex.unlock();
    return FMOD_OK;
}

FMOD_RESULT System::mixFrames(unsigned int frames)
{
    KitLock lock(m_Impl->mutex);
    if (!m_Impl->initialised)
        return FMOD_ERR_UNINITIALIZED;
    const FMOD_OUTPUTTYPE output = m_Impl->openedOutput;
    // The other outputs are mixed as they play, so a caller may not advance them by hand.
    if (output != FMOD_OUTPUTTYPE_NOSOUND_NRT && output != FMOD_OUTPUTTYPE_WAVWRITER_NRT &&
        output != FMOD_OUTPUTTYPE_MEMORY_NRT)
        return FMOD_ERR_UNSUPPORTED;
    std::vector<float> block((size_t)m_Impl->bufferLength * m_Impl->outputChannels);
    while (frames > 0)
    {
        // The last block may be shorter: 2500 frames with a buffer of 1024 are mixed as 1024, 1024
        // and 452. The block is sized for the full length and reused.
        const unsigned now = std::min(frames, m_Impl->bufferLength);
        m_Impl->FillStreamsNow();
        m_Impl->Mix(block.data(), now);
        m_Impl->Deliver(block.data(), now);
        frames -= now;
    }
    return FMOD_OK;
}

// Hands out a pointer into the buffer itself, so it holds only until more is mixed into it, it is
// cleared or the system closes. The max avoids a division by 0 when no channel count is set.
FMOD_RESULT System::getOutputBuffer(const float** data, unsigned int* frames)
{
    KitLock lock(m_Impl->mutex);
    if (data == nullptr || frames == nullptr)
        return FMOD_ERR_INVALID_PARAM;
    *data = m_Impl->memoryOutput.data();
    *frames = (unsigned)(m_Impl->memoryOutput.size() / std::max(1, m_Impl->outputChannels));
    return FMOD_OK;
}

FMOD_RESULT System::clearOutputBuffer()
{
    KitLock lock(m_Impl->mutex);
    m_Impl->memoryOutput.clear();
    return FMOD_OK;
}

// Collects the systems under the table's mutex and notifies them after letting it go. A callback
// may create or release a system, which takes that same non-recursive mutex and would deadlock.
void FMOD_OutputDevicesChanged()
{
    std::vector<FMOD::System*> listening;
    {
        std::lock_guard<std::mutex> lock(s_SystemsMutex);
        for (int slot = 0; slot < kMaxSystems; ++slot)
            if (System::Impl* system = s_Systems[slot].load())
                if (system->initialised && system->output == FMOD_OUTPUTTYPE_AUTODETECT)
                    listening.push_back(system->owner);
    }
    for (FMOD::System* system : listening)
        system->notifyDeviceListChanged();
}

// The callback is copied under the lock but called outside it, so user code does not run while the
// kit is locked. Its result is passed on.
FMOD_RESULT System::notifyDeviceListChanged()
{
    FMOD_SYSTEM_CALLBACK callback;
    {
        KitLock lock(m_Impl->mutex);
        callback = m_Impl->callback;
    }
    if (callback != nullptr)
        return callback(this, FMOD_SYSTEM_CALLBACKTYPE_DEVICELISTCHANGED, nullptr, nullptr);
    return FMOD_OK;
}

// Channel handles: (generation, system slot, voice index) packed into a pointer-sized value that
// is never dereferenced, so a handle of a finished or reused voice is recognised as stale.
FMOD::Channel* System::Impl::HandleOf(int index) const
{
    // Generation from bit 32, slot from bit 20, index from bit 4: generation 1, slot 2 and voice 3
    // give 0x100200038. The fixed 0x8 keeps the handle of generation 0, slot 0 and voice 0 from
    // being null. The generation sits in the upper half, so this needs 64-bit pointers.
    const uint64_t value = ((uint64_t)voices[(size_t)index].generation << 32) | ((uint64_t)slot << 20) |
                           ((uint64_t)index << 4) | 0x8;
    return reinterpret_cast<FMOD::Channel*>((uintptr_t)value);
}

// Unpacks the index and generation and compares them with the voice as it is now. A voice that has
// ended fails on active, and one reused since then fails on the generation; the index check comes
// first because the bits may name a voice beyond the current count.
Voice* System::Impl::FindVoice(const FMOD::Channel* handle)
{
    const uint64_t value = (uint64_t)(uintptr_t)handle;
    const size_t index = (size_t)((value >> 4) & 0xFFF);
    const uint32_t generation = (uint32_t)(value >> 32);
    if (index >= voices.size() || !voices[index].active || voices[index].generation != generation)
        return nullptr;
    return &voices[index];
}
