#pragma once
// The stored forms of the built-in field types of script serialization, one per transfer kind:
// numbers, strings, the engine's value records, records behind managed objects, references to
// engine objects, and one-dimensional arrays and lists of them. Used by the script field walker
// (ScriptFieldSerialization.cpp) only. Counts read from data are checked against the bytes that
// remain before any array or string is made from them.
#include <cstdint>
#include <cstring>
#include <string>
#include <type_traits>
#include <vector>

#include <mono/metadata/class.h>
#include <mono/metadata/object.h>

#include "Runtime/Foundation/DynamicArray.h"
#include "Runtime/Math/AABB.h"
#include "Runtime/Math/BitField.h"
#include "Runtime/Math/ColorRGBA32.h"
#include "Runtime/Math/ColorRGBAf.h"
#include "Runtime/Math/Matrix4x4f.h"
#include "Runtime/Math/Quaternionf.h"
#include "Runtime/Math/Rectf.h"
#include "Runtime/Math/Vector2f.h"
#include "Runtime/Math/Vector3f.h"
#include "Runtime/Math/Vector4f.h"
#include "Runtime/Mono/CommonScriptingClasses.h"
#include "Runtime/Mono/ScriptFieldSerialization.h"
#include "Runtime/Mono/ScriptRecordBinding.h"
#include "Runtime/Mono/ScriptingUtility.h"
#include "Runtime/Objects/PPtr.h"
#include "Runtime/Serialization/ConvertingReader.h"
#include "Runtime/Serialization/DirectReader.h"
#include "Runtime/Serialization/DirectReaderSwapped.h"
#include "Runtime/Serialization/DirectWriter.h"
#include "Runtime/Serialization/ReferenceRemapTransfer.h"
#include "Runtime/Serialization/TransferFlags.h"
#include "Runtime/Serialization/TypeTreeBuilder.h"

