/*
 * Runs the component list of a scene entity and the state derived from it: the supported-message
 * mask, the cached active state and the place in the active lists. Changes to the list are stamped
 * through NoteSceneStructureWrite, and the paths that attach or remove a component end by
 * recomputing the mask. Activation first settles the cached state down the transform hierarchy
 * while collecting components in a queue, and wakes them only after that walk. Messages go through
 * the class dispatch table, using the class ID stored in each pair. After loading,
 * CheckConsistency drops bad pairs and makes sure that a transform exists.
 */
#include "Runtime/Objects/GameObject.h"

#include "Runtime/Foundation/LogAssert.h"
#include "Runtime/Objects/ActiveGameObjectLists.h"
#include "Runtime/Objects/Behaviour.h"
#include "Runtime/Objects/BuiltinMessages.h"
#include "Runtime/Objects/GameObjectUtility.h"
#include "Runtime/Objects/MessageHandler.h"
#include "Runtime/Objects/ObjectSerializeDefines.h"
#include "Runtime/Objects/Transform.h"
#include "Runtime/Serialization/PostLoadAwakeQueue.h"

KAVRA_IMPLEMENT_SERIALIZE(GameObject)

namespace
{
int32_t StoredInstanceID(ComponentPair& pair)
{
    return pair.component.GetInstanceID();
}
}

GameObject::GameObject(MemoryLabel label, ObjectCreationMode mode)
    : EditorExtension(label, mode), m_Component(kMemBaseObject)
{
    m_Name.SetEmpty();
    m_ActiveListNode.owner = this;
}

GameObject::~GameObject()
{
    // The node is embedded in this object, so its list neighbours would keep pointing into freed
    // memory if it stayed linked.
    m_ActiveListNode.Unlink();
    m_Name.Release();
}

void GameObject::InitializeClass()
{
    CreateActiveGameObjectLists();
}

// InitializeObjectModel creates the message registry before the class callbacks run, but it is
// torn down here together with the active lists.
void GameObject::CleanupClass()
{
    DestroyActiveGameObjectLists();
    DestroyMessageHandler();
}

// --- Component list ---

Component* GameObject::QueryComponent(int32_t classID)
{
    for (ComponentPair& pair : m_Component)
    {
        // The stored class ID decides the match, so components of other classes are not resolved.
        // The first match ends the search even if its pointer resolves to null.
        if (Object::IsDerivedFromClassID(pair.classID, classID))
            return pair.component.Get();
    }
    return nullptr;
}

Component* GameObject::QueryComponentExactType(int32_t classID)
{
    for (ComponentPair& pair : m_Component)
    {
        if (pair.classID == classID)
            return pair.component.Get();
    }
    return nullptr;
}

int32_t GameObject::CountDerivedComponents(int32_t classID) const
{
    int32_t count = 0;
    for (const ComponentPair& pair : m_Component)
    {
        if (Object::IsDerivedFromClassID(pair.classID, classID))
            ++count;
    }
    return count;
}

int32_t GameObject::GetComponentIndex(const Component* component)
{
    for (size_t i = 0; i < m_Component.size(); ++i)
    {
        // Compares resolved pointers, so passing null finds the first pair whose component does
        // not resolve, and -1 means no match.
        if (m_Component[i].component.Get() == component)
            return (int32_t)i;
    }
    return -1;
}

// The pair and the back link are in place before PostLoad, so the component can reach its game
// object and siblings from there. The notification goes out after PostLoad and reaches the new
// component too, since it is already in the list. The mask is recomputed last, when the component
// has finished both steps.
void GameObject::AttachComponent(Component& component)
{
    NoteSceneStructureWrite();
    ComponentPair pair;
    pair.classID = component.GetClassID();
    pair.component = &component;
    m_Component.push_back(pair);
    component.Object::SetHideFlags(GetHideFlags());
    component.SetGameObjectInternal(this);
    // IsActive may compute and cache the state here for the first time. An inactive game object
    // gives its component the default mode, and activation follows later through the queue.
    component.PostLoad(IsActive() ? kPostLoadActivation : kPostLoadDefault);

    MessageData data;
    data.SetObject(&component, ClassID_Component);
    SendMessageToComponents(kOnDidAddComponent, data);
    RecomputeSupportedMessages();
}

