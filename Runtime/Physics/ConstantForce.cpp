/*
 * Joins the fixed-step update list while registered and hands its four vectors to the rigidbody on
 * the same game object at each step.
 */
#include "Runtime/Physics/ConstantForce.h"

#include "Runtime/Foundation/LogAssert.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Objects/ObjectSerializeDefines.h"
#include "Runtime/Physics/Rigidbody.h"

KAVRA_IMPLEMENT_SERIALIZE(ConstantForce)

ConstantForce::ConstantForce(MemoryLabel label, ObjectCreationMode mode) : Behaviour(label, mode)
{
    m_FixedUpdateNode.behaviour = this;
}

ConstantForce::~ConstantForce()
{
    // The node is a member of this object, so it must leave the list before its memory goes away.
    BehaviourUpdateList::RemoveBehaviour(m_FixedUpdateNode);
}

void ConstantForce::Reset()
{
    Behaviour::Reset();
    m_Force = m_RelativeForce = m_Torque = m_RelativeTorque = Vector3f::zero;
}

void ConstantForce::FixedUpdate()
{
    GameObject* gameObject = GetGameObjectPtr();
    // Looked up on every step and never cached, so a body added or removed between steps is
    // noticed.
    Rigidbody* body =
        gameObject != nullptr ? static_cast<Rigidbody*>(gameObject->QueryComponent(ClassID_Rigidbody)) : nullptr;
    if (body == nullptr)
    {
        ErrorStringObject("ConstantForce requires a Rigidbody component, but non is present.", GetInstanceID());
        return;
    }
    body->AddForce(m_Force, 0);
    body->AddRelativeForce(m_RelativeForce, 0);
    body->AddTorque(m_Torque, 0);
    body->AddRelativeTorque(m_RelativeTorque, 0);
}

void ConstantForce::AddToManager()
{
    if (BehaviourUpdateList* list = GetFixedBehaviourManager())
        list->AddBehaviour(m_FixedUpdateNode, -1);
}

void ConstantForce::RemoveFromManager()
{
    BehaviourUpdateList::RemoveBehaviour(m_FixedUpdateNode);
}
