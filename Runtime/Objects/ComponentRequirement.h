#pragma once
// The built-in rules between engine component classes: which classes a component needs on its game
// object first, which classes it cannot share a game object with, and which classes may be added
// more than once. Built from a fixed rule table on first use, expanded over the registered classes.
#include <cstdint>

#include "Runtime/Foundation/DynamicArray.h"

class Component;
class GameObject;

// Sorted unique class IDs; empty for a class without rules.
const dynamic_array<int32_t>& GetRequiredComponents(int32_t classID);
const dynamic_array<int32_t>& GetConflictingComponents(int32_t classID);
// Exact class only: a class derived from a repeatable class is not repeatable by itself.
bool IsComponentRepeatable(int32_t classID);

// Inserts classID into the sorted unique array and, when it was new, everything it requires.
void CollectRequiredComponentsRecursive(int32_t classID, dynamic_array<int32_t>& sortedClassIDs);

// The first component (in list order) derived from a class that classID conflicts with, or null.
Component* FindConflictingComponent(GameObject& gameObject, int32_t classID);
// False for a second component of a non-repeatable class, else whether nothing conflicts.
bool CanAddComponent(GameObject& gameObject, int32_t classID);

// Drops the built tables; the next query builds them again from the registry as it is then.
void ResetComponentRequirementTables();
