/*
 * Wraps the Mono embedding API for native engine code, reading the hottest data (wrapper fields,
 * array and string lengths) straight from managed memory at offsets that must match the running
 * runtime. UpdateManagedWrapperLayout refreshes the shared gManagedWrapperLayout, and
 * VerifyScriptingDataLayout tests the fixed string and array offsets. The formatted raisers and
 * the fixed-text ones meet in RaiseFromImage, which ends in RaiseScriptingException and does not
 * come back. A caught exception takes the other way out: LogScriptingException extracts its text
 * through managed helpers, picks a source frame from the processed trace and writes one log entry.
 */
#include "Runtime/Mono/ScriptingUtility.h"

#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include <mono/metadata/appdomain.h>
#include <mono/metadata/metadata.h>
#include <mono/utils/mono-publib.h>

#include "Runtime/Foundation/Sanitizers.h"
#if defined(KAVRA_ADDRESS_SANITIZER)
#include <sanitizer/asan_interface.h>
#endif

#include "Runtime/Foundation/FileSystem.h"
#include "Runtime/Foundation/LogAssert.h"
#include "Runtime/Mono/CommonScriptingClasses.h"
#include "Runtime/Mono/ManagedInvocation.h"
#include "Runtime/Mono/ScriptMethodCache.h"
#include "Runtime/Mono/ScriptRuntimeAccess.h"
#include "Runtime/Mono/ScriptThreadAttachment.h"

// Starting values for the declared layout. With the 16-byte object header of 64-bit Mono the
// instance ID is at 16 and the pointer at 24, since the four bytes after the ID are alignment
// padding.
ManagedWrapperLayout gManagedWrapperLayout = {(uint32_t)sizeof(MonoObject),
                                              (uint32_t)(sizeof(MonoObject) + sizeof(void*))};

// ---------------------------------------------------------------------------------------------
// Layouts

bool UpdateManagedWrapperLayout(MonoImage* engineImage)
{
    // A null image takes the same path as a missing class, so callers need no test of their own.
    MonoClass* klass = engineImage != nullptr ? mono_class_from_name(engineImage, "KavraEngine", "Object") : nullptr;
    if (klass == nullptr)
    {
        ErrorString("The engine assembly has no class KavraEngine.Object: wrapper fields keep their declared layout");
        return false;
    }
    MonoClassField* instanceID = mono_class_get_field_from_name(klass, "m_InstanceID");
    MonoClassField* cachedPtr = mono_class_get_field_from_name(klass, "m_CachedPtr");
    if (instanceID == nullptr || cachedPtr == nullptr)
    {
        ErrorString("KavraEngine.Object lacks m_InstanceID or m_CachedPtr: wrapper fields keep their declared layout");
        return false;
    }
    // For a reference type these offsets count from the start of the object, header included, so
    // the inline accessors add them directly to the wrapper's address.
    const uint32_t instanceIDOffset = mono_field_get_offset(instanceID);
    const uint32_t cachedPtrOffset = mono_field_get_offset(cachedPtr);
    // Both lie after the object header; the pointer is pointer-aligned.
    if (instanceIDOffset < sizeof(MonoObject) || cachedPtrOffset < sizeof(MonoObject) ||
        cachedPtrOffset % sizeof(void*) != 0 || instanceIDOffset % sizeof(int32_t) != 0)
    {
        ErrorStringFormat("KavraEngine.Object has its wrapper fields at unexpected offsets (%u, %u)",
                          (unsigned)instanceIDOffset, (unsigned)cachedPtrOffset);
        return false;
    }
    // Both fields are written only after every check has passed. A failed call therefore leaves
    // the previous pair whole and never mixes an old offset with a new one.
    gManagedWrapperLayout.instanceIDOffset = instanceIDOffset;
    gManagedWrapperLayout.cachedPtrOffset = cachedPtrOffset;
    return true;
}

bool VerifyScriptingDataLayout()
{
    // No current domain means the calling thread cannot create the probes, so this fails without a
    // log line.
    MonoDomain* domain = mono_domain_get();
    if (domain == nullptr)
        return false;
    // Failures are collected instead of returned at once, so one run reports a string mismatch and
    // an array mismatch together.
    bool ok = true;
    MonoString* probe = mono_string_new(domain, "layout");
    if (probe == nullptr || GetScriptingStringLength(probe) != mono_string_length(probe) ||
        GetScriptingStringChars(probe) != reinterpret_cast<const uint16_t*>(mono_string_chars(probe)))
    {
        ErrorString("Managed strings do not have the layout the engine reads directly");
        ok = false;
    }
    // Byte elements make the address easy to check: element 2 lies at the start of the elements
    // plus 2 * 1 bytes, offset 34 on 64-bit Mono where the elements begin at 32. The two functions
    // compared take index and element size in opposite orders.
    MonoArray* array = mono_array_new(domain, mono_get_byte_class(), 3);
    if (array == nullptr || (uintptr_t)GetScriptingArrayLength(array) != mono_array_length(array) ||
        GetScriptingArrayElementAddress(array, 2, 1) != mono_array_addr_with_size(array, 1, 2))
    {
        ErrorString("Managed arrays do not have the layout the engine reads directly");
        ok = false;
    }
    return ok;
}

