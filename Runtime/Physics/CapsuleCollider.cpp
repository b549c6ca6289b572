#include "Runtime/Physics/CapsuleCollider.h"

#include <cmath>

#include "Runtime/Foundation/LogAssert.h"

void CapsuleCollider::Reset()
{
    Collider::Reset();
    m_Center = Vector3f::zero;
    m_Radius = 0.5f;
    m_Height = 1.0f;
    m_Direction = 1;
}

void CapsuleCollider::SetHeight(float height)
{
    // A shape with an infinite or NaN extent would poison every query that meets it.
    if (!std::isfinite(height))
    {
        ErrorStringObject("CapsuleCollider height must be a finite number", GetInstanceID());
        return;
    }
    m_Height = height;
}
