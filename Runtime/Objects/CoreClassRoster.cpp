/*
 * Holds a fixed table of engine class IDs with their class callbacks and hands it, row by row, to
 * the object system. Linked modules may first overwrite the callbacks of their rows, which leaves
 * the row order alone, so the overwriting has to come before the hand-over. Rows without code of
 * their own use a callback that looks the class up in the engine class table and registers it
 * after its bases. That base walk reads the same rows again, so a module's callback is also found
 * when its class is first reached as the base of another.
 */
#include "Runtime/Objects/CoreClassRoster.h"

#include "Runtime/Foundation/LogAssert.h"

#include "Runtime/Objects/Behaviour.h"
#include "Runtime/Objects/Component.h"
#include "Runtime/Objects/DelayedCallManager.h"
#include "Runtime/Objects/EditorExtension.h"
#include "Runtime/Objects/GameManager.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Objects/GlobalGameManager.h"
#include "Runtime/Objects/LevelGameManager.h"
#include "Runtime/Objects/NamedObject.h"
#include "Runtime/Objects/TagManager.h"
#include "Runtime/Objects/Transform.h"
#include "Runtime/Objects/ModuleClassRegistration.h"
#include "Runtime/Objects/TimeManager.h"

namespace
{
// Classes whose module is not linked in keep their name, base and abstractness from the class table
// (no factory); a linked module puts its own callbacks in their place (SetCoreClassCallbacks).
template<int32_t kClassID>
void RegisterEngineClassRecord()
{
    // The class ID is a template argument because a roster callback is called without arguments:
    // &RegisterEngineClassRecord<20> is a plain function that already knows it stands for 20. An
    // ID the class table does not know registers nothing and logs nothing.
    if (const EngineClassInfo* info = GetEngineClassInfo(kClassID))
        RegisterEngineClassChain(*info);
}

// Row order is registration order and does not follow the IDs (43 stands between 21 and 23), so
// keep it when editing. A row may stand before the row of its base, since RegisterEngineClassChain
// brings in a base that is still absent. The array is not const because SetCoreClassCallbacks
// writes into it. Each ID appears once, and the searches below rely on that.
CoreClassRosterEntry kCoreClassRoster[] = {
    {1, &GameObject::RegisterClass, &GameObject::InitializeClass, nullptr, &GameObject::CleanupClass}, // GameObject
    {2, &Component::RegisterClass, nullptr, nullptr, nullptr}, // Component
    {3, &LevelGameManager::RegisterClass, nullptr, nullptr, nullptr}, // LevelGameManager
    {4, &Transform::RegisterClass, nullptr, nullptr, nullptr}, // Transform
    {5, &TimeManager::RegisterClass, nullptr, nullptr, nullptr}, // TimeManager
    {6, &GlobalGameManager::RegisterClass, nullptr, nullptr, nullptr}, // GlobalGameManager
    {8, &Behaviour::RegisterClass, &Behaviour::InitializeClass, nullptr, &Behaviour::CleanupClass}, // Behaviour
    {9, &GameManager::RegisterClass, nullptr, nullptr, nullptr}, // GameManager
    {12, &RegisterEngineClassRecord<12>, nullptr, nullptr, nullptr}, // ParticleAnimator
    {13, &RegisterEngineClassRecord<13>, nullptr, nullptr, nullptr}, // InputManager
    {15, &RegisterEngineClassRecord<15>, nullptr, nullptr, nullptr}, // EllipsoidParticleEmitter
    {17, &RegisterEngineClassRecord<17>, nullptr, nullptr, nullptr}, // Pipeline
    {18, &EditorExtension::RegisterClass, nullptr, nullptr, nullptr}, // EditorExtension
    {20, &RegisterEngineClassRecord<20>, nullptr, nullptr, nullptr}, // Camera
    {21, &RegisterEngineClassRecord<21>, nullptr, nullptr, nullptr}, // Material
    {43, &RegisterEngineClassRecord<43>, nullptr, nullptr, nullptr}, // Mesh
    {23, &RegisterEngineClassRecord<23>, nullptr, nullptr, nullptr}, // MeshRenderer
    {33, &RegisterEngineClassRecord<33>, nullptr, nullptr, nullptr}, // MeshFilter
    {25, &RegisterEngineClassRecord<25>, nullptr, nullptr, nullptr}, // Renderer
    {26, &RegisterEngineClassRecord<26>, nullptr, nullptr, nullptr}, // ParticleRenderer
    {27, &RegisterEngineClassRecord<27>, nullptr, nullptr, nullptr}, // Texture
    {28, &RegisterEngineClassRecord<28>, nullptr, nullptr, nullptr}, // Texture2D
    {29, &RegisterEngineClassRecord<29>, nullptr, nullptr, nullptr}, // SceneSettings
    {41, &RegisterEngineClassRecord<41>, nullptr, nullptr, nullptr}, // OcclusionPortal
    {45, &RegisterEngineClassRecord<45>, nullptr, nullptr, nullptr}, // Skybox
    {47, &RegisterEngineClassRecord<47>, nullptr, nullptr, nullptr}, // QualitySettings
    {48, &RegisterEngineClassRecord<48>, nullptr, nullptr, nullptr}, // Shader
    {49, &RegisterEngineClassRecord<49>, nullptr, nullptr, nullptr}, // TextAsset
    {72, &RegisterEngineClassRecord<72>, nullptr, nullptr, nullptr}, // ComputeShader
    {76, &RegisterEngineClassRecord<76>, nullptr, nullptr, nullptr}, // WorldParticleCollider
    {78, &TagManager::RegisterClass, nullptr, nullptr, nullptr}, // TagManager
    {84, &RegisterEngineClassRecord<84>, nullptr, nullptr, nullptr}, // RenderTexture
    {87, &RegisterEngineClassRecord<87>, nullptr, nullptr, nullptr}, // MeshParticleEmitter
    {88, &RegisterEngineClassRecord<88>, nullptr, nullptr, nullptr}, // ParticleEmitter
    {89, &RegisterEngineClassRecord<89>, nullptr, nullptr, nullptr}, // Cubemap
    {92, &RegisterEngineClassRecord<92>, nullptr, nullptr, nullptr}, // GUILayer
    {94, &RegisterEngineClassRecord<94>, nullptr, nullptr, nullptr}, // ScriptMapper
    {96, &RegisterEngineClassRecord<96>, nullptr, nullptr, nullptr}, // TrailRenderer
    {98, &DelayedCallManager::RegisterClass, nullptr, nullptr, nullptr}, // DelayedCallManager
    {102, &RegisterEngineClassRecord<102>, nullptr, nullptr, nullptr}, // TextMesh
    {108, &RegisterEngineClassRecord<108>, nullptr, nullptr, nullptr}, // Light
    {109, &RegisterEngineClassRecord<109>, nullptr, nullptr, nullptr}, // CGProgram
    {197, &RegisterEngineClassRecord<197>, nullptr, nullptr, nullptr}, // LightProbes
    {147, &RegisterEngineClassRecord<147>, nullptr, nullptr, nullptr}, // ResourceManager
    {117, &RegisterEngineClassRecord<117>, nullptr, nullptr, nullptr}, // Texture3D
    {119, &RegisterEngineClassRecord<119>, nullptr, nullptr, nullptr}, // Projector
    {120, &RegisterEngineClassRecord<120>, nullptr, nullptr, nullptr}, // LineRenderer
    {121, &RegisterEngineClassRecord<121>, nullptr, nullptr, nullptr}, // Flare
    {122, &RegisterEngineClassRecord<122>, nullptr, nullptr, nullptr}, // Halo
    {123, &RegisterEngineClassRecord<123>, nullptr, nullptr, nullptr}, // LensFlare
    {124, &RegisterEngineClassRecord<124>, nullptr, nullptr, nullptr}, // FlareLayer
    {125, &RegisterEngineClassRecord<125>, nullptr, nullptr, nullptr}, // HaloLayer
    {127, &RegisterEngineClassRecord<127>, nullptr, nullptr, nullptr}, // HaloManager
    {150, &RegisterEngineClassRecord<150>, nullptr, nullptr, nullptr}, // PreloadData
    {157, &RegisterEngineClassRecord<157>, nullptr, nullptr, nullptr}, // LightmapSettings
    {104, &RegisterEngineClassRecord<104>, nullptr, nullptr, nullptr}, // RenderSettings
    {130, &NamedObject::RegisterClass, nullptr, nullptr, nullptr}, // NamedObject
    {132, &RegisterEngineClassRecord<132>, nullptr, nullptr, nullptr}, // GUIText
    {131, &RegisterEngineClassRecord<131>, nullptr, nullptr, nullptr}, // GUITexture
    {128, &RegisterEngineClassRecord<128>, nullptr, nullptr, nullptr}, // Font
    {133, &RegisterEngineClassRecord<133>, nullptr, nullptr, nullptr}, // GUIElement
    {137, &RegisterEngineClassRecord<137>, nullptr, nullptr, nullptr}, // SkinnedMeshRenderer
    {141, &RegisterEngineClassRecord<141>, nullptr, nullptr, nullptr}, // BuildSettings
    {142, &RegisterEngineClassRecord<142>, nullptr, nullptr, nullptr}, // AssetBundle
    {192, &RegisterEngineClassRecord<192>, nullptr, nullptr, nullptr}, // OcclusionArea
    {198, &RegisterEngineClassRecord<198>, nullptr, nullptr, nullptr}, // ParticleSystem
    {199, &RegisterEngineClassRecord<199>, nullptr, nullptr, nullptr}, // ParticleSystemRenderer
    {30, &RegisterEngineClassRecord<30>, nullptr, nullptr, nullptr}, // GraphicsSettings
    {129, &RegisterEngineClassRecord<129>, nullptr, nullptr, nullptr}, // PlayerSettings
    {205, &RegisterEngineClassRecord<205>, nullptr, nullptr, nullptr}, // LODGroup
    {220, &RegisterEngineClassRecord<220>, nullptr, nullptr, nullptr}, // LightProbeGroup
    {182, &RegisterEngineClassRecord<182>, nullptr, nullptr, nullptr}, // WindZone
    {115, &RegisterEngineClassRecord<115>, nullptr, nullptr, nullptr}, // MonoScript
    {116, &RegisterEngineClassRecord<116>, nullptr, nullptr, nullptr}, // MonoManager
    {114, &RegisterEngineClassRecord<114>, nullptr, nullptr, nullptr}, // MonoBehaviour
    {212, &RegisterEngineClassRecord<212>, nullptr, nullptr, nullptr}, // SpriteRenderer
    {213, &RegisterEngineClassRecord<213>, nullptr, nullptr, nullptr}, // Sprite
};
}