// ---------------------------------------------------------------------------------------------
// Arrays

int32_t GetScriptingArrayLength(MonoArray* array)
{
    // 32-bit count field of arrays without big-array support.
    const uint32_t length = *reinterpret_cast<const uint32_t*>(reinterpret_cast<const char*>(array) +
                                                               kScriptingArrayLengthOffset);
    // The count is read unsigned, so a garbage value such as 0x80000000 is caught here instead of
    // turning into a negative length. Returning 0 makes the index and range tests reject every
    // element of such an array.
    if (length > (uint32_t)INT32_MAX)
    {
        ErrorStringFormat("Managed array with an impossible length %u", (unsigned)length);
        return 0;
    }
    return (int32_t)length;
}

int32_t GetScriptingArrayLengthSafe(MonoArray* array)
{
    return array != nullptr ? GetScriptingArrayLength(array) : 0;
}

bool IsScriptingArrayIndexValid(MonoArray* array, int32_t index)
{
    // The null test must stay first, because GetScriptingArrayLength reads through the pointer.
    return array != nullptr && index >= 0 && index < GetScriptingArrayLength(array);
}

bool IsScriptingArrayRangeValid(MonoArray* array, int32_t first, int32_t count)
{
    if (array == nullptr || first < 0 || count < 0)
        return false;
    // The sum is taken in 64 bits. With first 2147483647 and count 1, a 32-bit sum would overflow,
    // while here 2147483648 is simply larger than any length. An empty range at the very end
    // passes: first 3, count 0 in an array of 3.
    return (int64_t)first + count <= GetScriptingArrayLength(array);
}

void SetScriptingArrayElement(MonoArray* array, int32_t index, MonoObject* value)
{
    // A plain store would hide the new reference from a generational collector, which could then
    // free or move a young object that an old array still points to. Neither the array nor the
    // index is tested here.
    mono_gc_wbarrier_set_arrayref(array, GetScriptingArrayElementPtr(array, index), value);
}

MonoArray* CreateScriptingArray(MonoClass* elementClass, int32_t length)
{
    // The sign has to be tested before the cast below: -1 as uintptr_t would ask for an enormous
    // array.
    if (elementClass == nullptr || length < 0)
    {
        ErrorStringFormat("Cannot create a managed array of %d elements%s", (int)length,
                          elementClass == nullptr ? " without an element class" : "");
        return nullptr;
    }
    return mono_array_new(mono_domain_get(), elementClass, (uintptr_t)length);
}

namespace
{
// Shared by the 2D and 3D creators. rank must not exceed 3, the size of the sizes buffer, and
// lengths must hold rank entries.
MonoArray* CreateMultiDimensionalArray(MonoClass* elementClass, const int32_t* lengths, int rank)
{
    uintptr_t sizes[3];
    for (int i = 0; i < rank; ++i)
    {
        // The class test sits inside the loop, so a null class is reported on the first pass
        // together with the length of dimension 0, even when that length is valid.
        if (lengths[i] < 0 || elementClass == nullptr)
        {
            ErrorStringFormat("Cannot create a managed array of %d dimensions with length %d", rank, (int)lengths[i]);
            return nullptr;
        }
        sizes[i] = (uintptr_t)lengths[i];
    }
    MonoClass* arrayClass = mono_array_class_get(elementClass, (uint32_t)rank);
    // The null last argument stands for lower bounds, so each dimension is indexed from 0.
    return mono_array_new_full(mono_domain_get(), arrayClass, sizes, nullptr);
}
} // namespace

MonoArray* CreateScriptingArray2D(int32_t length0, int32_t length1, MonoClass* elementClass)
{
    const int32_t lengths[2] = {length0, length1};
    return CreateMultiDimensionalArray(elementClass, lengths, 2);
}

MonoArray* CreateScriptingArray3D(int32_t length0, int32_t length1, int32_t length2, MonoClass* elementClass)
{
    const int32_t lengths[3] = {length0, length1, length2};
    return CreateMultiDimensionalArray(elementClass, lengths, 3);
}