void GameObject::AddComponentPairNoNotify(Component& component)
{
    NoteSceneStructureWrite();
    ComponentPair pair;
    pair.classID = component.GetClassID();
    pair.component = &component;
    m_Component.push_back(pair);
    component.SetGameObjectInternal(this);
}

// Changes the list alone: the component keeps its game-object link and the mask goes stale, so
// callers handle both. Later pairs move down by one index.
void GameObject::EraseComponentPair(int32_t index)
{
    NoteSceneStructureWrite();
    m_Component.erase(m_Component.begin() + index);
}

void GameObject::RemoveComponentAtIndex(int32_t index)
{
    if (index < 0 || index >= (int32_t)m_Component.size())
        return;
    // Read before the erase, which destroys the pair. The component itself is not destroyed, only
    // cut loose from this game object.
    Component* component = m_Component[index].component.Get();
    EraseComponentPair(index);
    if (component != nullptr)
        component->SetGameObjectInternal(nullptr);
    RecomputeSupportedMessages();
}

void GameObject::SwapComponents(int32_t indexA, int32_t indexB)
{
    NoteSceneStructureWrite();
    const int32_t count = (int32_t)m_Component.size();
    if (indexA < 0 || indexB < 0 || indexA >= count || indexB >= count)
        return;
    std::swap(m_Component[indexA], m_Component[indexB]);
    const int32_t indices[2] = {indexA, indexB};
    for (int32_t index : indices)
    {
        if (!Object::IsDerivedFromClassID(m_Component[index].classID, ClassID_Behaviour))
            continue;
        Behaviour* behaviour = static_cast<Behaviour*>(m_Component[index].component.Get());
        if (behaviour != nullptr && behaviour->GetEnabled())
        {
            // Switching off and on again makes the behaviour leave its update list and rejoin it,
            // so that its place there reflects the new component order.
            behaviour->SetEnabled(false);
            behaviour->SetEnabled(true);
        }
    }
}

// Rewrites the pair only. The game-object links of the old and new components and the message mask
// stay as they were, and an ID that finds no object is stored with class 0.
void GameObject::SetComponentAtIndexByID(int32_t instanceID, int32_t index)
{
    NoteSceneStructureWrite();
    if (index < 0 || index >= (int32_t)m_Component.size())
        return;
    Object* object = Object::IDToPointer(instanceID);
    m_Component[index].classID = object != nullptr ? object->GetClassID() : 0;
    m_Component[index].component.SetInstanceID(instanceID);
}

void GameObject::WillDestroyGameObject()
{
    // Set before the components are told: a RecomputeSupportedMessages call during the teardown
    // then leaves the mask at 0 and notifies no component.
    m_IsDestroying = true;
    for (size_t i = 0; i < m_Component.size(); ++i)
    {
        Component* component = m_Component[i].component.Get();
        if (component != nullptr)
            component->WillDestroyComponent();
    }
}

void GameObject::MakeComponentListExact()
{
    NoteSceneStructureWrite();
    if (m_Component.capacity() == m_Component.size())
        return;
    // With 5 pairs in a buffer for 8, the copy reserves exactly 5 and is swapped in; the larger
    // buffer is released when the local goes out of scope.
    Container exact(kMemBaseObject);
    exact.reserve(m_Component.size());
    exact.assign(m_Component.begin(), m_Component.end());
    m_Component.swap(exact);
}

void GameObject::ValidateLoadedLayer()
{
    // GetLayerMask shifts 1u by this value, and a shift by 32 or more is undefined. The field is
    // unsigned, so a negative number in the data shows up as a huge layer and is caught here as
    // well.
    if (m_Layer < 32)
        return;
    ErrorStringObject("A game object can only be in one layer. The layer needs to be in the range [0...31]",
                      GetInstanceID());
    m_Layer = 0;
}

// --- Object overrides ---

void GameObject::Reset()
{
    // Only the layer and tag return to their defaults; the name, the active switch and the
    // component list are kept.
    Super::Reset();
    m_Layer = 0;
    m_Tag = 0;
}

void GameObject::SetName(const char* name)
{
    m_Name.Assign(name != nullptr ? name : "", GetMemoryLabel());
}

void GameObject::SetHideFlags(int32_t flags)
{
    Object::SetHideFlags(flags);
    for (ComponentPair& pair : m_Component)
    {
        // The qualified call runs the Object version directly and skips any override in the
        // component's class.
        Component* component = pair.component.Get();
        if (component != nullptr)
            component->Object::SetHideFlags(flags);
    }
}

