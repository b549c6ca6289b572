/*
 * Keeps native objects and their managed wrappers linked, and builds the script-facing operations
 * for comparing, destroying, finding and creating objects on that link. A link has two halves: the
 * wrapper holds the object's address and instance ID, and the object holds the wrapper. Both are
 * written under the object-creation lock, and a wrapper linked earlier wins over a new one.
 * Searches collect native objects first and turn them into wrappers through
 * GetOrCreateScriptingWrapper. Script objects without a game object are made by a factory that
 * must be set beforehand.
 */
#include "Runtime/Mono/ManagedWrapper.h"

#include <cstring>

#include <mono/metadata/class.h>
#include <mono/metadata/object.h>

#include "Runtime/Foundation/LogAssert.h"
#include "Runtime/Foundation/Thread.h"
#include "Runtime/Mono/CommonScriptingClasses.h"
#include "Runtime/Mono/MainThreadReleaseQueue.h"
#include "Runtime/Mono/MonoBehaviour.h"
#include "Runtime/Mono/MonoManager.h"
#include "Runtime/Mono/MonoScript.h"
#include "Runtime/Mono/ScriptRuntimeAccess.h"
#include "Runtime/Mono/ScriptingUtility.h"
#include "Runtime/Objects/Behaviour.h"
#include "Runtime/Objects/CastInstanceIDToObject.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Objects/GameObjectUtilityDestroy.h"
#include "Runtime/Objects/ManagerContext.h"
#include "Runtime/Objects/Transform.h"

