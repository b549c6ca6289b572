// KavraEngine.Graphics: the full-screen blits. Source and destination resolve as their classes (a
// wrong class, a destroyed object or null become none); a missing material is logged.
#include <mono/metadata/object.h>
#include <mono/utils/mono-publib.h>

#include "Runtime/Foundation/LogAssert.h"
#include "Runtime/Math/Vector2f.h"
#include "Runtime/Mono/InternalCallRegistration.h"
#include "Runtime/Mono/ScriptBindingSelf.h"
#include "Runtime/Mono/ScriptingUtility.h"
#include "Runtime/Rendering/ImageFilters.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Textures/RenderTexture.h"
#include "Runtime/Textures/Texture.h"

namespace
{
// Ends in BlitCopy, which switches to the destination and draws with the built-in copy material. A
// destination that resolves to null selects the back buffer.
void Graphics_Blit(MonoObject* source, MonoObject* destination)
{
    ImageFilters::BlitCopy(ResolveScriptObject<Texture>(source), ResolveScriptObject<RenderTexture>(destination));
}

void Graphics_Internal_BlitMaterial(MonoObject* source, MonoObject* destination, MonoObject* material, int32_t pass,
                                    mono_bool setTarget)
{
    Material* resolved = ResolveScriptObject<Material>(material);
    // Checked here because ImageFilters::Blit returns without a message when it gets no material;
    // this is where the script's mistake gets reported.
    if (resolved == nullptr)
    {
        ErrorString("Graphics.Blit: material is null");
        return;
    }
    ImageFilters::Blit(ResolveScriptObject<Texture>(source), ResolveScriptObject<RenderTexture>(destination), resolved,
                       pass, setTarget != 0);
}

// Taps travel as a managed array of offsets, while the target is switched on each call, so there
// is no setTarget flag.
void Graphics_Internal_BlitMultiTap(MonoObject* source, MonoObject* destination, MonoObject* material,
                                    MonoArray* offsets)
{
    Material* resolved = ResolveScriptObject<Material>(material);
    if (resolved == nullptr)
    {
        ErrorString("Graphics.BlitMultiTap: material is null");
        return;
    }
    const int32_t count = GetScriptingArrayLengthSafe(offsets);
    // The pointer leads into the managed array's own elements and serves this call alone. A count
    // of 0 leaves it null, which BlitMultiTap takes as no taps.
    const Vector2f* values =
        count > 0 ? static_cast<const Vector2f*>(GetScriptingArrayElementAddress(offsets, 0, sizeof(Vector2f))) : nullptr;
    ImageFilters::BlitMultiTap(ResolveScriptObject<Texture>(source), ResolveScriptObject<RenderTexture>(destination),
                               resolved, count, values);
}

// Mono finds an internal call by this text, so a key must match the managed class and method, and
// the function's parameters must follow the managed signature.
const InternalCallEntry kImageFilterBindings[] = {
    {"KavraEngine.Graphics::Blit", (const void*)&Graphics_Blit},
    {"KavraEngine.Graphics::Internal_BlitMaterial", (const void*)&Graphics_Internal_BlitMaterial},
    {"KavraEngine.Graphics::Internal_BlitMultiTap", (const void*)&Graphics_Internal_BlitMultiTap},
};
} // namespace

// Has to run before managed code first calls one of these methods. The entry count comes from the
// array, so a new row needs no change here.
void RegisterImageFilterBindings()
{
    RegisterInternalCallTable(kImageFilterBindings, (int)(sizeof(kImageFilterBindings) / sizeof(kImageFilterBindings[0])));
}
