#include "Runtime/Physics/SphereCollider.h"

void SphereCollider::Reset()
{
    Collider::Reset();
    m_Center = Vector3f::zero;
    m_Radius = 0.5f;
}
