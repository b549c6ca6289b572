#pragma once
// The free-standing cloth: its mesh welded, cooked and simulated in world space in the dynamics
// scene, colliding with the scene's shapes, inflated by pressure, attached to colliders and torn.
// A ClothRenderer on the same game object draws it.
#include <cstddef>
#include <vector>

#include "Runtime/Physics/Cloth.h"
#include "Runtime/Physics/Collider.h"
#include "Runtime/Serialization/SerializeTraits.h"

class Mesh;

// A collider the cloth is attached to at creation.
struct ClothAttachment
{
    PPtr<Collider> m_Collider;
    bool m_TwoWayInteraction = false;
    bool m_Tearable = false;

    static const char* GetTypeString() { return "ClothAttachment"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(m_Collider, "m_Collider");
        transfer.Transfer(m_TwoWayInteraction, "m_TwoWayInteraction");
        transfer.Transfer(m_Tearable, "m_Tearable");
    }
};

// Stored as two 32-bit words and two bytes, unaligned: a count read from a file is bounded by the
// bytes that remain at 10 bytes an element.
template<>
constexpr size_t MinimumStoredSize<ClothAttachment>()
{
    return 10;
}

class InteractiveCloth : public Cloth
{
    KAVRA_DECLARE_OBJECT_CLASS(InteractiveCloth, Cloth)
    KAVRA_DECLARE_SERIALIZE(InteractiveCloth)

public:
    InteractiveCloth(MemoryLabel label, ObjectCreationMode mode);
    ~InteractiveCloth() override;

    void Reset() override;
    void PostLoad(int32_t mode) override;
    void FixedUpdate() override;
    void AddToManager() override;
    void RemoveFromManager() override;
    void UpdateRenderBuffers() override;
    void PauseSimulation() override;
    void ResumeSimulation() override;
    void Create() override;

    float GetFriction() const { return m_Friction; }
    void SetFriction(float value);
    float GetDensity() const { return m_Density; }
    void SetDensity(float value);
    float GetPressure() const { return m_Pressure; }
    void SetPressure(float value);
    float GetCollisionResponse() const { return m_CollisionResponse; }
    void SetCollisionResponse(float value);
    float GetTearFactor() const { return m_TearFactor; }
    void SetTearFactor(float value);
    float GetAttachmentTearFactor() const { return m_AttachmentTearFactor; }
    void SetAttachmentTearFactor(float value);
    float GetAttachmentResponse() const { return m_AttachmentResponse; }
    void SetAttachmentResponse(float value);
    PPtr<Mesh> GetMesh() const { return m_Mesh; }
    void SetMesh(PPtr<Mesh> mesh);
    bool GetIsTeared() const { return m_Torn; }

    void AddForceAtPosition(const Vector3f& force, const Vector3f& position, float radius, int32_t mode);
    void AttachToCollider(Collider* collider, bool tearable, bool twoWayInteraction);
    void DetachFromCollider(Collider* collider);

    std::vector<ClothAttachment>& GetAttachedColliders() { return m_AttachedColliders; }

private:
    void CheckTorn();

    float m_Friction = 0.5f;
    float m_Density = 1.0f;
    float m_Pressure = 0.0f;
    float m_CollisionResponse = 0.0f;
    float m_TearFactor = 0.0f;
    float m_AttachmentTearFactor = 0.5f;
    float m_AttachmentResponse = 0.2f;
    std::vector<ClothAttachment> m_AttachedColliders;
    bool m_Torn = false;
    int32_t m_BuiltFromMesh = 0;
    BehaviourListNode m_InteractiveFixedUpdateNode;
};

template<class TransferFunction>
void InteractiveCloth::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.Transfer(m_Mesh, "m_Mesh");
    transfer.Transfer(m_Friction, "m_Friction");
    transfer.Transfer(m_Density, "m_Density");
    transfer.Transfer(m_Pressure, "m_Pressure");
    transfer.Transfer(m_CollisionResponse, "m_CollisionResponse");
    transfer.Transfer(m_AttachmentTearFactor, "m_AttachmentTearFactor");
    transfer.Transfer(m_AttachmentResponse, "m_AttachmentResponse");
    transfer.Transfer(m_TearFactor, "m_TearFactor");
    transfer.Transfer(m_AttachedColliders, "m_AttachedColliders");
}
