#include "Runtime/Objects/GameObjectQueries.h"

#include <algorithm>
#include <cstdio>

#include "Runtime/Foundation/JobScheduler.h"
#include "Runtime/Foundation/LogAssert.h"
#include "Runtime/Foundation/StringFormat.h"
#include "Runtime/Objects/ActiveGameObjectLists.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Objects/SceneWriteStamp.h"
#include "Runtime/Objects/TagManager.h"
#include "Runtime/Objects/Transform.h"
#include "Platform/Linux/OpenWithDefaultApplication.h"

namespace
{

template<class Visitor>
void ForEachTagged(uint32_t tag, Visitor visitor)
{
    ActiveGameObjectLists* lists = GetActiveGameObjectLists();
    if (lists == nullptr || tag == 0)
        return;
    for (GameObjectListNode* node = lists->tagged.next; node != &lists->tagged; node = node->next)
    {
        if (node->owner->GetTag() == tag && !visitor(*node->owner))
            return;
    }
}

template<bool kExact>
Component* FindInParents(GameObject& gameObject, int32_t classID)
{
    Transform* step = static_cast<Transform*>(gameObject.QueryComponentExactType(ClassID_Transform));
    for (; step != nullptr; step = step->GetParent())
    {
        GameObject* stepObject = step->GetGameObjectPtr();
        if (stepObject == nullptr)
            continue;
        Component* found = kExact ? stepObject->QueryComponentExactType(classID) : stepObject->QueryComponent(classID);
        if (found != nullptr)
            return found;
    }
    return nullptr;
}
}

GameObject* FindGameObjectWithTag(uint32_t tag)
{
    GameObject* found = nullptr;
    ForEachTagged(tag, [&](GameObject& gameObject) {
        found = &gameObject;
        return false;
    });
    return found;
}

void FindGameObjectsWithTag(uint32_t tag, dynamic_array<GameObject*>& result)
{
    ForEachTagged(tag, [&](GameObject& gameObject) {
        result.push_back(&gameObject);
        return true;
    });
}

void GetComponentsInChildrenRecursive(GameObject& gameObject, bool includeInactive, int32_t classID,
                                      dynamic_array<Component*>& result)
{
    if (includeInactive || gameObject.IsActive())
    {
        for (int32_t i = 0; i < gameObject.GetComponentCount(); ++i)
        {
            if (!Object::IsDerivedFromClassID(gameObject.GetComponentClassIDAtIndex(i), classID))
                continue;
            if (Component* component = gameObject.GetComponentPtrAtIndex(i))
                result.push_back(component);
        }
    }
    Transform* transform = static_cast<Transform*>(gameObject.QueryComponentExactType(ClassID_Transform));
    if (transform == nullptr)
        return;
    for (int32_t i = 0; i < transform->GetChildrenCount(); ++i)
    {
        Transform* child = transform->GetChildPtr(i);
        GameObject* childObject = child != nullptr ? child->GetGameObjectPtr() : nullptr;
        if (childObject != nullptr)
            GetComponentsInChildrenRecursive(*childObject, includeInactive, classID, result);
    }
}

Component* FindComponentInParents(GameObject& gameObject, int32_t classID)
{
    return FindInParents<false>(gameObject, classID);
}

Component* FindComponentInParentsExactType(GameObject& gameObject, int32_t classID)
{
    return FindInParents<true>(gameObject, classID);
}

namespace
{
// The active game objects of a level-wide message, and which of them have a component whose class
// handles it, found on the job workers in index ranges: a level's game objects are mostly bare
// (a transform only), and each answer reads the object's component list, scattered in memory.
struct ReceiverMarks
{
    const MessageDescriptor* message;
    const Object::WithID* objects;
    uint8_t* marks;

    static void Mark(void* self, int32_t begin, int32_t end)
    {
        const ReceiverMarks& walk = *static_cast<ReceiverMarks*>(self);
        constexpr int32_t kPrefetchAhead = 8;
        for (int32_t i = begin; i < end; ++i)
        {
            if (i + kPrefetchAhead < end)
                __builtin_prefetch(walk.objects[i + kPrefetchAhead].object);
            walk.marks[i] = static_cast<const GameObject*>(walk.objects[i].object)->HasComponentClassHandling(*walk.message);
        }
    }
};

// Ranges of this many game objects at least: fewer cost less to ask about than to hand out.
constexpr int kReceiverMarksPerRange = 2048;

// False (nothing marked) without job workers or a free job group: each game object is then asked
// in its turn, as the marks would save nothing.
bool MarkReceivers(const MessageDescriptor& message, const dynamic_array<Object::WithID>& active,
                   dynamic_array<uint8_t>& marks)
{
    JobScheduler* scheduler = GetJobScheduler();
    if (scheduler == nullptr || scheduler->GetWorkerCount() == 0 || active.size() > (size_t)INT32_MAX)
        return false;
    const int count = (int)active.size();
    const int ranges = scheduler->GetRangeJobCount(count, kReceiverMarksPerRange);
    if (ranges < 2)
        return false;
    const JobGroupID group = scheduler->BeginGroup(ranges);
    if (group < 0)
        return false;
    marks.resize_uninitialized(active.size());
    ReceiverMarks walk{&message, active.data(), marks.data()};
    const bool submitted = scheduler->SubmitJobRange(group, &ReceiverMarks::Mark, &walk, count, kReceiverMarksPerRange);
    scheduler->WaitForGroup(group);
    return submitted;
}
} // namespace

