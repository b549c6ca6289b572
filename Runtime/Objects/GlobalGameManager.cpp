/*
 * Emits the serialization code for GlobalGameManager, whose Transfer only forwards to GameManager.
 */
#include "Runtime/Objects/GlobalGameManager.h"

#include "Runtime/Objects/ObjectSerializeDefines.h"

KAVRA_IMPLEMENT_SERIALIZE(GlobalGameManager)
