#pragma once
// The shader language's grammar (bison, ShaderGrammar.y): pulls tokens from the scanner and fills
// the parse tree, resolving the state inheritance of categories, sub-shaders and passes through a
// stack of state records. LALR(1) without error recovery: the first syntax error ends the parse.
// One parse at a time; the parse driver (ShaderParseDriver.h) sets it up and tears it down.
#include <cstdint>

namespace ShaderLang
{
class ShaderErrors;
struct ParsedShader;
struct ParsedState;

namespace Parser
{
// Makes root the record to fill, defaultState the only entry of the state stack (the caller keeps
// owning it), errors the list for messages and interfaceKind the graphics interface whose
// sub-programs are kept; the program slots start empty and the skip flag clear.
void Begin(ParsedShader* root, ParsedState* defaultState, ShaderErrors* errors, int32_t interfaceKind);
// Runs over the current scan: 0 success, 1 syntax error, 2 parser stack exhausted.
int Parse();
// Pops every state above the default one, destroys program stages left in the slots (written
// outside a pass, or of a pass the parse never closed) and forgets root and error list.
void End();

// The grammar's name of a token kind ("NUMBER", "'{'", "end of input"), for tests and messages.
const char* TokenName(int kind);
} // namespace Parser
} // namespace ShaderLang