// Works from the class up to its bases and registers on the way back, so a base has its record
// before the class that names it. The walk ends at a class that already has a record, at a
// negative base ID, or at a base the class table does not know. It therefore needs base links
// without a cycle.
void RegisterEngineClassChain(const EngineClassInfo& info)
{
    // A class can be reached twice, once as the base of an earlier row and once through its own
    // row; the second visit ends here and keeps the existing record.
    if (Object::ClassIDToClassRecord(info.classID) != nullptr)
        return;
    // A negative base ID means the class has no base; 0 counts as a real class ID and is looked
    // up.
    if (info.baseClassID >= 0 && Object::ClassIDToClassRecord(info.baseClassID) == nullptr)
    {
        // A base that a linked module registers itself gets its own record (with its factory): the
        // first registration of a class is the one that stays.
        Object::ClassCallback* moduleRegister = nullptr;
        for (const CoreClassRosterEntry& e : kCoreClassRoster)
        {
            // There is no early exit, but IDs are unique in the roster, so at most one row
            // matches. The callback read here is the current one, including one a module has put
            // in.
            if (e.classID == info.baseClassID)
                moduleRegister = e.registerClass;
        }
        // Null when the base has no row or its row carries no register callback. For a row still
        // using RegisterEngineClassRecord, the call comes back into this function for the base. If
        // the table gives 23 the base 25, for example, row 23 runs the callback of row 25 here,
        // although that row stands later in the roster.
        if (moduleRegister != nullptr)
            moduleRegister();
        // Looked up a second time because the callback may just have created the record; the class
        // table is only the fallback when it did not.
        if (Object::ClassIDToClassRecord(info.baseClassID) == nullptr)
        {
            if (const EngineClassInfo* base = GetEngineClassInfo(info.baseClassID))
                RegisterEngineClassChain(*base);
        }
    }
    // Reached also when the base could not be found anywhere; the class is then registered with
    // that base ID all the same.
    Object::RegisterClass(info.classID, info.baseClassID, info.name, 0, nullptr, info.isAbstract);
}

