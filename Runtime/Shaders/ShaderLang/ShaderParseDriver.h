#pragma once
// The one way from shader text to parse tree. Each call sets up everything the scanner and the
// grammar keep process-wide (root, default state, state stack, string pool, error list, graphics
// interface) and tears all of it down before it returns. Calls run one at a time: a call made
// while another runs (nested, or from another thread) fails with an error and touches nothing of
// the running parse.
#include <cstddef>
#include <cstdint>

namespace ShaderLang
{
class ShaderErrors;
struct ParsedShader;

// The message a call gets when another parse is running.
extern const char* const kShaderParseAlreadyRunning;

// Parses text (length bytes, an optional UTF-8 signature first) for the graphics interface kind.
// Messages are added to errors (not cleared first). Returns the tree, owned by the caller (free it
// with DestroyParsedShader), or null after a syntax error or an exhausted parser stack. A scanner
// error ends the text early, which usually makes a syntax error; messages that do not stop the
// parse (#error, program and channel-binding errors) come with a tree: the caller checks the list.
ParsedShader* ParseShaderText(const char* text, size_t length, int32_t interfaceKind, ShaderErrors& errors);
void DestroyParsedShader(ParsedShader* shader);

// Whether a sub-program written for interfaceString belongs to another graphics interface than
// the kind: false for a null string and for kinds without a name; always true for kind 5;
// otherwise true when the kind's name ("opengl", "d3d9", "gles " ...) does not occur in it.
bool IsSubProgramForOtherAPI(int32_t interfaceKind, const char* interfaceString);
} // namespace ShaderLang