namespace
{
// Null until SetScriptableObjectFactory is called; creation is refused with an error while it is
// null.
ScriptableObjectFactory* s_ScriptableObjectFactory = nullptr;

// These texts are shared by the lookup by class and the lookup by name, so both report a failure
// in the same words. Each takes one %s, the class or script name.
const char kNoScriptText[] = "Instance of %s couldn't be created because there is no script with that name.";
const char kNotScriptableText[] =
    "Instance of %s couldn't be created. The the script class needs to derive from ScriptableObject.";
const char kNotCompiledText[] = "Instance of %s couldn't be created. All script needs to successfully compile first!";

// Writes both halves of the link. The caller holds the object-creation lock.
void LinkWrapperLocked(Object& object, MonoObject* wrapper)
{
    SetCachedPtrOnManagedWrapper(wrapper, &object);
    SetInstanceIDOnManagedWrapper(wrapper, object.GetInstanceID());
    object.SetCachedScriptingObject(wrapper);
}

// A link made weak keeps only its handle: back to a pinned link when the wrapper still lives,
// else the dead handle goes. The caller holds the object-creation lock.
MonoObject* RestoreWeakLinkLocked(Object& object)
{
    // Covers two cases: a live link, whose wrapper is returned, and an object without a handle,
    // which gives null. What remains is a handle with no cached wrapper, the weak state.
    if (object.GetCachedScriptingObject() != nullptr || object.GetManagedHandle() == 0)
        return static_cast<MonoObject*>(object.GetCachedScriptingObject());
    // Null tells the caller that no wrapper survives and a new one may be linked.
    if (!object.MakeManagedHandleStrong())
        return nullptr;
    MonoObject* wrapper = static_cast<MonoObject*>(object.GetCachedScriptingObject());
    // The managed half is written again, so the wrapper points at this object whatever its fields
    // held while the link was weak.
    SetCachedPtrOnManagedWrapper(wrapper, &object);
    SetInstanceIDOnManagedWrapper(wrapper, object.GetInstanceID());
    return wrapper;
}

// Holds the lock for a scope, so the early returns in the functions below release it too.
struct ObjectCreationLock
{
    ObjectCreationLock() { LockObjectCreation(); }
    ~ObjectCreationLock() { UnlockObjectCreation(); }
    ObjectCreationLock(const ObjectCreationLock&) = delete;
    ObjectCreationLock& operator=(const ObjectCreationLock&) = delete;
};

void DisableBehaviour(Object* object)
{
    if (Behaviour* behaviour = CastToBehaviour(object))
        behaviour->SetEnabled(false);
}

void DisableBehaviourComponents(GameObject& gameObject)
{
    // The count is read again on each pass, so the loop stays within the list if switching a
    // behaviour off changes the number of components.
    for (int32_t i = 0; i < gameObject.GetComponentCount(); ++i)
        DisableBehaviour(gameObject.GetComponentPtrAtIndex(i));
}

// Switches behaviours off at once: the object itself, or a game object's and its direct children's.
void DisableBehavioursForDestruction(Object& object)
{
    // A single behaviour is switched off alone; the other components of its game object keep
    // running.
    if (Object::IsDerivedFromClassID(object.GetClassID(), ClassID_Behaviour))
    {
        DisableBehaviour(&object);
        return;
    }
    // Objects that are neither behaviours nor game objects have nothing to switch off.
    if (!Object::IsDerivedFromClassID(object.GetClassID(), ClassID_GameObject))
        return;
    GameObject& gameObject = static_cast<GameObject&>(object);
    DisableBehaviourComponents(gameObject);
    Transform* transform = static_cast<Transform*>(gameObject.QueryComponentExactType(ClassID_Transform));
    if (transform == nullptr)
        return;
    // Goes one level down: for A with child B and grandchild C, the behaviours of A and B are
    // switched off here and those of C are not.
    for (int32_t i = 0; i < transform->GetChildrenCount(); ++i)
    {
        Transform* child = transform->GetChildPtr(i);
        GameObject* childObject = child != nullptr ? child->GetGameObjectPtr() : nullptr;
        if (childObject != nullptr)
            DisableBehaviourComponents(*childObject);
    }
}

bool IsGameObjectActive(GameObject* gameObject)
{
    return gameObject != nullptr && gameObject->IsActive();
}

// Hands the script to the factory, with an existing managed instance or null when there is none
// yet. The result is read back from the new object's link, so it is the managed object the factory
// connected.
MonoObject* CreateScriptableObjectForScript(MonoScript& script, MonoObject* instance)
{
    if (s_ScriptableObjectFactory == nullptr)
    {
        ErrorStringFormat("Instance of %s couldn't be created: script objects cannot be made yet",
                          script.GetScriptClassName().c_str());
        return nullptr;
    }
    Object* behaviour = s_ScriptableObjectFactory(script, instance);
    if (behaviour == nullptr)
        return nullptr;
    return static_cast<MonoObject*>(behaviour->GetCachedScriptingObject());
}
} // namespace

// --- Wrappers ---

MonoObject* GetOrCreateScriptingWrapper(Object* object)
{
    if (object == nullptr)
        return nullptr;
    // Releases queued by finalizers run at the next wrapper request on the main thread.
    if (GetQueuedMainThreadReleaseCount() != 0)
        DrainMainThreadReleases();
    // The usual case: an object that is already linked returns here without taking the lock.
    if (ScriptingObjectPtr linked = object->GetCachedScriptingObject())
        return static_cast<MonoObject*>(linked);
    if (object->GetManagedHandle() != 0)
    {
        // The lock covers the restore alone and is released before a wrapper is created below.
        ObjectCreationLock lock;
        if (MonoObject* restored = RestoreWeakLinkLocked(*object))
            return restored;
    }
    // A script behaviour's managed object is its script instance, which only the behaviour makes:
    // one read on a loading thread makes it now, when asked for on the main thread.
    if (object->GetClassID() == ClassID_MonoBehaviour)
    {
        MonoBehaviour* behaviour = dynamic_cast<MonoBehaviour*>(object);
        // The tests run in order, so the deferred fields are applied last, for a behaviour that
        // has them and on the main thread. Any other unlinked behaviour gives null rather than a
        // plain wrapper.
        if (behaviour == nullptr || !behaviour->HasDeferredScriptFields() || !Thread::CurrentThreadIsMainThread() ||
            !behaviour->ApplyDeferredScriptFields())
            return nullptr;
        return behaviour->GetInstance();
    }
    // Created before the lock is taken, so the lock is held just for the check and the link. The
    // price is that two threads may both create one, which the check under the lock settles.
    MonoObject* wrapper = CreateScriptingObjectForClassID(object->GetClassID());
    if (wrapper == nullptr)
        return nullptr;
    ObjectCreationLock lock;
    // Another thread may have linked one meanwhile: that one stays, ours is left to the collector.
    if (MonoObject* existing = RestoreWeakLinkLocked(*object))
        return existing;
    LinkWrapperLocked(*object, wrapper);
    return wrapper;
}

