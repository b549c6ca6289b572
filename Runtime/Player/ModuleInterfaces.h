#pragma once
// The global slots through which engine modules publish the operations other subsystems need, the
// frame steps of subsystems the player core does not link, and the loader for modules built as
// shared libraries. Each slot and step is null until its module sets it.
#include <cstdint>
#include <string>

class PhysicsModuleInterface;
class AnimationModuleInterface;
class Ray;

// The 3D physics module's ray queries; the module installs it at registration.
class RaycastInterface
{
public:
    virtual ~RaycastInterface() {}
    // Whether the ray hits a collider on a layer of the mask within the distance.
    virtual bool Raycast(const Ray& ray, float distance, uint32_t layerMask) = 0;
};
class TerrainManagerInterface;
class Physics2DInterface;
class AnimationInterface;
class Object;
class WWW;

// The audio operations the player core calls; the audio module creates the object at registration.
class AudioInterface
{
public:
    virtual ~AudioInterface() {}
    virtual void SetPause(bool paused) = 0;
    virtual void FixedUpdate() = 0;
    virtual void Update() = 0;
    virtual void StopAllMovieTextures() = 0;
    virtual void UpdatePlayingMovieTextures() = 0;
    virtual void MovieTexturesBeforeLevelUnload() = 0;

    // Clips and movies made from downloads (null on failure, logged by the audio module). Audio
    // type 0 takes the type from the URL's extension.
    virtual Object* CreateAudioClipFromWWW(WWW& /*www*/, bool /*threeD*/, bool /*stream*/, int /*audioType*/) { return nullptr; }
    virtual Object* CreateMovieTextureFromWWW(WWW& /*www*/) { return nullptr; }
    virtual Object* CreateOggVorbisClipFromWWW(WWW& /*www*/) { return nullptr; }
    // Whether the extension ("ogg", "wav", ...) names a playable audio type.
    virtual bool IsFormatSupported(const char* /*extension*/) { return false; }
};

AnimationModuleInterface* GetAnimationModuleInterface();
void SetAnimationModuleInterface(AnimationModuleInterface* animation);
PhysicsModuleInterface* GetPhysicsModuleInterface();
void SetPhysicsModuleInterface(PhysicsModuleInterface* physics);
RaycastInterface* GetRaycastInterface();
void SetRaycastInterface(RaycastInterface* raycast);
TerrainManagerInterface* GetTerrainManagerInterface();
void SetTerrainManagerInterface(TerrainManagerInterface* terrain);
AudioInterface* GetAudioInterface();
void SetAudioInterface(AudioInterface* audio);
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
bool LoadSymbols(const std::string& path, ...);
void UnloadDynamicLibrary(const std::string& path);
void UnloadDynamicLibraryByHandle(void* handle);
// The bundle's module library for the suffix; runs its "RegisterModule_<moduleName>" when found.
void LoadDynamicModule(const std::string& librarySuffix, const std::string& moduleName);
// Where LoadDynamicModule looks for a module library.
std::string GetDynamicModulePath(const std::string& librarySuffix);
