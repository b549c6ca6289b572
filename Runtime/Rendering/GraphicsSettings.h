#pragma once
// The graphics settings (global manager slot 6), read from "mainData" with the other settings
// managers: the shaders always included in the game's data. The class's init and cleanup hooks
// create and destroy the render manager.
#include <cstdint>

#include "Runtime/Foundation/DynamicArray.h"
#include "Runtime/Objects/GlobalGameManager.h"
#include "Runtime/Objects/PPtr.h"
#include "Runtime/Shaders/Shader.h"

// Entries are resolved on demand (by instance ID): a listed shader missing from the data keeps its ID.
typedef PPtr<Shader> ShaderReference;

class GraphicsSettings : public GlobalGameManager
{
    KAVRA_DECLARE_OBJECT_CLASS(GraphicsSettings, GlobalGameManager)
    KAVRA_DECLARE_SERIALIZE(GraphicsSettings)

public:
    GraphicsSettings(MemoryLabel label, ObjectCreationMode mode) : GlobalGameManager(label, mode) {}

    void Reset() override {}

    // The stored list, in list order; an entry keeps its ID whether or not the shader exists.
    const dynamic_array<ShaderReference>& GetAlwaysIncludedShaders() const { return m_AlwaysIncludedShaders; }
    void SetAlwaysIncludedShaders(const dynamic_array<ShaderReference>& shaders) { m_AlwaysIncludedShaders = shaders; }
    bool IsAlwaysIncludedShader(int32_t instanceID) const;
    // Entry i resolved (loading it when needed); null when out of range, missing or not a shader.
    Shader* GetAlwaysIncludedShader(size_t index) const;

private:
    dynamic_array<ShaderReference> m_AlwaysIncludedShaders{kMemRenderer};
};

// Null while the global managers are not loaded.
GraphicsSettings* GetGraphicsSettingsPtr();
