#pragma once
// Engine objects as scripts see them: one managed wrapper per object, created on demand and
// linked under the object-creation lock, and the object-lifecycle operations the script API
// shares (equality of wrappers, destroying now or later, script objects without a game object,
// managed objects of records that are not engine objects).
//
// Lifetime: a linked wrapper is held by a pinned strong GC handle for the object's whole life, so
// the raw pointer Object keeps beside the handle stays valid (pinned objects never move); the
// destructor unlinks it. An object whose link was made weak (Object::MakeManagedHandleWeak) keeps
// no raw pointer: its wrapper is read through the handle's target only, and relinked strong when
// it is asked for again.
#include <cstdint>
#include <string>
#include <vector>

#include <mono/metadata/object.h>

#include "Runtime/Objects/PPtr.h"

class Behaviour;
class GameObject;
class MonoScript;
class Object;

// The object's wrapper, created and linked on first request. Null for a null object, for a script
// behaviour (its managed object is its script instance, made by the behaviour) that has none, and
// for a class without a managed class. Any thread that may enter the runtime; an already linked
// wrapper is returned without taking a lock.
MonoObject* GetOrCreateScriptingWrapper(Object* object);
// Links a wrapper that a managed constructor made for the object; returns the object's wrapper
// afterwards (the given one, or the one that was linked already).
MonoObject* ConnectManagedWrapperToObject(MonoObject* wrapper, Object* object);
// The wrapper of the object with that ID (loaded from the asset files when needed); null for 0,
// for an ID nothing holds and for an object not of classID (or derived): a reference field's class
// is the managed type the script receives, and a file may name an object of any class.
MonoObject* GetScriptingWrapperForInstanceID(int32_t instanceID, int32_t classID);
inline MonoObject* GetScriptingWrapperForInstanceID(int32_t instanceID)
{
    return GetScriptingWrapperForInstanceID(instanceID, ClassID_Object);
}
// The wrapper of a reference field's target, typed by the field's class.
template<class T>
MonoObject* GetScriptingWrapperForPPtr(const PPtr<T>& reference)
{
    return GetScriptingWrapperForInstanceID(reference.GetInstanceID(), T::GetClassIDStatic());
}

// The engine object of a wrapper, as internal calls resolve `this` and object arguments: the cached
// pointer, else the object of its instance ID (loaded when needed) when it derives from classID;
// null otherwise. Raises nothing.
Object* ScriptingWrapperToObject(MonoObject* wrapper, int32_t classID);

// Whether two wrappers denote the same live object. A wrapper counts as null when it is null, or
// unlinked and its instance ID names no object or names a script behaviour (whose script instance
// it is not); two null sides are equal.
bool CompareBaseObjects(MonoObject* a, MonoObject* b);

// The engine class ID of a managed class: the first class of its ancestry (itself first) in the
// "KavraEngine" namespace whose name is an engine class name (ScriptableObject counts as
// MonoBehaviour); -1 when none.
int32_t GetClassIDFromScriptingClass(MonoClass* klass);

// A managed string array of the texts (element class System.String).
MonoArray* CreateScriptingStringArray(const std::vector<std::string>& texts);

// The managed object of a record that is not an engine object. The record keeps one word holding
// a pinned strong GC handle (0 for none); a new object of the class gets the word's address in its
// first field. A collected target is recreated.
MonoObject* GetOrCreateScriptingObjectFromHandle(uint32_t* holder, MonoClass* klass);

// --- Destroying ---

// Object.Destroy: refused (logged) while the world is not playing; behaviours are switched off at
// once for a delay of 0 or less (a GameObject's and its direct children's), and the object is
// destroyed in the delayed-call pass once the delay has passed. A delay that is not a number is
// due at once (its behaviours are not switched off first); +infinity never comes due (nothing is
// destroyed, nothing logged).
void ScriptDestroyObject(int32_t instanceID, float delay);
// Object.DestroyImmediate: DestroyObjectHighLevel without force; null does nothing.
void ScriptDestroyObjectImmediate(Object* object);
// Deletes the object now without telling the asset files, so it can be loaded again.
void UnloadAssetObject(Object* object);
// The object when its class derives from Behaviour, else null.
Behaviour* CastToBehaviour(Object* object);

// Every live object (assets included for mode 0, only scene objects for mode 1, everything, hidden
// objects too, for mode 2) of the managed type, as an array of that type in instance-ID order;
// null (logged) for a type that is not an engine object type.
MonoArray* FindAllObjectsOfType(MonoObject* type, int32_t mode);

// --- Script objects without a game object ---

// The script of a class, checked for scriptable-object creation; logs why not and gives null.
MonoScript* FindScriptableObjectScript(MonoClass* klass);
// ScriptableObject.CreateInstance(name) / CreateInstance(type): the new object's managed instance;
// null (logged) when no scriptable-object script fits.
MonoObject* CreateScriptableObjectByName(const std::string& name);
MonoObject* CreateScriptableObjectFromType(MonoObject* type);
// The native half of a scriptable object made with new in managed code (its constructor calls it);
// nothing when the instance is already bound.
void CreateScriptableObjectForInstance(MonoObject* instance);

// The behaviour class makes and binds the engine half of a scriptable object: a new script
// behaviour with an instance ID, bound to the script with the given managed instance (null: it
// creates one), reset and post-loaded (mode 4). Installed by the behaviour class at start-up; null
// result when it cannot. Without it no scriptable object can be made (logged).
typedef Object* ScriptableObjectFactory(MonoScript& script, MonoObject* instance);
void SetScriptableObjectFactory(ScriptableObjectFactory* factory);
ScriptableObjectFactory* GetScriptableObjectFactory();

// --- Registrars of the bindings defined beside these operations ---
void RegisterObjectBindings();
void RegisterScriptableObjectBindings();
