#pragma once
// What an Animator plays: a controller asset (or an override of one).
#include "Runtime/Objects/NamedObject.h"

class RuntimeAnimatorController : public NamedObject
{
    KAVRA_DECLARE_OBJECT_CLASS(RuntimeAnimatorController, NamedObject)

public:
    RuntimeAnimatorController(MemoryLabel label, ObjectCreationMode mode) : NamedObject(label, mode) {}
    ~RuntimeAnimatorController() override = default;
};