// Links a wrapper made elsewhere. If the object already has one, that one is returned and the
// argument stays unlinked, so callers must go on with the result and not with what they passed. A
// null wrapper just asks for the existing link.
MonoObject* ConnectManagedWrapperToObject(MonoObject* wrapper, Object* object)
{
    if (object == nullptr)
        return nullptr;
    ObjectCreationLock lock;
    if (MonoObject* existing = RestoreWeakLinkLocked(*object))
        return existing;
    if (wrapper != nullptr)
        LinkWrapperLocked(*object, wrapper);
    return wrapper;
}

MonoObject* GetScriptingWrapperForInstanceID(int32_t instanceID, int32_t classID)
{
    if (instanceID == 0)
        return nullptr;
    return GetOrCreateScriptingWrapper(CastInstanceIDToObject(instanceID, classID));
}

Object* ScriptingWrapperToObject(MonoObject* wrapper, int32_t classID)
{
    if (wrapper == nullptr)
        return nullptr;
    // With a cached address no ID lookup is needed, but the class is still checked: asking for a
    // Transform through a GameObject's wrapper gives null. ClassID_Object accepts any object.
    if (Object* cached = GetCachedPtrFromManagedWrapper(wrapper))
        return classID == ClassID_Object || Object::IsDerivedFromClassID(cached->GetClassID(), classID) ? cached : nullptr;
    // Without a cached address the wrapper may still name an object by ID, so the lookup goes
    // through the instance ID.
    return CastInstanceIDToObject(GetInstanceIDFromManagedWrapper(wrapper), classID);
}

namespace
{
// Decides whether a managed reference stands for no object. A non-null wrapper counts as null when
// it has no cached address and its instance ID leads to no object, which is how a reference can
// equal null in scripts while the managed object still exists.
bool CountsAsNull(MonoObject* wrapper)
{
    if (wrapper == nullptr)
        return true;
    if (GetCachedPtrFromManagedWrapper(wrapper) != nullptr)
        return false;
    Object* object = CastInstanceIDToObject(GetInstanceIDFromManagedWrapper(wrapper));
    // A behaviour's managed object is its script instance: an unlinked one is not this behaviour's.
    return object == nullptr || object->GetClassID() == ClassID_MonoBehaviour;
}
} // namespace

bool CompareBaseObjects(MonoObject* a, MonoObject* b)
{
    const bool aNull = CountsAsNull(a);
    const bool bNull = CountsAsNull(b);
    // Two references that count as null are equal even if they are different wrappers; one null
    // and one live are not.
    if (aNull || bNull)
        return aNull && bNull;
    // Compares IDs and not wrapper addresses, so two wrappers naming the same object are equal.
    return GetInstanceIDFromManagedWrapper(a) == GetInstanceIDFromManagedWrapper(b);
}

