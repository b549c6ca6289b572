#pragma once
// 4x4 matrix, column-major: element (row r, column c) is float r + 4c. Column vectors: M * p;
// A * B applies B first; the translation of an affine matrix is column 3 (floats 12, 13, 14).
#include <cstddef>
#include <cstdint>

#include "Runtime/Math/Quaternionf.h"
#include "Runtime/Math/Vector3f.h"

class Matrix3x3f;

class Matrix4x4f
{
public:
    float m_Data[16];

    Matrix4x4f() = default;
    explicit Matrix4x4f(const float data[16]);
    explicit Matrix4x4f(const Matrix3x3f& other);

    float& Get(int row, int column) { return m_Data[row + column * 4]; }
    const float& Get(int row, int column) const { return m_Data[row + column * 4]; }
    float& operator[](int i) { return m_Data[i]; }
    const float& operator[](int i) const { return m_Data[i]; }
    float* GetPtr() { return m_Data; }
    const float* GetPtr() const { return m_Data; }

    Vector3f GetAxisX() const { return Vector3f(Get(0, 0), Get(1, 0), Get(2, 0)); }
    Vector3f GetAxisY() const { return Vector3f(Get(0, 1), Get(1, 1), Get(2, 1)); }
    Vector3f GetAxisZ() const { return Vector3f(Get(0, 2), Get(1, 2), Get(2, 2)); }
    Vector3f GetPosition() const { return Vector3f(Get(0, 3), Get(1, 3), Get(2, 3)); }
    void SetPosition(const Vector3f& v) { Get(0, 3) = v.x; Get(1, 3) = v.y; Get(2, 3) = v.z; }

    // Construction; each overwrites all 16 elements.
    Matrix4x4f& SetIdentity();
    Matrix4x4f& SetZero();
    Matrix4x4f& SetFromMatrix3x3(const Matrix3x3f& m);
    Matrix4x4f& CopyFrom(const Matrix4x4f& m);
    Matrix4x4f& SetBasis(const Vector3f& xAxis, const Vector3f& yAxis, const Vector3f& zAxis);
    Matrix4x4f& SetBasisTransposed(const Vector3f& xAxis, const Vector3f& yAxis, const Vector3f& zAxis);
    Matrix4x4f& SetPositionAndOrthoNormalBasis(const Vector3f& position, const Vector3f& xAxis,
                                               const Vector3f& yAxis, const Vector3f& zAxis);
    Matrix4x4f& SetScale(const Vector3f& s);
    Matrix4x4f& SetTranslate(const Vector3f& t);
    Matrix4x4f& SetTR(const Vector3f& position, const Quaternionf& q);
    Matrix4x4f& SetTRS(const Vector3f& position, const Quaternionf& q, const Vector3f& scale);
    Matrix4x4f& SetTRInverse(const Vector3f& position, const Quaternionf& q);
    Matrix4x4f& SetFromToRotation(const Vector3f& from, const Vector3f& to);
    // OpenGL clip space: eye looks down -z, near maps to depth -1, far to +1.
    Matrix4x4f& SetOrtho(float left, float right, float bottom, float top, float zNear, float zFar);
    // fovy in degrees.
    Matrix4x4f& SetPerspective(float fovy, float aspect, float zNear, float zFar);
    Matrix4x4f& SetPerspectiveCotan(float cotangent, float zNear, float zFar);
    Matrix4x4f& SetFrustum(float left, float right, float bottom, float top, float zNear, float zFar);

    // In place. this = this * other; other may be this matrix.
    Matrix4x4f& operator*=(const Matrix4x4f& other);
    Matrix4x4f& Scale(const Vector3f& s);
    Matrix4x4f& Translate(const Vector3f& t);
    Matrix4x4f& Transpose();

    bool IsIdentity(float epsilon = Vector3f::epsilon) const;
    double GetDeterminant() const;

    // General inverse by Gauss-Jordan elimination with partial pivoting. in and out may be the same
    // matrix. On a zero pivot out becomes all zero and false is returned.
    static bool InvertFull(const Matrix4x4f& in, Matrix4x4f& out);
    // Inverse of a matrix whose bottom row is (0, 0, 0, 1); the input's bottom row is not read.
    // A near-singular 3x3 part (det^2 < 1e-25) makes out all zero and returns false.
    static bool InvertAffine(const Matrix4x4f& in, Matrix4x4f& out);

