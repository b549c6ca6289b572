#pragma once
// How a conversion finds other shaders by name: the fallback, UsePass sources and declared
// dependencies all go through one finder. The shader asset supplies one over its dependency list
// (recording what it found); tests register runtime shaders by name.
#include <string>

namespace ShaderLang
{
class RuntimeShader;

class ShaderFinder
{
public:
    virtual ~ShaderFinder() = default;
    // A conversion starts: a finder that records found shaders (and may look beyond its list)
    // starts an empty record.
    virtual void BeginConversion() {}
    // The runtime shader of the shader with exactly this name, or null when there is none (or it
    // has no runtime shader).
    virtual RuntimeShader* FindShader(const std::string& name) = 0;
};
} // namespace ShaderLang