void GameObject::PostLoad(int32_t mode)
{
    // The mode is not used: whatever the reason for the load, the mask and the list membership are
    // derived afresh from the current data.
    RecomputeSupportedMessages();
    RelinkActiveList();
}

Transform* GameObject::FirstTransform()
{
    return AsTransform(QueryComponentExactType(ClassID_Transform));
}

// The order of the passes matters. Pairs that cannot be loaded go first, the rest are resolved,
// and only then is ownership checked, because that reads the component's own link. Transforms are
// counted last, on pairs known to belong here. The index moves on only when a pair is kept: in [A,
// bad, C], erasing index 1 puts C there, and it is checked next.
void GameObject::CheckConsistency()
{
    NoteSceneStructureWrite();
    for (size_t i = 0; i < m_Component.size();)
    {
        if (!ErasePairIfUnavailable(i))
            ++i;
    }
    // Every pair is resolved before any is checked.
    for (ComponentPair& pair : m_Component)
        pair.component.Get();
    for (size_t i = 0; i < m_Component.size();)
    {
        if (!ErasePairIfNotOwned(i))
            ++i;
    }
    if (!SeparateExtraTransforms())
    {
        ErrorStringObject("Transform component could not be found on game object. Adding one!", GetInstanceID());
        ProduceAndAttachComponent(*this, ClassID_Transform, nullptr, nullptr);
    }
    // The erasing steps above do not touch the mask, so one recompute at the end covers them all.
    RecomputeSupportedMessages();
}

bool GameObject::ErasePairIfUnavailable(size_t index)
{
    ComponentPair& pair = m_Component[index];
    if (!pair.component.IsResolved())
    {
        // A live component is resolved by the look-up that finds it, as its Get() would next: a
        // loaded level's game objects would otherwise look every component up twice.
        const int32_t id = pair.component.GetInstanceID();
        // A live object that is not a component is stored as null and its pair kept for now; the
        // ownership pass then finds the null component, reports it and erases the pair.
        if (Object* live = id != 0 ? Object::IDToPointerNoLoad(id) : nullptr)
        {
            pair.component = Object::IsDerivedFromClassID(live->GetClassID(), ClassID_Component)
                                 ? static_cast<Component*>(live)
                                 : nullptr;
            return false;
        }
    }
    if (IsObjectAvailable(StoredInstanceID(pair)))
        return false;
    // Reported before the erase, since the message needs the class ID stored in the pair.
    ErrorStringObjectFormat(GetInstanceID(), "Component %s could not be loaded when loading game object. Cleaning up!",
                            Object::ClassIDToString(m_Component[index].classID));
    EraseComponentPair((int32_t)index);
    return true;
}

bool GameObject::ErasePairIfNotOwned(size_t index)
{
    const char* className = Object::ClassIDToString(m_Component[index].classID);
    Component* component = m_Component[index].component.Get();
    if (component == nullptr)
    {
        ErrorStringObjectFormat(GetInstanceID(), "Failed to load component (%s)! Removing it!", className);
        EraseComponentPair((int32_t)index);
        return true;
    }
    GameObject* owner = component->GetGameObjectPtr();
    if (owner == this)
        return false;
    // A component that names no owner is adopted rather than dropped, as no other game object
    // claims it.
    if (owner == nullptr)
    {
        component->SetGameObjectInternal(this);
        ErrorStringObjectFormat(GetInstanceID(), "Component (%s) has a broken GameObject reference. Fixing!",
                                className);
        return false;
    }
    ErrorStringObjectFormat(GetInstanceID(), "Failed to load component (%s)! Removing it!", className);
    // The component still names its other owner, so its link is left alone. It is only hidden and
    // kept from being saved, and this list gives it up.
    component->Object::SetHideFlags(kHideAndDontSave);
    EraseComponentPair((int32_t)index);
    return true;
}

