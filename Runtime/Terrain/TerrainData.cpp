#include "Runtime/Terrain/TerrainData.h"

#include "Runtime/Objects/BuiltinMessages.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Objects/MessageData.h"
#include "Runtime/Objects/ObjectSerializeDefines.h"
#include "Runtime/Physics/PhysicMaterial.h"
#include "Runtime/Terrain/TerrainManager.h"

KAVRA_IMPLEMENT_SERIALIZE(TerrainData)

TerrainData::TerrainData(MemoryLabel label, ObjectCreationMode mode) : NamedObject(label, mode), m_Heightmap(this) {}

TerrainData::~TerrainData()
{
    // Colliders drop their shapes before the height field goes with the heightmap.
    UpdateUsers(kDataDestroyed);
    m_Users.clear();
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
    m_SplatDatabase.Init(mode, GetName());
    UpdateUsers(kFlushAll);
    m_Heightmap.RefreshPhysics();
}

void TerrainData::AddUser(GameObject* user)
{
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

void TerrainData::UpdateUsers(int32_t flags)
{
    // A user may drop itself while it is told: walk a copy.
    const std::set<int32_t> users = m_Users;
    for (int32_t id : users)
    {
        GameObject* user = PPtr<GameObject>(id).Get();
        if (user == nullptr)
            continue;
        MessageData data;
        data.SetInt(flags);
        user->SendMessageToComponents(kOnTerrainChanged, data);
    }
}
