#pragma once
// A shader that draws its material's _Color unlit, for pixel tests of the render loops that care
// about coverage and colour, not lighting. Passes read material values through the device's
// lookups, which it installs.
#include "Runtime/Shaders/Shader.h"
#include "Runtime/Shaders/ShaderLang/ShaderLangGlobals.h"
#include "Support/TestGameObjects.h"

inline constexpr const char kUnlitColorShaderText[] =
    "Shader \"Tests/Color\" { Properties { _Color (\"Color\", Color) = (1,1,1,1) } "
    "SubShader { Pass { Cull Off Lighting Off Color [_Color] } } }";

// Made and parsed; null when the text does not parse. The caller destroys it.
inline Shader* NewUnlitColorShader()
{
    ShaderLang::InstallDeviceValueLookups();
    Shader* shader = NewObject<Shader>();
    shader->Reset();
    if (!shader->SetScript(kUnlitColorShaderText))
    {
        DeleteObjectInternal(shader);
        return nullptr;
    }
    return shader;
}
