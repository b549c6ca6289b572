/*
 * Creates, replaces and destroys the one main graphics device, held in s_Device. The threading
 * mode, set directly or from the command line, is turned into creation flags, which decide between
 * a bare OpenGL device and a client that wraps one, with or without a worker thread. The mode must
 * therefore be settled before InitializeGfxDevice runs. Other systems register callbacks to
 * release their resources before the device is replaced and to rebuild them afterwards. A separate
 * helper lowers the antialiasing sample count until a surface fits in video memory.
 */
#include "Runtime/Gfx/GfxDeviceSetup.h"

#include <algorithm>

#include "Platform/Linux/SystemInfo.h"
#include "Runtime/Foundation/CommandLine.h"
#include "Runtime/Foundation/LogAssert.h"
#include "Runtime/Foundation/MemoryManager.h"
#include "Runtime/Gfx/GL/GLContext.h"
#include "Runtime/Gfx/GL/GfxDeviceGL.h"
#include "Runtime/Gfx/GfxDeviceClient.h"
#include "Runtime/Gfx/GPUSupportCheck.h"
#include "Runtime/Gfx/GraphicsCaps.h"

namespace
{
GfxThreadingMode s_ThreadingMode = kGfxThreadingModeAutoDetect;
GfxDevice* s_Device = nullptr;
constexpr int kMaxDeviceCallbacks = 8;
GfxDeviceRestoreFunction* s_RestoreCallbacks[kMaxDeviceCallbacks] = {};
GfxDeviceTearDownFunction* s_TearDownCallbacks[kMaxDeviceCallbacks] = {};

// Adding a callback twice keeps one entry. The whole list is searched for it before a free slot is
// taken; when all eight slots are used, an error is logged and the callback is not added.
template<class Function>
void AddCallback(Function* (&list)[kMaxDeviceCallbacks], Function* callback)
{
    for (Function* registered : list)
        if (registered == callback)
            return;
    for (Function*& slot : list)
        if (slot == nullptr)
        {
            slot = callback;
            return;
        }
    ErrorString("No room for another graphics device callback");
}

template<class Function>
void RemoveCallback(Function* (&list)[kMaxDeviceCallbacks], Function* callback)
{
    for (int i = 0; i < kMaxDeviceCallbacks; ++i)
        if (list[i] == callback)
        {
            // Kept in registration order.
            for (int j = i; j + 1 < kMaxDeviceCallbacks; ++j)
                list[j] = list[j + 1];
            list[kMaxDeviceCallbacks - 1] = nullptr;
            return;
        }
}
} // namespace

// When several switches are given, direct wins over st, and st over mt. Without any, the mode set
// earlier stays.
GfxThreadingMode ParseGfxThreadingMode()
{
    GfxThreadingMode mode = s_ThreadingMode;
    if (HasArgument("force-gfx-direct"))
        mode = kGfxThreadingModeDirect;
    else if (HasArgument("force-gfx-st"))
        mode = kGfxThreadingModeNonThreadedClient;
    else if (HasArgument("force-gfx-mt"))
        mode = kGfxThreadingModeThreaded;
    s_ThreadingMode = mode;
    return mode;
}

GfxThreadingMode GetGfxThreadingMode()
{
    return s_ThreadingMode;
}

void SetGfxThreadingMode(GfxThreadingMode mode)
{
    s_ThreadingMode = mode;
}

// Auto-detect gives a worker only to an interactive run with more than one processor: 4 processors
// give threaded, the same machine in batch mode does not. An explicit threaded mode skips both
// conditions. Direct mode can carry the threaded flag as well, which has no effect because
// CreateGfxDevice tests the direct flag first.
uint32_t ChooseGfxDeviceCreationFlags(GfxThreadingMode mode, bool interactive, int processorCount)
{
    const bool threaded = mode == kGfxThreadingModeThreaded ||
                          (interactive && processorCount > 1 && mode != kGfxThreadingModeNonThreadedClient);
    return (threaded ? kGfxCreateThreaded : 0u) + (mode == kGfxThreadingModeDirect ? kGfxCreateDirect : 0u);
}

GfxDevice* CreateDirectGfxDevice(int32_t rendererKind)
{
    if (rendererKind != kGfxRendererOpenGL)
        return nullptr;
    return CreateOpenGLDevice();
}

// Returns a device the caller owns, or null. The device mode is set to 0 for direct, 1 for a
// threaded client and 2 for a client without a worker; a client that fails to attach is deleted
// and leaves the mode unchanged. A stream size of zero or less selects the default.
GfxDevice* CreateGfxDevice(int32_t rendererKind, uint32_t flags, int32_t streamSize, void* streamMemory)
{
    if (flags & kGfxCreateDirect)
    {
        SetGfxDeviceMode(0);
        return CreateDirectGfxDevice(rendererKind);
    }
    (void)streamMemory; // the client's ring always has memory of its own
    const int threaded = (flags & kGfxCreateThreaded) ? 1 : 0;
    ConsolePrintf("GfxDevice: creating device client; threaded=%i\n", threaded);
    GfxDeviceClient* client =
        KAVRA_NEW(GfxDeviceClient, kMemGfxDevice)(threaded != 0, streamSize > 0 ? streamSize : kGfxDefaultCommandStreamSize);
    if (!client->AttachRealDevice(rendererKind))
    {
        KAVRA_DELETE(client, kMemGfxDevice);
        return nullptr;
    }
    SetGfxDeviceMode(threaded ? 1 : 2);
    return client;
}

