/*
 * Walks a managed object's fields class by class and hands the selected ones to a transfer that
 * writes, reads, converts, describes or remaps them. TransferScriptInstance starts at depth 0,
 * TransferScriptFields visits base classes first, and TransferScriptField picks a route by type
 * code. Nested classes and arrays of them re-enter TransferScriptFields one level deeper, so depth
 * bounds the recursion. The contexts carry object, class, private-field rule and depth down the
 * walk. Field order is part of the stored layout, so every kind of transfer must select and visit
 * fields alike. InstanceIDToScriptingObject stands apart and turns an ID into a wrapper.
 */
#include "Runtime/Mono/ScriptFieldSerialization.h"

#include <cstring>

#include <mono/metadata/appdomain.h>
#include <mono/metadata/reflection.h>

#include "Runtime/Foundation/LogAssert.h"
#include "Runtime/Mono/ManagedInvocation.h"
#include "Runtime/Mono/ManagedWrapper.h"
#include "Runtime/Mono/MonoKavraExtensions.h"
#include "Runtime/Mono/MonoManager.h"
#include "Runtime/Mono/ScriptFieldTypeTransfer.h"
#include "Runtime/Objects/AssetFileManagerInterface.h"
#include "Runtime/Objects/Object.h"

namespace ScriptFields
{
namespace
{
// Field and type attribute bits and type codes as the runtime reports them (ECMA-335).
constexpr uint32_t kFieldAccessMask = 0x7;
constexpr uint32_t kFieldAccessPrivate = 1;
constexpr uint32_t kFieldAccessAssembly = 3;
constexpr uint32_t kFieldAccessFamily = 4;
constexpr uint32_t kFieldAccessFamilyOrAssembly = 5;
constexpr uint32_t kFieldStatic = 0x10;
constexpr uint32_t kFieldInitOnly = 0x20;
constexpr uint32_t kFieldNotSerialized = 0x80;
// Tested against the flags of a class, not of a field like the bits above.
constexpr uint32_t kTypeSerializable = 0x2000;

// Nested classes are walked down to this depth; a nested-class field on a deeper level ends it.
constexpr int kMaxNestedDepth = 7;

// A null attribute class counts as "not marked", so a lookup that found no such class turns the
// rule off instead of failing. The attribute info is owned here and has to be freed after the
// answer is taken from it.
bool ClassHasAttribute(MonoClass* klass, MonoClass* attribute)
{
    if (attribute == nullptr)
        return false;
    MonoCustomAttrInfo* attributes = mono_custom_attrs_from_class(klass);
    if (attributes == nullptr)
        return false;
    const bool has = mono_custom_attrs_has_attr(attributes, attribute) != 0;
    mono_custom_attrs_free(attributes);
    return has;
}

// The answer holds for this one class. TransferScriptFields asks again for each base class and
// PrepareNestedClassTransfer for the nested one, so marking a derived or outer class does not open
// up private fields elsewhere.
bool SerializesPrivateFields(MonoClass* klass, const CommonScriptingClasses& common)
{
    return ClassHasAttribute(klass, common.serializePrivateVariables);
}

// Selection runs in three steps: excluded kinds go first, then visible fields (or all, if the
// class serializes private ones) are taken, and the rest need the marker attribute. The attribute
// lookup comes last because most of the decision needs just the flags. Changing the outcome for a
// field changes the stored layout of its class.
bool IsFieldSerialized(const ScriptFieldContext& context, MonoClassField* field)
{
    const uint32_t flags = mono_field_get_flags(field);
    // One excluding bit is enough, whatever the access or attributes: a private static field has
    // flags 0x11, and 0x11 & 0xB0 is 0x10, so it is left out even when it carries the marker.
    if ((flags & (kFieldStatic | kFieldInitOnly | kFieldNotSerialized)) != 0)
        return false;
    // The low three bits hold a number, not separate flags, so they are compared as a whole. 5
    // (family or assembly) shares its bits with 1 and 4, and testing single bits would mix them
    // up.
    const uint32_t access = flags & kFieldAccessMask;
    const bool hidden = access == kFieldAccessPrivate || access == kFieldAccessAssembly || access == kFieldAccessFamily ||
                        access == kFieldAccessFamilyOrAssembly;
    if (!hidden || context.serializePrivate)
        return true;
    // The attributes are looked up on context.klass, which has to be the class that declares the
    // field. That is why the base class walk replaces klass in its copy of the context.
    MonoCustomAttrInfo* attributes = mono_custom_attrs_from_field(context.klass, field);
    // No attribute info means the field carries no attributes, so a hidden field is not stored and
    // there is nothing to free.
    if (attributes == nullptr)
        return false;
    const bool marked = context.common->serializeField != nullptr &&
                        mono_custom_attrs_has_attr(attributes, context.common->serializeField) != 0;
    mono_custom_attrs_free(attributes);
    return marked;
}

int TypeCodeOfClass(MonoClass* klass)
{
    return mono_type_get_type(mono_class_get_type(klass));
}

// Decides whether a class may be stored by value as a nested level or array element. It must be
// marked serializable and be possible to instantiate, which rules out abstract classes and
// interfaces. Corlib types are refused even though many carry the serializable flag, and the class
// must come from an assembly the manager has an index for (-1 means it has none).
bool IsSerializableScriptClass(MonoClass* klass)
{
    if (klass == nullptr || (mono_class_get_flags(klass) & kTypeSerializable) == 0)
        return false;
    if (mono_kavra_class_is_abstract(klass) || mono_kavra_class_is_interface(klass))
        return false;
    MonoImage* image = mono_class_get_image(klass);
    if (image == mono_get_corlib())
        return false;
    const MonoManager* manager = GetMonoManagerPtr();
    return manager != nullptr && manager->GetAssemblyIndexFromImage(image) != -1;
}

bool IsDelegateClass(MonoClass* klass, const CommonScriptingClasses& common)
{
    return common.multicastDelegate != nullptr && mono_class_is_subclass_of(klass, common.multicastDelegate, false);
}

// The field's object; without one (and with a container) a new constructed object of the class,
// stored in the field. Null without a container.
MonoObject* GetOrCreateFieldInstance(MonoClassField* field, MonoClass* klass, MonoObject* container)
{
    if (container == nullptr)
        return nullptr;
    MonoObject* object = GetFieldObject(container, field);
    if (object == nullptr)
    {
        // Storing the new object in the field at once ties it to its container, so what is read
        // into it later shows up there. This also happens when writing: a null nested field is
        // filled in with a constructed object and that object is written.
        object = NewConstructedObject(klass);
        SetFieldObject(container, field, object);
    }
    return object;
}

// The level of a nested class field; false when the class is not serializable. A type tree without
// a container describes a fresh unconstructed object that is kept nowhere.
bool PrepareNestedClassTransfer(MonoClass* klass, MonoClassField* field, MonoObject* container,
                                const ScriptFieldContext& outer, ScriptFieldContext& nested)
{
    // Checked before an instance is made, so a field of a class that cannot be serialized keeps
    // its value untouched.
    if (!IsSerializableScriptClass(klass))
        return false;
    // A type tree element comes here with a null container. Its nested fields still need an
    // instance, because a null one makes this function return false and the nested fields would be
    // missing from the tree.
    MonoObject* instance = container != nullptr ? GetOrCreateFieldInstance(field, klass, container)
                                                : CreateScriptingObjectOfClass(klass);
    nested = {instance, klass, SerializesPrivateFields(klass, *outer.common), outer.common, outer.depth + 1};
    return instance != nullptr;
}

// Reports an enum whose base type is neither a byte nor a 32-bit int. The message names the enum,
// the class of the current level and the field; the field itself is not transferred and the walk
// goes on.
void LogUnsupportedEnum(MonoClass* enumClass, const ScriptFieldContext& context, MonoClassField* field)
{
    const std::string message =
        FormatUnsupportedEnumTypeMessage(mono_class_get_type(enumClass), mono_class_get_type(context.klass),
                                         mono_field_get_name(field));
    ErrorString(message.c_str());
}

// Declared ahead because nested classes and array elements call back into it before its
// definition.
template<class TransferFunction>
bool TransferScriptFields(ScriptFieldContext& context, TransferFunction& transfer);

// --- Nested classes ---

template<class TransferFunction>
void TransferNestedClass(ScriptFieldContext& nested, const char* name, TransferFunction& transfer)
{
    // Four ways to frame a nested level. A type tree and a converting reader open a named node,
    // the reference walk just sets meta flags around the fields, and the remaining direct
    // transfers add no frame at all: the nested fields lie inline between those of the outer
    // class.
    const char* className = mono_class_get_name(nested.klass);
    if constexpr (kTypeTree<TransferFunction>)
    {
        transfer.BeginTransfer(name, className, nested.instance, kScriptFieldMetaFlags);
        TransferScriptFields(nested, transfer);
        transfer.EndTransfer();
    }
    else if constexpr (kConverting<TransferFunction>)
    {
        ConversionFunction* converter = nullptr;
        const int result = transfer.BeginTransfer(name, className, &converter);
        // A node that was not found has not been opened, so this path must return without
        // EndTransfer. The nested object keeps the values it already has.
        if (result == kNotFound)
            return;
        // The stored type differs from the class. A converter, if there is one, fills the nested
        // level; without one the stored data is passed over. Either way the node was opened and
        // must be closed below.
        if (result == kNeedsConversion)
        {
            if (converter != nullptr)
                converter(&nested, transfer);
        }
        else
            TransferScriptFields(nested, transfer);
        transfer.EndTransfer();
    }
    else if constexpr (kRemap<TransferFunction>)
    {
        transfer.PushMetaFlag(kScriptFieldMetaFlags);
        TransferScriptFields(nested, transfer);
        transfer.PopMetaFlag();
    }
    else
        TransferScriptFields(nested, transfer);
}

// --- Arrays of nested class instances ---

// Readers: the array takes exactly count elements (a list: at least count, and its count becomes count).
void ResizeScriptingArrayForRead(ScriptArrayContext& context, int32_t count)
{
    // For a list this is the capacity of the item array, which may be larger than the number of
    // elements in use.
    const int32_t length = GetScriptingArrayLengthSafe(context.array);
    bool replace;
    // A list holding 3 elements in an item array of 8 keeps that array when 5 are read, since 8 >=
    // 5 and 3 <= 5. When 2 are read the array is replaced by one of length 2, so no old elements
    // stay behind the new count. A plain array of 8 is replaced in both cases because its length
    // must match. A kept array also keeps its element objects, which are then read into in place.
    if (context.listSize != nullptr)
        replace = context.array == nullptr || length < count || GetArrayElementCount(context) > count;
    else
        replace = context.array == nullptr || length != count;
    if (replace)
    {
        MonoArray* array = CreateScriptingArray(context.elementClass, count);
        if (array == nullptr)
            return;
        // The context is updated along with the managed field, because callers go on to fill
        // context.array and would otherwise write to the array that was just dropped.
        context.array = array;
        if (context.container != nullptr)
            SetFieldObject(context.container, context.field, array);
    }
    // Written after the array is in place, and skipped when creating it failed, so a list's count
    // is not raised before there is storage behind it.
    if (context.listSize != nullptr && context.container != nullptr)
        mono_field_set_value(context.container, context.listSize, &count);
}

// The element at index, a new constructed one stored in its slot when it is null.
MonoObject* GetOrCreateElement(ScriptArrayContext& context, int32_t index)
{
    // A null slot gets a constructed object because the stored form has no mark for null: each
    // element writes its fields. Writers come through here too, so writing an array fills its null
    // slots in the managed object.
    MonoObject* element = GetScriptingArrayObjectElement(context.array, index);
    if (element == nullptr)
    {
        element = NewConstructedObject(context.elementClass);
        SetScriptingArrayElement(context.array, index, element);
    }
    return element;
}

// Moves one element as a level of its own, at the depth already set for the array (the owner's
// depth plus one). The element class decides about private fields, not the class that holds the
// array.
template<class TransferFunction>
void TransferElement(ScriptArrayContext& array, int32_t index, TransferFunction& transfer)
{
    MonoObject* element = GetOrCreateElement(array, index);
    ScriptFieldContext context = {element, array.elementClass, SerializesPrivateFields(array.elementClass, *array.common),
                                  array.common, array.depth};
    array.index = index;
    TransferScriptFields(context, transfer);
}

// A direct read of a nested-class array whose elements lie in a resource image: the image data is
// fetched and no element is read.
template<class TransferFunction>
bool SkipResourceImageArray(TransferFunction& transfer)
{
    CachedReader& reader = transfer.GetCachedReader();
    if (reader.GetActiveResourceImage() == nullptr)
        return false;
    uint32_t offset = 0;
    uint32_t size = 0;
    // Two 32-bit values, offset then size, stand where the element count would be, so this has to
    // run before ReadClassArrayCount touches the stream and the read order must stay.
    reader.Read(offset);
    reader.Read(size);
    reader.FetchResourceImageData(offset, size);
    // The image is in use for this one array. Left active, it would make the next nested-class
    // array take its own count for an offset.
    reader.ClearActiveResourceImage();
    return true;
}

// Whether elements of the class store no bytes at all (no stored field, or only empty nested ones).
bool StoresNothing(const ScriptArrayContext& array)
{
    // Runs the normal field walk over a null element into a scratch type tree and looks at the
    // resulting size. Using the real walk keeps the answer in step with the selection rules. It is
    // costly for a check, so the caller asks just for counts that already look too large.
    TypeTree tree;
    TypeTreeBuilder builder(tree, 0);
    builder.BeginTransfer("data", "Generic Mono", nullptr, 0);
    ScriptFieldContext element = {nullptr, array.elementClass, SerializesPrivateFields(array.elementClass, *array.common),
                                  array.common, array.depth};
    TransferScriptFields(element, builder);
    builder.EndTransfer();
    return tree.m_ByteSize == 0;
}

// Elements that store nothing may outnumber the bytes that remain, by at most this many.
constexpr int64_t kEmptyElementAllowance = 4096;

// The element count of a direct read of nested-class elements. A count the remaining bytes cannot
// hold is reported as corruption (once) and reads as 0.
template<class TransferFunction>
int32_t ReadClassArrayCount(const ScriptArrayContext& array, TransferFunction& transfer)
{
    int32_t count = 0;
    transfer.BeginArrayTransfer("Array", "Array", count, 0);
    CachedReader& reader = transfer.GetCachedReader();
    // Taken after the count has been read, so it covers the bytes left for the elements. The
    // 64-bit type keeps the sums below from overflowing for counts near the 32-bit limit.
    const int64_t remaining = (int64_t)reader.GetRangeEnd() - (int64_t)reader.GetAbsolutePosition();
    // With 10 bytes left, a count of 4106 passes if the elements store nothing, while 4107 goes on
    // to the check below. The cheap comparisons come first so that the scratch tree is built just
    // for counts in that narrow band.
    if (count >= 0 && (int64_t)count > remaining && (int64_t)count <= remaining + kEmptyElementAllowance &&
        StoresNothing(array))
        return count;
    // Any other count is held to at least one byte per element, so a damaged count cannot ask for
    // a huge array.
    return reader.CheckElementCount(count, 1) ? count : 0;
}

// Each kind of transfer frames the array differently, but they all end up in TransferScriptFields
// for the element class. Writers and the reference walk use the array's current count; readers
// take the count from the data and resize first.
template<class TransferFunction>
void TransferScriptClassArray(ScriptArrayContext& array, const char* name, TransferFunction& transfer)
{
    const char* className = mono_class_get_name(array.elementClass);
    if constexpr (kTypeTree<TransferFunction>)
    {
        // The tree describes the array with a single "data" node for one element, whatever the
        // real length. No element object exists at this point, so the element context has a null
        // instance.
        int32_t count = 0;
        transfer.BeginTransfer(name, className, nullptr, kScriptFieldMetaFlags);
        transfer.BeginArrayTransfer("Array", "Array", count, 0);
        transfer.BeginTransfer("data", "Generic Mono", nullptr, 0);
        ScriptFieldContext element = {nullptr, array.elementClass,
                                      SerializesPrivateFields(array.elementClass, *array.common), array.common,
                                      array.depth};
        TransferScriptFields(element, transfer);
        transfer.EndTransfer();
        transfer.EndArrayTransfer();
        transfer.EndTransfer();
    }
    else if constexpr (kWriter<TransferFunction>)
    {
        int32_t count = GetArrayElementCount(array);
        transfer.BeginArrayTransfer("Array", "Array", count, 0);
        for (int32_t i = 0; i < count; ++i)
            TransferElement(array, i, transfer);
    }
    else if constexpr (kDirectReader<TransferFunction>)
    {
        // When the elements come from a resource image, the field is finished here: neither a
        // count nor elements follow in the stream.
        if (SkipResourceImageArray(transfer))
            return;
        const int32_t count = ReadClassArrayCount(array, transfer);
        ResizeScriptingArrayForRead(array, count);
        if (array.array == nullptr)
            return;
        for (int32_t i = 0; i < count; ++i)
            TransferElement(array, i, transfer);
    }
    else if constexpr (kConverting<TransferFunction>)
    {
        ConversionFunction* converter = nullptr;
        const int result = transfer.BeginTransfer(name, className, &converter);
        if (result == kNotFound)
            return;
        int32_t count = 0;
        // The order of the test matters: when the array as a whole needs conversion, its contents
        // are not opened and the managed array stays as it is. No converter is called for arrays,
        // unlike for single elements below.
        if (result != kNeedsConversion && transfer.BeginArrayTransfer("Array", "Array", count, 0))
        {
            ResizeScriptingArrayForRead(array, count);
            // The array is tested in the loop condition rather than with an early return, so that
            // both the array node and the outer node are still closed when no array could be made.
            for (int32_t i = 0; i < count && array.array != nullptr; ++i)
            {
                MonoObject* element = GetOrCreateElement(array, i);
                ScriptFieldContext context = {element, array.elementClass,
                                              SerializesPrivateFields(array.elementClass, *array.common),
                                              array.common, array.depth};
                array.index = i;
                ConversionFunction* elementConverter = nullptr;
                const int elementResult = transfer.BeginTransfer("data", "Generic Mono", &elementConverter);
                // An element without a stored node was not opened, so the loop moves on without
                // EndTransfer. The element object has already been made and keeps its constructed
                // or earlier values.
                if (elementResult == kNotFound)
                    continue;
                if (elementResult == kNeedsConversion)
                {
                    if (elementConverter != nullptr)
                        elementConverter(&context, transfer);
                }
                else
                    TransferScriptFields(context, transfer);
                transfer.EndTransfer();
            }
            transfer.EndArrayTransfer();
        }
        transfer.EndTransfer();
    }
    else
    {
        // The reference walk visits the elements that exist and does not resize; null slots are
        // still filled by TransferElement.
        const int32_t count = GetArrayElementCount(array);
        transfer.PushMetaFlag(kScriptFieldMetaFlags);
        for (int32_t i = 0; i < count; ++i)
            TransferElement(array, i, transfer);
        transfer.PopMetaFlag();
    }
}

// --- Array and list fields ---

// The element type of an array or list field. A list (corlib's List`1 only) redirects the field to
// its item array and the container to the list, created (and stored back later) when missing.
bool ResolveArrayElementType(int typeCode, MonoType* fieldType, ScriptArrayContext& array, MonoObject*& list,
                             int& elementType)
{
    MonoType* arrayType = fieldType;
    if (typeCode == MONO_TYPE_GENERICINST)
    {
        // Generic types other than the supported list have no item field here, so the field is
        // skipped.
        MonoClassField* items = GetListClassField(typeCode, fieldType);
        if (items == nullptr)
            return false;
        MonoClass* listClass = mono_class_from_mono_type(fieldType);
        // The element count is the instance int that follows the item array.
        void* iterator = nullptr;
        // The flag is updated at the end of each turn, so the item array itself is not a
        // candidate. Taking the first instance int after it matters because a list may declare
        // further ints, such as a version counter; this relies on fields being listed in
        // declaration order.
        bool afterItems = false;
        MonoClassField* size = nullptr;
        while (MonoClassField* candidate = mono_class_get_fields(listClass, &iterator))
        {
            if (afterItems && (mono_field_get_flags(candidate) & kFieldStatic) == 0 &&
                mono_type_get_type(mono_field_get_type(candidate)) == MONO_TYPE_I4)
            {
                size = candidate;
                break;
            }
            afterItems = afterItems || candidate == items;
        }
        arrayType = mono_field_get_type(items);
        if (size == nullptr || mono_type_get_type(arrayType) != MONO_TYPE_SZARRAY)
            return false;
        if (array.container != nullptr)
        {
            // The list must be fetched while array.field and array.container still describe the
            // original field; both are redirected a few lines down.
            list = GetFieldObject(array.container, array.field);
            if (list == nullptr)
                list = NewConstructedObject(listClass);
        }
        // From here on "container" is the list and "field" its item array, so code that replaces
        // the array works the same for lists and plain arrays. Without an owning object the list
        // stays null, and the container with it. A non-null listSize is what marks the context as
        // a list.
        array.container = list;
        array.field = items;
        array.listSize = size;
    }
    MonoClass* arrayClass = mono_class_from_mono_type(arrayType);
    array.elementClass = arrayClass != nullptr ? mono_class_get_element_class(arrayClass) : nullptr;
    if (array.elementClass == nullptr)
        return false;
    elementType = TypeCodeOfClass(array.elementClass);
    // Without a container the array is null, yet the element type has been resolved, which is all
    // a type tree needs.
    array.array = array.container != nullptr ? reinterpret_cast<MonoArray*>(GetFieldObject(array.container, array.field))
                                             : nullptr;
    return true;
}

// The value-record element kinds of arrays, in the order they are tested.
template<class TransferFunction>
bool TransferValueRecordArray(ScriptArrayContext& array, const char* name, TransferFunction& transfer)
{
    const CommonScriptingClasses& c = *array.common;
    MonoClass* k = array.elementClass;
    const uint32_t meta = kScriptFieldMetaFlags;
    const uint32_t vector = MetaFlag::VectorRecord;
    // The flags differ from those of single fields: Vector2f and Vector3f get the vector flag
    // there but not here. The class bounds has a single-field form and no array form. Treat the
    // two tables as separate when editing one.
    if (k == c.vector3)
        TransferValueArray<Vector3f>(array, name, meta, 0, false, transfer);
    else if (k == c.vector2)
        TransferValueArray<Vector2f>(array, name, meta, 0, false, transfer);
    else if (k == c.vector4)
        TransferValueArray<Vector4f>(array, name, meta, vector, false, transfer);
    else if (k == c.quaternion)
        TransferValueArray<Quaternionf>(array, name, meta, 0, false, transfer);
    else if (k == c.matrix4x4)
        TransferValueArray<Matrix4x4f>(array, name, meta, 0, false, transfer);
    else if (k == c.color)
        TransferValueArray<ColorRGBAf>(array, name, meta, vector, false, transfer);
    else if (k == c.color32)
        TransferValueArray<ColorRGBA32>(array, name, meta, 0, false, transfer);
    else if (k == c.rect)
        TransferValueArray<Rectf>(array, name, meta, 0, false, transfer);
    else if (k == c.layerMask)
        TransferValueArray<BitField>(array, name, meta, 0, false, transfer);
    else
        return false;
    return true;
}

// Resolves the element type, then tries the element kinds from cheapest test to most specific. An
// element type that fits no branch, such as an array of arrays, is left out without a message.
template<class TransferFunction>
void TransferScriptArrayField(ScriptFieldContext& context, MonoClassField* field, const char* name, MonoType* fieldType,
                              int typeCode, TransferFunction& transfer)
{
    ScriptArrayContext array = {};
    array.common = context.common;
    array.field = field;
    array.container = context.instance;
    array.depth = context.depth + 1;
    MonoObject* list = nullptr;
    int elementType = 0;
    // Nothing has been stored in the managed object at this point, so an unsupported field keeps
    // its value.
    if (!ResolveArrayElementType(typeCode, fieldType, array, list, elementType))
        return;

    const CommonScriptingClasses& common = *context.common;
    MonoClass* element = array.elementClass;
    const uint32_t meta = kScriptFieldMetaFlags;
    if (elementType == MONO_TYPE_U1)
        TransferValueArray<uint8_t>(array, name, meta, 0, false, transfer);
    else if (elementType == MONO_TYPE_I4)
        TransferValueArray<int32_t>(array, name, meta, 0, false, transfer);
    else if (elementType == MONO_TYPE_R4)
        TransferValueArray<float>(array, name, meta, 0, false, transfer);
    else if (elementType == MONO_TYPE_STRING)
        TransferStringArray(array, name, transfer);
    else if (TransferValueRecordArray(array, name, transfer))
    {
    }
    else if (elementType == MONO_TYPE_BOOLEAN)
        TransferValueArray<uint8_t>(array, name, kScriptBoolMetaFlags, 0, true, transfer);
    else if (element == common.rectOffset || element == common.guiStyle)
    {
        const bool style = element == common.guiStyle;
        if (const ScriptRecordBinding* binding =
                GetScriptRecordBinding(style ? kScriptRecordGUIStyle : kScriptRecordRectOffset))
            TransferRecordArray(*binding, array, name, style ? 4 : 16, style, transfer);
    }
    else if (mono_class_is_enum(element))
    {
        // An enum element reports the value type code, not that of its base type, so it passes the
        // byte and int tests above and its base type has to be asked for here.
        const int base = mono_type_get_type(mono_class_enum_basetype(element));
        if (base == MONO_TYPE_U1)
            TransferValueArray<uint8_t>(array, name, meta, 0, false, transfer);
        else if (base == MONO_TYPE_I4)
            TransferValueArray<int32_t>(array, name, meta, 0, false, transfer);
        else
            LogUnsupportedEnum(element, context, field);
    }
    else if (elementType == MONO_TYPE_CLASS && GetClassIDFromScriptingClass(element) != -1)
        TransferReferenceArray(array, name, transfer);
    else if (elementType == MONO_TYPE_CLASS && context.depth <= kMaxNestedDepth && !IsDelegateClass(element, common) &&
             IsSerializableScriptClass(element))
        TransferScriptClassArray(array, name, transfer);

    // A list made above becomes the field's value.
    if (list != nullptr && context.instance != nullptr)
        SetFieldObject(context.instance, field, list);
}

// --- One field ---

// The value-record kinds of single fields, in the order they are tested.
template<class TransferFunction>
bool TransferValueRecordKind(const CommonScriptingClasses& c, MonoClass* k, char* address, const char* name,
                             TransferFunction& transfer)
{
    const uint32_t meta = kScriptFieldMetaFlags;
    const uint32_t vector = kScriptFieldMetaFlags | MetaFlag::VectorRecord;
    // The class comparisons expect a non-null k; the caller turns null away first, as null would
    // match a common class that was not found.
    if (k == c.vector3)
        TransferValueRecordField<Vector3f>(address, name, vector, transfer);
    else if (k == c.vector2)
        TransferValueRecordField<Vector2f>(address, name, vector, transfer);
    else if (k == c.vector4)
        TransferValueRecordField<Vector4f>(address, name, vector, transfer);
    else if (k == c.rect)
        TransferValueRecordField<Rectf>(address, name, meta, transfer);
    else if (k == c.quaternion)
        TransferValueRecordField<Quaternionf>(address, name, meta, transfer);
    else if (k == c.matrix4x4)
        TransferValueRecordField<Matrix4x4f>(address, name, meta, transfer);
    else if (k == c.bounds)
        TransferValueRecordField<AABB>(address, name, meta, transfer);
    else if (k == c.color)
        TransferValueRecordField<ColorRGBAf>(address, name, vector, transfer);
    else if (k == c.color32)
        TransferValueRecordField<ColorRGBA32>(address, name, meta, transfer);
    else if (k == c.layerMask)
        TransferValueRecordField<BitField>(address, name, meta, transfer);
    else
        return false;
    return true;
}

// A field whose object wraps a record: the object is made when missing, then its record moves
// (only the object is made by the reference walk, except for styles, whose references it remaps).
template<class TransferFunction>
void TransferBoundRecordField(ScriptFieldContext& context, MonoClassField* field, MonoClass* klass, ScriptRecordClass which,
                              const char* name, TransferFunction& transfer)
{
    const ScriptRecordBinding* binding = GetScriptRecordBinding(which);
    // Without a binding the record cannot be moved, so the field is skipped before an object is
    // made for it.
    if (binding == nullptr)
        return;
    // The object must exist before its record, since the record is attached to it.
    MonoObject* object = GetOrCreateFieldInstance(field, klass, context.instance);
    void* record = GetOrAttachRecord(*binding, object);
    if constexpr (kRemap<TransferFunction>)
    {
        if (which == kScriptRecordGUIStyle && record != nullptr && binding->remap != nullptr)
        {
            transfer.PushMetaFlag(kScriptFieldMetaFlags);
            binding->remap(record, transfer);
            transfer.PopMetaFlag();
        }
    }
    else
        TransferRecordValue(*binding, record, name, transfer);
}

// One selected field, by the type code of its type. False when the level must end here.
template<class TransferFunction>
bool TransferScriptField(ScriptFieldContext& context, MonoClassField* field, TransferFunction& transfer)
{
    // Selects the route for a field from its type code. Types without a case, such as 64-bit
    // integers, are passed over and the walk continues; the sole false result is the depth limit
    // in the class case.
    MonoType* type = mono_field_get_type(field);
    const int typeCode = mono_type_get_type(type);
    const char* name = mono_field_get_name(field);
    MonoObject* instance = context.instance;
    char* address = GetFieldAddress(instance, field);
    const CommonScriptingClasses& common = *context.common;

    switch (typeCode)
    {
    case MONO_TYPE_BOOLEAN:
        TransferBasicField<uint8_t>(address, name, kScriptBoolMetaFlags, true, transfer);
        return true;
    case MONO_TYPE_U1:
        TransferBasicField<uint8_t>(address, name, kScriptFieldMetaFlags, false, transfer);
        return true;
    case MONO_TYPE_I4:
        TransferBasicField<int32_t>(address, name, kScriptFieldMetaFlags, false, transfer);
        return true;
    case MONO_TYPE_R4:
        TransferBasicField<float>(address, name, kScriptFieldMetaFlags, false, transfer);
        return true;
    case MONO_TYPE_R8:
        TransferBasicField<double>(address, name, kScriptFieldMetaFlags, false, transfer);
        return true;
    case MONO_TYPE_STRING:
        TransferStringField(instance, field, name, transfer);
        return true;
    case MONO_TYPE_VALUETYPE:
    {
        MonoClass* klass = mono_class_from_mono_type(type);
        if (klass == nullptr)
            return true;
        // Known records are tested before enums. A struct that is neither is skipped, since the
        // nested-class route is taken for classes alone.
        if (TransferValueRecordKind(common, klass, address, name, transfer))
            return true;
        if (mono_class_is_enum(klass))
        {
            const int base = mono_type_get_type(mono_class_enum_basetype(klass));
            if (base == MONO_TYPE_U1)
                TransferBasicField<uint8_t>(address, name, kScriptFieldMetaFlags, false, transfer);
            else if (base == MONO_TYPE_I4)
                TransferBasicField<int32_t>(address, name, kScriptFieldMetaFlags, false, transfer);
            else
                LogUnsupportedEnum(klass, context, field);
        }
        return true;
    }
    case MONO_TYPE_CLASS:
    {
        MonoClass* klass = mono_class_from_mono_type(type);
        // Delegates are refused first, because a delegate class from a script assembly could
        // otherwise pass as a serializable class.
        if (klass == nullptr || IsDelegateClass(klass, common))
            return true;
        // References come first: a field of an engine object class stores a link to the object,
        // and its fields are not walked here.
        if (GetClassIDFromScriptingClass(klass) != -1)
            TransferReferenceField(instance, field, klass, name, transfer);
        else if (klass == common.animationCurve)
            TransferBoundRecordField(context, field, klass, kScriptRecordAnimationCurve, name, transfer);
        else if (klass == common.gradient)
            TransferBoundRecordField(context, field, klass, kScriptRecordGradient, name, transfer);
        else if (klass == common.rectOffset)
            TransferBoundRecordField(context, field, klass, kScriptRecordRectOffset, name, transfer);
        else if (klass == common.guiStyle)
            TransferBoundRecordField(context, field, klass, kScriptRecordGUIStyle, name, transfer);
        else if (klass != context.klass)
        {
            // Level 7 may still open level 8; a nested-class field found on level 8 ends that
            // level, and the fields declared after it are not moved. The test stands before the
            // serializable check, so even a class that would be refused ends the level. A field of
            // the current class itself, like a node's "next", never gets here and is skipped
            // without ending anything.
            if (context.depth > kMaxNestedDepth)
                return false;
            ScriptFieldContext nested;
            if (PrepareNestedClassTransfer(klass, field, instance, context, nested))
                TransferNestedClass(nested, name, transfer);
        }
        return true;
    }
    case MONO_TYPE_GENERICINST:
    case MONO_TYPE_SZARRAY:
        TransferScriptArrayField(context, field, name, type, typeCode, transfer);
        return true;
    default:
        return true;
    }
}

// --- One class level ---

// After a style level has been read, the managed style rebuilds what it derives from its fields.
template<class TransferFunction>
void ApplyStyleAfterRead(const ScriptFieldContext& context, TransferFunction& transfer)
{
    // A reference walk can also change fields, namely when it reads references, so it counts as
    // reading in that case. Writers and type trees leave the style alone.
    bool readsValues = kReader<TransferFunction>;
    if constexpr (kRemap<TransferFunction>)
        readsValues = transfer.IsReadingPPtr();
    // The class must be the style class itself, so when a derived class is walked this runs on the
    // level of its base, once that level's fields are in place.
    if (!readsValues || context.instance == nullptr || context.klass != context.common->guiStyle)
        return;
    ManagedInvocation apply(context.klass, "Apply");
    apply.target = context.instance;
    if (apply.method != nullptr)
        apply.InvokeNoException();
}

// The fields of one class level, base classes first (the chain stops below MonoBehaviour and
// ScriptableObject). False when the depth limit ended the level.
template<class TransferFunction>
bool TransferScriptFields(ScriptFieldContext& context, TransferFunction& transfer)
{
    const CommonScriptingClasses& common = *context.common;
    MonoClass* parent = mono_class_get_parent(context.klass);
    if (parent != nullptr && parent != common.monoBehaviour && parent != common.scriptableObject)
    {
        // The base level works on a copy with the same instance and depth, as inheritance is not
        // nesting. For C : B : MonoBehaviour the order is B's fields, then C's. The result is not
        // passed on, so a base level ended by the depth limit does not stop the fields of the
        // derived class.
        ScriptFieldContext base = context;
        base.klass = parent;
        base.serializePrivate = SerializesPrivateFields(parent, common);
        TransferScriptFields(base, transfer);
    }
    bool completed = true;
    void* iterator = nullptr;
    while (MonoClassField* field = mono_class_get_fields(context.klass, &iterator))
    {
        if (!IsFieldSerialized(context, field))
            continue;
        if (!TransferScriptField(context, field, transfer))
        {
            completed = false;
            break;
        }
    }
    // Skipped for a level that was cut short, since derived style data should not be rebuilt from
    // fields that were partly read.
    if (completed)
        ApplyStyleAfterRead(context, transfer);
    return completed;
}
} // namespace
} // namespace ScriptFields

