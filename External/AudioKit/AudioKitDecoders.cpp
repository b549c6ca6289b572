// MPEG audio through libmpg123 (on the kit's own reader over the bytes) and tracker modules through
// libopenmpt, each decoded whole into the kit's interleaved floats. libopenmpt is opened at the first
// tracker module: most games have none, and it is a large library to map and relocate at start.
#include <dlfcn.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <type_traits>

#include <libopenmpt/libopenmpt.h>
#include <mpg123.h>

#include "AudioKit/AudioKitInternal.h"

namespace AudioKitDetail
{
// Appends count frames, each of channels floats, so channels must be set before the first call.
// False means the size cap was hit or memory ran out, and the frames already stored stay as they
// were.
bool PcmBuffer::Append(const float* frames, uint64_t count)
{
    const uint64_t needed = (this->frames + count) * (uint64_t)channels;
    // The cap works in floats: 0x7FFFFFF0 bytes hold 536870908 of them, or 268435454 stereo
    // frames.
    if (needed > (uint64_t)0x7FFFFFF0 / sizeof(float))
        return false;
    if (needed > capacity)
    {
        // Capacity counts floats, not frames. At least doubling keeps the copying low over many
        // small blocks: with 6000 floats held and 6100 needed, it grows to 12000.
        const size_t grown = std::max<size_t>((size_t)needed, capacity * 2);
        float* bigger = static_cast<float*>(KitRealloc(data, grown * sizeof(float), "sound data"));
        if (bigger == nullptr)
            return false;
        data = bigger;
        capacity = grown;
    }
    std::memcpy(data + this->frames * (uint64_t)channels, frames, (size_t)(count * (uint64_t)channels) * sizeof(float));
    this->frames += count;
    return true;
}

void PcmBuffer::Free()
{
    KitFree(data, "sound data");
    data = nullptr;
    frames = 0;
    capacity = 0;
}

// A decode that produced no frames still gets a one-float block, so null data after this call
// means only that memory ran out.
bool PcmBuffer::Finish()
{
    if (data == nullptr)
        data = static_cast<float*>(KitAlloc(sizeof(float), "sound data"));
    return data != nullptr;
}

// Hands over what is left when asked for more, and 0 at the end. The subtraction cannot wrap as
// long as at never passes size, which Read and Seek both preserve.
uint64_t MemoryFile::Read(void* out, uint64_t count)
{
    const uint64_t n = std::min<uint64_t>(count, size - at);
    std::memcpy(out, data + at, (size_t)n);
    at += n;
    return n;
}

// A refused seek leaves the position alone. Landing exactly on size is allowed, and the next read
// then gives 0. With size 1000, an offset of -128 from the end lands on 872.
int64_t MemoryFile::Seek(int64_t offset, int whence)
{
    const int64_t base = whence == SEEK_SET ? 0 : whence == SEEK_CUR ? (int64_t)at : (int64_t)size;
    const int64_t target = base + offset;
    if (target < 0 || target > (int64_t)size)
        return -1;
    at = (uint64_t)target;
    return target;
}

namespace
{
mpg123_ssize_t ReadMpeg(void* handle, void* out, size_t count)
{
    return (mpg123_ssize_t)static_cast<MemoryFile*>(handle)->Read(out, count);
}

off_t SeekMpeg(void* handle, off_t offset, int whence)
{
    return (off_t)static_cast<MemoryFile*>(handle)->Seek((int64_t)offset, whence);
}
} // namespace

void ConfigureMpegDecoder(mpg123_handle* decoder)
{
    // Floats out, whatever the stream; no messages on the console from damaged frames.
    mpg123_param(decoder, MPG123_ADD_FLAGS, MPG123_FORCE_FLOAT | MPG123_QUIET, 0.0);
    mpg123_param(decoder, MPG123_RESYNC_LIMIT, 1024, 0.0);
}

FMOD_RESULT DecodeMpeg(const unsigned char* bytes, uint64_t size, PcmBuffer& out, int& frequency)
{
    static std::once_flag s_Init;
    std::call_once(s_Init, [] { mpg123_init(); });
    int error = MPG123_OK;
    mpg123_handle* decoder = mpg123_new(nullptr, &error);
    if (decoder == nullptr)
        return FMOD_ERR_MEMORY;
    ConfigureMpegDecoder(decoder);
    // The decoder keeps a pointer to this local, so each return below deletes the decoder first.
    MemoryFile reader{bytes, size, 0};
    long rate = 0;
    int channels = 0, encoding = 0;
    // The callbacks must be in place before the handle is opened, and asking for the format makes
    // mpg123 parse as far as the first frame. The cleanup callback is null because the reader is
    // not mpg123's to free.
    if (mpg123_replace_reader_handle(decoder, &ReadMpeg, &SeekMpeg, nullptr) != MPG123_OK ||
        mpg123_open_handle(decoder, &reader) != MPG123_OK ||
        mpg123_getformat(decoder, &rate, &channels, &encoding) != MPG123_OK || rate <= 0 || rate > 1000000 ||
        channels < 1 || channels > 2 || encoding != MPG123_ENC_FLOAT_32)
    {
        mpg123_delete(decoder);
        return FMOD_ERR_FORMAT;
    }
    // The layout stays as the first frame gave it.
    mpg123_format_none(decoder);
    // With the list of accepted formats emptied, this is the only one left, so one rate and
    // channel count hold for the whole buffer.
    mpg123_format(decoder, rate, channels, MPG123_ENC_FLOAT_32);
    out.channels = channels;
    frequency = (int)rate;
    float block[4608];
    for (;;)
    {
        size_t done = 0;
        // The count comes back in bytes: a full stereo block of 18432 bytes is 4608 floats, or
        // 2304 frames. It is stored before the result is examined, because the call that reports
        // the end can still deliver samples.
        const int result = mpg123_read(decoder, block, sizeof(block), &done);
        if (done > 0 && !out.Append(block, done / sizeof(float) / (size_t)channels))
        {
            out.Free();
            mpg123_delete(decoder);
            return FMOD_ERR_MEMORY;
        }
        if (result == MPG123_OK || result == MPG123_NEW_FORMAT)
            continue;
        // The end of the stream and a decoding error both stop here, and what was decoded so far
        // is kept as a success.
        break;
    }
    mpg123_delete(decoder);
    return out.Finish() ? FMOD_OK : FMOD_ERR_MEMORY;
}

namespace
{
// libopenmpt's functions the decoder calls, looked up once; all null when it cannot be opened.
struct TrackerLibrary
{
    // Taking the types from the header's declarations keeps the pointers in step with it, and
    // decltype evaluates nothing, so no link to the library is needed.
    decltype(&openmpt_module_create_from_memory2) createFromMemory = nullptr;
    decltype(&openmpt_module_read_interleaved_float_stereo) readStereo = nullptr;
    decltype(&openmpt_module_destroy) destroy = nullptr;
    decltype(&openmpt_log_func_silent) logSilent = nullptr;
    decltype(&openmpt_error_func_ignore) errorIgnore = nullptr;
};

// The static's initializer runs once, even with several threads arriving together, and a failure
// is remembered rather than retried. The handle is never closed, so the pointers stay valid.
const TrackerLibrary& OpenTrackerLibrary()
{
    static const TrackerLibrary library = [] {
        TrackerLibrary found;
        void* handle = dlopen("libopenmpt.so.0", RTLD_NOW | RTLD_LOCAL);
        if (handle == nullptr)
        {
            const char* reason = dlerror();
            KitLog("Tracker modules cannot be decoded: libopenmpt.so.0 could not be loaded: %s",
                   reason != nullptr ? reason : "unknown reason");
            return found;
        }
        auto look = [handle](auto& slot, const char* name) {
            // Slot is a reference, so its reference must be stripped to name the pointer type for
            // the cast.
            slot = reinterpret_cast<std::remove_reference_t<decltype(slot)>>(dlsym(handle, name));
        };
        look(found.createFromMemory, "openmpt_module_create_from_memory2");
        look(found.readStereo, "openmpt_module_read_interleaved_float_stereo");
        look(found.destroy, "openmpt_module_destroy");
        look(found.logSilent, "openmpt_log_func_silent");
        look(found.errorIgnore, "openmpt_error_func_ignore");
        if (found.createFromMemory == nullptr || found.readStereo == nullptr || found.destroy == nullptr ||
            found.logSilent == nullptr || found.errorIgnore == nullptr)
        {
            KitLog("Tracker modules cannot be decoded: libopenmpt.so.0 lacks a function the kit calls");
            // Returning an empty table instead of a half-filled one lets DecodeTracker test a
            // single pointer.
            return TrackerLibrary();
        }
        return found;
    }();
    return library;
}
} // namespace

FMOD_RESULT DecodeTracker(const unsigned char* bytes, uint64_t size, int rate, PcmBuffer& out)
{
    const TrackerLibrary& openmpt = OpenTrackerLibrary();
    if (openmpt.createFromMemory == nullptr)
        return FMOD_ERR_FORMAT;
    int error = 0;
    openmpt_module* module = openmpt.createFromMemory(bytes, (size_t)size, openmpt.logSilent, nullptr, openmpt.errorIgnore,
                                                      nullptr, &error, nullptr, nullptr);
    if (module == nullptr)
        return FMOD_ERR_FORMAT;
    out.channels = 2;
    // A module that never ends (or claims hours) is cut after ten minutes.
    const uint64_t limit = (uint64_t)rate * 600;
    float block[2 * 1024];
    for (;;)
    {
        // Rendering happens directly at the caller's rate. The result counts stereo frames, not
        // floats, and 0 marks the end of the module.
        const size_t got = openmpt.readStereo(module, rate, 1024, block);
        if (got == 0)
            break;
        if (!out.Append(block, got))
        {
            out.Free();
            openmpt.destroy(module);
            return FMOD_ERR_MEMORY;
        }
        // Checked after a whole block is stored, so the length can pass the limit slightly: at
        // 44100 the limit is 26460000 frames, and full blocks stop at 26460160.
        if (out.frames >= limit)
            break;
    }
    openmpt.destroy(module);
    return out.Finish() ? FMOD_OK : FMOD_ERR_MEMORY;
}

bool LooksLikeTracker(const unsigned char* bytes, uint64_t size)
{
    // The size test comes first so the comparison never reads past the end: a mark at 1080 needs
    // at least 1084 bytes.
    auto at = [&](uint64_t offset, const char* text) {
        const size_t length = std::strlen(text);
        return size >= offset + length && std::memcmp(bytes + offset, text, length) == 0;
    };
    return at(0, "Extended Module: ") || at(0, "IMPM") || at(44, "SCRM") || at(1080, "M.K.") || at(1080, "M!K!") ||
           at(1080, "4CHN") || at(1080, "8CHN");
}

bool LooksLikeMpeg(const unsigned char* bytes, uint64_t size)
{
    // Either a leading ID3 tag or a frame header, whose first eleven bits are all set: FF FB
    // passes since FB & E0 is E0, while FF 1B does not.
    return (size >= 3 && std::memcmp(bytes, "ID3", 3) == 0) || (size >= 2 && bytes[0] == 0xFF && (bytes[1] & 0xE0) == 0xE0);
}
} // namespace AudioKitDetail
