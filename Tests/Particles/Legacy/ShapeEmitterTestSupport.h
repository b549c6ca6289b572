#pragma once
// What the ellipsoid and mesh emitter tests share: a time manager with a known frame delta, the
// reference settings read off an emitter, and the comparison of a particle with its reference.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "Particles/Legacy/ShapeEmitterReference.h"
#include "Runtime/Math/Rotations.h"
#include "Runtime/Objects/ManagerContext.h"
#include "Runtime/Objects/TimeManager.h"
#include "Runtime/Particles/Legacy/ParticleEmitter.h"
#include "Support/MathNear.h"
#include "Support/TestGameObjects.h"

namespace ShapeEmitterTestSupport
{
using ShapeReference::Settings;

// A time manager of the test's own in the context while it runs, its frame delta 1.5 / 100 s
// (capture frames at a time scale of 1.5).
class FrameDelta
{
public:
    float Start()
    {
        m_Saved = GetManagerPtrFromContext(ManagerContext::kTimeManager);
        m_Time = NewObject<TimeManager>();
        m_Time->Reset();
        m_Time->PostLoad(kPostLoadDefault);
        SetManagerPtrInContext(ManagerContext::kTimeManager, m_Time);
        m_Time->ResetTime();
        m_Time->SetCaptureFrameRate(100);
        m_Time->SetTimeScale(1.5f);
        m_Time->Update();
        return m_Time->GetFrameClock().delta;
    }
    void Stop()
    {
        if (m_Time == nullptr)
            return;
        m_Time->SetCaptureFrameRate(0);
        SetManagerPtrInContext(ManagerContext::kTimeManager, m_Saved);
        DeleteObjectInternal(m_Time);
        m_Time = nullptr;
    }

private:
    TimeManager* m_Time = nullptr;
    Object* m_Saved = nullptr;
};

// The 3x3 matrix of a rotation.
inline Matrix3x3f RotationMatrix(const Quaternionf& q)
{
    Matrix3x3f m;
    QuaternionToMatrix3x3(q, m);
    return m;
}

// Float rounding of the formulas in another order: a few units in the last place, relative.
inline float Tolerance(float reference)
{
    return 2e-5f * std::max(1.0f, std::fabs(reference));
}

// Every field of a particle against its reference; the colour is always opaque white.
inline void ExpectParticle(const EmitterParticle& got, const ShapeReference::Particle& want)
{
    auto largest = [](const Vector3f& v) { return std::max({std::fabs(v.x), std::fabs(v.y), std::fabs(v.z)}); };
    EXPECT_TRUE(VectorsNear(got.position, want.position, Tolerance(largest(want.position))));
    EXPECT_TRUE(VectorsNear(got.velocity, want.velocity, Tolerance(largest(want.velocity))));
    EXPECT_NEAR(want.size, got.size, Tolerance(want.size));
    EXPECT_NEAR(want.rotation, got.rotation, Tolerance(want.rotation));
    EXPECT_NEAR(want.angularVelocity, got.angularVelocity, Tolerance(want.angularVelocity));
    EXPECT_NEAR(want.energy, got.energy, Tolerance(want.energy));
    EXPECT_NEAR(want.startEnergy, got.startEnergy, Tolerance(want.startEnergy));
    EXPECT_EQ(255, got.color.r);
    EXPECT_EQ(255, got.color.g);
    EXPECT_EQ(255, got.color.b);
    EXPECT_EQ(255, got.color.a);
}

// The reference settings of the base fields an emitter holds, with the setup's velocity and rotation.
inline Settings BaseSettings(float deltaTime, const ParticleEmitter& e, const Vector3f& velocity,
                             const Matrix3x3f& rotation)
{
    Settings s;
    s.deltaTime = deltaTime;
    s.previous = e.m_PreviousEmitterPos;
    s.current = e.m_EmitterPos;
    s.baseVelocity = velocity;
    s.rotation = rotation;
    s.minEnergy = e.m_MinEnergy;
    s.maxEnergy = e.m_MaxEnergy;
    s.minSize = e.m_MinSize;
    s.maxSize = e.m_MaxSize;
    s.rndVelocity = e.m_RndVelocity;
    s.rndRotation = e.m_RndRotation;
    s.rndAngularVelocity = e.m_RndAngularVelocity;
    s.angularVelocity = e.m_AngularVelocity;
    return s;
}
} // namespace ShapeEmitterTestSupport
