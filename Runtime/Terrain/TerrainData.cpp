/*
 * Ties a terrain's splat, detail, tree and height data to object loading and destruction, and
 * passes changes on to the game objects that use it. A threaded load does the heavy work in
 * PostLoadThreaded, and PostLoad then finishes and uploads it; otherwise PostLoad does both. Users
 * are kept as instance IDs, which UpdateUsers resolves each time it sends a message.
 */
#include "Runtime/Terrain/TerrainData.h"

#include "Runtime/Objects/BuiltinMessages.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Objects/MessageData.h"
#include "Runtime/Objects/ObjectSerializeDefines.h"
#include "Runtime/Physics/PhysicMaterial.h"
#include "Runtime/Shaders/ScriptMapper.h"
#include "Runtime/Shaders/Shader.h"
#include "Runtime/Terrain/TerrainManager.h"

KAVRA_IMPLEMENT_SERIALIZE(TerrainData)

TerrainData::TerrainData(MemoryLabel label, ObjectCreationMode mode)
    : NamedObject(label, mode),
      m_TreeDatabase(this, m_DetailDatabase.m_TreePrototypes, m_DetailDatabase.m_TreeInstances),
      m_Heightmap(this)
{
    // The tree database could take the detail record's lists above because that member is
    // declared, and so constructed, before it.
    m_SplatDatabase.m_Owner = this;
    m_DetailDatabase.m_Owner = this;
}

TerrainData::~TerrainData()
{
    // Colliders drop their shapes before the height field goes with the heightmap.
    UpdateUsers(kDataDestroyed);
    // Cleared only after the message, since UpdateUsers reads its recipients from this set.
    m_Users.clear();
    m_DetailDatabase.Cleanup();
    m_SplatDatabase.Cleanup();
}

void TerrainData::InitializeClass()
{
    InitializeTerrainManager();
}

void TerrainData::CleanupClass()
{
    CleanupTerrainManager();
}

void TerrainData::PostLoad(int32_t mode)
{
    Super::PostLoad(mode);
    // Comes before the base map steps below, which blend the alpha textures this makes sure exist.
    m_SplatDatabase.Init(mode, GetName());
    m_DetailDatabase.SetDetailPrototypesDirty();
    // Prepared on the loading thread: the prototypes are finished at once, else when first drawn.
    if (mode & kPostLoadFromLoadingThreadBit)
        m_DetailDatabase.RefreshPrototypesIfDirty();
    m_TreeDatabase.RefreshPrototypes();
    UpdateUsers(kFlushAll);
    m_Heightmap.RefreshPhysics();
    // The loading thread computed the base map already; only its upload is left.
    if (mode & kPostLoadFromLoadingThreadBit)
        m_SplatDatabase.UploadBasemap();
    else
        m_SplatDatabase.RecalculateBasemapIfDirty();
}

void TerrainData::PostLoadThreaded()
{
    Super::PostLoadThreaded();
    // False leaves the upload to PostLoad, which also gives the texture its instance ID.
    m_SplatDatabase.RecalculateBasemap(false);
    m_DetailDatabase.SetDetailPrototypesDirty();
    m_DetailDatabase.PackPreloadedAtlas();
}

void GetTerrainPreloadShaders(std::vector<PPtr<Shader>>& shaders)
{
    static const char* const kNames[] = {
        "Hidden/TerrainEngine/BillboardTree",
        "Hidden/TerrainEngine/Details/BillboardWavingDoublePass",
        "Hidden/TerrainEngine/Details/Vertexlit",
        "Hidden/TerrainEngine/Details/WavingDoublePass",
        "Hidden/Nature/Tree Soft Occlusion Leaves Rendertex",
        "Hidden/Nature/Tree Soft Occlusion Bark Rendertex",
        "Hidden/TerrainEngine/Details/Vertexlit",
        "Diffuse",
        "Hidden/TerrainEngine/Splatmap/Lightmap-FirstPass",
        "Hidden/TerrainEngine/Splatmap/Lightmap-AddPass",
    };
    ScriptMapper* mapper = GetScriptMapperPtr();
    for (const char* name : kNames)
    {
        Shader* shader = mapper != nullptr ? mapper->FindShader(name) : nullptr;
        // A name that is not found still takes a slot, so the list grows by ten whatever is
        // missing.
        shaders.push_back(PPtr<Shader>(shader != nullptr ? shader->GetInstanceID() : 0));
    }
    for (const PPtr<Shader>& shader : shaders)
        if (shader.Get() == nullptr)
            ErrorString("Terrain preloaded shaders could not be found");
}

void TerrainData::AddUser(GameObject* user)
{
    // Null is stored as ID 0, and adding the same object twice keeps one entry, so a single
    // RemoveUser undoes both.
    m_Users.insert(user != nullptr ? user->GetInstanceID() : 0);
}

void TerrainData::RemoveUser(GameObject* user)
{
    m_Users.erase(user != nullptr ? user->GetInstanceID() : 0);
}

bool TerrainData::HasUser(GameObject* user) const
{
    return m_Users.count(user != nullptr ? user->GetInstanceID() : 0) != 0;
}

// Because of the copy, a user removed during the walk is still told, and one added during it is
// not.
void TerrainData::UpdateUsers(int32_t flags)
{
    // A user may drop itself while it is told: walk a copy.
    const std::set<int32_t> users = m_Users;
    for (int32_t id : users)
    {
        // An object destroyed without RemoveUser leaves its ID behind; it resolves to null here
        // and is skipped.
        GameObject* user = PPtr<GameObject>(id).Get();
        if (user == nullptr)
            continue;
        MessageData data;
        data.SetInt(flags);
        user->SendMessageToComponents(kOnTerrainChanged, data);
    }
}
