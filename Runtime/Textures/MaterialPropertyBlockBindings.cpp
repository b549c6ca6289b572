// KavraEngine.MaterialPropertyBlock. Properties are appended, never replaced: the getters find the
// first record of a name.
#include "Runtime/Textures/MaterialPropertyBlockBindings.h"

#include <atomic>

#include "Runtime/Foundation/LogAssert.h"
#include "Runtime/Foundation/MemoryManager.h"
#include "Runtime/Mono/InternalCallRegistration.h"
#include "Runtime/Mono/ManagedWrapper.h"
#include "Runtime/Mono/ScriptBindingSelf.h"
#include "Runtime/Mono/ScriptRecordBinding.h"
#include "Runtime/Mono/ScriptingUtility.h"
#include "Runtime/Shaders/MaterialPropertyBlock.h"
#include "Runtime/Textures/Texture.h"

namespace
{
// Copies for immediate-draw renderers are separate blocks, yet the count may drop on the finalizer
// thread: an atomic with a full barrier.
struct ScriptPropertyBlock
{
    // Held by value, so pointers and references to it are good only as long as the record itself.
    MaterialPropertyBlock block;
    // Starts at 1 for the managed object that owns the record; whoever brings it to 0 deletes the
    // record.
    std::atomic<int32_t> referenceCount{1};
};

// Wraps an ID that the caller already has; no name lookup or range check happens here.
FastPropertyName PropertyID(int32_t id)
{
    FastPropertyName name;
    name.index = id;
    return name;
}

ScriptPropertyBlock* GetRecord(MonoObject* self)
{
    return static_cast<ScriptPropertyBlock*>(GetScriptRecordPointer(self));
}

// Common entry for the calls that need a block: a missing record raises a managed exception
// instead of returning. The code relies on RaiseNullException not coming back, since the next step
// dereferences the record.
MaterialPropertyBlock& Self(MonoObject* self)
{
    ScriptPropertyBlock* record = GetRecord(self);
    if (record == nullptr)
        RaiseNullException();
    return record->block;
}

void MaterialPropertyBlock_InitBlock(MonoObject* self)
{
    if (self == nullptr)
        RaiseNullException();
    // Allocated under kMemShader, the same label DestroyBlock frees with; the two must stay in
    // step.
    ScriptPropertyBlock* record = KAVRA_NEW(ScriptPropertyBlock, kMemShader)();
    SetScriptRecordPointer(self, record);
}

// Does nothing when there is no record, so calling it twice on one object is harmless: the first
// call clears the pointer.
void MaterialPropertyBlock_DestroyBlock(MonoObject* self)
{
    ScriptPropertyBlock* record = GetRecord(self);
    if (record == nullptr)
        return;
    // Cleared before the count drops, so the managed object no longer refers to a record that may
    // be deleted on the next step.
    SetScriptRecordPointer(self, nullptr);
    // fetch_sub returns the value before the subtraction. With a count of 2 it returns 2 and the
    // record stays with 1 left; with a count of 1 it returns 1 and this call deletes the record.
    if (record->referenceCount.fetch_sub(1, std::memory_order_seq_cst) == 1)
        KAVRA_DELETE(record, kMemShader);
}

void MaterialPropertyBlock_AddFloat(MonoObject* self, int32_t name, float value)
{
    Self(self).AddPropertyFloat(PropertyID(name), value);
}
// Vectors, colours and matrices cross the managed boundary by address, so value has to point to a
// complete struct for the duration of the call.
void MaterialPropertyBlock_INTERNAL_CALL_AddVector(MonoObject* self, int32_t name, const Vector4f* value)
{
    Self(self).AddPropertyVector(PropertyID(name), *value);
}
void MaterialPropertyBlock_INTERNAL_CALL_AddColor(MonoObject* self, int32_t name, const ColorRGBAf* value)
{
    Self(self).AddPropertyColor(PropertyID(name), *value);
}
void MaterialPropertyBlock_INTERNAL_CALL_AddMatrix(MonoObject* self, int32_t name, const Matrix4x4f* value)
{
    Self(self).AddPropertyMatrix(PropertyID(name), *value);
}

void MaterialPropertyBlock_AddTexture(MonoObject* self, int32_t name, MonoObject* texture)
{
    // The texture is checked before the block.
    Texture* resolved = ResolveScriptObject<Texture>(texture);
    // A texture that does not resolve is logged and ignored rather than raised. Because this comes
    // first, such a call on an object without a block logs the error and raises nothing.
    if (resolved == nullptr)
    {
        ErrorString("Invalid argument for AddTexture()");
        return;
    }
    // Only the dimension and device texture ID are handed over, not the object, which is why
    // GetTexture has to map an ID back to a texture.
    Self(self).AddPropertyTexture(PropertyID(name), resolved->GetTextureDimension(), resolved->GetTextureID());
}

// An absent property reads as 0, so a caller cannot tell it from a property set to 0.
float MaterialPropertyBlock_GetFloat(MonoObject* self, int32_t name)
{
    const float* value = Self(self).FindFloat(PropertyID(name));
    return value != nullptr ? *value : 0.0f;
}
// The result is written through out on both paths: the stored vector, or four zeros when the name
// is absent.
void MaterialPropertyBlock_INTERNAL_CALL_GetVector(MonoObject* self, int32_t name, Vector4f* out)
{
    const Vector4f* value = Self(self).FindVector(PropertyID(name));
    *out = value != nullptr ? *value : Vector4f(0, 0, 0, 0);
}
void MaterialPropertyBlock_INTERNAL_CALL_GetMatrix(MonoObject* self, int32_t name, Matrix4x4f* out)
{
    const Matrix4x4f* value = Self(self).FindMatrix(PropertyID(name));
    // An absent matrix reads as identity, not as zeros like the vector getter, so it leaves
    // whatever it multiplies unchanged.
    if (value != nullptr)
        *out = *value;
    else
        out->SetIdentity();
}
MonoObject* MaterialPropertyBlock_GetTexture(MonoObject* self, int32_t name)
{
    const TextureID id = Self(self).GetTexture(PropertyID(name));
    // ID 0 means no texture and skips the registry. An ID that the registry does not find also
    // ends as a managed null.
    Texture* texture = id != 0 ? TextureIDRegistry::Find(id) : nullptr;
    return texture != nullptr ? GetOrCreateScriptingWrapper(texture) : nullptr;
}
void MaterialPropertyBlock_Clear(MonoObject* self)
{
    Self(self).Clear();
}

// The function pointers lose their types in the cast, so a signature must be kept equal to its
// managed declaration by hand. Registration takes the row count from the array size; the count
// given in the header's comment has to be updated separately.
const InternalCallEntry kMaterialPropertyBlockBindings[] = {
    {"KavraEngine.MaterialPropertyBlock::InitBlock", (const void*)&MaterialPropertyBlock_InitBlock},
    {"KavraEngine.MaterialPropertyBlock::DestroyBlock", (const void*)&MaterialPropertyBlock_DestroyBlock},
    {"KavraEngine.MaterialPropertyBlock::AddFloat", (const void*)&MaterialPropertyBlock_AddFloat},
    {"KavraEngine.MaterialPropertyBlock::INTERNAL_CALL_AddVector",
     (const void*)&MaterialPropertyBlock_INTERNAL_CALL_AddVector},
    {"KavraEngine.MaterialPropertyBlock::INTERNAL_CALL_AddColor",
     (const void*)&MaterialPropertyBlock_INTERNAL_CALL_AddColor},
    {"KavraEngine.MaterialPropertyBlock::INTERNAL_CALL_AddMatrix",
     (const void*)&MaterialPropertyBlock_INTERNAL_CALL_AddMatrix},
    {"KavraEngine.MaterialPropertyBlock::AddTexture", (const void*)&MaterialPropertyBlock_AddTexture},
    {"KavraEngine.MaterialPropertyBlock::GetFloat", (const void*)&MaterialPropertyBlock_GetFloat},
    {"KavraEngine.MaterialPropertyBlock::INTERNAL_CALL_GetVector",
     (const void*)&MaterialPropertyBlock_INTERNAL_CALL_GetVector},
    {"KavraEngine.MaterialPropertyBlock::INTERNAL_CALL_GetMatrix",
     (const void*)&MaterialPropertyBlock_INTERNAL_CALL_GetMatrix},
    {"KavraEngine.MaterialPropertyBlock::GetTexture", (const void*)&MaterialPropertyBlock_GetTexture},
    {"KavraEngine.MaterialPropertyBlock::Clear", (const void*)&MaterialPropertyBlock_Clear},
};
} // namespace

// Native access that returns null where Self would raise. The reference count is not increased, so
// the pointer is valid only while the managed object still holds its record.
MaterialPropertyBlock* GetScriptMaterialPropertyBlock(MonoObject* block)
{
    ScriptPropertyBlock* record = GetRecord(block);
    return record != nullptr ? &record->block : nullptr;
}

void RegisterMaterialPropertyBlockBindings()
{
    RegisterInternalCallTable(kMaterialPropertyBlockBindings,
                              (int)(sizeof(kMaterialPropertyBlockBindings) / sizeof(kMaterialPropertyBlockBindings[0])));
}
