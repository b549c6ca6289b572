/*
 * Tries the objects in memory first, reads from the asset files only on a miss, and checks the
 * class before returning the object.
 */
#include "Runtime/Objects/CastInstanceIDToObject.h"

Object* CastInstanceIDToObject(int32_t instanceID, int32_t wantedClassID)
{
    if (instanceID == 0)
        return nullptr;
    Object* object = Object::IDToPointerNoLoad(instanceID);
    if (object == nullptr)
        object = ReadObjectFromAssetFiles(instanceID);
    if (object == nullptr || !Object::IsDerivedFromClassID(object->GetClassID(), wantedClassID))
        return nullptr;
    return object;
}
