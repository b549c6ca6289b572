#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "Runtime/Physics/BoxCollider.h"
#include "Runtime/Physics/CapsuleCollider.h"

namespace
{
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
