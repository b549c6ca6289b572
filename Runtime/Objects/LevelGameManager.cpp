#include "Runtime/Objects/LevelGameManager.h"

#include "Runtime/Objects/ObjectTransferEntriesImpl.h"

KAVRA_IMPLEMENT_TRANSFER_ENTRIES(LevelGameManager)
