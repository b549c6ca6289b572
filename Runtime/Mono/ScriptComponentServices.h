#pragma once
// What script components need of subsystems above the script runtime: the cameras' image filters,
// the GUI pass, the audio module's script filter, the physics modules' collision objects, downloads
// and asynchronous operations. Each subsystem installs its part when it starts; while a part is
// missing, the script hooks that need it do nothing (a behaviour's OnGUI, OnRenderImage or
// OnAudioFilterRead is then never called, a collision message passes null).
//
// The two behaviour lists that the render manager and the GUI manager walk (OnRenderObject
// behaviours, OnGUI listeners) live here too, so behaviours can join them before those managers
// exist. Main thread only, except where noted.
#include <cstdint>

#include <mono/metadata/object.h>

#include "Runtime/Objects/DelayedCallManager.h"

class Component;
class MonoBehaviour;
class Object;

// --- Behaviour lists ---

// A behaviour's link into one ScriptBehaviourList; in at most one list at a time.
struct ScriptBehaviourListNode
{
    ScriptBehaviourListNode* prev = nullptr;
    ScriptBehaviourListNode* next = nullptr;
    MonoBehaviour* behaviour = nullptr;

    bool IsInList() const { return prev != nullptr; }
    void RemoveFromList();
};

// An intrusive list with a sentinel head.
class ScriptBehaviourList
{
public:
    ScriptBehaviourList();
    ~ScriptBehaviourList();
    ScriptBehaviourList(const ScriptBehaviourList&) = delete;
    ScriptBehaviourList& operator=(const ScriptBehaviourList&) = delete;

    // Unlinks the node from wherever it is, then links it at the front.
    void PushFront(ScriptBehaviourListNode& node);
    // The same at the back.
    void PushBack(ScriptBehaviourListNode& node);
    bool IsEmpty() const { return m_Head.next == &m_Head; }
    size_t Size() const;
    // The first node and the end marker, for walks that may unlink the node they stand on: take
    // node->next before calling out.
    ScriptBehaviourListNode* Begin() { return m_Head.next; }
    ScriptBehaviourListNode* End() { return &m_Head; }

private:
    ScriptBehaviourListNode m_Head;
};

// The render manager's OnRenderObject behaviours (it calls MonoBehaviour::CallOnRenderObject on each).
ScriptBehaviourList& GetRenderObjectBehaviours();
// The GUI manager's OnGUI listeners in registration order (it calls MonoBehaviour::DoGUI on each).
ScriptBehaviourList& GetGUIListeners();

// --- Cameras ---

// The callback a camera runs in its image-effect pass: the behaviour, the source and destination
// render textures.
typedef void ScriptImageFilterCallback(MonoBehaviour* behaviour, Object* source, Object* destination);

struct ScriptImageFilter
{
    MonoBehaviour* behaviour;
    ScriptImageFilterCallback* callback;
    bool transformsToLDR;
    bool afterOpaque;

    bool operator==(const ScriptImageFilter& other) const
    {
        return behaviour == other.behaviour && callback == other.callback;
    }
};

class ScriptCameraServices
{
public:
    virtual ~ScriptCameraServices() {}
    // camera is a component of exactly the camera class.
    virtual void AddImageFilter(Component& camera, const ScriptImageFilter& filter) = 0;
    virtual void RemoveImageFilter(Component& camera, const ScriptImageFilter& filter) = 0;
};

// --- GUI ---

class ScriptGUIServices
{
public:
    virtual ~ScriptGUIServices() {}
    // A behaviour's object GUI state: made on first use, freed with the behaviour.
    virtual void* CreateObjectGUIState() = 0;
    virtual void DestroyObjectGUIState(void* state) = 0;
    // The GUI state's clip stack around one OnGUI call, with the current event.
    virtual void BeginOnGUI() = 0;
    virtual void EndOnGUI() = 0;
    virtual void ClearClipStack() = 0;
    // Makes the object state current (colours white, enabled, not changed, depth + 1) and undoes it.
    virtual void BeginObjectGUI(void* state) = 0;
    virtual void EndObjectGUI(void* state) = 0;
    // Whether the current event's type is "used".
    virtual bool IsCurrentEventUsed() = 0;
};

// --- Audio ---

// The audio module's filter that runs a behaviour's OnAudioFilterRead on the mixer thread.
class ScriptAudioFilter
{
public:
    virtual void* GetDSP() = 0;
    virtual void SetBypass(bool bypass) = 0;
    // Frees the filter; the behaviour never uses it again.
    virtual void Release() = 0;

protected:
    virtual ~ScriptAudioFilter() {}
};

class ScriptAudioServices
{
public:
    virtual ~ScriptAudioServices() {}
    // Null when the audio module cannot make one.
    virtual ScriptAudioFilter* CreateScriptFilter(MonoBehaviour& behaviour) = 0;
};

// --- Physics ---

class ScriptCollisionServices
{
public:
    virtual ~ScriptCollisionServices() {}
    // The managed Collision of a message's collision record (3D), or Collision2D of a 2D contact. The
    // 3D and the 2D physics modules each install their own (two slots below).
    virtual MonoObject* CreateCollision(void* collisionRecord) { return nullptr; }
    virtual MonoObject* CreateCollision2D(void* contactRecord) { return nullptr; }
};

// --- Downloads and asynchronous operations (the waits of coroutines) ---

class ScriptAsyncServices
{
public:
    virtual ~ScriptAsyncServices() {}

    // The native operation of a managed AsyncOperation (its first field), null when none.
    virtual bool IsOperationDone(void* operation) = 0;
    virtual bool OperationHasCoroutineCallback(void* operation) = 0;
    // Runs callback(behaviour, userData) on the main thread when the operation completes, then
    // cleanup(userData); null callback and cleanup clear what was set.
    virtual void SetOperationCoroutineCallback(void* operation, DelayedCallback* callback, Object* behaviour,
                                               void* userData, CleanupDelayedCallData* cleanup) = 0;
    virtual void RetainOperation(void* operation) = 0;
    virtual void ReleaseOperation(void* operation) = 0;

    // The download of a managed WWW (its first field): callback(behaviour, userData) once it is
    // done, then cleanup(userData). False when there is no download to wait for.
    virtual bool CallWhenDownloadDone(void* download, DelayedCallback* callback, Object* behaviour, void* userData,
                                      CleanupDelayedCallData* cleanup)
    {
        return false;
    }
    // The delayed-call function that polls downloads (cancelled with a behaviour's coroutines).
    virtual DelayedCallback* GetDownloadPollCallback() { return nullptr; }
};

// Installers; null uninstalls. Each returns the previous one.
ScriptCameraServices* SetScriptCameraServices(ScriptCameraServices* services);
ScriptGUIServices* SetScriptGUIServices(ScriptGUIServices* services);
ScriptAudioServices* SetScriptAudioServices(ScriptAudioServices* services);
ScriptCollisionServices* SetScriptCollisionServices(ScriptCollisionServices* services);
ScriptCollisionServices* SetScriptCollision2DServices(ScriptCollisionServices* services);
ScriptAsyncServices* SetScriptAsyncServices(ScriptAsyncServices* services);

ScriptCameraServices* GetScriptCameraServices();
ScriptGUIServices* GetScriptGUIServices();
ScriptAudioServices* GetScriptAudioServices();
ScriptCollisionServices* GetScriptCollisionServices();
ScriptCollisionServices* GetScriptCollision2DServices();
ScriptAsyncServices* GetScriptAsyncServices();
