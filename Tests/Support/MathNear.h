#pragma once
// Tolerant comparisons of vectors, rotations and matrices, for EXPECT_TRUE / ASSERT_TRUE: a failure
// prints both values.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "Runtime/Math/Matrix3x3f.h"
#include "Runtime/Math/Matrix4x4f.h"
#include "Runtime/Math/Quaternionf.h"
#include "Runtime/Math/Vector3f.h"

inline ::testing::AssertionResult VectorsNear(const Vector3f& a, const Vector3f& b, float tolerance)
{
    if (std::fabs(a.x - b.x) <= tolerance && std::fabs(a.y - b.y) <= tolerance && std::fabs(a.z - b.z) <= tolerance)
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "(" << a.x << ", " << a.y << ", " << a.z << ") vs (" << b.x << ", " << b.y
                                         << ", " << b.z << ")";
}

// Component by component: q and -q differ.
inline ::testing::AssertionResult QuaternionsNear(const Quaternionf& a, const Quaternionf& b, float tolerance)
{
    if (std::fabs(a.x - b.x) <= tolerance && std::fabs(a.y - b.y) <= tolerance && std::fabs(a.z - b.z) <= tolerance &&
        std::fabs(a.w - b.w) <= tolerance)
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "(" << a.x << ", " << a.y << ", " << a.z << ", " << a.w << ") vs (" << b.x
                                         << ", " << b.y << ", " << b.z << ", " << b.w << ")";
}

// Equal up to sign, as q and -q are the same rotation.
inline ::testing::AssertionResult SameRotation(const Quaternionf& a, const Quaternionf& b, float tolerance)
{
    const float d = std::fabs(Dot(a, b));
    if (std::fabs(d - 1.0f) <= tolerance)
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "(" << a.x << ", " << a.y << ", " << a.z << ", " << a.w << ") vs (" << b.x
                                         << ", " << b.y << ", " << b.z << ", " << b.w << "), |dot| " << d;
}

namespace MathNearDetail
{
// scaled: each element's tolerance grows with the size of the expected element (at least 1).
inline ::testing::AssertionResult ElementsNear(const float* actual, const float* expected, int count, float tolerance,
                                               bool scaled)
{
    for (int i = 0; i < count; ++i)
    {
        const float allowed = scaled ? tolerance * std::max(1.0f, std::fabs(expected[i])) : tolerance;
        if (!(std::fabs(actual[i] - expected[i]) <= allowed))
        {
            ::testing::AssertionResult failure = ::testing::AssertionFailure();
            failure << "element " << i << ": " << actual[i] << " vs " << expected[i] << "\nactual:  ";
            for (int k = 0; k < count; ++k)
                failure << " " << actual[k];
            failure << "\nexpected:";
            for (int k = 0; k < count; ++k)
                failure << " " << expected[k];
            return failure;
        }
    }
    return ::testing::AssertionSuccess();
}
} // namespace MathNearDetail

inline ::testing::AssertionResult MatricesNear(const Matrix3x3f& actual, const Matrix3x3f& expected, float tolerance)
{
    return MathNearDetail::ElementsNear(actual.GetPtr(), expected.GetPtr(), 9, tolerance, false);
}

inline ::testing::AssertionResult MatricesNear(const Matrix4x4f& actual, const Matrix4x4f& expected, float tolerance)
{
    return MathNearDetail::ElementsNear(actual.GetPtr(), expected.GetPtr(), 16, tolerance, false);
}

// For matrices with large entries (translations far out): the tolerance is relative to each
// expected element, and absolute for elements below 1.
inline ::testing::AssertionResult MatricesNearScaled(const Matrix4x4f& actual, const Matrix4x4f& expected,
                                                     float tolerance)
{
    return MathNearDetail::ElementsNear(actual.GetPtr(), expected.GetPtr(), 16, tolerance, true);
}
