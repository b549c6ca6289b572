#pragma once
// The global slots through which engine modules publish the operations other subsystems need, the
// frame steps of subsystems the player core does not link, and the loader for modules built as
// shared libraries. Each slot and step is null until its module sets it.
#include <cstdint>
#include <string>

#include "Runtime/Foundation/DynamicArray.h"
#include "Runtime/Math/Vector3f.h"

class PhysicsModuleInterface;
class AnimationModuleInterface;
class Ray;

// A segment of a batch of ray queries (particle world collision).
struct PhysicsQuerySegment
{
    int32_t userData = 0; // the caller's; the service does not read it
    Vector3f from = Vector3f::zero;
    Vector3f to = Vector3f::zero;
};

// A hit: the segment's index in the batch (not set by the single raycast), the point and normal,
// the collider's instance ID and its attached rigidbody's (the collider's own when it has none).
struct PhysicsQueryHit
{
    int32_t segmentIndex = 0;
    Vector3f point = Vector3f::zero;
    Vector3f normal = Vector3f::zero;
    int32_t colliderInstanceID = 0;
    int32_t bodyInstanceID = 0;
};

// The 3D physics world's queries for other subsystems, published by the physics module from its
// class initialisation to its cleanup (GetRaycastInterface).
class PhysicsQueryService
{
public:
    virtual ~PhysicsQueryService() {}
    // Each segment against the colliders on the layers of the mask (static ones only when asked):
    // the nearest hit on a collider that is not a trigger is appended to hits. Callable from
    // several worker threads at once while the scene is neither stepped nor changed. Returns the
    // number of hits appended.
    virtual uint32_t RaycastSegments(const PhysicsQuerySegment* segments, uint32_t count,
                                     dynamic_array<PhysicsQueryHit>& hits, uint32_t layerMask, bool staticOnly) = 0;
    // The world raycast of the physics queries, on the main thread.
    virtual bool Raycast(const Ray& ray, float maxDistance, uint32_t layerMask, PhysicsQueryHit& hit) = 0;
};
class TerrainManagerInterface;
class Physics2DInterface;
class AnimationInterface;
class Object;
class WWW;

class MonoBehaviour;
class ScriptAudioFilter;
namespace FMOD
{
class DSP;
}

// The audio module's service object, through which the player core, the download bindings and the
// script runtime reach audio without depending on it; made once by the module entry. Slot order is
// part of the interface.
class AudioModuleInterface
{
public:
    virtual ~AudioModuleInterface() {}
    virtual void SetPause(bool paused) = 0;
    virtual void FixedUpdate() = 0;
    virtual void Update() = 0;
    // Every movie texture stops and re-uploads (quitting).
    virtual void ResetMovies() = 0;
    // Before rendering: playing movies decode their frame.
    virtual void UpdateMovies() = 0;
    // Level loading.
    virtual void PauseMovies() = 0;
    // The new MovieTexture or AudioClip (typed as objects: the player core does not see their
    // classes), null on failure (logged by the audio module). Audio type 0 takes the type from the
    // URL's extension.
    virtual Object* CreateMovieTexture(WWW& download) = 0;
    virtual Object* CreateAudioClipFromDownload(WWW& download, bool is3D, bool stream, int32_t audioType) = 0;
    // A clip from the download's whole bytes (Ogg Vorbis), named after the URL's last component.
    virtual Object* CreateAudioClipFromData(WWW& download) = 0;
    // Whether the extension ("ogg", "wav", ...) names a playable audio type.
    virtual bool IsSupportedAudioType(const char* extension) = 0;
    virtual FMOD::DSP* GetOrCreateScriptFilterDSP(ScriptAudioFilter* filter) = 0;
    virtual ScriptAudioFilter* CreateScriptFilter(MonoBehaviour& behaviour) = 0;
    virtual FMOD::DSP* GetScriptFilterDSP(ScriptAudioFilter* filter) = 0;
    virtual void SetDSPBypass(FMOD::DSP* dsp, bool bypass) = 0;
    // Re-applies the audio manager's stored settings.
    virtual void ApplyAudioSettings(int32_t mode) = 0;
};