bool GameObject::SeparateExtraTransforms()
{
    bool seenTransform = false;
    for (size_t i = 0; i < m_Component.size();)
    {
        if (m_Component[i].classID != ClassID_Transform)
        {
            ++i;
            continue;
        }
        if (!seenTransform)
        {
            seenTransform = true;
            ++i;
            continue;
        }
        // A persistent object keeps its extra transforms, so the index must advance here. In the
        // other case the move erases the pair, and the next pair arrives at the same index.
        if (IsPersistent())
        {
            ErrorStringObject("Object has multiple transform components!", GetInstanceID());
            ++i;
            continue;
        }
        MoveTransformToOrphan(i);
    }
    return seenTransform;
}

// Detaches the transform in three steps, from its parent, from this list and from its owner,
// before AttachComponent links it to the new game object. The pointer is taken first because the
// erase destroys the pair that holds it.
void GameObject::MoveTransformToOrphan(size_t index)
{
    Component* transform = m_Component[index].component.Get();
    if (Transform* extra = AsTransform(transform))
        extra->SetParent(nullptr, kKeepWorldPose);
    EraseComponentPair((int32_t)index);
    transform->SetGameObjectInternal(nullptr);
    RecomputeSupportedMessages();

    GameObject* orphan = static_cast<GameObject*>(
        Object::AllocateAndAssignInstanceID(GameObject::Factory(kMemBaseObject, kCreateObjectDefault)));
    // Nothing here turns on the active switch, which starts as false, so the orphan stays inactive
    // and its transform gets the default post-load mode.
    orphan->Reset();
    orphan->PostLoad(kPostLoadCreated);
    orphan->SetName("!! ORPHAN TRANSFORM !!");
    orphan->AttachComponent(*transform);
    ErrorStringObject("Object has multiple transform components. Created dummy GameObject and added transform to it!",
                      GetInstanceID());
}

// --- Activation ---

bool GameObject::IsActive()
{
    // 255 means not computed yet; 0 and 1 are settled answers.
    if (m_ActiveCache != 255)
        return m_ActiveCache != 0;
    bool active = m_IsActive && !IsPersistent() && !IsPrefabParent();
    // The object's own answer is cached before the parent is asked, and overwritten if there is a
    // parent. With its own switch on and an inactive parent, the cache goes from 1 to 0. Asking
    // the parent fills the caches of the ancestors it visits, up to the first one already settled
    // or inactive by itself.
    m_ActiveCache = active ? 1 : 0;
    Transform* transform = FirstTransform();
    if (transform == nullptr || !active)
        return active;
    if (Transform* parent = transform->GetParent())
    {
        GameObject* parentObject = parent->GetGameObjectPtr();
        // A parent transform without a game object counts as inactive.
        active = parentObject != nullptr && parentObject->IsActive();
        m_ActiveCache = active ? 1 : 0;
    }
    return active;
}

// Recomputes this object's cache before visiting the children, because each child's IsActive reads
// the parent's cached answer. Deactivation takes effect on components at once, children first,
// whereas activation only queues them. The caller must run AwakeAll afterwards, so that components
// wake when the whole hierarchy already has its new state.
void GameObject::UpdateActivationRecursive(int32_t mode, PostLoadAwakeQueue& queue)
{
    // Component callbacks can lead back here while the walk is still running. The nested call is
    // refused, as it would reset the cache that the outer walk is working from.
    if (m_ActivationBusy)
    {
        ErrorStringObject("GameObject is already being activated or deactivated.", GetInstanceID());
        return;
    }
    m_ActivationBusy = true;

    const uint8_t oldCache = m_ActiveCache;
    m_ActiveCache = 255;
    const bool active = IsActive();
    // A state never computed counts as changed, so components then get their queue entry or
    // Deactivate call even without a visible switch. Otherwise old 1 and new 0 is a change, while
    // old 0 and new 0 is not.
    const bool changed = oldCache == 255 || (oldCache != 0) != active;

    if (Transform* transform = FirstTransform())
    {
        // The count is re-read: a child's update may change the hierarchy.
        for (int32_t i = 0; i < transform->GetChildrenCount(); ++i)
        {
            Transform* child = transform->GetChildPtr(i);
            GameObject* childObject = child != nullptr ? child->GetGameObjectPtr() : nullptr;
            if (childObject != nullptr)
                childObject->UpdateActivationRecursive(mode, queue);
        }
    }

    if (changed)
    {
        if (active)
        {
            for (size_t i = 0; i < m_Component.size(); ++i)
            {
                Component* component = m_Component[i].component.Get();
                if (component == nullptr)
                    continue;
                component->SetGameObjectInternal(this);
                queue.Add(*component);
            }
            // The game object is in the active lists before its queued components wake.
            RelinkActiveList();
        }
        else
        {
            for (size_t i = 0; i < m_Component.size(); ++i)
            {
                Component* component = m_Component[i].component.Get();
                if (component != nullptr)
                    component->Deactivate(mode);
            }
            m_ActiveListNode.Unlink();
        }
    }

    m_ActivationBusy = false;
}

