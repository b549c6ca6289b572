#pragma once
// A pass that shows a texture property as it is (culling off, for quads of either winding), for
// pixel tests of what a texture slot holds.
#include <gtest/gtest.h>

#include <string>

#include "Runtime/Shaders/ShaderLang/ParsedShader.h"
#include "Runtime/Shaders/ShaderLang/ShaderParseDriver.h"
#include "Runtime/Shaders/ShaderLang/ShaderPass.h"

// The first pass of a shader text, converted, with its channels computed; null (and a failure)
// when the text does not parse. The caller releases it.
inline ShaderLang::Pass* NewPassFromShaderText(const std::string& text)
{
    using namespace ShaderLang;
    ShaderErrors errors;
    ParsedShader* parsed = ParseShaderText(text.data(), text.size(), 0, errors);
    EXPECT_NE(parsed, nullptr);
    if (parsed == nullptr)
        return nullptr;
    Pass* pass = ConvertPass(static_cast<const ParsedPass&>(*parsed->subShaders[0]->passes[0]), errors, nullptr);
    DestroyParsedShader(parsed);
    EXPECT_TRUE(pass->IsSupported(nullptr));
    pass->ComputeChannels(nullptr);
    return pass;
}

// A pass that shows the texture property as it is.
inline ShaderLang::Pass* NewTextureSamplePass(const char* property)
{
    return NewPassFromShaderText(std::string("Shader \"T\" { SubShader { Pass { Cull Off SetTexture [") + property +
                                 "] { combine texture } } } }");
}