namespace ScriptFields
{
// --- Transfer kinds ---

template<class T>
inline constexpr bool kWriter = std::is_same_v<T, DirectWriter>;
template<class T>
inline constexpr bool kDirectReader = std::is_same_v<T, DirectReader> || std::is_same_v<T, DirectReaderSwapped>;
template<class T>
inline constexpr bool kConverting = std::is_same_v<T, ConvertingReader>;
template<class T>
inline constexpr bool kTypeTree = std::is_same_v<T, TypeTreeBuilder>;
template<class T>
inline constexpr bool kRemap = std::is_same_v<T, ReferenceRemapTransfer>;
template<class T>
inline constexpr bool kReader = kDirectReader<T> || kConverting<T>;

// Every script field node carries 0x800; a bool field and a bool array's node 0x900 (0x100: the byte is a bool).
constexpr uint32_t kScriptFieldMetaFlags = 0x800;
constexpr uint32_t kScriptBoolMetaFlags = 0x900;

// --- Walk state ---

struct ScriptFieldContext
{
    // The object whose fields this level transfers; null when a type tree describes a class alone.
    MonoObject* instance;
    MonoClass* klass;
    bool serializePrivate;
    const CommonScriptingClasses* common;
    // 0 for the script class and its bases; one more per nested class or array element entered.
    int depth;
};

struct ScriptArrayContext
{
    // The array (a list's item array), or null.
    MonoArray* array;
    MonoClass* elementClass;
    const CommonScriptingClasses* common;
    // The field that holds the array, and the object holding it (a list's item-array field and the
    // list); the container is null when there is no object.
    MonoClassField* field;
    MonoObject* container;
    // A list's element count field; null for a plain array.
    MonoClassField* listSize;
    int depth;
    int index;
};

// --- Managed fields ---

inline MonoObject* GetFieldObject(MonoObject* object, MonoClassField* field)
{
    MonoObject* value = nullptr;
    mono_field_get_value(object, field, &value);
    return value;
}
// For reference-typed fields the runtime takes the reference itself (not its address) and stores
// it with the collector's write barrier.
inline void SetFieldObject(MonoObject* object, MonoClassField* field, void* value)
{
    mono_field_set_value(object, field, value);
}
inline char* GetFieldAddress(MonoObject* object, MonoClassField* field)
{
    return object != nullptr ? reinterpret_cast<char*>(object) + mono_field_get_offset(field) : nullptr;
}

// The managed object of a stored instance ID, null unless it is an instance of klass: a reference
// never lands in a field of a type it does not have.
inline MonoObject* ResolveScriptReference(int32_t instanceID, MonoClass* klass, bool loadingThread)
{
    MonoObject* object = InstanceIDToScriptingObject(instanceID, loadingThread);
    if (object != nullptr && (klass == nullptr || mono_object_isinst(object, klass) == nullptr))
        return nullptr;
    return object;
}
template<class TransferFunction>
inline bool IsLoadingThreadTransfer(const TransferFunction& transfer)
{
    return (transfer.GetFlags() & TransferInstructionFlags::kThreadedSerialization) != 0;
}

// A new object of the class with its parameterless constructor run (a thrown exception is logged).
inline MonoObject* NewConstructedObject(MonoClass* klass)
{
    MonoObject* object = CreateScriptingObjectOfClass(klass);
    CallDefaultConstructor(object);
    return object;
}

// Elements that count: a list's count (never more than its item array holds), else the length.
inline int32_t GetArrayElementCount(const ScriptArrayContext& context)
{
    const int32_t length = GetScriptingArrayLengthSafe(context.array);
    if (context.listSize == nullptr || context.container == nullptr)
        return length;
    int32_t size = 0;
    mono_field_get_value(context.container, context.listSize, &size);
    return size < 0 ? 0 : (size > length ? length : size);
}

// Stores a new array into the field (of the list) and sets a list's count.
inline void StoreArray(ScriptArrayContext& context, MonoArray* array, int32_t count)
{
    context.array = array;
    if (context.container == nullptr)
        return;
    SetFieldObject(context.container, context.field, array);
    if (context.listSize != nullptr)
        mono_field_set_value(context.container, context.listSize, &count);
}

// --- Converting reads ---

// Reads a value by name through the stored tree, converting a changed type; true when the stored
// data gave the value.
template<class T>
bool ConvertField(ConvertingReader& reader, T& value, const char* name, const char* typeName)
{
    ConversionFunction* converter = nullptr;
    const int result = reader.BeginTransfer(name, typeName, &converter);
    if (result == kNotFound)
        return false;
    bool stored = true;
    if (result == kNeedsConversion)
        stored = converter != nullptr && converter(&value, reader);
    else
        TransferFieldValue(value, reader);
    reader.EndTransfer();
    return stored;
}

// --- Numbers ---

// A basic value in place (a scratch value when there is no field); byte-sized values align after.
template<class T, class TransferFunction>
void TransferBasicField(char* address, const char* name, uint32_t metaFlags, bool isBool, TransferFunction& transfer)
{
    if constexpr (kRemap<TransferFunction>)
        return;
    else
    {
        T value{};
        if (address != nullptr)
            memcpy(&value, address, sizeof(T));
        if constexpr (kTypeTree<TransferFunction>)
        {
            transfer.BeginTransfer(name, BasicTypeName<T>::kName, address, metaFlags);
            transfer.GetCurrentNode()->m_ByteSize = (int32_t)sizeof(T);
            transfer.EndTransfer();
        }
        else if constexpr (kConverting<TransferFunction>)
        {
            if (!ConvertField(transfer, value, name, BasicTypeName<T>::kName))
                return;
        }
        else
            transfer.Transfer(value, name, metaFlags);
        if constexpr (sizeof(T) == 1)
            transfer.Align();
        if constexpr (kReader<TransferFunction>)
        {
            if constexpr (sizeof(T) == 1)
            {
                if (isBool)
                    value = value != 0 ? 1 : 0;
            }
            if (address != nullptr)
                memcpy(address, &value, sizeof(T));
        }
    }
}

// --- Value records ---

// The records that script value types share with the engine; each is laid out as its managed type.
static_assert(sizeof(Vector2f) == 8 && sizeof(Vector3f) == 12 && sizeof(Vector4f) == 16, "vector layouts");
static_assert(sizeof(Rectf) == 16 && sizeof(Quaternionf) == 16 && sizeof(Matrix4x4f) == 64, "record layouts");
static_assert(sizeof(AABB) == 24 && sizeof(ColorRGBAf) == 16 && sizeof(ColorRGBA32) == 4, "record layouts");

// A Color32 keeps its bytes r, g, b, a in every stream: the direct kinds move them as they are.
template<class T, class TransferFunction>
void TransferRecordDirect(T& value, TransferFunction& transfer)
{
    if constexpr (std::is_same_v<T, ColorRGBA32>)
    {
        if constexpr (kWriter<TransferFunction>)
            transfer.GetCachedWriter().Write(&value, sizeof(value));
        else
            transfer.ReadDirect(&value, sizeof(value));
    }
    else
        value.Transfer(transfer);
}

// One record node of a type tree.
template<class T>
void DescribeRecord(T& value, const char* name, void* address, uint32_t metaFlags, TypeTreeBuilder& transfer)
{
    transfer.BeginTransfer(name, T::GetTypeString(), address, metaFlags);
    value.Transfer(transfer);
    transfer.EndTransfer();
}

// A value record in place at the field's address (none: a scratch record describes it).
template<class T, class TransferFunction>
void TransferValueRecordField(char* address, const char* name, uint32_t metaFlags, TransferFunction& transfer)
{
    if constexpr (kRemap<TransferFunction>)
        return;
    else
    {
        T value{};
        if (address != nullptr)
            memcpy((void*)&value, address, sizeof(T));
        if constexpr (kTypeTree<TransferFunction>)
        {
            // Described in place, so the members' nodes record where they live (curves bind to them).
            // A Color32 rewrites its word while it describes itself: it keeps to the scratch copy.
            const bool inPlace = !std::is_same_v<T, ColorRGBA32> && address != nullptr &&
                                 reinterpret_cast<uintptr_t>(address) % alignof(T) == 0;
            DescribeRecord(inPlace ? *reinterpret_cast<T*>(address) : value, name, address, metaFlags, transfer);
            return;
        }
        else if constexpr (kConverting<TransferFunction>)
        {
            if (!ConvertField(transfer, value, name, T::GetTypeString()))
                return;
        }
        else
            TransferRecordDirect(value, transfer);
        if constexpr (kReader<TransferFunction>)
        {
            if (address != nullptr)
                memcpy(address, (const void*)&value, sizeof(T));
        }
    }
}

// --- Strings ---

template<class TransferFunction>
void TransferStringField(MonoObject* instance, MonoClassField* field, const char* name, TransferFunction& transfer)
{
    if constexpr (kRemap<TransferFunction>)
        return;
    else if constexpr (kTypeTree<TransferFunction>)
    {
        std::string scratch;
        transfer.Transfer(scratch, name, kScriptFieldMetaFlags);
    }
    else
    {
        if (instance == nullptr)
            return;
        std::string text;
        if constexpr (kWriter<TransferFunction>)
        {
            text = ScriptingStringToUTF8(reinterpret_cast<MonoString*>(GetFieldObject(instance, field)));
            transfer.Transfer(text, name);
            return;
        }
        else if constexpr (kDirectReader<TransferFunction>)
            transfer.Transfer(text, name);
        else if (!ConvertField(transfer, text, name, "string"))
            return;
        SetFieldObject(instance, field, CreateScriptingStringFromBytes(text.data(), (int32_t)text.size()));
    }
}

// --- References ---

inline std::string ScriptReferenceTypeName(MonoClass* klass)
{
    return std::string("PPtr<$") + GetScriptingClassName(klass) + ">";
}

template<class TransferFunction>
void TransferReferenceField(MonoObject* instance, MonoClassField* field, MonoClass* klass, const char* name,
                            TransferFunction& transfer)
{
    const std::string typeName = ScriptReferenceTypeName(klass);
    PPtr<Object> reference;
    if constexpr (kTypeTree<TransferFunction>)
        transfer.TransferWithTypeString(reference, name, typeName.c_str(), kScriptFieldMetaFlags);
    else
    {
        if (instance == nullptr)
            return;
        if constexpr (kWriter<TransferFunction>)
        {
            reference.SetInstanceID(GetInstanceIDFromManagedWrapper(GetFieldObject(instance, field)));
            transfer.TransferPPtr(reference);
            return;
        }
        else if constexpr (kRemap<TransferFunction>)
        {
            reference.SetInstanceID(GetInstanceIDFromManagedWrapper(GetFieldObject(instance, field)));
            transfer.PushMetaFlag(kScriptFieldMetaFlags);
            transfer.TransferPPtr(reference);
            transfer.PopMetaFlag();
        }
        else if constexpr (kDirectReader<TransferFunction>)
            transfer.TransferPPtr(reference);
        else if (!ConvertField(transfer, reference, name, typeName.c_str()))
            return;
        SetFieldObject(instance, field,
                       ResolveScriptReference(reference.GetInstanceID(), klass, IsLoadingThreadTransfer(transfer)));
    }
}

// --- Records behind managed objects ---

inline void TransferBoundRecord(const ScriptRecordBinding& binding, void* record, DirectWriter& transfer)
{
    binding.write(record, transfer);
}
inline void TransferBoundRecord(const ScriptRecordBinding& binding, void* record, DirectReader& transfer)
{
    binding.read(record, transfer);
}
inline void TransferBoundRecord(const ScriptRecordBinding& binding, void* record, DirectReaderSwapped& transfer)
{
    binding.readSwapped(record, transfer);
}

// Temporary records of one field, released with it.
class ScratchRecords
{
public:
    explicit ScratchRecords(const ScriptRecordBinding& binding) : m_Binding(binding) {}
    ~ScratchRecords()
    {
        for (void* record : m_Records)
            m_Binding.destroy(record);
    }
    ScratchRecords(const ScratchRecords&) = delete;
    ScratchRecords& operator=(const ScratchRecords&) = delete;

