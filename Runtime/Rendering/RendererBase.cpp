/*
 * Serves bounds lazily, stores the lightmap index as one byte and manages the optional block of
 * property overrides a renderer owns. The two bounds getters share a pair of dirty flags, so
 * whichever is asked first after a change pays for UpdateTransformInfo and the other then copies
 * its cached box. The block is made on demand and read by the two apply methods. Its hash is
 * cached separately, so an edit to the block shows there only after ComputeCustomPropertiesHash.
 */
#include "Runtime/Rendering/RendererBase.h"

#include "Runtime/Foundation/HashFunctions.h"
#include "Runtime/Foundation/LogAssert.h"
#include "Runtime/Foundation/MemoryManager.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/MaterialPropertyBlock.h"

RendererBase::RendererBase(RendererType type) : m_RendererType(type)
{
}

RendererBase::~RendererBase()
{
    ClearCustomProperties();
}

void RendererBase::GetWorldAABB(AABB& out)
{
    // The flags are cleared after the virtual call, so UpdateTransformInfo can still see which one
    // is set; it recomputes the local bounds only when they are dirty.
    if (m_TransformDirty || m_BoundsDirty)
    {
        UpdateTransformInfo();
        m_TransformDirty = false;
        m_BoundsDirty = false;
    }
    out = m_WorldAABB;
}

void RendererBase::GetLocalAABB(AABB& out)
{
    if (m_TransformDirty || m_BoundsDirty)
    {
        UpdateTransformInfo();
        m_TransformDirty = false;
        m_BoundsDirty = false;
    }
    out = m_LocalAABB;
}

void RendererBase::SetLightmapIndexInt(int32_t index)
{
    if (index == -1)
    {
        m_LightmapIndex = kNoLightmapIndex;
        return;
    }
    // The cast makes a negative index huge, so one test rejects both ends: -2 becomes 4294967294
    // and fails like 256, while 255 passes and equals kNoLightmapIndex.
    if ((uint32_t)index > 255u)
    {
        ErrorString("Lightmap index must be less than 256");
        m_LightmapIndex = kNoLightmapIndex;
        return;
    }
    m_LightmapIndex = (uint8_t)index;
}

MaterialPropertyBlock& RendererBase::GetOrCreateCustomProperties()
{
    if (m_CustomProperties == nullptr)
        m_CustomProperties = KAVRA_NEW(MaterialPropertyBlock, kMemRenderer)();
    return *m_CustomProperties;
}

void RendererBase::ClearCustomProperties()
{
    if (m_CustomProperties != nullptr)
        KAVRA_DELETE(m_CustomProperties, kMemRenderer);
    m_CustomPropertiesHash = 0;
}

uint32_t RendererBase::ComputeCustomPropertiesHash()
{
    // Only the values count: two renderers whose overrides hold equal values batch together.
    if (m_CustomProperties == nullptr)
        m_CustomPropertiesHash = 0;
    else
        m_CustomPropertiesHash = MurmurHash2A(m_CustomProperties->GetValues(),
                                              (int)(m_CustomProperties->GetValueCount() * sizeof(float)),
                                              kCustomPropertiesHashSeed);
    return m_CustomPropertiesHash;
}

void RendererBase::ApplyCustomPropertiesToMaterial(Material& material,
                                                   const dynamic_array<int32_t>& subShaderPropertyIDs) const
{
    if (m_CustomProperties == nullptr || subShaderPropertyIDs.empty())
        return;
    const float* values = m_CustomProperties->GetValues();
    for (size_t i = 0; i < m_CustomProperties->GetPropertyCount(); ++i)
    {
        const MaterialPropertyBlock::Property& p = m_CustomProperties->GetPropertyAt(i);
        bool used = false;
        for (int32_t id : subShaderPropertyIDs)
        {
            if (id == p.nameIndex)
            {
                used = true;
                break;
            }
        }
        if (!used || p.texDim != 0)
            continue;
        FastPropertyName name;
        name.index = p.nameIndex;
        // The offset counts floats in the block's one value array: a 1x4 entry at offset 3 takes
        // values 3 to 6.
        const float* v = values + p.offset;
        if (p.rows == 1 && p.cols == 1)
            material.SetFloat(name, v[0]);
        else if (p.rows == 1 && p.cols == 4)
            material.SetColor(name, ColorRGBAf(v[0], v[1], v[2], v[3]));
        else if (p.rows == 4 && p.cols == 4)
            material.SetMatrix(name, Matrix4x4f(v));
    }
}

void RendererBase::ApplyCustomProperties(GfxDevice& device) const
{
    if (m_CustomProperties != nullptr)
        m_CustomProperties->ApplyToDevice(device);
}
