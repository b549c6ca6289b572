/*
 * Checks collider defaults, rejection of bad heights and the static functions that turn sizes and
 * scales into final dimensions. The first two tests build a bare collider through a shared helper,
 * reset it, exercise it and delete it. The last needs no object, since it calls only static
 * functions.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "Runtime/Physics/BoxCollider.h"
#include "Runtime/Physics/CapsuleCollider.h"
#include "Runtime/Physics/SphereCollider.h"

namespace
{
// Does not call Reset, so each test does that first, and the caller must release the result with
// DeleteObjectInternal.
template<class T>
T* NewCollider()
{
    return static_cast<T*>(Object::AllocateAndAssignInstanceID(T::Factory(kMemBaseObject, kCreateObjectDefault)));
}
}

TEST(Colliders, CapsuleHeightRefusesNonFiniteValues)
{
    CapsuleCollider* capsule = NewCollider<CapsuleCollider>();
    capsule->Reset();
    EXPECT_EQ(1.0f, capsule->GetHeight());
    // Differs from the default 1.0, so the loop can tell a kept value from a fallback to the
    // default.
    capsule->SetHeight(2.5f);
    EXPECT_EQ(2.5f, capsule->GetHeight());
    for (float bad : {std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity(),
                      -std::numeric_limits<float>::infinity()})
    {
        capsule->SetHeight(bad);
        EXPECT_EQ(2.5f, capsule->GetHeight());
    }
    DeleteObjectInternal(capsule);
}

TEST(Colliders, BoxWithoutAGameObjectKeepsItsDefaults)
{
    BoxCollider* box = NewCollider<BoxCollider>();
    box->Reset();
    box->SmartReset();
    EXPECT_EQ(Vector3f::zero, box->GetCenter());
    EXPECT_EQ(Vector3f::one, box->GetSize());
    DeleteObjectInternal(box);
}

TEST(Colliders, ScaledSizesFollowTheTable)
{
    EXPECT_EQ(Vector3f(1, 1, 0.75f), BoxCollider::ScaledHalfExtents(Vector3f(1, 2, 3), Vector3f(2, -1, 0.5f)));
    EXPECT_EQ(Vector3f(0, 0.5f, 0.5f), BoxCollider::ScaledHalfExtents(Vector3f(0, 1, 1), Vector3f(1, 1, 1)));
    // The largest absolute scale wins: 0.5 * 3 = 1.5.
    EXPECT_EQ(1.5f, SphereCollider::ScaledRadius(0.5f, Vector3f(1, 3, -2)));
    EXPECT_EQ(0.5f, SphereCollider::ScaledRadius(-0.5f, Vector3f(1, 1, 1)));
    EXPECT_EQ(1e-5f, SphereCollider::ScaledRadius(0.0f, Vector3f(1, 1, 1)));
    EXPECT_TRUE(std::isnan(SphereCollider::ScaledRadius(std::numeric_limits<float>::quiet_NaN(), Vector3f(1, 1, 1))));
    EXPECT_EQ(0.5f, CapsuleCollider::ScaledRadius(0.5f, Vector3f(1, 1, 1)));
    // Height excludes both caps: 1 - 2 * 0.5 = 0, raised to the 1e-5 minimum.
    EXPECT_EQ(1e-5f, CapsuleCollider::ScaledHeight(0.5f, 1.0f, Vector3f(1, 1, 1)));
    EXPECT_EQ(2.0f, CapsuleCollider::ScaledHeight(0.5f, 3.0f, Vector3f(1, 1, 1)));
    // The radius takes X and Z, the height Y, whatever the direction.
    EXPECT_EQ(2.0f, CapsuleCollider::ScaledRadius(0.5f, Vector3f(4, 1, 1)));
    // Unlike the sphere, a negative radius is clamped, not mirrored.
    EXPECT_EQ(1e-5f, CapsuleCollider::ScaledRadius(-1.0f, Vector3f(1, 1, 1)));
    // The scaled radius is 2, so 10 - 2 * 2 = 6.
    EXPECT_EQ(6.0f, CapsuleCollider::ScaledHeight(0.5f, 10.0f, Vector3f(4, 1, 1)));
}
