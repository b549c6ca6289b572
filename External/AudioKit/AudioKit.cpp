/*
 * Holds the kit's process-wide state and the free functions around it: memory hooks with their
 * byte counts, the device setup, the installed output driver and the log callback. Blocks from
 * KitAlloc carry a hidden size header, so they must go back through KitFree or KitRealloc, which
 * step back to it. CurrentSetup joins the stored setup with the driver's live device count, while
 * FMOD_GetDeviceSetup returns the stored record as it was set. Single pointers and counters are
 * atomics; the setup record has several fields and is guarded by a mutex instead.
 */
#include "AudioKit/AudioKit.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "AudioKit/AudioKitInternal.h"

namespace AudioKitDetail
{
namespace
{
// The three hooks are either all set or all null; null means malloc, realloc and free of the C
// library.
std::atomic<FMOD_MEMORY_ALLOCCALLBACK> s_Alloc{nullptr};
std::atomic<FMOD_MEMORY_REALLOCCALLBACK> s_Realloc{nullptr};
std::atomic<FMOD_MEMORY_FREECALLBACK> s_Free{nullptr};
// Sums the sizes callers asked for; the 16 header bytes of each block are not counted.
std::atomic<int64_t> s_CurrentBytes{0};
std::atomic<int64_t> s_MaxBytes{0};
std::atomic<unsigned> s_DebugLevel{0};

std::mutex s_SetupMutex;
// Only the driver count and output type are set here; the other fields keep the defaults of the
// struct, such as a sample rate of 48000.
FMOD_DEVICESETUP StartSetup()
{
    FMOD_DEVICESETUP setup;
    setup.driverCount = FMOD_DEVICES_OF_OUTPUT_DRIVER;
    setup.deviceOutput = FMOD_OUTPUTTYPE_DEVICE;
    return setup;
}
FMOD_DEVICESETUP s_Setup = StartSetup();
std::atomic<const FMOD_OUTPUTDRIVER*> s_OutputDriver{nullptr};

// Each block carries its size in front, for the statistics and for realloc without the hook.
constexpr size_t kHeader = 16;

// Adds a signed change and raises the peak without a lock. With a peak of 100 and a new total of
// 150, the exchange writes 150; if another thread has stored 180 meanwhile, the failed exchange
// reloads seen as 180 and the loop ends.
void CountBytes(int64_t delta)
{
    const int64_t now = s_CurrentBytes.fetch_add(delta) + delta;
    int64_t seen = s_MaxBytes.load();
    while (now > seen && !s_MaxBytes.compare_exchange_weak(seen, now))
    {
    }
}
} // namespace

void* KitAlloc(size_t size, const char* where)
{
    // The hooks take an unsigned int size: the largest size let through, 0x7FFFFFF0, plus 16 gives
    // 0x80000000, which still fits in 32 bits.
    if (size > 0x7FFFFFF0u)
        return nullptr;
    const unsigned total = (unsigned)(size + kHeader);
    FMOD_MEMORY_ALLOCCALLBACK alloc = s_Alloc.load();
    char* block = static_cast<char*>(alloc != nullptr ? alloc(total, FMOD_MEMORY_ALL, where) : std::malloc(total));
    if (block == nullptr)
        return nullptr;
    *reinterpret_cast<size_t*>(block) = size;
    CountBytes((int64_t)size);
    // The caller's pointer lies 16 bytes into the block, so a 16-byte aligned block stays aligned
    // for the caller.
    return block + kHeader;
}

void KitFree(void* memory, const char* where)
{
    if (memory == nullptr)
        return;
    char* block = static_cast<char*>(memory) - kHeader;
    // The size must be read before the block is released, as the header goes with it.
    CountBytes(-(int64_t) * reinterpret_cast<size_t*>(block));
    FMOD_MEMORY_FREECALLBACK free = s_Free.load();
    if (free != nullptr)
        free(block, FMOD_MEMORY_ALL, where);
    else
        std::free(block);
}

void* KitRealloc(void* memory, size_t size, const char* where)
{
    if (memory == nullptr)
        return KitAlloc(size, where);
    if (size > 0x7FFFFFF0u)
        return nullptr;
    char* block = static_cast<char*>(memory) - kHeader;
    // Read before the reallocation, which may move the block and leave the old header invalid.
    const size_t old = *reinterpret_cast<size_t*>(block);
    FMOD_MEMORY_REALLOCCALLBACK realloc = s_Realloc.load();
    char* grown = static_cast<char*>(realloc != nullptr ? realloc(block, (unsigned)(size + kHeader), FMOD_MEMORY_ALL, where)
                                                        : std::realloc(block, size + kHeader));
    // On failure the count and the old header are left untouched, and with the C library's realloc
    // the caller's old block stays valid.
    if (grown == nullptr)
        return nullptr;
    *reinterpret_cast<size_t*>(grown) = size;
    CountBytes((int64_t)size - (int64_t)old);
    return grown + kHeader;
}

// Returns a copy, with the device count resolved at the time of the call, so two calls can differ
// when devices come or go.
FMOD_DEVICESETUP CurrentSetup()
{
    FMOD_DEVICESETUP setup;
    {
        // The lock covers only the copy. The driver is called after it is released, so a driver
        // that reads the setup from countDevices does not deadlock on this non-recursive mutex.
        std::lock_guard<std::mutex> lock(s_SetupMutex);
        setup = s_Setup;
    }
    if (setup.driverCount == FMOD_DEVICES_OF_OUTPUT_DRIVER)
    {
        const FMOD_OUTPUTDRIVER* driver = s_OutputDriver.load();
        const int count = driver != nullptr ? driver->countDevices() : 0;
        // No driver gives 0 devices, a driver answering -1 counts as 1, and an answer of 3 stays
        // 3.
        setup.driverCount = count < 0 ? 1 : count;
        setup.deviceOutput = FMOD_OUTPUTTYPE_DEVICE;
    }
    return setup;
}

const FMOD_OUTPUTDRIVER* OutputDriver()
{
    return s_OutputDriver.load();
}

std::atomic<FMOD_LOG_CALLBACK> s_LogCallback{nullptr};

void KitLog(const char* format, ...)
{
    // Loaded once, so the null test and the call below use the same pointer even if another thread
    // changes the callback.
    const FMOD_LOG_CALLBACK callback = s_LogCallback.load();
    if (callback == nullptr)
        return;
    // Longer messages are cut to 511 characters plus the terminator; the callback gets a pointer
    // to this stack buffer, valid only during the call.
    char line[512];
    va_list arguments;
    va_start(arguments, format);
    std::vsnprintf(line, sizeof(line), format, arguments);
    va_end(arguments);
    callback(line);
}
} // namespace AudioKitDetail

