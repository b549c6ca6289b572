#include "Runtime/Objects/GameObjectUtilityDestroy.h"

#include <algorithm>

#include "Runtime/Foundation/DynamicArray.h"
#include "Runtime/Foundation/LogAssert.h"
#include "Runtime/Foundation/StringFormat.h"
#include "Runtime/Objects/AssetFileManagerInterface.h"
#include "Runtime/Objects/ComponentRequirement.h"
#include "Runtime/Objects/DelayedCallManager.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Objects/GameObjectUtility.h"
#include "Runtime/Objects/ManagedObjectHost.h"
#include "Runtime/Objects/Transform.h"

namespace
{
Transform* GetTransformComponent(GameObject& gameObject)
{
    return static_cast<Transform*>(gameObject.QueryComponentExactType(ClassID_Transform));
}

GameObject* GetChildGameObject(Transform& transform, int32_t index)
{
    Transform* child = transform.GetChildPtr(index);
    return child != nullptr ? child->GetGameObjectPtr() : nullptr;
}

// Out of the father's child list and without a father: nothing points between them any more.
void DetachFromFather(Transform& transform)
{
    transform.UnlinkFromFather();
    transform.SetFatherInternal(nullptr);
}

// A transform deleted on its own leaves its father and its children without links to it. The
// children become roots, keeping their world pose where the hierarchy allows the change.
void DetachTransformForDestroy(Transform& transform)
{
    DetachFromFather(transform);
    dynamic_array<Transform*> children(kMemTempAlloc);
    for (int32_t i = 0; i < transform.GetChildrenCount(); ++i)
    {
        if (Transform* child = transform.GetChildPtr(i))
            children.push_back(child);
    }
    for (Transform* child : children)
    {
        if (child->GetParent() == &transform)
            child->SetParent(nullptr, kKeepWorldPose);
    }
    transform.ReleaseChildren();
    transform.GetChildrenInternal().clear();

    // Activation may run script code that destroys some of them: look each one up again.
    dynamic_array<int32_t> childGameObjects(kMemTempAlloc);
    for (Transform* child : children)
    {
        if (GameObject* childGameObject = child->GetGameObjectPtr())
            childGameObjects.push_back(childGameObject->GetInstanceID());
    }
    for (int32_t instanceID : childGameObjects)
    {
        Object* object = Object::IDToPointerNoLoad(instanceID);
        if (object != nullptr && object->GetClassID() == ClassID_GameObject)
            static_cast<GameObject*>(object)->RefreshActivation();
    }
}

const char kDestroyMultipleTimes[] =
    "Destroying object multiple times. Don't use DestroyImmediate on the same object in OnDisable or OnDestroy.";
const char kGameObjectBusy[] = "Cannot destroy GameObject while it is being activated or deactivated.";

bool IsAlive(Object* object, int32_t instanceID)
{
    return Object::IDToPointer(instanceID) == object;
}

typedef dynamic_array<Object*> DeletionList;

// Deletes in list order while other threads cannot resolve IDs.
void DeleteListed(const DeletionList& objects)
{
    LockObjectCreation();
    for (Object* object : objects)
    {
        if (object != nullptr)
            Object::DeleteUnlocked(object);
    }
    UnlockObjectCreation();
}

void MakeUnpersistent(Object& object)
{
    if (!object.IsPersistent())
        return;
    if (AssetFileManagerInterface* manager = GetInstalledAssetFileManager())
        manager->MakeObjectUnpersistent(object.GetInstanceID(), 1);
    object.SetPersistent(false);
}

// The game objects of a transform's children, in child-list order.
void GetChildGameObjects(GameObject& gameObject, dynamic_array<GameObject*>& children)
{
    Transform* transform = GetTransformComponent(gameObject);
    if (transform == nullptr)
        return;
    for (int32_t i = 0; i < transform->GetChildrenCount(); ++i)
    {
        if (GameObject* child = GetChildGameObject(*transform, i))
            children.push_back(child);
    }
}

void NotifyHierarchy(GameObject& gameObject, size_t& count)
{
    if (gameObject.IsActivationBusy())
    {
        ErrorStringObject(kGameObjectBusy, gameObject.GetInstanceID());
        return;
    }
    gameObject.WillDestroyGameObject();
    count += (size_t)gameObject.GetComponentCount() + 1;
    // Components' notices may change the hierarchy: the children are read afterwards, one by one.
    Transform* transform = GetTransformComponent(gameObject);
    if (transform == nullptr)
        return;
    for (int32_t i = 0; i < transform->GetChildrenCount(); ++i)
    {
        if (GameObject* child = GetChildGameObject(*transform, i))
            NotifyHierarchy(*child, count);
    }
}

void CollectHierarchy(GameObject& gameObject, DeletionList& objects)
{
    if (gameObject.IsActivationBusy())
    {
        // Left alive with its subtree: it must not keep pointing at a father that is deleted now.
        if (Transform* transform = GetTransformComponent(gameObject))
            DetachFromFather(*transform);
        ErrorStringObject(kGameObjectBusy, gameObject.GetInstanceID());
        return;
    }
    dynamic_array<GameObject*> children(kMemTempAlloc);
    GetChildGameObjects(gameObject, children);
    for (GameObject* child : children)
        CollectHierarchy(*child, objects);

    for (int32_t i = 0; i < gameObject.GetComponentCount(); ++i)
    {
        Component* component = gameObject.GetComponentPtrAtIndex(i);
        if (component == nullptr)
            continue;
        MakeUnpersistent(*component);
        objects.push_back(component);
    }
    MakeUnpersistent(gameObject);
    objects.push_back(&gameObject);
}

bool IsFatherBusy(GameObject& gameObject)
{
    Transform* transform = GetTransformComponent(gameObject);
    Transform* father = transform != nullptr ? transform->GetParent() : nullptr;
    GameObject* fatherGameObject = father != nullptr ? father->GetGameObjectPtr() : nullptr;
    return fatherGameObject != nullptr && fatherGameObject->IsActivationBusy();
}

void DestroyComponentHighLevel(Component& component, bool force)
{
    if (component.GetClassID() == ClassID_MonoBehaviour && IsMonoBehaviourBeingDestroyed(component))
    {
        ErrorStringObject(kDestroyMultipleTimes, 0);
        return;
    }
    GameObject* gameObject = component.GetGameObjectPtr();
    if (gameObject == nullptr)
    {
        component.WillDestroyComponent();
        DeleteObjectInternal(&component);
        return;
    }
    if (GetDisableImmediateDestruction())
    {
        ErrorStringObject("Destroying components immediately is not permitted during physics trigger/contact, animation "
                          "event callbacks or OnValidate. You must use Destroy instead.",
                          component.GetInstanceID());
        return;
    }
    if (gameObject->IsDestroying())
    {
        ErrorStringObject(kDestroyMultipleTimes, 0);
        return;
    }
    if (gameObject->IsActivationBusy())
    {
        ErrorStringObject("Cannot destroy Component while GameObject is being activated or deactivated.",
                          gameObject->GetInstanceID());
        return;
    }
    if (!force)
    {
        std::string error;
        if (!CanRemoveComponent(component, &error))
        {
            ErrorStringObject(error, component.GetInstanceID());
            return;
        }
    }

    // Script code may run from here on and may destroy the component itself.
    const int32_t instanceID = component.GetInstanceID();
    if (gameObject->IsActive())
    {
        component.Deactivate(2);
        if (!IsAlive(&component, instanceID))
            return;
    }
    component.WillDestroyComponent();
    if (!IsAlive(&component, instanceID))
        return;

    // Only a forced destroy gets here with a Transform.
    if (component.GetClassID() == ClassID_Transform)
        DetachTransformForDestroy(static_cast<Transform&>(component));

    gameObject = component.GetGameObjectPtr();
    const int32_t index = gameObject != nullptr ? gameObject->GetComponentIndex(&component) : -1;
    if (index == -1)
        ErrorStringObject("Component Removing internal failure", 0);
    else
        gameObject->RemoveComponentAtIndex(index);
    DeleteObjectInternal(&component);
}

void DestroyGameObjectHighLevel(GameObject& gameObject)
{
    if (GetDisableImmediateDestruction())
    {
        ErrorStringObject("Destroying GameObjects immediately is not permitted during physics trigger/contact, "
                          "animation event callbacks or OnValidate. You must use Destroy instead.",
                          gameObject.GetInstanceID());
        return;
    }
    if (gameObject.IsDestroying())
    {
        ErrorStringObject(kDestroyMultipleTimes, 0);
        return;
    }
    if (gameObject.IsActivationBusy() || IsFatherBusy(gameObject))
    {
        ErrorStringObject(kGameObjectBusy, gameObject.GetInstanceID());
        return;
    }
    DestroyGameObjectHierarchy(gameObject);
}

void DestroyObjectDelayedCallback(Object* object, void*)
{
    DestroyObjectHighLevel(object, false);
}

// Whether another component than the removed one and the asking one matches the class.
bool IsRequirementMetElsewhere(GameObject& gameObject, Component& removed, Component& asking, ScriptingClassPtr klass)
{
    for (int32_t i = 0; i < gameObject.GetComponentCount(); ++i)
    {
        Component* other = gameObject.GetComponentPtrAtIndex(i);
        if (other == nullptr || other == &removed || other == &asking)
            continue;
        if (ComponentMatchesScriptingClass(*other, klass))
            return true;
    }
    return false;
}
}

