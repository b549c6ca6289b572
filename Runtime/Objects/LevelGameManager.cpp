/*
 * Emits the serialization code for LevelGameManager, which adds no fields to GameManager's.
 */
#include "Runtime/Objects/LevelGameManager.h"

#include "Runtime/Objects/ObjectSerializeDefines.h"

KAVRA_IMPLEMENT_SERIALIZE(LevelGameManager)
