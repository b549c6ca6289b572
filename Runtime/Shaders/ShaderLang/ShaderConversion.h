#pragma once
// From shader text to runtime shader: the parse, then the conversion of the parse tree into
// sub-shaders and passes with the shader's default property values, UsePass borrowing passes of
// other shaders and the fallback lending its sub-shaders. Other shaders are found through the
// finder given (null: none is found). Main thread only; parses do not overlap.
#include <cstddef>
#include <cstdint>

namespace ShaderLang
{
class RuntimeShader;
class ShaderErrors;
class ShaderFinder;
class SubShader;
struct ParsedShader;
struct ParsedSubShader;

// Clears the list's non-persistent entries, parses and converts. Returns the runtime shader (the
// caller's) or null: after a parse error, or when no sub-shader can run here (with the warning
// "No subshaders can run on this graphics card" unless the text said FALLBACK OFF). The tree, when
// the parse made one, is handed out for the caller to destroy, also with a null result.
RuntimeShader* ParseShader(const char* text, size_t length, ShaderFinder* finder, ParsedShader*& outTree,
                           ShaderErrors& errors, int32_t interfaceKind);
// A runtime shader for a tree (never null; it may have no sub-shaders).
RuntimeShader* ConvertParsedShader(const ParsedShader& tree, ShaderFinder* finder, ShaderErrors& errors);
// One sub-shader; null when a UsePass in it added no pass.
SubShader* ConvertSubShader(const ParsedSubShader& parsed, ShaderFinder* finder, ShaderErrors& errors);
} // namespace ShaderLang
