/*
 * Sets up serialization for a class whose Transfer adds no fields.
 */
#include "Runtime/Objects/EditorExtension.h"

#include "Runtime/Objects/ObjectSerializeDefines.h"

KAVRA_IMPLEMENT_SERIALIZE(EditorExtension)