// ---------------------------------------------------------------------------------------------
// Strings

namespace
{
MonoString* EmptyString()
{
    return mono_string_empty(mono_domain_get());
}

// The returned text is allocated by the runtime and has to go back through MonoFreeUTF8. The
// unnamed second parameter is ignored.
char* MonoToUTF8(ScriptingStringPtr string, void*)
{
    return mono_string_to_utf8(reinterpret_cast<MonoString*>(string));
}

// Pairs with MonoToUTF8: memory from the runtime's allocator must be released by mono_free, not by
// free or delete.
void MonoFreeUTF8(char* text, void*)
{
    mono_free(text);
}

const ScriptingUTF8Converter kMonoUTF8Converter = {&MonoToUTF8, &MonoFreeUTF8, nullptr};

// Common end of the three string readers, which differ only in cutAtNul. Null has to be answered
// before the call, because GetScriptingStringChars adds its offset without a test and would give a
// bad pointer.
std::string ConvertString(MonoString* string, bool cutAtNul)
{
    if (string == nullptr)
        return std::string();
    return ScriptingStringUnitsToStdString(reinterpret_cast<ScriptingStringPtr>(string), GetScriptingStringChars(string),
                                           GetScriptingStringLength(string), cutAtNul, kMonoUTF8Converter);
}
} // namespace

// Takes no domain argument: the string is created in the domain current on the calling thread, as
// is the empty string used as the fallback.
MonoString* CreateScriptingString(const char* utf8)
{
    // The runtime gives null for bytes that are not UTF-8, and cannot take null text.
    MonoString* string = utf8 != nullptr ? mono_string_new_wrapper(utf8) : nullptr;
    return string != nullptr ? string : EmptyString();
}

MonoString* CreateScriptingStringFromCString(const char* utf8)
{
    return CreateScriptingString(utf8);
}

MonoString* CreateScriptingStringFromStdString(const std::string& text)
{
    return CreateScriptingString(text.c_str());
}

MonoString* CreateScriptingStringFromBytes(const char* utf8, int32_t length)
{
    // Rejecting lengths below 1 here also protects the unsigned cast below, where -1 would become
    // 4294967295 bytes to read.
    if (utf8 == nullptr || length <= 0)
        return EmptyString();
    MonoString* string = mono_string_new_len(mono_domain_get(), utf8, (unsigned int)length);
    return string != nullptr ? string : EmptyString();
}

MonoString* CreateScriptingStringFromUTF16(const uint16_t* text)
{
    if (text == nullptr)
        return EmptyString();
    // The runtime's parameter is not const, hence the const_cast. The length is found by scanning,
    // so text without a terminating zero unit would be read past its end.
    MonoString* string = mono_string_from_utf16(const_cast<mono_unichar2*>(reinterpret_cast<const mono_unichar2*>(text)));
    return string != nullptr ? string : EmptyString();
}

std::string ScriptingStringToUTF8(MonoString* string)
{
    return ConvertString(string, false);
}

std::string ScriptingStringToStdString(MonoString* string)
{
    return ConvertString(string, false);
}

// Differs from the two readers above by passing true: an embedded NUL ends the result here, so
// "a\0b" yields "a" even when the string is short ASCII.
std::string ScriptingStringRefToStdString(MonoString* string)
{
    return ConvertString(string, true);
}

// ---------------------------------------------------------------------------------------------
// Classes and types

MonoClass* GetScriptingObjectClass(MonoObject* object)
{
    return object != nullptr ? mono_object_get_class(object) : nullptr;
}

// Null gives empty text and not a null pointer, so the result can go straight into a "%s", as
// FormatUnsupportedEnumTypeMessage does with a class that may be null.
const char* GetScriptingClassName(MonoClass* klass)
{
    return klass != nullptr ? mono_class_get_name(klass) : "";
}

const char* GetScriptingClassNamespace(MonoClass* klass)
{
    return klass != nullptr ? mono_class_get_namespace(klass) : "";
}

MonoClass* GetScriptingClassParent(MonoClass* klass)
{
    return klass != nullptr ? mono_class_get_parent(klass) : nullptr;
}

bool IsScriptingClassEnum(MonoClass* klass)
{
    return klass != nullptr && mono_class_is_enum(klass) != 0;
}

bool ScriptingClassIsSubclassOf(MonoClass* klass, MonoClass* base)
{
    if (klass == nullptr || base == nullptr)
        return false;
    // The common answer without the runtime's call (its thread-state checks cost more than a search).
    if (klass == base)
        return true;
    // The last argument makes the runtime count implemented interfaces as well as base classes.
    return mono_class_is_subclass_of(klass, base, true) != 0;
}

