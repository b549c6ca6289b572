// KavraEngine.ComputeShader and KavraEngine.ComputeBuffer. A null or destroyed compute shader, a
// null texture or buffer argument, and a buffer whose native record is gone raise
// NullReferenceException. The managed buffer holds its native record in its first field.
#include <climits>
#include <cstdint>
#include <string>

#include <mono/metadata/class.h>
#include <mono/metadata/object.h>

#include "Runtime/Foundation/MemoryManager.h"
#include "Runtime/Mono/InternalCallRegistration.h"
#include "Runtime/Mono/ScriptBindingSelf.h"
#include "Runtime/Mono/ScriptRecordBinding.h"
#include "Runtime/Mono/ScriptingUtility.h"
#include "Runtime/Shaders/ComputeBuffer.h"
#include "Runtime/Shaders/ComputeShader.h"
#include "Runtime/Shaders/ShaderLang/TexEnvTexture.h"

namespace
{
// Interns the script string, so a name not seen before is registered even when the call only looks
// something up, as FindKernel does.
FastPropertyName ToPropertyName(MonoString* name)
{
    return FastPropertyName(ScriptingStringRefToStdString(name).c_str());
}

// The texture's device ID; a null or destroyed texture raises.
TextureID ResolveTextureID(MonoObject* wrapper)
{
    Object* object = nullptr;
    if (wrapper != nullptr)
    {
        object = GetCachedPtrFromManagedWrapper(wrapper);
        // An empty cached pointer is not taken for a destroyed texture until the lookup by
        // instance ID has failed too.
        if (object == nullptr)
            object = CastInstanceIDToObject(GetInstanceIDFromManagedWrapper(wrapper), ClassID_Texture);
    }
    // The cast also checks the class: null and an object that is no TexEnvTexture both end in the
    // raise. The return below depends on the raise not coming back.
    ShaderLang::TexEnvTexture* texture = dynamic_cast<ShaderLang::TexEnvTexture*>(object);
    if (texture == nullptr)
        RaiseNullException();
    return texture->GetTextureID();
}

// Hands back the stored record without checking it. DestroyBuffer and CopyCount use this form
// because they accept a missing record.
ComputeBuffer* GetBuffer(MonoObject* buffer)
{
    return static_cast<ComputeBuffer*>(GetScriptRecordPointer(buffer));
}

// The checked form of GetBuffer, for calls that go on to use the record.
ComputeBuffer* ResolveBuffer(MonoObject* buffer)
{
    ComputeBuffer* record = GetBuffer(buffer);
    if (record == nullptr)
        RaiseNullException();
    return record;
}

// The bytes of elementSize x length, never more than the array really holds.
size_t ArrayByteLength(MonoArray* array, int32_t elementSize)
{
    // A null array or an element size of 0 or less counts as 0 bytes, and the callers then pass a
    // null pointer with it.
    if (array == nullptr || elementSize <= 0)
        return 0;
    const int32_t length = GetScriptingArrayLength(array);
    MonoClass* arrayClass = mono_object_get_class(reinterpret_cast<MonoObject*>(array));
    const int32_t stored = arrayClass != nullptr ? mono_array_element_size(arrayClass) : 0;
    if (length <= 0 || stored <= 0)
        return 0;
    // Both factors are widened before the multiplication. Ten stored 4-byte elements asked for
    // with elementSize 16 give 160 asked and 40 held, so 40 is returned; with elementSize 2 the
    // result is 20.
    const size_t asked = (size_t)elementSize * (size_t)length;
    const size_t held = (size_t)stored * (size_t)length;
    return asked < held ? asked : held;
}

// --- ComputeShader ---

int32_t ComputeShader_FindKernel(MonoObject* self, MonoString* name)
{
    ComputeShader* shader = ResolveScriptSelf<ComputeShader>(self);
    return shader->FindKernel(ToPropertyName(name));
}

// Passes the 4 raw bytes of the float. SetValueParam receives a size but no type, so SetFloat and
// SetInt differ only in the bits they write.
void ComputeShader_SetFloat(MonoObject* self, MonoString* name, float value)
{
    ResolveScriptSelf<ComputeShader>(self)->SetValueParam(ToPropertyName(name), 4, &value);
}

void ComputeShader_SetInt(MonoObject* self, MonoString* name, int32_t value)
{
    ResolveScriptSelf<ComputeShader>(self)->SetValueParam(ToPropertyName(name), 4, &value);
}

// Reads four floats, 16 bytes, through value, so the pointer must cover that many.
void ComputeShader_INTERNAL_CALL_SetVector(MonoObject* self, MonoString* name, const float* value)
{
    ResolveScriptSelf<ComputeShader>(self)->SetValueParam(ToPropertyName(name), 16, value);
}

// One body serves floats and ints because only a byte count and a start address are passed on.
void SetValueArray(MonoObject* self, MonoString* name, MonoArray* values)
{
    ComputeShader* shader = ResolveScriptSelf<ComputeShader>(self);
    const int32_t length = GetScriptingArrayLengthOrZero(values);
    // The float and int arrays' elements are 4 bytes; a length this large cannot be a real array.
    if (length < 0 || length > INT32_MAX / 4)
        return;
    // Three values pass 12 bytes. The largest length let through, 536870911, gives 2147483644,
    // which still fits int32_t. An empty array passes 0 bytes and a null source.
    shader->SetValueParam(ToPropertyName(name), 4 * length, length > 0 ? GetScriptingArrayStart(values) : nullptr);
}

void ComputeShader_Internal_SetFloats(MonoObject* self, MonoString* name, MonoArray* values)
{
    SetValueArray(self, name, values);
}

void ComputeShader_Internal_SetInts(MonoObject* self, MonoString* name, MonoArray* values)
{
    SetValueArray(self, name, values);
}

void ComputeShader_SetTexture(MonoObject* self, int32_t kernelIndex, MonoString* name, MonoObject* texture)
{
    ComputeShader* shader = ResolveScriptSelf<ComputeShader>(self);
    // Shader and texture are both resolved before the name is interned, so a call that raises
    // binds nothing and registers no name.
    const TextureID id = ResolveTextureID(texture);
    shader->SetTexture(kernelIndex, ToPropertyName(name), id);
}

void ComputeShader_SetBuffer(MonoObject* self, int32_t kernelIndex, MonoString* name, MonoObject* buffer)
{
    ComputeShader* shader = ResolveScriptSelf<ComputeShader>(self);
    ComputeBuffer* record = ResolveBuffer(buffer);
    // The shader is given the buffer's handle, not the ComputeBuffer record.
    shader->SetBuffer(kernelIndex, ToPropertyName(name), record->GetHandle());
}

void ComputeShader_Dispatch(MonoObject* self, int32_t kernelIndex, int32_t x, int32_t y, int32_t z)
{
    ResolveScriptSelf<ComputeShader>(self)->Dispatch(kernelIndex, x, y, z);
}

// --- ComputeBuffer ---

void ComputeBuffer_InitBuffer(MonoObject* buffer, int32_t count, int32_t stride, int32_t type)
{
    if (buffer == nullptr)
        RaiseNullException();
    ComputeBuffer* record = KAVRA_NEW(ComputeBuffer, kMemDefault)(count, stride, type);
    // The managed object now holds the only pointer to the record, which lives until DestroyBuffer
    // deletes it under the same memory label.
    SetScriptRecordPointer(buffer, record);
}

void ComputeBuffer_DestroyBuffer(MonoObject* buffer)
{
    ComputeBuffer* record = GetBuffer(buffer);
    if (record == nullptr)
        return;
    // The field is cleared before the delete so that the managed object never points at a freed
    // record. A second call finds null and returns, while get_count or InternalSetData raise from
    // then on.
    SetScriptRecordPointer(buffer, nullptr);
    KAVRA_DELETE(record, kMemDefault);
}

int32_t ComputeBuffer_get_count(MonoObject* self)
{
    return ResolveBuffer(self)->GetCount();
}

int32_t ComputeBuffer_get_stride(MonoObject* self)
{
    return ResolveBuffer(self)->GetStride();
}

void ComputeBuffer_InternalSetData(MonoObject* self, MonoArray* data, int32_t elementSize)
{
    ComputeBuffer* record = ResolveBuffer(self);
    const size_t bytes = ArrayByteLength(data, elementSize);
    record->SetData(bytes > 0 ? GetScriptingArrayStart(data) : nullptr, bytes);
}

void ComputeBuffer_InternalGetData(MonoObject* self, MonoArray* data, int32_t elementSize)
{
    ComputeBuffer* record = ResolveBuffer(self);
    const size_t bytes = ArrayByteLength(data, elementSize);
    // GetData writes into the managed array, so the limit set by ArrayByteLength keeps the copy
    // within the elements it holds.
    record->GetData(bytes > 0 ? GetScriptingArrayStart(data) : nullptr, bytes);
}

void ComputeBuffer_CopyCount(MonoObject* source, MonoObject* destination, int32_t destinationOffset)
{
    // Uses GetBuffer, so a missing native record is passed to ComputeBuffer::CopyCount as null
    // instead of raising here.
    ComputeBuffer::CopyCount(GetBuffer(source), GetBuffer(destination), (uint32_t)destinationOffset);
}

// Each entry pairs a managed method's full name with an untyped function pointer, so the compiler
// cannot check the parameters against the managed declaration. A changed signature has to be
// changed on both sides.
const InternalCallEntry kComputeShaderBindings[] = {
    {"KavraEngine.ComputeShader::FindKernel", (const void*)&ComputeShader_FindKernel},
    {"KavraEngine.ComputeShader::SetFloat", (const void*)&ComputeShader_SetFloat},
    {"KavraEngine.ComputeShader::SetInt", (const void*)&ComputeShader_SetInt},
    {"KavraEngine.ComputeShader::INTERNAL_CALL_SetVector", (const void*)&ComputeShader_INTERNAL_CALL_SetVector},
    {"KavraEngine.ComputeShader::Internal_SetFloats", (const void*)&ComputeShader_Internal_SetFloats},
    {"KavraEngine.ComputeShader::Internal_SetInts", (const void*)&ComputeShader_Internal_SetInts},
    {"KavraEngine.ComputeShader::SetTexture", (const void*)&ComputeShader_SetTexture},
    {"KavraEngine.ComputeShader::SetBuffer", (const void*)&ComputeShader_SetBuffer},
    {"KavraEngine.ComputeShader::Dispatch", (const void*)&ComputeShader_Dispatch},
    {"KavraEngine.ComputeBuffer::InitBuffer", (const void*)&ComputeBuffer_InitBuffer},
    {"KavraEngine.ComputeBuffer::DestroyBuffer", (const void*)&ComputeBuffer_DestroyBuffer},
    {"KavraEngine.ComputeBuffer::get_count", (const void*)&ComputeBuffer_get_count},
    {"KavraEngine.ComputeBuffer::get_stride", (const void*)&ComputeBuffer_get_stride},
    {"KavraEngine.ComputeBuffer::InternalSetData", (const void*)&ComputeBuffer_InternalSetData},
    {"KavraEngine.ComputeBuffer::InternalGetData", (const void*)&ComputeBuffer_InternalGetData},
    {"KavraEngine.ComputeBuffer::CopyCount", (const void*)&ComputeBuffer_CopyCount},
};
// Adding or removing an entry needs this number changed with it.
static_assert(sizeof(kComputeShaderBindings) / sizeof(kComputeShaderBindings[0]) == 16, "16 compute calls");
} // namespace

void RegisterComputeShaderBindings()
{
    RegisterInternalCallTable(kComputeShaderBindings,
                              (int)(sizeof(kComputeShaderBindings) / sizeof(kComputeShaderBindings[0])));
}
