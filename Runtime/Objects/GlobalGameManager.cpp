#include "Runtime/Objects/GlobalGameManager.h"

#include "Runtime/Objects/ObjectTransferEntriesImpl.h"

KAVRA_IMPLEMENT_TRANSFER_ENTRIES(GlobalGameManager)
