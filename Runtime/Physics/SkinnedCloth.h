#pragma once
// The skinned mesh of a SkinnedMeshRenderer on the same game object behaving partly as cloth: every
// frame the skinning result becomes the kit cloth's constraint positions and normals, each vertex
// kept within its coefficients' limits, and the simulated result is written back into the skinning
// result before it is drawn. The motion of the renderer's root bone is fed in as an acceleration.
// Skinned cloths live in the physics manager's extra scenes, stepped on worker jobs at the end of
// the frame.
#include <cstddef>
#include <vector>

#include "Runtime/Math/Matrix3x3f.h"
#include "Runtime/Physics/Cloth.h"
#include "Runtime/Serialization/SerializeTraits.h"

class SkinnedMeshRenderer;

// One simulated vertex's limits; only maxDistance is changed by the engine (scaled by the fade).
struct ClothConstrainCoefficients
{
    float maxDistance = 0.05f;
    float maxDistanceBias = 0.0f;
    float collisionSphereRadius = 0.5f;
    float collisionSphereDistance = 0.0f;

    static const char* GetTypeString() { return "ClothConstrainCoefficients"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(maxDistance, "maxDistance");
        transfer.Transfer(maxDistanceBias, "maxDistanceBias");
        transfer.Transfer(collisionSphereRadius, "collisionSphereRadius");
        transfer.Transfer(collisionSphereDistance, "collisionSphereDistance");
    }
};

// Stored as four floats: a count read from a file is bounded by the bytes that remain at 16 bytes
// an element.
template<>
constexpr size_t MinimumStoredSize<ClothConstrainCoefficients>()
{
    return 16;
}

class SkinnedCloth : public Cloth
{
    KAVRA_DECLARE_OBJECT_CLASS(SkinnedCloth, Cloth)
    KAVRA_DECLARE_SERIALIZE(SkinnedCloth)

public:
    SkinnedCloth(MemoryLabel label, ObjectCreationMode mode);
    ~SkinnedCloth() override;

    void Reset() override;
    void LateUpdate() override;
    void SetEnabled(bool enabled) override;
    void AddToManager() override;
    void RemoveFromManager() override;
    void Create() override;
    void Cleanup() override;

    float GetWorldVelocityScale() const { return m_WorldVelocityScale; }
    void SetWorldVelocityScale(float value) { m_WorldVelocityScale = value; }
    float GetWorldAccelerationScale() const { return m_WorldAccelerationScale; }
    void SetWorldAccelerationScale(float value) { m_WorldAccelerationScale = value; }

    std::vector<ClothConstrainCoefficients> GetCoefficients() const { return m_Coefficients; }
    // Exactly one record per simulated vertex, else reported and nothing changes.
    bool SetCoefficients(const ClothConstrainCoefficients* coefficients, size_t count);
    // Fades the limits in (enabling first) or out over interpolationTime seconds of frame time.
    void SetEnabledFading(bool enabled, float interpolationTime);
    float GetCurrentFade() const { return m_CurrentFade; }
    float GetTargetFade() const { return m_TargetFade; }

    // From the skinning, once per frame while the renderer's cloth link is set (main thread).
    void UpdateFromSkinning(const Vector3f* positions, const Vector3f* normals, const Vector4f* tangents,
                            uint32_t stride);
    // After the cloth's scene was stepped (a worker job of the end of the frame).
    void WriteBackToSkinning();
    void ApplyCoefficients();

private:
    SkinnedMeshRenderer* GetRenderer();
    void LinkRenderer(bool link);
    Vector3f RootPosition();

    float m_WorldVelocityScale = 0.5f;
    float m_WorldAccelerationScale = 1.0f;
    std::vector<ClothConstrainCoefficients> m_Coefficients;

    float m_CurrentFade = 0.0f;
    float m_TargetFade = 1.0f;
    float m_FadeTime = 0.1f;
    bool m_ResetPositions = true;
    uint8_t* m_SkinnedPositions = nullptr;
    uint8_t* m_SkinnedNormals = nullptr;
    uint8_t* m_SkinnedTangents = nullptr;
    uint32_t m_SkinnedStride = 0;
    Matrix3x3f m_InverseRootRotation;
    Vector3f m_LastRootPosition = Vector3f::zero;
    Vector3f m_LastRootVelocity = Vector3f::zero;
    BehaviourListNode m_LateUpdateNode;
};

template<class TransferFunction>
void SkinnedCloth::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.Transfer(m_WorldVelocityScale, "m_WorldVelocityScale");
    transfer.Transfer(m_WorldAccelerationScale, "m_WorldAccelerationScale");
    transfer.Transfer(m_Coefficients, "m_Coefficients", 1);
}
