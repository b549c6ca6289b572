#pragma once
// The process-wide registry of shader property names and the built-in parameter names. Built-in
// names have fixed IDs: a global vector 0x40000000 | index, a global matrix 0x80000000 | index, a
// global texture 0xC0000000 | index; every other name gets the next sequential ID from 0.
#include <cstdint>

enum : uint32_t
{
    kShaderPropBuiltinVector = 0x40000000u,
    kShaderPropBuiltinMatrix = 0x80000000u,
    kShaderPropBuiltinTexture = 0xC0000000u,
    kShaderPropBuiltinMask = 0xC0000000u,
    kShaderPropIndexMask = 0x3FFFFFFFu,
};

enum { kBuiltinInstanceMatrixCount = 14, kBuiltinGlobalTextureCount = 14 };

// The ID of a name, registering it when new (null counts as "").
int32_t RegisterShaderPropertyName(const char* name);
// The text of an ID ("" when it names nothing).
const char* GetShaderPropertyNameText(int32_t id);
// Sequentially numbered names only, in ID order; names registered by visit are not seen.
typedef void ShaderPropertyNameVisitor(const char* name, int32_t id, void* userData);
void VisitShaderPropertyNames(ShaderPropertyNameVisitor* visit, void* userData);
int32_t GetShaderPropertyNameCount();

inline bool IsBuiltinShaderProperty(int32_t id)
{
    return id != -1 && (uint32_t)id > kShaderPropIndexMask;
}

// The built-in lists: index of the name, or -1.
int FindBuiltinInstanceMatrix(const char* name);
int FindBuiltinGlobalVector(const char* name);
int FindBuiltinGlobalMatrix(const char* name);
int FindBuiltinGlobalTexture(const char* name);
// The name that carries the instance scale vector.
extern const char* const kBuiltinInstanceScaleName;
