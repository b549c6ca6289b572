// GetComponent and GetComponents for a managed type.
#include <mono/metadata/object.h>

#include "Runtime/Foundation/DynamicArray.h"
#include "Runtime/Mono/MainThreadReleaseQueue.h"
#include "Runtime/Mono/ManagedWrapper.h"
#include "Runtime/Mono/MonoBehaviour.h"
#include "Runtime/Mono/MonoManager.h"
#include "Runtime/Mono/MonoScript.h"
#include "Runtime/Mono/ScriptBindingSelf.h"
#include "Runtime/Mono/ScriptRuntimeAccess.h"
#include "Runtime/Mono/ScriptRuntimeManager.h"
#include "Runtime/Mono/ScriptingUtility.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Objects/ManagedObjectHost.h"
#include "Runtime/Objects/Transform.h"

namespace
{
// What a search looks for: an engine class ID, or (classID -1) script behaviours of the class.
typedef ScriptRuntimeManager::ComponentQuery ComponentQuery;

ComponentQuery MakeQuery(MonoClass* klass)
{
    MonoManager* manager = GetMonoManagerPtr();
    const int32_t classID = manager != nullptr && klass != nullptr ? manager->GetClassIDForClass(klass) : -1;
    return ComponentQuery{klass, classID};
}

// The last search of this thread: a loop asking for one type skips the manager's table. Keyed by
// the type object itself: runtime type objects are pinned and live as long as their domain, and a
// domain's end clears the manager's searches, which moves the generation on. Other type objects
// (which the collector may move) are never remembered.
struct LastComponentQuery
{
    MonoObject* typeObject = nullptr;
    uint32_t generation = 0;
    ComponentQuery query{nullptr, -1};
};
thread_local LastComponentQuery t_LastQuery;

__attribute__((noinline)) ComponentQuery QueryForTypeFromManager(MonoObject* type, uint32_t generation)
{
    MonoType* key = TypeOfTypeObject(reinterpret_cast<MonoReflectionType*>(type));
    LastComponentQuery& last = t_LastQuery;
    MonoManager* manager = GetMonoManagerPtr();
    if (manager == nullptr)
        return MakeQuery(ScriptingClassFromType(type, GetScriptClassCachePtr()));
    const ComponentQuery query = manager->GetComponentQuery(key);
    MonoClass* const runtimeType = __atomic_load_n(&gRuntimeTypeClass, __ATOMIC_RELAXED);
    const bool pinned = key != nullptr && runtimeType != nullptr && **reinterpret_cast<MonoClass***>(type) == runtimeType;
    last.typeObject = pinned ? type : nullptr;
    last.generation = generation;
    last.query = query;
    return query;
}

// The search for a (non-null) type object, from the manager's per-type queries; the thread's last
// one inline.
__attribute__((always_inline)) inline ComponentQuery QueryForType(MonoObject* type)
{
    const uint32_t generation = ScriptRuntimeManager::GetComponentQueryGeneration();
    const LastComponentQuery& last = t_LastQuery;
    if (last.typeObject == type && last.generation == generation)
        return last.query;
    return QueryForTypeFromManager(type, generation);
}

__attribute__((always_inline)) inline bool MatchesClassID(int32_t componentClassID, int32_t searchedClassID)
{
    if (componentClassID == searchedClassID)
        return true;
    // Nothing derives from these: equality is the whole test.
    if (searchedClassID == ClassID_Transform || searchedClassID == ClassID_Camera ||
        searchedClassID == ClassID_Animation)
        return false;
    return Object::IsDerivedFromClassID(componentClassID, searchedClassID);
}

// The component at index when it matches, else null.
Component* MatchAt(GameObject& gameObject, int32_t index, const ComponentQuery& query)
{
    const int32_t componentClassID = gameObject.GetComponentClassIDAtIndex(index);
    if (query.classID != -1)
        return MatchesClassID(componentClassID, query.classID) ? gameObject.GetComponentPtrAtIndex(index) : nullptr;
    if (componentClassID != ClassID_MonoBehaviour)
        return nullptr;
    Component* behaviour = gameObject.GetComponentPtrAtIndex(index);
    if (behaviour == nullptr)
        return nullptr;
    // The behaviour's script's class, as the object host answers it, without its two virtual calls.
    MonoBehaviour* scripted = dynamic_cast<MonoBehaviour*>(behaviour);
    MonoScript* script = scripted != nullptr ? scripted->GetScript() : nullptr;
    MonoClass* scriptClass = script != nullptr ? script->GetClass() : nullptr;
    return scriptClass != nullptr && ScriptingClassIsSubclassOf(scriptClass, query.klass) ? behaviour : nullptr;
}

Component* FindFirst(GameObject& gameObject, const ComponentQuery& query)
{
    for (int32_t i = 0; i < gameObject.GetComponentCount(); ++i)
    {
        if (Component* match = MatchAt(gameObject, i, query))
            return match;
    }
    return nullptr;
}

// The engine-class search straight over the component pairs (the script-class test stays out of
// the loop).
__attribute__((always_inline)) inline Component* FindFirstOfClassID(GameObject& gameObject, int32_t classID)
{
    for (ComponentPair& pair : gameObject.GetComponentContainerInternal())
    {
        if (MatchesClassID(pair.classID, classID))
            return pair.component.Get();
    }
    return nullptr;
}

void AddToList(dynamic_array<Component*>& list, Component* component)
{
    if (list.capacity() == 0)
        list.reserve(10);
    list.push_back(component);
}

void Collect(GameObject& gameObject, const ComponentQuery& query, bool recursive, bool includeInactive,
             dynamic_array<Component*>& list)
{
    if (includeInactive || gameObject.IsActive())
    {
        for (int32_t i = 0; i < gameObject.GetComponentCount(); ++i)
        {
            if (Component* match = MatchAt(gameObject, i, query))
                AddToList(list, match);
        }
    }
    if (!recursive)
        return;
    Transform* transform = static_cast<Transform*>(gameObject.QueryComponentExactType(ClassID_Transform));
    if (transform == nullptr)
        return;
    for (int32_t i = 0; i < transform->GetChildrenCount(); ++i)
    {
        Transform* child = transform->GetChildPtr(i);
        GameObject* childObject = child != nullptr ? child->GetGameObjectPtr() : nullptr;
        if (childObject != nullptr)
            Collect(*childObject, query, true, includeInactive, list);
    }
}

MonoObject* WrapperOf(Component* component)
{
    if (component == nullptr)
        return nullptr;
    // The hot case, a linked wrapper with no queued releases, without the host's indirection.
    if (GetQueuedMainThreadReleaseCount() == 0)
    {
        if (ScriptingObjectPtr linked = component->GetCachedScriptingObject())
            return static_cast<MonoObject*>(linked);
    }
    return GetOrCreateScriptingWrapper(component);
}
} // namespace