int32_t GetClassIDFromScriptingClass(MonoClass* klass)
{
    // Climbs from the class to its bases until an engine class has a native ID. A script class
    // Enemy outside the KavraEngine namespace is passed over, and its base MonoBehaviour gives the
    // answer. An engine class without an ID of its own falls through to its parent, and -1 means
    // that none was found.
    for (MonoClass* current = klass; current != nullptr; current = mono_class_get_parent(current))
    {
        if (strcmp(mono_class_get_namespace(current), "KavraEngine") != 0)
            continue;
        const char* name = mono_class_get_name(current);
        // Script objects are stored natively as MonoBehaviour, so the name is swapped before the
        // ID lookup.
        if (strcmp(name, "ScriptableObject") == 0)
            name = "MonoBehaviour";
        const int32_t classID = Object::StringToClassID(name);
        if (classID != -1)
            return classID;
    }
    return -1;
}

MonoArray* CreateScriptingStringArray(const std::vector<std::string>& texts)
{
    CommonScriptingClasses* common = GetCommonScriptingClassesPtr();
    // Falls back to the runtime's own string class while the common classes are not available.
    MonoClass* stringClass = common != nullptr && common->string != nullptr ? common->string : mono_get_string_class();
    MonoArray* array = CreateScriptingArray(stringClass, (int32_t)texts.size());
    if (array == nullptr)
        return nullptr;
    for (size_t i = 0; i < texts.size(); ++i)
        SetScriptingArrayElement(array, (int32_t)i, reinterpret_cast<MonoObject*>(
                                                        CreateScriptingStringFromStdString(texts[i])));
    return array;
}

MonoObject* GetOrCreateScriptingObjectFromHandle(uint32_t* holder, MonoClass* klass)
{
    if (holder == nullptr)
        return nullptr;
    // Zero means that no managed object was made yet. A handle whose target is gone is freed and
    // reset first, so the holder does not keep a dead handle if the creation below fails.
    if (*holder != 0)
    {
        if (MonoObject* target = ScriptingGCHandleGetTarget(*holder))
            return target;
        ScriptingGCHandleFree(*holder);
        *holder = 0;
    }
    MonoObject* object = CreateScriptingObjectOfClass(klass);
    if (object == nullptr)
        return nullptr;
    *holder = ScriptingGCHandleNew(object);
    // The first field after the object header holds the record's address (a native pointer).
    *reinterpret_cast<uint32_t**>(reinterpret_cast<char*>(object) + sizeof(MonoObject)) = holder;
    // The object now carries the address of the holder, so the record must stay where it is for as
    // long as the object uses it.
    return object;
}

// --- Destroying ---

void ScriptDestroyObject(int32_t instanceID, float delay)
{
    if (!IsWorldPlaying())
    {
        ErrorString("Destroy may not be called from edit mode! Use DestroyImmediate instead.\nAlso think twice if you "
                    "really want to destroy something in edit mode. Since this will destroy objects permanently.");
        return;
    }
    if (GetQueuedMainThreadReleaseCount() != 0)
        DrainMainThreadReleases();
    if (instanceID == 0)
        return;
    // An ID that leads to no object is ignored without a message, so destroying the same object
    // twice is harmless to the caller.
    Object* object = Object::IDToPointer(instanceID);
    if (object == nullptr)
        return;
    // Behaviours stop at once only for a delay known to be due at once (a NaN is not); the delayed
    // calls settle what a delay that is no number or infinite means.
    if (delay <= 0.0f)
        DisableBehavioursForDestruction(*object);
    // The delay is passed on as given. With 0 or -1 the behaviours are already off by now; with
    // 2.5 they stay enabled until the delayed destruction takes over.
    DestroyObjectDelayed(object, delay);
}

void ScriptDestroyObjectImmediate(Object* object)
{
    if (object != nullptr)
        DestroyObjectHighLevel(object, false);
}

void UnloadAssetObject(Object* object)
{
    if (object != nullptr)
        UnloadObjectInternal(object);
}

Behaviour* CastToBehaviour(Object* object)
{
    if (object == nullptr || !Object::IsDerivedFromClassID(object->GetClassID(), ClassID_Behaviour))
        return nullptr;
    // The class ID test above makes this static cast valid, so callers can pass any object, or
    // null.
    return static_cast<Behaviour*>(object);
}

