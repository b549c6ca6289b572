#pragma once
// Objects and game objects for tests of every layer from Objects up, made the way loading makes
// them, and taken apart again without the engine's destroy path (for tests that check that path
// or run before it exists).
#include <vector>

#include "Runtime/Objects/GameObject.h"
#include "Runtime/Objects/ObjectDefines.h"
#include "Runtime/Objects/Transform.h"

// An object of T the way code creates one: constructed with the label, then given an ID.
template<class T>
T* NewObject(MemoryLabel label = kMemBaseObject)
{
    return static_cast<T*>(Object::AllocateAndAssignInstanceID(T::Factory(label, kCreateObjectDefault)));
}

// A reset transform without a game object.
inline Transform* NewTransform()
{
    Transform* transform = NewObject<Transform>();
    transform->Reset();
    return transform;
}

// A reset, post-loaded game object with a transform; active unless asked otherwise.
inline GameObject* NewGameObject(const char* name, bool active = true)
{
    GameObject* gameObject = NewObject<GameObject>();
    gameObject->Reset();
    gameObject->SetName(name);
    gameObject->AttachComponent(*NewTransform());
    gameObject->PostLoad(kPostLoadDefault);
    if (active)
        gameObject->Activate();
    return gameObject;
}

inline Transform* GetTransform(GameObject& gameObject)
{
    return AsTransform(gameObject.QueryComponentExactType(ClassID_Transform));
}

// Deletes the game object, its components and (recursively) its children; a child transform
// without a game object goes too.
inline void DeleteGameObjectTree(GameObject* gameObject)
{
    if (gameObject == nullptr)
        return;
    if (Transform* transform = GetTransform(*gameObject))
    {
        std::vector<Transform*> children;
        for (int32_t i = 0; i < transform->GetChildrenCount(); ++i)
            children.push_back(transform->GetChildPtr(i));
        for (Transform* child : children)
        {
            if (child == nullptr)
                continue;
            if (GameObject* childObject = child->GetGameObjectPtr())
                DeleteGameObjectTree(childObject);
            else
            {
                child->UnlinkFromFather();
                child->ReleaseChildren();
                DeleteObjectInternal(child);
            }
        }
        transform->UnlinkFromFather();
        transform->ReleaseChildren();
    }
    gameObject->WillDestroyGameObject();
    while (gameObject->GetComponentCount() > 0)
    {
        Component* component = gameObject->GetComponentPtrAtIndex(gameObject->GetComponentCount() - 1);
        gameObject->RemoveComponentAtIndex(gameObject->GetComponentCount() - 1);
        DeleteObjectInternal(component);
    }
    DeleteObjectInternal(gameObject);
}
