#include "Runtime/Main/NativePlugins.h"

#include <dlfcn.h>

#include "Runtime/Foundation/DynamicArray.h"
#include "Runtime/Gfx/GfxDevice.h"
#include "Runtime/Gfx/GfxDeviceSetup.h"

namespace
{
typedef void SetGraphicsDeviceEntry(void* device, int32_t deviceType, int32_t event);
typedef void RenderEventEntry(int32_t eventID);

struct NativePlugin
{
    void* handle;
    SetGraphicsDeviceEntry* setGraphicsDevice;
    RenderEventEntry* renderEvent;
};

dynamic_array<NativePlugin>& PluginTable()
{
    static dynamic_array<NativePlugin> s_Table(kMemManager);
    return s_Table;
}

NativePluginLookup* s_Lookup = nullptr;
} // namespace

void SetNativePluginLookup(NativePluginLookup* lookup)
{
    s_Lookup = lookup;
}

std::string FindAndLoadNativePlugin(const std::string& name)
{
    const std::string path = s_Lookup != nullptr ? s_Lookup(name) : name;
    if (path.empty() || path == name)
        return path;
    void* handle = dlopen(path.c_str(), RTLD_NOW);
    if (handle == nullptr)
        return path;
    dynamic_array<NativePlugin>& table = PluginTable();
    for (const NativePlugin& plugin : table)
    {
        if (plugin.handle == handle)
        {
            // dlopen counted a second reference: give it back, the record keeps the first.
            dlclose(handle);
            return path;
        }
    }
    NativePlugin plugin;
    plugin.handle = handle;
    plugin.setGraphicsDevice = reinterpret_cast<SetGraphicsDeviceEntry*>(dlsym(handle, "KavraSetGraphicsDevice"));
    plugin.renderEvent = reinterpret_cast<RenderEventEntry*>(dlsym(handle, "KavraRenderEvent"));
    table.push_back(plugin);
    if (IsGfxDeviceCreated() && plugin.setGraphicsDevice != nullptr)
        plugin.setGraphicsDevice(GetCreatedGfxDevice(), GetGfxDeviceRenderer(), kGfxDeviceEventInitialize);
    return path;
}

void InvokePluginSetGraphicsDevice(void* device, int32_t deviceType, int32_t event)
{
    for (const NativePlugin& plugin : PluginTable())
        if (plugin.setGraphicsDevice != nullptr)
            plugin.setGraphicsDevice(device, deviceType, event);
}

void InvokePluginRenderEvent(int32_t eventID)
{
    if (!IsGfxDeviceCreated())
        return;
    GfxDevice& device = *GetCreatedGfxDevice();
    for (const NativePlugin& plugin : PluginTable())
    {
        if (plugin.renderEvent == nullptr)
            continue;
        device.InvalidateState();
        plugin.renderEvent(eventID);
        device.InvalidateState();
    }
}

void UnloadNativePlugins()
{
    dynamic_array<NativePlugin>& table = PluginTable();
    for (const NativePlugin& plugin : table)
        dlclose(plugin.handle);
    table.clear();
}

size_t GetNativePluginCount()
{
    return PluginTable().size();
}
