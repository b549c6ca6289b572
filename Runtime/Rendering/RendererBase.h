#pragma once
// The rendering side of every renderer: its own property overrides and their hash, which batching
// compares instead of the values.
#include <cstdint>

class MaterialPropertyBlock;

class RendererBase
{
public:
    RendererBase() {}
    virtual ~RendererBase();
    RendererBase(const RendererBase&) = delete;
    RendererBase& operator=(const RendererBase&) = delete;

    // Null until something overrides a property.
    MaterialPropertyBlock* GetCustomProperties() const { return m_CustomProperties; }
    // Created empty on first use.
    MaterialPropertyBlock& GetOrCreateCustomProperties();
    void ClearCustomProperties();
    // Stores the hash of the block's values (0 without a block); call after changing the block.
    void ComputeCustomPropertiesHash();
    uint32_t GetCustomPropertiesHash() const { return m_CustomPropertiesHash; }

private:
    MaterialPropertyBlock* m_CustomProperties = nullptr;
    uint32_t m_CustomPropertiesHash = 0;
};
