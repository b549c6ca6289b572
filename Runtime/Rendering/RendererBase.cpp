#include "Runtime/Rendering/RendererBase.h"

#include "Runtime/Foundation/MemoryManager.h"
#include "Runtime/Shaders/MaterialPropertyBlock.h"

RendererBase::~RendererBase()
{
    ClearCustomProperties();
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

void RendererBase::ComputeCustomPropertiesHash()
{
    m_CustomPropertiesHash = m_CustomProperties != nullptr ? m_CustomProperties->ComputeHash() : 0;
}
