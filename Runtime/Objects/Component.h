#pragma once
// The base of everything attached to a game object: it holds the link to its game object and gets
// told when the game object's messages, destruction and activation concern it.
#include <cstdint>

#include "Runtime/Objects/EditorExtension.h"
#include "Runtime/Objects/TaggedObjectPtr.h"
#include "Runtime/Serialization/TransferFlags.h"

class GameObject;
struct MessageDescriptor;
struct MessageData;

class Component : public EditorExtension
{
    KAVRA_DECLARE_OBJECT_CLASS(Component, EditorExtension)
    KAVRA_DECLARE_SERIALIZE(Component)

public:
    Component(MemoryLabel label, ObjectCreationMode mode) : EditorExtension(label, mode) {}

    // Resolves the game object link when it is still an instance ID.
    void PostLoad(int32_t mode) override;
    // Re-attaches itself to a game object that does not list it.
    void CheckConsistency() override;
    // The game object's name, else the class name.
    const char* GetName() const override;
    void SetName(const char* name) override;

    // The union of these masks over a game object's components is its supported-message mask.
    virtual uint32_t CalculateSupportedMessages() { return 0; }
    virtual void SupportedMessagesDidChange(uint32_t mask) {}
    // Every component, when its game object starts being destroyed.
    virtual void WillDestroyComponent() {}
    // When the game object leaves the active hierarchy.
    virtual void Deactivate(int32_t mode) {}

    GameObject* GetGameObjectPtr();
    GameObject& GetGameObject() { return *GetGameObjectPtr(); }
    // The link as stored (a resolved pointer or a tagged instance ID).
    TaggedObjectPtr<GameObject>& GetGameObjectLink() { return m_GameObject; }
    void SetGameObjectInternal(GameObject* gameObject) { m_GameObject = gameObject; }
    bool IsActive();

    // Erases its own pair from its game object's list and forgets the game object.
    void RemoveFromGameObject();
    // To the components of its game object; nothing without one.
    void SendMessageToComponents(const MessageDescriptor& descriptor, MessageData& data);

private:
    TaggedObjectPtr<GameObject> m_GameObject;
};

template<class TransferFunction>
void Component::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.SetVersion(1);
    if ((transfer.GetFlags() & TransferInstructionFlags::kIsCloningObject) == 0)
        transfer.Transfer(m_GameObject, "m_GameObject", 0x10041);
}
