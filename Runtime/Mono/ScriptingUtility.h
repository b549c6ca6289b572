#pragma once
// The flat layer through which the engine touches managed data: the two fields of engine-object
// wrappers, arrays, strings, classes, types and methods, objects and GC handles, the raising of
// managed exceptions from internal calls and the turning of a managed exception into log text.
// Everything here runs on the main thread or on a thread attached for a managed call.
#include <cstdarg>
#include <cstddef>
#include <cstdint>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include <mono/jit/jit.h>
#include <mono/metadata/class.h>
#include <mono/metadata/exception.h>
#include <mono/metadata/object.h>
#include <mono/metadata/reflection.h>

#include "Runtime/Objects/ScriptingCallHost.h"

class Object;
struct ScriptMethod;
class ScriptMethodCache;
class ManagedArguments;

// ---------------------------------------------------------------------------------------------
// Wrapper fields. Read straight from the managed object: every internal call on an engine object
// starts with them. The offsets come from the runtime each time the engine assembly is published
// (SetEngineAssemblyImage); until then they are those of the declared layout (instance ID right
// after the object header, the pointer-sized cached pointer after it).

struct ManagedWrapperLayout
{
    uint32_t instanceIDOffset;
    uint32_t cachedPtrOffset;
};
extern ManagedWrapperLayout gManagedWrapperLayout;

// Takes the field offsets of KavraEngine.Object from the image; false (logged, layout unchanged)
// when the class or a field is missing or the offsets do not fit the declared types.
bool UpdateManagedWrapperLayout(MonoImage* engineImage);

inline Object* GetCachedPtrFromManagedWrapper(MonoObject* wrapper)
{
    if (wrapper == nullptr)
        return nullptr;
    return *reinterpret_cast<Object**>(reinterpret_cast<char*>(wrapper) + gManagedWrapperLayout.cachedPtrOffset);
}
// The wrapper must not be null. A native pointer, not a managed reference: no write barrier.
inline void SetCachedPtrOnManagedWrapper(MonoObject* wrapper, Object* native)
{
    *reinterpret_cast<Object**>(reinterpret_cast<char*>(wrapper) + gManagedWrapperLayout.cachedPtrOffset) = native;
}
inline int32_t GetInstanceIDFromManagedWrapper(MonoObject* wrapper)
{
    if (wrapper == nullptr)
        return 0;
    return *reinterpret_cast<int32_t*>(reinterpret_cast<char*>(wrapper) + gManagedWrapperLayout.instanceIDOffset);
}
inline void SetInstanceIDOnManagedWrapper(MonoObject* wrapper, int32_t instanceID)
{
    *reinterpret_cast<int32_t*>(reinterpret_cast<char*>(wrapper) + gManagedWrapperLayout.instanceIDOffset) = instanceID;
}
inline MonoObject* ScriptingNullObject()
{
    return nullptr;
}

// ---------------------------------------------------------------------------------------------
// Managed data layouts of this runtime (64-bit Mono, arrays without big-array support), checked
// against the runtime's own accessors by VerifyScriptingDataLayout.

enum : size_t
{
    kScriptingStringLengthOffset = sizeof(MonoObject),
    kScriptingStringCharsOffset = sizeof(MonoObject) + sizeof(int32_t),
    kScriptingArrayLengthOffset = sizeof(MonoObject) + sizeof(void*),
    kScriptingArrayElementsOffset = sizeof(MonoObject) + 2 * sizeof(void*),
};
// Compares the offsets above with what the runtime reports for a probe string and array; false
// (logged) on a mismatch. Needs the runtime started and the calling thread attached.
bool VerifyScriptingDataLayout();

// ---------------------------------------------------------------------------------------------
// Arrays. No index is compared with the length here: callers test indices first.

// Element count; the array must not be null. A count the runtime cannot have (above the 32-bit
// range) is logged and taken as 0.
int32_t GetScriptingArrayLength(MonoArray* array);
// Element count; 0 for a null array.
int32_t GetScriptingArrayLengthSafe(MonoArray* array);
inline int32_t GetScriptingArrayLengthOrZero(MonoArray* array) { return GetScriptingArrayLengthSafe(array); }
// Whether index addresses an element of a non-null array.
bool IsScriptingArrayIndexValid(MonoArray* array, int32_t index);
// Whether count elements starting at first lie inside the array (negative values never do).
bool IsScriptingArrayRangeValid(MonoArray* array, int32_t first, int32_t count);