namespace
{
__attribute__((noinline)) MonoObject* ScriptComponentOfScriptClass(GameObject& gameObject, const ComponentQuery& query)
{
    // A script match was tested on its class already.
    return WrapperOf(FindFirst(gameObject, query));
}

__attribute__((noinline)) MonoObject* WrapperOfSearchedClass(Component* component, MonoClass* klass)
{
    MonoObject* wrapper = GetQueuedMainThreadReleaseCount() == 0
                              ? static_cast<MonoObject*>(component->GetCachedScriptingObject())
                              : nullptr;
    if (wrapper == nullptr)
        wrapper = GetOrCreateScriptingWrapper(component);
    if (wrapper == nullptr)
        return nullptr;
    MonoClass* wrapperClass = **reinterpret_cast<MonoClass***>(wrapper);
    return wrapperClass == klass || ScriptingClassIsSubclassOf(wrapperClass, klass) ? wrapper : nullptr;
}

__attribute__((always_inline)) inline MonoObject* GetComponentInline(GameObject& gameObject, MonoObject* type)
{
    if (type == nullptr)
        RaiseArgumentException("Type can not be null.");
    const ComponentQuery query = QueryForType(type);
    if (query.klass == nullptr)
        return nullptr;
    if (query.classID == -1)
        return ScriptComponentOfScriptClass(gameObject, query);
    Component* component = FindFirstOfClassID(gameObject, query.classID);
    if (component == nullptr)
        return nullptr;
    // The hot case, a linked wrapper of the searched class itself with no queued releases, without
    // the host's indirection.
    if (GetQueuedMainThreadReleaseCount() == 0)
    {
        MonoObject* linked = static_cast<MonoObject*>(component->GetCachedScriptingObject());
        if (linked != nullptr && **reinterpret_cast<MonoClass***>(linked) == query.klass)
            return linked;
    }
    // GetComponent<T> casts without a test: an engine component whose wrapper is not of the searched
    // class (its own class has no managed counterpart of that kind) is not handed out.
    return WrapperOfSearchedClass(component, query.klass);
}
} // namespace

