#pragma once
// A manager stored in each level and replaced on every level load.
#include "Runtime/Objects/GameManager.h"

class LevelGameManager : public GameManager
{
    KAVRA_DECLARE_OBJECT_CLASS(LevelGameManager, GameManager)
    KAVRA_DECLARE_SERIALIZE(LevelGameManager)

public:
    LevelGameManager(MemoryLabel label, ObjectCreationMode mode) : GameManager(label, mode) {}
    // The class name.
    const char* GetName() const override { return GetClassName(); }
};

template<class TransferFunction>
void LevelGameManager::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
}
