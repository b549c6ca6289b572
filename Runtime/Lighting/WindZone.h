#pragma once
// Wind for the systems that bend or push things (trees, grass, particles): directional zones blow
// along their forward axis everywhere, spherical ones outward from their position within a radius.
// The strength pulses with a sum of three cosines. Enabled zones on active game objects are held
// in one intrusive list in registration order.
#include <cstdint>

#include "Runtime/Math/AABB.h"
#include "Runtime/Math/Vector4f.h"
#include "Runtime/Objects/Behaviour.h"
#include "Runtime/Objects/ObjectDefines.h"

class WindZone;

struct WindZoneListNode
{
    WindZoneListNode* previous = nullptr;
    WindZoneListNode* next = nullptr;
    WindZone* owner = nullptr;
    bool IsLinked() const { return next != nullptr; }
};

// The circular list of active zones; head.next is the earliest registered.
struct WindZoneList
{
    WindZoneListNode head;
    WindZoneList();
    ~WindZoneList();
    bool empty() const { return head.next == &head; }
};

enum WindZoneMode : int32_t
{
    kWindZoneDirectional = 0,
    kWindZoneSpherical = 1,
};

class WindZone : public Behaviour
{
    KAVRA_DECLARE_OBJECT_CLASS(WindZone, Behaviour)
    KAVRA_DECLARE_SERIALIZE(WindZone)

public:
    WindZone(MemoryLabel label, ObjectCreationMode mode);
    ~WindZone() override;

    void AddToManager() override;
    void RemoveFromManager() override;

    // x, y, z the force at the box, w the turbulence.
    Vector4f ComputeWindForce(const AABB& bounds, float time);

    int32_t GetMode() const { return m_Mode; }
    void SetMode(int32_t mode) { m_Mode = mode; }
    float GetRadius() const { return m_Radius; }
    void SetRadius(float radius) { m_Radius = radius; }
    float GetWindMain() const { return m_WindMain; }
    void SetWindMain(float value) { m_WindMain = value; }
    float GetWindTurbulence() const { return m_WindTurbulence; }
    void SetWindTurbulence(float value) { m_WindTurbulence = value; }
    float GetWindPulseMagnitude() const { return m_WindPulseMagnitude; }
    void SetWindPulseMagnitude(float value) { m_WindPulseMagnitude = value; }
    float GetWindPulseFrequency() const { return m_WindPulseFrequency; }
    void SetWindPulseFrequency(float value) { m_WindPulseFrequency = value; }
    bool IsInActiveList() const { return m_ListNode.IsLinked(); }

private:
    void Unlink();

    int32_t m_Mode = kWindZoneDirectional;
    float m_Radius = 20.0f;
    float m_WindMain = 1.0f;
    float m_WindTurbulence = 1.0f;
    float m_WindPulseMagnitude = 0.5f;
    float m_WindPulseFrequency = 0.01f;
    WindZoneListNode m_ListNode;
};

template<class TransferFunction>
void WindZone::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.Transfer(m_Mode, "m_Mode");
    transfer.Transfer(m_Radius, "m_Radius");
    transfer.Transfer(m_WindMain, "m_WindMain");
    transfer.Transfer(m_WindTurbulence, "m_WindTurbulence");
    transfer.Transfer(m_WindPulseMagnitude, "m_WindPulseMagnitude");
    transfer.Transfer(m_WindPulseFrequency, "m_WindPulseFrequency");
}

// The pulse factor at a phase: 1 + 0.333 x magnitude x the three cosines.
float WindZonePulse(float phase, float magnitude);

WindZoneList& GetActiveWindZones();
// The sum over the list at the time since the level was loaded; zero for an empty list.
Vector4f ComputeWindForceAtBounds(WindZoneList& list, const AABB& bounds);
// The same at a given time.
Vector4f ComputeWindForceAtBounds(WindZoneList& list, const AABB& bounds, float time);
