/*
 * Supplies the serialization code for a component that adds no data.
 */
#include "Runtime/Rendering/Pipeline.h"

#include "Runtime/Objects/GameObject.h"
#include "Runtime/Objects/ObjectSerializeDefines.h"

KAVRA_IMPLEMENT_SERIALIZE(Pipeline)