// Meant for plain class and value types. For other kinds, such as arrays or generic instances, use
// mono_class_from_mono_type, as the type-object and parameter lookups here do.
MonoClass* ScriptingTypeGetClass(MonoType* type)
{
    return type != nullptr ? mono_type_get_class(type) : nullptr;
}

MonoReflectionType* GetScriptingTypeObject(MonoClass* klass)
{
    if (klass == nullptr)
        return nullptr;
    MonoType* type = mono_class_get_type(klass);
    return type != nullptr ? mono_type_get_object(mono_domain_get(), type) : nullptr;
}

// Read and written with relaxed atomics. That is enough because readers only compare the pointer
// and never follow it, and a thread that still sees null takes the runtime path and gets the same
// answer.
MonoClass* gRuntimeTypeClass = nullptr;

MonoType* TypeOfTypeObjectThroughRuntime(MonoReflectionType* type)
{
    if (type == nullptr)
        return nullptr;
    // The corlib lookup runs once, on the first non-null type object. Later calls store the same
    // value again, which changes nothing.
    static MonoClass* const s_RuntimeType = mono_class_from_name(mono_get_corlib(), "System", "RuntimeType");
    __atomic_store_n(&gRuntimeTypeClass, s_RuntimeType, __ATOMIC_RELAXED);
    return mono_reflection_type_get_type(type);
}

// The cache is for the main thread only, so callers on other threads must pass null and take the
// direct conversion.
MonoClass* ScriptingClassFromTypeObject(MonoReflectionType* type, ScriptClassCache* cache)
{
    if (type == nullptr)
        return nullptr;
    MonoType* handle = TypeOfTypeObject(type);
    if (handle == nullptr)
        return nullptr;
    return cache != nullptr ? cache->GetClassForTypeKey(handle) : mono_class_from_mono_type(handle);
}

MonoClassField* GetListClassField(int typeKind, MonoType* type)
{
    if (typeKind != MONO_TYPE_GENERICINST || type == nullptr)
        return nullptr;
    MonoClass* klass = mono_class_from_mono_type(type);
    // The image test keeps out a script's own class that happens to be called List`1. The
    // backquote and digit are how metadata spells one generic parameter.
    if (klass == nullptr || mono_class_get_image(klass) != mono_get_corlib() ||
        strcmp(mono_class_get_name(klass), "List`1") != 0)
        return nullptr;
    // The iterator holds the position between calls: the first call steps over the first field,
    // the second returns the one wanted. Merging the two calls would return a different field.
    void* iterator = nullptr;
    mono_class_get_fields(klass, &iterator);
    return mono_class_get_fields(klass, &iterator);
}

std::string FormatUnsupportedEnumTypeMessage(MonoType* enumType, MonoType* classType, const char* fieldName)
{
    char* enumName = enumType != nullptr ? mono_type_get_name(enumType) : nullptr;
    MonoClass* klass = classType != nullptr ? mono_class_from_mono_type(classType) : nullptr;
    char buffer[1024];
    // snprintf cuts a long message to 1023 characters plus the terminator. enumName is copied into
    // the buffer here, so it can be freed before the return, which copies the buffer into a
    // std::string.
    snprintf(buffer, sizeof(buffer), "Unsupported enum type '%s' used for field '%s' in class '%s'",
             enumName != nullptr ? enumName : "", fieldName != nullptr ? fieldName : "", GetScriptingClassName(klass));
    if (enumName != nullptr)
        mono_free(enumName);
    return buffer;
}

bool IsBoxedTrue(MonoObject* object)
{
    if (object == nullptr)
        return false;
    MonoClass* klass = mono_object_get_class(object);
    // The type is tested before unboxing because only boxed value types have a payload to read. It
    // also makes the answer strict: a boxed Int32 of 1 gives false.
    if (mono_type_get_type(mono_class_get_type(klass)) != MONO_TYPE_BOOLEAN)
        return false;
    return *static_cast<const uint8_t*>(mono_object_unbox(object)) != 0;
}

MonoClass* ScriptClassCache::FindClass(const char* nameSpace, const char* name)
{
    // Null names become empty ones, so a null namespace and an empty one share an entry.
    std::pair<std::string, std::string> key(nameSpace != nullptr ? nameSpace : "", name != nullptr ? name : "");
    auto found = m_ByName.find(key);
    if (found != m_ByName.end())
        return found->second;
    MonoClass* klass = m_Finder != nullptr ? m_Finder->FindClass(key.first.c_str(), key.second.c_str()) : nullptr;
    // A null result is stored too, so an unknown name reaches the finder once and stays unknown
    // until Clear, even if the class becomes available in between. The key is moved away here, so
    // it must not be read afterwards.
    m_ByName.insert(std::make_pair(std::move(key), klass));
    return klass;
}

