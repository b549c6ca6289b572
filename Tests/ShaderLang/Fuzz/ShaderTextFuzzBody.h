#pragma once
// Shader texts from game files through ParseShaderText, for OpenGL (0) and for the interface that
// keeps every sub-program (4), and on through ParseShader into a runtime shader on the null device
// (fallbacks and UsePass find one small library shader under any name). A call either returns a
// tree or reports an error; parsing the same bytes again gives the same tree; a runtime shader
// has sub-shaders and finalises into indices within its lists, and no runtime shader comes with a
// message or after FALLBACK OFF. Returns 0; a broken invariant aborts.
#include <cstdint>
#include <cstdlib>
#include <string>

#include "Runtime/Foundation/MemoryManager.h"
#include "Runtime/Gfx/GraphicsCaps.h"
#include "Runtime/Gfx/ShaderErrors.h"
#include "Runtime/Shaders/ShaderLang/ParsedShader.h"
#include "Runtime/Shaders/ShaderLang/RuntimeShader.h"
#include "Runtime/Shaders/ShaderLang/ShaderConversion.h"
#include "Runtime/Shaders/ShaderLang/ShaderFinder.h"
#include "Runtime/Shaders/ShaderLang/ShaderParseDriver.h"
#include "Runtime/Shaders/ShaderLang/SubShader.h"
#include "Support/ShaderTreeDump.h"

namespace ShaderTextFuzz
{
inline void Check(bool condition)
{
    if (!condition)
        abort();
}

// Answers every lookup with one shader of named passes, made once for the process.
class LibraryFinder : public ShaderLang::ShaderFinder
{
public:
    ShaderLang::RuntimeShader* FindShader(const std::string& name) override { return name.empty() ? nullptr : Get(); }

    static ShaderLang::RuntimeShader* Get()
    {
        static ShaderLang::RuntimeShader* library = nullptr;
        if (library == nullptr)
        {
            const std::string text =
                "Shader \"lib\" { SubShader { Tags { \"Queue\"=\"Transparent\" } Pass { Name \"BASE\" Color (1,0,0,1) } "
                "Pass { Name \"SHADOWCASTER\" Tags { \"LightMode\"=\"ShadowCaster\" } } Pass { } } "
                "SubShader { LOD 100 Pass { Tags { \"LightMode\"=\"ForwardBase\" } } } }";
            ShaderLang::ShaderErrors errors;
            ShaderLang::ParsedShader* tree = nullptr;
            library = ShaderLang::ParseShader(text.data(), text.size(), nullptr, tree, errors, 0);
            ShaderLang::DestroyParsedShader(tree);
            Check(library != nullptr);
            library->PostLoadFinalize();
        }
        return library;
    }
};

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

// Checks the runtime shader the text converts into, or that none came with a reason. Returns the
// sub-shader count, -1 for none.
inline int32_t ConvertOnce(const char* text, size_t size, int32_t kind)
{
    LibraryFinder finder;
    ShaderLang::ShaderErrors errors;
    ShaderLang::ParsedShader* tree = nullptr;
    ShaderLang::RuntimeShader* shader = ShaderLang::ParseShader(text, size, &finder, tree, errors, kind);
    int32_t count = -1;
    if (shader != nullptr)
    {
        shader->PostLoadFinalize();
        count = shader->GetSubShaderCount();
        Check(count > 0);
        Check(shader->GetActiveSubShaderIndex() >= 0 && shader->GetActiveSubShaderIndex() < count);
        for (int32_t path = 0; path < ShaderLang::kRenderPathCount; ++path)
            Check(shader->GetRenderPathSubShader(path) >= -1 && shader->GetRenderPathSubShader(path) < count);
        for (int32_t i = 0; i < count; ++i)
        {
            const ShaderLang::SubShader& sub = shader->GetSubShader(i);
            Check(sub.GetValidPassCount() >= 0 && sub.GetValidPassCount() <= sub.GetPassCount());
        }
        KAVRA_DELETE(shader, kMemShader);
    }
    else
        Check(!errors.IsEmpty() || (tree != nullptr && tree->fallbackOff));
    ShaderLang::DestroyParsedShader(tree);
    return count;
}

inline int RunInput(const uint8_t* data, size_t size)
{
    LibraryFinder::Get();
    const char* text = reinterpret_cast<const char*>(data);
    for (int32_t kind : {0, 4})
    {
        const std::string first = ParseOnce(text, size, kind);
        Check(first == ParseOnce(text, size, kind));
        // Kind 4 also runs the support rules of a device without a fixed-function pipeline.
        GraphicsCaps& caps = GetGraphicsCaps();
        const bool fixedFunction = caps.hasFixedFunction;
        caps.hasFixedFunction = kind == 0;
        ConvertOnce(text, size, kind);
        caps.hasFixedFunction = fixedFunction;
    }
    return 0;
}
} // namespace ShaderTextFuzz
