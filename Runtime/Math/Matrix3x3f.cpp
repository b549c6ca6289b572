/*
 * Fills, combines and inverts 3x3 matrices in place. The setters and arithmetic operations return
 * the matrix itself so that calls can be chained, while Invert reports success and OrthoNormalize
 * returns nothing. Inversion and products with a 4x4 matrix go through a conversion between the
 * two sizes, in which SetFromMatrix4x4 keeps just the upper-left block. Vectors are columns, so in
 * a product the right-hand matrix acts first.
 */
#include "Runtime/Math/Matrix3x3f.h"

#include <cmath>
#include <cstring>
#include <utility>

#include "Runtime/Math/Matrix4x4f.h"
#include "Runtime/Math/VectorOperations.h"

Matrix3x3f& Matrix3x3f::SetIdentity()
{
    static const float kIdentity[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1};
    std::memcpy(m_Data, kIdentity, sizeof(m_Data));
    return *this;
}

Matrix3x3f& Matrix3x3f::SetZero()
{
    std::memset(m_Data, 0, sizeof(m_Data));
    return *this;
}

Matrix3x3f& Matrix3x3f::SetFromMatrix4x4(const Matrix4x4f& m)
{
    for (int c = 0; c < 3; ++c)
        for (int r = 0; r < 3; ++r)
            Get(r, c) = m.Get(r, c);
    return *this;
}

Matrix3x3f& Matrix3x3f::SetBasis(const Vector3f& xAxis, const Vector3f& yAxis, const Vector3f& zAxis)
{
    const Vector3f* axes[3] = {&xAxis, &yAxis, &zAxis};
    for (int c = 0; c < 3; ++c)
    {
        Get(0, c) = axes[c]->x;
        Get(1, c) = axes[c]->y;
        Get(2, c) = axes[c]->z;
    }
    return *this;
}

// Writes the axes as rows. For orthonormal axes this is the inverse of what SetBasis builds, since
// a rotation's transpose is its inverse.
Matrix3x3f& Matrix3x3f::SetBasisTransposed(const Vector3f& xAxis, const Vector3f& yAxis, const Vector3f& zAxis)
{
    const Vector3f* axes[3] = {&xAxis, &yAxis, &zAxis};
    for (int r = 0; r < 3; ++r)
    {
        Get(r, 0) = axes[r]->x;
        Get(r, 1) = axes[r]->y;
        Get(r, 2) = axes[r]->z;
    }
    return *this;
}

Matrix3x3f& Matrix3x3f::SetScale(const Vector3f& s)
{
    SetZero();
    Get(0, 0) = s.x;
    Get(1, 1) = s.y;
    Get(2, 2) = s.z;
    return *this;
}

// Multiplies column by column, which equals this * diag(s): the scale acts before the existing
// transform. SetScale, in contrast, discards the old contents.
Matrix3x3f& Matrix3x3f::Scale(const Vector3f& s)
{
    for (int r = 0; r < 3; ++r)
    {
        Get(r, 0) *= s.x;
        Get(r, 1) *= s.y;
        Get(r, 2) *= s.z;
    }
    return *this;
}

Matrix3x3f& Matrix3x3f::MultiplyScalar(float f)
{
    for (float& v : m_Data)
        v *= f;
    return *this;
}

Matrix3x3f& Matrix3x3f::operator*=(const Matrix3x3f& other)
{
    // Row by row: a row's old values are read before it is written, so other may be this matrix
    // only through a copy.
    const Matrix3x3f b = other;
    for (int r = 0; r < 3; ++r)
    {
        const float v0 = Get(r, 0), v1 = Get(r, 1), v2 = Get(r, 2);
        for (int c = 0; c < 3; ++c)
            Get(r, c) = v0 * b.Get(0, c) + v1 * b.Get(1, c) + v2 * b.Get(2, c);
    }
    return *this;
}

// The conversion drops the other matrix's translation and bottom row, so just its upper-left 3x3
// takes part.
Matrix3x3f& Matrix3x3f::MultiplyMatrix4x4(const Matrix4x4f& other)
{
    return *this *= Matrix3x3f(other);
}

Matrix3x3f& Matrix3x3f::Transpose()
{
    std::swap(Get(0, 1), Get(1, 0));
    std::swap(Get(0, 2), Get(2, 0));
    std::swap(Get(1, 2), Get(2, 1));
    return *this;
}

// Rule of Sarrus: three products along the falling diagonals minus three along the rising ones. A
// negative result means the matrix mirrors.
float Matrix3x3f::GetDeterminant() const
{
    const float m00 = Get(0, 0), m01 = Get(0, 1), m02 = Get(0, 2);
    const float m10 = Get(1, 0), m11 = Get(1, 1), m12 = Get(1, 2);
    const float m20 = Get(2, 0), m21 = Get(2, 1), m22 = Get(2, 2);
    return m00 * m11 * m22 + m01 * m12 * m20 + m02 * m10 * m21 - m02 * m11 * m20 - m01 * m10 * m22 - m00 * m12 * m21;
}

bool Matrix3x3f::IsIdentity(float epsilon) const
{
    for (int c = 0; c < 3; ++c)
    {
        for (int r = 0; r < 3; ++r)
        {
            const float expected = r == c ? 1.0f : 0.0f;
            // Written as a negated less-than so that a NaN element, for which each comparison is
            // false, makes the test fail.
            if (!(std::fabs(Get(r, c) - expected) < epsilon))
                return false;
        }
    }
    return true;
}

bool Matrix3x3f::Invert()
{
    // The 4x4 copy has a zero border and a 1 in the corner, so the upper-left block of its inverse
    // is the inverse of this matrix.
    Matrix4x4f m(*this);
    const bool success = Matrix4x4f::InvertFull(m, m);
    // Copied back on failure too, which is how the zeros written by InvertFull reach this matrix.
    SetFromMatrix4x4(m);
    return success;
}

void Matrix3x3f::OrthoNormalize()
{
    Vector3f normal = GetColumn(0);
    Vector3f tangent = GetColumn(1);
    Vector3f binormal = GetColumn(2);
    OrthoNormalize3(&normal, &tangent, &binormal);
    SetBasis(normal, tangent, binormal);
}

// The angle is in radians. For axis (0, 0, 1) and a quarter turn, c = 0, s = 1 and t = 1, so
// column 0 becomes (0, 1, 0): x turns towards y. An axis that is not unit length would add scaling
// or skew.
Matrix3x3f& Matrix3x3f::SetAxisAngle(const Vector3f& axis, float angle)
{
    const float c = std::cos(angle);
    const float s = std::sin(angle);
    const float t = 1.0f - c;
    const float x = axis.x, y = axis.y, z = axis.z;
    Get(0, 0) = x * x * t + c;
    Get(1, 0) = x * y * t + z * s;
    Get(2, 0) = x * z * t - y * s;
    Get(0, 1) = x * y * t - z * s;
    Get(1, 1) = y * y * t + c;
    Get(2, 1) = y * z * t + x * s;
    Get(0, 2) = x * z * t + y * s;
    Get(1, 2) = y * z * t - x * s;
    Get(2, 2) = z * z * t + c;
    return *this;
}
