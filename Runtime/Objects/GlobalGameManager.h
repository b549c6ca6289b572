#pragma once
// A manager loaded once from the main data file that lives for the whole run.
#include "Runtime/Objects/GameManager.h"

class GlobalGameManager : public GameManager
{
    KAVRA_DECLARE_OBJECT_CLASS(GlobalGameManager, GameManager)
    KAVRA_DECLARE_SERIALIZE(GlobalGameManager)

public:
    GlobalGameManager(MemoryLabel label, ObjectCreationMode mode) : GameManager(label, mode) {}
    // The class name.
    const char* GetName() const override { return GetClassName(); }
};

template<class TransferFunction>
void GlobalGameManager::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
}