using namespace AudioKitDetail;

// The texts are string literals: they live as long as the program and must not be freed.
const char* FMOD_ErrorString(FMOD_RESULT result)
{
    switch (result)
    {
    case FMOD_OK: return "No errors.";
    case FMOD_ERR_BADCOMMAND: return "Tried to call a function on a data type that does not allow this type of functionality.";
    case FMOD_ERR_CHANNEL_ALLOC: return "Error trying to allocate a channel.";
    case FMOD_ERR_DSP_CONNECTION: return "DSP connection error. Connection possibly caused a cyclic dependency.";
    case FMOD_ERR_DSP_FORMAT: return "DSP format error. A DSP unit may have attempted to connect to this network with the wrong format.";
    case FMOD_ERR_DSP_NOTFOUND: return "DSP connection error. Couldn't find the DSP unit specified.";
    case FMOD_ERR_FILE_BAD: return "Error loading file.";
    case FMOD_ERR_FILE_COULDNOTSEEK: return "Couldn't perform seek operation.  This is a limitation of the medium (ie netstreams) or the file format.";
    case FMOD_ERR_FILE_EOF: return "End of file unexpectedly reached while trying to read essential data (truncated data?).";
    case FMOD_ERR_FILE_NOTFOUND: return "File not found.";
    case FMOD_ERR_FORMAT: return "Unsupported file or audio format.";
    case FMOD_ERR_INITIALIZATION: return "FMOD was not initialized correctly to support this function.";
    case FMOD_ERR_INITIALIZED: return "Cannot call this command after System::init.";
    case FMOD_ERR_INTERNAL: return "An error occurred that wasn't supposed to.  Contact support.";
    case FMOD_ERR_INVALID_FLOAT: return "Value passed in was a NaN, Inf or denormalized float.";
    case FMOD_ERR_INVALID_HANDLE: return "An invalid object handle was used.";
    case FMOD_ERR_INVALID_PARAM: return "An invalid parameter was passed to this function.";
    case FMOD_ERR_INVALID_POSITION: return "An invalid seek position was passed to this function.";
    case FMOD_ERR_INVALID_SPEAKER: return "An invalid speaker was passed to this function based on the current speaker mode.";
    case FMOD_ERR_MEMORY: return "Not enough memory or resources.";
    case FMOD_ERR_NEEDS3D: return "Tried to call a command on a 2d sound when the command was meant for 3d sound.";
    case FMOD_ERR_NOTREADY: return "Operation could not be performed because specified sound/DSP connection is not ready.";
    case FMOD_ERR_OUTPUT_CREATEBUFFER: return "Error creating hardware sound buffer.";
    case FMOD_ERR_OUTPUT_FORMAT: return "Soundcard does not support the minimum features needed for this soundsystem (16bit stereo output).";
    case FMOD_ERR_OUTPUT_INIT: return "Error initializing output device.";
    case FMOD_ERR_TOOMANYCHANNELS: return "Not enough channels to play the sound.";
    case FMOD_ERR_UNIMPLEMENTED: return "Something in FMOD hasn't been implemented when it should be! contact support!";
    case FMOD_ERR_UNINITIALIZED: return "This command failed because System::init or System::setDriver was not called.";
    case FMOD_ERR_UNSUPPORTED: return "A command issued was not supported by this object.  Possibly a plugin without certain callbacks specified.";
    default: return "Unknown error.";
    }
}

