#pragma once
// Choosing, creating and destroying the engine's graphics device, and the threading arrangement
// the command line asks for: the direct OpenGL device, the device client with its worker thread, or
// the client without a worker thread.
#include <cstdint>

#include "Runtime/Gfx/GfxDevice.h"

enum GfxThreadingMode : int32_t
{
    kGfxThreadingModeDirect = 0,
    kGfxThreadingModeThreaded = 1,
    kGfxThreadingModeNonThreadedClient = 2,
    kGfxThreadingModeAutoDetect = 3,
};

// Device creation flags.
enum : uint32_t
{
    kGfxCreateThreaded = 1,
    kGfxCreateDirect = 4,
};
constexpr int32_t kGfxDefaultCommandStreamSize = 0x800000;

// "force-gfx-direct", "force-gfx-st", "force-gfx-mt" give 0, 2, 1 (in that order of precedence);
// none keeps the mode (3, automatic at start). The mode is kept for the device creation.
GfxThreadingMode ParseGfxThreadingMode();
GfxThreadingMode GetGfxThreadingMode();
void SetGfxThreadingMode(GfxThreadingMode mode);

// The creation flags for a mode: threaded when asked for, or automatically when the run is
// interactive on more than one processor (never for "force-gfx-st"); direct for mode 0.
uint32_t ChooseGfxDeviceCreationFlags(GfxThreadingMode mode, bool interactive, int processorCount);

// Creates the device for the flags; null when it cannot be created.
GfxDevice* CreateGfxDevice(int32_t rendererKind, uint32_t flags, int32_t streamSize, void* streamMemory);
// For kind 0 the OpenGL device; null for any other kind or when it cannot be created.
GfxDevice* CreateDirectGfxDevice(int32_t rendererKind);

// Creates and installs the device once (batch mode: a windowless master context), then completes
// the capabilities; true when a device exists afterwards.
bool InitializeGfxDevice(bool batchMode);
// Uninstalls and deletes the device made by InitializeGfxDevice, and the master context with it.
void DestroyGfxDevice();
bool IsGfxDeviceCreated();

// What the device lost and the layers above must restore after a reset or a re-creation.
enum : uint32_t
{
    kGfxRestoreVertexBuffers = 1,
    kGfxRestoreShaderPrograms = 2,
    kGfxRestoreTextures = 4,
};
typedef void GfxDeviceRestoreFunction(uint32_t restoreFlags);
// The layers above register what they restore (textures, their built-in slots); called in
// registration order. A function is kept once; at most 8.
void AddGfxDeviceRestoreCallback(GfxDeviceRestoreFunction* callback);
void RemoveGfxDeviceRestoreCallback(GfxDeviceRestoreFunction* callback);
// Before a re-creation destroys the device: what must go while it still exists (render surfaces,
// device textures). Called in registration order; kept once; at most 8.
typedef void GfxDeviceTearDownFunction();
void AddGfxDeviceTearDownCallback(GfxDeviceTearDownFunction* callback);
void RemoveGfxDeviceTearDownCallback(GfxDeviceTearDownFunction* callback);
// The device was reset: every restore callback with the flags.
void RestoreAfterGfxDeviceReset(uint32_t restoreFlags);
// The tear-down callbacks, then destroys the device, resets the capabilities to their start values and creates the device again
// (batch mode: on a windowless master context); then the restore callbacks with every flag. False
// (nothing restored) when no device could be made.
bool RecreateGfxDevice(bool batchMode);
// The created device, null when none exists.
GfxDevice* GetCreatedGfxDevice();
GfxDeviceRenderer GetGfxDeviceRenderer();

// The sample count to use for a surface of that size within the video-memory budget; 0 for none.
int FitAntiAliasingToVideoMemory(int width, int height, int colorBytes, int resolveBytes, int depthBytes, int samples);
