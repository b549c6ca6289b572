#pragma once
// Shader tag names and values (TAGS blocks) as shared integer IDs: one process-wide table, names
// compared without regard to ASCII case, each new entry numbered by the count before it. Names and
// values share the table. Main thread only.
#include <cstdint>
#include <string>

int32_t GetShaderTagID(const char* name);
inline int32_t GetShaderTagID(const std::string& name) { return GetShaderTagID(name.c_str()); }
// The first spelling stored for the ID; "<unknown tag>" when no entry has it.
std::string GetShaderTagName(int32_t id);

namespace ShaderLang
{
// Empties the table; IDs start again at 0.
void CleanupShaderTagNames();
} // namespace ShaderLang
