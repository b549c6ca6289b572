/*
 * Owns the baked occlusion data object, moves it to and from its stored bytes, and tells the scene
 * registry when to bind again. Reading passes the bytes to the occlusion kit to build the object,
 * while writing asks the kit for the bytes back. Every replacement goes through FreeOcclusionData
 * first, so one object at most is held.
 */
#include "Runtime/Lighting/SceneSettings.h"

#include "Runtime/Foundation/LogAssert.h"
#include "Runtime/Lighting/OcclusionPortal.h"
#include "Runtime/Lighting/Scene.h"
#include "Runtime/Objects/ManagerContext.h"
#include "Runtime/Objects/ObjectSerializeDefines.h"

KAVRA_IMPLEMENT_SERIALIZE(SceneSettings)

template<class TransferFunction>
void SceneSettings::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    dynamic_array<uint8_t> bytes(kMemDynamicArray);
    // The bytes are filled only when writing. Without data the array stays empty, and an empty
    // field is what reading later turns into no data.
    if (!transfer.IsReading() && m_OcclusionData != nullptr)
    {
        OcclusionKit& kit = GetOcclusionKit();
        const uint8_t* stored = kit.GetDataBytes(m_OcclusionData);
        if (stored != nullptr)
            bytes.assign(stored, stored + kit.GetDataSize(m_OcclusionData));
    }
    transfer.Transfer(bytes, "m_PVSData");
    transfer.Align();
    // A stored form without the field leaves the data as they are.
    if (transfer.IsReading() && transfer.DidReadLastProperty())
        LoadOcclusionData(bytes.data(), bytes.size());
    transfer.Transfer(m_PVSObjectsArray, "m_PVSObjectsArray");
    transfer.Transfer(m_PVSPortalsArray, "m_PVSPortalsArray");
}

SceneSettings::~SceneSettings()
{
    FreeOcclusionData();
}

void SceneSettings::InitializeClass()
{
    InitializeScene();
}

void SceneSettings::CleanupClass()
{
    CleanupScene();
}

void SceneSettings::PostLoad(int32_t mode)
{
    Super::PostLoad(mode);
    // LoadOcclusionData flags the registry only if the object it frees was bound there, so newly
    // read data and lists are announced here.
    if (Scene* scene = GetScenePtr())
        scene->SetOcclusionDataDirty();
}

void SceneSettings::FreeOcclusionData()
{
    if (m_OcclusionData == nullptr)
        return;
    // The registry must never keep a pointer to freed data.
    if (Scene* scene = GetScenePtr())
        if (scene->GetOcclusionData() == m_OcclusionData)
            scene->SetOcclusionDataDirty();
    // The flag above must come before this call, while the pointer can still be compared with the
    // registry's.
    GetOcclusionKit().FreeData(m_OcclusionData);
    // Cleared so that a second call, such as the destructor's, returns at the null check instead
    // of freeing twice.
    m_OcclusionData = nullptr;
}

void SceneSettings::SetOcclusionData(OcclusionData* data)
{
    FreeOcclusionData();
    m_OcclusionData = data;
    // Flagged even when data is null or nothing was held before, so the registry also notices that
    // data went away.
    if (Scene* scene = GetScenePtr())
        scene->SetOcclusionDataDirty();
}

void SceneSettings::LoadOcclusionData(const uint8_t* bytes, size_t size)
{
    FreeOcclusionData();
    if (bytes == nullptr || size == 0)
        return;
    OcclusionKit& kit = GetOcclusionKit();
    OcclusionData* data = kit.LoadData(bytes, size);
    if (data != nullptr && kit.IsOldFormat(data))
    {
        WarningString("Loading deprecated Occlusion Culling is not supported. Please rebake the occlusion culling data.");
        // The rejected object has not reached the member yet, so it has to be freed here.
        kit.FreeData(data);
        data = nullptr;
    }
    m_OcclusionData = data;
}

SceneSettings* GetSceneSettingsPtr()
{
    return static_cast<SceneSettings*>(GetManagerPtrFromContext(ManagerContext::kSceneSettings));
}