int FMOD_SpeakerModeChannels(FMOD_SPEAKERMODE mode)
{
    switch (mode)
    {
    case FMOD_SPEAKERMODE_MONO: return 1;
    case FMOD_SPEAKERMODE_QUAD: return 4;
    case FMOD_SPEAKERMODE_SURROUND: return 5;
    case FMOD_SPEAKERMODE_5POINT1: return 6;
    case FMOD_SPEAKERMODE_7POINT1: return 8;
    // Covers stereo and every mode not listed above, so the result is never 0.
    default: return 2;
    }
}

// Replaces the whole record. Any driverCount other than FMOD_DEVICES_OF_OUTPUT_DRIVER makes
// CurrentSetup use the record as it stands: a count of 0 means no devices even with a driver
// installed.
void FMOD_SetDeviceSetup(const FMOD_DEVICESETUP& setup)
{
    std::lock_guard<std::mutex> lock(s_SetupMutex);
    s_Setup = setup;
}

FMOD_DEVICESETUP FMOD_GetDeviceSetup()
{
    std::lock_guard<std::mutex> lock(s_SetupMutex);
    return s_Setup;
}

void FMOD_SetOutputDriver(const FMOD_OUTPUTDRIVER* driver)
{
    // Only the pointer is kept, so the driver's table must outlive its installation. It is stored
    // before the notice is handed over, so a notice raised at once already finds this driver.
    s_OutputDriver = driver;
    if (driver != nullptr && driver->setDevicesChangedNotice != nullptr)
        driver->setDevicesChangedNotice(&FMOD_OutputDevicesChanged);
}

FMOD_RESULT FMOD_Memory_Initialize(void* pool, int poolLength, FMOD_MEMORY_ALLOCCALLBACK alloc,
                                   FMOD_MEMORY_REALLOCCALLBACK realloc, FMOD_MEMORY_FREECALLBACK free,
                                   FMOD_MEMORY_TYPE)
{
    // Blocks made with one set of hooks must be freed with the same set.
    if (s_CurrentBytes.load() != 0 && alloc != s_Alloc.load())
        return FMOD_ERR_INITIALIZED;
    if (pool != nullptr || poolLength != 0)
        return FMOD_ERR_UNSUPPORTED;
    // All three hooks or none: alloc and free without realloc is refused, and three nulls select
    // the C library.
    if ((alloc == nullptr) != (free == nullptr) || (alloc == nullptr) != (realloc == nullptr))
        return FMOD_ERR_INVALID_PARAM;
    s_Alloc = alloc;
    s_Realloc = realloc;
    s_Free = free;
    return FMOD_OK;
}

FMOD_RESULT FMOD_Memory_GetStats(int* currentAllocated, int* maxAllocated, bool)
{
    // Either pointer may be null. The 64-bit totals are capped for the int results, so 3 GiB reads
    // as 2147483647 instead of turning negative.
    if (currentAllocated != nullptr)
        *currentAllocated = (int)std::min<int64_t>(s_CurrentBytes.load(), 0x7FFFFFFF);
    if (maxAllocated != nullptr)
        *maxAllocated = (int)std::min<int64_t>(s_MaxBytes.load(), 0x7FFFFFFF);
    return FMOD_OK;
}

void FMOD_SetLogCallback(FMOD_LOG_CALLBACK callback)
{
    AudioKitDetail::s_LogCallback = callback;
}

FMOD_RESULT FMOD_Debug_SetLevel(unsigned int level)
{
    s_DebugLevel = level;
    return FMOD_OK;
}

unsigned int FMOD_Debug_GetLevel()
{
    return s_DebugLevel.load();
}
