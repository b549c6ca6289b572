#pragma once
// What game objects ask of their Transform component (class 4): the parent and the children of a
// transform, detaching an extra transform, and adding a missing one. The transform module
// implements this and installs itself; while none is installed, every transform is a root without
// children and a missing transform cannot be added.
#include <cstdint>

class Component;
class GameObject;

class TransformHierarchyInterface
{
public:
    virtual ~TransformHierarchyInterface() {}
    // The game object of the transform's parent, or null for a root.
    virtual GameObject* GetParentGameObject(Component& transform) = 0;
    virtual int32_t GetChildCount(Component& transform) = 0;
    // The game object of the child transform at the index, in child order.
    virtual GameObject* GetChildGameObject(Component& transform, int32_t index) = 0;
    // Sets the parent to none, keeping the world pose.
    virtual void DetachFromParentKeepWorldPose(Component& transform) = 0;
    // Produces a Transform and attaches it to the game object; null when it cannot.
    virtual Component* ProduceAndAttachTransform(GameObject& gameObject) = 0;
};

// Installs the implementation (null uninstalls); returns the previous one.
TransformHierarchyInterface* SetTransformHierarchyInterface(TransformHierarchyInterface* hierarchy);
TransformHierarchyInterface* GetTransformHierarchyInterface();
