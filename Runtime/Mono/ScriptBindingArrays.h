#pragma once
// Engine containers as managed arrays and back. Reference containers: The element class is the managed class of the
// engine class, and every element is class-tested: a reference that resolves to nothing or to an
// object of another class (a file may name anything) leaves a null element, so a typed managed
// array never holds a wrapper of the wrong class.
#include <cstdint>
#include <vector>

#include <mono/metadata/object.h>

#include "Runtime/Mono/ManagedWrapper.h"
#include "Runtime/Mono/ScriptingUtility.h"
#include "Runtime/Objects/CastInstanceIDToObject.h"
#include "Runtime/Objects/ManagedObjectHost.h"

template<class PPtrContainer>
MonoArray* PPtrContainerToScriptingArray(const PPtrContainer& references, int32_t classID)
{
    MonoClass* elementClass = static_cast<MonoClass*>(GetScriptingClassForClassID(classID));
    MonoArray* array = CreateScriptingArray(elementClass, (int32_t)references.size());
    if (array == nullptr)
        return nullptr;
    int32_t index = 0;
    for (const auto& reference : references)
    {
        // Wrapping may load the object and run managed code; the array is on this frame meanwhile.
        Object* object = CastInstanceIDToObject(reference.GetInstanceID(), classID);
        SetScriptingArrayElement(array, index++, object != nullptr ? GetOrCreateScriptingWrapper(object) : nullptr);
    }
    return array;
}

// A std::vector of PPtrs (Renderer.sharedMaterials).
template<class PPtrVector>
MonoArray* PPtrVectorToScriptingArray(const PPtrVector& references, int32_t classID)
{
    return PPtrContainerToScriptingArray(references, classID);
}
// A dynamic_array of PPtrs (SkinnedMeshRenderer.bones).
template<class PPtrArray>
MonoArray* PPtrDynamicArrayToScriptingArray(const PPtrArray& references, int32_t classID)
{
    return PPtrContainerToScriptingArray(references, classID);
}

// Managed arrays of class objects (records such as LightmapData) and engine record vectors.

// Empties records; a null array leaves them empty. Otherwise one default record per element, and
// each element in order goes with its record to convert(MonoObject* element, Record&). A null
// element stops there with false, the elements before it converted: the caller raises "(null)"
// (RaiseIfNull) once the vector is gone, since a raise unwinds past its destructor.
template<class Record, class Convert>
bool ScriptingClassArrayToVector(MonoArray* array, std::vector<Record>& records, Convert convert)
{
    records.clear();
    if (array == nullptr)
        return true;
    const int32_t count = GetScriptingArrayLength(array);
    records.resize((size_t)count);
    for (int32_t i = 0; i < count; ++i)
    {
        MonoObject* element = GetScriptingArrayObjectElement(array, i);
        if (element == nullptr)
            return false;
        convert(element, records[(size_t)i]);
    }
    return true;
}

// A new managed array of the class with one new object per record (no constructor runs), each
// filled by convert(const Record&, MonoObject* element). Null when the class or array is missing.
template<class Record, class Convert>
MonoArray* VectorToScriptingClassArray(const std::vector<Record>& records, MonoClass* klass, Convert convert)
{
    if (klass == nullptr)
        return nullptr;
    MonoArray* array = CreateScriptingArray(klass, (int32_t)records.size());
    if (array == nullptr)
        return nullptr;
    for (size_t i = 0; i < records.size(); ++i)
    {
        MonoObject* element = CreateScriptingObjectOfClass(klass);
        if (element == nullptr)
            continue;
        // Filling may load objects and run managed code: the array holds the element meanwhile.
        SetScriptingArrayElement(array, (int32_t)i, element);
        convert(records[i], element);
    }
    return array;
}