void GameObject::Activate()
{
    // This call also fills the cache. Under an inactive parent the old state is then 0 and the new
    // one is 0 too, so the switch is stored but this object's components are not queued.
    if (IsActive())
        return;
    m_IsActive = true;
    PostLoadAwakeQueue queue(kMemTempAlloc);
    UpdateActivationRecursive(0, queue);
    queue.AwakeAll(kPostLoadActivation);
}

void GameObject::Deactivate(int32_t mode)
{
    if (!IsActive())
    {
        // The object may be inactive only because of a parent. Clearing its own switch keeps it
        // off when that parent is activated later.
        m_IsActive = false;
        return;
    }
    m_IsActive = false;
    PostLoadAwakeQueue queue(kMemTempAlloc);
    UpdateActivationRecursive(mode, queue);
    queue.AwakeAll(kPostLoadActivation);
}

void GameObject::SetActive(bool active)
{
    if (active)
        Activate();
    else
        Deactivate(0);
}

// Sets bare switches down the hierarchy and leaves the caches alone. SetActiveRecursively follows
// with a single update from the top, which then sees every switch at its final value instead of
// passing through mixed states.
void GameObject::SetActiveRecursivelyFlags(bool active)
{
    if (Transform* transform = FirstTransform())
    {
        for (int32_t i = 0; i < transform->GetChildrenCount(); ++i)
        {
            Transform* child = transform->GetChildPtr(i);
            GameObject* childObject = child != nullptr ? child->GetGameObjectPtr() : nullptr;
            if (childObject != nullptr)
                childObject->SetActiveRecursivelyFlags(active);
        }
    }
    m_IsActive = active;
}

void GameObject::SetActiveRecursively(bool active)
{
    if (IsPrefabParent())
    {
        ErrorStringObjectFormat(GetInstanceID(), "Prefab GameObject's can not be made active! (%s)", GetName());
        return;
    }
    SetActiveRecursivelyFlags(active);
    PostLoadAwakeQueue queue(kMemTempAlloc);
    UpdateActivationRecursive(0, queue);
    queue.AwakeAll(kPostLoadActivation);
}

void GameObject::RefreshActivation()
{
    // Nothing has been derived from the old parent yet, and the first IsActive call will use the
    // new one.
    if (m_ActiveCache == 255)
        return;
    UpdateActivation(0);
}

void GameObject::UpdateActivation(int32_t mode)
{
    PostLoadAwakeQueue queue(kMemTempAlloc);
    UpdateActivationRecursive(mode, queue);
    queue.AwakeAll(kPostLoadActivation);
}

void GameObject::RelinkActiveList()
{
    m_ActiveListNode.Unlink();
    ActiveGameObjectLists* lists = GetActiveGameObjectLists();
    if (lists == nullptr || !IsActive())
        return;
    // The tag picks the list, which is why SetTag comes through here after changing it.
    m_ActiveListNode.InsertAfter(m_Tag != 0 ? lists->tagged : lists->untagged);
}

// --- Layers and tags ---

void GameObject::SetLayer(int32_t layer)
{
    // The cast turns a negative layer into a huge number, so one comparison covers both ends: -1
    // becomes 4294967295 and is refused. The old layer is kept, unlike for loaded data, where it
    // becomes 0.
    if ((uint32_t)layer >= 32)
    {
        ErrorStringObject("A game object can only be in one layer. The layer needs to be in the range [0...31]",
                          GetInstanceID());
        return;
    }
    m_Layer = (uint32_t)layer;
    MessageData data;
    SendMessageToComponents(kOnLayersChanged, data);
}

void GameObject::SetTag(uint32_t tag)
{
    m_Tag = (uint16_t)tag;
    RelinkActiveList();
    // Tag changes are announced with the same message as layer changes.
    MessageData data;
    SendMessageToComponents(kOnLayersChanged, data);
}

// --- Messages ---

