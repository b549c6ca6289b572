// KavraEngine.Sprite: creation over a texture, the rectangle, bounds and texture, and the packing
// state of the render data ("settingsRaw": bit 0 packed, bit 1 rectangle packing, bits 2-5 rotation).
// A null or destroyed self raises NullReferenceException; the packing getters that make no sense for
// the sprite raise KavraException. Every raise unwinds past these frames, so nothing with a
// destructor is held when one can happen.
#include "Runtime/Rendering/SpriteScriptBindings.h"

#include <cstdint>

#include <mono/metadata/object.h>
#include <mono/utils/mono-publib.h>

#include "Runtime/Math/AABB.h"
#include "Runtime/Math/Rectf.h"
#include "Runtime/Math/Vector2f.h"
#include "Runtime/Mono/InternalCallRegistration.h"
#include "Runtime/Mono/ManagedWrapper.h"
#include "Runtime/Mono/ScriptBindingSelf.h"
#include "Runtime/Mono/ScriptingUtility.h"
#include "Runtime/Objects/ClassIDs.h"
#include "Runtime/Textures/Sprite.h"
#include "Runtime/Textures/Texture2D.h"

namespace
{
bool IsRectanglePacked(const Sprite& sprite)
{
    return (sprite.GetRenderData().settingsRaw & 2u) != 0;
}

// A tightly packed sprite's texture rectangle names no rectangle of the atlas.
void RaiseIfTightlyPacked(const Sprite& sprite, const char* message)
{
    if (sprite.IsPacked() && !IsRectanglePacked(sprite))
        RaiseKavraExceptionMessage(message);
}

Sprite* PackedSelf(MonoObject* self)
{
    Sprite* sprite = ResolveScriptSelf<Sprite>(self);
    if (!sprite->IsPacked())
        RaiseKavraExceptionMessage("Sprite is not packed.");
    return sprite;
}

// A missing texture, or a wrapper whose texture is gone, makes no sprite.
MonoObject* Sprite_INTERNAL_CALL_Create(MonoObject* textureWrapper, const Rectf* rect, const Vector2f* pivot,
                                        float pixelsToUnits, uint32_t extrude, int32_t meshType)
{
    Texture2D* texture = ResolveScriptObject<Texture2D>(textureWrapper);
    if (texture == nullptr || rect == nullptr || pivot == nullptr)
        return nullptr;
    Sprite* sprite = static_cast<Sprite*>(Object::Produce(ClassID_Sprite, 0, kMemBaseObject, kCreateObjectDefault));
    if (sprite == nullptr)
        return nullptr;
    sprite->Reset();
    sprite->PostLoad(kPostLoadCreated);
    sprite->Initialize(texture, *rect, *pivot, pixelsToUnits, extrude, meshType);
    return GetOrCreateScriptingWrapper(sprite);
}

AABB Sprite_get_bounds(MonoObject* self)
{
    return ResolveScriptSelf<Sprite>(self)->GetBounds();
}

Rectf Sprite_get_rect(MonoObject* self)
{
    return ResolveScriptSelf<Sprite>(self)->GetRect();
}

MonoObject* Sprite_get_texture(MonoObject* self)
{
    const PPtr<Texture2D>& reference = ResolveScriptSelf<Sprite>(self)->GetRenderData().texture;
    Texture2D* texture = reference.IsNull() ? nullptr : reference.Get();
    return texture != nullptr ? GetOrCreateScriptingWrapper(texture) : nullptr;
}

Rectf Sprite_get_textureRect(MonoObject* self)
{
    Sprite* sprite = ResolveScriptSelf<Sprite>(self);
    RaiseIfTightlyPacked(*sprite, "Sprite is not rectangle-packed. TextureRect is invalid.");
    return sprite->GetRenderData().textureRect;
}

void Sprite_Internal_GetTextureRectOffset(MonoObject* self, Vector2f* output)
{
    Sprite* sprite = ResolveScriptSelf<Sprite>(self);
    RaiseIfTightlyPacked(*sprite, "Sprite is not rectangle-packed. TextureRectOffset is invalid.");
    if (output != nullptr)
        *output = sprite->GetRenderData().textureRectOffset;
}

mono_bool Sprite_get_packed(MonoObject* self)
{
    return ResolveScriptSelf<Sprite>(self)->IsPacked() ? 1 : 0;
}

int32_t Sprite_get_packingMode(MonoObject* self)
{
    return IsRectanglePacked(*PackedSelf(self)) ? 1 : 0;
}

int32_t Sprite_get_packingRotation(MonoObject* self)
{
    return (int32_t)((PackedSelf(self)->GetRenderData().settingsRaw >> 2) & 0xFu);
}

const InternalCallEntry kSpriteBindings[] = {
    {"KavraEngine.Sprite::INTERNAL_CALL_Create", (const void*)&Sprite_INTERNAL_CALL_Create},
    {"KavraEngine.Sprite::get_bounds", (const void*)&Sprite_get_bounds},
    {"KavraEngine.Sprite::get_rect", (const void*)&Sprite_get_rect},
    {"KavraEngine.Sprite::get_texture", (const void*)&Sprite_get_texture},
    {"KavraEngine.Sprite::get_textureRect", (const void*)&Sprite_get_textureRect},
    {"KavraEngine.Sprite::get_packed", (const void*)&Sprite_get_packed},
    {"KavraEngine.Sprite::get_packingMode", (const void*)&Sprite_get_packingMode},
    {"KavraEngine.Sprite::get_packingRotation", (const void*)&Sprite_get_packingRotation},
    {"KavraEngine.Sprite::Internal_GetTextureRectOffset", (const void*)&Sprite_Internal_GetTextureRectOffset},
};
} // namespace

void RegisterSpriteScriptBindings()
{
    RegisterInternalCallTable(kSpriteBindings, (int)(sizeof(kSpriteBindings) / sizeof(kSpriteBindings[0])));
}
