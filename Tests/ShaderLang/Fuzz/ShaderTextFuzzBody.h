#pragma once
// Shader texts from game files through ParseShaderText, for OpenGL (0) and for the interface that
// keeps every sub-program (4). A call either returns a tree or reports an error; parsing the same
// bytes again gives the same tree. Returns 0; a broken invariant aborts.
#include <cstdint>
#include <cstdlib>
#include <string>

#include "Runtime/Gfx/ShaderErrors.h"
#include "Runtime/Shaders/ShaderLang/ParsedShader.h"
#include "Runtime/Shaders/ShaderLang/ShaderParseDriver.h"
#include "Support/ShaderTreeDump.h"

namespace ShaderTextFuzz
{
inline void Check(bool condition)
{
    if (!condition)
        abort();
}

// The tree's dump, or "" when the parse failed (which must have reported an error).
inline std::string ParseOnce(const char* text, size_t size, int32_t kind)
{
    ShaderLang::ShaderErrors errors;
    ShaderLang::ParsedShader* shader = ShaderLang::ParseShaderText(text, size, kind, errors);
    std::string dump;
    if (shader != nullptr)
        dump = DumpParsedShader(*shader);
    else
        Check(errors.HasErrors());
    ShaderLang::DestroyParsedShader(shader);
    return dump;
}

inline int RunInput(const uint8_t* data, size_t size)
{
    const char* text = reinterpret_cast<const char*>(data);
    for (int32_t kind : {0, 4})
    {
        const std::string first = ParseOnce(text, size, kind);
        Check(first == ParseOnce(text, size, kind));
    }
    return 0;
}
} // namespace ShaderTextFuzz
