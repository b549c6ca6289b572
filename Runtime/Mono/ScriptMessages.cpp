/*
 * Calls a method by name on the script behaviours of one game object, or of a whole line of
 * ancestors or tree of descendants. The two walks only gather instance IDs into a temporary list;
 * SendToEach then turns each ID back into an object and passes it to SendScriptMessage, which does
 * the calling. Receivers run arbitrary script code, so state read before a call has to be checked
 * again after it.
 */
#include "Runtime/Mono/ScriptMessages.h"

#include "Runtime/Foundation/DynamicArray.h"
#include "Runtime/Mono/MonoBehaviour.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Objects/Transform.h"

namespace
{
Transform* TransformOf(GameObject& gameObject)
{
    return static_cast<Transform*>(gameObject.QueryComponentExactType(ClassID_Transform));
}

GameObject* LiveGameObject(int32_t instanceID)
{
    // The class test guards the cast below, in case the ID names an object of another class.
    Object* object = Object::IDToPointer(instanceID);
    if (object == nullptr || object->GetClassID() != ClassID_GameObject)
        return nullptr;
    return static_cast<GameObject*>(object);
}

// Parent before children: for A with children B and C, and D under B, the list becomes A, B, D, C.
void CollectDepthFirst(GameObject& gameObject, dynamic_array<int32_t>& ids)
{
    ids.push_back(gameObject.GetInstanceID());
    Transform* transform = TransformOf(gameObject);
    if (transform == nullptr)
        return;
    for (int32_t i = 0; i < transform->GetChildrenCount(); ++i)
    {
        Transform* child = transform->GetChildPtr(i);
        // A child without a game object is left out together with everything below it, since the
        // recursion goes through game objects.
        if (GameObject* childObject = child != nullptr ? child->GetGameObjectPtr() : nullptr)
            CollectDepthFirst(*childObject, ids);
    }
}

bool SendToEach(const dynamic_array<int32_t>& ids, const char* methodName, MonoObject* value)
{
    bool called = false;
    for (int32_t id : ids)
    {
        // The |= has no short circuit, so later objects still get the message once one has
        // answered.
        if (GameObject* gameObject = LiveGameObject(id))
            called |= SendScriptMessage(*gameObject, methodName, value);
    }
    return called;
}
} // namespace

bool SendScriptMessage(GameObject& gameObject, const char* methodName, MonoObject* value)
{
    // An inactive game object is passed over alone; a walk still goes on to the others in its
    // list.
    if (methodName == nullptr || !gameObject.IsActive())
        return false;
    // Taken before the first call, because a destroyed game object can no longer be asked for its
    // ID.
    const int32_t gameObjectID = gameObject.GetInstanceID();
    bool called = false;
    // The list is read again at every step: a receiver may add or remove components.
    for (int32_t i = 0; i < gameObject.GetComponentCount(); ++i)
    {
        if (gameObject.GetComponentClassIDAtIndex(i) != ClassID_MonoBehaviour)
            continue;
        MonoBehaviour* behaviour = dynamic_cast<MonoBehaviour*>(gameObject.GetComponentPtrAtIndex(i));
        if (behaviour == nullptr || behaviour->GetInstance() == nullptr || behaviour->GetScriptCache() == nullptr)
            continue;
        ScriptMethod* method = behaviour->GetScriptCache()->FindMethod(methodName);
        if (method == nullptr)
            continue;
        behaviour->CallMethodOrStartCoroutine(method, value);
        // This must come before the loop condition reads gameObject again. The answer is true
        // because a method has just been called.
        if (LiveGameObject(gameObjectID) != &gameObject)
            return true;
        called = true;
    }
    return called;
}

bool SendScriptMessageUpwards(GameObject& gameObject, const char* methodName, MonoObject* value)
{
    dynamic_array<int32_t> ids(kMemTempAlloc);
    ids.push_back(gameObject.GetInstanceID());
    Transform* transform = TransformOf(gameObject);
    for (Transform* parent = transform != nullptr ? transform->GetParent() : nullptr; parent != nullptr;
         parent = parent->GetParent())
    {
        // A parent without a game object adds no ID, but the climb continues through it.
        if (GameObject* parentObject = parent->GetGameObjectPtr())
            ids.push_back(parentObject->GetInstanceID());
    }
    return SendToEach(ids, methodName, value);
}

bool BroadcastScriptMessage(GameObject& gameObject, const char* methodName, MonoObject* value)
{
    dynamic_array<int32_t> ids(kMemTempAlloc);
    CollectDepthFirst(gameObject, ids);
    return SendToEach(ids, methodName, value);
}