// Does nothing but return true when a device exists. After a failure s_Device is still null, so a
// later call tries again.
bool InitializeGfxDevice(bool batchMode)
{
    if (s_Device != nullptr)
        return true;
    const int processors = GetProcessorCount();
    const bool interactive = IsInteractiveRun() && !batchMode;
    SetUseWindowlessMasterContext(batchMode);
    const uint32_t flags = ChooseGfxDeviceCreationFlags(s_ThreadingMode, interactive, processors);
    s_Device = CreateGfxDevice(kGfxRendererOpenGL, flags, 0, nullptr);
    SetGfxDevice(s_Device);
    ComputeDeferredLightingSupport(GetGraphicsCaps());
    return s_Device != nullptr;
}

void DestroyGfxDevice()
{
    if (s_Device == nullptr)
        return;
    // A worker still playing queued commands reads the main device (program support checks):
    // let it finish them before that pointer goes.
    s_Device->FinishRendering();
    // Both global pointers are cleared before the delete so that neither is left pointing at freed
    // memory. The master context goes last, so it still exists while the device is being deleted.
    SetGfxDevice(nullptr);
    SetRealGfxDevice(nullptr);
    KAVRA_DELETE(s_Device, kMemGfxDevice);
    s_Device = nullptr;
    ResetToMasterGraphicsContext();
    DestroyMasterGraphicsContext();
}

void AddGfxDeviceRestoreCallback(GfxDeviceRestoreFunction* callback)
{
    AddCallback(s_RestoreCallbacks, callback);
}

void RemoveGfxDeviceRestoreCallback(GfxDeviceRestoreFunction* callback)
{
    RemoveCallback(s_RestoreCallbacks, callback);
}

void AddGfxDeviceTearDownCallback(GfxDeviceTearDownFunction* callback)
{
    AddCallback(s_TearDownCallbacks, callback);
}

void RemoveGfxDeviceTearDownCallback(GfxDeviceTearDownFunction* callback)
{
    RemoveCallback(s_TearDownCallbacks, callback);
}

void RestoreAfterGfxDeviceReset(uint32_t restoreFlags)
{
    for (GfxDeviceRestoreFunction* callback : s_RestoreCallbacks)
        if (callback != nullptr)
            callback(restoreFlags);
}

bool RecreateGfxDevice(bool batchMode)
{
    // Tear-down callbacks run while the old device still exists, so they can release resources
    // through it. Without a device they are skipped, and the call just creates one and runs the
    // restore callbacks.
    if (s_Device != nullptr)
        for (GfxDeviceTearDownFunction* callback : s_TearDownCallbacks)
            if (callback != nullptr)
                callback();
    DestroyGfxDevice();
    // The old context's texture names are gone with it.
    GfxDevice::UnregisterAllNativeTextures();
    // Reset ahead of initialization, which works out deferred lighting support from these caps; a
    // later reset would discard that result.
    GetGraphicsCaps().Reset();
    if (!InitializeGfxDevice(batchMode))
        return false;
    RestoreAfterGfxDeviceReset(kGfxRestoreVertexBuffers | kGfxRestoreShaderPrograms | kGfxRestoreTextures);
    return true;
}

bool IsGfxDeviceCreated()
{
    return s_Device != nullptr;
}

GfxDevice* GetCreatedGfxDevice()
{
    return s_Device;
}

GfxDeviceRenderer GetGfxDeviceRenderer()
{
    return s_Device != nullptr ? s_Device->GetRenderer() : kGfxRendererNull;
}

// Returns the largest count, reached by halving the request, whose surface stays under the memory
// budget, or 0 for none. For 1920 by 1080 with 4 bytes each for color, resolve and depth, and 256
// MB, the budget is 131072 KB: 8 samples need 137700 KB and are refused, 4 need 72900 KB and are
// returned.
int FitAntiAliasingToVideoMemory(int width, int height, int colorBytes, int resolveBytes, int depthBytes, int samples)
{
    const GraphicsCaps& caps = GetGraphicsCaps();
    if (!caps.supportsAntiAliasing)
        return 0;
    // 64-bit throughout: a large surface must not wrap around and pass as small.
    double vramKBValue = (double)caps.graphicsMemorySize * 1024.0;
    // A size that is not a number or beyond any machine converts to a defined integer.
    if (!(vramKBValue > 0.0))
        vramKBValue = 0.0;
    if (vramKBValue > 1e15)
        vramKBValue = 1e15;
    const int64_t vramKB = (int64_t)vramKBValue;
    // The smallest limit wins: memory less 16 MB on cards under 32 MB, half the memory up to 512
    // MB, and a flat 256 MB above that. At 16 MB or less the budget is not positive, so nothing
    // fits and the result is 0.
    const int64_t budget = std::min({vramKB - 16384, (int64_t)262144, (int64_t)((double)vramKB * 0.5)});
    const int64_t pixels = (int64_t)std::max(width, 0) * (int64_t)std::max(height, 0);
    int s = samples;
    for (;;)
    {
        // Color and depth are stored per sample, the resolve surface once per pixel. A count of 0
        // is charged as one sample.
        const int64_t perPixel =
            (int64_t)std::max(s, 1) * ((int64_t)colorBytes + depthBytes) + (int64_t)resolveBytes;
        const int64_t memoryKB = pixels * perPixel / 1024;
        if (memoryKB < budget)
            break;
        if (s > 3)
            s /= 2;
        else
        {
            // From 3 or 2 this gives 1, which is not tested again because it is returned as 0, no
            // antialiasing.
            s /= 2;
            break;
        }
    }
    return s == 1 ? 0 : std::max(s, 0);
}
