// KavraEngine.Component and KavraEngine.GameObject: the calls script components need to reach their
// game object, its transform, components, tag, layer and activation, to make game objects and add
// components, to find game objects by tag and path, and to send messages by name.
#include "Runtime/Mono/GameObjectBindings.h"

#include <cstring>

#include <mono/metadata/object.h>
#include <mono/utils/mono-publib.h>

#include "Runtime/Foundation/LogAssert.h"
#include "Runtime/Mono/InternalCallRegistration.h"
#include "Runtime/Mono/ManagedWrapper.h"
#include "Runtime/Mono/MonoManager.h"
#include "Runtime/Mono/MonoScript.h"
#include "Runtime/Mono/ScriptBindingSelf.h"
#include "Runtime/Mono/ScriptMessages.h"
#include "Runtime/Mono/ScriptRuntimeManager.h"
#include "Runtime/Mono/ScriptingUtility.h"
#include "Runtime/Objects/ActiveGameObjectLists.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Objects/GameObjectQueries.h"
#include "Runtime/Objects/GameObjectUtilityScripting.h"
#include "Runtime/Objects/TagManager.h"
#include "Runtime/Objects/Transform.h"

namespace
{
// Null until SetScriptCreatePrimitiveFunction installs one, so GameObject_CreatePrimitive tests it
// on each call. It is a plain pointer without a lock.
ScriptCreatePrimitiveFunction* s_CreatePrimitive = nullptr;

// The component's game object; a component without one raises the engine's exception.
GameObject& ResolveComponentGameObject(MonoObject* self)
{
    // Two failures are kept apart here: ResolveScriptSelf deals with a self that has no native
    // component, the test below with a live component that has no game object.
    GameObject* gameObject = ResolveScriptSelf<Component>(self)->GetGameObjectPtr();
    if (gameObject == nullptr)
        RaiseKavraExceptionMessage("The component is not attached to any game object!");
    // Reached with a null pointer only if the raise above returned; the dereference relies on the
    // raise leaving this function.
    return *gameObject;
}

// The counterpart of ResolveComponentGameObject for calls made on the game object itself. The
// result is dereferenced unchecked, so ResolveScriptSelf must not come back with null.
GameObject& ResolveGameObjectSelf(MonoObject* self)
{
    return *ResolveScriptSelf<GameObject>(self);
}

// Turns a tag name into the number that game objects store. The setters, comparisons and searches
// by tag all go through here, so they treat a given name alike.
int32_t ScriptTag(MonoString* name)
{
    return ScriptingStringToTag(reinterpret_cast<ScriptingStringPtr>(name));
}

// The shared signature of the upward, plain and broadcast senders. It lets SendByName do the
// string conversion and its clean-up in one place; the bool result is dropped there.
typedef bool ScriptMessageFunction(GameObject& gameObject, const char* methodName, MonoObject* value);

// The receiver options of the script API are not used.
void SendByName(GameObject& gameObject, MonoString* methodName, MonoObject* value, ScriptMessageFunction* send)
{
    // Mono returns a heap copy that the caller must free, and null for a null string; in that case
    // no message is sent.
    char* name = mono_string_to_utf8(methodName);
    if (name != nullptr)
        send(gameObject, name, value);
    // The copy lives only until the send returns, so a receiver of methodName must not keep the
    // pointer.
    mono_free(name);
}

// Engine class name first (a component class: the first derived component), else the script whose
// declared class has that name: the first script behaviour of that class or a derived one.
MonoObject* ScriptGetComponentByName(GameObject& gameObject, const char* name)
{
    // -1 means that no engine class has this name. A known class that is not a component also
    // falls through to the script search.
    const int32_t classID = Object::StringToClassID(name);
    // A component class name settles the search here, even when the game object has no such
    // component: a script of the same name is then not looked at.
    if (classID != -1 && Object::IsDerivedFromClassID(classID, ClassID_Component))
        return GetOrCreateScriptingWrapper(gameObject.QueryComponent(classID));

    MonoManager* manager = GetMonoManagerPtr();
    MonoScript* script = manager != nullptr ? manager->FindScriptByName(name) : nullptr;
    MonoClass* klass = script != nullptr ? script->GetClass() : nullptr;
    // One test covers three cases: no manager, no script of that name, and a script whose class
    // could not be had.
    if (klass == nullptr)
        return nullptr;
    // Components are tried in their order on the game object, so of several matching behaviours
    // the one with the lowest index is returned.
    for (int32_t i = 0, count = gameObject.GetComponentCount(); i < count; ++i)
    {
        Component* component = gameObject.GetComponentPtrAtIndex(i);
        // Empty slots and engine components are passed over, which leaves only behaviours for the
        // class test below.
        if (component == nullptr || !Object::IsDerivedFromClassID(component->GetClassID(), ClassID_MonoBehaviour))
            continue;
        // Only an instance that already exists counts: a behaviour without one is skipped, and
        // none is created for it by this search.
        MonoObject* instance = static_cast<MonoObject*>(component->GetCachedScriptingObject());
        if (instance != nullptr && ScriptingClassIsSubclassOf(GetScriptingObjectClass(instance), klass))
            return instance;
    }
    return nullptr;
}

// A leading "/" is skipped; each active game object, tagged ones first, is tried as the first name
// of the path, the rest of the path naming children below it.
Transform* FindActiveTransformByPath(const char* path)
{
    // Just one slash is dropped. "/Root" is searched as "Root", but "//Root" becomes "/Root",
    // whose first name has length 0 and so matches only a game object with an empty name.
    if (path[0] == '/')
        ++path;
    if (path[0] == '\0')
        return nullptr;
    // Splits off the first name without copying: for "Root/Arm/Hand", firstLength is 4 and rest
    // points at "Arm/Hand" inside the caller's buffer. Without a slash the whole path is the first
    // name.
    const char* slash = strchr(path, '/');
    const size_t firstLength = slash != nullptr ? (size_t)(slash - path) : strlen(path);
    const char* rest = slash != nullptr ? slash + 1 : "";

    ActiveGameObjectLists* lists = GetActiveGameObjectLists();
    if (lists == nullptr)
        return nullptr;
    // Both lists are circular and the head is only a marker: the walk stops on coming back to it,
    // and its owner is never read. An empty list has its head as its own next node.
    for (GameObjectListNode* head : {&lists->tagged, &lists->untagged})
    {
        for (GameObjectListNode* node = head->next; node != head; node = node->next)
        {
            GameObject* gameObject = node->owner;
            const char* name = gameObject->GetName();
            // The prefix test alone would let "Rooted" pass for "Root", so the character after the
            // prefix must end the name: here name[4] is 'e' and the object is skipped. A shorter
            // name such as "Ro" already differs at its terminator, so name[firstLength] is not
            // read beyond the end.
            if (strncmp(name, path, firstLength) != 0 || name[firstLength] != '\0')
                continue;
            Transform* transform = static_cast<Transform*>(gameObject->QueryComponentExactType(ClassID_Transform));
            if (transform == nullptr)
                continue;
            // A right first name with the wrong children does not end the search. With two active
            // objects called "Root", of which only the second has an "Arm", "Root/Arm" is still
            // found.
            if (Transform* found = transform->FindChildByPath(rest))
                return found;
        }
    }
    return nullptr;
}

// --- Component searches: Component's and GameObject's calls are the same functions (GetComponent
// has one of its own for each, in ScriptComponentSearch.cpp) ---

// Properties: the exact class or the first derived component.
template<int32_t ClassID, bool Exact>
MonoObject* Search_get_Property(MonoObject* self)
{
    // Each instantiation is a function of its own with class and exactness built in, because a
    // property getter called from managed code passes nothing but self.
    GameObject& gameObject = ResolveSearchedGameObject(self);
    return GetOrCreateScriptingWrapper(Exact ? gameObject.QueryComponentExactType(ClassID) : gameObject.QueryComponent(ClassID));
}

// The three flags arrive as integers in which any nonzero value means true, hence the comparisons
// with 0 before they become bool.
MonoArray* Search_GetComponentsInternal(MonoObject* self, MonoObject* type, mono_bool typed, mono_bool recursive,
                                        mono_bool includeInactive)
{
    return ScriptGetComponents(ResolveSearchedGameObject(self), type, typed != 0, recursive != 0,
                               includeInactive != 0);
}

// Component's two searches of its game object: plain Component[] or an array of the searched type.
MonoArray* Search_GetComponents(MonoObject* self, MonoObject* type)
{
    // The flags are, in order, typed, recursive and includeInactive: an untyped result, this game
    // object alone, and inactive components included.
    return ScriptGetComponents(ResolveSearchedGameObject(self), type, false, false, true);
}

MonoArray* Search_GetComponentsWithCorrectReturnType(MonoObject* self, MonoObject* type)
{
    // Differs from Search_GetComponents only in typed, which is true here, so that the script can
    // cast the array to the type it asked for.
    return ScriptGetComponents(ResolveSearchedGameObject(self), type, true, false, true);
}

// The property list shared by both binding tables: name, class ID, and whether the class must
// match exactly. Each table expands it with its own entry macro, so a row added here is registered
// for Component and GameObject alike, and both managed classes need the property. False lets a
// derived class answer, as get_collider needs for its concrete collider types.
#define KAVRA_COMPONENT_PROPERTIES(X)                                                                              \
    X("get_rigidbody", 54, false)                                                                                   \
    X("get_rigidbody2D", 50, false)                                                                                 \
    X("get_camera", 20, true)                                                                                       \
    X("get_light", 108, true)                                                                                       \
    X("get_animation", 111, true)                                                                                   \
    X("get_constantForce", 75, false)                                                                               \
    X("get_renderer", 25, false)                                                                                    \
    X("get_audio", 82, false)                                                                                       \
    X("get_guiText", 132, false)                                                                                    \
    X("get_networkView", 148, false)                                                                                \
    X("get_guiElement", 133, false)                                                                                 \
    X("get_guiTexture", 131, false)                                                                                 \
    X("get_collider", 56, false)                                                                                    \
    X("get_collider2D", 53, false)                                                                                  \
    X("get_hingeJoint", 59, false)                                                                                  \
    X("get_particleEmitter", 88, false)                                                                             \
    X("get_particleSystem", 198, false)

// --- Component ---

MonoObject* Component_InternalGetGameObject(MonoObject* self)
{
    // Unlike the calls that use ResolveComponentGameObject, this one does not raise for a detached
    // component: the null pointer goes on to the wrapper function.
    return GetOrCreateScriptingWrapper(ResolveScriptSelf<Component>(self)->GetGameObjectPtr());
}

// No exception for a component without a game object.
mono_bool Component_get_active(MonoObject* self)
{
    GameObject* gameObject = ResolveScriptSelf<Component>(self)->GetGameObjectPtr();
    // The conditional applies to the whole && expression, so a detached component reads as
    // inactive.
    return gameObject != nullptr && gameObject->IsActive() ? 1 : 0;
}

void Component_set_active(MonoObject* self, mono_bool value)
{
    // The setter is stricter than the getter: a component without a game object raises here, since
    // there is nothing to switch.
    ResolveComponentGameObject(self).SetActive(value != 0);
}

// Shared by both get_tag calls. Game objects store only a number, so the name is looked up on each
// read.
MonoString* TagNameOf(GameObject& gameObject)
{
    const std::string& name = TagToName((int32_t)gameObject.GetTag());
    // An empty name marks a number that the tag table does not define. Scripts get an exception
    // then instead of an empty string.
    if (name.empty())
        RaiseKavraExceptionMessage("GameObject has undefined tag!");
    // The length is passed along, so the bytes are not scanned for a terminator.
    return CreateScriptingStringFromBytes(name.data(), (int32_t)name.size());
}

MonoString* Component_get_tag(MonoObject* self)
{
    return TagNameOf(ResolveComponentGameObject(self));
}

void Component_set_tag(MonoObject* self, MonoString* tagName)
{
    // The name is converted before self is resolved, so the game object is not touched until there
    // is a tag number to give it.
    const int32_t tag = ScriptTag(tagName);
    ResolveComponentGameObject(self).SetTag((uint32_t)tag);
}

// Compares tag numbers, not strings, so no managed string is made for the object's own tag as a
// comparison through get_tag would do.
mono_bool Component_CompareTag(MonoObject* self, MonoString* tagName)
{
    const int32_t tag = ScriptTag(tagName);
    return ResolveComponentGameObject(self).GetTag() == (uint32_t)tag ? 1 : 0;
}

// The unnamed last parameter holds the receiver options. It has to stay in the signature because
// the managed caller passes it.
void Component_SendMessageUpwards(MonoObject* self, MonoString* methodName, MonoObject* value, int32_t)
{
    SendByName(ResolveComponentGameObject(self), methodName, value, &SendScriptMessageUpwards);
}

void Component_SendMessage(MonoObject* self, MonoString* methodName, MonoObject* value, int32_t)
{
    SendByName(ResolveComponentGameObject(self), methodName, value, &SendScriptMessage);
}

void Component_BroadcastMessage(MonoObject* self, MonoString* methodName, MonoObject* value, int32_t)
{
    SendByName(ResolveComponentGameObject(self), methodName, value, &BroadcastScriptMessage);
}

// The adjacent literals join into one name, such as "KavraEngine.Component::get_light". The comma
// is part of the macro, which is why the list is expanded in the table without one after it.
#define KAVRA_COMPONENT_PROPERTY_ENTRY(name, classID, exact)                                                       \
    {"KavraEngine.Component::" name, (const void*)&Search_get_Property<classID, exact>},

// Names and signatures must agree with the managed Component class; the pointer casts keep the
// compiler from checking either. The transform has its own row because its call is named
// differently in the two classes.
const InternalCallEntry kComponentBindings[] = {
    {"KavraEngine.Component::InternalGetTransform", (const void*)&Search_get_Property<ClassID_Transform, true>},
    KAVRA_COMPONENT_PROPERTIES(KAVRA_COMPONENT_PROPERTY_ENTRY)
    {"KavraEngine.Component::InternalGetGameObject", (const void*)&Component_InternalGetGameObject},
    {"KavraEngine.Component::GetComponent", (const void*)&ScriptComponentGetComponent},
    {"KavraEngine.Component::GetComponents", (const void*)&Search_GetComponents},
    {"KavraEngine.Component::GetComponentsWithCorrectReturnType", (const void*)&Search_GetComponentsWithCorrectReturnType},
    {"KavraEngine.Component::get_active", (const void*)&Component_get_active},
    {"KavraEngine.Component::set_active", (const void*)&Component_set_active},
    {"KavraEngine.Component::get_tag", (const void*)&Component_get_tag},
    {"KavraEngine.Component::set_tag", (const void*)&Component_set_tag},
    {"KavraEngine.Component::CompareTag", (const void*)&Component_CompareTag},
    {"KavraEngine.Component::SendMessageUpwards", (const void*)&Component_SendMessageUpwards},
    {"KavraEngine.Component::SendMessage", (const void*)&Component_SendMessage},
    {"KavraEngine.Component::BroadcastMessage", (const void*)&Component_BroadcastMessage},
};

// --- GameObject ---

MonoObject* GameObject_CreatePrimitive(int32_t type)
{
    // A player that installed no function gets an error entry in the log and a null result, not an
    // exception.
    if (s_CreatePrimitive == nullptr)
    {
        ErrorString("GameObject.CreatePrimitive is not available in this player");
        return nullptr;
    }
    return GetOrCreateScriptingWrapper(s_CreatePrimitive(type));
}

MonoObject* GameObject_GetComponentByName(MonoObject* self, MonoString* type)
{
    // The name is converted first and kept in a plain buffer: resolving self may raise.
    char* name = mono_string_to_utf8(type);
    // This lookup can give null where ResolveScriptSelf is relied on not to, which lets the
    // exception wait until the name has been freed.
    GameObject* gameObject = ResolveScriptObject<GameObject>(self);
    MonoObject* result = nullptr;
    if (gameObject != nullptr)
        result = ScriptGetComponentByName(*gameObject, name != nullptr ? name : "");
    // Must come before the raise: control does not return here afterwards, and the buffer would
    // leak.
    mono_free(name);
    if (gameObject == nullptr)
        RaiseNullException();
    return result;
}

mono_bool GameObject_get_isStatic(MonoObject* self)
{
    return ResolveGameObjectSelf(self).IsStatic() ? 1 : 0;
}

void GameObject_set_isStatic(MonoObject* self, mono_bool value)
{
    ResolveGameObjectSelf(self).SetIsStatic(value != 0);
}

mono_bool GameObject_get_isStaticBatchable(MonoObject* self)
{
    return ResolveGameObjectSelf(self).IsStaticBatchable() ? 1 : 0;
}

int32_t GameObject_get_layer(MonoObject* self)
{
    return (int32_t)ResolveGameObjectSelf(self).GetLayer();
}

// GameObject::SetLayer refuses (and logs) a layer outside 0..31: the layer is a shift count later.
void GameObject_set_layer(MonoObject* self, int32_t layer)
{
    ResolveGameObjectSelf(self).SetLayer(layer);
}

// The object's own flag, without regard to its parents; GameObject_get_activeInHierarchy reads the
// effective state.
mono_bool GameObject_get_activeSelf(MonoObject* self)
{
    return ResolveGameObjectSelf(self).IsSelfActive() ? 1 : 0;
}

// Also registered as the older get_active, while set_active goes to SetActive. A script that sets
// active to true can therefore still read false, for instance below an inactive parent.
mono_bool GameObject_get_activeInHierarchy(MonoObject* self)
{
    return ResolveGameObjectSelf(self).IsActive() ? 1 : 0;
}

void GameObject_SetActive(MonoObject* self, mono_bool value)
{
    ResolveGameObjectSelf(self).SetActive(value != 0);
}

// Takes the same value as SetActive but hands it to the recursive setter, which is not limited to
// this object's own flag.
void GameObject_SetActiveRecursively(MonoObject* self, mono_bool value)
{
    ResolveGameObjectSelf(self).SetActiveRecursively(value != 0);
}

MonoString* GameObject_get_tag(MonoObject* self)
{
    return TagNameOf(ResolveGameObjectSelf(self));
}

void GameObject_set_tag(MonoObject* self, MonoString* tagName)
{
    // Same order as in Component_set_tag: first the tag number, then the object.
    const int32_t tag = ScriptTag(tagName);
    ResolveGameObjectSelf(self).SetTag((uint32_t)tag);
}

mono_bool GameObject_CompareTag(MonoObject* self, MonoString* tagName)
{
    const int32_t tag = ScriptTag(tagName);
    return ResolveGameObjectSelf(self).GetTag() == (uint32_t)tag ? 1 : 0;
}

// Gives one object; GameObject_FindGameObjectsWithTag collects them all.
MonoObject* GameObject_FindGameObjectWithTag(MonoString* tagName)
{
    return GetOrCreateScriptingWrapper(FindGameObjectWithTag((uint32_t)ScriptTag(tagName)));
}

// One list for the process, emptied on every call (main thread only).
dynamic_array<GameObject*>& FoundWithTag()
{
    // Made on the first call and deliberately not deleted, so no destructor runs for it at process
    // exit. The caller gets a reference to the shared list: a nested use would overwrite results
    // still being read.
    static dynamic_array<GameObject*>* s_Found = new dynamic_array<GameObject*>();
    return *s_Found;
}

MonoArray* GameObject_FindGameObjectsWithTag(MonoString* tagName)
{
    const int32_t tag = ScriptTag(tagName);
    dynamic_array<GameObject*>& found = FoundWithTag();
    found.clear();
    FindGameObjectsWithTag((uint32_t)tag, found);
    MonoManager* manager = GetMonoManagerPtr();
    MonoClass* klass = manager != nullptr ? manager->GetScriptingClassForClassID(ClassID_GameObject) : nullptr;
    // A null array means that the managed GameObject class is unavailable. When merely no object
    // has the tag, the script gets an array of length 0.
    if (klass == nullptr)
        return nullptr;
    MonoArray* result = CreateScriptingArray(klass, (int32_t)found.size());
    // The array was sized from the list, so the list must not change during this loop; elements
    // keep the order in which the search found them.
    for (int32_t i = 0; i < (int32_t)found.size(); ++i)
        SetScriptingArrayElement(result, i, GetOrCreateScriptingWrapper(found[i]));
    return result;
}

void GameObject_SendMessageUpwards(MonoObject* self, MonoString* methodName, MonoObject* value, int32_t)
{
    SendByName(ResolveGameObjectSelf(self), methodName, value, &SendScriptMessageUpwards);
}

void GameObject_SendMessage(MonoObject* self, MonoString* methodName, MonoObject* value, int32_t)
{
    SendByName(ResolveGameObjectSelf(self), methodName, value, &SendScriptMessage);
}

void GameObject_BroadcastMessage(MonoObject* self, MonoString* methodName, MonoObject* value, int32_t)
{
    SendByName(ResolveGameObjectSelf(self), methodName, value, &BroadcastScriptMessage);
}

// The component is awake (and may have been destroyed by its own Awake) before its wrapper is
// asked for: the add hands back null then.
MonoObject* GameObject_AddComponent(MonoObject* self, MonoString* className)
{
    // Self is resolved before the name is allocated, so an exception raised for a bad self leaves
    // no buffer behind.
    GameObject* gameObject = ResolveScriptSelf<GameObject>(self);
    char* name = mono_string_to_utf8(className);
    MonoObject* component =
        static_cast<MonoObject*>(ScriptingAddComponentByName(gameObject, name != nullptr ? name : ""));
    // The buffer has to outlive the whole add, as the class is looked up by this name; nothing
    // below needs it.
    mono_free(name);
    return component;
}

// The variant for a System.Type argument: with no string to convert there is no buffer to free,
// and the call can be one expression.
MonoObject* GameObject_Internal_AddComponentWithType(MonoObject* self, MonoObject* componentType)
{
    return static_cast<MonoObject*>(
        ScriptingAddComponentWithType(ResolveScriptSelf<GameObject>(self), componentType, false));
}

// Called for a managed object that already exists: the native game object is made afterwards and
// tied to it, so nothing is returned.
void GameObject_Internal_CreateGameObject(MonoObject* mono, MonoString* name)
{
    // A null name is passed on as null, which keeps "no name given" distinct from an empty name.
    // The free below accepts null too.
    char* text = name != nullptr ? mono_string_to_utf8(name) : nullptr;
    GameObject* gameObject = ScriptingCreateGameObject(text);
    mono_free(text);
    // If no game object was made, the managed object stays without a native one.
    if (gameObject != nullptr)
        ConnectManagedWrapperToObject(mono, gameObject);
}

void GameObject_PlayAnimation(MonoObject*, MonoObject*)
{
    ErrorString("gameObject.PlayAnimation(); is not supported anymore. Use animation.Stop();");
}

void GameObject_StopAnimation(MonoObject*)
{
    ErrorString("gameObject.StopAnimation(); is not supported anymore. Use animation.Stop();");
}

// Returns the game object at the end of the path, not the one that matched the first name:
// "Root/Arm" gives Arm. Null covers both a null name and a path that leads nowhere.
MonoObject* GameObject_Find(MonoString* name)
{
    char* path = mono_string_to_utf8(name);
    Transform* found = path != nullptr ? FindActiveTransformByPath(path) : nullptr;
    // The path can go at this point, since found is a transform in the scene and does not point
    // into the buffer.
    mono_free(path);
    return found != nullptr ? GetOrCreateScriptingWrapper(found->GetGameObjectPtr()) : nullptr;
}

// Same rows as for Component under the other class name. Both tables end up with the same
// Search_get_Property instantiations, which resolve self to a game object for either kind of
// caller.
#define KAVRA_GAMEOBJECT_PROPERTY_ENTRY(name, classID, exact)                                                      \
    {"KavraEngine.GameObject::" name, (const void*)&Search_get_Property<classID, exact>},

// Several names may share a function: set_active and SetActive are one, as are get_active and
// get_activeInHierarchy. A change to either function changes both script calls.
const InternalCallEntry kGameObjectBindings[] = {
    {"KavraEngine.GameObject::CreatePrimitive", (const void*)&GameObject_CreatePrimitive},
    {"KavraEngine.GameObject::GetComponent", (const void*)&ScriptGameObjectGetComponent},
    {"KavraEngine.GameObject::GetComponentByName", (const void*)&GameObject_GetComponentByName},
    {"KavraEngine.GameObject::GetComponentsInternal", (const void*)&Search_GetComponentsInternal},
    {"KavraEngine.GameObject::get_isStatic", (const void*)&GameObject_get_isStatic},
    {"KavraEngine.GameObject::set_isStatic", (const void*)&GameObject_set_isStatic},
    {"KavraEngine.GameObject::get_isStaticBatchable", (const void*)&GameObject_get_isStaticBatchable},
    {"KavraEngine.GameObject::get_transform", (const void*)&Search_get_Property<ClassID_Transform, true>},
    KAVRA_COMPONENT_PROPERTIES(KAVRA_GAMEOBJECT_PROPERTY_ENTRY)
    {"KavraEngine.GameObject::get_layer", (const void*)&GameObject_get_layer},
    {"KavraEngine.GameObject::set_layer", (const void*)&GameObject_set_layer},
    {"KavraEngine.GameObject::get_active", (const void*)&GameObject_get_activeInHierarchy},
    {"KavraEngine.GameObject::set_active", (const void*)&GameObject_SetActive},
    {"KavraEngine.GameObject::SetActive", (const void*)&GameObject_SetActive},
    {"KavraEngine.GameObject::get_activeSelf", (const void*)&GameObject_get_activeSelf},
    {"KavraEngine.GameObject::get_activeInHierarchy", (const void*)&GameObject_get_activeInHierarchy},
    {"KavraEngine.GameObject::SetActiveRecursively", (const void*)&GameObject_SetActiveRecursively},
    {"KavraEngine.GameObject::get_tag", (const void*)&GameObject_get_tag},
    {"KavraEngine.GameObject::set_tag", (const void*)&GameObject_set_tag},
    {"KavraEngine.GameObject::CompareTag", (const void*)&GameObject_CompareTag},
    {"KavraEngine.GameObject::FindGameObjectWithTag", (const void*)&GameObject_FindGameObjectWithTag},
    {"KavraEngine.GameObject::FindGameObjectsWithTag", (const void*)&GameObject_FindGameObjectsWithTag},
    {"KavraEngine.GameObject::SendMessageUpwards", (const void*)&GameObject_SendMessageUpwards},
    {"KavraEngine.GameObject::SendMessage", (const void*)&GameObject_SendMessage},
    {"KavraEngine.GameObject::BroadcastMessage", (const void*)&GameObject_BroadcastMessage},
    {"KavraEngine.GameObject::AddComponent", (const void*)&GameObject_AddComponent},
    {"KavraEngine.GameObject::Internal_AddComponentWithType", (const void*)&GameObject_Internal_AddComponentWithType},
    {"KavraEngine.GameObject::Internal_CreateGameObject", (const void*)&GameObject_Internal_CreateGameObject},
    {"KavraEngine.GameObject::PlayAnimation", (const void*)&GameObject_PlayAnimation},
    {"KavraEngine.GameObject::StopAnimation", (const void*)&GameObject_StopAnimation},
    {"KavraEngine.GameObject::Find", (const void*)&GameObject_Find},
};
} // namespace

// Replaces any earlier function; null makes CreatePrimitive unavailable again. It takes effect
// with the next call, as the pointer is not cached elsewhere in these bindings.
void SetScriptCreatePrimitiveFunction(ScriptCreatePrimitiveFunction* function)
{
    s_CreatePrimitive = function;
}

// Null when none is installed, so a caller has to test the result before using it.
ScriptCreatePrimitiveFunction* GetScriptCreatePrimitiveFunction()
{
    return s_CreatePrimitive;
}

// Has to run before scripts use the Component calls. The row count is worked out here because the
// array's size is known only where the table is defined.
void RegisterComponentBindings()
{
    RegisterInternalCallTable(kComponentBindings, int(sizeof(kComponentBindings) / sizeof(kComponentBindings[0])));
}

// Separate from RegisterComponentBindings, although both tables share functions: registering one
// class does not register the other.
void RegisterGameObjectBindings()
{
    RegisterInternalCallTable(kGameObjectBindings, int(sizeof(kGameObjectBindings) / sizeof(kGameObjectBindings[0])));
}

#undef KAVRA_COMPONENT_PROPERTIES
#undef KAVRA_COMPONENT_PROPERTY_ENTRY
#undef KAVRA_GAMEOBJECT_PROPERTY_ENTRY
