// Writes the data folder of a built game from engine objects with their own transfer functions:
//   kavra-sample-game <data folder> sample|empty|levelload|physics2d|wrongrefs|movers|network|tones|silent|
//                     tonesbusy|silentbusy
//   kavra-sample-game --help (the kinds, a line each)
// "sample": mainData (the global managers and level 0's objects), sharedassets0.assets (level 0's
// script assets, text resources and a checker texture resource), level0 (level 1's objects: level i > 0 lies in "level<i-1>") and
// sharedassets1.assets (level 1's script asset), level1 (level 2: a crate falling onto a floor) and
// sharedassets2.assets (its script asset), level2 (level 3: a cone particle system) and
// sharedassets3.assets (its script asset), level3 (level 4: a quad with a procedural material) and
// sharedassets4.assets (its script asset), level4 (level 5: a door animated by its legacy Animation,
// whose clip event reaches its script) and sharedassets5.assets, level5 (level 6: a speaker playing a
// WAV clip through its script's audio filter, loaded twice) and sharedassets6.assets (its script asset),
// level6 (level 7: a navigation agent walking over a terrain's hill) and sharedassets7.assets (its
// script asset and the engine's terrain script), level7 (level 8: a movie texture on a quad, its sound through
// an echo filter) and sharedassets8.assets. "empty": mainData with the managers and a level without
// objects, and an empty sharedassets0.assets. "levelload": a first level whose script loads level 1,
// 1,000 roots with 49 children each (50,000 game objects and their transforms) and a script on the
// first root that reports its first Update and quits. "physics2d": mainData with the managers and
// one level in 2D physics: a "Floor" box collider and a "Box" with a 2D rigidbody falling onto it,
// whose script logs the fall and the resting place and quits; sharedassets0.assets holds the script.
// "wrongrefs": mainData with the managers and one level whose mesh filter stores a texture as its
// mesh, with a script that tries it from C# and quits. "movers": mainData with the managers and one
// level of 10,000 game objects, each with a transform and a C# script that moves it every frame
// (the player is told when to quit; no quality level waits for vertical sync). "tones" and "silent":
// 32 audio sources looping a tone, and the same game objects without them (see WriteTonesGame).
// Every game gets the built-in resource files (in the
// folder above the data folder and in the data folder's "Resources"). The build copies the
// assemblies into "Managed".
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "Runtime/Animation/Animation.h"
#include "Runtime/Animation/AnimationClip.h"
#include "Runtime/Animation/Animator.h"
#include "Runtime/Foundation/FileSystem.h"
#include "Runtime/Foundation/InitializeAndCleanup.h"
#include "Runtime/Foundation/MemoryManager.h"
#include "Runtime/Foundation/PathNameUtility.h"
#include "Runtime/Foundation/Thread.h"
#include "Runtime/Input/InputManager.h"
#include "Runtime/Input/KeyCode.h"
#include "Runtime/Mono/MonoManager.h"
#include "Runtime/Mono/MonoScript.h"
#include "Runtime/Mono/TextAsset.h"
#include "Runtime/Objects/ClassIDs.h"
#include "Runtime/Objects/EngineInitialization.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Objects/GameObjectUtilityDestroy.h"
#include "Runtime/Objects/ManagerContext.h"
#include "Runtime/Objects/ObjectSerializeDefines.h"
#include "Runtime/Objects/Transform.h"
#include "Runtime/Player/BuildSettings.h"
#include "Runtime/Player/PlayerSettings.h"
#include "Runtime/Player/QualitySettings.h"
#include "Runtime/Player/ResourceManager.h"
#include "Runtime/Lighting/Light.h"
#include "Runtime/Math/Rotations.h"
#include "Runtime/Audio/AudioClip.h"
#include "Runtime/Audio/AudioFilter.h"
#include "Runtime/Audio/AudioSource.h"
#include "Runtime/Audio/MovieTexture.h"
#include "Runtime/Navigation/NavMesh.h"
#include "Runtime/Navigation/NavMeshAgent.h"
#include "Runtime/Navigation/NavMeshObstacle.h"
#include "Runtime/Navigation/NavMeshSettings.h"
#include "Runtime/Particles/ParticleSystem.h"
#include "Runtime/Physics/TerrainCollider.h"
#include "Runtime/Terrain/TerrainData.h"
#include "Runtime/Particles/Legacy/EllipsoidParticleEmitter.h"
#include "Runtime/Particles/Legacy/ParticleAnimator.h"
#include "Runtime/Particles/Legacy/ParticleRenderer.h"
#include "Runtime/Particles/ParticleSystemRenderer.h"
#include "Runtime/Physics/BoxCollider.h"
#include "Runtime/Physics/ClothRenderer.h"
#include "Runtime/Physics/InteractiveCloth.h"
#include "Runtime/Physics/Rigidbody.h"
#include "Runtime/Network/NetworkManager.h"
#include "Runtime/Network/NetworkView.h"
#include "Runtime/Physics2D/BoxCollider2D.h"
#include "Runtime/Physics2D/Rigidbody2D.h"
#include "Runtime/Rendering/Camera.h"
#include "Runtime/Rendering/LineRenderer.h"
#include "Runtime/Rendering/MeshFilter.h"
#include "Runtime/Rendering/MeshRenderer.h"
#include "Runtime/Rendering/SpriteRenderer.h"
#include "Runtime/Rendering/TrailRenderer.h"
#include "Runtime/Rendering/SkinnedMeshRenderer.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/ScriptMapper.h"
#include "Runtime/Text/TextMesh.h"
#include "Runtime/Textures/Cubemap.h"
#include "Runtime/Textures/Sprite.h"
#include "ProceduralKit/ProceduralKitPackage.h"
#include "Runtime/ProceduralMaterials/ProceduralMaterial.h"
#include "Runtime/Textures/Texture2D.h"
#include "Runtime/Textures/Texture3D.h"
#include "Tools/SampleGame/BuiltinResourceFiles.h"
#include "Tools/SampleGame/SampleFoliage.h"
#include "Tools/SerializedFileWriter/AnimationClipWriter.h"
#include "Tools/SerializedFileWriter/AnimatorAssetWriter.h"
#include "Tools/SerializedFileWriter/AnimatorSteeringControllerWriter.h"
#include "Tools/SerializedFileWriter/NavMeshTileSetWriter.h"
#include "Tools/SerializedFileWriter/OggMovieEncoder.h"
#include "Tools/SerializedFileWriter/SerializedFileWriter.h"
#include "Tools/SerializedFileWriter/StoredScriptBehaviour.h"
#include "Tools/SerializedFileWriter/StoredTerrain.h"

namespace
{
const char kNamespace[] = "KavraSample";
const char kGameAssembly[] = "SampleGame.dll";
const char kEngineVersion[] = "4.3.4f1";
// The built-in tag "MainCamera": Camera.main is the first enabled camera so tagged.
constexpr uint32_t kMainCameraTag = 5;
// The movie level's flat picture (Y, Cb, Cr; the sample game's tests convert it as the player does).
constexpr uint8_t kMovieY = 120, kMovieU = 100, kMovieV = 170;

template<class T>
T* NewObject(int32_t classID)
{
    Object* object = Object::Produce(classID, 0, kMemBaseObject, kCreateObjectDefault);
    if (object == nullptr)
        return nullptr;
    object->Reset();
    return static_cast<T*>(object);
}

// An asset scripts load by path: where it is stored, and the entries (of the same list) it needs.
struct ResourceDescription
{
    std::string key; // lower case, as the resource manager stores it
    int32_t fileID;  // in mainData's references
    int32_t pathID;
    std::vector<size_t> dependencies;
};

// A prefab the network manager may instantiate: its asset GUID and where it is stored.
struct NetworkPrefabDescription
{
    GUID guid;
    int32_t fileID;
    int32_t pathID;
};

struct GameDescription
{
    std::string productName;
    std::vector<std::string> levels;
    std::vector<std::string> assemblies;
    std::vector<ResourceDescription> resources;
    std::vector<NetworkPrefabDescription> networkPrefabs;
    // False: no quality level waits for vertical sync, so batch runs go as fast as their frames.
    bool vSync = true;
};

// Instance IDs that stand for the resource objects while the manager is written.
int32_t ResourceStandInID(size_t index)
{
    return -2000000 - (int32_t)index;
}

void FillResourceManager(ResourceManager& manager, SerializedFileWriter& writer, const GameDescription& game)
{
    for (size_t i = 0; i < game.resources.size(); ++i)
    {
        const ResourceDescription& resource = game.resources[i];
        writer.MapReference(ResourceStandInID(i), resource.fileID, resource.pathID);
        manager.AddResource(resource.key, ResourceStandInID(i));
        if (resource.dependencies.empty())
            continue;
        std::vector<int32_t> needs;
        for (size_t dependency : resource.dependencies)
            needs.push_back(ResourceStandInID(dependency));
        manager.AddDependencies(ResourceStandInID(i), needs);
    }
}

// The name map lists the built-in shaders the writer authors; they lie in the two built-in resource
// files, which mainData names as externals after the ones it has.
int32_t ShaderStandInID(size_t index)
{
    return -3000000 - (int32_t)index;
}

void FillScriptMapper(ScriptMapper& mapper, SerializedFileWriter& writer)
{
    FileIdentifier defaults;
    defaults.pathName = kDefaultResourcesReferencePath;
    writer.AddExternal(defaults);
    const int32_t defaultsFileID = (int32_t)writer.GetExternalCount();
    FileIdentifier extra;
    extra.pathName = kBuiltinExtraReferencePath;
    writer.AddExternal(extra);
    const int32_t extraFileID = (int32_t)writer.GetExternalCount();
    const std::vector<BuiltinShaderFile>& shaders = GetBuiltinShaderFiles();
    for (size_t i = 0; i < shaders.size(); ++i)
    {
        writer.MapReference(ShaderStandInID(i), shaders[i].inDefaultResources ? defaultsFileID : extraFileID,
                            shaders[i].localFileID);
        mapper.AddShader(shaders[i].shaderName, ShaderStandInID(i));
    }
}

// Every global manager the linked engine can make, with the game's settings; the rest (modules not
// linked) the player makes from code or reports.
bool AddGlobalManagers(SerializedFileWriter& writer, int32_t& nextPathID, const GameDescription& game)
{
    const ManagerContext& context = GetManagerContext();
    for (int32_t slot = 0; slot < ManagerContext::kGlobalManagerCount; ++slot)
    {
        const int32_t classID = context.m_ManagerClassIDs[slot];
        if (classID == -1)
            continue;
        Object* manager = NewObject<Object>(classID);
        if (manager == nullptr)
            continue;
        manager->SetName(Object::ClassIDToString(classID));
        switch (slot)
        {
        case ManagerContext::kPlayerSettings:
        {
            PlayerSettings& settings = *static_cast<PlayerSettings*>(manager);
            settings.companyName = "Kavra";
            settings.productName = game.productName;
            // Batch runs and the benchmark need no window; a windowed run starts small.
            settings.defaultIsFullScreen = false;
            settings.defaultIsNativeResolution = false;
            settings.defaultScreenWidth = 640;
            settings.defaultScreenHeight = 480;
            settings.displayResolutionDialog = 0;
            settings.runInBackground = true;
            break;
        }
        case ManagerContext::kBuildSettings:
        {
            BuildSettings& settings = *static_cast<BuildSettings*>(manager);
            settings.levels = game.levels;
            settings.m_Version = kEngineVersion;
            settings.isDebugBuild = true;
            break;
        }
        case ManagerContext::kQualitySettings:
            // Reset gave the six default levels, "Good" current.
            if (!game.vSync)
            {
                for (QualitySetting& level : static_cast<QualitySettings*>(manager)->GetQualityLevelsMutable())
                    level.vSyncCount = 0;
            }
            break;
        case ManagerContext::kInputManager:
        {
            // The default axes and the game's own: "Spin" turns the spinner faster one way or the
            // other ("e" and "q", or the arrow keys).
            std::vector<InputAxis>& axes = static_cast<InputManager*>(manager)->GetAxes();
            axes.emplace_back("Spin");
            axes.back().MakeKeyAxis(StringToKey("e"), StringToKey("q"), StringToKey("right"), StringToKey("left"));
            axes.back().SetDescriptiveNames("Spin right", "Spin left");
            break;
        }
        case ManagerContext::kMonoManager:
            static_cast<MonoManager*>(manager)->SetAssemblyNames(game.assemblies);
            break;
        case ManagerContext::kResourceManager:
            FillResourceManager(*static_cast<ResourceManager*>(manager), writer, game);
            break;
        case ManagerContext::kScriptMapper:
            FillScriptMapper(*static_cast<ScriptMapper*>(manager), writer);
            break;
        case ManagerContext::kNetworkManager:
            for (size_t i = 0; i < game.networkPrefabs.size(); ++i)
            {
                const NetworkPrefabDescription& prefab = game.networkPrefabs[i];
                const int32_t standIn = -4000000 - (int32_t)i;
                writer.MapReference(standIn, prefab.fileID, prefab.pathID);
                static_cast<NetworkManager*>(manager)->GetAssetToPrefab()[prefab.guid] = PPtr<GameObject>(standIn);
            }
            break;
        default:
            break;
        }
        const bool added = writer.AddObject(nextPathID++, classID, *manager);
        DeleteObjectInternal(manager);
        if (!added)
        {
            fprintf(stderr, "kavra-sample-game: could not write the %s\n", Object::ClassIDToString(classID));
            return false;
        }
    }
    return true;
}

// The script assets of a shared-assets file: path IDs from 1 in the order given. Returns their
// instance IDs (live until the scene is written).
struct ScriptAsset
{
    const char* className;
    int32_t executionOrder;
    // An engine script class (the terrain's, say) names its own namespace and assembly.
    const char* nameSpace = kNamespace;
    const char* assembly = kGameAssembly;
};

std::vector<MonoScript*> AddScripts(SerializedFileWriter& writer, const std::vector<ScriptAsset>& scripts)
{
    std::vector<MonoScript*> written;
    int32_t pathID = 1;
    for (const ScriptAsset& asset : scripts)
    {
        MonoScript* script = NewObject<MonoScript>(ClassID_MonoScript);
        script->Init("", asset.className, asset.nameSpace, asset.assembly, false);
        script->SetName(asset.className);
        script->SetExecutionOrder(asset.executionOrder);
        writer.AddObject(pathID++, ClassID_MonoScript, *script);
        written.push_back(script);
    }
    return written;
}

// Text assets at the path IDs from firstPathID, in the order given.
bool AddTextAssets(SerializedFileWriter& writer, int32_t firstPathID,
                   const std::vector<std::pair<const char*, const char*>>& texts)
{
    int32_t pathID = firstPathID;
    for (const std::pair<const char*, const char*>& text : texts)
    {
        TextAsset* asset = NewObject<TextAsset>(ClassID_TextAsset);
        asset->SetName(text.first);
        asset->SetScript(text.second);
        const bool added = writer.AddObject(pathID++, ClassID_TextAsset, *asset);
        DeleteObjectInternal(asset);
        if (!added)
            return false;
    }
    return true;
}

// A 16 x 16 mipmapped checkerboard of 4 x 4 cells, orange and dark blue, at pathID.
bool AddCheckerTexture(SerializedFileWriter& writer, int32_t pathID)
{
    Texture2D* texture = NewObject<Texture2D>(ClassID_Texture2D);
    texture->SetName("checker");
    bool added = texture->CreateImage(16, 16, kTexFormatRGBA32, Texture2D::kMipmapMask);
    if (added)
    {
        uint8_t* texels = texture->GetRawImageData();
        for (int y = 0; y < 16; ++y)
            for (int x = 0; x < 16; ++x)
            {
                const bool light = ((x / 4) + (y / 4)) % 2 == 0;
                uint8_t* p = texels + (y * 16 + x) * 4;
                p[0] = light ? 240 : 20;
                p[1] = light ? 140 : 40;
                p[2] = light ? 30 : 110;
                p[3] = 255;
            }
        texture->RegenerateMipmaps();
        added = writer.AddObject(pathID, ClassID_Texture2D, *texture);
    }
    DeleteObjectInternal(texture);
    return added;
}

// A 16 x 16 mipmapped floor tile texture at pathID: 4 x 4 cells of 4 x 4 texels, a warm light grey
// where the cell indices add up to an even number and a cool darker grey elsewhere (the end-to-end
// test reads the floor's colours from these).
bool AddFloorTexture(SerializedFileWriter& writer, int32_t pathID)
{
    Texture2D* texture = NewObject<Texture2D>(ClassID_Texture2D);
    texture->SetName("floor");
    bool added = texture->CreateImage(16, 16, kTexFormatRGBA32, Texture2D::kMipmapMask);
    if (added)
    {
        uint8_t* texels = texture->GetRawImageData();
        for (int y = 0; y < 16; ++y)
            for (int x = 0; x < 16; ++x)
            {
                const bool light = ((x / 4) + (y / 4)) % 2 == 0;
                uint8_t* p = texels + (y * 16 + x) * 4;
                p[0] = light ? 230 : 150;
                p[1] = light ? 220 : 160;
                p[2] = light ? 200 : 175;
                p[3] = 255;
            }
        texture->RegenerateMipmaps();
        added = writer.AddObject(pathID, ClassID_Texture2D, *texture);
    }
    DeleteObjectInternal(texture);
    return added;
}

// A 16 x 16 mipmapped sky cube map at pathID: each face a vertical fade from its own tint at the top
// to white at the bottom, the seams smoothed.
bool AddSkyCubemap(SerializedFileWriter& writer, int32_t pathID)
{
    static const uint8_t kTints[6][3] = {{200, 90, 60}, {60, 90, 200}, {90, 160, 255},
                                         {70, 60, 50},  {120, 200, 90}, {200, 200, 80}};
    Cubemap* cube = NewObject<Cubemap>(ClassID_Cubemap);
    cube->SetName("sky");
    bool added = cube->CreateCubeImage(16, 16, kTexFormatRGBA32, Texture2D::kMipmapMask);
    if (added)
    {
        for (int f = 0; f < 6; ++f)
        {
            uint8_t* texels = cube->GetRawImageData(f);
            for (int y = 0; y < 16; ++y)
                for (int x = 0; x < 16; ++x)
                {
                    uint8_t* p = texels + (y * 16 + x) * 4;
                    for (int c = 0; c < 3; ++c)
                        p[c] = (uint8_t)(kTints[f][c] + (255 - kTints[f][c]) * y / 15);
                    p[3] = 255;
                }
        }
        cube->RegenerateMipmaps();
        cube->SmoothEdges(2);
        added = writer.AddObject(pathID, ClassID_Cubemap, *cube);
    }
    DeleteObjectInternal(cube);
    return added;
}

// A 16 x 16 ARGB32 cube map without mipmaps at pathID, its faces mid grey: level 1's camera renders
// into it.
bool AddReflectionCubemap(SerializedFileWriter& writer, int32_t pathID)
{
    Cubemap* cube = NewObject<Cubemap>(ClassID_Cubemap);
    cube->SetName("reflection");
    bool added = cube->CreateCubeImage(16, 16, kTexFormatARGB32);
    if (added)
    {
        for (int f = 0; f < 6; ++f)
            memset(cube->GetRawImageData(f), 128, 16 * 16 * 4);
        added = writer.AddObject(pathID, ClassID_Cubemap, *cube);
    }
    DeleteObjectInternal(cube);
    return added;
}

// An 8 x 8 x 8 volume at pathID whose texel (x, y, z) is (32x, 32y, 32z) with a mip chain.
bool AddVolumeTexture(SerializedFileWriter& writer, int32_t pathID)
{
    Texture3D* volume = NewObject<Texture3D>(ClassID_Texture3D);
    volume->SetName("volume");
    bool added = volume->InitVolume(8, 8, 8, kTexFormatRGBA32, true);
    if (added)
    {
        uint8_t* texels = volume->GetVolumeData();
        for (int z = 0; z < 8; ++z)
            for (int y = 0; y < 8; ++y)
                for (int x = 0; x < 8; ++x)
                {
                    uint8_t* p = texels + ((z * 8 + y) * 8 + x) * 4;
                    p[0] = (uint8_t)(32 * x);
                    p[1] = (uint8_t)(32 * y);
                    p[2] = (uint8_t)(32 * z);
                    p[3] = 255;
                }
        volume->RegenerateMipmaps();
        added = writer.AddObject(pathID, ClassID_Texture3D, *volume);
    }
    DeleteObjectInternal(volume);
    return added;
}

// Two clips of the sample game: "walk", a legacy clip whose arm swings (rotation curves stored
// compressed) and bobs, with a footstep event; "spin", an Animator clip whose muscle clip turns a
// value once a second.
bool AddAnimationClips(SerializedFileWriter& writer, int32_t walkPathID, int32_t spinPathID)
{
    AnimationClip* walk = NewObject<AnimationClip>(ClassID_AnimationClip);
    walk->SetName("walk");
    walk->SetCompressed(true);
    walk->SetWrapMode(2);
    walk->GetRotationCurves().emplace_back();
    QuaternionCurve& swing = walk->GetRotationCurves().back();
    swing.path = "Arm/Lower";
    for (int k = 0; k <= 4; ++k)
    {
        const float angle = 0.4f * std::sin(1.5707964f * (float)k);
        KeyframeQuat key(0.25f * (float)k, Quaternionf(0.0f, 0.0f, std::sin(angle), std::cos(angle)));
        key.inSlope = key.outSlope = Quaternionf(0.0f, 0.0f, 0.0f, 0.0f);
        swing.curve.AddKey(key);
    }
    AnimationCurve bob;
    for (int k = 0; k <= 4; ++k)
        bob.AddKey(Keyframe(0.25f * (float)k, 2.5f + 0.1f * (float)(k % 2)));
    walk->SetCurve("Arm", ClassID_Transform, nullptr, "m_LocalPosition.y", &bob);
    AnimationEvent step;
    step.time = 0.5f;
    step.functionName = "Footstep";
    step.data = "left";
    walk->AddEvent(step);

    AnimationClip* spin = NewObject<AnimationClip>(ClassID_AnimationClip);
    spin->SetName("spin");
    StoredMuscleClipCurves curves;
    curves.denseCurveCount = 1;
    for (int frame = 0; frame <= 30; ++frame)
        curves.denseSamples.push_back(360.0f * (float)frame / 30.0f);
    curves.values.push_back(ValueConstant{BindingHash(std::string("spin")), 0u, 1u, 0u});
    StoredMuscleClipSettings settings;
    settings.stopTime = 1.0f;
    settings.loopTime = true;
    const bool built = BuildClipMuscleConstant(*spin, curves, settings, false);
    const bool added = built && writer.AddObject(walkPathID, ClassID_AnimationClip, *walk) &&
                       writer.AddObject(spinPathID, ClassID_AnimationClip, *spin);
    DeleteObjectInternal(walk);
    DeleteObjectInternal(spin);
    return added;
}

void DeleteObjects(const std::vector<MonoScript*>& objects)
{
    for (MonoScript* object : objects)
        DeleteObjectInternal(object);
}

// A scene being written: game objects with transforms and script behaviours.
class SceneWriter
{
public:
    SceneWriter(SerializedFileWriter& writer, int32_t firstPathID) : m_Writer(writer), m_NextPathID(firstPathID) {}
    ~SceneWriter()
    {
        // Destroying a root destroys its children and components.
        for (GameObject* root : m_Roots)
            DestroyObjectHighLevel(root, true);
        for (Object* asset : m_Assets)
            DeleteObjectInternal(asset);
    }

