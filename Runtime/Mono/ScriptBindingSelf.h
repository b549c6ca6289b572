#pragma once
// The engine object behind a binding's managed argument: the wrapper's cached pointer, else its
// instance ID through the class-tested lookup (loading a persistent object when needed). Either way
// an object not of class T (or derived) counts as none: managed code can hold a wrapper typed as
// another class. A null wrapper or an object that is gone raises NullReferenceException into the
// script; the raise unwinds past the binding, so bindings resolve before they hold anything with a
// destructor.
#include <mono/metadata/object.h>

#include "Runtime/Mono/ScriptingUtility.h"
#include "Runtime/Objects/CastInstanceIDToObject.h"

// Inlined into every binding: a call here cost as much as the cheapest bindings' own work.
template<class T>
__attribute__((always_inline)) inline T* ResolveScriptObject(MonoObject* wrapper)
{
    if (wrapper == nullptr)
        return nullptr;
    if (Object* cached = GetCachedPtrFromManagedWrapper(wrapper))
        return T::GetClassIDStatic() == ClassID_Object ||
                       Object::IsDerivedFromClassID(cached->GetClassID(), T::GetClassIDStatic())
                   ? static_cast<T*>(cached)
                   : nullptr;
    return CastInstanceIDToObject<T>(GetInstanceIDFromManagedWrapper(wrapper));
}

template<class T>
__attribute__((always_inline)) inline T* ResolveScriptSelf(MonoObject* self)
{
    T* object = ResolveScriptObject<T>(self);
    if (object == nullptr)
        RaiseNullException();
    return object;
}
