#pragma once
// The level's baked lightmaps: the textures the level's renderers index into by their lightmap
// index, and the lightmap mode. An additive level load appends the loaded level's lightmaps to the
// current ones. The texture table of the render loops and the light probes come with them.
#include <cstdint>
#include <vector>

#include "Runtime/Objects/Behaviour.h"
#include "Runtime/Objects/LevelGameManager.h"
#include "Runtime/Objects/PPtr.h"
#include "Runtime/Textures/Texture2D.h"

// The lighting layer's probe set, above this one: referenced by instance ID and class-tested here;
// the typed pointer is formed where the class is complete.
class LightProbes;

// A reference to a LightProbes asset, stored as "PPtr<LightProbes>".
class LightProbesReference
{
public:
    int32_t GetInstanceID() const { return m_InstanceID; }
    void SetInstanceID(int32_t instanceID) { m_InstanceID = instanceID; }
    // The live (or freshly loaded) object when it is a LightProbes; null otherwise.
    Object* Get() const;

    static const char* GetTypeString() { return "PPtr<LightProbes>"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.TransferPPtr(*this);
    }

private:
    int32_t m_InstanceID = 0;
};

struct LightmapData
{
    PPtr<Texture2D> m_Lightmap;
    PPtr<Texture2D> m_IndirectLightmap;
    // Run time only: never stored or remapped.
    int32_t m_ThirdLightmap = 0;

    static const char* GetTypeString() { return "LightmapData"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(m_Lightmap, "m_Lightmap");
        transfer.Transfer(m_IndirectLightmap, "m_IndirectLightmap");
    }
};

// The device textures of one lightmap index: 0 where a reference is null or cannot be found.
struct LightmapTextures
{
    TextureID lightmap = 0;
    TextureID indirect = 0;
    TextureID third = 0;
};

class LightmapSettings : public LevelGameManager
{
    KAVRA_DECLARE_OBJECT_CLASS(LightmapSettings, LevelGameManager)
    KAVRA_DECLARE_SERIALIZE(LightmapSettings)

public:
    // A renderer's lightmap index is a byte in which 254 and 255 mean none: 254 lightmaps at most.
    enum { kMaxLightmaps = 254 };

    LightmapSettings(MemoryLabel label, ObjectCreationMode mode) : LevelGameManager(label, mode) {}

    const std::vector<LightmapData>& GetLightmaps() const { return m_Lightmaps; }
    void SetLightmaps(const std::vector<LightmapData>& lightmaps);
    void ClearLightmaps();
    // Appends up to the limit; past it, an error names how many were appended.
    void AppendLightmaps(const std::vector<LightmapData>& lightmaps);

    int32_t GetLightmapsMode() const { return m_LightmapsMode; }
    void SetLightmapsMode(int32_t mode) { m_LightmapsMode = mode; }
    int32_t GetBakedColorSpace() const { return m_BakedColorSpace; }
    bool GetUseDualLightmapsInForward() const { return m_LightmapsMode == 1 && m_UseDualLightmapsInForward; }

    // The render loops' view of the lightmaps: entry i belongs to lightmap index i. Rebuilt after
    // loading and whenever the list changes; textures are resolved (loaded when needed) then.
    void RebuildTextureTable();
    const LightmapTextures* GetLightmapTextures() const { return m_TextureTable.data(); }
    int32_t GetLightmapTextureCount() const { return (int32_t)m_TextureTable.size(); }

    // The level's light probe set: loaded when not in memory, null for none or for an object of
    // another class. A template so that only callers that see the LightProbes class form the pointer.
    template<class T = LightProbes>
    T* GetLightProbes() const
    {
        return static_cast<T*>(m_LightProbes.Get());
    }
    // Stores the object's instance ID, 0 for null.
    void SetLightProbes(const Object* probes) { m_LightProbes.SetInstanceID(probes != nullptr ? probes->GetInstanceID() : 0); }
    int32_t GetLightProbesInstanceID() const { return m_LightProbes.GetInstanceID(); }
    void SetLightProbesInstanceID(int32_t instanceID) { m_LightProbes.SetInstanceID(instanceID); }
    bool GetUseDualLightmapsInForwardSwitch() const { return m_UseDualLightmapsInForward; }
    void SetUseDualLightmapsInForward(bool use) { m_UseDualLightmapsInForward = use; }
    void SetBakedColorSpace(int32_t colorSpace) { m_BakedColorSpace = colorSpace; }

    void PostLoad(int32_t mode) override;

private:
    std::vector<LightmapTextures> m_TextureTable;
    LightProbesReference m_LightProbes;
    std::vector<LightmapData> m_Lightmaps;
    int32_t m_LightmapsMode = 1;
    int32_t m_BakedColorSpace = 0;
    bool m_UseDualLightmapsInForward = false;
};

// A component that marks where probes were placed; the player keeps no data of it.
class LightProbeGroup : public Behaviour
{
    KAVRA_DECLARE_OBJECT_CLASS(LightProbeGroup, Behaviour)
    KAVRA_DECLARE_SERIALIZE(LightProbeGroup)

public:
    LightProbeGroup(MemoryLabel label, ObjectCreationMode mode) : Behaviour(label, mode) {}

    void AddToManager() override {}
    void RemoveFromManager() override {}
};

// The loaded level's, from its manager slot; null without one.
LightmapSettings* GetLightmapSettingsPtr();
