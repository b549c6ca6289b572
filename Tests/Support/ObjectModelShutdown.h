#pragma once
// The object model's part of the player's shutdown, for test environments. Test programs end
// without the player's quit, and once the registered cleanups free the instance-ID map every object
// still alive is lost memory (the leak checker reports it). As the player's scene teardown does:
// game objects first, through the high-level path so that their components go with them and hear
// of it, then every other object with the game managers last, then the class cleanups. Run it
// before whatever the objects still need is shut down (the script runtime, the graphics device).
#include <vector>

#include "Runtime/Foundation/DynamicArray.h"
#include "Runtime/Objects/GameObjectUtilityDestroy.h"
#include "Runtime/Objects/ManagerContext.h"
#include "Runtime/Objects/Object.h"
#include "Runtime/Objects/ObjectDefines.h"

inline void DestroyEveryObject()
{
    auto liveIDs = [](int32_t classID, bool managers) {
        dynamic_array<Object*> found(kMemTempAlloc);
        Object::FindObjectsOfType(classID, &found, false);
        std::vector<int32_t> ids;
        for (Object* object : found)
        {
            const bool manager = Object::IsDerivedFromClassID(object->GetClassID(), ClassID_GameManager);
            if (manager == managers && (classID != ClassID_GameObject || !object->IsPersistent()))
                ids.push_back(object->GetInstanceID());
        }
        return ids;
    };
    for (int32_t id : liveIDs(ClassID_GameObject, false))
        if (Object* object = Object::IDToPointerNoLoad(id))
            DestroyObjectHighLevel(object, true);
    for (int32_t id : liveIDs(ClassID_Object, false))
        if (Object* object = Object::IDToPointerNoLoad(id))
            DeleteObjectInternal(object);
    ManagerContext& context = GetManagerContext();
    for (Object*& manager : context.m_Managers)
        manager = nullptr;
    for (int32_t id : liveIDs(ClassID_Object, true))
        if (Object* object = Object::IDToPointerNoLoad(id))
            DeleteObjectInternal(object);
}

inline void ShutDownObjectModel()
{
    DestroyEveryObject();
    Object::CleanupAllClasses();
}
