#pragma once
// Opens arbitrary bytes as a serialized file held in memory, reads every Material it lists through
// whichever reader the file asks for, binds it to one of a few parsed shaders (or none), runs its
// post-load and applies every pass and the shadow passes on the null device, then reads and
// changes its properties. Nothing may crash, hang or read outside a block.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "Runtime/Gfx/GfxDevice.h"
#include "Runtime/Objects/Object.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/Shader.h"
#include "Runtime/Shaders/ShaderLang/RuntimeShader.h"
#include "Runtime/Shaders/ShaderLang/ShaderLangGlobals.h"
#include "Support/FuzzSerializedObjects.h"

namespace MaterialFuzz
{
// Shaders the stored references are bound to: properties of every kind, a render state that reads
// a property, several passes and sub-shaders, a shadow caster.
inline const char* const kShaderTexts[] = {
    R"SHADER(Shader "Fuzz/Props" {
Properties { _Color ("C", Color) = (1,1,1,1) _Cutoff ("F", Float) = 0.5 _Wind ("V", Vector) = (1,2,3,4)
	_MainTex ("T", 2D) = "white" {} _Cube ("Cube", Cube) = "" {} _Src ("S", Float) = 1 }
SubShader {
	Pass { Cull Off Blend [_Src] Zero Color [_Color] SetTexture [_MainTex] { combine texture * primary } }
	Pass { Tags { "LightMode"="ShadowCaster" } Color (0,0,0,1) }
}
SubShader { Pass { Color [_Color] } }
})SHADER",
    R"SHADER(Shader "Fuzz/Lit" {
Properties { _Color ("C", Color) = (1,1,1,1) _MainTex ("T", 2D) = "white" {} }
SubShader { Pass { Material { Diffuse [_Color] } Lighting On SetTexture [_MainTex] { combine texture * primary } }
	Pass { Tags { "LightMode"="ShadowCollector" } Color (1,1,1,1) } }
})SHADER",
};
constexpr int kShaderCount = 2;

struct Outcome
{
    int materials = 0;
    int passesApplied = 0;
    float sum = 0;
};

inline Shader** Shaders()
{
    static Shader* shaders[kShaderCount] = {};
    return shaders;
}

// Once per process, after the engine's initialisers ran.
inline void Initialize()
{
    if (!Object::IsClassRegistered(ClassID_Material))
        Material::RegisterClass();
    if (!Object::IsClassRegistered(ClassID_Shader))
        Shader::RegisterClass();
    Object::BuildClassBitSets();
    ShaderLang::InitializeShaderLang();
    for (int i = 0; i < kShaderCount; ++i)
    {
        if (Shaders()[i] != nullptr)
            continue;
        Shader* shader = static_cast<Shader*>(
            Object::AllocateAndAssignInstanceID(Shader::Factory(kMemBaseObject, kCreateObjectDefault)));
        shader->Reset();
        shader->SetScript(kShaderTexts[i]);
        Shaders()[i] = shader;
    }
}

inline void Exercise(Material& material, Outcome& outcome)
{
    static const FastPropertyName names[] = {FastPropertyName("_Color"), FastPropertyName("_Cutoff"),
                                              FastPropertyName("_Wind"), FastPropertyName("_MainTex"),
                                              FastPropertyName("_Cube"), FastPropertyName("_Src")};
    Shader* shader = material.GetShader();
    ShaderLang::RuntimeShader* runtime = shader->GetRuntimeShader();
    const int32_t passes = material.GetPassCount();
    const int32_t active = runtime != nullptr ? runtime->GetActiveSubShaderIndex() : 0;
    for (int round = 0; round < 2; ++round)
    {
        for (int32_t p = 0; p < passes; ++p)
        {
            material.SetPass((uint32_t)p, (uint32_t)active, round == 0);
            ++outcome.passesApplied;
        }
        material.SetShadowCasterPass((uint32_t)active);
        material.SetShadowCollectorPass((uint32_t)active);
        if (runtime != nullptr)
            for (int32_t s = 0; s < runtime->GetSubShaderCount() && s < 4; ++s)
                material.SetShadowCasterPass((uint32_t)s);
        // Saved values read back and changed through every accessor.
        for (const FastPropertyName& name : names)
        {
            outcome.sum += material.GetFloat(name) + material.GetColor(name).g + material.GetTextureScale(name).x +
                           material.GetTextureOffset(name).y + material.GetMatrix(name).Get(0, 0);
            material.SetFloat(name, 0.25f);
            material.SetColorComponent(name, round * 3, 0.5f);
            material.SetTextureScaleOffsetComponent(name, round + 1, 2.0f);
            outcome.sum += material.GetTexture(name) != nullptr ? 1.0f : 0.0f;
        }
        for (const auto& entry : material.GetSavedProperties().m_Floats)
            material.SetFloat(entry.first, entry.second + 1.0f);
        for (const auto& entry : material.GetSavedProperties().m_Colors)
            material.SetColor(entry.first, entry.second);
        material.EnableKeyword("FUZZ_KEYWORD");
        outcome.sum += (float)material.GetActualRenderQueue() + (float)material.GetRuntimeMemorySize();
        material.GetTag("RenderType", round == 1, "");
    }
    material.DisableKeyword("FUZZ_KEYWORD");
}

inline int RunInput(const uint8_t* data, size_t size, Outcome* out = nullptr)
{
    Outcome outcome;
    FuzzSerializedFile file(data, size);
    file.ReadEach<Material>(ClassID_Material, "Material", [&](Material& material) {
        ++outcome.materials;
        // The stored reference (else the name's length) picks one of the parsed shaders or none.
        int32_t pick = material.GetShaderPPtr().GetInstanceID();
        if (pick == 0)
            pick = (int32_t)strlen(material.GetName());
        pick = (int32_t)((uint32_t)pick % (kShaderCount + 1));
        Shader* shader = pick < kShaderCount ? Shaders()[pick] : nullptr;
        material.SetShaderReference(PPtr<Shader>(shader));
        // Stored texture references name nothing that is loaded here.
        for (auto& entry : material.GetSavedProperties().m_TexEnvs)
            entry.second.m_Texture = 0;
        material.PostLoad(kPostLoadReadOnMainThread);
        Exercise(material, outcome);
    });
    if (out != nullptr)
        *out = outcome;
    return 0;
}
} // namespace MaterialFuzz