MonoClass* ScriptClassCache::GetClassForTypeKey(MonoType* key)
{
    auto found = m_ByTypeKey.find(key);
    if (found != m_ByTypeKey.end())
        return found->second;
    // A null key is never passed to the finder, but its null answer is remembered like any other
    // miss.
    MonoClass* klass = m_Finder != nullptr && key != nullptr ? m_Finder->ClassForTypeKey(key) : nullptr;
    m_ByTypeKey.insert(std::make_pair(key, klass));
    return klass;
}

void ScriptClassCache::Clear()
{
    // Both maps are emptied before the finder is told, so a lookup it makes from the callback
    // starts from an empty cache. Class pointers handed out earlier are not tracked, and callers
    // must drop them themselves.
    m_ByName.clear();
    m_ByTypeKey.clear();
    if (m_Finder != nullptr)
        m_Finder->OnClassCacheCleared();
}

// ---------------------------------------------------------------------------------------------
// Methods

const char* GetScriptingMethodName(const ScriptMethod* method)
{
    // Like the other simple record accessors below, this reads the record without a null test.
    return mono_method_get_name(method->method);
}

int32_t GetScriptingMethodParameterCount(const ScriptMethod* method)
{
    return GetMonoMethodParameterCount(method->method);
}

std::vector<MonoType*> GetScriptingMethodParameterTypes(const ScriptMethod* method)
{
    std::vector<MonoType*> types;
    MonoMethodSignature* signature = mono_method_signature(method->method);
    if (signature == nullptr)
        return types;
    void* iterator = nullptr;
    while (MonoType* type = mono_signature_get_params(signature, &iterator))
        types.push_back(type);
    return types;
}

MonoClass* GetScriptingMethodReturnClass(const ScriptMethod* method)
{
    MonoMethodSignature* signature = mono_method_signature(method->method);
    MonoType* type = signature != nullptr ? mono_signature_get_return_type(signature) : nullptr;
    return type != nullptr ? mono_class_from_mono_type(type) : nullptr;
}

MonoClass* GetScriptingMethodFirstParameterClass(const ScriptMethod* method, ScriptClassCache* cache)
{
    MonoMethodSignature* signature = mono_method_signature(method->method);
    if (signature == nullptr)
        return nullptr;
    // The iterator starts at null, so a single step yields the first declared parameter. The
    // instance itself is not part of that list: an instance method without parameters gives null.
    void* iterator = nullptr;
    MonoType* type = mono_signature_get_params(signature, &iterator);
    if (type == nullptr)
        return nullptr;
    return cache != nullptr ? cache->GetClassForTypeKey(type) : mono_class_from_mono_type(type);
}

bool ScriptingMethodIsInstance(const ScriptMethod* method)
{
    return method->isInstance;
}

bool ScriptingMethodHasAttribute(const ScriptMethod* method, MonoClass* attributeClass)
{
    if (attributeClass == nullptr)
        return false;
    MonoCustomAttrInfo* attributes = mono_custom_attrs_from_method(method->method);
    if (attributes == nullptr)
        return false;
    // The answer is taken before the attribute info is freed. The info belongs to this function,
    // so a new early return between the two calls would leak it.
    const bool has = mono_custom_attrs_has_attr(attributes, attributeClass) != 0;
    mono_custom_attrs_free(attributes);
    return has;
}

// If a base class declares a virtual method and the object's class overrides it, passing the base
// record returns the record of the override. For a method that is not overridden the runtime gives
// back the same method.
ScriptMethod* FindVirtualScriptingMethod(MonoObject* object, const ScriptMethod* method, ScriptMethodCache& cache)
{
    if (object == nullptr || method == nullptr)
        return nullptr;
    return cache.GetMethodRecord(mono_object_get_virtual_method(object, method->method));
}

void CollectScriptingMethods(MonoClass* klass, ScriptMethodCache& cache, std::vector<ScriptMethod*>& methods)
{
    // Existing entries of the vector are kept. Inherited methods are not visited, so a caller
    // wanting them has to repeat the call for each GetScriptingClassParent. Methods for which the
    // cache gives no record are skipped.
    if (klass == nullptr)
        return;
    void* iterator = nullptr;
    while (MonoMethod* method = mono_class_get_methods(klass, &iterator))
        if (ScriptMethod* record = cache.GetMethodRecord(method))
            methods.push_back(record);
}

