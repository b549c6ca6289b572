#pragma once
// The process-wide registry of shader property names, and the device's built-in parameter names.
// An ID's top two bits tell its kind: 00 an ordinary name, numbered from 0 in the order names are
// first seen; 01 the built-in vector parameter i (0x40000000 | i), 10 the built-in matrix i, 11 the
// built-in texture i. -1 names nothing. Shaders are parsed on loading threads too, so all of it
// is locked.
#include <cstdint>

enum : uint32_t
{
    kShaderPropBuiltinVector = 0x40000000u,
    kShaderPropBuiltinMatrix = 0x80000000u,
    kShaderPropBuiltinTexture = 0xC0000000u,
    kShaderPropBuiltinMask = 0xC0000000u,
    kShaderPropIndexMask = 0x3FFFFFFFu,
};

enum { kBuiltinInstanceMatrixCount = 14, kBuiltinTexEnvParamCount = 14 };

// ---- built-in parameter names ----

// Builds the three sorted name -> number tables (vectors, matrices, textures); kept when built.
void InitializeBuiltinShaderParamNames();
// Frees the tables; until they are built again no name is a built-in and numbers have no name.
void CleanupBuiltinShaderParamNames();
// True when the name is a built-in of that kind; its number goes to number.
bool IsBuiltinVectorParam(const char* name, int& number);
bool IsBuiltinMatrixParam(const char* name, int& number);
bool IsBuiltinTexEnvParam(const char* name, int& number);
// The name of a number (several names may give one number: this is the first of them); null when
// the number is out of range or no tables exist.
const char* GetBuiltinVectorParamName(int number);
const char* GetBuiltinMatrixParamName(int number);
const char* GetBuiltinTexEnvParamName(int number);

// The per-draw matrices that parameter tables bind by position: index of the name, or -1.
int FindBuiltinInstanceMatrix(const char* name);
// The name that carries the instance scale vector.
extern const char* const kBuiltinInstanceScaleName;

// ---- the name registry ----

// The ID of a name (null counts as ""): the one it got before, else the built-in ID when the
// vector, matrix or texture table (asked in that order) knows it, else the next ordinary ID. The
// first call builds the built-in tables.
int32_t RegisterShaderPropertyName(const char* name);
// The name of an ID; "<noninit>" for -1, for an ordinary ID never handed out and while no names
// are registered. Points into the registry's storage: copy it to keep it past a clean-up.
const char* GetShaderPropertyNameText(int32_t id);
// CRC-32 of the name's bytes, low 28 bits (animation bindings pack it beside a component).
uint32_t GetShaderPropertyNameHash(const char* name);
// The ID of the registered name with that hash that sorts last by bytes; -1 when none.
int32_t FindShaderPropertyNameByHash(uint32_t hash);
// Frees every name and the built-in tables. Ordinary IDs keep counting up from where they were,
// so an ID issued later never repeats an earlier one.
void CleanupShaderPropertyNames();

inline bool IsBuiltinShaderProperty(int32_t id)
{
    return id != -1 && (uint32_t)id > kShaderPropIndexMask;
}
