#pragma once
// The instance IDs of the objects that scripts flagged to survive the next level loads. The level
// loader of the player core reads the list when it unloads a level; until it exists the list is only
// kept.
#include <cstdint>

#include "Runtime/Foundation/DynamicArray.h"

class Object;

// Appends the object's instance ID (0 for null) without a duplicate check.
void DontDestroyOnLoad(Object* object);
const dynamic_array<int32_t>& GetDontDestroyOnLoadList();
void ClearDontDestroyOnLoadList();
