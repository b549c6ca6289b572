#pragma once
// Opens arbitrary bytes as a serialized file held in memory and reads every object of one class
// (Light, RenderSettings or Skybox) it lists through whichever reader the file asks for, runs its
// consistency check and load, and then works what the render loops and cameras ask of it. Nothing
// may crash, hang or read outside a block; non-finite values only give non-finite results.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "Runtime/Gfx/GfxDevice.h"
#include "Runtime/Lighting/Light.h"
#include "Runtime/Lighting/LightManager.h"
#include "Runtime/Lighting/RenderSettings.h"
#include "Runtime/Lighting/Skybox.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Objects/Object.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Textures/Texture2D.h"
#include "Support/FuzzSerializedObjects.h"

namespace LightingFuzz
{
struct Outcome
{
    int objects = 0;
    double sum = 0;
};

// Once per process, after the engine's initialisers ran.
inline void Initialize()
{
    if (!Object::IsClassRegistered(ClassID_Light))
        Light::RegisterClass();
    if (!Object::IsClassRegistered(ClassID_RenderSettings))
        RenderSettings::RegisterClass();
    if (!Object::IsClassRegistered(ClassID_Skybox))
        Skybox::RegisterClass();
    Object::BuildClassBitSets();
    // What the classes' initialisation does for the converting reader and the lights.
    RegisterFieldRename("RenderSettings", "m_Ambient", "m_AmbientLight");
    CreateLightManager();
}

inline void Add(Outcome& outcome, float value)
{
    if (std::isfinite(value))
        outcome.sum += value;
}

inline void Exercise(Light& light, Outcome& outcome)
{
    DeviceLight record;
    light.FillDeviceLight(record);
    Add(outcome, record.position[0] + record.color[0] + record.range + record.attenuationFactor + record.spotAngle);
    Matrix4x4f matrix;
    matrix.SetIdentity();
    light.ComputeLightTextureMatrix(light.GetWorldToLightMatrix(), matrix);
    Add(outcome, matrix.m_Data[0] + matrix.m_Data[11] + matrix.m_Data[15]);
    Add(outcome, light.AttenuationForSqrDistance(4.0f) + light.GetBaseImportance());
    Add(outcome, light.GetConeCotangent() + light.GetConeSecant() + light.GetFinalColor().r);
    outcome.sum += IsMoreImportant(light.GetBaseImportance(), 1.0f) ? 1 : 0;
    // Summed as doubles: stored values (the shadow resolution) may be any int.
    outcome.sum += (double)light.GetShadowResolution() + (double)light.GetLightKeyword() +
                   (double)light.GetLightTextureKind();
    outcome.sum += light.GetLightmappingForRender();
    light.SetLightColorAndTexture(0.5f);
    light.SetupVertexLight(0, 0.5f);
    const Light* list[1] = {&light};
    SetupVertexLights(list, 1);
    SetLightScissorRect(Rectf(0.25f, 0.25f, 0.5f, 0.5f), Rectf(0, 0, 64, 64), false, GetGfxDevice());
    GetGfxDevice().DisableScissor();
    GetGfxDevice().DisableLights(0);
}

inline void Exercise(RenderSettings& settings, Outcome& outcome)
{
    settings.ApplyFog();
    settings.SetupAmbient();
    outcome.sum += GetActiveFogMode();
    Add(outcome, settings.GetFogAmount(10.0f) + settings.GetFogDensity() + settings.GetHaloStrength());
    outcome.sum += settings.GetSkyboxMaterial() != nullptr ? 1 : 0;
    outcome.sum += settings.GetSpotCookie() != nullptr ? 1 : 0;
}

inline void Exercise(Skybox& skybox, Outcome& outcome)
{
    outcome.sum += skybox.GetMaterial() != nullptr ? 1 : 0;
    outcome.sum += skybox.GetEnabled() ? 1 : 0;
}

template<class T>
inline int RunInput(const uint8_t* data, size_t size, Outcome* out = nullptr)
{
    Outcome outcome;
    FuzzSerializedFile file(data, size);
    file.ReadEach<T>(T::GetClassIDStatic(), T::GetClassStringStatic(), [&](T& object) {
        ++outcome.objects;
        // Stored references name nothing that is loaded here.
        if constexpr (!std::is_same_v<T, RenderSettings>)
            object.SetGameObjectInternal(nullptr);
        object.CheckConsistency();
        object.PostLoad(kPostLoadReadOnMainThread);
        Exercise(object, outcome);
    });
    if (out != nullptr)
        *out = outcome;
    return 0;
}
} // namespace LightingFuzz
