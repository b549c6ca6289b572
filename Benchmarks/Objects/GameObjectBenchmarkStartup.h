#pragma once
#include "Runtime/Objects/Object.h"

// The engine's class start-up with game objects and messages, run once per program; the behaviour
// benchmarks register their own classes with it.
void StartGameObjectClasses();

// A new object of class T with its instance ID, made the way the engine's factories make it.
template<class T>
T* New()
{
    return static_cast<T*>(Object::AllocateAndAssignInstanceID(T::Factory(kMemBaseObject, kCreateObjectDefault)));
}