void DestroyObjectHighLevel(Object* object, bool force)
{
    if (object == nullptr)
        return;
    const int32_t classID = object->GetClassID();
    if (Object::IsDerivedFromClassID(classID, ClassID_Component))
    {
        DestroyComponentHighLevel(*static_cast<Component*>(object), force);
        return;
    }
    if (Object::IsDerivedFromClassID(classID, ClassID_GameObject))
    {
        DestroyGameObjectHighLevel(*static_cast<GameObject*>(object));
        return;
    }
    if (Object::IsDerivedFromClassID(classID, ClassID_AssetBundle))
    {
        ErrorStringObject("Destroying AssetBundle directly is not permitted.\nUse AssetBundle.UnloadBundle to destroy an "
                          "asset bundle.",
                          object->GetInstanceID());
        return;
    }
    DeleteObjectInternal(object);
}

void DestroyObjectDelayed(Object* object, float delay)
{
    CallDelayed(DestroyObjectDelayedCallback, PPtr<Object>(object), delay, nullptr, 0.0f, nullptr,
                FixedStepPass | FramePass);
}

std::string GetComponentDisplayName(Component& component)
{
    if (component.GetClassID() == ClassID_MonoBehaviour)
    {
        if (Object* script = GetMonoBehaviourScript(component))
            return std::string(script->GetName()) + " (Script)";
    }
    return component.GetClassName();
}

