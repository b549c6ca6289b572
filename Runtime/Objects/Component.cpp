/*
 * Ties a component to its game object: name, activity and messages are all answered by going
 * through the one stored link. Loading resolves that link, the consistency check restores the game
 * object's side of it, and removal cuts both sides. A component without a game object answers with
 * its class name or false, or does nothing.
 */
#include "Runtime/Objects/Component.h"

#include "Runtime/Foundation/LogAssert.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Objects/ObjectSerializeDefines.h"

KAVRA_IMPLEMENT_SERIALIZE(Component)

GameObject* Component::GetGameObjectPtr()
{
    return m_GameObject.Get();
}

void Component::PostLoad(int32_t mode)
{
    if (!m_GameObject.IsResolved())
        m_GameObject.Resolve();
}

void Component::CheckConsistency()
{
    GameObject* gameObject = m_GameObject.Get();
    if (gameObject == nullptr)
        return;
    // An index of -1 means the link is one-sided: this component points at a game object whose
    // list lacks it.
    if (gameObject->GetComponentIndex(this) != -1)
        return;
    ErrorStringObjectFormat(gameObject->GetInstanceID(),
                            "CheckConsistency: GameObject does not reference component %s. Fixing.", GetClassName());
    gameObject->AttachComponent(*this);
}

const char* Component::GetName() const
{
    GameObject* gameObject = const_cast<TaggedObjectPtr<GameObject>&>(m_GameObject).Get();
    if (gameObject != nullptr)
        return gameObject->GetName();
    return GetClassName();
}

void Component::SetName(const char* name)
{
    if (GameObject* gameObject = m_GameObject.Get())
        gameObject->SetName(name);
}

bool Component::IsActive()
{
    GameObject* gameObject = m_GameObject.Get();
    return gameObject != nullptr && gameObject->IsActive();
}

void Component::RemoveFromGameObject()
{
    GameObject* gameObject = m_GameObject.Get();
    if (gameObject == nullptr)
        return;
    GameObject::Container& list = gameObject->GetComponentContainerInternal();
    NoteSceneStructureWrite();
    for (size_t i = 0; i < list.size(); ++i)
    {
        if (list[i].component.Get() == this)
        {
            // The erase shifts the later entries down, so the loop has to end here. The link is
            // dropped together with the list entry; when no entry matches, it stays set.
            list.erase(list.begin() + i);
            m_GameObject = nullptr;
            return;
        }
    }
}

void Component::SendMessageToComponents(const MessageDescriptor& descriptor, MessageData& data)
{
    if (GameObject* gameObject = m_GameObject.Get())
        gameObject->SendMessageToComponents(descriptor, data);
}
