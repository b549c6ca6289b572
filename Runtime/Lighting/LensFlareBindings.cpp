// KavraEngine.LensFlare: the flare, colour, brightness and fade speed. A null or destroyed self
// raises NullReferenceException; a flare argument resolves as its class (anything else is none).
#include <mono/metadata/object.h>

#include "Runtime/Lighting/LensFlare.h"
#include "Runtime/Mono/InternalCallRegistration.h"
#include "Runtime/Mono/ManagedWrapper.h"
#include "Runtime/Mono/ScriptBindingSelf.h"

namespace
{
// The managed side sees null both when no flare is set and when the reference no longer resolves,
// because GetFlare returns null for either and no wrapper is then requested.
MonoObject* LensFlare_get_flare(MonoObject* self)
{
    Flare* flare = ResolveScriptSelf<LensFlare>(self)->GetFlare();
    return flare != nullptr ? GetOrCreateScriptingWrapper(flare) : nullptr;
}

void LensFlare_set_flare(MonoObject* self, MonoObject* flare)
{
    // Two different resolves: self must be a live LensFlare or the call raises, while the argument
    // may be null or of another class and then reaches SetFlare as null, which clears the flare.
    ResolveScriptSelf<LensFlare>(self)->SetFlare(ResolveScriptObject<Flare>(flare));
}

float LensFlare_get_brightness(MonoObject* self)
{
    return ResolveScriptSelf<LensFlare>(self)->GetBrightness();
}

void LensFlare_set_brightness(MonoObject* self, float value)
{
    ResolveScriptSelf<LensFlare>(self)->SetBrightness(value);
}

float LensFlare_get_fadeSpeed(MonoObject* self)
{
    return ResolveScriptSelf<LensFlare>(self)->GetFadeSpeed();
}

void LensFlare_set_fadeSpeed(MonoObject* self, float value)
{
    ResolveScriptSelf<LensFlare>(self)->SetFadeSpeed(value);
}

// The colour travels through a pointer in both directions, so the managed struct must have the
// same layout as ColorRGBAf, four floats in r, g, b, a order.
void LensFlare_INTERNAL_get_color(MonoObject* self, ColorRGBAf* value)
{
    *value = ResolveScriptSelf<LensFlare>(self)->GetColor();
}

void LensFlare_INTERNAL_set_color(MonoObject* self, const ColorRGBAf* value)
{
    ResolveScriptSelf<LensFlare>(self)->SetColor(*value);
}

// Mono finds each function by this exact namespace, class and method string, so renaming a managed
// method means changing its row too. The C++ signature must also match, since the cast to void
// pointer drops all type checking.
const InternalCallEntry kLensFlareBindings[] = {
    {"KavraEngine.LensFlare::get_flare", (const void*)&LensFlare_get_flare},
    {"KavraEngine.LensFlare::set_flare", (const void*)&LensFlare_set_flare},
    {"KavraEngine.LensFlare::get_brightness", (const void*)&LensFlare_get_brightness},
    {"KavraEngine.LensFlare::set_brightness", (const void*)&LensFlare_set_brightness},
    {"KavraEngine.LensFlare::get_fadeSpeed", (const void*)&LensFlare_get_fadeSpeed},
    {"KavraEngine.LensFlare::set_fadeSpeed", (const void*)&LensFlare_set_fadeSpeed},
    {"KavraEngine.LensFlare::INTERNAL_get_color", (const void*)&LensFlare_INTERNAL_get_color},
    {"KavraEngine.LensFlare::INTERNAL_set_color", (const void*)&LensFlare_INTERNAL_set_color},
};
} // namespace

void RegisterLensFlareBindings()
{
    // The count comes from the array itself, so a new row needs no other change here.
    RegisterInternalCallTable(kLensFlareBindings, (int)(sizeof(kLensFlareBindings) / sizeof(kLensFlareBindings[0])));
}