MonoObject* ScriptingMethodInvoke(const ScriptMethod* method, MonoObject* target, ManagedArguments& arguments,
                                  MonoObject** exception)
{
    // The thunk type carries only the target and the exception slot, so arguments is not read on
    // this path. Only the runtime invoke below passes them on.
    if (method->thunk != nullptr)
    {
        typedef MonoObject* (*Thunk)(MonoObject* target, MonoObject** exception);
        return reinterpret_cast<Thunk>(method->thunk)(target, exception);
    }
    return mono_runtime_invoke(method->method, target, arguments.GetPointerArray(), exception);
}

// ---------------------------------------------------------------------------------------------
// Objects and GC handles

MonoObject* CreateScriptingObjectOfClass(MonoClass* klass)
{
    return klass != nullptr ? mono_object_new(mono_domain_get(), klass) : nullptr;
}

// The object must not be null. The slot is cleared first, so returning early, for want of a
// constructor or of an attached thread, looks like success to the caller: the object is left
// unconstructed and no exception is set.
void InvokeDefaultConstructor(MonoObject* object, MonoObject** exception)
{
    *exception = nullptr;
    MonoClass* klass = mono_object_get_class(object);
    MonoMethod* constructor = nullptr;
    void* iterator = nullptr;
    while (MonoMethod* method = mono_class_get_methods(klass, &iterator))
    {
        MonoMethodSignature* signature = mono_method_signature(method);
        if (signature == nullptr)
        {
            ErrorStringFormat("Error looking up signature for method %s.%s", mono_class_get_name(klass),
                              mono_method_get_name(method));
            continue;
        }
        // The name test is needed besides the count, because ordinary methods without parameters,
        // and the static constructor .cctor, also have a count of 0.
        if (mono_signature_get_param_count(signature) == 0 && strcmp(mono_method_get_name(method), ".ctor") == 0)
        {
            constructor = method;
            break;
        }
    }
    if (constructor == nullptr)
        return;
    // Tested only when there is something to run: reading the metadata above executes no managed
    // code, while the invoke below does.
    if (!IsCurrentThreadAttachedToScripting())
    {
        LogThreadNotAttached();
        return;
    }
    mono_runtime_invoke(constructor, object, nullptr, exception);
}

void CallDefaultConstructor(MonoObject* object)
{
    if (object == nullptr)
        return;
    MonoObject* exception = nullptr;
    InvokeDefaultConstructor(object, &exception);
    if (exception != nullptr)
        LogScriptingException(exception, 0, "");
}

// The handle keeps its object alive until ScriptingGCHandleFree is called, so each one needs an
// owner that frees it once. Pinning also stops the collector from moving the object, which makes
// long-lived handles costly for the heap.
uint32_t ScriptingGCHandleNew(MonoObject* object)
{
    return object != nullptr ? mono_gchandle_new(object, true) : 0;
}

// Tracking resurrection means the target can still be returned after its finalizer has been
// queued, so a non-null target is not proof that the object has not been finalized.
uint32_t ScriptingGCHandleNewWeak(MonoObject* object)
{
    return object != nullptr ? mono_gchandle_new_weakref(object, true) : 0;
}

MonoObject* ScriptingGCHandleGetTarget(uint32_t handle)
{
    return handle != 0 ? mono_gchandle_get_target(handle) : nullptr;
}

// Handle 0, the result of creating a handle for null, is ignored. The caller's variable is not
// reset, so it must be cleared to avoid a second free.
void ScriptingGCHandleFree(uint32_t handle)
{
    if (handle != 0)
        mono_gchandle_free(handle);
}

// ---------------------------------------------------------------------------------------------
// Raisers. Each formats into a plain stack buffer: the raise unwinds past these frames without
// running destructors, so nothing here owns memory or a lock when it happens.

void RaiseScriptingException(MonoException* exception)
{
#if defined(KAVRA_ADDRESS_SANITIZER)
    // The runtime restores a managed frame's context by hand; clear the poisoned stack of the
    // frames it skips, as a longjmp would.
    __asan_handle_no_return();
#endif
    mono_raise_exception(exception);
    abort(); // not reached: the raise never returns
}