void GameObject::SendMessageToComponents(const MessageDescriptor& descriptor, MessageData& data)
{
    MessageHandler* handler = GetMessageHandlerPtr();
    const int32_t messageID = descriptor.messageID;
    if (handler == nullptr || messageID < 0 || messageID >= handler->messageCount)
        return;
    // One row holds the handlers of all classes for this message, so a component costs a single
    // look-up, and one without a handler is skipped before its pointer is resolved.
    MessageHandlerFunction* const* row = handler->GetDispatchRow(messageID);
    const uint32_t classCount = (uint32_t)handler->classCount;
    // A handler may destroy this game object at once: its components and this object are then
    // freed, so the walk stops as soon as the ID no longer names it.
    const int32_t selfID = GetInstanceID();
    // The size is re-read each step: a handler may add components, which are reached too.
    for (size_t i = 0; i < m_Component.size(); ++i)
    {
        const uint32_t classID = (uint32_t)m_Component[i].classID;
        // A negative stored class ID becomes a large unsigned value and fails this check too.
        if (classID >= classCount)
            continue;
        MessageHandlerFunction* function = row[classID];
        if (function == nullptr)
            continue;
        Component* component = m_Component[i].component.Get();
        if (component == nullptr)
            continue;
        function(component, messageID, data);
        if (Object::IDToPointerNoLoad(selfID) != this)
            return;
    }
}

bool GameObject::HasComponentClassHandling(const MessageDescriptor& descriptor) const
{
    MessageHandler* handler = GetMessageHandlerPtr();
    const int32_t messageID = descriptor.messageID;
    if (handler == nullptr || messageID < 0 || messageID >= handler->messageCount)
        return false;
    MessageHandlerFunction* const* row = handler->GetDispatchRow(messageID);
    const uint32_t classCount = (uint32_t)handler->classCount;
    for (const ComponentPair& pair : m_Component)
        if ((uint32_t)pair.classID < classCount && row[(uint32_t)pair.classID] != nullptr)
            return true;
    return false;
}

bool GameObject::WillHandleMessage(const MessageDescriptor& descriptor)
{
    MessageHandler* handler = GetMessageHandlerPtr();
    const int32_t messageID = descriptor.messageID;
    if (handler == nullptr || messageID < 0 || messageID >= handler->messageCount)
        return false;
    for (size_t i = 0; i < m_Component.size(); ++i)
    {
        const int32_t classID = m_Component[i].classID;
        // The table check is cheap and comes first; only a component that passes it is resolved
        // and asked about this message.
        if ((uint32_t)classID >= (uint32_t)handler->classCount || !handler->IsSupported(classID, messageID))
            continue;
        Component* component = m_Component[i].component.Get();
        if (component != nullptr && handler->HasHandler(component, classID, messageID))
            return true;
    }
    return false;
}

// Combines the masks of all components and tells them only when the result differs. Masks 1 and 4
// give 5; if a third component adds 4 again, the result is still 5 and nobody is notified.
void GameObject::RecomputeSupportedMessages()
{
    const uint32_t oldMask = m_SupportedMessages;
    m_SupportedMessages = 0;
    // During destruction the mask stays 0 and the components are not told.
    if (m_IsDestroying)
        return;
    for (ComponentPair& pair : m_Component)
    {
        Component* component = pair.component.Get();
        if (component != nullptr)
            m_SupportedMessages |= component->CalculateSupportedMessages();
    }
    if (m_SupportedMessages == oldMask)
        return;
    NoteSceneStructureWrite();
    // Walks by index and re-reads the size, so the loop holds no iterator that a change to the
    // list during a callback could invalidate.
    for (size_t i = 0; i < m_Component.size(); ++i)
    {
        Component* component = m_Component[i].component.Get();
        if (component != nullptr)
            component->SupportedMessagesDidChange(m_SupportedMessages);
    }
}

void GameObject::RegisterMessageHandler(int32_t classID, const MessageDescriptor& descriptor,
                                        MessageHandlerFunction* handler, int32_t parameterClassID)
{
    RegisterClassMessageHandler(classID, descriptor, handler, parameterClassID);
}

void GameObject::RegisterGeneralMessageHandler(int32_t classID, MessageHandlerFunction* handler,
                                               MessageCheckFunction* check)
{
    RegisterClassGeneralMessageHandler(classID, handler, check);
}

