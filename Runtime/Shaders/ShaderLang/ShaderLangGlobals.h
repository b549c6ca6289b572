#pragma once
// The shader language's process-wide values: the global property sheet (Shader.SetGlobal...), the
// six default texture slots that texture lookups fall back to, and the device's built-in texture
// slots. All are made on first use and freed when the shader language cleans up.
#include <cstdint>

struct MaterialPropertyRecord;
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

// A draw's property block as the device lookups read it before the sheet, while it is set on the
// calling thread. Records that reach outside the values or have no shape a pass can read are
// passed over; of several usable records of one name the last counts, as in the device's uploads
// to programs.
struct PropertyBlockOverlay
{
    const MaterialPropertyRecord* records = nullptr;
    uint32_t recordCount = 0;
    const float* values = nullptr;
    uint32_t valueCount = 0;

    // The last usable value record (texture false) or texture record (texture true) of the name.
    const MaterialPropertyRecord* Find(int32_t id, bool texture) const;
};

// Sets the block the lookups read first on this thread for the scope's duration.
class ScopedPropertyBlockOverlay
{
public:
    explicit ScopedPropertyBlockOverlay(const PropertyBlockOverlay& overlay);
    ~ScopedPropertyBlockOverlay();
    ScopedPropertyBlockOverlay(const ScopedPropertyBlockOverlay&) = delete;
    ScopedPropertyBlockOverlay& operator=(const ScopedPropertyBlockOverlay&) = delete;

private:
    const PropertyBlockOverlay* m_Previous;
};
} // namespace ShaderLang