AnimationModuleInterface* GetAnimationModuleInterface();
void SetAnimationModuleInterface(AnimationModuleInterface* animation);
PhysicsModuleInterface* GetPhysicsModuleInterface();
void SetPhysicsModuleInterface(PhysicsModuleInterface* physics);
PhysicsQueryService* GetRaycastInterface();
void SetRaycastInterface(PhysicsQueryService* queries);
TerrainManagerInterface* GetTerrainManagerInterface();
void SetTerrainManagerInterface(TerrainManagerInterface* terrain);
AudioModuleInterface* GetAudioInterface();
void SetAudioInterface(AudioModuleInterface* audio);
Physics2DInterface* GetPhysics2DInterface();
void SetPhysics2DInterface(Physics2DInterface* physics2D);
AnimationInterface* GetAnimationInterface();
void SetAnimationInterface(AnimationInterface* animation);

// Frame steps of subsystems that sit beside or above the player core and are not built into every
// program (procedural materials, web streams, scene visibility, render textures, GUI, particles,
// skinning, camera rendering, screenshots, game services). The player loop calls a step where the
// frame order puts it and skips it while null; a subsystem fills its steps when it starts.
struct PlayerFrameSteps
{
    typedef void Step();

    Step* updateProceduralMaterials = nullptr;
    Step* updateWebStreams = nullptr;
    Step* beginFrameVisibility = nullptr;
    // Temporary render textures unused for this many frames are released.
    void (*releaseUnusedTemporaryRenderTextures)(int32_t frames) = nullptr;
    Step* releaseStaleGUIStates = nullptr;
    Step* processQueuedGUIEvents = nullptr;
    // A GUI control holds the mouse (for the script mouse events).
    bool (*guiHoldsMouse)() = nullptr;
    // The script runtime's mouse events (OnMouseDown and the others), when the game uses them.
    void (*sendMouseEvents)(int32_t guiHoldsMouse, int32_t allCameras) = nullptr;
    Step* beginParticleUpdates = nullptr;
    Step* updateLegacyParticleEmitters = nullptr;
    Step* endParticleUpdates = nullptr;
    Step* renderManagerEndFrameUpdate = nullptr;
    Step* updateSkinnedMeshes = nullptr;
    Step* renderOffscreenCameras = nullptr;
    Step* renderCameras = nullptr;
    Step* repaintGUI = nullptr;
    // Writes the screenshot a script asked for (the loop hands the request over every frame).
    void (*writeScreenshot)(const std::string& path, int32_t superSize) = nullptr;
    Step* sceneEndFrame = nullptr;
    // After the input's end-of-frame step: the frame number fonts mark used characters with.
    Step* advanceFontUsageFrame = nullptr;
    Step* processGameServiceCallbacks = nullptr;

    // Empties every step.
    void Reset() { *this = PlayerFrameSteps(); }
};
// The one process-wide block.
PlayerFrameSteps& GetPlayerFrameSteps();

// Modules built as shared libraries (the player links its modules statically and does not use
// this). Handles are kept per path until unloaded; failures are logged and give null.
void* LoadDynamicLibrary(const std::string& path);
void* LoadSymbol(void* handle, const std::string& name);
void* LookupSymbol(const std::string& path, const std::string& name);
// Pairs of (symbol name, address of a pointer to fill) ended by a null name. Stops at the first
// symbol that is missing (later pointers stay untouched) and answers false.
bool LoadSymbols(const std::string& path, const char* name, ...);
void UnloadDynamicLibrary(const std::string& path);
void UnloadDynamicLibraryByHandle(void* handle);
// The bundle's module library for the suffix; runs its "RegisterModule_<moduleName>" when found.
void LoadDynamicModule(const std::string& librarySuffix, const std::string& moduleName);
// Where LoadDynamicModule looks for a module library.
std::string GetDynamicModulePath(const std::string& librarySuffix);