namespace
{
[[noreturn]] void RaiseFromImage(MonoImage* image, const char* nameSpace, const char* className, const char* message)
{
    MonoException* exception = mono_exception_from_name_msg(image, nameSpace, className, message);
    RaiseScriptingException(exception);
}

// The formatted text lives in this frame, and the runtime copies it into a managed string while
// building the exception, before the raise abandons the frame.
[[noreturn]] void RaiseFormatted(MonoImage* image, const char* nameSpace, const char* className, const char* format,
                                 va_list args)
{
    char message[kScriptingExceptionMessageSize];
    FormatScriptingExceptionMessage(message, format, args);
    RaiseFromImage(image, nameSpace, className, message);
}
} // namespace

// The class must exist in corlib: unlike RaiseKavraExceptionMessage, this does not look it up
// first, and the runtime aborts on an unknown name.
void RaiseMonoException(const char* nameSpace, const char* className, const char* format, va_list args)
{
    RaiseFormatted(mono_get_corlib(), nameSpace, className, format, args);
}

void RaiseSystemException(const char* className, const char* format, va_list args)
{
    RaiseFormatted(mono_get_corlib(), "System", className, format, args);
}

void RaiseNullException()
{
    RaiseFromImage(mono_get_corlib(), "System", "NullReferenceException", "");
}

void RaiseNullExceptionFormatted(const char* format, ...)
{
    va_list args;
    va_start(args, format);
    RaiseSystemException("NullReferenceException", format, args);
}

// The only raiser that can return, so code after it runs for a valid pointer and may then use it.
void RaiseIfNull(const void* pointer)
{
    if (pointer == nullptr)
        RaiseFromImage(mono_get_corlib(), "System", "NullReferenceException", "(null)");
}

void RaiseArgumentException(const char* format, ...)
{
    va_list args;
    va_start(args, format);
    RaiseSystemException("ArgumentException", format, args);
}

// Scripts see IndexOutOfRangeException, not ArgumentOutOfRangeException. The two are unrelated as
// catch types, so a change here would alter which script handlers run.
void RaiseOutOfRangeException(const char* format, ...)
{
    va_list args;
    va_start(args, format);
    RaiseSystemException("IndexOutOfRangeException", format, args);
}

void RaiseSecurityException(const char* format, ...)
{
    va_list args;
    va_start(args, format);
    RaiseMonoException("System.Security", "SecurityException", format, args);
}

// The message is passed on as it is and not used as a format, so "50% done" arrives unchanged.
void RaiseKavraExceptionMessage(const char* message)
{
    // The runtime aborts when asked for an exception class that does not exist: look first.
    MonoImage* image = GetEngineAssemblyImage();
    if (image != nullptr && mono_class_from_name(image, "KavraEngine", "KavraException") != nullptr)
        RaiseFromImage(image, "KavraEngine", "KavraException", message);
    RaiseFromImage(mono_get_corlib(), "System", "Exception", message);
}

// ---------------------------------------------------------------------------------------------
// Exception text

void LogThreadNotAttached()
{
    LogMessage("Thread is not attached to scripting runtime", 0, __FILE__, __LINE__,
               LogMode::Error | LogMode::NoScriptContext, 0, 0);
}

// info is reset only when the extractor or the exception is missing. If the thread is unattached
// or the extractor itself throws, info keeps what it held, so pass a fresh one, as
// LogScriptingException does.
void ExtractManagedExceptionInfo(MonoObject* exception, ManagedExceptionInfo& info)
{
    CommonScriptingClasses* common = GetCommonScriptingClassesPtr();
    ScriptMethod* extract = common != nullptr ? common->extractStringFromExceptionInternal : nullptr;
    if (extract == nullptr || exception == nullptr)
    {
        info.message.clear();
        info.processedStackTrace.clear();
        info.stackTrace.clear();
        info.file.clear();
        info.line = -1;
        info.errorNum = 0;
        return;
    }

    MonoString* message = nullptr;
    MonoString* stackTrace = nullptr;
    // The exception is passed as the reference itself, while the two strings are passed as
    // addresses of references because the managed method writes them. Both start as null, which
    // later converts to empty text.
    void* arguments[3] = {exception, &message, &stackTrace};
    MonoObject* secondException = nullptr;
    if (!IsCurrentThreadAttachedToScripting())
    {
        LogThreadNotAttached();
        return;
    }
    mono_runtime_invoke(extract->method, nullptr, arguments, &secondException);
    if (secondException != nullptr)
    {
        std::string text = "Couldn't extract exception string from exception (another exception of class '";
        text += mono_class_get_name(mono_object_get_class(secondException));
        text += "' was thrown while processing the stack trace)";
        ErrorString(text);
        return;
    }

    info.message = ScriptingStringToUTF8(message);
    info.stackTrace = ScriptingStringToUTF8(stackTrace);
    // These resets must come before the calls below, which leave their outputs untouched when they
    // have nothing to give. Without the managed post-processor the processed trace stays empty, no
    // frame is found, and file and line remain empty and -1.
    info.processedStackTrace.clear();
    info.file.clear();
    info.line = -1;
    if (!info.stackTrace.empty())
    {
        PostprocessManagedStackTrace(info.stackTrace.c_str(), info.processedStackTrace);
        FindProjectFrameInStackTrace(info.processedStackTrace, info.line, info.file);
    }
    info.errorNum = 0;
}