template<class TransferFunction>
void TransferScriptInstance(MonoObject* instance, MonoClass* klass, TransferFunction& transfer)
{
    using namespace ScriptFields;
    MonoManager* manager = GetMonoManagerPtr();
    if (klass == nullptr || manager == nullptr)
        return;
    // A type tree can be built from the class alone; the other transfers need an object to move
    // values to or from.
    if (instance == nullptr && !kTypeTree<TransferFunction>)
        return;
    const CommonScriptingClasses& common = manager->GetCommonClasses();
    // Set before the walk starts, so the reader knows the class name while the fields are matched.
    if constexpr (kConverting<TransferFunction>)
        transfer.SetCurrentTypeName(mono_class_get_name(klass));
    // The context keeps a pointer to the manager's common classes, and nested contexts copy that
    // pointer, so the manager has to outlive the whole walk.
    ScriptFieldContext context = {instance, klass, SerializesPrivateFields(klass, common), &common, 0};
    TransferScriptFields(context, transfer);
}

// Zero stands for "no object" and gives null. On the loading thread the lookup goes through the
// locked variant, and an object that is not in memory is read through the asset file manager.
MonoObject* InstanceIDToScriptingObject(int32_t instanceID, bool loadingThread)
{
    if (instanceID == 0)
        return nullptr;
    Object* object;
    if (!loadingThread)
        object = Object::IDToPointer(instanceID);
    else
    {
        object = Object::LockedIDToPointer(instanceID);
        AssetFileManagerInterface* manager = GetInstalledAssetFileManager();
        // Reading is the fallback, so an object already in memory is used as it is. Negative IDs
        // are looked up but not read from file, and without an installed manager the result stays
        // null.
        if (object == nullptr && instanceID > 0 && manager != nullptr)
            object = manager->ReadObject(instanceID);
    }
    return GetOrCreateScriptingWrapper(object);
}

// The template body lives in this source file, so other sources can link just against the transfer
// types listed here. A new transfer type needs its own line.
template void TransferScriptInstance<DirectWriter>(MonoObject*, MonoClass*, DirectWriter&);
template void TransferScriptInstance<DirectReader>(MonoObject*, MonoClass*, DirectReader&);
template void TransferScriptInstance<DirectReaderSwapped>(MonoObject*, MonoClass*, DirectReaderSwapped&);
template void TransferScriptInstance<ConvertingReader>(MonoObject*, MonoClass*, ConvertingReader&);
template void TransferScriptInstance<TypeTreeBuilder>(MonoObject*, MonoClass*, TypeTreeBuilder&);
template void TransferScriptInstance<ReferenceRemapTransfer>(MonoObject*, MonoClass*, ReferenceRemapTransfer&);
