#include "Runtime/Serialization/LoadedObjectConsistency.h"

#include "Runtime/Objects/ClassIDs.h"
#include "Runtime/Objects/Object.h"

bool IsConsistencyCheckedOnLoad(int32_t classID)
{
    return classID != ClassID_PlayerSettings && classID != ClassID_QualitySettings;
}

void CheckLoadedObjectConsistency(Object& object)
{
    if (IsConsistencyCheckedOnLoad(object.GetClassID()))
        object.CheckConsistency();
}
