#pragma once
// The level's baked occlusion data: the kit's data object and the two lists that map the data's
// numbering to the level's renderers and portals. The scene registry binds them before the next
// on-screen camera culls; its class callbacks create and destroy that registry.
#include <cstdint>

#include "OcclusionKit/OcclusionKit.h"
#include "Runtime/Foundation/DynamicArray.h"
#include "Runtime/Objects/LevelGameManager.h"
#include "Runtime/Objects/PPtr.h"
#include "Runtime/Rendering/Renderer.h"

class OcclusionPortal;

class SceneSettings : public LevelGameManager
{
    KAVRA_DECLARE_OBJECT_CLASS(SceneSettings, LevelGameManager)
    KAVRA_DECLARE_SERIALIZE(SceneSettings)

public:
    SceneSettings(MemoryLabel label, ObjectCreationMode mode) : LevelGameManager(label, mode) {}
    ~SceneSettings() override;

    // Create and destroy the scene registry (class callbacks).
    static void InitializeClass();
    static void CleanupClass();

    // The registry binds this manager's data before the next on-screen camera.
    void PostLoad(int32_t mode) override;

    const OcclusionData* GetOcclusionData() const { return m_OcclusionData; }
    // Takes ownership of a kit data object (freeing the previous one) and flags the registry.
    void SetOcclusionData(OcclusionData* data);
    // Loads data from stored bytes through the kit: empty bytes, unusable or old data give none.
    void LoadOcclusionData(const uint8_t* bytes, size_t size);

    dynamic_array<PPtr<Renderer>>& GetPVSObjectsArray() { return m_PVSObjectsArray; }
    dynamic_array<PPtr<OcclusionPortal>>& GetPVSPortalsArray() { return m_PVSPortalsArray; }
    const dynamic_array<PPtr<Renderer>>& GetPVSObjectsArray() const { return m_PVSObjectsArray; }
    const dynamic_array<PPtr<OcclusionPortal>>& GetPVSPortalsArray() const { return m_PVSPortalsArray; }

private:
    void FreeOcclusionData();

    OcclusionData* m_OcclusionData = nullptr;
    dynamic_array<PPtr<Renderer>> m_PVSObjectsArray{kMemDynamicArray};
    dynamic_array<PPtr<OcclusionPortal>> m_PVSPortalsArray{kMemDynamicArray};
};

// The loaded level's, from its manager slot; null without one.
SceneSettings* GetSceneSettingsPtr();