inline char* GetScriptingArrayStart(MonoArray* array)
{
    return reinterpret_cast<char*>(array) + kScriptingArrayElementsOffset;
}
inline void* GetScriptingArrayElementAddress(MonoArray* array, int32_t index, int32_t elementSize)
{
    return GetScriptingArrayStart(array) + (ptrdiff_t)elementSize * index;
}
template <class T>
inline T* GetScriptingArrayElements(MonoArray* array)
{
    return reinterpret_cast<T*>(GetScriptingArrayStart(array));
}
// Address of an element of an array of object references (pointer-sized).
inline MonoObject** GetScriptingArrayElementPtr(MonoArray* array, int32_t index)
{
    return reinterpret_cast<MonoObject**>(GetScriptingArrayElementAddress(array, index, sizeof(MonoObject*)));
}
inline MonoObject** GetScriptingArrayElementPtrAlt(MonoArray* array, int32_t index)
{
    return GetScriptingArrayElementPtr(array, index);
}
inline MonoObject* GetScriptingArrayObjectElement(MonoArray* array, int32_t index)
{
    return *GetScriptingArrayElementPtr(array, index);
}
inline MonoObject* GetScriptingArrayObjectElementAlt(MonoArray* array, int32_t index)
{
    return GetScriptingArrayObjectElement(array, index);
}
// Stores an object reference in an element (with the collector's write barrier).
void SetScriptingArrayElement(MonoArray* array, int32_t index, MonoObject* value);
inline void SetScriptingArrayElementAlt(MonoArray* array, int32_t index, MonoObject* value)
{
    SetScriptingArrayElement(array, index, value);
}

// One-dimensional array of the element class in the current domain; null (logged) for a negative
// length or a null class.
MonoArray* CreateScriptingArray(MonoClass* elementClass, int32_t length);
// Arrays of two and three dimensions without lower bounds; null (logged) for a negative length.
MonoArray* CreateScriptingArray2D(int32_t length0, int32_t length1, MonoClass* elementClass);
MonoArray* CreateScriptingArray3D(int32_t length0, int32_t length1, int32_t length2, MonoClass* elementClass);

// ---------------------------------------------------------------------------------------------
// Strings. Creation never gives null: a failed creation gives the empty managed string.

MonoString* CreateScriptingString(const char* utf8);
MonoString* CreateScriptingStringFromCString(const char* utf8);
// Ends at an embedded NUL.
MonoString* CreateScriptingStringFromStdString(const std::string& text);
MonoString* CreateScriptingStringFromBytes(const char* utf8, int32_t length);
// Zero-terminated UTF-16.
MonoString* CreateScriptingStringFromUTF16(const uint16_t* text);

// UTF-16 length; 0 for null.
inline int32_t GetScriptingStringLength(MonoString* string)
{
    if (string == nullptr)
        return 0;
    return *reinterpret_cast<const int32_t*>(reinterpret_cast<const char*>(string) + kScriptingStringLengthOffset);
}
inline const uint16_t* GetScriptingStringChars(MonoString* string)
{
    return reinterpret_cast<const uint16_t*>(reinterpret_cast<const char*>(string) + kScriptingStringCharsOffset);
}

// Engine text: short ASCII strings are copied (NUL units kept), others converted by the runtime
// (text ends at the first NUL); empty for null and for strings the runtime cannot convert.
std::string ScriptingStringToUTF8(MonoString* string);
std::string ScriptingStringToStdString(MonoString* string);
// The text of a string argument of an internal call: converted, then cut at its first NUL.
std::string ScriptingStringRefToStdString(MonoString* string);

// ---------------------------------------------------------------------------------------------
// Classes and types.

MonoClass* GetScriptingObjectClass(MonoObject* object);
const char* GetScriptingClassName(MonoClass* klass);
const char* GetScriptingClassNamespace(MonoClass* klass);
MonoClass* GetScriptingClassParent(MonoClass* klass);
bool IsScriptingClassEnum(MonoClass* klass);
// Equal, derived or implementing (interfaces count); false when either is null.
bool ScriptingClassIsSubclassOf(MonoClass* klass, MonoClass* base);
MonoClass* ScriptingTypeGetClass(MonoType* type);
// The reflection type object of the class in the current domain; null for a null class.
MonoReflectionType* GetScriptingTypeObject(MonoClass* klass);

