#pragma once
// The program text work that takes shader texts from game files: fog patches, stage sources and
// driver-message parsing, on arbitrary bytes. The first byte picks the fog mode; the rest is the
// text. Returns 0; a broken invariant aborts.
#include <cstdint>
#include <cstdlib>
#include <string>

#include "Runtime/Gfx/GL/GLPrograms.h"

namespace ProgramTextFuzz
{
inline void Check(bool condition)
{
    if (!condition)
        abort();
}

inline int RunInput(const uint8_t* data, size_t size)
{
    if (size == 0)
        return 0;
    const int32_t fogMode = data[0] % 5;
    const std::string text(reinterpret_cast<const char*>(data + 1), size - 1);

    std::string fragment = text;
    if (!PatchArbFragmentFog(fragment, fogMode))
        Check(fragment == text);
    else
        Check(fragment.size() >= text.size());
    std::string vertex = text;
    if (!PatchArbVertexFog(vertex))
        Check(vertex == text);
    else
        Check(vertex.find("result.fogcoord") != std::string::npos);
    std::string glsl = text;
    PatchGlslFog(glsl, fogMode);

    int offset = 0;
    const std::string stage = MakeGlslStageSource(text, "#define VERTEX\n", offset);
    Check(offset == 1 || offset == 2);
    Check(stage.compare(0, 15, "#define VERTEX\n") == 0 || GetGlslVersion(stage, 0) > 0);
    for (size_t p = 0; p < text.size() && p < 64; ++p)
        Check(GetGlslVersion(text, p) >= 0);

    // Driver logs end at the first NUL, as GL hands them over.
    const std::string log = text.c_str();
    ShaderLang::ShaderErrors errors;
    ReportGlslError(log.c_str(), fogMode % 3, errors, offset);
    Check(errors.GetErrors().size() == 1);
    Check(errors.GetErrors().begin()->line >= 0);
    std::string replaced = text;
    ReplaceAll(replaced, "a", "aa");
    return 0;
}
} // namespace ProgramTextFuzz