const CoreClassRosterEntry* GetCoreClassRoster(int32_t& count)
{
    // Taken from the array itself, so adding or removing a row needs no change here.
    count = (int32_t)(sizeof(kCoreClassRoster) / sizeof(kCoreClassRoster[0]));
    // Points at the live array, not a copy: later SetCoreClassCallbacks calls show through it.
    return kCoreClassRoster;
}

// Replaces all four callbacks together. A null argument clears that slot instead of keeping the
// earlier callback, so a module has to pass the full set. A call made after
// RegisterCoreClassCallbacks has run changes the row but is not passed on to Object by itself.
bool SetCoreClassCallbacks(int32_t classID, Object::ClassCallback* registerClass, Object::ClassCallback* initialize,
                           Object::ClassCallback* postInitialize, Object::ClassCallback* cleanup)
{
    for (CoreClassRosterEntry& e : kCoreClassRoster)
    {
        if (e.classID != classID)
            continue;
        e.registerClass = registerClass;
        e.initialize = initialize;
        e.postInitialize = postInitialize;
        e.cleanup = cleanup;
        return true;
    }
    // Reached only when no row matched, so the roster is unchanged; rows are never added at run
    // time.
    ErrorStringFormat("Class %d is not on the core class roster", (int)classID);
    return false;
}

void RegisterCoreClassCallbacks()
{
    // The modules fill their roster slots when they are registered.
    EnsureStaticModulesRegistered();
    int32_t count = 0;
    const CoreClassRosterEntry* roster = GetCoreClassRoster(count);
    for (int32_t i = 0; i < count; ++i)
    {
        const CoreClassRosterEntry& e = roster[i];
        // Null callbacks are passed on as they are; most rows have only a register callback.
        Object::RegisterClassCallbacks(e.classID, e.registerClass, e.initialize, e.postInitialize, e.cleanup);
    }
    // Comes after the loop so that the roster's classes keep their places ahead of the classes the
    // modules add.
    RegisterModuleClasses();
}