class ScriptClassCache;
// The type handle (the class caches' type key) of a reflection type object; null for null.
// System.RuntimeType objects keep their MonoType right after the object header, and an object's
// vtable begins with its class: read inline (every GetComponent from a script asks), other Type
// classes (type builders) and the first call go through the runtime.
MonoType* TypeOfTypeObjectThroughRuntime(MonoReflectionType* type);
// System.RuntimeType once the first type object has been read; null before.
extern MonoClass* gRuntimeTypeClass;
inline MonoType* TypeOfTypeObject(MonoReflectionType* type)
{
    struct RuntimeTypeLayout
    {
        MonoObject header;
        MonoType* type;
    };
    MonoClass* const runtimeType = __atomic_load_n(&gRuntimeTypeClass, __ATOMIC_RELAXED);
    if (type != nullptr && runtimeType != nullptr && **reinterpret_cast<MonoClass***>(type) == runtimeType)
        return reinterpret_cast<RuntimeTypeLayout*>(type)->type;
    return TypeOfTypeObjectThroughRuntime(type);
}
// The class a reflection type object describes, through the cache's type-key map (directly when
// there is no cache); null for a null object.
MonoClass* ScriptingClassFromTypeObject(MonoReflectionType* type, ScriptClassCache* cache);
inline MonoClass* ScriptingClassFromType(MonoObject* type, ScriptClassCache* cache)
{
    return ScriptingClassFromTypeObject(reinterpret_cast<MonoReflectionType*>(type), cache);
}

// For an instantiated List`1 of corlib (type kind MONO_TYPE_GENERICINST): the second field the
// class declares, in the runtime's order; otherwise null.
MonoClassField* GetListClassField(int typeKind, MonoType* type);
std::string FormatUnsupportedEnumTypeMessage(MonoType* enumType, MonoType* classType, const char* fieldName);
// A non-null boxed Boolean whose byte is not 0.
bool IsBoxedTrue(MonoObject* object);

// The resolver behind the class cache: the script runtime manager.
class ScriptClassFinder
{
public:
    virtual ~ScriptClassFinder() {}
    // Class by namespace and name; null when none.
    virtual MonoClass* FindClass(const char* nameSpace, const char* name) = 0;
    // The class of a type key (a runtime type handle).
    virtual MonoClass* ClassForTypeKey(MonoType* key) = 0;
    // Called when the cache has been emptied; the manager has nothing to do there.
    virtual void OnClassCacheCleared() {}
};

// Class lookups by name and by type key, misses included; main thread only.
class ScriptClassCache
{
public:
    explicit ScriptClassCache(ScriptClassFinder* finder) : m_Finder(finder) {}
    ScriptClassCache(const ScriptClassCache&) = delete;
    ScriptClassCache& operator=(const ScriptClassCache&) = delete;

    // The remembered answer (null included), else the finder's, remembered.
    MonoClass* FindClass(const char* nameSpace, const char* name);
    MonoClass* GetClassForTypeKey(MonoType* key);
    // Forgets everything; run at every assembly reload.
    void Clear();

    ScriptClassFinder* GetFinder() const { return m_Finder; }
    size_t GetNameEntryCount() const { return m_ByName.size(); }

private:
    ScriptClassFinder* m_Finder;
    // Ordered by namespace, then name, as byte strings.
    std::map<std::pair<std::string, std::string>, MonoClass*> m_ByName;
    std::map<MonoType*, MonoClass*> m_ByTypeKey;
};

// ---------------------------------------------------------------------------------------------
// Methods, passed as records of the method cache.

const char* GetScriptingMethodName(const ScriptMethod* method);
int32_t GetScriptingMethodParameterCount(const ScriptMethod* method);
// The declared parameter types of the method, in order (empty when the signature is unreadable).
std::vector<MonoType*> GetScriptingMethodParameterTypes(const ScriptMethod* method);
// Class of the return type (System.Void's class for void); null when the signature is unreadable.
MonoClass* GetScriptingMethodReturnClass(const ScriptMethod* method);
// Class of the first parameter through the cache's type-key map; null without parameters.
MonoClass* GetScriptingMethodFirstParameterClass(const ScriptMethod* method, ScriptClassCache* cache);
bool ScriptingMethodIsInstance(const ScriptMethod* method);
bool ScriptingMethodHasAttribute(const ScriptMethod* method, MonoClass* attributeClass);
// The record of the method the object's class actually runs for the given one.
ScriptMethod* FindVirtualScriptingMethod(MonoObject* object, const ScriptMethod* method, ScriptMethodCache& cache);
// Appends the records of the methods the class itself declares, in declaration order.
void CollectScriptingMethods(MonoClass* klass, ScriptMethodCache& cache, std::vector<ScriptMethod*>& methods);
// Calls the method (through its thunk when set) on the target (null for static methods); a thrown
// exception goes to the slot. Does not test that the thread is attached.
MonoObject* ScriptingMethodInvoke(const ScriptMethod* method, MonoObject* target, ManagedArguments& arguments,
                                  MonoObject** exception);