    Vector3f MultiplyPoint3(const Vector3f& v) const
    {
        return Vector3f(m_Data[0] * v.x + m_Data[4] * v.y + m_Data[8] * v.z + m_Data[12],
                        m_Data[1] * v.x + m_Data[5] * v.y + m_Data[9] * v.z + m_Data[13],
                        m_Data[2] * v.x + m_Data[6] * v.y + m_Data[10] * v.z + m_Data[14]);
    }
    Vector3f MultiplyVector3(const Vector3f& v) const
    {
        return Vector3f(m_Data[0] * v.x + m_Data[4] * v.y + m_Data[8] * v.z,
                        m_Data[1] * v.x + m_Data[5] * v.y + m_Data[9] * v.z,
                        m_Data[2] * v.x + m_Data[6] * v.y + m_Data[10] * v.z);
    }
    // Full projective transform; false (and output untouched) when w is exactly 0.
    bool PerspectiveMultiplyPoint3(const Vector3f& v, Vector3f& output) const;

    // Affine: rotation/scale part times the point plus column 3.
    static void TransformPointsAffine(const Matrix4x4f& matrix, const Vector3f* in, Vector3f* out, size_t count);

    static const char* GetTypeString() { return "Matrix4x4f"; }
    static constexpr uint32_t kTypeMetaFlags = 0u;

    // Stored row by row (e00, e01, e02, e03, e10, ...) while memory is column-major; a bulk copy
    // of the 16 floats would transpose the matrix.
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(Get(0, 0), "e00");
        transfer.Transfer(Get(0, 1), "e01");
        transfer.Transfer(Get(0, 2), "e02");
        transfer.Transfer(Get(0, 3), "e03");
        transfer.Transfer(Get(1, 0), "e10");
        transfer.Transfer(Get(1, 1), "e11");
        transfer.Transfer(Get(1, 2), "e12");
        transfer.Transfer(Get(1, 3), "e13");
        transfer.Transfer(Get(2, 0), "e20");
        transfer.Transfer(Get(2, 1), "e21");
        transfer.Transfer(Get(2, 2), "e22");
        transfer.Transfer(Get(2, 3), "e23");
        transfer.Transfer(Get(3, 0), "e30");
        transfer.Transfer(Get(3, 1), "e31");
        transfer.Transfer(Get(3, 2), "e32");
        transfer.Transfer(Get(3, 3), "e33");
    }
};

// destination = source transposed (destination distinct from source).
void TransposeMatrix4x4(const Matrix4x4f& source, Matrix4x4f& destination);
// |a[i] - b[i]| < epsilon for all 16 elements.
bool CompareApproximately(const Matrix4x4f& a, const Matrix4x4f& b, float epsilon = Vector3f::epsilon);

// out = a * b; out must be distinct from a and b.
void MultiplyMatrices4x4(const Matrix4x4f& a, const Matrix4x4f& b, Matrix4x4f& out);
// Affine product: the bottom rows of a and b are ignored, out's bottom row is (0, 0, 0, 1).
void MultiplyMatrices3x4(const Matrix4x4f& a, const Matrix4x4f& b, Matrix4x4f& out);
void MultiplyMatrixArray4x4(const Matrix4x4f* a, const Matrix4x4f* b, Matrix4x4f* out, size_t count);
// out[i] = (base * a[i]) * b[i].
void MultiplyMatrixArrayWithBase4x4(const Matrix4x4f& base, const Matrix4x4f* a, const Matrix4x4f* b,
                                    Matrix4x4f* out, size_t count);

// Strides are in bytes between successive points.
void TransformPointsAffineStrided(const Matrix4x4f& matrix, const void* in, size_t inStride, void* out,
                                  size_t outStride, size_t count);
// Upper-left 3x3 only (no translation).
void TransformPoints3x3(const Matrix4x4f& matrix, const Vector3f* in, Vector3f* out, size_t count);
void TransformPoints3x3Strided(const Matrix4x4f& matrix, const void* in, size_t inStride, void* out,
                               size_t outStride, size_t count);

// Scale classification of a matrix's upper 3x3: 0 none, 1 uniform (its factor written to
// uniformScale), 2 non-uniform.
enum MatrixScaleKind
{
    kNoScaleTransform = 0,
    kUniformScaleTransform = 1,
    kNonUniformScaleTransform = 2,
};
int ClassifyMatrixScale(const Matrix4x4f& matrix, float& uniformScale, float epsilon = Vector3f::epsilon);