bool CanRemoveComponent(Component& component, std::string* error)
{
    GameObject* gameObject = component.GetGameObjectPtr();
    if (gameObject == nullptr || gameObject->GetComponentIndex(&component) == -1)
        return false;
    if (component.GetClassID() == ClassID_Transform)
    {
        if (error != nullptr)
            *error = FormatString("Can't destroy Transform component of '%s'. If you want to destroy the game object, "
                                  "please call 'Destroy' on the game object instead. Destroying the transform "
                                  "component is not allowed.",
                                  gameObject->GetName());
        return false;
    }

    const int32_t removedClassID = component.GetClassID();
    const bool removedIsScript = removedClassID == ClassID_MonoBehaviour;
    ScriptingClassPtr removedScriptClass = removedIsScript ? GetMonoBehaviourClass(component) : nullptr;
    std::string dependants;
    int32_t sameKind = 0;
    for (int32_t i = 0; i < gameObject->GetComponentCount(); ++i)
    {
        Component* other = gameObject->GetComponentPtrAtIndex(i);
        if (other == nullptr)
            continue;
        const int32_t otherClassID = other->GetClassID();

        const dynamic_array<int32_t>& required = GetRequiredComponents(otherClassID);
        if (std::binary_search(required.begin(), required.end(), removedClassID))
        {
            if (!dependants.empty())
                dependants += ", ";
            dependants += other->GetClassName();
        }

        ScriptingClassPtr otherScriptClass = otherClassID == ClassID_MonoBehaviour ? GetMonoBehaviourClass(*other) : nullptr;
        if (otherScriptClass != nullptr)
        {
            ScriptingArrayPtr types = GetRequiredComponentTypes(otherScriptClass);
            const int32_t typeCount = GetScriptingArrayLengthSafe(types);
            for (int32_t t = 0; t < typeCount; ++t)
            {
                ScriptingClassPtr requiredClass = ScriptingClassFromType(GetScriptingArrayObjectElement(types, t));
                if (requiredClass == nullptr || !ComponentMatchesScriptingClass(component, requiredClass) ||
                    IsRequirementMetElsewhere(*gameObject, component, *other, requiredClass))
                    continue;
                if (!dependants.empty())
                    dependants += ", ";
                dependants += std::string(GetScriptingClassName(otherScriptClass)) + " (Script)";
            }
        }

        if (removedIsScript ? (otherScriptClass != nullptr && otherScriptClass == removedScriptClass)
                            : otherClassID == removedClassID)
            ++sameKind;
    }
    // A script behaviour without a known class still counts itself.
    if (removedIsScript && removedScriptClass == nullptr)
        sameKind = 1;

    if (!dependants.empty() && sameKind < 2)
    {
        if (error != nullptr)
            *error = FormatString("Can't remove %s because %s depends on it", GetComponentDisplayName(component).c_str(),
                                  dependants.c_str());
        return false;
    }
    if (error != nullptr)
        error->clear();
    return true;
}

