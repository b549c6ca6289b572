/*
 * Stores and loads the level's lightmap settings, extends the lightmap list at run time and finds
 * the current settings object. The Transfer templates hand the fields to whichever transfer object
 * they are given; AppendLightmaps changes the same list and then refreshes the texture table
 * derived from it.
 */
#include "Runtime/Textures/LightmapSettings.h"
#include "Runtime/Objects/CastInstanceIDToObject.h"

#include "Runtime/Foundation/LogAssert.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Objects/ManagerContext.h"
#include "Runtime/Objects/ObjectSerializeDefines.h"

KAVRA_IMPLEMENT_SERIALIZE(LightmapSettings)
KAVRA_IMPLEMENT_SERIALIZE(LightProbeGroup)

Object* LightProbesReference::Get() const
{
    return CastInstanceIDToObject(m_InstanceID, ClassID_LightProbes);
}

// The Behaviour form: the player keeps nothing of the placed probes.
template<class TransferFunction>
void LightProbeGroup::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
}

template<class TransferFunction>
void LightmapSettings::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.Transfer(m_LightProbes, "m_LightProbes");
    transfer.Transfer(m_Lightmaps, "m_Lightmaps");
    transfer.Transfer(m_LightmapsMode, "m_LightmapsMode");
    transfer.Transfer(m_BakedColorSpace, "m_BakedColorSpace");
    transfer.Transfer(m_UseDualLightmapsInForward, "m_UseDualLightmapsInForward");
    // The bool just before can leave the stream off its alignment, so padding is needed ahead of
    // whatever follows.
    transfer.Align();
}

void LightmapSettings::AppendLightmaps(const std::vector<LightmapData>& lightmaps)
{
    const int32_t current = (int32_t)m_Lightmaps.size();
    const int32_t count = (int32_t)lightmaps.size();
    int32_t allowed = count;
    if (current + count > kMaxLightmaps)
    {
        // With 250 present and 10 offered, 4 still fit; with 254 present, none do.
        allowed = current < kMaxLightmaps ? kMaxLightmaps - current : 0;
        ErrorStringFormat("Can't append %i lightmaps, since that would exceed the %i lightmaps limit. Appending only "
                          "%i lightmaps. Objects that use lightmaps past that limit won't get proper lightmaps.",
                          count, (int)kMaxLightmaps, allowed);
    }
    if (allowed <= 0)
        return;
    // Adding at the end keeps existing lightmap indices valid; entry k of the new list lands at
    // index current + k.
    m_Lightmaps.insert(m_Lightmaps.end(), lightmaps.begin(), lightmaps.begin() + allowed);
    RebuildTextureTable();
}

LightmapSettings* GetLightmapSettingsPtr()
{
    // The cast checks no class, so it relies on what the slot holds; null stays null.
    return static_cast<LightmapSettings*>(GetManagerPtrFromContext(ManagerContext::kLightmapSettings));
}
