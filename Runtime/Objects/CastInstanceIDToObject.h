#pragma once
// Instance ID -> live (or freshly loaded) object of the wanted class.
#include <cstdint>

#include "Runtime/Objects/Object.h"

// Null for ID 0, for an ID no object or file holds, and for an object not derived from the class.
Object* CastInstanceIDToObject(int32_t instanceID, int32_t wantedClassID);
inline Object* CastInstanceIDToObject(int32_t instanceID)
{
    return CastInstanceIDToObject(instanceID, ClassID_Object);
}
template<class T>
T* CastInstanceIDToObject(int32_t instanceID)
{
    return static_cast<T*>(CastInstanceIDToObject(instanceID, T::GetClassIDStatic()));
}
