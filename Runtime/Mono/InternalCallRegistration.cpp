#include "Runtime/Mono/InternalCallRegistration.h"

#include <mono/metadata/loader.h>

#include "Runtime/Foundation/LogAssert.h"
#include "Runtime/Objects/ModuleClassRegistration.h"

// Registrars of the core binding files, each defined beside its bindings.
void RegisterLayerMaskAndSystemInfoBindings();
void RegisterCoroutineBindings();
void RegisterScriptableObjectBindings();
void RegisterResourcesBindings();
void RegisterProfilerBindings();
void RegisterCrashReportBindings();
void RegisterAssetBundleBindings();
void RegisterGradientBindings();
void RegisterMathBindings();
void RegisterAsyncOperationBindings();
void RegisterObjectBindings();
void RegisterComponentBindings();
void RegisterGameObjectBindings();
void RegisterMonoBehaviourBindings();
void RegisterTransformBindings();
void RegisterTimeBindings();
void RegisterBehaviourBindings();
void RegisterDebugBindings();
void RegisterDisplayBindings();
void RegisterRandomBindings();
void RegisterApplicationBindings();
void RegisterCursorBindings();
void RegisterPlayerPrefsBindings();
void RegisterTextAssetBindings();

namespace
{
typedef void CoreRegistrar();

// The core binding files in their fixed registration order. A file that does not exist yet is
// simply not listed; when it arrives it takes its place in this order:
//   LayerMask, SystemInfo, Coroutine, ScriptableObject, Resources, Profiler, Reproduction;
//   CrashReport; AssetBundleCreateRequest, AssetBundle; Gradient; the graphics classes (OcclusionArea
//   ... StaticBatchingUtility); Texture, Texture2D, Cubemap, Texture3D, RenderTexture; GUI;
//   GUIUtility, GUIClip; GUILayoutUtility; GUISettings; GUIStyleState, RectOffset, GUIStyle; Event;
//   Gizmos; Vector3, Quaternion, Matrix4x4, Bounds, Mathf; ParticleSystem, ParticleSystemRenderer;
//   AsyncOperation; Object; Camera; Component; ComputeShader, ComputeBuffer; GameObject;
//   MonoBehaviour; Transform; LODGroup; Shader, Material; Time; Behaviour; Debug; Display; Light;
//   Random; Touch, Gyroscope, LocationService, Compass, Input; Application; Sprite, SpriteRenderer;
//   LightProbeGroup; Cursor; PlayerPrefs; the networking classes; TextAsset; WWW, Caching,
//   KavraLogWriter; ProceduralMaterial, ProceduralTexture; GameCenterPlatform, GcLeaderboard.
// The static modules' calls follow these (RegisterModuleICalls).
CoreRegistrar* const kCoreRegistrars[] = {
    // The first group: LayerMask, SystemInfo, Coroutine, ScriptableObject, Resources, Profiler,
    // Reproduction.
    &RegisterLayerMaskAndSystemInfoBindings,
    &RegisterCoroutineBindings,
    &RegisterScriptableObjectBindings,
    &RegisterResourcesBindings,
    &RegisterProfilerBindings, // with Reproduction
    &RegisterCrashReportBindings,
    &RegisterAssetBundleBindings,
    &RegisterGradientBindings,
    // Vector3, Quaternion, Matrix4x4, Bounds, Mathf.
    &RegisterMathBindings,
    &RegisterAsyncOperationBindings,
    &RegisterObjectBindings,
    &RegisterComponentBindings,
    &RegisterGameObjectBindings,
    &RegisterMonoBehaviourBindings,
    &RegisterTransformBindings,
    &RegisterTimeBindings,
    &RegisterBehaviourBindings,
    &RegisterDebugBindings,
    &RegisterDisplayBindings,
    &RegisterRandomBindings,
    &RegisterApplicationBindings,
    &RegisterCursorBindings,
    &RegisterPlayerPrefsBindings,
    &RegisterTextAssetBindings,
};

// The registered tables, kept by address: registration copies no names and allocates nothing.
struct RegisteredTable
{
    const InternalCallEntry* entries;
    int count;
};
enum { kMaxRegisteredTables = 256 };
RegisteredTable s_Tables[kMaxRegisteredTables];
int s_TableCount = 0;
int s_EntryCount = 0;
bool s_AllRegistered = false;
}

void RegisterAllInternalCalls()
{
    if (s_AllRegistered)
        return;
    s_AllRegistered = true;
    for (CoreRegistrar* registrar : kCoreRegistrars)
        registrar();
    RegisterModuleICalls();
}

void RegisterInternalCallTable(const InternalCallEntry* entries, int count)
{
    if (entries == nullptr || count <= 0)
        return;
    if (s_TableCount >= kMaxRegisteredTables)
    {
        ErrorStringFormat("Too many internal-call tables; %d calls starting with %s are not registered", count,
                          entries[0].name);
        return;
    }
    // Raw calls: no switch to the collector's safe mode around each call. Bindings read and write
    // managed objects directly, which is only sound while the thread stays in unsafe mode, and the
    // switch costs about fifteen times the call itself. A raw call blocked in native code is still
    // suspended by signal when the collector runs.
    for (int i = 0; i < count; ++i)
        mono_dangerous_add_raw_internal_call(entries[i].name, entries[i].function);
    s_Tables[s_TableCount++] = {entries, count};
    s_EntryCount += count;
}

int GetRegisteredInternalCallCount()
{
    return s_EntryCount;
}

const InternalCallEntry& GetRegisteredInternalCall(int index)
{
    static const InternalCallEntry kNone = {nullptr, nullptr};
    if (index < 0 || index >= s_EntryCount)
        return kNone;
    for (int t = 0; t < s_TableCount; ++t)
    {
        if (index < s_Tables[t].count)
            return s_Tables[t].entries[index];
        index -= s_Tables[t].count;
    }
    return kNone;
}
