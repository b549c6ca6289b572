#pragma once
// The shader language's process-wide values: the global property sheet (Shader.SetGlobal...), the
// six default texture slots that texture lookups fall back to, and the device's built-in texture
// slots. All are made on first use and freed when the shader language cleans up.
#include <cstdint>

struct Vector4f;

namespace ShaderLang
{
class PropertySheet;
class TexEnv;

// Makes the global sheet and the default slots and lifts the global maximum shader LOD to the
// largest int (a second call does nothing).
void InitializeShaderLang();
// Releases the global sheet, frees the default slots and forgets the last parsed shader's name;
// the next use makes them again.
void CleanupShaderLang();

PropertySheet& GetGlobalPropertySheet();
// The default slot of a dimension code 0-5; codes outside give the "any" slot.
TexEnv& GetDefaultTexEnv(int32_t dimension);

// The current device's built-in texture slots (one per built-in texture), made on first use and
// freed with the device; null for an index past them.
TexEnv* GetBuiltinTexEnv(uint32_t index);
// The current device's built-in vector of an index, null past them.
Vector4f* GetBuiltinVector(uint32_t index);

// Gives the graphics device its way to read property values (the lookups of PropertySheet). The
// shaders module installs them at start-up; programs that drive a device without the engine do too.
void InstallDeviceValueLookups();
} // namespace ShaderLang
