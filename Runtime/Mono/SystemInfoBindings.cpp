// KavraEngine.LayerMask, SystemInfo, Profiler, CrashReport, Cursor and the Reproduction hook: machine
// and device facts, layer names, and the features this player does not carry.
#include <mono/metadata/object.h>

#include <string>
#include <vector>

#include "Platform/Linux/SystemInfo.h"
#include "Runtime/Foundation/LogAssert.h"
#include "Runtime/Foundation/MemoryManager.h"
#include "Runtime/Mono/InternalCallRegistration.h"
#include "Runtime/Mono/ManagedWrapper.h"
#include "Runtime/Mono/ScriptBindingSelf.h"
#include "Runtime/Mono/ScriptContentServices.h"
#include "Runtime/Mono/ScriptRuntimeAccess.h"
#include "Runtime/Mono/ScriptingUtility.h"
#include "Runtime/Objects/ClassIDs.h"
#include "Runtime/Objects/Object.h"
#include "Runtime/Objects/TagManager.h"

namespace
{
// Without an installed device every feature is off.
const ScriptDeviceInfo& DeviceInfo()
{
    static const ScriptDeviceInfo kNone;
    ScriptContentServices* services = GetScriptContentServices();
    const ScriptDeviceInfo* info = services != nullptr ? services->GetDeviceInfo() : nullptr;
    return info != nullptr ? *info : kNone;
}

bool RenderTexturesAvailable(const ScriptDeviceInfo& info)
{
    return info.hasRenderToTexture && info.renderTexturesEnabled;
}

bool RenderTextureFormatFlag(const ScriptDeviceInfo& info, int32_t format)
{
    return format >= 0 && size_t(format) < info.renderTextureFormats.size() && info.renderTextureFormats[size_t(format)];
}

const int32_t kDepthRenderTextureFormat = 1;

bool PlatformSupportsShadows(const ScriptDeviceInfo& info)
{
    return info.hasRenderToTexture && info.shaderLevel >= 20 && RenderTextureFormatFlag(info, kDepthRenderTextureFormat) &&
           info.hasRenderToCubemap && info.npotRenderTextures > 0;
}

MonoString* NewString(const std::string& text)
{
    return CreateScriptingString(text.c_str());
}

// --- LayerMask ---

MonoString* LayerMask_LayerToName(int32_t layer)
{
    // Unsigned, so negative layers are out of bounds too (TagManager logs the error).
    return NewString(LayerToName(uint32_t(layer)));
}

int32_t LayerMask_NameToLayer(MonoString* name)
{
    return LayerFromName(ScriptingStringRefToStdString(name));
}

// --- SystemInfo ---

MonoString* SystemInfo_get_operatingSystem() { return NewString(GetOperatingSystem()); }
MonoString* SystemInfo_get_processorType() { return NewString(GetProcessorType()); }
int32_t SystemInfo_get_processorCount() { return GetProcessorCount(); }
int32_t SystemInfo_get_systemMemorySize() { return GetSystemMemorySizeMB(); }
int32_t SystemInfo_get_graphicsMemorySize() { return int32_t(DeviceInfo().videoMemoryMB); }
MonoString* SystemInfo_get_graphicsDeviceName() { return NewString(DeviceInfo().rendererName); }
MonoString* SystemInfo_get_graphicsDeviceVendor() { return NewString(DeviceInfo().vendorName); }
int32_t SystemInfo_get_graphicsDeviceID() { return DeviceInfo().deviceID; }
int32_t SystemInfo_get_graphicsDeviceVendorID() { return DeviceInfo().vendorID; }
MonoString* SystemInfo_get_graphicsDeviceVersion() { return NewString(DeviceInfo().versionString); }
int32_t SystemInfo_get_graphicsShaderLevel() { return DeviceInfo().shaderLevel; }
int32_t SystemInfo_get_graphicsPixelFillrate() { return DeviceInfo().pixelFillrate; }
MonoBoolean SystemInfo_get_supportsShadows()
{
    const ScriptDeviceInfo& info = DeviceInfo();
    return RenderTexturesAvailable(info) && RenderTextureFormatFlag(info, kDepthRenderTextureFormat) &&
           PlatformSupportsShadows(info);
}
MonoBoolean SystemInfo_get_supportsRenderTextures() { return RenderTexturesAvailable(DeviceInfo()); }
MonoBoolean SystemInfo_get_supportsRenderToCubemap()
{
    const ScriptDeviceInfo& info = DeviceInfo();
    return RenderTexturesAvailable(info) && info.hasRenderToCubemap;
}
MonoBoolean SystemInfo_get_supportsImageEffects()
{
    const ScriptDeviceInfo& info = DeviceInfo();
    return RenderTexturesAvailable(info) && info.npotRenderTextures > 0;
}
MonoBoolean SystemInfo_get_supports3DTextures() { return DeviceInfo().has3DTextures; }
MonoBoolean SystemInfo_get_supportsComputeShaders() { return DeviceInfo().hasComputeShaders; }
MonoBoolean SystemInfo_get_supportsInstancing() { return DeviceInfo().hasInstancing; }
int32_t SystemInfo_get_supportedRenderTargetCount()
{
    const ScriptDeviceInfo& info = DeviceInfo();
    return RenderTexturesAvailable(info) ? info.maxRenderTargets : 0;
}
MonoBoolean SystemInfo_get_supportsStencil() { return DeviceInfo().hasStencil; }
MonoBoolean SystemInfo_get_supportsVertexPrograms() { return true; }
MonoBoolean SystemInfo_SupportsRenderTextureFormat(int32_t format)
{
    const ScriptDeviceInfo& info = DeviceInfo();
    return RenderTexturesAvailable(info) && RenderTextureFormatFlag(info, format);
}
int32_t SystemInfo_get_npotSupport() { return DeviceInfo().npotTextures; }
MonoString* SystemInfo_get_deviceUniqueIdentifier() { return NewString(GetDeviceUniqueIdentifier()); }
MonoString* SystemInfo_get_deviceName() { return NewString(GetDeviceName()); }
MonoString* SystemInfo_get_deviceModel() { return NewString(GetDeviceModel()); }
MonoBoolean SystemInfo_get_supportsAccelerometer() { return false; }
MonoBoolean SystemInfo_get_supportsLocationService() { return false; }
MonoBoolean SystemInfo_get_supportsVibration() { return false; }
MonoBoolean SystemInfo_get_supportsGyroscope() { return DeviceInfo().supportsGyroscope; }
int32_t SystemInfo_get_deviceType() { return 3; }
int32_t SystemInfo_get_maxTextureSize() { return DeviceInfo().maxTextureSize; }

// --- Profiler: none in the player ---

const char kProfilerNotSupported[] = "Profiler is not supported in this build";

MonoBoolean Profiler_get_supported() { return false; }
MonoString* Profiler_get_logFile() { return nullptr; }
void Profiler_set_logFile(MonoString*) { ErrorString(kProfilerNotSupported); }
MonoBoolean Profiler_get_enableBinaryLog() { return false; }
void Profiler_set_enableBinaryLog(MonoBoolean) { ErrorString(kProfilerNotSupported); }
MonoBoolean Profiler_get_enabled() { return false; }
void Profiler_set_enabled(MonoBoolean) { ErrorString(kProfilerNotSupported); }
void Profiler_AddFramesFromFile(MonoString*) {}
void Profiler_BeginSample(MonoString*) {}
void Profiler_BeginSampleOnly(MonoString*) {}
void Profiler_EndSample() {}
uint32_t Profiler_get_usedHeapSize() { return 0; }
int32_t Profiler_GetRuntimeMemorySize(MonoObject*) { return 0; }
uint32_t Profiler_GetMonoHeapSize() { return 0; }
uint32_t Profiler_GetMonoUsedSize() { return 0; }
uint32_t Profiler_GetTotalAllocatedMemory() { return uint32_t(GetMemoryManager().GetTotalAllocatedMemory()); }
uint32_t Profiler_GetTotalReservedMemory() { return uint32_t(GetMemoryManager().GetTotalReservedMemory()); }
uint32_t Profiler_GetTotalUnusedReservedMemory()
{
    return uint32_t(GetMemoryManager().GetTotalUnusedReservedMemory());
}

// --- Reproduction ---

void Reproduction_CaptureScreenshot()
{
    RaiseKavraExceptionMessage("This method only works with internal development builds.");
}

// --- CrashReport: the player keeps none ---

MonoArray* CrashReport_GetReports()
{
    return CreateScriptingStringArray(std::vector<std::string>());
}

void CrashReport_GetReportData(MonoString*, double* time, MonoString** data)
{
    if (time != nullptr)
        *time = 0.0;
    if (data != nullptr)
        mono_gc_wbarrier_generic_store(data, reinterpret_cast<MonoObject*>(CreateScriptingString("")));
}

MonoBoolean CrashReport_RemoveReport(MonoString*)
{
    return false;
}

// --- Cursor ---

struct Vector2Value
{
    float x, y;
};

void Cursor_INTERNAL_CALL_SetCursor(MonoObject* texture, const Vector2Value* hotspot, int32_t mode)
{
    Object* native = ResolveScriptObject<Object>(texture);
    if (native != nullptr && !Object::IsDerivedFromClassID(native->GetClassID(), ClassID_Texture2D))
        native = nullptr;
    if (ScriptContentServices* services = GetScriptContentServices())
        services->SetCursor(native, hotspot != nullptr ? hotspot->x : 0.0f, hotspot != nullptr ? hotspot->y : 0.0f,
                            mode);
}

const InternalCallEntry kLayerMaskAndSystemInfoBindings[] = {
    {"KavraEngine.LayerMask::LayerToName", (const void*)&LayerMask_LayerToName},
    {"KavraEngine.LayerMask::NameToLayer", (const void*)&LayerMask_NameToLayer},
    {"KavraEngine.SystemInfo::get_operatingSystem", (const void*)&SystemInfo_get_operatingSystem},
    {"KavraEngine.SystemInfo::get_processorType", (const void*)&SystemInfo_get_processorType},
    {"KavraEngine.SystemInfo::get_processorCount", (const void*)&SystemInfo_get_processorCount},
    {"KavraEngine.SystemInfo::get_systemMemorySize", (const void*)&SystemInfo_get_systemMemorySize},
    {"KavraEngine.SystemInfo::get_graphicsMemorySize", (const void*)&SystemInfo_get_graphicsMemorySize},
    {"KavraEngine.SystemInfo::get_graphicsDeviceName", (const void*)&SystemInfo_get_graphicsDeviceName},
    {"KavraEngine.SystemInfo::get_graphicsDeviceVendor", (const void*)&SystemInfo_get_graphicsDeviceVendor},
    {"KavraEngine.SystemInfo::get_graphicsDeviceID", (const void*)&SystemInfo_get_graphicsDeviceID},
    {"KavraEngine.SystemInfo::get_graphicsDeviceVendorID", (const void*)&SystemInfo_get_graphicsDeviceVendorID},
    {"KavraEngine.SystemInfo::get_graphicsDeviceVersion", (const void*)&SystemInfo_get_graphicsDeviceVersion},
    {"KavraEngine.SystemInfo::get_graphicsShaderLevel", (const void*)&SystemInfo_get_graphicsShaderLevel},
    {"KavraEngine.SystemInfo::get_graphicsPixelFillrate", (const void*)&SystemInfo_get_graphicsPixelFillrate},
    {"KavraEngine.SystemInfo::get_supportsShadows", (const void*)&SystemInfo_get_supportsShadows},
    {"KavraEngine.SystemInfo::get_supportsRenderTextures", (const void*)&SystemInfo_get_supportsRenderTextures},
    {"KavraEngine.SystemInfo::get_supportsRenderToCubemap", (const void*)&SystemInfo_get_supportsRenderToCubemap},
    {"KavraEngine.SystemInfo::get_supportsImageEffects", (const void*)&SystemInfo_get_supportsImageEffects},
    {"KavraEngine.SystemInfo::get_supports3DTextures", (const void*)&SystemInfo_get_supports3DTextures},
    {"KavraEngine.SystemInfo::get_supportsComputeShaders", (const void*)&SystemInfo_get_supportsComputeShaders},
    {"KavraEngine.SystemInfo::get_supportsInstancing", (const void*)&SystemInfo_get_supportsInstancing},
    {"KavraEngine.SystemInfo::get_supportedRenderTargetCount", (const void*)&SystemInfo_get_supportedRenderTargetCount},
    {"KavraEngine.SystemInfo::get_supportsStencil", (const void*)&SystemInfo_get_supportsStencil},
    {"KavraEngine.SystemInfo::get_supportsVertexPrograms", (const void*)&SystemInfo_get_supportsVertexPrograms},
    {"KavraEngine.SystemInfo::SupportsRenderTextureFormat", (const void*)&SystemInfo_SupportsRenderTextureFormat},
    {"KavraEngine.SystemInfo::get_npotSupport", (const void*)&SystemInfo_get_npotSupport},
    {"KavraEngine.SystemInfo::get_deviceUniqueIdentifier", (const void*)&SystemInfo_get_deviceUniqueIdentifier},
    {"KavraEngine.SystemInfo::get_deviceName", (const void*)&SystemInfo_get_deviceName},
    {"KavraEngine.SystemInfo::get_deviceModel", (const void*)&SystemInfo_get_deviceModel},
    {"KavraEngine.SystemInfo::get_supportsAccelerometer", (const void*)&SystemInfo_get_supportsAccelerometer},
    {"KavraEngine.SystemInfo::get_supportsLocationService", (const void*)&SystemInfo_get_supportsLocationService},
    {"KavraEngine.SystemInfo::get_supportsVibration", (const void*)&SystemInfo_get_supportsVibration},
    {"KavraEngine.SystemInfo::get_supportsGyroscope", (const void*)&SystemInfo_get_supportsGyroscope},
    {"KavraEngine.SystemInfo::get_deviceType", (const void*)&SystemInfo_get_deviceType},
    {"KavraEngine.SystemInfo::get_maxTextureSize", (const void*)&SystemInfo_get_maxTextureSize},
};

const InternalCallEntry kProfilerBindings[] = {
    {"KavraEngine.Profiler::get_supported", (const void*)&Profiler_get_supported},
    {"KavraEngine.Profiler::get_logFile", (const void*)&Profiler_get_logFile},
    {"KavraEngine.Profiler::set_logFile", (const void*)&Profiler_set_logFile},
    {"KavraEngine.Profiler::get_enableBinaryLog", (const void*)&Profiler_get_enableBinaryLog},
    {"KavraEngine.Profiler::set_enableBinaryLog", (const void*)&Profiler_set_enableBinaryLog},
    {"KavraEngine.Profiler::get_enabled", (const void*)&Profiler_get_enabled},
    {"KavraEngine.Profiler::set_enabled", (const void*)&Profiler_set_enabled},
    {"KavraEngine.Profiler::AddFramesFromFile", (const void*)&Profiler_AddFramesFromFile},
    {"KavraEngine.Profiler::BeginSample", (const void*)&Profiler_BeginSample},
    {"KavraEngine.Profiler::BeginSampleOnly", (const void*)&Profiler_BeginSampleOnly},
    {"KavraEngine.Profiler::EndSample", (const void*)&Profiler_EndSample},
    {"KavraEngine.Profiler::get_usedHeapSize", (const void*)&Profiler_get_usedHeapSize},
    {"KavraEngine.Profiler::GetRuntimeMemorySize", (const void*)&Profiler_GetRuntimeMemorySize},
    {"KavraEngine.Profiler::GetMonoHeapSize", (const void*)&Profiler_GetMonoHeapSize},
    {"KavraEngine.Profiler::GetMonoUsedSize", (const void*)&Profiler_GetMonoUsedSize},
    {"KavraEngine.Profiler::GetTotalAllocatedMemory", (const void*)&Profiler_GetTotalAllocatedMemory},
    {"KavraEngine.Profiler::GetTotalReservedMemory", (const void*)&Profiler_GetTotalReservedMemory},
    {"KavraEngine.Profiler::GetTotalUnusedReservedMemory", (const void*)&Profiler_GetTotalUnusedReservedMemory},
    {"KavraEngineInternal.Reproduction::CaptureScreenshot", (const void*)&Reproduction_CaptureScreenshot},
};

const InternalCallEntry kCrashReportBindings[] = {
    {"KavraEngine.CrashReport::GetReports", (const void*)&CrashReport_GetReports},
    {"KavraEngine.CrashReport::GetReportData", (const void*)&CrashReport_GetReportData},
    {"KavraEngine.CrashReport::RemoveReport", (const void*)&CrashReport_RemoveReport},
};

const InternalCallEntry kCursorBindings[] = {
    {"KavraEngine.Cursor::INTERNAL_CALL_SetCursor", (const void*)&Cursor_INTERNAL_CALL_SetCursor},
};
} // namespace

void RegisterLayerMaskAndSystemInfoBindings()
{
    RegisterInternalCallTable(kLayerMaskAndSystemInfoBindings,
                              int(sizeof(kLayerMaskAndSystemInfoBindings) / sizeof(kLayerMaskAndSystemInfoBindings[0])));
}

void RegisterProfilerBindings()
{
    RegisterInternalCallTable(kProfilerBindings, int(sizeof(kProfilerBindings) / sizeof(kProfilerBindings[0])));
}

void RegisterCrashReportBindings()
{
    RegisterInternalCallTable(kCrashReportBindings, int(sizeof(kCrashReportBindings) / sizeof(kCrashReportBindings[0])));
}

void RegisterCursorBindings()
{
    RegisterInternalCallTable(kCursorBindings, int(sizeof(kCursorBindings) / sizeof(kCursorBindings[0])));
}