// --- Finding objects ---

MonoArray* FindAllObjectsOfType(MonoObject* type, int32_t mode)
{
    MonoClass* klass = ScriptingClassFromType(type, GetScriptClassCachePtr());
    if (klass == nullptr)
    {
        ErrorString("FindAllObjectsOfType: Invalid Type");
        return nullptr;
    }
    // Script classes share the native ID of MonoBehaviour, so a search for one of them first
    // gathers every behaviour and narrows the result by managed class further down.
    const int32_t classID = GetClassIDFromScriptingClass(klass);
    if (classID == -1)
    {
        ErrorStringFormat("FindAllObjectsOfType: The type has to be derived from KavraEngine.Object. Type is %s.",
                          mono_class_get_name(klass));
        return nullptr;
    }
    dynamic_array<int32_t> instanceIDs(kMemTempAlloc);
    Object::FindAllDerivedObjects(classID, &instanceIDs, true);

    // Objects, not managed references, are kept here: the wrappers are read again into the array.
    dynamic_array<Object*> retained(kMemTempAlloc);
    for (int32_t instanceID : instanceIDs)
    {
        Object* object = Object::IDToPointer(instanceID);
        if (object == nullptr)
            continue;
        // Mode 2 keeps objects flagged kDontSave; the other modes leave them out.
        if (mode != 2 && (object->GetHideFlags() & kDontSave) != 0)
            continue;
        // Mode 1 narrows the result to objects that are not persistent and, for game objects and
        // components, are active. Mode 0 would return an inactive game object that mode 1 skips.
        if (mode == 1)
        {
            if (object->IsPersistent())
                continue;
            const int32_t objectClass = object->GetClassID();
            if (Object::IsDerivedFromClassID(objectClass, ClassID_GameObject))
            {
                if (!static_cast<GameObject*>(object)->IsActive())
                    continue;
            }
            else if (Object::IsDerivedFromClassID(objectClass, ClassID_Component))
            {
                Component* component = static_cast<Component*>(object);
                // A script object is a MonoBehaviour by class ID but has no game object, and
                // IsGameObjectActive answers false for null. Without this exception mode 1 would
                // drop all of them.
                bool scriptable = false;
                if (objectClass == ClassID_MonoBehaviour)
                {
                    Object* script = GetMonoBehaviourScript(*component);
                    scriptable = script != nullptr &&
                                 Object::IsDerivedFromClassID(script->GetClassID(), ClassID_MonoScript) &&
                                 static_cast<MonoScript*>(script)->GetScriptType() == kScriptCacheIsScriptableObject;
                }
                if (!scriptable && !IsGameObjectActive(component->GetGameObjectPtr()))
                    continue;
            }
        }
        // Asked for before the object is retained, so that the fill loop at the end can read the
        // link directly. An object that cannot get a wrapper is left out and makes no gap in the
        // array.
        MonoObject* wrapper = GetOrCreateScriptingWrapper(object);
        if (wrapper == nullptr)
            continue;
        // For these kinds the native ID does not settle the managed type, so the wrapper's own
        // class is compared with the one asked for. A search for Enemy drops a wrapper of an
        // unrelated script class here.
        const int32_t objectClass = object->GetClassID();
        if ((Object::IsDerivedFromClassID(objectClass, ClassID_MonoBehaviour) ||
             Object::IsDerivedFromClassID(objectClass, ClassID_Cubemap)) &&
            !ScriptingClassIsSubclassOf(mono_object_get_class(wrapper), klass))
            continue;
        retained.push_back(object);
    }

    // The array is typed with the class asked for and sized after filtering, so an empty search
    // returns an array of length 0 and not null.
    MonoArray* array = CreateScriptingArray(klass, (int32_t)retained.size());
    if (array == nullptr)
        return nullptr;
    for (size_t i = 0; i < retained.size(); ++i)
        SetScriptingArrayElement(array, (int32_t)i, static_cast<MonoObject*>(retained[i]->GetCachedScriptingObject()));
    return array;
}