    GameObject* AddGameObject(const char* name, GameObject* parent = nullptr)
    {
        GameObject* gameObject = NewObject<GameObject>(ClassID_GameObject);
        gameObject->SetName(name);
        Transform* transform = NewObject<Transform>(ClassID_Transform);
        gameObject->AttachComponent(*transform);
        if (parent != nullptr)
            transform->SetParent(static_cast<Transform*>(parent->QueryComponentExactType(ClassID_Transform)));
        else
            m_Roots.push_back(gameObject);
        // Stored active; the behaviours attached later stay out of the update lists.
        gameObject->PostLoad(kPostLoadDefault);
        gameObject->Activate();
        Remember(gameObject);
        Remember(transform);
        return gameObject;
    }

    // A behaviour of the script (an object of the scripts' file, at its path ID) with stored fields.
    void AddBehaviour(GameObject& gameObject, int32_t scriptFileID, int32_t scriptPathID, StoredScriptBehaviour behaviour)
    {
        // The engine object only lends its instance ID to the game object's component list; the
        // stored record carries the data.
        Object* placeholder = NewObject<Object>(ClassID_MonoBehaviour);
        const int32_t scriptInstanceID = m_NextFakeID--;
        m_Writer.MapReference(scriptInstanceID, scriptFileID, scriptPathID);
        behaviour.behaviour.gameObject = gameObject.GetInstanceID();
        behaviour.behaviour.script = scriptInstanceID;
        // Each script's fields differ: one stored type per script.
        const int32_t typeID = -(scriptFileID * 1000 + scriptPathID);
        m_Behaviours.push_back({placeholder, typeID, std::move(behaviour)});
        gameObject.AttachComponent(*static_cast<Component*>(placeholder));
        Remember(placeholder);
    }

    // A built-in component of the game object, stored with its own transfer.
    template<class T>
    T* AddComponent(GameObject& gameObject)
    {
        T* component = NewObject<T>(T::GetClassIDStatic());
        gameObject.AttachComponent(*component);
        Remember(component, [this, component](int32_t pathID) {
            return m_Writer.AddObject(pathID, component->GetClassID(), *component);
        });
        return component;
    }
    // An asset stored in the level's file beside its objects (a material, say).
    template<class T>
    T* AddAsset(const char* name)
    {
        T* asset = NewObject<T>(T::GetClassIDStatic());
        asset->SetName(name);
        m_Assets.push_back(asset);
        Remember(asset, [this, asset](int32_t pathID) { return m_Writer.AddObject(pathID, asset->GetClassID(), *asset); });
        return asset;
    }
    // A record stored in the level's file in a layout of its own rather than by a live engine
    // object (the terrain data, say): the instance ID that stands for it in references.
    template<class T>
    int32_t AddStoredAsset(int32_t classID, T record)
    {
        const int32_t instanceID = m_NextFakeID--;
        auto stored = std::make_shared<T>(std::move(record));
        m_Stored.push_back({instanceID, [this, classID, stored](int32_t pathID) {
                                return m_Writer.AddObject(pathID, classID, *stored);
                            }});
        return instanceID;
    }
    // An object of another file (fileID: its index in the externals) that the level refers to.
    int32_t ExternalReference(int32_t fileID, int32_t pathID)
    {
        const int32_t instanceID = m_NextFakeID--;
        m_Writer.MapReference(instanceID, fileID, pathID);
        return instanceID;
    }

    bool Write()
    {
        // Path IDs first: references between the objects are mapped before any is written.
        std::vector<int32_t> pathIDs;
        for (Object* object : m_Objects)
        {
            pathIDs.push_back(m_NextPathID++);
            m_Writer.MapReference(object->GetInstanceID(), 0, pathIDs.back());
        }
        std::vector<int32_t> storedPathIDs;
        for (const StoredEntry& stored : m_Stored)
        {
            storedPathIDs.push_back(m_NextPathID++);
            m_Writer.MapReference(stored.instanceID, 0, storedPathIDs.back());
        }
        for (size_t i = 0; i < m_Stored.size(); ++i)
        {
            if (!m_Stored[i].write(storedPathIDs[i]))
            {
                fprintf(stderr, "kavra-sample-game: could not write a stored record\n");
                return false;
            }
        }
        for (size_t i = 0; i < m_Objects.size(); ++i)
        {
            Object* object = m_Objects[i];
            bool added;
            if (BehaviourEntry* behaviour = FindBehaviour(object))
                added = m_Writer.AddObject(pathIDs[i], ClassID_MonoBehaviour, behaviour->stored, behaviour->typeID);
            else if (m_Writers[i])
                added = m_Writers[i](pathIDs[i]);
            else if (object->GetClassID() == ClassID_GameObject)
                added = m_Writer.AddObject(pathIDs[i], ClassID_GameObject, *static_cast<GameObject*>(object));
            else
                added = m_Writer.AddObject(pathIDs[i], object->GetClassID(), *static_cast<Transform*>(object));
            if (!added)
            {
                fprintf(stderr, "kavra-sample-game: could not write a %s\n", Object::ClassIDToString(object->GetClassID()));
                return false;
            }
        }
        return true;
    }

private:
    struct StoredEntry
    {
        int32_t instanceID;
        std::function<bool(int32_t)> write;
    };
    struct BehaviourEntry
    {
        Object* placeholder;
        int32_t typeID;
        StoredScriptBehaviour stored;
    };

    void Remember(Object* object, std::function<bool(int32_t)> writer = nullptr)
    {
        m_Objects.push_back(object);
        m_Writers.push_back(std::move(writer));
    }

    BehaviourEntry* FindBehaviour(Object* object)
    {
        for (BehaviourEntry& entry : m_Behaviours)
        {
            if (entry.placeholder == object)
                return &entry;
        }
        return nullptr;
    }

