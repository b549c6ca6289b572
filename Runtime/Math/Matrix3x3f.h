/*
 * Holds nine floats and offers element access, column-vector multiplication and the declarations
 * of the in-place operations. The accessors and the vector product all rely on the same layout, so
 * a change to the index formula in Get must be matched in MultiplyVector3, which addresses the
 * floats directly.
 */
#pragma once
// 3x3 matrix, column-major: element (row r, column c) is float r + 3c.
#include "Runtime/Math/Vector3f.h"

class Matrix4x4f;

class Matrix3x3f
{
public:
    float m_Data[9];

    // A plain local declaration leaves the floats uninitialised; call a setter before reading
    // them.
    Matrix3x3f() = default;
    explicit Matrix3x3f(const Matrix4x4f& m) { SetFromMatrix4x4(m); }

    float& Get(int row, int column) { return m_Data[row + column * 3]; }
    const float& Get(int row, int column) const { return m_Data[row + column * 3]; }
    // Indexes storage order, not rows: m[3] is row 0, column 1. Neither this nor Get checks its
    // range.
    float& operator[](int i) { return m_Data[i]; }
    const float& operator[](int i) const { return m_Data[i]; }
    float* GetPtr() { return m_Data; }
    const float* GetPtr() const { return m_Data; }

    Vector3f GetColumn(int c) const { return Vector3f(Get(0, c), Get(1, c), Get(2, c)); }
    Vector3f GetRow(int r) const { return Vector3f(Get(r, 0), Get(r, 1), Get(r, 2)); }

    Matrix3x3f& SetIdentity();
    Matrix3x3f& SetZero();
    Matrix3x3f& SetFromMatrix4x4(const Matrix4x4f& m);
    Matrix3x3f& SetBasis(const Vector3f& xAxis, const Vector3f& yAxis, const Vector3f& zAxis);
    Matrix3x3f& SetBasisTransposed(const Vector3f& xAxis, const Vector3f& yAxis, const Vector3f& zAxis);
    Matrix3x3f& SetScale(const Vector3f& s);
    Matrix3x3f& Scale(const Vector3f& s);
    Matrix3x3f& MultiplyScalar(float f);
    Matrix3x3f& operator*=(const Matrix3x3f& other);
    Matrix3x3f& MultiplyMatrix4x4(const Matrix4x4f& other);
    Matrix3x3f& Transpose();
    float GetDeterminant() const;
    bool IsIdentity(float epsilon = Vector3f::epsilon) const;
    // Goes through Matrix4x4f::InvertFull; a singular matrix becomes all zero and false is returned.
    bool Invert();
    void OrthoNormalize();
    // Rodrigues rotation about a unit axis.
    Matrix3x3f& SetAxisAngle(const Vector3f& axis, float angle);

    // Each result component is one row dotted with v, hence the index step of 3 within a line.
    Vector3f MultiplyVector3(const Vector3f& v) const
    {
        return Vector3f(m_Data[0] * v.x + m_Data[3] * v.y + m_Data[6] * v.z,
                        m_Data[1] * v.x + m_Data[4] * v.y + m_Data[7] * v.z,
                        m_Data[2] * v.x + m_Data[5] * v.y + m_Data[8] * v.z);
    }
    // Same as MultiplyVector3 because a 3x3 matrix has no translation to add to a point.
    Vector3f MultiplyPoint3(const Vector3f& v) const { return MultiplyVector3(v); }
};
