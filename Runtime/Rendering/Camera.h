#pragma once
// A camera component. This is the part the object layer relies on: a behaviour whose enabled
// state the main-camera search reads; culling and rendering come with the render loops.
#include "Runtime/Objects/Behaviour.h"
#include "Runtime/Objects/ObjectDefines.h"

class Camera : public Behaviour
{
    KAVRA_DECLARE_OBJECT_CLASS(Camera, Behaviour)

public:
    Camera(MemoryLabel label, ObjectCreationMode mode) : Behaviour(label, mode) {}

    // Older builds stored the projection flag as "is ortho graphic".
    static void InitializeClass();

    // The render loops keep their own camera list; until they exist there is nothing to join.
    void AddToManager() override {}
    void RemoveFromManager() override {}
};
