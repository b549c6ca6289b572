#pragma once
// The one guarded path by which components join game objects at run time (class checks, conflicts,
// single instances, required components first, script binding), and the creation of game objects
// with an initial list of components given by class name.
#include <cstdarg>
#include <cstdint>
#include <string>

#include "Runtime/Foundation/DynamicArray.h"
#include "Runtime/Objects/ManagedObjectHost.h"

class Component;
class GameObject;
class Object;

// The script classes whose components are being added in one top-level add, so that script
// classes requiring each other do not recurse without end. Ordered by class handle.
class ScriptClassProcessingSet
{
public:
    ScriptClassProcessingSet() : m_Classes(kMemTempAlloc) {}
    // Whether it was new.
    bool Insert(ScriptingClassPtr klass);
    bool Contains(ScriptingClassPtr klass) const;

private:
    dynamic_array<ScriptingClassPtr> m_Classes;
};

// The core add. script is the script (class 115) to bind when classID is MonoBehaviour, else null.
// A refusal returns null and, when error is given, says why there; required components that fail
// are logged at once instead.
Component* AddComponentChecked(GameObject& gameObject, int32_t classID, Object* script,
                               ScriptClassProcessingSet& processing, std::string* error);
// AddComponentChecked with a fresh processing set.
Component* AddComponent(GameObject& gameObject, int32_t classID, Object* script = nullptr,
                        std::string* error = nullptr);
template<class T>
T* AddComponent(GameObject& gameObject, std::string* error = nullptr)
{
    return static_cast<T*>(AddComponent(gameObject, T::GetClassIDStatic(), nullptr, error));
}
// An engine class name (an optional "KavraEngine." prefix is dropped) or a script class name.
Component* AddComponentByName(GameObject& gameObject, const char* name, std::string* error = nullptr);
// Adds each name of the null-terminated list; failures are logged and later names still tried.
void AddComponents(GameObject& gameObject, const char* firstName, ...);
void AddComponentsV(GameObject& gameObject, const char* firstName, va_list names);

// Produce, reset, attach, bind the script (for MonoBehaviour), reset again and post-load, without
// any of the checks. Null when the class cannot be produced or script code destroyed the component.
Component* ProduceAndAttachComponent(GameObject& gameObject, int32_t classID, Object* script, std::string* error);

// Whether the component's managed class (its script's for a script behaviour, else the one
// registered for its engine class) is the class or derives from it.
bool ComponentMatchesScriptingClass(Component& component, ScriptingClassPtr klass);

// A new game object with the hide flags, reset and named, activated when asked, then given the
// components of the null-terminated name list.
GameObject* CreateGameObjectWithHideFlags(const char* name, bool activate, int32_t hideFlags,
                                          const char* firstComponentName, ...);
GameObject* CreateGameObjectWithHideFlagsV(const char* name, bool activate, int32_t hideFlags,
                                           const char* firstComponentName, va_list names);
// Always activated, hide flags left at 0.
GameObject* CreateGameObject(const char* name, const char* firstComponentName, ...);
GameObject* CreateGameObjectV(const char* name, const char* firstComponentName, va_list names);

// Reset, name, post-load with mode 4 (for an object made elsewhere).
void ResetAndName(Object& object, const char* name);
// The same, then activates the game object.
void ResetAndName(GameObject& gameObject, const char* name);
// Reset, smart reset, post-load with mode 0: re-fits a component to data set after its creation.
void ResetAndPostLoad(Object& object);
