#pragma once
// A named scene entity owning an ordered list of components. It answers component queries, attaches
// components, repairs inconsistent loaded data, computes whether it is active in the hierarchy,
// keeps itself in the active lists, carries its layer and tag, and delivers messages to its
// components.
#include <cstdint>

#include "Runtime/Foundation/ConstantString.h"
#include "Runtime/Foundation/DynamicArray.h"
#include "Runtime/Objects/Component.h"
#include "Runtime/Objects/EditorExtension.h"
#include "Runtime/Objects/MessageForwarder.h"
#include "Runtime/Objects/MessageHandler.h"
#include "Runtime/Objects/SceneWriteStamp.h"
#include "Runtime/Objects/TaggedObjectPtr.h"
#include "Runtime/Serialization/TransferFlags.h"

class GameObject;
class PostLoadAwakeQueue;
class Transform;

// A link of the intrusive list of active game objects.
struct GameObjectListNode
{
    GameObjectListNode* next = nullptr;
    GameObjectListNode* prev = nullptr;
    GameObject* owner = nullptr;

    bool IsLinked() const { return next != nullptr; }
    void Unlink()
    {
        if (next == nullptr)
            return;
        prev->next = next;
        next->prev = prev;
        next = nullptr;
        prev = nullptr;
    }
    // Links this node right after the head (at the front of the list).
    void InsertAfter(GameObjectListNode& head)
    {
        next = head.next;
        prev = &head;
        head.next->prev = this;
        head.next = this;
    }
};

// One entry of the component list: the component's class ID when it was added, and the component.
struct ComponentPair
{
    int32_t classID = 0;
    TaggedObjectPtr<Component> component;

    static const char* GetTypeString() { return "pair"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(classID, "first");
        transfer.Transfer(component, "second");
    }
};

class GameObject : public EditorExtension
{
    KAVRA_DECLARE_OBJECT_CLASS(GameObject, EditorExtension)
    KAVRA_DECLARE_SERIALIZE(GameObject)

public:
    typedef dynamic_array<ComponentPair> Container;

    GameObject(MemoryLabel label, ObjectCreationMode mode);
    ~GameObject() override;

    // Registers the class's message-handler and active-list services (class callbacks).
    static void InitializeClass();
    static void CleanupClass();

    // --- Component list ---
    // The first component whose stored class derives from classID.
    Component* QueryComponent(int32_t classID);
    Component* QueryComponentExactType(int32_t classID);
    // The same query, kept separate for the hierarchy code.
    Component* QueryComponentExactTypeImplementation(int32_t classID) { return QueryComponentExactType(classID); }
    template<class T>
    T* QueryComponent()
    {
        return static_cast<T*>(QueryComponent(T::GetClassIDStatic()));
    }
    int32_t CountDerivedComponents(int32_t classID) const;
    int32_t GetComponentIndex(const Component* component);
    int32_t GetComponentCount() const { return (int32_t)m_Component.size(); }
    Component* GetComponentPtrAtIndex(int32_t index) { return m_Component[index].component.Get(); }
    Component& GetComponentAtIndex(int32_t index) { return *m_Component[index].component.Get(); }
    int32_t GetComponentClassIDAtIndex(int32_t index) const { return m_Component[index].classID; }
    // Raw access; a caller that changes the list moves the structure stamp on (NoteSceneStructureWrite).
    Container& GetComponentContainerInternal() { return m_Component; }

    // The normal way a component joins: hide flags, link, post-load, "OnDidAddComponent", mask.
    void AttachComponent(Component& component);
    // Appends the pair and links the component, nothing else (hidden start-up objects).
    void AddComponentPairNoNotify(Component& component);
    void RemoveComponentAtIndex(int32_t index);
    // Exchanges two pairs; enabled behaviours among the two re-register in their update lists.
    void SwapComponents(int32_t indexA, int32_t indexB);
    // Stores (the class of the object with that ID, ID | 1) at the index.
    void SetComponentAtIndexByID(int32_t instanceID, int32_t index);
    // Marks the game object as being destroyed and tells every component.
    void WillDestroyGameObject();
    bool IsDestroying() const { return m_IsDestroying; }

    bool IsStatic() const { return false; }
    void SetIsStatic(bool) {}
    bool IsStaticBatchable() const { return false; }

    // --- Object overrides ---
    void PostLoad(int32_t mode) override;
    void CheckConsistency() override;
    void Reset() override;
    const char* GetName() const override { return m_Name.c_str(); }
    void SetName(const char* name) override;
    // Also on every component.
    void SetHideFlags(int32_t flags) override;