// ---------------------------------------------------------------------------------------------
// Objects and GC handles. A managed reference kept in native heap memory lives in a GC handle.

// A new object of the class in the current domain; no constructor runs.
MonoObject* CreateScriptingObjectOfClass(MonoClass* klass);
// Runs the parameterless constructor the object's class itself declares (none: slot null).
void InvokeDefaultConstructor(MonoObject* object, MonoObject** exception);
// Same for a non-null object, logging a thrown exception.
void CallDefaultConstructor(MonoObject* object);

// A pinned strong handle: keeps the object alive and in place. 0 for null.
uint32_t ScriptingGCHandleNew(MonoObject* object);
// A weak handle that tracks resurrection. 0 for null.
uint32_t ScriptingGCHandleNewWeak(MonoObject* object);
// The target; null once a weak target is gone or for handle 0.
MonoObject* ScriptingGCHandleGetTarget(uint32_t handle);
void ScriptingGCHandleFree(uint32_t handle);

// ---------------------------------------------------------------------------------------------
// Raising managed exceptions from internal calls. Each formats into a stack buffer of
// kScriptingExceptionMessageSize bytes (cut at a character boundary), builds the exception and
// unwinds into the managed caller: it never returns. The calling native frames must hold nothing
// with a destructor and no lock: the unwinding skips them.

[[noreturn]] void RaiseNullException();
[[noreturn]] void RaiseNullExceptionFormatted(const char* format, ...) __attribute__((format(printf, 1, 2)));
// Returns when pointer is not null; otherwise raises NullReferenceException "(null)".
void RaiseIfNull(const void* pointer);
inline void RaiseIfNullAlt(const void* pointer) { RaiseIfNull(pointer); }
[[noreturn]] void RaiseArgumentException(const char* format, ...) __attribute__((format(printf, 1, 2)));
[[noreturn]] void RaiseOutOfRangeException(const char* format, ...) __attribute__((format(printf, 1, 2)));
[[noreturn]] void RaiseSecurityException(const char* format, ...) __attribute__((format(printf, 1, 2)));
// System.<className> of corlib.
[[noreturn]] void RaiseSystemException(const char* className, const char* format, va_list args);
// <nameSpace>.<className> of corlib.
[[noreturn]] void RaiseMonoException(const char* nameSpace, const char* className, const char* format, va_list args);
// KavraEngine.KavraException of the engine assembly with an already formatted message: what the
// script call host runs for RaiseKavraException. Without the class (no engine assembly or an old
// one) a System.Exception carries the message.
[[noreturn]] void RaiseKavraExceptionMessage(const char* message);
// Throws an exception that is already built.
[[noreturn]] void RaiseScriptingException(MonoException* exception);

// ---------------------------------------------------------------------------------------------
// Exception text.

struct ManagedExceptionInfo
{
    std::string message;
    std::string processedStackTrace;
    std::string stackTrace;
    int32_t errorNum = 0;
    // The frame chosen as the place of the error, "/" as separator; empty and -1 when none.
    std::string file;
    int32_t line = -1;
};

// Message and stack traces through the engine's managed stack-trace utility.
void ExtractManagedExceptionInfo(MonoObject* exception, ManagedExceptionInfo& info);
// The managed utility's cleaned form of a stack trace; result unchanged when it is unavailable.
void PostprocessManagedStackTrace(const char* stackTrace, std::string& result);
// The frame that names the error's place: the first, unless it lies outside the project (an
// absolute path not under the current directory), then the first frame with a relative path.
bool FindProjectFrameInStackTrace(const std::string& text, int32_t& line, std::string& file);
// The next "(at file:line" from position; position moves to its ":".
bool ParseNextStackFrame(const std::string& text, size_t& position, int32_t& line, std::string& file);

// Logs the exception's message (after the prefix) and stack trace as one exception entry at the
// chosen frame's file and line, naming the context object (0 for none).
void LogScriptingException(MonoObject* exception, int32_t contextInstanceID, const char* prefix = "");
inline void LogScriptingException(MonoException* exception, int32_t contextInstanceID, const char* prefix = "")
{
    LogScriptingException(reinterpret_cast<MonoObject*>(exception), contextInstanceID, prefix);
}

// The log line of a managed call refused on a thread the runtime does not know.
void LogThreadNotAttached();