    SerializedFileWriter& m_Writer;
    int32_t m_NextPathID;
    // Instance IDs that stand for objects of other files; far below any the engine hands out.
    int32_t m_NextFakeID = -1000000;
    std::vector<Object*> m_Objects;
    std::vector<std::function<bool(int32_t)>> m_Writers; // empty for game objects, transforms, behaviours
    std::vector<Object*> m_Assets;
    std::vector<GameObject*> m_Roots;
    std::vector<BehaviourEntry> m_Behaviours;
    std::vector<StoredEntry> m_Stored;
};

FileIdentifier External(const char* path)
{
    FileIdentifier identifier;
    identifier.pathName = path;
    return identifier;
}

bool WriteFile(SerializedFileWriter& writer, const std::string& folder, const char* name)
{
    const std::string path = AppendPathName(folder, name);
    if (writer.WriteToFile(path))
        return true;
    fprintf(stderr, "kavra-sample-game: could not write %s\n", path.c_str());
    return false;
}

// A file that holds only the given scripts.
bool WriteScriptsFile(const std::string& folder, const char* name, const std::vector<ScriptAsset>& assets)
{
    SerializedFileWriter shared;
    std::vector<MonoScript*> scripts = AddScripts(shared, assets);
    const bool written = WriteFile(shared, folder, name);
    DeleteObjects(scripts);
    return written;
}

Transform& TransformOf(GameObject& gameObject);

// A floor of 10 x 10 units facing up, centred at centre: one quad stored in the level's file, its
// texture once across it, drawn with a Diffuse material. It receives shadows and casts none.
void AddFloor(SceneWriter& scene, const Vector3f& centre, int32_t diffuseShader, int32_t floorTexture)
{
    Mesh* mesh = scene.AddAsset<Mesh>("Floor");
    const Vector3f vertices[4] = {Vector3f(-5, 0, -5), Vector3f(-5, 0, 5), Vector3f(5, 0, 5), Vector3f(5, 0, -5)};
    mesh->SetVertices(vertices, 4);
    const Vector3f normals[4] = {Vector3f(0, 1, 0), Vector3f(0, 1, 0), Vector3f(0, 1, 0), Vector3f(0, 1, 0)};
    mesh->SetNormals(normals, 4);
    const Vector2f uv[4] = {Vector2f(0, 0), Vector2f(0, 1), Vector2f(1, 1), Vector2f(1, 0)};
    mesh->SetUv(0, uv, 4);
    const uint32_t indices[6] = {0, 1, 2, 0, 2, 3};
    mesh->SetIndices(indices, 6, 0, kMeshTopologyTriangles);
    mesh->RecalculateBounds();

    Material* material = scene.AddAsset<Material>("Floor");
    material->SetShaderReference(PPtr<Shader>(diffuseShader));
    KavraPropertySheet& saved = material->GetSavedProperties();
    saved.m_Colors[FastPropertyName("_Color")] = ColorRGBAf(1.0f, 1.0f, 1.0f, 1.0f);
    KavraTexEnv texture;
    texture.m_Texture = floorTexture;
    saved.m_TexEnvs[FastPropertyName("_MainTex")] = texture;

    GameObject* floor = scene.AddGameObject("Floor");
    TransformOf(*floor).SetLocalPosition(centre);
    scene.AddComponent<MeshFilter>(*floor)->SetSharedMesh(PPtr<Mesh>(mesh));
    MeshRenderer* renderer = scene.AddComponent<MeshRenderer>(*floor);
    renderer->SetMaterialCount(1);
    renderer->SetMaterial(PPtr<Material>(material), 0);
    renderer->SetCastShadows(false);
}

// The level's navigation settings naming its mesh, bound to the navigation manager as the level's
// load binds them: the agents made after it join a crowd instead of each warning that there is no
// valid NavMesh.
void AddNavMeshSettings(SceneWriter& scene, NavMesh* mesh)
{
    NavMeshSettings* settings = scene.AddAsset<NavMeshSettings>("NavMeshSettings");
    settings->SetNavMesh(mesh);
    settings->PostLoad(kPostLoadDefault);
}

// Level 0's navigation: one tile over its 10 x 10 floor at centre, two walkable halves side by
// side, in a NavMesh asset that the level's NavMeshSettings names, and an agent on it.
void AddFloorNavigation(SceneWriter& scene, const Vector3f& centre)
{
    NavMeshTileBuilder tile;
    const float x0 = centre.x - 5, x1 = centre.x, x2 = centre.x + 5, z0 = centre.z - 5, z1 = centre.z + 5;
    for (float x : {x0, x1, x2})
    {
        tile.AddVertex(x, centre.y, z0);
        tile.AddVertex(x, centre.y, z1);
    }
    // Vertices: 0 (x0, z0), 1 (x0, z1), 2 (x1, z0), 3 (x1, z1), 4 (x2, z0), 5 (x2, z1).
    tile.polygons.push_back({{0, 1, 3, 2}, {0, 0, 2, 0}});
    tile.polygons.push_back({{2, 3, 5, 4}, {1, 0, 0, 0}});
    TileGridParameters grid = {};
    grid.origin[0] = x0;
    grid.origin[1] = centre.y;
    grid.origin[2] = z0;
    grid.tileWidth = grid.tileDepth = 10.0f;
    grid.maxTiles = 1;
    // Room for the polygons a carving obstacle cuts the two into (the door level's door).
    grid.maxPolygons = 64;
    const std::vector<uint8_t> set = BuildNavMeshTileSet(grid, {{1u << 1, tile.Build()}});
    NavMesh* mesh = scene.AddAsset<NavMesh>("NavMesh");
    mesh->SetMeshData(set.data(), set.size());
    AddNavMeshSettings(scene, mesh);
    // An agent standing on the floor's left half; it joins the crowd when the level's mesh binds.
    GameObject* walker = scene.AddGameObject("Walker");
    TransformOf(*walker).SetLocalPosition(Vector3f(x0 + 2.5f, centre.y, centre.z));
    scene.AddComponent<NavMeshAgent>(*walker)->Reset();
}

// What level 0 shows: a main camera and a sun looking at a row of cubes with Diffuse materials (the checker
// texture tinted per cube, from sharedassets0.assets, mainData's first external); the spinning child
// is the middle cube.
void AddLevelZeroView(SceneWriter& scene, GameObject& spinner, int32_t checkerPathID, int32_t floorPathID,
                      int32_t defaultsFileID, int32_t extraFileID)
{
    const int32_t cubeMesh = scene.ExternalReference(defaultsFileID, FindBuiltinResourceFileID("Mesh", "Cube.fbx"));
    const int32_t diffuse = scene.ExternalReference(extraFileID, FindBuiltinShaderFileID("Diffuse"));
    const int32_t checker = scene.ExternalReference(1, checkerPathID);

    GameObject* cameraObject = scene.AddGameObject("Main Camera");
    cameraObject->SetTag(kMainCameraTag);
    static_cast<Transform*>(cameraObject->QueryComponentExactType(ClassID_Transform))
        ->SetLocalPosition(Vector3f(0.0f, 1.0f, -6.0f));
    Camera* camera = scene.AddComponent<Camera>(*cameraObject);
    camera->SetClearFlags(Camera::kClearSolidColor);
    camera->SetBackgroundColor(ColorRGBAf(0.19f, 0.3f, 0.47f, 0.0f));

    // The sun: a white directional light from above, front and left, with soft shadows.
    GameObject* sun = scene.AddGameObject("Sun");
    static_cast<Transform*>(sun->QueryComponentExactType(ClassID_Transform))
        ->SetLocalRotation(EulerToQuaternion(Vector3f(50.0f, -30.0f, 0.0f) * (3.14159265f / 180.0f)));
    Light* light = scene.AddComponent<Light>(*sun);
    light->SetType(kLightDirectional);
    light->SetColor(ColorRGBAf(1.0f, 0.96f, 0.84f, 1.0f));
    light->SetShadowType(kShadowSoft);

    // A bluish point light low beside the right cube; the level script moves it before the first frame.
    GameObject* lamp = scene.AddGameObject("Lamp");
    TransformOf(*lamp).SetLocalPosition(Vector3f(3.0f, 0.0f, 0.0f));
    Light* lampLight = scene.AddComponent<Light>(*lamp);
    lampLight->SetType(kLightPoint);
    lampLight->SetColor(ColorRGBAf(0.5f, 0.7f, 1.0f, 1.0f));
    lampLight->SetIntensity(0.8f);
    lampLight->SetRange(2.5f);

    // The floor the cubes hover over, 1.5 below their centres.
    AddFloor(scene, Vector3f(0.0f, -1.5f, 4.0f), diffuse, scene.ExternalReference(1, floorPathID));

    static const ColorRGBAf kTints[] = {ColorRGBAf(1.0f, 0.45f, 0.35f, 1.0f), ColorRGBAf(1.0f, 1.0f, 1.0f, 1.0f),
                                        ColorRGBAf(0.4f, 0.6f, 1.0f, 1.0f)};
    static const char* const kNames[] = {"Left Cube", "", "Right Cube"};
    for (int i = 0; i < 3; ++i)
    {
        GameObject* cube = i == 1 ? &spinner : scene.AddGameObject(kNames[i]);
        if (i != 1)
            static_cast<Transform*>(cube->QueryComponentExactType(ClassID_Transform))
                ->SetLocalPosition(Vector3f(2.0f * (float)(i - 1), 0.0f, 0.0f));
        Material* material = scene.AddAsset<Material>(i == 1 ? "Spinner" : kNames[i]);
        material->SetShaderReference(PPtr<Shader>(diffuse));
        KavraPropertySheet& saved = material->GetSavedProperties();
        saved.m_Colors[FastPropertyName("_Color")] = kTints[i];
        KavraTexEnv texture;
        texture.m_Texture = checker;
        saved.m_TexEnvs[FastPropertyName("_MainTex")] = texture;
        scene.AddComponent<MeshFilter>(*cube)->SetSharedMesh(PPtr<Mesh>(cubeMesh));
        MeshRenderer* renderer = scene.AddComponent<MeshRenderer>(*cube);
        renderer->SetMaterialCount(1);
        renderer->SetMaterial(PPtr<Material>(material), 0);
    }
}

// Level 0's ribbons and sprite, all drawn with the built-in sprite material: a trail left by a tip
// that the spinner carries round, a line along the floor in front of the cubes fading from orange
// to blue, and the checker texture as a sprite above the right cube (clear of the skinned arm).
void AddLevelZeroSpritesAndRibbons(SceneWriter& scene, GameObject& spinner, int32_t checkerPathID,
                                   int32_t defaultsFileID)
{
    const PPtr<Material> spriteMaterial(
        scene.ExternalReference(defaultsFileID, FindBuiltinResourceFileID("Material", "Sprites-Default.mat")));

    GameObject* tip = scene.AddGameObject("Trail Tip", &spinner);
    static_cast<Transform*>(tip->QueryComponentExactType(ClassID_Transform))->SetLocalPosition(Vector3f(1.2f, 0.5f, 0.0f));
    TrailRenderer* trail = scene.AddComponent<TrailRenderer>(*tip);
    trail->SetMaterial(spriteMaterial, 0);
    trail->SetTime(1.5f);
    // The tip moves about one unit a second: close points keep the short trail smooth.
    trail->SetMinVertexDistance(0.02f);
    trail->SetStartWidth(0.2f);
    trail->SetEndWidth(0.0f);
    trail->GetColors().colors[0] = ColorRGBA32(255, 230, 120, 255);
    trail->GetColors().colors[1] = ColorRGBA32(255, 160, 60, 220);
    trail->GetColors().colors[2] = ColorRGBA32(230, 90, 40, 160);
    trail->GetColors().colors[3] = ColorRGBA32(160, 60, 120, 80);
    trail->GetColors().colors[4] = ColorRGBA32(90, 60, 160, 0);

    GameObject* lineObject = scene.AddGameObject("Floor Line");
    LineRenderer* line = scene.AddComponent<LineRenderer>(*lineObject);
    line->SetMaterial(spriteMaterial, 0);
    line->SetVertexCount(4);
    for (int i = 0; i < 4; ++i)
        line->SetPosition(i, Vector3f(-3.0f + 2.0f * (float)i, -1.3f + 0.15f * (float)(i % 2), 0.0f));
    line->SetWidth(0.12f, 0.04f);
    line->SetColors(ColorRGBAf(1.0f, 0.6f, 0.2f, 1.0f), ColorRGBAf(0.3f, 0.5f, 1.0f, 1.0f));

    // The checker (16 x 16 texels) at 16 pixels per unit: one unit square.
    Sprite* checker = scene.AddAsset<Sprite>("Checker Sprite");
    checker->InitializeQuad(PPtr<Texture2D>(scene.ExternalReference(1, checkerPathID)), 16, 16, Rectf(0, 0, 16, 16),
                            Vector2f(0.5f, 0.5f), 16.0f);
    GameObject* badge = scene.AddGameObject("Badge");
    static_cast<Transform*>(badge->QueryComponentExactType(ClassID_Transform))->SetLocalPosition(Vector3f(2.0f, 2.3f, 0.0f));
    SpriteRenderer* sprite = scene.AddComponent<SpriteRenderer>(*badge);
    sprite->SetMaterialCount(1);
    sprite->SetMaterial(spriteMaterial, 0);
    sprite->SetSprite(PPtr<Sprite>(checker));
    sprite->SetColor(ColorRGBAf(1.0f, 1.0f, 1.0f, 0.9f));
}

// The run count in the upper left of the camera's view: a text mesh drawn with the built-in font's
// material; the run counter script finds it by name and writes the text and its size.
void AddRunCountText(SceneWriter& scene, int32_t defaultsFileID)
{
    GameObject* text = scene.AddGameObject("Run Count");
    static_cast<Transform*>(text->QueryComponentExactType(ClassID_Transform))->SetLocalPosition(Vector3f(-4.2f, 4.1f, 0.0f));
    scene.AddComponent<TextMesh>(*text);
    MeshRenderer* renderer = scene.AddComponent<MeshRenderer>(*text);
    renderer->SetMaterialCount(1);
    renderer->SetMaterial(
        PPtr<Material>(scene.ExternalReference(defaultsFileID, FindBuiltinResourceFileID("Material", "Arial.ttf"))), 0);
}

// The arm's bending script: a script asset of sharedassets0.assets at a path ID of its own.
constexpr int32_t kArmBenderScript = 100;

bool AddArmBenderScript(SerializedFileWriter& writer)
{
    MonoScript* script = NewObject<MonoScript>(ClassID_MonoScript);
    script->Init("", "ArmBender", kNamespace, kGameAssembly, false);
    script->SetName("ArmBender");
    const bool added = writer.AddObject(kArmBenderScript, ClassID_MonoScript, *script);
    DeleteObjectInternal(script);
    return added;
}

// A two-bone arm above the cubes: two 1 x 0.25 quads (both windings, so either side shows) skinned
// to an upper and a lower bone; the lower bone's ArmBender script bends the elbow. The mesh is stored
// in the level's file with its bind poses and bone weights.
void AddSkinnedArm(SceneWriter& scene, int32_t diffuseShader, int32_t checkerTexture)
{
    Mesh* mesh = scene.AddAsset<Mesh>("Arm");
    // In the rest pose: from (-1, 2.5, 0) to the elbow at (0, 2.5, 0) and on to (1, 2.5, 0).
    const Vector3f vertices[8] = {Vector3f(-1, 2.375f, 0), Vector3f(0, 2.375f, 0), Vector3f(0, 2.625f, 0),
                                  Vector3f(-1, 2.625f, 0), Vector3f(0, 2.375f, 0), Vector3f(1, 2.375f, 0),
                                  Vector3f(1, 2.625f, 0),  Vector3f(0, 2.625f, 0)};
    mesh->SetVertices(vertices, 8);
    const Vector3f normals[8] = {Vector3f(0, 0, -1), Vector3f(0, 0, -1), Vector3f(0, 0, -1), Vector3f(0, 0, -1),
                                 Vector3f(0, 0, -1), Vector3f(0, 0, -1), Vector3f(0, 0, -1), Vector3f(0, 0, -1)};
    mesh->SetNormals(normals, 8);
    const Vector2f uv[8] = {Vector2f(0, 0), Vector2f(0.5f, 0), Vector2f(0.5f, 1), Vector2f(0, 1),
                            Vector2f(0.5f, 0), Vector2f(1, 0), Vector2f(1, 1), Vector2f(0.5f, 1)};
    mesh->SetUv(0, uv, 8);
    const uint32_t indices[24] = {0, 1, 2, 0, 2, 3, 0, 2, 1, 0, 3, 2, 4, 5, 6, 4, 6, 7, 4, 6, 5, 4, 7, 6};
    mesh->SetIndices(indices, 24, 0, kMeshTopologyTriangles);
    BoneInfluence influences[8] = {};
    for (int v = 0; v < 8; ++v)
    {
        influences[v].weight[0] = 1.0f;
        influences[v].boneIndex[0] = v < 4 ? 0 : 1;
    }
    mesh->SetBoneWeights(influences, 8);
    // Bind poses: the inverses of the bones' rest matrices.
    Matrix4x4f poses[2];
    poses[0].SetTranslate(Vector3f(1.0f, -2.5f, 0.0f));
    poses[1].SetTranslate(Vector3f(0.0f, -2.5f, 0.0f));
    mesh->SetBindposes(poses, 2);
    mesh->RecalculateBounds();

    GameObject* arm = scene.AddGameObject("Arm");
    GameObject* upper = scene.AddGameObject("Upper Arm", arm);
    GameObject* lower = scene.AddGameObject("Lower Arm", upper);
    TransformOf(*upper).SetLocalPosition(Vector3f(-1.0f, 2.5f, 0.0f));
    TransformOf(*lower).SetLocalPosition(Vector3f(1.0f, 0.0f, 0.0f));
    scene.AddBehaviour(*lower, 1, kArmBenderScript,
                       std::move(StoredScriptBehaviour().Float("degreesPerSecond", 90.0f).Float("maxDegrees", 90.0f)));

    Material* material = scene.AddAsset<Material>("Arm");
    material->SetShaderReference(PPtr<Shader>(diffuseShader));
    KavraPropertySheet& saved = material->GetSavedProperties();
    saved.m_Colors[FastPropertyName("_Color")] = ColorRGBAf(1.0f, 0.85f, 0.3f, 1.0f);
    KavraTexEnv texture;
    texture.m_Texture = checkerTexture;
    saved.m_TexEnvs[FastPropertyName("_MainTex")] = texture;
    SkinnedMeshRenderer* renderer = scene.AddComponent<SkinnedMeshRenderer>(*arm);
    dynamic_array<PPtr<Transform>> bones;
    bones.push_back(PPtr<Transform>(&TransformOf(*upper)));
    bones.push_back(PPtr<Transform>(&TransformOf(*lower)));
    renderer->SetMeshAndBones(mesh, bones);
    renderer->SetMaterialCount(1);
    renderer->SetMaterial(PPtr<Material>(material), 0);
    renderer->SetQuality(1);
}

// A Diffuse material tinted with the colour, over the texture when one is given (0: none).
Material* AddDiffuseMaterial(SceneWriter& scene, const char* name, int32_t diffuseShader, const ColorRGBAf& color,
                             int32_t texture = 0)
{
    Material* material = scene.AddAsset<Material>(name);
    material->SetShaderReference(PPtr<Shader>(diffuseShader));
    KavraPropertySheet& saved = material->GetSavedProperties();
    saved.m_Colors[FastPropertyName("_Color")] = color;
    if (texture != 0)
    {
        KavraTexEnv slot;
        slot.m_Texture = texture;
        saved.m_TexEnvs[FastPropertyName("_MainTex")] = slot;
    }
    return material;
}

// Draws the game object's box collider: a box mesh of the collider's size centred on the object,
// stored in the level's file, in the material. Four vertices a face, each with the face's normal and
// the texture once across it (on the top u along x and v along z, on the front u along x and v up).
void AddBoxRenderer(SceneWriter& scene, GameObject& gameObject, const Vector3f& size, Material* material)
{
    // Each face's normal and its u and v directions; normal = v x u, as the floor quad has it.
    struct Face
    {
        Vector3f normal, u, v;
    };
    const Face faces[6] = {{Vector3f(0, 1, 0), Vector3f(1, 0, 0), Vector3f(0, 0, 1)},
                           {Vector3f(0, -1, 0), Vector3f(1, 0, 0), Vector3f(0, 0, -1)},
                           {Vector3f(0, 0, -1), Vector3f(1, 0, 0), Vector3f(0, 1, 0)},
                           {Vector3f(0, 0, 1), Vector3f(-1, 0, 0), Vector3f(0, 1, 0)},
                           {Vector3f(1, 0, 0), Vector3f(0, 0, 1), Vector3f(0, 1, 0)},
                           {Vector3f(-1, 0, 0), Vector3f(0, 0, -1), Vector3f(0, 1, 0)}};
    const Vector3f half = size * 0.5f;
    std::vector<Vector3f> vertices, normals;
    std::vector<Vector2f> uv;
    std::vector<uint32_t> indices;
    for (const Face& face : faces)
    {
        const Vector3f centre = Scale(face.normal, half), u = Scale(face.u, half), v = Scale(face.v, half);
        const uint32_t first = (uint32_t)vertices.size();
        for (const auto& [du, dv] :
             {std::pair{-1.0f, -1.0f}, std::pair{-1.0f, 1.0f}, std::pair{1.0f, 1.0f}, std::pair{1.0f, -1.0f}})
        {
            vertices.push_back(centre + u * du + v * dv);
            normals.push_back(face.normal);
            uv.emplace_back(0.5f * (du + 1.0f), 0.5f * (dv + 1.0f));
        }
        for (uint32_t i : {0u, 1u, 2u, 0u, 2u, 3u})
            indices.push_back(first + i);
    }
    Mesh* mesh = scene.AddAsset<Mesh>(gameObject.GetName());
    mesh->SetVertices(vertices.data(), (uint32_t)vertices.size());
    mesh->SetNormals(normals.data(), (uint32_t)normals.size());
    mesh->SetUv(0, uv.data(), (uint32_t)uv.size());
    mesh->SetIndices(indices.data(), (uint32_t)indices.size(), 0, kMeshTopologyTriangles);
    mesh->RecalculateBounds();
    scene.AddComponent<MeshFilter>(gameObject)->SetSharedMesh(PPtr<Mesh>(mesh));
    MeshRenderer* renderer = scene.AddComponent<MeshRenderer>(gameObject);
    renderer->SetMaterialCount(1);
    renderer->SetMaterial(PPtr<Material>(material), 0);
}

// The crate level's flag: a static grey "Pole" (a thin box collider, drawn) with a 1.4 x 0.8 cloth
// "Flag" whose near edge lies in the pole and stays attached to it, drawn by a cloth renderer with a
// Diffuse material under a "Sun", seen by a "Main Camera" in front of the floor.
void AddFlagOnPole(SceneWriter& scene, int32_t diffuseShader)
{
    GameObject* cameraObject = scene.AddGameObject("Main Camera");
    TransformOf(*cameraObject).SetLocalPosition(Vector3f(1.0f, 2.5f, -7.0f));
    Camera* camera = scene.AddComponent<Camera>(*cameraObject);
    camera->SetBackgroundColor(ColorRGBAf(0.19f, 0.3f, 0.47f, 0.0f));
    GameObject* sun = scene.AddGameObject("Sun");
    TransformOf(*sun).SetLocalRotation(EulerToQuaternion(Vector3f(50.0f, -30.0f, 0.0f) * (3.14159265f / 180.0f)));
    Light* light = scene.AddComponent<Light>(*sun);
    light->SetType(kLightDirectional);

    GameObject* pole = scene.AddGameObject("Pole");
    TransformOf(*pole).SetLocalPosition(Vector3f(3.0f, 2.0f, 0.0f));
    BoxCollider* poleCollider = scene.AddComponent<BoxCollider>(*pole);
    poleCollider->SetSize(Vector3f(0.1f, 3.0f, 0.1f));
    AddBoxRenderer(scene, *pole, poleCollider->GetSize(),
                   AddDiffuseMaterial(scene, "Pole", diffuseShader, ColorRGBAf(0.6f, 0.6f, 0.65f, 1.0f)));

    // 8 x 5 points 0.2 apart in the flag's XY plane; both windings, so either side shows.
    constexpr int kColumns = 8, kRows = 5;
    std::vector<Vector3f> vertices, normals;
    std::vector<Vector2f> uv;
    for (int y = 0; y < kRows; ++y)
        for (int x = 0; x < kColumns; ++x)
        {
            vertices.emplace_back(0.2f * (float)x, 0.2f * (float)y, 0.0f);
            normals.emplace_back(0.0f, 0.0f, -1.0f);
            uv.emplace_back((float)x / (kColumns - 1), (float)y / (kRows - 1));
        }
    std::vector<uint32_t> indices;
    for (int y = 0; y + 1 < kRows; ++y)
        for (int x = 0; x + 1 < kColumns; ++x)
        {
            const uint32_t a = (uint32_t)(y * kColumns + x), b = a + 1, c = a + kColumns, d = c + 1;
            for (uint32_t i : {a, c, b, b, c, d, a, b, c, b, d, c})
                indices.push_back(i);
        }
    Mesh* mesh = scene.AddAsset<Mesh>("Flag");
    mesh->SetVertices(vertices.data(), (uint32_t)vertices.size());
    mesh->SetNormals(normals.data(), (uint32_t)normals.size());
    mesh->SetUv(0, uv.data(), (uint32_t)uv.size());
    mesh->SetIndices(indices.data(), (uint32_t)indices.size(), 0, kMeshTopologyTriangles);
    mesh->RecalculateBounds();

    GameObject* flag = scene.AddGameObject("Flag");
    TransformOf(*flag).SetLocalPosition(Vector3f(3.0f, 2.6f, 0.0f));
    InteractiveCloth* cloth = scene.AddComponent<InteractiveCloth>(*flag);
    cloth->Reset();
    cloth->GetAttachedColliders().push_back(ClothAttachment());
    cloth->GetAttachedColliders().back().m_Collider = poleCollider;
    cloth->SetThickness(0.05f);
    cloth->SetBendingStiffness(0.5f);
    cloth->SetRandomAcceleration(Vector3f(2.0f, 0.5f, 2.0f));
    cloth->SetExternalAcceleration(Vector3f(4.0f, 0.0f, 1.0f));
    cloth->SetMesh(PPtr<Mesh>(mesh));
    Material* material = scene.AddAsset<Material>("Flag");
    material->SetShaderReference(PPtr<Shader>(diffuseShader));
    material->GetSavedProperties().m_Colors[FastPropertyName("_Color")] = ColorRGBAf(0.9f, 0.2f, 0.15f, 1.0f);
    ClothRenderer* renderer = scene.AddComponent<ClothRenderer>(*flag);
    renderer->SetMaterialCount(1);
    renderer->SetMaterial(PPtr<Material>(material), 0);
}

// Level 2 (in "level1", its script in sharedassets2.assets): a static "Floor" box and a "Crate" with
// a rigidbody whose bottom starts 1.5 above the floor's top, both drawn (the floor tiles and the
// checker of sharedassets0.assets); the crate's script reports its landing and quits. Beside them a
// cloth flag hangs from a pole.
bool WriteCrateLevel(const std::string& folder, int32_t floorTexturePathID, int32_t checkerTexturePathID)
{
    if (!WriteScriptsFile(folder, "sharedassets2.assets", {{"CrateLevel", 0}}))
        return false;
    SerializedFileWriter level;
    level.AddExternal(External("sharedassets2.assets"));
    FileIdentifier extra;
    extra.pathName = kBuiltinExtraReferencePath;
    level.AddExternal(extra);
    const int32_t extraFileID = (int32_t)level.GetExternalCount();
    level.AddExternal(External("sharedassets0.assets"));
    const int32_t texturesFileID = (int32_t)level.GetExternalCount();
    SceneWriter scene(level, 1);
    const int32_t diffuse = scene.ExternalReference(extraFileID, FindBuiltinShaderFileID("Diffuse"));
    const ColorRGBAf white(1.0f, 1.0f, 1.0f, 1.0f);
    GameObject* floor = scene.AddGameObject("Floor");
    BoxCollider* floorCollider = scene.AddComponent<BoxCollider>(*floor);
    floorCollider->SetSize(Vector3f(10.0f, 1.0f, 10.0f));
    AddBoxRenderer(scene, *floor, floorCollider->GetSize(),
                   AddDiffuseMaterial(scene, "Floor", diffuse, white,
                                      scene.ExternalReference(texturesFileID, floorTexturePathID)));
    GameObject* crate = scene.AddGameObject("Crate");
    TransformOf(*crate).SetLocalPosition(Vector3f(0.0f, 2.5f, 0.0f));
    BoxCollider* crateCollider = scene.AddComponent<BoxCollider>(*crate);
    AddBoxRenderer(scene, *crate, crateCollider->GetSize(),
                   AddDiffuseMaterial(scene, "Crate", diffuse, white,
                                      scene.ExternalReference(texturesFileID, checkerTexturePathID)));
    scene.AddComponent<Rigidbody>(*crate);
    scene.AddBehaviour(*crate, 1, 1, std::move(StoredScriptBehaviour().Float("secondsBeforeGivingUp", 5.0f).Int("nextLevel", 6)));
    AddFlagOnPole(scene, diffuse);
    return scene.Write() && WriteFile(level, folder, "level1");
}

// Level 3 (in "level2", its scripts in sharedassets3.assets), seen by a main camera:
// - "Sparks", a particle system that plays on load, emitting from a cone (seed 7, ten particles a
//   second, each living two seconds), drawn with the built-in sprite material; its script logs the
//   particle count and the first particle's position after 30 frames and quits;
// - "Fountain", a system shooting particles up under gravity onto a static "Floor" (a box collider
//   whose top is at y = -0.5, drawn with the floor tiles under a sun), where the world collision
//   kills them; each death starts its
//   "Splash" sub-emitter (a burst of ten); its script logs the first "OnParticleCollision";
// - "Smoke Puff", a one-shot legacy ellipsoid emitter of twenty orange particles living 1.2 s, whose
//   animator destroys the game object once they are gone; its script logs the count every frame.
bool WriteParticleLevel(const std::string& folder, int32_t floorTexturePathID)
{
    if (!WriteScriptsFile(folder, "sharedassets3.assets", {{"ParticleLevel", 0}, {"ParticleCollisionLogger", 0}, {"SmokePuff", 0}}))
        return false;
    SerializedFileWriter level;
    level.AddExternal(External("sharedassets3.assets"));
    FileIdentifier defaults;
    defaults.pathName = kDefaultResourcesReferencePath;
    level.AddExternal(defaults);
    const int32_t defaultsFileID = (int32_t)level.GetExternalCount();
    level.AddExternal(External(kBuiltinExtraReferencePath));
    const int32_t extraFileID = (int32_t)level.GetExternalCount();
    level.AddExternal(External("sharedassets0.assets"));
    const int32_t texturesFileID = (int32_t)level.GetExternalCount();
    SceneWriter scene(level, 1);
    GameObject* view = scene.AddGameObject("Particle Camera");
    view->SetTag(kMainCameraTag);
    TransformOf(*view).SetLocalPosition(Vector3f(0.0f, 2.0f, -8.0f));
    Camera* camera = scene.AddComponent<Camera>(*view);
    camera->SetClearFlags(Camera::kClearSolidColor);
    camera->SetBackgroundColor(ColorRGBAf(0.1f, 0.1f, 0.15f, 1.0f));

    GameObject* sparks = scene.AddGameObject("Sparks");
    ParticleSystem* system = scene.AddComponent<ParticleSystem>(*sparks);
    ParticleSystemReadOnlyState& settings = system->GetCore().GetReadOnlyState();
    settings.randomSeed = 7;
    settings.playOnAwake = true;
    settings.looping = true;
    system->GetCore().GetInitialModule().startLifetime.scalar = 2.0f;
    system->GetCore().GetInitialModule().startLifetime.BuildOptimizedForms();
    system->GetCore().GetEmissionModule().rate.scalar = 10.0f;
    system->GetCore().GetEmissionModule().rate.BuildOptimizedForms();
    system->GetShapeModule().SetEnabled(true);
    system->GetShapeModule().type = kShapeCone;
    ParticleSystemRenderer* renderer = scene.AddComponent<ParticleSystemRenderer>(*sparks);
    renderer->SetMaterialCount(1);
    renderer->SetMaterial(
        PPtr<Material>(scene.ExternalReference(defaultsFileID, FindBuiltinResourceFileID("Material", "Sprites-Default.mat"))), 0);
    scene.AddBehaviour(*sparks, 1, 1, std::move(StoredScriptBehaviour().Int("framesBeforeLog", 30)));

    GameObject* floor = scene.AddGameObject("Floor");
    TransformOf(*floor).SetLocalPosition(Vector3f(0.0f, -1.0f, 0.0f));
    BoxCollider* floorCollider = scene.AddComponent<BoxCollider>(*floor);
    floorCollider->SetSize(Vector3f(10.0f, 1.0f, 10.0f));
    AddBoxRenderer(scene, *floor, floorCollider->GetSize(),
                   AddDiffuseMaterial(scene, "Floor",
                                      scene.ExternalReference(extraFileID, FindBuiltinShaderFileID("Diffuse")),
                                      ColorRGBAf(1.0f, 1.0f, 1.0f, 1.0f),
                                      scene.ExternalReference(texturesFileID, floorTexturePathID)));
    // The floor's light; the particles' sprite material is unlit.
    GameObject* sun = scene.AddGameObject("Sun");
    TransformOf(*sun).SetLocalRotation(EulerToQuaternion(Vector3f(50.0f, -30.0f, 0.0f) * (3.14159265f / 180.0f)));
    scene.AddComponent<Light>(*sun)->SetType(kLightDirectional);

    GameObject* splashObject = scene.AddGameObject("Splash");
    ParticleSystem* splash = scene.AddComponent<ParticleSystem>(*splashObject);
    splash->GetCore().GetReadOnlyState().randomSeed = 9;
    splash->GetCore().GetReadOnlyState().playOnAwake = false;
    splash->GetCore().GetInitialModule().startLifetime.scalar = 5.0f;
    splash->GetCore().GetInitialModule().startLifetime.BuildOptimizedForms();
    EmissionModule& burst = splash->GetCore().GetEmissionModule();
    burst.rate.scalar = 0.0f;
    burst.rate.BuildOptimizedForms();
    burst.m_BurstCount = 1;
    burst.time[0] = 0.0f;
    burst.cnt[0] = 10;

    GameObject* fountainObject = scene.AddGameObject("Fountain");
    // The cone's axis (+z) turned to point up.
    TransformOf(*fountainObject).SetLocalPosition(Vector3f(2.0f, 0.0f, 0.0f));
    TransformOf(*fountainObject).SetLocalRotation(EulerToQuaternion(Vector3f(-90.0f, 0.0f, 0.0f) * (3.14159265f / 180.0f)));
    ParticleSystem* fountain = scene.AddComponent<ParticleSystem>(*fountainObject);
    fountain->GetCore().GetReadOnlyState().randomSeed = 5;
    fountain->GetCore().GetReadOnlyState().moveWithTransform = false;
    InitialModule& start = fountain->GetCore().GetInitialModule();
    start.startLifetime.scalar = 3.0f;
    start.startLifetime.BuildOptimizedForms();
    start.startSpeed.scalar = 2.0f;
    start.startSpeed.BuildOptimizedForms();
    start.gravityModifier = 1.0f;
    fountain->GetCore().GetEmissionModule().rate.scalar = 10.0f;
    fountain->GetCore().GetEmissionModule().rate.BuildOptimizedForms();
    fountain->GetShapeModule().SetEnabled(true);
    fountain->GetShapeModule().type = kShapeCone;
    fountain->GetShapeModule().radius = 0.1f;
    fountain->GetShapeModule().angle = 10.0f;
    CollisionModule& collision = fountain->collisionModule;
    collision.SetEnabled(true);
    collision.type = 1;
    collision.quality = 0;
    collision.energyLossOnCollision = 1.0f;
    collision.collisionMessages = true;
    fountain->subModule.SetEnabled(true);
    fountain->subModule.subEmitters[4] = PPtr<ParticleSystem>(splash);
    scene.AddBehaviour(*fountainObject, 1, 2, StoredScriptBehaviour());

    GameObject* puff = scene.AddGameObject("Smoke Puff");
    TransformOf(*puff).SetLocalPosition(Vector3f(-2.5f, 1.5f, 0.0f));
    EllipsoidParticleEmitter* emitter = scene.AddComponent<EllipsoidParticleEmitter>(*puff);
    emitter->m_OneShot = true;
    emitter->m_MinEmission = emitter->m_MaxEmission = 20.0f;
    emitter->m_MinEnergy = emitter->m_MaxEnergy = 1.2f;
    emitter->m_MinSize = emitter->m_MaxSize = 0.6f;
    emitter->m_WorldVelocity = Vector3f(0.0f, 0.4f, 0.0f);
    emitter->m_RndVelocity = Vector3f(0.3f, 0.3f, 0.3f);
    emitter->m_Ellipsoid = Vector3f(0.4f, 0.4f, 0.4f);
    ParticleAnimator* animator = scene.AddComponent<ParticleAnimator>(*puff);
    animator->SetAutodestruct(true);
    animator->SetSizeGrow(0.3f);
    const uint8_t alphas[ParticleAnimator::kColorKeys] = {255, 255, 255, 240, 220};
    for (int i = 0; i < ParticleAnimator::kColorKeys; ++i)
        animator->SetColorKey(i, ColorRGBA32(255, 140, 40, alphas[i]));
    ParticleRenderer* puffRenderer = scene.AddComponent<ParticleRenderer>(*puff);
    puffRenderer->SetMaterialCount(1);
    puffRenderer->SetMaterial(
        PPtr<Material>(scene.ExternalReference(defaultsFileID, FindBuiltinResourceFileID("Material", "Sprites-Default.mat"))), 0);
    scene.AddBehaviour(*puff, 1, 3, StoredScriptBehaviour());
    return scene.Write() && WriteFile(level, folder, "level2");
}

// Level 5 (in "level4", its script in sharedassets5.assets): a "Door" whose legacy
// The door level's characters: a chain "Upper" and "Upper/Lower" under each, a generic avatar of
// the three transforms, and a controller of two states: "Raise" turns the upper bone 90 degrees
// about z over one second, then, at its exit time, a quarter-second transition goes to "Lower",
// which turns it back. Both clips are muscle clips of four dense rotation curves at 30 samples a
// second. The second character animates with physics; each logs through its script. A third is
// steered by a script of its own.
bool AddAnimatedCharacters(SceneWriter& scene, int32_t scriptPathID, int32_t steeringScriptPathID)
{
    AnimationClip* raise = scene.AddAsset<AnimationClip>("Raise");
    AnimationClip* lower = scene.AddAsset<AnimationClip>("Lower");
    Avatar* avatar = scene.AddAsset<Avatar>("Chain");
    AnimatorController* controller = scene.AddAsset<AnimatorController>("Raise and Lower");
    if (!BuildBoneTurnClip(*raise, {"Upper"}, 0.0f, 90.0f) || !BuildBoneTurnClip(*lower, {"Upper"}, 90.0f, 0.0f) ||
        !BuildGenericAvatar(*avatar, {"", "Upper", "Upper/Lower"}) ||
        !BuildStateRowController(*controller, {raise, lower}, {"Raise", "Lower"}))
        return false;
    const char* labels[2] = {"Character", "Physics Character"};
    for (int c = 0; c < 2; ++c)
    {
        GameObject* character = scene.AddGameObject(labels[c]);
        TransformOf(*character).SetLocalPosition(Vector3f(-2.0f + 4.0f * (float)c, 0.0f, 2.0f));
        GameObject* upper = scene.AddGameObject("Upper", character);
        TransformOf(*upper).SetLocalPosition(Vector3f(0.0f, 0.5f, 0.0f));
        GameObject* lowerBone = scene.AddGameObject("Lower", upper);
        TransformOf(*lowerBone).SetLocalPosition(Vector3f(0.0f, 0.5f, 0.0f));
        Animator* animator = scene.AddComponent<Animator>(*character);
        animator->SetAvatar(avatar);
        animator->SetRuntimeAnimatorController(controller);
        animator->SetAnimatePhysics(c == 1);
        scene.AddBehaviour(*character, 1, scriptPathID, std::move(StoredScriptBehaviour().String("label", labels[c])));
    }
    // A third, steered by its script through the parameters of a controller of its own: Idle
    // raises, Jump (on the trigger) lowers, back to Idle at Jump's exit time.
    AnimatorController* steering = scene.AddAsset<AnimatorController>("Steering");
    if (!BuildSteeringController(*steering, {raise, lower}))
        return false;
    GameObject* steered = scene.AddGameObject("Steered Character");
    TransformOf(*steered).SetLocalPosition(Vector3f(0.0f, 0.0f, 4.0f));
    GameObject* steeredUpper = scene.AddGameObject("Upper", steered);
    TransformOf(*steeredUpper).SetLocalPosition(Vector3f(0.0f, 0.5f, 0.0f));
    Animator* animator = scene.AddComponent<Animator>(*steered);
    animator->SetAvatar(avatar);
    animator->SetRuntimeAnimatorController(steering);
    scene.AddBehaviour(*steered, 1, steeringScriptPathID,
                       std::move(StoredScriptBehaviour().String("label", "Steered Character").Int("jumpFrame", 5)));
    return true;
}

// Animation component loops a clip of its own file (the door slides out and back while it turns, an
// event at 0.5 s with the argument "creak"); the door's script logs each event and loads the audio
// level after the second. The door is a carving navigation obstacle on a walkable floor.
// A quarter turn about y over the first second and back over the next, flat at each key.
AnimationCurveQuat QuarterTurnAboutYAndBack()
{
    AnimationCurveQuat turn;
    for (int k = 0; k <= 2; ++k)
    {
        const float half = 0.25f * 3.14159265f * (float)(k % 2);
        KeyframeQuat key((float)k, Quaternionf(0.0f, std::sin(half), 0.0f, std::cos(half)));
        key.inSlope = key.outSlope = Quaternionf(0.0f, 0.0f, 0.0f, 0.0f);
        turn.AddKey(key);
    }
    return turn;
}

bool WriteDoorLevel(const std::string& folder)
{
    if (!WriteScriptsFile(folder, "sharedassets5.assets", {{"DoorLevel", 0}, {"CharacterLog", 0}, {"CharacterSteering", 0}}))
        return false;
    SerializedFileWriter level;
    level.AddExternal(External("sharedassets5.assets"));
    SceneWriter scene(level, 1);
    GameObject* view = scene.AddGameObject("Door Camera");
    view->SetTag(kMainCameraTag);
    TransformOf(*view).SetLocalPosition(Vector3f(0.0f, 1.0f, -6.0f));
    scene.AddComponent<Camera>(*view)->SetClearFlags(Camera::kClearSolidColor);

    AnimationClip* clip = scene.AddAsset<AnimationClip>("door");
    clip->SetWrapMode(kWrapLoop);
    // Flat around the event, so the pose the event sees does not hang on the frame times.
    AnimationCurve slide;
    for (const Vector2f& key : {Vector2f(0.0f, 0.0f), Vector2f(0.4f, 1.0f), Vector2f(0.6f, 1.0f), Vector2f(2.0f, 0.0f)})
        slide.AddKey(Keyframe(key.x, key.y));
    clip->SetCurve("", ClassID_Transform, nullptr, "m_LocalPosition.x", &slide);
    clip->AddRotationCurve(QuarterTurnAboutYAndBack(), "");
    AnimationEvent opened;
    opened.time = 0.5f;
    opened.functionName = "DoorOpened";
    opened.data = "creak";
    clip->AddEvent(opened);
    clip->PostLoad(0);

    GameObject* door = scene.AddGameObject("Door");
    Animation* animation = scene.AddComponent<Animation>(*door);
    animation->SetClip(clip);
    animation->GetClips().push_back(PPtr<AnimationClip>(clip));
    scene.AddBehaviour(*door, 1, 1, std::move(StoredScriptBehaviour().Int("eventsBeforeQuit", 2).Int("nextLevel", 6)));
    // The door stands on a walkable floor and cuts its box out of it: carved at load, cut again by
    // the navigation step whenever the animation moves or turns it.
    AddFloorNavigation(scene, Vector3f(0.0f, -0.5f, 0.0f));
    NavMeshObstacle* obstacle = scene.AddComponent<NavMeshObstacle>(*door);
    obstacle->SetCarving(true);
    obstacle->SetCarvingMoveThreshold(0.1f);
    if (!AddAnimatedCharacters(scene, 2, 3))
        return false;
    return scene.Write() && WriteFile(level, folder, "level4");
}

// A quad level's references: its scripts file first, then the built-in extra resources, whose file
// ID it returns.
int32_t AddScriptsAndBuiltinExtra(SerializedFileWriter& level, const char* scriptsFile)
{
    level.AddExternal(External(scriptsFile));
    FileIdentifier extra;
    extra.pathName = kBuiltinExtraReferencePath;
    level.AddExternal(extra);
    return (int32_t)level.GetExternalCount();
}

// A main camera at (0, 0, -3) looking along +z, clearing to dark grey, and a white directional light
// shining along +z: what the procedural and the movie levels show their quad with.
void AddQuadViewAndLight(SceneWriter& scene, const char* prefix)
{
    GameObject* view = scene.AddGameObject((std::string(prefix) + " Camera").c_str());
    view->SetTag(kMainCameraTag);
    TransformOf(*view).SetLocalPosition(Vector3f(0.0f, 0.0f, -3.0f));
    Camera* camera = scene.AddComponent<Camera>(*view);
    camera->SetClearFlags(Camera::kClearSolidColor);
    camera->SetBackgroundColor(ColorRGBAf(0.1f, 0.1f, 0.1f, 1.0f));
    GameObject* lamp = scene.AddGameObject((std::string(prefix) + " Light").c_str());
    Light* light = scene.AddComponent<Light>(*lamp);
    light->SetType(kLightDirectional);
    light->SetColor(ColorRGBAf(1.0f, 1.0f, 1.0f, 1.0f));
}

// A quad from (-1, -1) to (1, 1) at z 0 facing -z (texture v up), its own mesh stored in the
// level, drawn with the material and casting no shadow.
GameObject* AddFacingQuad(SceneWriter& scene, const char* name, Material* material)
{
    Mesh* mesh = scene.AddAsset<Mesh>(name);
    const Vector3f vertices[4] = {Vector3f(-1, -1, 0), Vector3f(-1, 1, 0), Vector3f(1, 1, 0), Vector3f(1, -1, 0)};
    mesh->SetVertices(vertices, 4);
    const Vector3f normals[4] = {Vector3f(0, 0, -1), Vector3f(0, 0, -1), Vector3f(0, 0, -1), Vector3f(0, 0, -1)};
    mesh->SetNormals(normals, 4);
    const Vector2f uv[4] = {Vector2f(0, 0), Vector2f(0, 1), Vector2f(1, 1), Vector2f(1, 0)};
    mesh->SetUv(0, uv, 4);
    const uint32_t indices[6] = {0, 1, 2, 0, 2, 3};
    mesh->SetIndices(indices, 6, 0, kMeshTopologyTriangles);
    mesh->RecalculateBounds();
    GameObject* quad = scene.AddGameObject(name);
    scene.AddComponent<MeshFilter>(*quad)->SetSharedMesh(PPtr<Mesh>(mesh));
    MeshRenderer* renderer = scene.AddComponent<MeshRenderer>(*quad);
    renderer->SetMaterialCount(1);
    renderer->SetMaterial(PPtr<Material>(material), 0);
    renderer->SetCastShadows(false);
    return quad;
}

// Level 4 (in "level3", its script in sharedassets4.assets): a main camera and a white light
// facing a quad whose material is procedural: a checker of the stand-in kit (8 x 8 texels, two
// cells a side, colour input "colour" red, the other cells blue) generated at load. Its script sets
// the colour to green, rebuilds at once, logs texels read back with GetPixels32, asks for a
// screenshot when the game was started with one, and loads the door level.
bool WriteProceduralLevel(const std::string& folder)
{
    if (!WriteScriptsFile(folder, "sharedassets4.assets", {{"ProceduralLevel", 0}}))
        return false;
    SerializedFileWriter level;
    const int32_t extraFileID = AddScriptsAndBuiltinExtra(level, "sharedassets4.assets");
    SceneWriter scene(level, 1);
    AddQuadViewAndLight(scene, "Procedural");

    proceduralkit::Graph graph;
    graph.name = "Checker";
    graph.log2Width = graph.log2Height = 3;
    graph.inputs.push_back({1, kSubstanceInputFloat4, "colour", {1, 0, 0, 1}});
    proceduralkit::Output checker;
    checker.uid = 10;
    checker.generator = proceduralkit::kGeneratorChecker;
    checker.inputA = 1;
    checker.b[0] = 0; checker.b[1] = 0; checker.b[2] = 1; checker.b[3] = 1;
    checker.param = 2;
    graph.outputs.push_back(checker);
    const std::vector<uint8_t> bytes = proceduralkit::WritePackage({graph});
    SubstanceArchive* package = scene.AddAsset<SubstanceArchive>("Checker Package");
    package->GetPackageBytes().assign(bytes.data(), bytes.data() + bytes.size());
    ProceduralMaterial* material = scene.AddAsset<ProceduralMaterial>("Checker");
    ProceduralTexture* texture = scene.AddAsset<ProceduralTexture>("Checker_Diffuse");
    texture->SetSubstanceTextureUID((uint64_t)10 << 32 | 10);
    texture->SetFormat(1);
    texture->SetType(1);
    texture->GetSettings().m_FilterMode = 0;
    texture->SetMaterialInstanceID(material->GetInstanceID());
    material->SetShaderReference(PPtr<Shader>(scene.ExternalReference(extraFileID, FindBuiltinShaderFileID("Diffuse"))));
    KavraPropertySheet& saved = material->GetSavedProperties();
    saved.m_Colors[FastPropertyName("_Color")] = ColorRGBAf(1.0f, 1.0f, 1.0f, 1.0f);
    KavraTexEnv slot;
    slot.m_Texture = texture->GetInstanceID();
    saved.m_TexEnvs[FastPropertyName("_MainTex")] = slot;
    material->SetPackagePPtr(PPtr<SubstanceArchive>(package->GetInstanceID()));
    material->SetPrototypeName("Checker");
    material->GetTextureReferences().push_back(PPtr<ProceduralTexture>(texture->GetInstanceID()));
    SubstanceInput colour;
    colour.name = "colour";
    colour.label = "Colour";
    colour.type = 6;
    colour.internalType = 3;
    colour.internalIdentifier = 1;
    colour.value.scalar[0] = colour.value.scalar[3] = 1;
    colour.alteredTexturesUID = {10};
    material->GetInputs().push_back(colour);
    material->SetFlags(kProceduralReadable);
    material->SetLoadingBehavior(kProceduralLoadGenerate);

    GameObject* quad = AddFacingQuad(scene, "Procedural Quad", material);
    scene.AddBehaviour(*quad, 1, 1, std::move(StoredScriptBehaviour().Int("nextLevel", 5)));
    return scene.Write() && WriteFile(level, folder, "level3");
}

// One second of a 440 Hz cosine of amplitude 0.5 as a WAV image, 16-bit mono at 48 kHz
// (sample i = round(16383.5 cos(2 pi 440 i / 48000))).
void WriteToneWav(dynamic_array<uint8_t>& wav)
{
    std::vector<int16_t> pcm(48000);
    for (size_t i = 0; i < pcm.size(); ++i)
        pcm[i] = (int16_t)std::lround(0.5 * 32767.0 * std::cos(2.0 * 3.14159265358979323846 * 440.0 * (double)i / 48000.0));
    AudioClip::WrapRawPCMAsWAV(48000, (uint32_t)(pcm.size() * 2), 1, 16, reinterpret_cast<const uint8_t*>(pcm.data()), wav);
}

// Level 6 (in "level5", its script in sharedassets6.assets): a "Speaker" whose script filters the
// sound of its audio source, which plays a stored WAV clip "Tone" on awake: one second of a 440 Hz
// cosine of amplitude 0.5, 16-bit mono at 48 kHz (sample i = round(16383.5 cos(2 pi 440 i / 48000))).
// The script logs the RMS of the first block of sound, loads its level once more (the level load after
// the mixer thread ran the script's filter), logs the RMS again and loads the terrain level.
bool WriteAudioLevel(const std::string& folder)
{
    if (!WriteScriptsFile(folder, "sharedassets6.assets", {{"AudioLevel", 0}}))
        return false;
    SerializedFileWriter level;
    level.AddExternal(External("sharedassets6.assets"));
    SceneWriter scene(level, 1);
    dynamic_array<uint8_t> wav(kMemTempAlloc);
    WriteToneWav(wav);
    AudioClip* clip = scene.AddAsset<AudioClip>("Tone");
    // No audio system in the writer: the clip only keeps its stored settings and bytes.
    clip->InitFromData(wav.data(), (uint32_t)wav.size(), false, false, AudioClip::kDecompressOnLoad, false,
                       FMOD_SOUND_TYPE_WAV, FMOD_SOUND_FORMAT_PCM16);
    GameObject* speaker = scene.AddGameObject("Speaker");
    // The filter first: it exists when the source starts playing on awake.
    scene.AddBehaviour(*speaker, 1, 1,
                       std::move(StoredScriptBehaviour().Float("secondsBeforeGivingUp", 5.0f).Int("nextLevel", 7).Int("reloads", 1)));
    AudioSource* source = scene.AddComponent<AudioSource>(*speaker);
    source->SetAudioClip(clip);
    source->SetPlayOnAwake(true);
    return scene.Write() && WriteFile(level, folder, "level5");
}

// The terrain level's ground: a 129 x 129 heightmap over 40 x 8 x 40 metres centred on the origin
// (the game object at (-20, 0, -20)) whose normalized height is a paraboloid hill,
// 0.4 (1 - r^2 / 48^2) within 48 samples of the middle sample (64, 64) and 0 beyond (3.2 m high, 15 m
// across its foot); two unlit splats, "Grass" (70, 150, 60) and "Sand" (200, 180, 120), weighed by a
// 32 x 32 control texture whose texels lie on the sand where their centres are within 8 m of the
// middle and on the grass elsewhere. The end-to-end test mirrors these numbers.
constexpr int32_t kTerrainSide = 129;
const Vector3f kTerrainSize(40.0f, 8.0f, 40.0f);
const Vector3f kTerrainOrigin(-20.0f, 0.0f, -20.0f);
constexpr int kTerrainControlSide = 32;
constexpr float kTerrainSandRadius = 8.0f;

float TerrainHillSample(int x, int z)
{
    const float dx = (float)(x - 64), dz = (float)(z - 64);
    return 0.4f * std::max(0.0f, 1.0f - (dx * dx + dz * dz) / (48.0f * 48.0f));
}

// The ground's world height at (x, z), on the heightmap's two triangles per cell (as the terrain
// interpolates it), for the writer's own placements.
float TerrainHillHeight(float worldX, float worldZ)
{
    const float step = kTerrainSize.x / (float)(kTerrainSide - 1);
    const float fx = (worldX - kTerrainOrigin.x) / step, fz = (worldZ - kTerrainOrigin.z) / step;
    const int x = std::clamp((int)std::floor(fx), 0, kTerrainSide - 2), z = std::clamp((int)std::floor(fz), 0, kTerrainSide - 2);
    const float u = fx - (float)x, v = fz - (float)z;
    const float h00 = TerrainHillSample(x, z), h10 = TerrainHillSample(x + 1, z), h01 = TerrainHillSample(x, z + 1),
                h11 = TerrainHillSample(x + 1, z + 1);
    const float h = u > v ? h00 + (h10 - h00) * u + (h11 - h10) * v : h00 + (h11 - h01) * u + (h01 - h00) * v;
    return kTerrainOrigin.y + h * kTerrainSize.y;
}

Texture2D* AddSolidTexture(SceneWriter& scene, const char* name, const ColorRGBAf& color)
{
    Texture2D* texture = scene.AddAsset<Texture2D>(name);
    if (!texture->CreateImage(4, 4, kTexFormatRGBA32, Texture2D::kMipmapMask))
        return nullptr;
    FillTextureWithColor(*texture, color);
    return texture;
}

// The terrain level's grass and trees (the sample's placement rules): a bright green grass layer in a
// band over the near half and 200 trees of one prototype over the far half. The prototype's prefab
// "Tree" is an upright quad 2 wide and 4 high facing the camera, drawn with the built-in soft
// occlusion leaves shader in dark green; it stays inactive, so only the terrain draws it. The grass
// and tree records are made on a terrain data of the same heights, which sets the trees onto the
// surface, and copied into the stored record.
const ColorRGBAf kTerrainGrassBlade(0.3f, 0.9f, 0.2f, 1.0f);
const ColorRGBAf kTerrainLeaves(0.05f, 0.35f, 0.1f, 1.0f);

bool AddTerrainFoliage(SceneWriter& scene, StoredTerrain& terrain, int32_t leavesShader)
{
    Texture2D* blade = AddSolidTexture(scene, "Grass Blade", kTerrainGrassBlade);
    if (blade == nullptr)
        return false;
    Mesh* quad = scene.AddAsset<Mesh>("Tree");
    const Vector3f vertices[4] = {Vector3f(-1, 0, 0), Vector3f(1, 0, 0), Vector3f(-1, 4, 0), Vector3f(1, 4, 0)};
    const Vector3f normals[4] = {Vector3f(0, 0, -1), Vector3f(0, 0, -1), Vector3f(0, 0, -1), Vector3f(0, 0, -1)};
    quad->SetVertices(vertices, 4);
    quad->SetNormals(normals, 4);
    const uint32_t indices[6] = {0, 2, 1, 1, 2, 3};
    quad->SetIndices(indices, 6, 0, kMeshTopologyTriangles);
    quad->RecalculateBounds();
    Material* leaves = scene.AddAsset<Material>("Tree Leaves");
    leaves->SetShaderReference(PPtr<Shader>(leavesShader));
    leaves->GetSavedProperties().m_Colors[FastPropertyName("_Color")] = kTerrainLeaves;
    GameObject* prefab = scene.AddGameObject("Tree");
    TransformOf(*prefab).SetLocalPosition(Vector3f(0.0f, -20.0f, 0.0f));
    scene.AddComponent<MeshFilter>(*prefab)->SetSharedMesh(PPtr<Mesh>(quad->GetInstanceID()));
    MeshRenderer* renderer = scene.AddComponent<MeshRenderer>(*prefab);
    renderer->SetMaterialCount(1);
    renderer->SetMaterial(PPtr<Material>(leaves->GetInstanceID()), 0);
    prefab->SetActive(false);

    TerrainData* shaped = static_cast<TerrainData*>(
        Object::AllocateAndAssignInstanceID(TerrainData::Factory(kMemBaseObject, kCreateObjectDefault)));
    shaped->Reset();
    shaped->GetHeightmap().SetResolution(kTerrainSide);
    shaped->GetHeightmap().SetSize(kTerrainSize);
    SetHeightsFrom(shaped->GetHeightmap(), TerrainHillSample);
    SampleFoliage::AddGrassAndTrees(*shaped, PPtr<Texture2D>(blade->GetInstanceID()),
                                    PPtr<GameObject>(prefab->GetInstanceID()));
    const DetailDatabase& made = shaped->GetDetailDatabase();
    DetailDatabase& stored = terrain.details;
    stored.m_Patches = made.m_Patches;
    stored.m_DetailPrototypes = made.m_DetailPrototypes;
    stored.m_PatchCount = made.m_PatchCount;
    stored.m_PatchSamples = made.m_PatchSamples;
    stored.m_RandomRotations = made.m_RandomRotations;
    stored.m_TreeInstances = made.m_TreeInstances;
    stored.m_TreePrototypes = made.m_TreePrototypes;
    DestroyObjectHighLevel(shaped, true);
    return true;
}

// The terrain data of the terrain level, stored with its splat and control textures in the level's
// file; returns the instance ID that stands for it (0 when a texture could not be made), with the
// grass and trees of AddTerrainFoliage.
int32_t AddTerrainLevelData(SceneWriter& scene, int32_t leavesShader)
{
    StoredTerrain terrain = MakeStoredTerrain(kTerrainSide, kTerrainSize, TerrainHillSample);
    terrain.name = "Hill";
    if (!AddTerrainFoliage(scene, terrain, leavesShader))
        return 0;
    Texture2D* grass = AddSolidTexture(scene, "Grass", ColorRGBAf(70 / 255.0f, 150 / 255.0f, 60 / 255.0f, 1.0f));
    Texture2D* sand = AddSolidTexture(scene, "Sand", ColorRGBAf(200 / 255.0f, 180 / 255.0f, 120 / 255.0f, 1.0f));
    Texture2D* control = scene.AddAsset<Texture2D>("Control");
    if (grass == nullptr || sand == nullptr ||
        !control->CreateImage(kTerrainControlSide, kTerrainControlSide, kTexFormatRGBA32, 0))
        return 0;
    const float texel = kTerrainSize.x / (float)kTerrainControlSide;
    for (int y = 0; y < kTerrainControlSide; ++y)
        for (int x = 0; x < kTerrainControlSide; ++x)
        {
            const float dx = ((float)x + 0.5f) * texel + kTerrainOrigin.x, dz = ((float)y + 0.5f) * texel + kTerrainOrigin.z;
            const bool onSand = dx * dx + dz * dz < kTerrainSandRadius * kTerrainSandRadius;
            control->SetPixel(0, x, y, onSand ? ColorRGBAf(0, 1, 0, 0) : ColorRGBAf(1, 0, 0, 0));
        }
    for (Texture2D* layer : {grass, sand})
    {
        SplatPrototype splat;
        splat.texture = PPtr<Texture2D>(layer->GetInstanceID());
        terrain.splats.m_Splats.push_back(splat);
    }
    terrain.splats.m_AlphaTextures.push_back(PPtr<Texture2D>(control->GetInstanceID()));
    terrain.splats.m_AlphamapResolution = kTerrainControlSide;
    terrain.splats.m_BaseMapResolution = 64;
    return scene.AddStoredAsset(ClassID_TerrainData, std::move(terrain));
}

// The terrain's game object: the engine's terrain script (path 2 of the level's first external)
// with the stored terrain data and settings, and a terrain collider over the same data.
void AddTerrainObject(SceneWriter& scene, int32_t terrainData)
{
    GameObject* ground = scene.AddGameObject("Terrain");
    TransformOf(*ground).SetLocalPosition(kTerrainOrigin);
    scene.AddBehaviour(*ground, 1, 2,
                       std::move(StoredScriptBehaviour()
                                     .Reference("m_TerrainData", "TerrainData", terrainData)
                                     .Float("m_TreeDistance", 5000.0f)
                                     .Float("m_TreeBillboardDistance", 50.0f)
                                     .Float("m_TreeCrossFadeLength", 5.0f)
                                     .Int("m_TreeMaximumFullLODCount", 50)
                                     .Float("m_DetailObjectDistance", 80.0f)
                                     .Float("m_DetailObjectDensity", 1.0f)
                                     .Float("m_HeightmapPixelError", 5.0f)
                                     .Int("m_HeightmapMaximumLOD", 0)
                                     .Float("m_BasemapDistance", 1000.0f)
                                     .Int("m_LightmapIndex", -1)
                                     .Bool("m_CastShadows", true)
                                     .Reference("m_MaterialTemplate", "Material", 0)));
    scene.AddComponent<TerrainCollider>(*ground)->SetTerrainData(TerrainDataReference(terrainData));
}

// The terrain level's navigation: one tile over the whole terrain whose single square polygon lies
// at height 0, flagged to take its heights from the heightmap, which the mesh names with the
// terrain's position.
void AddTerrainNavigation(SceneWriter& scene, int32_t terrainData)
{
    NavMeshTileBuilder tile;
    tile.detailMeshes = false;
    const float x0 = kTerrainOrigin.x, x1 = kTerrainOrigin.x + kTerrainSize.x;
    const float z0 = kTerrainOrigin.z, z1 = kTerrainOrigin.z + kTerrainSize.z;
    tile.AddVertex(x0, 0.0f, z0);
    tile.AddVertex(x0, 0.0f, z1);
    tile.AddVertex(x1, 0.0f, z1);
    tile.AddVertex(x1, 0.0f, z0);
    tile.polygons.push_back({{0, 1, 2, 3}, {0, 0, 0, 0}});
    TileGridParameters grid = {};
    grid.origin[0] = x0;
    grid.origin[1] = 0.0f;
    grid.origin[2] = z0;
    grid.tileWidth = kTerrainSize.x;
    grid.tileDepth = kTerrainSize.z;
    grid.maxTiles = 1;
    // Room for the polygons the pillar cuts the square into.
    grid.maxPolygons = 64;
    const std::vector<uint8_t> set = BuildNavMeshTileSet(grid, {{1u << 1, tile.Build()}});
    NavMesh* mesh = scene.AddAsset<NavMesh>("NavMesh");
    HeightmapData heightmap;
    heightmap.position = kTerrainOrigin;
    heightmap.terrainData = PPtr<Object>(terrainData);
    mesh->GetHeightmaps().push_back(heightmap);
    mesh->SetMeshData(set.data(), set.size());
    AddNavMeshSettings(scene, mesh);
}

// A grey pillar on the hilltop, 3 x 6 x 3 metres from 3 m below the top, that carves its box out of
// the navigation mesh (the agent's footprint added), so that paths across the hill go around it.
void AddTerrainPillar(SceneWriter& scene, int32_t diffuseShader, int32_t cubeMesh)
{
    GameObject* pillar = scene.AddGameObject("Pillar");
    TransformOf(*pillar).SetLocalPosition(Vector3f(0.0f, TerrainHillHeight(0.0f, 0.0f), 0.0f));
    TransformOf(*pillar).SetLocalScale(Vector3f(3.0f, 6.0f, 3.0f));
    Material* grey = scene.AddAsset<Material>("Pillar");
    grey->SetShaderReference(PPtr<Shader>(diffuseShader));
    grey->GetSavedProperties().m_Colors[FastPropertyName("_Color")] = ColorRGBAf(0.6f, 0.6f, 0.65f, 1.0f);
    scene.AddComponent<MeshFilter>(*pillar)->SetSharedMesh(PPtr<Mesh>(cubeMesh));
    MeshRenderer* renderer = scene.AddComponent<MeshRenderer>(*pillar);
    renderer->SetMaterialCount(1);
    renderer->SetMaterial(PPtr<Material>(grey), 0);
    scene.AddComponent<NavMeshObstacle>(*pillar)->SetCarving(true);
}

// Level 7 (in "level6", its scripts in sharedassets7.assets: the level's script, then the engine's
// terrain script): the terrain above, seen by a main camera at (0, 18, -32) pitched 30
// degrees down (60 degrees of view, clearing to (115, 153, 204)), a sun, a carving pillar on the
// hilltop and a red box "Walker" with a navigation agent (speed 8) standing on the ground at
// (-8, z -6); its script walks it over the hill, around the pillar, to (8, 6) and loads the movie
// level when it arrives.
bool WriteTerrainLevel(const std::string& folder)
{
    if (!WriteScriptsFile(folder, "sharedassets7.assets",
                          {{"TerrainLevel", 0}, {"Terrain", 0, "KavraEngine", "KavraEngine.dll"}}))
        return false;
    SerializedFileWriter level;
    level.AddExternal(External("sharedassets7.assets"));
    level.AddExternal(External(kDefaultResourcesReferencePath));
    level.AddExternal(External(kBuiltinExtraReferencePath));
    SceneWriter scene(level, 1);
    const int32_t terrainData =
        AddTerrainLevelData(scene, scene.ExternalReference(3, FindBuiltinShaderFileID("Nature/Tree Soft Occlusion Leaves")));
    if (terrainData == 0)
        return false;
    AddTerrainObject(scene, terrainData);
    AddTerrainNavigation(scene, terrainData);

    GameObject* view = scene.AddGameObject("Main Camera");
    view->SetTag(kMainCameraTag);
    TransformOf(*view).SetLocalPosition(Vector3f(0.0f, 18.0f, -32.0f));
    TransformOf(*view).SetLocalRotation(EulerToQuaternion(Vector3f(30.0f, 0.0f, 0.0f) * (3.14159265f / 180.0f)));
    Camera* camera = scene.AddComponent<Camera>(*view);
    camera->SetClearFlags(Camera::kClearSolidColor);
    camera->SetBackgroundColor(ColorRGBAf(115 / 255.0f, 153 / 255.0f, 204 / 255.0f, 0.0f));

    GameObject* sun = scene.AddGameObject("Sun");
    TransformOf(*sun).SetLocalRotation(EulerToQuaternion(Vector3f(50.0f, -30.0f, 0.0f) * (3.14159265f / 180.0f)));
    Light* light = scene.AddComponent<Light>(*sun);
    light->SetType(kLightDirectional);

    const int32_t diffuse = scene.ExternalReference(3, FindBuiltinShaderFileID("Diffuse"));
    const int32_t cubeMesh = scene.ExternalReference(2, FindBuiltinResourceFileID("Mesh", "Cube.fbx"));
    AddTerrainPillar(scene, diffuse, cubeMesh);

    const Vector3f start(-8.0f, TerrainHillHeight(-8.0f, -6.0f), -6.0f);
    GameObject* walker = scene.AddGameObject("Walker");
    TransformOf(*walker).SetLocalPosition(start);
    Material* red = scene.AddAsset<Material>("Walker");
    red->SetShaderReference(PPtr<Shader>(diffuse));
    red->GetSavedProperties().m_Colors[FastPropertyName("_Color")] = ColorRGBAf(0.9f, 0.1f, 0.1f, 1.0f);
    // The box's mesh is a unit cube: one unit above the ground, its centre half a unit up.
    GameObject* body = scene.AddGameObject("Body", walker);
    TransformOf(*body).SetLocalPosition(Vector3f(0.0f, 0.5f, 0.0f));
    scene.AddComponent<MeshFilter>(*body)->SetSharedMesh(PPtr<Mesh>(cubeMesh));
    MeshRenderer* renderer = scene.AddComponent<MeshRenderer>(*body);
    renderer->SetMaterialCount(1);
    renderer->SetMaterial(PPtr<Material>(red), 0);
    NavMeshAgent* agent = scene.AddComponent<NavMeshAgent>(*walker);
    agent->Reset();
    agent->SetSpeed(8.0f);
    agent->SetAcceleration(40.0f);
    agent->SetAngularSpeed(720.0f);
    scene.AddBehaviour(*walker, 1, 1,
                       std::move(StoredScriptBehaviour()
                                     .Float("targetX", 8.0f)
                                     .Float("targetZ", 6.0f)
                                     .Float("secondsBeforeGivingUp", 20.0f)
                                     .Int("nextLevel", 8)));
    return scene.Write() && WriteFile(level, folder, "level6");
}

// The movie level's picture: one flat colour in every frame, so that whichever frame the screen
// shows, its pixels are that colour through the YUV conversion.
uint8_t MovieLuma(int, int, int)
{
    return kMovieY;
}
uint8_t MovieBlueDifference(int, int, int)
{
    return kMovieU;
}
uint8_t MovieRedDifference(int, int, int)
{
    return kMovieV;
}

// Level 8 (in "level7", its script in sharedassets8.assets), the last: a "Screen" quad whose Diffuse
// material shows the movie texture "Movie" (an Ogg file encoded here: 64 x 48 Theora pictures at
// 10 frames a second for 1.5 s, a stereo 48 kHz Vorbis tone, "DURATION=1.5"), lit and seen as the
// procedural level's quad. Its sound track is the clip "Movie Sound" (no bytes of its own: the movie
// feeds it), which the screen's audio source plays through an echo filter (100 ms, decay 0.5).
// The screen's script plays both, logs the movie's duration and isPlaying when it has ended, asks for
// a screenshot of that frame when the game was started with one, and quits.
bool WriteMovieLevel(const std::string& folder)
{
    if (!WriteScriptsFile(folder, "sharedassets8.assets", {{"MovieLevel", 0}}))
        return false;
    SerializedFileWriter level;
    const int32_t extraFileID = AddScriptsAndBuiltinExtra(level, "sharedassets8.assets");
    SceneWriter scene(level, 1);
    AddQuadViewAndLight(scene, "Movie");

    oggmovie::MovieRecipe recipe;
    recipe.width = 64;
    recipe.height = 48;
    recipe.fps = 10;
    recipe.frames = 15;
    recipe.soundChannels = 2;
    recipe.soundRate = 48000;
    recipe.comment = "DURATION=1.5";
    recipe.pictureY = &MovieLuma;
    recipe.pictureU = &MovieBlueDifference;
    recipe.pictureV = &MovieRedDifference;
    const std::vector<uint8_t> bytes = oggmovie::EncodeMovie(recipe);
    AudioClip* sound = scene.AddAsset<AudioClip>("Movie Sound");
    sound->Set3D(false);
    MovieTexture* movie = scene.AddAsset<MovieTexture>("Movie");
    movie->SetMovieData(bytes.data(), bytes.size());
    movie->SetAudioClip(sound);

    Material* material = scene.AddAsset<Material>("Movie Screen");
    material->SetShaderReference(PPtr<Shader>(scene.ExternalReference(extraFileID, FindBuiltinShaderFileID("Diffuse"))));
    KavraPropertySheet& saved = material->GetSavedProperties();
    saved.m_Colors[FastPropertyName("_Color")] = ColorRGBAf(1.0f, 1.0f, 1.0f, 1.0f);
    KavraTexEnv slot;
    slot.m_Texture = movie->GetInstanceID();
    saved.m_TexEnvs[FastPropertyName("_MainTex")] = slot;
    GameObject* screen = AddFacingQuad(scene, "Screen", material);

    AudioSource* source = scene.AddComponent<AudioSource>(*screen);
    source->SetAudioClip(sound);
    source->SetPlayOnAwake(false);
    AudioEchoFilter* echo = scene.AddComponent<AudioEchoFilter>(*screen);
    echo->SetDelay(100);
    echo->SetDecayRatio(0.5f);
    scene.AddBehaviour(*screen, 1, 1,
                       std::move(StoredScriptBehaviour().Float("secondsBeforeGivingUp", 10.0f).Int("nextLevel", -1)));
    return scene.Write() && WriteFile(level, folder, "level7");
}

// Level 0: "Game" (run counter, the level script) with a spinning child. Level 1: "Level1" with the
// script that quits. The script assets of level 0 lie in sharedassets0.assets, the one first used by
// level 1 in sharedassets1.assets.
bool WriteSampleGame(const std::string& folder)
{
    GameDescription game;
    game.productName = "Kavra Sample";
    game.levels = {"Assets/Level0.scene", "Assets/Level1.scene", "Assets/Crate.scene", "Assets/Particles.scene",
                   "Assets/Procedural.scene", "Assets/Door.scene",
                   "Assets/Audio.scene", "Assets/Terrain.scene", "Assets/Movie.scene"};
    game.assemblies = {"KavraEngine.dll", "", kGameAssembly};

    enum
    {
        kRunCounter = 1,
        kLevelZero,
        kSpinner,
        kGreetingText,
        kFarewellText,
        kReadmeText,
        kCheckerTexture,
        kSkyCubemap,
        kVolumeTexture,
        kReflectionCubemap,
        kFloorTexture,
        kWalkClip,
        kSpinClip
    };
    // Resources.Load finds these; they lie in sharedassets0.assets (mainData's file 1).
    game.resources = {
        {"texts/greeting", 1, kGreetingText, {}},
        {"texts/farewell", 1, kFarewellText, {0}},
        {"readme", 1, kReadmeText, {}},
        {"textures/checker", 1, kCheckerTexture, {}},
        {"textures/sky", 1, kSkyCubemap, {}},
        {"textures/volume", 1, kVolumeTexture, {}},
        {"textures/reflection", 1, kReflectionCubemap, {}},
        {"clips/walk", 1, kWalkClip, {}},
        {"clips/spin", 1, kSpinClip, {}},
    };
    {
        SerializedFileWriter shared;
        std::vector<MonoScript*> scripts =
            AddScripts(shared, {{"RunCounter", -100}, {"LevelZero", 0}, {"Spinner", 0}});
        const bool texts = AddTextAssets(shared, kGreetingText,
                                         {{"greeting", "Hello from a resource file"},
                                          {"farewell", "Goodbye from a resource file"},
                                          {"readme", "The Kavra sample game"}});
        const bool texture = AddCheckerTexture(shared, kCheckerTexture) && AddSkyCubemap(shared, kSkyCubemap) &&
                             AddVolumeTexture(shared, kVolumeTexture) && AddReflectionCubemap(shared, kReflectionCubemap) &&
                             AddFloorTexture(shared, kFloorTexture);
        const bool clips = AddAnimationClips(shared, kWalkClip, kSpinClip);
        const bool written = texts && texture && clips && AddArmBenderScript(shared) &&
                             WriteFile(shared, folder, "sharedassets0.assets");
        DeleteObjects(scripts);
        if (!written)
            return false;
    }
    {
        SerializedFileWriter mainData;
        mainData.AddExternal(External("sharedassets0.assets"));
        int32_t nextPathID = 1;
        if (!AddGlobalManagers(mainData, nextPathID, game))
            return false;
        // The name map added the two built-in resource files last.
        const int32_t extraFileID = (int32_t)mainData.GetExternalCount();
        SceneWriter scene(mainData, nextPathID);
        GameObject* root = scene.AddGameObject("Game");
        GameObject* child = scene.AddGameObject("Spinner", root);
        scene.AddBehaviour(*root, 1, kRunCounter, StoredScriptBehaviour());
        scene.AddBehaviour(*root, 1, kLevelZero,
                           std::move(StoredScriptBehaviour()
                                         .String("greeting", "Hello from the Kavra sample game")
                                         .Int("ticksBeforeWait", 3)
                                         .Float("waitSeconds", 0.05f)));
        scene.AddBehaviour(*child, 1, kSpinner, std::move(StoredScriptBehaviour().Float("degreesPerSecond", 45.0f)));
        AddLevelZeroView(scene, *child, kCheckerTexture, kFloorTexture, extraFileID - 1, extraFileID);
        AddFloorNavigation(scene, Vector3f(0.0f, -1.5f, 4.0f));
        AddLevelZeroSpritesAndRibbons(scene, *child, kCheckerTexture, extraFileID - 1);
        AddRunCountText(scene, extraFileID - 1);
        AddSkinnedArm(scene, scene.ExternalReference(extraFileID, FindBuiltinShaderFileID("Diffuse")),
                      scene.ExternalReference(1, kCheckerTexture));
        if (!scene.Write() || !WriteFile(mainData, folder, "mainData"))
            return false;
    }
    if (!WriteScriptsFile(folder, "sharedassets1.assets", {{"LevelOne", 0}}))
        return false;
    {
        SerializedFileWriter level;
        level.AddExternal(External("sharedassets1.assets"));
        level.AddExternal(External("sharedassets0.assets"));
        FileIdentifier extra;
        extra.pathName = kBuiltinExtraReferencePath;
        level.AddExternal(extra);
        SceneWriter scene(level, 1);
        GameObject* root = scene.AddGameObject("Level1");
        scene.AddBehaviour(*root, 1, 1,
                           std::move(StoredScriptBehaviour().Int("framesBeforeQuit", 5).Int("nextLevel", 2)));
        // The script renders the surroundings into a cube map once with this camera; it draws
        // nothing on its own.
        Camera* camera = scene.AddComponent<Camera>(*root);
        camera->SetClearFlags(Camera::kClearSolidColor);
        camera->SetBackgroundColor(ColorRGBAf(0.2f, 0.4f, 0.6f, 1.0f));
        camera->SetEnabled(false);
        // What the level shows: the floor of level 0 under a light from straight above, seen by a
        // main camera that clears with the sky the script sets up; the script turns the fog on.
        GameObject* view = scene.AddGameObject("Level1 Camera");
        view->SetTag(kMainCameraTag);
        TransformOf(*view).SetLocalPosition(Vector3f(0.0f, 1.0f, -6.0f));
        scene.AddComponent<Camera>(*view)->SetClearFlags(Camera::kClearSkybox);
        GameObject* overhead = scene.AddGameObject("Overhead Light");
        TransformOf(*overhead).SetLocalRotation(EulerToQuaternion(Vector3f(90.0f, 0.0f, 0.0f) * (3.14159265f / 180.0f)));
        Light* light = scene.AddComponent<Light>(*overhead);
        light->SetType(kLightDirectional);
        light->SetIntensity(0.6f);
        AddFloor(scene, Vector3f(0.0f, -1.5f, 4.0f), scene.ExternalReference(3, FindBuiltinShaderFileID("Diffuse")),
                 scene.ExternalReference(2, kFloorTexture));
        if (!scene.Write() || !WriteFile(level, folder, "level0"))
            return false;
    }
    return WriteCrateLevel(folder, kFloorTexture, kCheckerTexture) && WriteParticleLevel(folder, kFloorTexture) &&
           WriteProceduralLevel(folder) && WriteDoorLevel(folder) && WriteAudioLevel(folder) &&
           WriteTerrainLevel(folder) && WriteMovieLevel(folder);
}

Transform& TransformOf(GameObject& gameObject)
{
    return *static_cast<Transform*>(gameObject.QueryComponentExactType(ClassID_Transform));
}

// Level 0: "Loader", whose script loads level 1 at its first Update. Level 1 (in "level0"): 1,000
// roots with 49 children each, a name and a position each; the first root carries the script that
// reports the first Update after the load and quits.
bool WriteLevelLoadGame(const std::string& folder)
{
    constexpr int32_t kRoots = 1000;
    constexpr int32_t kChildrenPerRoot = 49;
    GameDescription game;
    game.productName = "Kavra Level Load";
    game.levels = {"Assets/Start.scene", "Assets/Large.scene"};
    game.assemblies = {"KavraEngine.dll", "", kGameAssembly};
    if (!WriteScriptsFile(folder, "sharedassets0.assets", {{"LargeLevelLoader", 0}}))
        return false;
    {
        SerializedFileWriter mainData;
        mainData.AddExternal(External("sharedassets0.assets"));
        int32_t nextPathID = 1;
        if (!AddGlobalManagers(mainData, nextPathID, game))
            return false;
        SceneWriter scene(mainData, nextPathID);
        GameObject* loader = scene.AddGameObject("Loader");
        scene.AddBehaviour(*loader, 1, 1, StoredScriptBehaviour());
        if (!scene.Write() || !WriteFile(mainData, folder, "mainData"))
            return false;
    }
    if (!WriteScriptsFile(folder, "sharedassets1.assets", {{"LargeLevel", 0}}))
        return false;
    SerializedFileWriter level;
    level.AddExternal(External("sharedassets1.assets"));
    SceneWriter scene(level, 1);
    char name[32];
    for (int32_t r = 0; r < kRoots; ++r)
    {
        snprintf(name, sizeof(name), "root %d", (int)r);
        GameObject* root = scene.AddGameObject(name);
        TransformOf(*root).SetLocalPosition(Vector3f((float)r, 0.0f, 0.0f));
        if (r == 0)
            scene.AddBehaviour(*root, 1, 1, std::move(StoredScriptBehaviour().Int("framesBeforeQuit", 1)));
        for (int32_t c = 1; c <= kChildrenPerRoot; ++c)
        {
            snprintf(name, sizeof(name), "child %d.%d", (int)r, (int)c);
            GameObject* child = scene.AddGameObject(name, root);
            TransformOf(*child).SetLocalPosition(Vector3f((float)r, (float)c, 0.5f * (float)c));
        }
    }
    return scene.Write() && WriteFile(level, folder, "level0");
}

// The 2D physics game: one level in mainData, a 10 x 1 floor at the origin and a unit box whose
// bottom starts 1.5 above the floor's top, with the script that reports its fall and quits.
bool WritePhysics2DGame(const std::string& folder)
{
    GameDescription game;
    game.productName = "Kavra Physics2D";
    game.levels = {"Assets/Physics2D.scene"};
    game.assemblies = {"KavraEngine.dll", "", kGameAssembly};
    if (!WriteScriptsFile(folder, "sharedassets0.assets", {{"Physics2DLevel", 0}}))
        return false;
    SerializedFileWriter mainData;
    mainData.AddExternal(External("sharedassets0.assets"));
    int32_t nextPathID = 1;
    if (!AddGlobalManagers(mainData, nextPathID, game))
        return false;
    SceneWriter scene(mainData, nextPathID);
    GameObject* floor = scene.AddGameObject("Floor");
    scene.AddComponent<BoxCollider2D>(*floor)->SetSize(Vector2f(10.0f, 1.0f));
    GameObject* box = scene.AddGameObject("Box");
    TransformOf(*box).SetLocalPosition(Vector3f(0.0f, 2.5f, 0.0f));
    scene.AddComponent<BoxCollider2D>(*box);
    scene.AddComponent<Rigidbody2D>(*box);
    scene.AddBehaviour(*box, 1, 1, std::move(StoredScriptBehaviour().Float("secondsBeforeGivingUp", 5.0f).Int("nextLevel", 6)));
    return scene.Write() && WriteFile(mainData, folder, "mainData");
}

// The network game: a networked cube prefab in sharedassets0 (a game object with a transform, a
// network view observing it and the cube's script), registered with the network manager under its
// GUID, and one level with the script that takes its role from the environment.
bool WriteNetworkGame(const std::string& folder)
{
    GameDescription game;
    game.productName = "Kavra Net";
    game.levels = {"Assets/Net.scene"};
    game.assemblies = {"KavraEngine.dll", "", kGameAssembly};
    // Scripts at path IDs 1 and 2, the prefab's objects from 3 on (its game object first).
    constexpr int32_t kPrefabPathID = 3;
    game.networkPrefabs.push_back({GUID(0x4b617672u, 0x614e6574u, 0x43756265u, 1u), 1, kPrefabPathID});
    // The level's script loads the prefab by name: a stored reference to another file's object is
    // only resolved once that object is loaded.
    game.resources = {{"netcube", 1, kPrefabPathID, {}}};
    {
        SerializedFileWriter shared;
        std::vector<MonoScript*> scripts = AddScripts(shared, {{"NetLevel", 0}, {"NetCube", 0}});
        bool written;
        {
            SceneWriter prefab(shared, kPrefabPathID);
            GameObject* cube = prefab.AddGameObject("NetCube");
            NetworkView* view = prefab.AddComponent<NetworkView>(*cube);
            view->SetObserved(&TransformOf(*cube));
            view->SetStateSynchronization(NetworkView::kReliableDeltaCompressed);
            prefab.AddBehaviour(*cube, 0, 2, StoredScriptBehaviour());
            written = prefab.Write() && WriteFile(shared, folder, "sharedassets0.assets");
        }
        DeleteObjects(scripts);
        if (!written)
            return false;
    }
    SerializedFileWriter mainData;
    mainData.AddExternal(External("sharedassets0.assets"));
    int32_t nextPathID = 1;
    if (!AddGlobalManagers(mainData, nextPathID, game))
        return false;
    SceneWriter scene(mainData, nextPathID);
    GameObject* net = scene.AddGameObject("Net");
    scene.AddBehaviour(*net, 1, 1, std::move(StoredScriptBehaviour().Float("secondsBeforeGivingUp", 20.0f)));
    return scene.Write() && WriteFile(mainData, folder, "mainData");
}

// The wrong-class reference game: one level in mainData, a game object with a mesh renderer and a
// mesh filter whose stored mesh is the level's checker texture, and the script that tries the
// filter and the mesh calls with it and quits.
bool WriteWrongReferenceGame(const std::string& folder)
{
    GameDescription game;
    game.productName = "Kavra Wrong References";
    game.levels = {"Assets/WrongReferences.scene"};
    game.assemblies = {"KavraEngine.dll", "", kGameAssembly};
    if (!WriteScriptsFile(folder, "sharedassets0.assets", {{"WrongClassReferences", 0}}))
        return false;
    SerializedFileWriter mainData;
    mainData.AddExternal(External("sharedassets0.assets"));
    int32_t nextPathID = 1;
    if (!AddGlobalManagers(mainData, nextPathID, game))
        return false;
    const int32_t texturePathID = nextPathID++;
    if (!AddCheckerTexture(mainData, texturePathID))
        return false;
    SceneWriter scene(mainData, nextPathID);
    GameObject* filtered = scene.AddGameObject("Filtered");
    scene.AddComponent<MeshRenderer>(*filtered);
    scene.AddComponent<MeshFilter>(*filtered)->SetSharedMesh(PPtr<Mesh>(scene.ExternalReference(0, texturePathID)));
    scene.AddBehaviour(*filtered, 1, 1, StoredScriptBehaviour());
    return scene.Write() && WriteFile(mainData, folder, "mainData");
}

// One level of 10,000 scripted game objects in rows of 100, each moving at its own speed.
bool WriteMoversGame(const std::string& folder)
{
    constexpr int32_t kMovers = 10000;
    GameDescription game;
    game.productName = "Kavra Movers";
    // Timed against a peer for its work, not the display's pace.
    game.vSync = false;
    game.levels = {"Assets/Movers.scene"};
    game.assemblies = {"KavraEngine.dll", "", kGameAssembly};
    if (!WriteScriptsFile(folder, "sharedassets0.assets", {{"Mover", 0}}))
        return false;
    SerializedFileWriter mainData;
    mainData.AddExternal(External("sharedassets0.assets"));
    int32_t nextPathID = 1;
    if (!AddGlobalManagers(mainData, nextPathID, game))
        return false;
    SceneWriter scene(mainData, nextPathID);
    char name[32];
    for (int32_t i = 0; i < kMovers; ++i)
    {
        snprintf(name, sizeof(name), "mover %d", (int)i);
        GameObject* mover = scene.AddGameObject(name);
        TransformOf(*mover).SetLocalPosition(Vector3f((float)(i % 100), 0.0f, (float)(i / 100)));
        scene.AddBehaviour(*mover, 1, 1, std::move(StoredScriptBehaviour().Float("speed", 0.5f + 0.001f * (float)i)));
    }
    return scene.Write() && WriteFile(mainData, folder, "mainData");
}

// One level of 32 speakers, each an audio source looping a 2D clip "Tone" on awake (one second of
// a 440 Hz cosine, 16-bit mono at 48 kHz, as the audio level's); with sources false the same 32
// game objects without them. The mixer benchmark's game and its yardstick: the player is told
// when to quit. With movers, 8 more game objects (not the speakers nor their parents), each moved
// every frame by a looping legacy Animation, as a busy game's characters and camera move.
bool WriteTonesGame(const std::string& folder, bool sources, bool movers = false)
{
    constexpr int32_t kSpeakers = 32;
    constexpr int32_t kMovers = 8;
    GameDescription game;
    game.productName = sources ? (movers ? "Kavra Tones Busy" : "Kavra Tones")
                               : (movers ? "Kavra Tones Busy Silent" : "Kavra Tones Silent");
    game.vSync = false;
    game.levels = {"Assets/Tones.scene"};
    game.assemblies = {"KavraEngine.dll"};
    SerializedFileWriter mainData;
    int32_t nextPathID = 1;
    if (!AddGlobalManagers(mainData, nextPathID, game))
        return false;
    SceneWriter scene(mainData, nextPathID);
    AudioClip* clip = nullptr;
    if (sources)
    {
        dynamic_array<uint8_t> wav(kMemTempAlloc);
        WriteToneWav(wav);
        clip = scene.AddAsset<AudioClip>("Tone");
        clip->InitFromData(wav.data(), (uint32_t)wav.size(), false, false, AudioClip::kDecompressOnLoad, false,
                           FMOD_SOUND_TYPE_WAV, FMOD_SOUND_FORMAT_PCM16);
    }
    char name[32];
    for (int32_t i = 0; i < kSpeakers; ++i)
    {
        snprintf(name, sizeof(name), "speaker %d", (int)i);
        GameObject* speaker = scene.AddGameObject(name);
        if (!sources)
            continue;
        AudioSource* source = scene.AddComponent<AudioSource>(*speaker);
        source->SetAudioClip(clip);
        source->SetLoop(true);
        source->SetPlayOnAwake(true);
    }
    if (movers)
    {
        // Out along x and back over 2 s, turning about y on the way.
        AnimationClip* walk = scene.AddAsset<AnimationClip>("Walk");
        walk->SetWrapMode(kWrapLoop);
        AnimationCurve slide;
        for (const Vector2f& key : {Vector2f(0.0f, 0.0f), Vector2f(1.0f, 4.0f), Vector2f(2.0f, 0.0f)})
            slide.AddKey(Keyframe(key.x, key.y));
        walk->SetCurve("", ClassID_Transform, nullptr, "m_LocalPosition.x", &slide);
        walk->AddRotationCurve(QuarterTurnAboutYAndBack(), "");
        walk->PostLoad(0);
        for (int32_t i = 0; i < kMovers; ++i)
        {
            snprintf(name, sizeof(name), "mover %d", (int)i);
            GameObject* mover = scene.AddGameObject(name);
            Animation* animation = scene.AddComponent<Animation>(*mover);
            animation->SetClip(walk);
            animation->GetClips().push_back(PPtr<AnimationClip>(walk));
        }
    }
    SerializedFileWriter shared;
    return scene.Write() && WriteFile(mainData, folder, "mainData") && WriteFile(shared, folder, "sharedassets0.assets");
}

// One level without objects and no game scripts: what the engine alone costs.
bool WriteEmptyGame(const std::string& folder)
{
    GameDescription game;
    game.productName = "Kavra Empty";
    game.levels = {"Assets/Empty.scene"};
    game.assemblies = {"KavraEngine.dll"};
    SerializedFileWriter mainData;
    int32_t nextPathID = 1;
    if (!AddGlobalManagers(mainData, nextPathID, game) || !WriteFile(mainData, folder, "mainData"))
        return false;
    SerializedFileWriter shared;
    return WriteFile(shared, folder, "sharedassets0.assets");
}

// The games the writer makes: the second argument names one.
struct GameKind
{
    const char* name;
    const char* description;
    bool (*write)(const std::string& folder);
};
const GameKind kGameKinds[] = {
    {"sample", "the sample game scripts/run runs: nine levels, quits by itself", WriteSampleGame},
    {"empty", "one level without objects or game scripts; never quits by itself", WriteEmptyGame},
    {"levelload", "a script that loads a level of 50,000 game objects and quits (a benchmark)", WriteLevelLoadGame},
    {"physics2d", "a box with a 2D rigidbody falling onto a 2D floor; quits by itself", WritePhysics2DGame},
    {"wrongrefs", "a mesh filter storing a texture as its mesh, tried from C#; quits by itself",
     WriteWrongReferenceGame},
    {"movers", "10,000 game objects moved by C# scripts (a benchmark); never quits by itself", WriteMoversGame},
    {"tones", "32 audio sources looping a 48 kHz mono tone (a benchmark); never quits by itself",
     [](const std::string& folder) { return WriteTonesGame(folder, true); }},
    {"silent", "the tones game's 32 game objects without their sources; never quits by itself",
     [](const std::string& folder) { return WriteTonesGame(folder, false); }},
    {"tonesbusy", "the tones game with 8 other game objects moved every frame (a benchmark); never quits",
     [](const std::string& folder) { return WriteTonesGame(folder, true, true); }},
    {"silentbusy", "the busy tones game's game objects without the sources; never quits by itself",
     [](const std::string& folder) { return WriteTonesGame(folder, false, true); }},
    {"network", "a networked cube, run as a server and a client (KAVRA_NET_ROLE, KAVRA_NET_PORT)", WriteNetworkGame},
};

void PrintUsage(FILE* out)
{
    fprintf(out, "usage: kavra-sample-game <data folder> <kind>\n"
                 "Writes a game's data folder (<game>/Contents/Data, the built-in resources beside it in\n"
                 "<game>/Contents/Resources); the build copies the assemblies into its Managed folder.\n"
                 "Kinds:\n");
    for (const GameKind& kind : kGameKinds)
        fprintf(out, "  %-10s %s\n", kind.name, kind.description);
}
} // namespace

int main(int argc, char** argv)
{
    if (argc == 2 && (strcmp(argv[1], "--help") == 0 || strcmp(argv[1], "-h") == 0))
    {
        PrintUsage(stdout);
        return 0;
    }
    const GameKind* kind = nullptr;
    for (const GameKind& candidate : kGameKinds)
    {
        if (argc == 3 && strcmp(argv[2], candidate.name) == 0)
            kind = &candidate;
    }
    if (kind == nullptr)
    {
        PrintUsage(stderr);
        return 2;
    }
    InitializeMainThreadID();
    InitializeMemory();
    ExecuteInitializations();
    InitializeObjectModel();

    const std::string folder = argv[1];
    bool written = CreateDirectoryRecursive(folder);
    if (!written)
        fprintf(stderr, "kavra-sample-game: could not create %s\n", folder.c_str());
    else
        written = kind->write(folder);
    // The data folder is <bundle>/Contents/Data; the default resources lie in <bundle>/Contents.
    if (written)
        written = WriteBuiltinResourceFiles(DeleteLastPathNameComponent(folder), folder);

    ExecuteCleanup();
    return written ? 0 : 1;
}