void DestroyGameObjectHierarchy(GameObject& root)
{
    const int32_t rootID = root.GetInstanceID();
    root.Deactivate(3);
    if (!IsAlive(&root, rootID))
        return;

    size_t count = 0;
    NotifyHierarchy(root, count);

    // The father reference is left: the root is deleted below.
    if (Transform* transform = GetTransformComponent(root))
        transform->UnlinkFromFather();

    DeletionList objects(kMemGarbageCollector);
    objects.reserve(count);
    CollectHierarchy(root, objects);
    DeleteListed(objects);
}

void DeleteObjectsByInstanceID(const int32_t* instanceIDs, int32_t count)
{
    if (instanceIDs == nullptr || count <= 0)
        return;
    DeletionList objects(kMemGarbageCollector);
    objects.reserve((size_t)count);
    for (int32_t i = 0; i < count; ++i)
    {
        if (Object* object = Object::IDToPointerNoLoad(instanceIDs[i]))
            objects.push_back(object);
    }
    DeleteListed(objects);
}

bool DeleteGameObjectHierarchyImmediate(GameObject& gameObject)
{
    LockObjectCreation();
    dynamic_array<GameObject*> children(kMemTempAlloc);
    GetChildGameObjects(gameObject, children);
    for (GameObject* child : children)
        DeleteGameObjectHierarchyImmediate(*child);
    for (int32_t i = 0; i < gameObject.GetComponentCount(); ++i)
        Object::DeleteUnlocked(gameObject.GetComponentPtrAtIndex(i));
    Object::DeleteUnlocked(&gameObject);
    UnlockObjectCreation();
    return true;
}

void DeleteGameObjectAndLoadedComponents(GameObject& gameObject)
{
    LockObjectCreation();
    GameObject::Container& pairs = gameObject.GetComponentContainerInternal();
    NoteSceneStructureWrite();
    for (ComponentPair& pair : pairs)
    {
        // A reference whose object was never loaded is left alone.
        Object* component = pair.component.IsResolved()
                                ? pair.component.Get()
                                : Object::IDToPointerNoLoad(pair.component.GetInstanceID());
        if (component != nullptr)
            Object::DeleteUnlocked(component);
    }
    Object::DeleteUnlocked(&gameObject);
    UnlockObjectCreation();
}
