/*
 * Keeps the active wind zones in a list and adds up their forces at a box. Zones link themselves
 * in through AddToManager and out through RemoveFromManager or their destructor;
 * ComputeWindForceAtBounds walks the list and sums what each zone's ComputeWindForce returns. The
 * list is a static object, so zones may outlive it at process exit: null links in its head mark
 * that state, and both adding and summing check for them.
 */
#include "Runtime/Lighting/WindZone.h"

#include <cmath>

#include "Runtime/Math/Intersection.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Objects/ObjectSerializeDefines.h"
#include "Runtime/Objects/TimeManager.h"
#include "Runtime/Objects/Transform.h"

KAVRA_IMPLEMENT_SERIALIZE(WindZone)

namespace
{
WindZoneList s_ActiveZones;

Transform* ZoneTransform(WindZone& zone)
{
    GameObject* go = zone.GetGameObjectPtr();
    return go != nullptr ? AsTransform(go->QueryComponentExactType(ClassID_Transform)) : nullptr;
}

// A collapsed direction gives no force rather than a NaN.
Vector3f SafeNormalize(const Vector3f& v)
{
    const float length = Magnitude(v);
    return length > 1e-6f ? v / length : Vector3f::zero;
}
} // namespace

WindZoneList::WindZoneList()
{
    head.previous = &head;
    head.next = &head;
}

WindZoneList::~WindZoneList()
{
    // Zones that outlive the list must not point into it.
    WindZoneListNode* node = head.next;
    while (node != nullptr && node != &head)
    {
        WindZoneListNode* next = node->next;
        node->previous = node->next = nullptr;
        node = next;
    }
    head.previous = head.next = nullptr;
}

WindZone::WindZone(MemoryLabel label, ObjectCreationMode mode) : Behaviour(label, mode)
{
    m_ListNode.owner = this;
}

WindZone::~WindZone()
{
    Unlink();
}

void WindZone::Unlink()
{
    if (!m_ListNode.IsLinked())
        return;
    m_ListNode.previous->next = m_ListNode.next;
    m_ListNode.next->previous = m_ListNode.previous;
    m_ListNode.previous = m_ListNode.next = nullptr;
}

void WindZone::AddToManager()
{
    // Adding a zone twice moves it to the end instead of linking it twice: A, B becomes B, A when
    // A is added again.
    Unlink();
    WindZoneListNode& head = s_ActiveZones.head;
    if (head.next == nullptr)
        return; // the list is gone (process exit)
    m_ListNode.previous = head.previous;
    m_ListNode.next = &head;
    head.previous->next = &m_ListNode;
    head.previous = &m_ListNode;
}

void WindZone::RemoveFromManager()
{
    Unlink();
}

float WindZonePulse(float phase, float magnitude)
{
    // The three cosines sum to between -3 and 3, so magnitude 0.5 keeps the factor within about
    // 0.5 to 1.5; at phase 0 it is 1.4995.
    return (std::cos(phase) + std::cos(0.375f * phase) + std::cos(0.05f * phase)) * 0.333f * magnitude + 1.0f;
}

Vector4f WindZone::ComputeWindForce(const AABB& bounds, float time)
{
    const Vector3f& c = bounds.GetCenter();
    // The position terms let the pulse travel across the world: 10 units along x shift it by 1
    // radian. At frequency 0.01 the fastest cosine repeats every 200 seconds.
    const float phase = time * 3.1415927f * m_WindPulseFrequency + 0.1f * c.x + 0.1f * c.z;
    const float pulse = WindZonePulse(phase, m_WindPulseMagnitude);
    Transform* transform = ZoneTransform(*this);
    if (m_Mode == kWindZoneDirectional)
    {
        const Vector3f forward = transform != nullptr ? transform->TransformDirection(Vector3f(0, 0, 1)) : Vector3f(0, 0, 1);
        const Vector3f force = SafeNormalize(forward) * (m_WindMain * pulse);
        return Vector4f(force, m_WindTurbulence * pulse);
    }
    const Vector3f p = transform != nullptr ? transform->GetPosition() : Vector3f::zero;
    // The direction aims at a point above the centre, while the falloff uses the distance to the
    // box: with radius 20, a box 10 away gets 1 - 100 / 400 = 0.75.
    const Vector3f q(c.x, c.y + 0.5f * bounds.GetExtent().y, c.z);
    const float falloff = 1.0f - CalculateSqrDistance(p, bounds) / (m_Radius * m_Radius);
    // Written as a negation so that a NaN, from radius 0 at distance 0, also ends in zero wind.
    if (!(falloff > 0.0f))
        return Vector4f(0, 0, 0, 0);
    const float f = falloff * pulse;
    const Vector3f force = SafeNormalize(q - p) * (m_WindMain * f);
    return Vector4f(force, m_WindTurbulence * f);
}

WindZoneList& GetActiveWindZones()
{
    return s_ActiveZones;
}

Vector4f ComputeWindForceAtBounds(WindZoneList& list, const AABB& bounds, float time)
{
    Vector4f sum(0, 0, 0, 0);
    if (list.head.next == nullptr)
        return sum;
    for (WindZoneListNode* node = list.head.next; node != &list.head; node = node->next)
    {
        const Vector4f force = node->owner->ComputeWindForce(bounds, time);
        sum = Vector4f(sum.x + force.x, sum.y + force.y, sum.z + force.z, sum.w + force.w);
    }
    return sum;
}

Vector4f ComputeWindForceAtBounds(WindZoneList& list, const AABB& bounds)
{
    float time = 0.0f;
    if (const TimeManager* manager = GetTimeManagerPtr())
        time = (float)(manager->GetCurrentTime() + manager->GetLevelLoadTimeOffset());
    return ComputeWindForceAtBounds(list, bounds, time);
}
