#include "Runtime/Shaders/ShaderLang/ParsedShader.h"

#include "Runtime/Shaders/FastPropertyName.h"

namespace ShaderLang
{
std::string CurrentShaderName;

ParsedState::ParsedState()
{
    zTest = ValueRef::Literal(4);  // less or equal
    zWrite = ValueRef::Literal(1);
    cull = ValueRef::Literal(2);   // back
    srcBlend = ValueRef::Literal(1);
    srcBlendAlpha = ValueRef::Literal(1);
    colorMask = ValueRef::Literal(15);
    color = VectorRef::Literal(0, 0, 0, 1);
    matDiffuse = VectorRef::Literal(0, 0, 0, 1);
    matAmbient = VectorRef::Literal(0, 0, 0, 1);
    matSpecular = VectorRef::Literal(0, 0, 0, 1);
    matEmission = VectorRef::Literal(0, 0, 0, 1);
    stencilComp = ValueRef::Literal(8); // always
    stencilCompFront = ValueRef::Literal(8);
    stencilCompBack = ValueRef::Literal(8);
    stencilReadMask = ValueRef::Literal(255);
    stencilWriteMask = ValueRef::Literal(255);
    // Unless a shader says otherwise, fog follows the global fog settings. Looked up on every
    // construction: the registry may have been cleaned up and refilled since the last parse.
    fogStart = ValueRef::Property(FastPropertyName("kavra_FogStart").index);
    fogEnd = ValueRef::Property(FastPropertyName("kavra_FogEnd").index);
    fogDensity = ValueRef::Property(FastPropertyName("kavra_FogDensity").index);
    fogColor = VectorRef::Property(FastPropertyName("kavra_FogColor").index);
}
} // namespace ShaderLang