// result is emptied on an unattached thread but left as it was when the utility is missing or
// throws, so callers should clear it beforehand.
void PostprocessManagedStackTrace(const char* stackTrace, std::string& result)
{
    CommonScriptingClasses* common = GetCommonScriptingClassesPtr();
    ScriptMethod* postprocess = common != nullptr ? common->postprocessStacktrace : nullptr;
    if (postprocess == nullptr)
        return;
    if (!IsCurrentThreadAttachedToScripting())
    {
        LogThreadNotAttached();
        result.clear();
        return;
    }
    uint8_t strip = 1; // a managed Boolean is one byte
    void* arguments[2] = {CreateScriptingString(stackTrace), &strip};
    MonoObject* exception = nullptr;
    MonoObject* processed = mono_runtime_invoke(postprocess->method, nullptr, arguments, &exception);
    if (exception != nullptr)
    {
        ConsolePrintf("Failed to postprocess stacktrace\n");
        return;
    }
    result = ScriptingStringToUTF8(reinterpret_cast<MonoString*>(processed));
}

bool ParseNextStackFrame(const std::string& text, size_t& position, int32_t& line, std::string& file)
{
    static const char kFrameStart[] = "(at ";
    const size_t start = text.find(kFrameStart, position);
    if (start == std::string::npos)
        return false;
    const size_t fileStart = start + sizeof(kFrameStart) - 1;
    const size_t colon = text.find(':', fileStart);
    if (colon == std::string::npos)
        return false;
    file.assign(text, fileStart, colon - fileStart);
    for (char& c : file)
        if (c == '\\')
            c = '/';
    // Digits up to the first other character; saturates instead of overflowing.
    int64_t number = 0;
    for (size_t i = colon + 1; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i)
        number = number < INT32_MAX ? number * 10 + (text[i] - '0') : number;
    line = number > INT32_MAX ? INT32_MAX : (int32_t)number;
    position = colon;
    return true;
}

// False covers two cases: no frame at all, with the outputs untouched, and a first frame accepted
// at once, with the outputs already set. Look at line and file to tell them apart, not at the
// result.
bool FindProjectFrameInStackTrace(const std::string& text, int32_t& line, std::string& file)
{
    size_t position = 0;
    int32_t firstLine = 0;
    std::string firstFile;
    if (!ParseNextStackFrame(text, position, firstLine, firstFile))
        return false;
    // The first frame is stored before it is judged, so it remains the answer when the search
    // below finds no relative path.
    line = firstLine;
    file = firstFile;

    // With the current directory at /work/game, a first frame in /work/game/Assets/A.cs is kept. A
    // first frame in /usr/lib/x.cs followed by Assets/B.cs:42 gives Assets/B.cs and 42.
    const std::string project = GetCurrentDirectory();
    const bool underProject = !project.empty() && firstFile.compare(0, project.size(), project) == 0;
    if (underProject || firstFile.empty() || firstFile[0] != '/')
        return false;

    // An absolute path outside the project (a library): prefer the first frame of a project file.
    int32_t nextLine = 0;
    std::string nextFile;
    while (ParseNextStackFrame(text, position, nextLine, nextFile))
    {
        // Only a relative path ends the search. Absolute paths are passed over here, even those
        // under the current directory.
        if (nextFile.empty() || nextFile[0] != '/')
        {
            line = nextLine;
            file = nextFile;
            break;
        }
    }
    return true;
}

// An entry is written even if the extraction fails, then with just the prefix as its message, no
// file and line -1, so the exception still leaves a trace in the log.
void LogScriptingException(MonoObject* exception, int32_t contextInstanceID, const char* prefix)
{
    if (exception == nullptr)
        return;
    ManagedExceptionInfo info;
    ExtractManagedExceptionInfo(exception, info);
    if (prefix != nullptr && prefix[0] != '\0')
        info.message = prefix + info.message;
    WriteLogEntry(info.message.c_str(), info.processedStackTrace.c_str(), info.stackTrace.c_str(), info.errorNum,
                  info.file.c_str(), info.line, LogMode::Exception | LogMode::ScriptError | LogMode::Log,
                  contextInstanceID, 0);
}