void SendMessageToEveryone(const MessageDescriptor& message, MessageData& data)
{
    // One sorted array, not a node per object: a level has tens of thousands of them.
    // Sorted by ID before any object is read: a level's objects mostly lie in memory in the order
    // of their IDs, so the activity test walks memory in order instead of in hash order.
    dynamic_array<Object::WithID> active(kMemTempAlloc);
    Object::FindAllDerivedObjectsWithIDs(ClassID_GameObject, &active);
    constexpr size_t kPrefetchAhead = 8;
    size_t kept = 0;
    for (size_t i = 0; i < active.size(); ++i)
    {
        if (i + kPrefetchAhead < active.size())
            __builtin_prefetch(active[i + kPrefetchAhead].object);
        if (static_cast<GameObject*>(active[i].object)->IsActive())
            active[kept++] = active[i];
    }
    active.resize_uninitialized(kept);
    // A game object none of whose components' classes handles the message is passed while no
    // component list and no dispatch entry has changed since the marks were made (a receiver may
    // add a handling component to a later one).
    const uint64_t structure = ReadSceneStructureStamp();
    dynamic_array<uint8_t> receivers(kMemTempAlloc);
    const bool marked = MarkReceivers(message, active, receivers);
    // Receivers may create, destroy or deactivate game objects: once any object has left the map,
    // each ID is resolved again.
    const uint64_t unregistered = Object::GetUnregisterCount();
    for (size_t i = 0; i < active.size(); ++i)
    {
        if (marked && receivers[i] == 0 && SceneStructureStampNow() == structure)
            continue;
        GameObject* gameObject = nullptr;
        if (Object::GetUnregisterCount() == unregistered)
        {
            if (i + kPrefetchAhead < active.size())
                __builtin_prefetch(active[i + kPrefetchAhead].object);
            gameObject = static_cast<GameObject*>(active[i].object);
        }
        else
        {
            if (i + kPrefetchAhead < active.size())
                Object::PrefetchInstanceID(active[i + kPrefetchAhead].instanceID);
            Object* object = Object::IDToPointerNoLoad(active[i].instanceID);
            if (object == nullptr || !Object::IsDerivedFromClassID(object->GetClassID(), ClassID_GameObject))
                continue;
            gameObject = static_cast<GameObject*>(object);
        }
        if (gameObject->IsActive())
            gameObject->SendMessageToComponents(message, data);
    }
}

Component* QueryComponentWithScriptClass(GameObject& gameObject, int32_t classID, Object* script)
{
    if (classID != ClassID_MonoBehaviour)
        return gameObject.QueryComponent(classID);
    if (script == nullptr)
        return nullptr;
    ScriptingClassPtr scriptClass = GetMonoScriptClass(*script);
    if (scriptClass == nullptr)
        return nullptr;
    for (int32_t i = 0; i < gameObject.GetComponentCount(); ++i)
    {
        if (!Object::IsDerivedFromClassID(gameObject.GetComponentClassIDAtIndex(i), ClassID_MonoBehaviour))
            continue;
        Component* behaviour = gameObject.GetComponentPtrAtIndex(i);
        if (behaviour == nullptr)
            continue;
        // A behaviour owns its managed instance; without one it matches nothing.
        ScriptingObjectPtr instance = behaviour->GetCachedScriptingObject();
        if (instance != nullptr && ScriptingClassIsSubclassOf(GetScriptingObjectClass(instance), scriptClass))
            return behaviour;
    }
    return nullptr;
}

std::string GetObjectDescription(Object* object)
{
    if (object == nullptr)
        return "null";
    std::string type;
    if (Object::IsDerivedFromClassID(object->GetClassID(), ClassID_MonoBehaviour))
    {
        if (ScriptingClassPtr klass = GetMonoBehaviourClass(static_cast<Component&>(*object)))
        {
            const char* space = GetScriptingClassNamespace(klass);
            type = (space != nullptr && space[0] != '\0') ? std::string(space) + "." : std::string();
            type += GetScriptingClassName(klass);
        }
    }
    else
        type = std::string("KavraEngine.") + object->GetClassName();
    return FormatString("%s (%s)", object->GetName(), type.c_str());
}

int32_t ScriptingStringToTag(ScriptingStringPtr name)
{
    // The raise unwinds past this frame without running destructors: the text is gone by then,
    // the message kept in a plain buffer.
    char message[kScriptingExceptionMessageSize];
    {
        const std::string text = ScriptingStringRefToStdString(name);
        const int32_t tag = TagFromName(text);
        if (tag != -1)
            return tag;
        const int length = snprintf(message, sizeof(message), "Tag: %s is not defined!", text.c_str());
        if (length >= (int)sizeof(message))
            CutUTF8AtCharacterBoundary(message, (int)sizeof(message) - 1);
    }
    RaiseKavraException("%s", message);
}

void OpenConsoleFile()
{
    const std::string path = GetConsoleLogPath();
    if (path.empty())
    {
        ErrorString("There is no player log file to open");
        return;
    }
    OpenWithDefaultApplication(path);
}
