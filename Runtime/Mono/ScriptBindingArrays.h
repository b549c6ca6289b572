#pragma once
// Engine reference containers as managed arrays. The element class is the managed class of the
// engine class, and every element is class-tested: a reference that resolves to nothing or to an
// object of another class (a file may name anything) leaves a null element, so a typed managed
// array never holds a wrapper of the wrong class.
#include <cstdint>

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
