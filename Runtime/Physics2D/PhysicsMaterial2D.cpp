/*
 * Keeps friction and bounciness inside their limits on both routes into the object: the setters
 * for callers, CheckConsistency for values read by Transfer.
 */
#include "Runtime/Physics2D/PhysicsMaterial2D.h"

#include "Runtime/Objects/ObjectSerializeDefines.h"
#include "Runtime/Physics2D/Box2DAdapter.h"

KAVRA_IMPLEMENT_SERIALIZE(PhysicsMaterial2D)

namespace
{
const float kMaxFriction = 100000.0f;
}

void PhysicsMaterial2D::Reset()
{
    Super::Reset();
    m_Friction = 0.4f;
    m_Bounciness = 0.0f;
}

void PhysicsMaterial2D::CheckConsistency()
{
    Super::CheckConsistency();
    // Transfer reaches the fields without the setters; a stored friction of -2 becomes 0 here.
    m_Friction = Box2DAdapter::Clamp(m_Friction, 0.0f, kMaxFriction);
    m_Bounciness = Box2DAdapter::Clamp(m_Bounciness, 0.0f, 1.0f);
}

void PhysicsMaterial2D::SetFriction(float friction)
{
    m_Friction = Box2DAdapter::Clamp(friction, 0.0f, kMaxFriction);
}

void PhysicsMaterial2D::SetBounciness(float bounciness)
{
    m_Bounciness = Box2DAdapter::Clamp(bounciness, 0.0f, 1.0f);
}