    // --- Activation ---
    // Own switch on, not file-owned, not a prefab parent, and the parent active too. Cached.
    bool IsActive();
    bool IsSelfActive() const { return m_IsActive; }
    void Activate();
    void Deactivate(int32_t mode);
    void SetActive(bool active);
    void SetActiveRecursively(bool active);
    // After a parent change: nothing while the state was never computed.
    void RefreshActivation();
    void UpdateActivation(int32_t mode);
    // The recursive update; children before this game object's components.
    void UpdateActivationRecursive(int32_t mode, PostLoadAwakeQueue& queue);
    uint8_t GetActiveCache() const { return m_ActiveCache; }
    bool IsActivationBusy() const { return m_ActivationBusy; }

    // --- Layers and tags ---
    uint32_t GetLayer() const { return m_Layer; }
    uint32_t GetLayerMask() const { return 1u << m_Layer; }
    void SetLayer(int32_t layer);
    uint32_t GetTag() const { return m_Tag; }
    void SetTag(uint32_t tag);
    GameObjectListNode& GetActiveListNode() { return m_ActiveListNode; }

    // --- Messages ---
    void SendMessageToComponents(const MessageDescriptor& descriptor, MessageData& data);
    // Whether some component will really act on the message (a general handler is asked).
    bool WillHandleMessage(const MessageDescriptor& descriptor);
    // Whether SendMessageToComponents would call any handler: some component's class has one for
    // the message. Reads only this object's list and the dispatch table, so other threads may ask
    // while nothing changes them.
    bool HasComponentClassHandling(const MessageDescriptor& descriptor) const;
    uint32_t GetSupportedMessages() const { return m_SupportedMessages; }
    void RecomputeSupportedMessages();

    static void RegisterMessageHandler(int32_t classID, const MessageDescriptor& descriptor,
                                       MessageHandlerFunction* handler, int32_t parameterClassID);
    static void RegisterGeneralMessageHandler(int32_t classID, MessageHandlerFunction* handler,
                                              MessageCheckFunction* check);

private:
    // Unlinks, then pushes at the front of the tagged or untagged list while active.
    void RelinkActiveList();
    void SetActiveRecursivelyFlags(bool active);
    Transform* FirstTransform();
    void EraseComponentPair(int32_t index);
    // Data may hold a layer outside 0..31: reported and reset to 0.
    void ValidateLoadedLayer();
    // After reading: capacity equals size.
    void MakeComponentListExact();
    // CheckConsistency steps. The Erase steps report whether they erased the pair (the next pair
    // then moves into its place).
    bool ErasePairIfUnavailable(size_t index);
    // Erases a pair whose component did not load or belongs to another game object; adopts a
    // component that names no game object.
    bool ErasePairIfNotOwned(size_t index);
    // Keeps the first transform and moves each later one to a new game object (a persistent game
    // object only reports them); whether there is a transform.
    bool SeparateExtraTransforms();
    void MoveTransformToOrphan(size_t index);

    Container m_Component;
    uint32_t m_Layer = 0;
    uint16_t m_Tag = 0;
    bool m_IsActive = false;
    uint8_t m_ActiveCache = 255;
    bool m_IsDestroying = false;
    bool m_ActivationBusy = false;
    uint32_t m_SupportedMessages = 0;
    ConstantString m_Name;
    GameObjectListNode m_ActiveListNode;
};

template<class TransferFunction>
void GameObject::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.SetVersion(4);
    if ((transfer.GetFlags() & TransferInstructionFlags::kIsCloningObject) == 0)
    {
        if (transfer.IsReading())
            NoteSceneStructureWrite();
        transfer.Transfer(m_Component, "m_Component", 0x10041);
        if (transfer.IsReading())
            MakeComponentListExact();
    }
    transfer.Transfer(m_Layer, "m_Layer");
    if (transfer.IsReading())
        ValidateLoadedLayer();
    if (transfer.IsRemapPPtrTransfer())
        return; // no further references
    std::string name(m_Name.c_str());
    transfer.Transfer(name, "m_Name");
    if (transfer.IsReading())
        m_Name.Assign(name.c_str(), GetMemoryLabel());
    transfer.Transfer(m_Tag, "m_Tag");
    transfer.Transfer(m_IsActive, "m_IsActive");
    // Data stored before version 4 kept no usable active switch for assets.
    if (transfer.IsVersionSmallerOrEqual(3) && IsPersistent())
        m_IsActive = true;
}

// Single receiver: dispatched only when the object's class handles the message. Inline, so a caller
// sending to many objects pays one call per receiver, the handler's.
inline void SendMessageToObject(Object& object, const MessageDescriptor& descriptor, MessageData& data)
{
    MessageHandler* handler = GetMessageHandlerPtr();
    const int32_t messageID = descriptor.messageID;
    const int32_t classID = object.GetClassID();
    if (handler == nullptr || messageID < 0 || messageID >= handler->messageCount ||
        (uint32_t)classID >= (uint32_t)handler->classCount)
        return;
    if (MessageHandlerFunction* function = handler->GetDispatchFunction(classID, messageID))
        function(&object, messageID, data);
}
