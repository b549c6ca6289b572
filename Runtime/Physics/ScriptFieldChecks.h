#pragma once
// Checks of the managed fields the physics messages fill directly: the engine writes them by offset
// and through the collector's barriers, so each must have the type the engine writes.
#include <cstdint>

#include <mono/metadata/class.h>
#include <mono/metadata/object.h>

// A field holding an object reference.
bool IsScriptReferenceField(MonoClassField* field);
// A field holding three floats by value.
bool IsScriptVector3Field(MonoClassField* field);
// A field of the given primitive type (MONO_TYPE_R4, MONO_TYPE_I4, ...).
bool IsScriptPrimitiveField(MonoClassField* field, int monoTypeCode);
