#pragma once
// The base of the engine-wide services that carry settings from the data files. A manager leaves
// its slot of the manager table when it is destroyed.
#include "Runtime/Objects/ObjectDefines.h"

class GameManager : public Object
{
    KAVRA_DECLARE_OBJECT_CLASS(GameManager, Object)

public:
    GameManager(MemoryLabel label, ObjectCreationMode mode) : Object(label, mode) {}
    ~GameManager() override;

    // Called on the network managers (slots 13 and 14) at quit and once per frame.
    virtual void NetworkOnApplicationQuit() {}
    virtual void NetworkUpdate() {}
};