    void* Add()
    {
        m_Records.push_back(m_Binding.create());
        return m_Records.back();
    }
    size_t Size() const { return m_Records.size(); }
    void* operator[](size_t index) const { return m_Records[index]; }

private:
    const ScriptRecordBinding& m_Binding;
    std::vector<void*> m_Records;
};

// The record of a managed object; the class's own record attached when it has none and can get
// one; null otherwise.
inline void* GetOrAttachRecord(const ScriptRecordBinding& binding, MonoObject* object)
{
    if (object == nullptr)
        return nullptr;
    void* record = GetScriptRecordPointer(object);
    if (record == nullptr && binding.attach != nullptr && binding.attach(object))
        record = GetScriptRecordPointer(object);
    return record;
}

// One record (the object's, or a scratch record when it has none: the stream keeps its layout and
// what is read is dropped) with the kinds that move data. Converting reads open the field's node.
template<class TransferFunction>
void TransferRecordValue(const ScriptRecordBinding& binding, void* record, const char* name, TransferFunction& transfer)
{
    ScratchRecords scratch(binding);
    if (record == nullptr)
        record = scratch.Add();
    if constexpr (kTypeTree<TransferFunction>)
    {
        transfer.BeginTransfer(name, binding.typeName, record, kScriptFieldMetaFlags);
        binding.describe(record, transfer);
        transfer.EndTransfer();
    }
    else if constexpr (kConverting<TransferFunction>)
    {
        ConversionFunction* converter = nullptr;
        const int result = transfer.BeginTransfer(name, binding.typeName, &converter);
        if (result == kNotFound)
            return;
        if (result == kNeedsConversion)
        {
            if (converter != nullptr)
                converter(record, transfer);
        }
        else
            binding.convert(record, transfer);
        transfer.EndTransfer();
    }
    else
        TransferBoundRecord(binding, record, transfer);
}

// --- Arrays of built-in element kinds ---

// The "vector" node of an array field: "Array" (its "size" first) with one "data" element.
template<class DescribeElement>
void DescribeArrayField(TypeTreeBuilder& transfer, const char* name, uint32_t metaFlags, bool byteSized,
                        DescribeElement&& describeElement)
{
    int32_t count = 0;
    transfer.BeginTransfer(name, "vector", nullptr, metaFlags);
    transfer.BeginArrayTransfer("Array", "Array", count, 0);
    describeElement();
    transfer.EndArrayTransfer();
    if (byteSized)
        transfer.Align();
    transfer.EndTransfer();
}

// The element count of a direct read; a count that cannot fit in the bytes that remain is reported
// as corruption (once) and reads as 0.
template<class TransferFunction>
int32_t ReadArrayCount(TransferFunction& transfer, size_t minimumElementSize)
{
    int32_t count = 0;
    transfer.BeginArrayTransfer("Array", "Array", count, 0);
    if (!transfer.GetCachedReader().CheckElementCount(count, minimumElementSize))
        return 0;
    return count;
}

// Values in the element's record or basic type T (bool, byte and int-based enums use their integer
// type); the managed element must have T's size.
template<class T, class TransferFunction>
void TransferValueArray(ScriptArrayContext& context, const char* name, uint32_t vectorMetaFlags,
                        uint32_t elementMetaFlags, bool isBool, TransferFunction& transfer)
{
    constexpr bool kByteSized = sizeof(T) == 1;
    if constexpr (kRemap<TransferFunction>)
        return;
    else if constexpr (kTypeTree<TransferFunction>)
    {
        DescribeArrayField(transfer, name, vectorMetaFlags, kByteSized, [&]() {
            T scratch{};
            if constexpr (std::is_arithmetic_v<T>)
                transfer.Transfer(scratch, "data", elementMetaFlags);
            else
                DescribeRecord(scratch, "data", nullptr, elementMetaFlags, transfer);
        });
    }
    else
    {
        if (mono_class_array_element_size(context.elementClass) != (int32_t)sizeof(T))
            return;
        dynamic_array<T> values(kMemTempAlloc);
        if constexpr (kWriter<TransferFunction>)
        {
            int32_t count = GetArrayElementCount(context);
            values.resize_uninitialized((size_t)count);
            if (count > 0)
                memcpy((void*)values.data(), GetScriptingArrayStart(context.array), (size_t)count * sizeof(T));
            transfer.BeginArrayTransfer("Array", "Array", count, 0);
            if constexpr (std::is_arithmetic_v<T>)
            {
                if (count > 0)
                    transfer.GetCachedWriter().Write(values.data(), (size_t)count * sizeof(T));
            }
            else
            {
                for (T& value : values)
                    TransferRecordDirect(value, transfer);
            }
            if constexpr (kByteSized)
                transfer.Align();
            return;
        }
        else
        {
            if constexpr (kDirectReader<TransferFunction>)
            {
                const int32_t count = ReadArrayCount(transfer, sizeof(T));
                values.resize_initialized((size_t)count, T{});
                if constexpr (std::is_arithmetic_v<T>)
                {
                    for (T& value : values)
                        transfer.TransferBasicData(value);
                }
                else
                {
                    for (T& value : values)
                        TransferRecordDirect(value, transfer);
                }
                if constexpr (kByteSized)
                    transfer.Align();
            }
            else
                ConvertField(transfer, values, name, "vector");
            // Value arrays are always replaced, by an empty one when nothing was stored.
            MonoArray* array = CreateScriptingArray(context.elementClass, (int32_t)values.size());
            if (array == nullptr)
                return;
            if (!values.empty())
            {
                if constexpr (kByteSized)
                {
                    if (isBool)
                    {
                        for (T& value : values)
                            value = value != 0 ? 1 : 0;
                    }
                }
                memcpy(GetScriptingArrayStart(array), (const void*)values.data(), values.size() * sizeof(T));
            }
            StoreArray(context, array, (int32_t)values.size());
        }
    }
}

// Creates a string array from engine strings.
inline MonoArray* CreateStringArray(MonoClass* elementClass, const std::vector<std::string>& texts)
{
    MonoArray* array = CreateScriptingArray(elementClass, (int32_t)texts.size());
    if (array == nullptr)
        return nullptr;
    for (size_t i = 0; i < texts.size(); ++i)
    {
        MonoString* text = CreateScriptingStringFromBytes(texts[i].data(), (int32_t)texts[i].size());
        SetScriptingArrayElement(array, (int32_t)i, reinterpret_cast<MonoObject*>(text));
    }
    return array;
}

template<class TransferFunction>
void TransferStringArray(ScriptArrayContext& context, const char* name, TransferFunction& transfer)
{
    if constexpr (kRemap<TransferFunction>)
        return;
    else if constexpr (kTypeTree<TransferFunction>)
    {
        DescribeArrayField(transfer, name, kScriptFieldMetaFlags, false, [&]() {
            std::string scratch;
            transfer.Transfer(scratch, "data");
        });
    }
    else
    {
        std::vector<std::string> texts;
        if constexpr (kWriter<TransferFunction>)
        {
            int32_t count = GetArrayElementCount(context);
            transfer.BeginArrayTransfer("Array", "Array", count, 0);
            for (int32_t i = 0; i < count; ++i)
            {
                MonoString* element = reinterpret_cast<MonoString*>(GetScriptingArrayObjectElement(context.array, i));
                std::string text = ScriptingStringToUTF8(element);
                transfer.Transfer(text, "data");
            }
            return;
        }
        else
        {
            if constexpr (kDirectReader<TransferFunction>)
            {
                const int32_t count = ReadArrayCount(transfer, 4);
                texts.resize((size_t)count);
                for (std::string& text : texts)
                    transfer.Transfer(text, "data");
            }
            else if (!ConvertField(transfer, texts, name, "vector"))
                return;
            if (MonoArray* array = CreateStringArray(context.elementClass, texts))
                StoreArray(context, array, (int32_t)texts.size());
        }
    }
}

// Reads "vector" > "Array" > "data" elements by name, each with readElement(index); false when
// the stored tree lacks the field or stores it with another type.
template<class ReadElement>
bool ConvertArrayElements(ConvertingReader& reader, const char* name, int32_t& count, ReadElement&& readElement)
{
    count = 0;
    ConversionFunction* converter = nullptr;
    const int result = reader.BeginTransfer(name, "vector", &converter);
    if (result == kNotFound)
        return false;
    if (result == kNeedsConversion)
    {
        reader.EndTransfer();
        return false;
    }
    if (reader.BeginArrayTransfer("Array", "Array", count, 0))
    {
        for (int32_t i = 0; i < count; ++i)
            readElement(i);
        reader.EndArrayTransfer();
    }
    reader.EndTransfer();
    return true;
}

// References to engine objects, stored as "PPtr<$" + element class name + ">".
template<class TransferFunction>
void TransferReferenceArray(ScriptArrayContext& context, const char* name, TransferFunction& transfer)
{
    const std::string typeName = ScriptReferenceTypeName(context.elementClass);
    if constexpr (kTypeTree<TransferFunction>)
    {
        DescribeArrayField(transfer, name, kScriptFieldMetaFlags, false, [&]() {
            PPtr<Object> scratch;
            transfer.TransferWithTypeString(scratch, "data", typeName.c_str(), 0);
        });
        return;
    }
    else
    {
        dynamic_array<int32_t> instanceIDs(kMemTempAlloc);
        if constexpr (kWriter<TransferFunction> || kRemap<TransferFunction>)
        {
            const int32_t count = GetArrayElementCount(context);
            instanceIDs.resize_uninitialized((size_t)count);
            for (int32_t i = 0; i < count; ++i)
                instanceIDs[i] = GetInstanceIDFromManagedWrapper(GetScriptingArrayObjectElement(context.array, i));
        }
        if constexpr (kWriter<TransferFunction>)
        {
            int32_t count = (int32_t)instanceIDs.size();
            transfer.BeginArrayTransfer("Array", "Array", count, 0);
            for (int32_t instanceID : instanceIDs)
            {
                PPtr<Object> reference(instanceID);
                transfer.TransferPPtr(reference);
            }
            return;
        }
        else
        {
            MonoArray* array = nullptr;
            if constexpr (kRemap<TransferFunction>)
            {
                transfer.PushMetaFlag(kScriptFieldMetaFlags);
                for (int32_t& instanceID : instanceIDs)
                {
                    PPtr<Object> reference(instanceID);
                    transfer.TransferPPtr(reference);
                    instanceID = reference.GetInstanceID();
                }
                transfer.PopMetaFlag();
                // The array is kept; a missing one becomes empty.
                array = context.array != nullptr ? context.array : CreateScriptingArray(context.elementClass, 0);
            }
            else
            {
                if constexpr (kDirectReader<TransferFunction>)
                {
                    const int32_t count = ReadArrayCount(transfer, 8);
                    instanceIDs.resize_initialized((size_t)count, 0);
                    for (int32_t& instanceID : instanceIDs)
                    {
                        PPtr<Object> reference;
                        transfer.TransferPPtr(reference);
                        instanceID = reference.GetInstanceID();
                    }
                }
                else
                {
                    int32_t count = 0;
                    const bool stored = ConvertArrayElements(transfer, name, count, [&](int32_t index) {
                        if (instanceIDs.size() < (size_t)count)
                            instanceIDs.resize_initialized((size_t)count, 0);
                        PPtr<Object> reference;
                        if (ConvertField(transfer, reference, "data", typeName.c_str()))
                            instanceIDs[index] = reference.GetInstanceID();
                    });
                    if (!stored)
                        return;
                }
                array = CreateScriptingArray(context.elementClass, (int32_t)instanceIDs.size());
            }
            if (array == nullptr)
                return;
            const bool loadingThread = IsLoadingThreadTransfer(transfer);
            for (size_t i = 0; i < instanceIDs.size(); ++i)
                SetScriptingArrayElement(array, (int32_t)i,
                                         ResolveScriptReference(instanceIDs[i], context.elementClass, loadingThread));
            StoreArray(context, array, (int32_t)instanceIDs.size());
        }
    }
}

// A new managed element holding a copy of the record.
inline MonoObject* NewRecordElement(const ScriptRecordBinding& binding, MonoClass* elementClass, const void* record)
{
    MonoObject* element = NewConstructedObject(elementClass);
    if (void* own = GetOrAttachRecord(binding, element))
        binding.copy(own, record);
    return element;
}

// Elements whose objects wrap a record (RectOffset, GUIStyle). The stored elements are the records;
// a null element is stored as a default record and read back as a new object.
template<class TransferFunction>
void TransferRecordArray(const ScriptRecordBinding& binding, ScriptArrayContext& context, const char* name,
                         size_t minimumElementSize, bool remapsReferences, TransferFunction& transfer)
{
    ScratchRecords records(binding);
    if constexpr (kTypeTree<TransferFunction>)
    {
        DescribeArrayField(transfer, name, kScriptFieldMetaFlags, false, [&]() {
            transfer.BeginTransfer("data", binding.typeName, nullptr, 0);
            binding.describe(records.Add(), transfer);
            transfer.EndTransfer();
        });
        return;
    }
    else
    {
        if constexpr (kWriter<TransferFunction> || kRemap<TransferFunction>)
        {
            const int32_t count = GetArrayElementCount(context);
            for (int32_t i = 0; i < count; ++i)
            {
                void* scratch = records.Add();
                if (void* own = GetScriptRecordPointer(GetScriptingArrayObjectElement(context.array, i)))
                    binding.copy(scratch, own);
            }
        }
        if constexpr (kWriter<TransferFunction>)
        {
            int32_t count = (int32_t)records.Size();
            transfer.BeginArrayTransfer("Array", "Array", count, 0);
            for (size_t i = 0; i < records.Size(); ++i)
                TransferBoundRecord(binding, records[i], transfer);
            return;
        }
        else if constexpr (kRemap<TransferFunction>)
        {
            transfer.PushMetaFlag(kScriptFieldMetaFlags);
            if (remapsReferences && binding.remap != nullptr)
            {
                for (size_t i = 0; i < records.Size(); ++i)
                    binding.remap(records[i], transfer);
            }
            transfer.PopMetaFlag();
            MonoArray* array = context.array != nullptr ? context.array : CreateScriptingArray(context.elementClass, 0);
            if (array == nullptr)
                return;
            for (size_t i = 0; i < records.Size(); ++i)
            {
                MonoObject* element = GetScriptingArrayObjectElement(array, (int32_t)i);
                if (void* own = GetOrAttachRecord(binding, element))
                    binding.copy(own, records[i]);
                else if (element == nullptr)
                    SetScriptingArrayElement(array, (int32_t)i, NewRecordElement(binding, context.elementClass, records[i]));
            }
            StoreArray(context, array, (int32_t)records.Size());
        }
        else
        {
            if constexpr (kDirectReader<TransferFunction>)
            {
                const int32_t count = ReadArrayCount(transfer, minimumElementSize);
                for (int32_t i = 0; i < count; ++i)
                    TransferBoundRecord(binding, records.Add(), transfer);
            }
            else
            {
                int32_t count = 0;
                const bool stored = ConvertArrayElements(transfer, name, count, [&](int32_t) {
                    void* record = records.Add();
                    ConversionFunction* converter = nullptr;
                    const int result = transfer.BeginTransfer("data", binding.typeName, &converter);
                    if (result == kNotFound)
                        return;
                    if (result == kNeedsConversion)
                    {
                        if (converter != nullptr)
                            converter(record, transfer);
                    }
                    else
                        binding.convert(record, transfer);
                    transfer.EndTransfer();
                });
                if (!stored)
                    return;
            }
            MonoArray* array = CreateScriptingArray(context.elementClass, (int32_t)records.Size());
            if (array == nullptr)
                return;
            for (size_t i = 0; i < records.Size(); ++i)
                SetScriptingArrayElement(array, (int32_t)i, NewRecordElement(binding, context.elementClass, records[i]));
            StoreArray(context, array, (int32_t)records.Size());
        }
    }
}
} // namespace ScriptFields
