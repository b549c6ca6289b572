/*
 * Asks the Mono runtime whether a managed field has the type an engine write expects; a null field
 * gives false.
 */
#include "Runtime/Physics/ScriptFieldChecks.h"

#include <mono/metadata/metadata.h>

#include "Runtime/Math/Vector3f.h"

bool IsScriptReferenceField(MonoClassField* field)
{
    return field != nullptr && mono_type_is_reference(mono_field_get_type(field));
}

bool IsScriptVector3Field(MonoClassField* field)
{
    if (field == nullptr)
        return false;
    MonoType* type = mono_field_get_type(field);
    // The kind is tested first because mono_class_value_size is meant for value types.
    if (mono_type_get_type(type) != MONO_TYPE_VALUETYPE)
        return false;
    uint32_t align = 0;
    return mono_class_value_size(mono_class_from_mono_type(type), &align) == (int32_t)sizeof(Vector3f);
}

bool IsScriptPrimitiveField(MonoClassField* field, int monoTypeCode)
{
    return field != nullptr && mono_type_get_type(mono_field_get_type(field)) == monoTypeCode;
}