MonoObject* ScriptGetComponent(GameObject& gameObject, MonoObject* type)
{
    return GetComponentInline(gameObject, type);
}

MonoObject* ScriptGameObjectGetComponent(MonoObject* self, MonoObject* type)
{
    // A game object's wrapper names a game object or nothing: the class test of the general self
    // look-up is the rare path.
    Object* cached = GetCachedPtrFromManagedWrapper(self);
    GameObject* gameObject = cached != nullptr && cached->GetClassID() == ClassID_GameObject
                                 ? static_cast<GameObject*>(cached)
                                 : ResolveScriptSelf<GameObject>(self);
    return GetComponentInline(*gameObject, type);
}

// Out of line: the rare path of the component search below, and the self of Component's and
// GameObject's other searches.
__attribute__((noinline)) GameObject& ResolveSearchedGameObject(MonoObject* self)
{
    Object* object = ResolveScriptSelf<Object>(self);
    if (object->GetClassID() == ClassID_GameObject)
        return *static_cast<GameObject*>(object);
    GameObject* gameObject = static_cast<Component*>(object)->GetGameObjectPtr();
    if (gameObject == nullptr)
        RaiseKavraExceptionMessage("The component is not attached to any game object!");
    return *gameObject;
}

MonoObject* ScriptComponentGetComponent(MonoObject* self, MonoObject* type)
{
    // The hot case, a live component whose game object link is resolved, read in place.
    Object* cached = GetCachedPtrFromManagedWrapper(self);
    GameObject* gameObject = nullptr;
    if (cached != nullptr && cached->GetClassID() != ClassID_GameObject)
    {
        const uintptr_t link = static_cast<Component*>(cached)->GetGameObjectLink().GetRawWord();
        if ((link & 1u) == 0)
            gameObject = reinterpret_cast<GameObject*>(link);
    }
    // The rare shapes: no cached object (gone: raises), a game object, a link not resolved yet, no
    // game object (raises).
    if (gameObject == nullptr)
        gameObject = &ResolveSearchedGameObject(self);
    return GetComponentInline(*gameObject, type);
}

MonoObject* ScriptGetComponentOfClass(GameObject& gameObject, MonoClass* klass)
{
    if (klass == nullptr)
        return nullptr;
    return WrapperOf(FindFirst(gameObject, MakeQuery(klass)));
}

MonoArray* ScriptGetComponents(GameObject& gameObject, MonoObject* type, bool typed, bool recursive,
                               bool includeInactive)
{
    const ComponentQuery query = type != nullptr ? QueryForType(type) : ComponentQuery{nullptr, -1};
    MonoClass* klass = query.klass;
    dynamic_array<Component*> list(kMemTempAlloc);
    if (klass != nullptr)
        Collect(gameObject, query, recursive, includeInactive, list);

    // Without a resolvable class a typed search has no element class: an empty array of Component.
    MonoManager* manager = GetMonoManagerPtr();
    MonoClass* elementClass = typed && klass != nullptr ? klass : nullptr;
    if (elementClass == nullptr && manager != nullptr)
        elementClass = manager->GetScriptingClassForClassID(ClassID_Component);
    if (elementClass == nullptr)
        return nullptr;
    MonoArray* array = CreateScriptingArray(elementClass, (int32_t)list.size());
    if (array == nullptr)
        return nullptr;
    for (size_t i = 0; i < list.size(); ++i)
        SetScriptingArrayElement(array, (int32_t)i, WrapperOf(list[i]));
    return array;
}
