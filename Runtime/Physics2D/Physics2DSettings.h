/*
 * Holds the settings that queries, contact filtering and the solver share, with plain inline
 * getters and setters for values that need no care. Setters that clamp, check or reach into the
 * world are defined out of line. Transfer is a template, so one function serves both reading and
 * writing.
 */
#pragma once
// The project-wide 2D physics settings, a global manager read from "mainData": gravity, the default
// material, the solver iteration counts, whether queries hit triggers, and the 32 x 32 layer
// collision matrix that the contact filter reads.
#include <cstdint>

#include "Runtime/Foundation/DynamicArray.h"
#include "Runtime/Math/Vector2f.h"
#include "Runtime/Objects/GlobalGameManager.h"
#include "Runtime/Objects/PPtr.h"
#include "Runtime/Physics2D/PhysicsMaterial2D.h"

class Physics2DSettings : public GlobalGameManager
{
    KAVRA_DECLARE_OBJECT_CLASS(Physics2DSettings, GlobalGameManager)
    KAVRA_DECLARE_SERIALIZE(Physics2DSettings)

public:
    enum
    {
        // Matches the 32 bits of a uint32_t, so that one row holds a bit for each layer; a larger
        // count would need wider rows.
        kLayerCount = 32
    };

    Physics2DSettings(MemoryLabel label, ObjectCreationMode mode);

    void PostLoad(int32_t mode) override;
    void CheckConsistency() override;
    void Reset() override;

    const Vector2f& GetGravity() const { return m_Gravity; }
    void SetGravity(const Vector2f& gravity);
    int32_t GetVelocityIterations() const { return m_VelocityIterations; }
    void SetVelocityIterations(int32_t iterations);
    int32_t GetPositionIterations() const { return m_PositionIterations; }
    void SetPositionIterations(int32_t iterations);
    bool GetRaycastsHitTriggers() const { return m_RaycastsHitTriggers; }
    // Takes effect at once, as the query filter reads it for each sensor fixture.
    void SetRaycastsHitTriggers(bool value) { m_RaycastsHitTriggers = value; }
    PPtr<PhysicsMaterial2D> GetDefaultMaterial() const { return m_DefaultMaterial; }
    void SetDefaultMaterial(PPtr<PhysicsMaterial2D> material) { m_DefaultMaterial = material; }

    void IgnoreLayerCollision(int32_t layer1, int32_t layer2, bool ignore);
    bool GetIgnoreLayerCollision(int32_t layer1, int32_t layer2) const;
    // Always 32 rows.
    const dynamic_array<uint32_t>& GetLayerCollisionMatrix() const { return m_LayerCollisionMatrix; }
    // Out-of-range layers give false without an error message. The range checks come first because
    // they guard both the row index and the shift, which is undefined from 32 upwards.
    bool LayersCollide(uint32_t layerA, uint32_t layerB) const
    {
        return layerA < kLayerCount && layerB < kLayerCount && (m_LayerCollisionMatrix[layerA] & (1u << layerB)) != 0;
    }

private:
    // A stored matrix under 32 rows is completed with "collides"; longer ones are cut.
    void CompleteLayerMatrix();

    // Has no initialiser here; the constructor sets it.
    Vector2f m_Gravity;
    PPtr<PhysicsMaterial2D> m_DefaultMaterial;
    int32_t m_VelocityIterations = 8;
    int32_t m_PositionIterations = 3;
    bool m_RaycastsHitTriggers = true;
    // Bit j of row i is set when layers i and j collide.
    dynamic_array<uint32_t> m_LayerCollisionMatrix;
};

// Null before "mainData" is read.
Physics2DSettings* GetPhysics2DSettingsPtr();
Physics2DSettings& GetPhysics2DSettings();

template<class TransferFunction>
void Physics2DSettings::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    // The order of these calls is the order of the stored data, so moving one breaks files already
    // written.
    transfer.Transfer(m_Gravity, "m_Gravity", 0x200000);
    transfer.Transfer(m_DefaultMaterial, "m_DefaultMaterial");
    transfer.Transfer(m_VelocityIterations, "m_VelocityIterations");
    transfer.Transfer(m_PositionIterations, "m_PositionIterations");
    transfer.Transfer(m_RaycastsHitTriggers, "m_RaycastsHitTriggers");
    // Pads after the single-byte bool, so that the matrix starts on an aligned position.
    transfer.Align();
    transfer.Transfer(m_LayerCollisionMatrix, "m_LayerCollisionMatrix");
    // Stored data may hold any number of rows, so the matrix is completed right after reading;
    // writing leaves it untouched.
    if (transfer.IsReading())
        CompleteLayerMatrix();
}
