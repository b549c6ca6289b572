#pragma once
// The native plug-ins the game's scripts bind: each library opened once with dlopen, with its two
// optional entry points, which hear of the graphics device and of render events.
#include <cstddef>
#include <cstdint>
#include <string>

class GfxDevice;

// What a plug-in's "KavraSetGraphicsDevice" entry is told.
enum GfxDeviceEventType : int32_t
{
    kGfxDeviceEventInitialize = 0,
    kGfxDeviceEventShutdown = 1,
};

// The plug-in look-up: a name from game data to a library path, or the name itself when the
// plug-in is not there. The shell installs the platform's look-up; without one names stay as they
// are (and are not opened).
typedef std::string NativePluginLookup(const std::string& name);
void SetNativePluginLookup(NativePluginLookup* lookup);

// Opens the plug-in's library once and records its entry points; the path goes back to the script
// runtime, which binds the functions itself. A library that cannot be opened is skipped silently.
std::string FindAndLoadNativePlugin(const std::string& name);
// Every recorded set-graphics-device entry, in table order.
void InvokePluginSetGraphicsDevice(void* device, int32_t deviceType, int32_t event);
// With a device: every recorded render-event entry in table order, the device state invalidated
// around each call.
void InvokePluginRenderEvent(int32_t eventID);
// Closes every library and empties the table.
void UnloadNativePlugins();

size_t GetNativePluginCount();
