#include "Runtime/Serialization/PostLoadAwakeQueue.h"

#include "Runtime/Objects/Object.h"

PostLoadAwakeQueue::PostLoadAwakeQueue(MemoryLabel label)
{
    for (dynamic_array<int32_t>& group : m_Groups)
        group = dynamic_array<int32_t>(label);
}

void PostLoadAwakeQueue::Reserve(size_t count)
{
    for (dynamic_array<int32_t>& group : m_Groups)
        group.reserve(count);
}

int32_t PostLoadAwakeQueue::GroupOfClass(int32_t classID)
{
    if (Object::IsDerivedFromClassID(classID, ClassID_GameManager))
        return 0;
    if (Object::IsDerivedFromClassID(classID, ClassID_MonoBehaviour))
        return 6;
    if (classID == ClassID_Rigidbody2D || classID == ClassID_Rigidbody)
        return 2;
    if (Object::IsDerivedFromClassID(classID, ClassID_Animator))
        return 4;
    if (classID == ClassID_TerrainData)
        return 5;
    if (classID == ClassID_GameObject || Object::IsDerivedFromClassID(classID, ClassID_Component))
        return 3;
    return 1;
}

void PostLoadAwakeQueue::Add(Object& object)
{
    m_Groups[GroupOfClass(object.GetClassID())].push_back(object.GetInstanceID());
}

void PostLoadAwakeQueue::AwakeList(int32_t group, int32_t mode)
{
    // Walked by index: a post-load may queue further objects elsewhere, never in this group.
    dynamic_array<int32_t>& list = m_Groups[group];
    for (size_t i = 0; i < list.size(); ++i)
    {
        Object* object = Object::IDToPointerNoLoad(list[i]);
        if (object != nullptr)
            object->PostLoad(mode);
    }
}

void PostLoadAwakeQueue::AwakeAll(int32_t mode)
{
    for (int32_t group = 0; group < kGroupCount; ++group)
        AwakeList(group, mode);
}

void PostLoadAwakeQueue::ClearList(int32_t group)
{
    m_Groups[group].clear();
}