// --- Script objects without a game object ---

MonoScript* FindScriptableObjectScript(MonoClass* klass)
{
    // An empty name stands in for a null class, so the error below still has text to format.
    const char* name = klass != nullptr ? mono_class_get_name(klass) : "";
    MonoManager* manager = GetMonoManagerPtr();
    MonoScript* script = manager != nullptr && klass != nullptr ? manager->FindScriptForClass(klass) : nullptr;
    if (script == nullptr)
    {
        ErrorStringFormat(kNoScriptText, name);
        return nullptr;
    }
    // Tested before the compiled class, so a script of the wrong kind is reported as such even if
    // its class is not loaded either.
    if (script->GetScriptType() != kScriptCacheIsScriptableObject)
    {
        ErrorStringFormat(kNotScriptableText, name);
        return nullptr;
    }
    // The script is known by name and kind, but there is no managed class to make an instance of.
    if (script->GetClass() == nullptr)
    {
        ErrorStringFormat(kNotCompiledText, name);
        return nullptr;
    }
    return script;
}

MonoObject* CreateScriptableObjectByName(const std::string& name)
{
    MonoManager* manager = GetMonoManagerPtr();
    // Finds the script by name instead of by class, then applies the same three tests in the same
    // order as FindScriptableObjectScript.
    MonoScript* script = manager != nullptr ? manager->FindScriptByName(name.c_str()) : nullptr;
    if (script == nullptr)
    {
        ErrorStringFormat(kNoScriptText, name.c_str());
        return nullptr;
    }
    if (script->GetScriptType() != kScriptCacheIsScriptableObject)
    {
        ErrorStringFormat(kNotScriptableText, name.c_str());
        return nullptr;
    }
    if (script->GetClass() == nullptr)
    {
        ErrorStringFormat(kNotCompiledText, name.c_str());
        return nullptr;
    }
    return CreateScriptableObjectForScript(*script, nullptr);
}

MonoObject* CreateScriptableObjectFromType(MonoObject* type)
{
    MonoClass* klass = ScriptingClassFromType(type, GetScriptClassCachePtr());
    // An invalid type gives null without a message here; the script lookup below logs its own
    // failures.
    if (klass == nullptr)
        return nullptr;
    MonoScript* script = FindScriptableObjectScript(klass);
    if (script == nullptr)
        return nullptr;
    return CreateScriptableObjectForScript(*script, nullptr);
}

void CreateScriptableObjectForInstance(MonoObject* instance)
{
    // A non-zero instance ID means the instance already belongs to a native object, so there is
    // nothing to make and no warning is due.
    if (instance == nullptr || GetInstanceIDFromManagedWrapper(instance) != 0)
        return;
    MonoClass* klass = mono_object_get_class(instance);
    const char* nameSpace = mono_class_get_namespace(klass);
    const char* name = mono_class_get_name(klass);
    // For class Settings in namespace Game the text begins with Game.Settings and ends with "new
    // Settings". Without a namespace the dot is left out as well.
    LogMessageFormat(__FILE__, __LINE__, LogMode::Warning, 0,
                     "%s%s%s must be instantiated using the ScriptableObject.CreateInstance method instead of new %s.",
                     nameSpace, nameSpace[0] != '\0' ? "." : "", name, name);
    // The warning does not stop the creation: the instance the script made is handed to the
    // factory, so the existing managed object is used. If the lookup fails, its error is logged
    // and the instance stays without a native object.
    if (MonoScript* script = FindScriptableObjectScript(klass))
        CreateScriptableObjectForScript(*script, instance);
}

// Replaces the current factory; passing null makes later creations fail with an error again.
void SetScriptableObjectFactory(ScriptableObjectFactory* factory)
{
    s_ScriptableObjectFactory = factory;
}

ScriptableObjectFactory* GetScriptableObjectFactory()
{
    return s_ScriptableObjectFactory;
}
