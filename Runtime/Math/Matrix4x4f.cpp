/*
 * Builds, multiplies and inverts 4x4 matrices and applies them to points. The full 4x4 products
 * share one SSE routine that finishes reading its inputs before it stores, while
 * MultiplyMatrices3x4 is scalar and writes as it goes. InvertFull eliminates on a local copy and
 * InvertAffine divides cofactors by the determinant; both signal failure by zeroing the output and
 * returning false. The array functions work through their elements in index order and keep no
 * state between calls.
 */
#include "Runtime/Math/Matrix4x4f.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <utility>

#include <xmmintrin.h>

#include "Runtime/Math/Matrix3x3f.h"
#include "Runtime/Math/Rotations.h"

// Takes the floats in storage order, column after column, so data[12] to data[14] become the
// translation. The array parameter is really a pointer: the caller must supply 16 readable floats.
Matrix4x4f::Matrix4x4f(const float data[16])
{
    std::memcpy(m_Data, data, sizeof(m_Data));
}

Matrix4x4f::Matrix4x4f(const Matrix3x3f& other)
{
    SetFromMatrix3x3(other);
}

Matrix4x4f& Matrix4x4f::SetIdentity()
{
    static const float kIdentity[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    std::memcpy(m_Data, kIdentity, sizeof(m_Data));
    return *this;
}

Matrix4x4f& Matrix4x4f::SetZero()
{
    std::memset(m_Data, 0, sizeof(m_Data));
    return *this;
}

// The border is set to that of the identity, so the result transforms points without translation
// and leaves w alone.
Matrix4x4f& Matrix4x4f::SetFromMatrix3x3(const Matrix3x3f& m)
{
    for (int c = 0; c < 3; ++c)
    {
        for (int r = 0; r < 3; ++r)
            Get(r, c) = m.Get(r, c);
        Get(3, c) = 0.0f;
    }
    Get(0, 3) = 0.0f;
    Get(1, 3) = 0.0f;
    Get(2, 3) = 0.0f;
    Get(3, 3) = 1.0f;
    return *this;
}

Matrix4x4f& Matrix4x4f::CopyFrom(const Matrix4x4f& m)
{
    // memmove rather than memcpy, so copying a matrix onto itself is well defined.
    std::memmove(m_Data, m.m_Data, sizeof(m_Data));
    return *this;
}

Matrix4x4f& Matrix4x4f::SetBasis(const Vector3f& xAxis, const Vector3f& yAxis, const Vector3f& zAxis)
{
    return SetPositionAndOrthoNormalBasis(Vector3f::zero, xAxis, yAxis, zAxis);
}

// Writes the axes as rows, which for orthonormal axes gives the inverse of the SetBasis matrix.
Matrix4x4f& Matrix4x4f::SetBasisTransposed(const Vector3f& xAxis, const Vector3f& yAxis, const Vector3f& zAxis)
{
    const Vector3f* axes[3] = {&xAxis, &yAxis, &zAxis};
    for (int r = 0; r < 3; ++r)
    {
        Get(r, 0) = axes[r]->x;
        Get(r, 1) = axes[r]->y;
        Get(r, 2) = axes[r]->z;
        Get(r, 3) = 0.0f;
    }
    Get(3, 0) = 0.0f;
    Get(3, 1) = 0.0f;
    Get(3, 2) = 0.0f;
    Get(3, 3) = 1.0f;
    return *this;
}

Matrix4x4f& Matrix4x4f::SetPositionAndOrthoNormalBasis(const Vector3f& position, const Vector3f& xAxis,
                                                       const Vector3f& yAxis, const Vector3f& zAxis)
{
    const Vector3f* columns[4] = {&xAxis, &yAxis, &zAxis, &position};
    for (int c = 0; c < 4; ++c)
    {
        Get(0, c) = columns[c]->x;
        Get(1, c) = columns[c]->y;
        Get(2, c) = columns[c]->z;
        // Gives the bottom row (0, 0, 0, 1): the axes act as directions with w = 0 and the
        // position as a point with w = 1.
        Get(3, c) = c == 3 ? 1.0f : 0.0f;
    }
    return *this;
}

Matrix4x4f& Matrix4x4f::SetScale(const Vector3f& s)
{
    SetZero();
    Get(0, 0) = s.x;
    Get(1, 1) = s.y;
    Get(2, 2) = s.z;
    Get(3, 3) = 1.0f;
    return *this;
}

Matrix4x4f& Matrix4x4f::SetTranslate(const Vector3f& t)
{
    SetIdentity();
    SetPosition(t);
    return *this;
}

Matrix4x4f& Matrix4x4f::SetTR(const Vector3f& position, const Quaternionf& q)
{
    // The rotation goes first because it fills the whole matrix and would overwrite a translation
    // set earlier.
    QuaternionToMatrix4x4(q, *this);
    SetPosition(position);
    return *this;
}

Matrix4x4f& Matrix4x4f::SetTRS(const Vector3f& position, const Quaternionf& q, const Vector3f& scale)
{
    QuaternionToMatrix4x4(q, *this);
    // Scaling the columns equals rotation * diag(scale), so a point is scaled along its own axes,
    // then rotated, then moved. The position column is not scaled.
    for (int r = 0; r < 3; ++r)
    {
        Get(r, 0) *= scale.x;
        Get(r, 1) *= scale.y;
        Get(r, 2) *= scale.z;
    }
    SetPosition(position);
    return *this;
}

// Inverts p -> R * p + t as p -> R' * p - R' * t, where R' is the inverse rotation. The conjugate
// equals the inverse just for a unit quaternion.
Matrix4x4f& Matrix4x4f::SetTRInverse(const Vector3f& position, const Quaternionf& q)
{
    QuaternionToMatrix4x4(Conjugate(q), *this);
    // Needs the rotation already in place, since MultiplyVector3 reads it from this matrix. With a
    // quarter turn about z and position (1, 0, 0), the new translation is (0, 1, 0), which the
    // forward transform takes back to the origin.
    SetPosition(MultiplyVector3(-position));
    return *this;
}

Matrix4x4f& Matrix4x4f::SetFromToRotation(const Vector3f& from, const Vector3f& to)
{
    Matrix3x3f m;
    FromToRotation(from, to, m);
    return SetFromMatrix3x3(m);
}

// Maps each range linearly to -1..1, so opposite bounds must differ or the divisions have a zero
// divisor. With zNear = 1 and zFar = 3 the depth row is -z - 2, taking z = -1 to -1 and z = -3 to
// 1.
Matrix4x4f& Matrix4x4f::SetOrtho(float left, float right, float bottom, float top, float zNear, float zFar)
{
    SetZero();
    const float deltaX = right - left;
    const float deltaY = top - bottom;
    const float deltaZ = zFar - zNear;
    Get(0, 0) = 2.0f / deltaX;
    Get(0, 3) = -(right + left) / deltaX;
    Get(1, 1) = 2.0f / deltaY;
    Get(1, 3) = -(top + bottom) / deltaY;
    Get(2, 2) = -2.0f / deltaZ;
    Get(2, 3) = -(zFar + zNear) / deltaZ;
    Get(3, 3) = 1.0f;
    return *this;
}

Matrix4x4f& Matrix4x4f::SetPerspective(float fovy, float aspect, float zNear, float zFar)
{
    // Half the angle, converted from degrees to radians. For fovy = 90 it is a quarter of pi and
    // the cotangent is 1.
    const float halfRadians = fovy * 0.5f / 360.0f * 2.0f * 3.1415927f;
    const float cotangent = std::cos(halfRadians) / std::sin(halfRadians);
    SetPerspectiveCotan(cotangent, zNear, zFar);
    // Must follow SetPerspectiveCotan, which writes the plain cotangent here. With a cotangent of
    // 1 and aspect 2, x is scaled by 0.5.
    Get(0, 0) = cotangent / aspect;
    return *this;
}

Matrix4x4f& Matrix4x4f::SetPerspectiveCotan(float cotangent, float zNear, float zFar)
{
    SetZero();
    // Near minus far, the opposite sign to deltaZ in SetOrtho. For zNear = 1 and zFar = 3 the
    // depth row becomes -2z - 3, so z = -3 gives 3, and dividing by w = 3 yields depth 1.
    const float deltaZ = zNear - zFar;
    Get(0, 0) = cotangent;
    Get(1, 1) = cotangent;
    Get(2, 2) = (zFar + zNear) / deltaZ;
    Get(2, 3) = 2.0f * zNear * zFar / deltaZ;
    // Makes w = -z, so the later divide by w shrinks distant points.
    Get(3, 2) = -1.0f;
    Get(3, 3) = 0.0f;
    return *this;
}

// The window bounds are measured on the near plane and may be off centre. With left = 0, right = 2
// and zNear = 1, x and a are both 1, so at z = -1 the edges 0 and 2 land on -1 and 1.
Matrix4x4f& Matrix4x4f::SetFrustum(float left, float right, float bottom, float top, float zNear, float zFar)
{
    SetZero();
    const float x = 2.0f * zNear / (right - left);
    const float y = 2.0f * zNear / (top - bottom);
    const float a = (right + left) / (right - left);
    const float b = (top + bottom) / (top - bottom);
    const float c = -(zFar + zNear) / (zFar - zNear);
    const float d = -(2.0f * zFar * zNear) / (zFar - zNear);
    Get(0, 0) = x;
    // The offsets sit in the z column, not the translation column, so that they grow with depth
    // and survive the divide by w. They are zero for a symmetric window.
    Get(0, 2) = a;
    Get(1, 1) = y;
    Get(1, 2) = b;
    Get(2, 2) = c;
    Get(2, 3) = d;
    Get(3, 2) = -1.0f;
    Get(3, 3) = 0.0f;
    return *this;
}

// Each result column is the sum of a's four columns scaled by the elements of b's column.
static inline void MultiplyMatrices4x4SIMD(const float* a, const float* b, float* out)
{
    // Unaligned loads, because a plain float array has no 16-byte alignment guarantee.
    const __m128 a0 = _mm_loadu_ps(a + 0);
    const __m128 a1 = _mm_loadu_ps(a + 4);
    const __m128 a2 = _mm_loadu_ps(a + 8);
    const __m128 a3 = _mm_loadu_ps(a + 12);
    __m128 columns[4];
    for (int c = 0; c < 4; ++c)
    {
        const float* bc = b + c * 4;
        __m128 sum = _mm_mul_ps(a0, _mm_set1_ps(bc[0]));
        sum = _mm_add_ps(sum, _mm_mul_ps(a1, _mm_set1_ps(bc[1])));
        sum = _mm_add_ps(sum, _mm_mul_ps(a2, _mm_set1_ps(bc[2])));
        sum = _mm_add_ps(sum, _mm_mul_ps(a3, _mm_set1_ps(bc[3])));
        columns[c] = sum;
    }
    // Stored only after everything is read, so out may alias a or b.
    for (int c = 0; c < 4; ++c)
        _mm_storeu_ps(out + c * 4, columns[c]);
}

Matrix4x4f& Matrix4x4f::operator*=(const Matrix4x4f& other)
{
    MultiplyMatrices4x4SIMD(m_Data, other.m_Data, m_Data);
    return *this;
}

// Equals this * diag(s.x, s.y, s.z, 1). Row 3 is included so that the product also holds for
// projection matrices; the translation column stays as it is.
Matrix4x4f& Matrix4x4f::Scale(const Vector3f& s)
{
    for (int r = 0; r < 4; ++r)
    {
        Get(r, 0) *= s.x;
        Get(r, 1) *= s.y;
        Get(r, 2) *= s.z;
    }
    return *this;
}

// Equals this * translation(t), so t is measured in the matrix's own space. If the matrix scales
// by 2, a t of (1, 0, 0) adds 2 to the x translation.
Matrix4x4f& Matrix4x4f::Translate(const Vector3f& t)
{
    for (int r = 0; r < 4; ++r)
        Get(r, 3) += Get(r, 0) * t.x + Get(r, 1) * t.y + Get(r, 2) * t.z;
    return *this;
}

Matrix4x4f& Matrix4x4f::Transpose()
{
    std::swap(Get(0, 1), Get(1, 0));
    std::swap(Get(0, 2), Get(2, 0));
    std::swap(Get(0, 3), Get(3, 0));
    std::swap(Get(1, 2), Get(2, 1));
    std::swap(Get(1, 3), Get(3, 1));
    std::swap(Get(2, 3), Get(3, 2));
    return *this;
}

bool Matrix4x4f::IsIdentity(float epsilon) const
{
    for (int c = 0; c < 4; ++c)
    {
        for (int r = 0; r < 4; ++r)
        {
            const float expected = r == c ? 1.0f : 0.0f;
            // The negated comparison also rejects NaN elements.
            if (!(std::fabs(Get(r, c) - expected) < epsilon))
                return false;
        }
    }
    return true;
}

double Matrix4x4f::GetDeterminant() const
{
    // Leibniz expansion: all 24 signed products, in double precision.
    int p[4] = {0, 1, 2, 3};
    // next_permutation returns false after the last ordering, so p has to start sorted for the
    // loop to visit all of them.
    double sum = 0.0;
    do
    {
        // The parity of the inversions gives the sign: {1, 0, 2, 3} has one, so its product is
        // subtracted.
        int inversions = 0;
        for (int i = 0; i < 4; ++i)
            for (int j = i + 1; j < 4; ++j)
                inversions += p[i] > p[j] ? 1 : 0;
        double product = (double)Get(0, p[0]) * (double)Get(1, p[1]) * (double)Get(2, p[2]) * (double)Get(3, p[3]);
        sum += (inversions & 1) ? -product : product;
    } while (std::next_permutation(p, p + 4));
    return sum;
}

// Places the identity beside the input and applies the same row operations to both halves until
// the left half is reduced; the right half then holds the inverse.
bool Matrix4x4f::InvertFull(const Matrix4x4f& in, Matrix4x4f& out)
{
    float rows[4][8];
    for (int i = 0; i < 4; ++i)
    {
        for (int c = 0; c < 4; ++c)
        {
            rows[i][c] = in.Get(i, c);
            rows[i][4 + c] = i == c ? 1.0f : 0.0f;
        }
    }
    // Rows are exchanged by swapping these pointers, not their contents. From here on r0 to r3
    // mean pivot order, not position in the array.
    float* r0 = rows[0];
    float* r1 = rows[1];
    float* r2 = rows[2];
    float* r3 = rows[3];

    auto fail = [&out]() {
        out.SetZero();
        return false;
    };

    // Column 0: pivot bottom-up in pairs; equal magnitudes keep the upper row.
    if (std::fabs(r3[0]) > std::fabs(r2[0])) std::swap(r3, r2);
    // Carries the largest magnitude up to r0. Column values 1, -4, 2, 3 end in the order -4, 1, 3,
    // 2.
    if (std::fabs(r2[0]) > std::fabs(r1[0])) std::swap(r2, r1);
    if (std::fabs(r1[0]) > std::fabs(r0[0])) std::swap(r1, r0);
    // r0 holds the largest magnitude, so a zero here means the whole column is zero and there is
    // no inverse. The test is exact: a tiny pivot is accepted.
    if (r0[0] == 0.0f)
        return fail();

    {
        // Pivoting keeps these factors at magnitude 1 or less, which limits the growth of rounding
        // errors.
        const float m1 = r1[0] / r0[0];
        const float m2 = r2[0] / r0[0];
        const float m3 = r3[0] / r0[0];
        // Starts at column 1: the entries below the pivot would become zero and are not read
        // again, so they are left stale.
        for (int c = 1; c < 4; ++c)
        {
            const float s = r0[c];
            r1[c] -= m1 * s;
            r2[c] -= m2 * s;
            r3[c] -= m3 * s;
        }
        for (int c = 4; c < 8; ++c)
        {
            const float s = r0[c];
            // The right half began as the identity and still has many zeros, for which the
            // subtraction would change nothing.
            if (s != 0.0f)
            {
                r1[c] -= m1 * s;
                r2[c] -= m2 * s;
                r3[c] -= m3 * s;
            }
        }
    }

    // Column 1.
    if (std::fabs(r3[1]) > std::fabs(r2[1])) std::swap(r3, r2);
    // r0 stays out of this search because it is already the pivot row of column 0.
    if (std::fabs(r2[1]) > std::fabs(r1[1])) std::swap(r2, r1);
    if (r1[1] == 0.0f)
        return fail();

    {
        const float m2 = r2[1] / r1[1];
        const float m3 = r3[1] / r1[1];
        for (int c = 2; c < 4; ++c)
        {
            r2[c] -= m2 * r1[c];
            r3[c] -= m3 * r1[c];
        }
        for (int c = 4; c < 8; ++c)
        {
            const float s = r1[c];
            if (s != 0.0f)
            {
                r2[c] -= m2 * s;
                r3[c] -= m3 * s;
            }
        }
    }

    // Column 2.
    if (std::fabs(r3[2]) > std::fabs(r2[2])) std::swap(r3, r2);
    if (r2[2] == 0.0f)
        return fail();

    {
        // Only r3 is left to reduce, and one loop covers its last left-hand column and the whole
        // right half.
        const float m3 = r3[2] / r2[2];
        for (int c = 3; c < 8; ++c)
            r3[c] -= m3 * r2[c];
    }

    // The last pivot has no row left to swap with, so zero means the matrix is singular.
    if (r3[3] == 0.0f)
        return fail();

    // Back substitution.
    {
        // Works from the bottom row up, because each row needs the finished rows below it. Just
        // the right half is updated; the left half supplies factors.
        float s = 1.0f / r3[3];
        for (int c = 4; c < 8; ++c)
            r3[c] *= s;

        float m = r2[3];
        s = 1.0f / r2[2];
        for (int c = 4; c < 8; ++c)
            r2[c] = s * (r2[c] - r3[c] * m);
        // r1 and r0 lose their r3 share here but are not finished: r1 still depends on r2, and r0
        // on both r2 and r1.
        m = r1[3];
        for (int c = 4; c < 8; ++c)
            r1[c] -= r3[c] * m;
        m = r0[3];
        for (int c = 4; c < 8; ++c)
            r0[c] -= r3[c] * m;

        m = r1[2];
        s = 1.0f / r1[1];
        for (int c = 4; c < 8; ++c)
            r1[c] = s * (r1[c] - r2[c] * m);
        m = r0[2];
        for (int c = 4; c < 8; ++c)
            r0[c] -= r2[c] * m;

        // r1 is final by now, so removing its share and dividing by the pivot completes r0.
        m = r0[1];
        s = 1.0f / r0[0];
        for (int c = 4; c < 8; ++c)
            r0[c] = s * (r0[c] - r1[c] * m);
    }

    // Reading through the swapped pointers puts each solution row in its proper place. The output
    // is first written here, or in fail.
    const float* pivotRows[4] = {r0, r1, r2, r3};
    for (int i = 0; i < 4; ++i)
        for (int c = 0; c < 4; ++c)
            out.Get(i, c) = pivotRows[i][4 + c];
    return true;
}

bool Matrix4x4f::InvertAffine(const Matrix4x4f& in, Matrix4x4f& out)
{
    // Everything needed is read into locals before the output is written, so in and out may be the
    // same matrix.
    const float m00 = in.Get(0, 0), m01 = in.Get(0, 1), m02 = in.Get(0, 2), m03 = in.Get(0, 3);
    const float m10 = in.Get(1, 0), m11 = in.Get(1, 1), m12 = in.Get(1, 2), m13 = in.Get(1, 3);
    const float m20 = in.Get(2, 0), m21 = in.Get(2, 1), m22 = in.Get(2, 2), m23 = in.Get(2, 3);

    // Products are summed by sign to lose less precision to cancellation.
    float positive = 0.0f;
    float negative = 0.0f;
    const float products[6] = {m00 * m11 * m22, m10 * m21 * m02, m20 * m01 * m12,
                               -m20 * m11 * m02, -m10 * m01 * m22, -m00 * m21 * m12};
    for (float p : products)
    {
        if (p >= 0.0f)
            positive += p;
        else
            negative += p;
    }
    const float det = positive + negative;
    // Squaring makes the limit independent of sign; it corresponds to a determinant of about
    // 3.2e-13. A uniform scale of 1e-4 (determinant 1e-12) passes, while 5e-5 (1.25e-13) is
    // rejected.
    const float det2 = det * det;
    if ((double)det2 < 1e-25)
    {
        out.SetZero();
        return false;
    }

    // Signed cofactors over the determinant, already transposed: i01 comes from the minor of m10,
    // not of m01.
    const float i00 = (m11 * m22 - m21 * m12) / det;
    const float i01 = -(m01 * m22 - m21 * m02) / det;
    const float i02 = (m01 * m12 - m11 * m02) / det;
    const float i10 = -(m10 * m22 - m20 * m12) / det;
    const float i11 = (m00 * m22 - m20 * m02) / det;
    const float i12 = -(m00 * m12 - m10 * m02) / det;
    const float i20 = (m10 * m21 - m20 * m11) / det;
    const float i21 = -(m00 * m21 - m20 * m01) / det;
    const float i22 = (m00 * m11 - m10 * m01) / det;

    out.Get(0, 0) = i00; out.Get(0, 1) = i01; out.Get(0, 2) = i02;
    out.Get(1, 0) = i10; out.Get(1, 1) = i11; out.Get(1, 2) = i12;
    out.Get(2, 0) = i20; out.Get(2, 1) = i21; out.Get(2, 2) = i22;
    // The inverse translation is the negated old one passed through the inverted 3x3. For scale 2
    // and translation 6 in x it is -3: 1 goes to 8, and 8 * 0.5 - 3 gives 1 again.
    out.Get(0, 3) = -(i00 * m03 + i01 * m13 + i02 * m23);
    out.Get(1, 3) = -(i10 * m03 + i11 * m13 + i12 * m23);
    out.Get(2, 3) = -(i20 * m03 + i21 * m13 + i22 * m23);
    out.Get(3, 0) = 0.0f;
    out.Get(3, 1) = 0.0f;
    out.Get(3, 2) = 0.0f;
    out.Get(3, 3) = 1.0f;
    return true;
}

bool Matrix4x4f::PerspectiveMultiplyPoint3(const Vector3f& v, Vector3f& output) const
{
    // Row 3 applied to (v, 1). An affine matrix gives w = 1, which leaves the point unchanged by
    // the divide.
    const float w = m_Data[3] * v.x + m_Data[7] * v.y + m_Data[11] * v.z + m_Data[15];
    if (w == 0.0f)
        return false;
    const float invW = 1.0f / w;
    output = MultiplyPoint3(v) * invW;
    return true;
}

// Each point is computed in full before it is stored, so out may equal in. An out range that
// starts partway into in would overwrite points not yet read.
void Matrix4x4f::TransformPointsAffine(const Matrix4x4f& matrix, const Vector3f* in, Vector3f* out, size_t count)
{
    for (size_t i = 0; i < count; ++i)
        out[i] = matrix.MultiplyPoint3(in[i]);
}

// On a single matrix the first writes would destroy elements still to be read; Transpose does that
// job with swaps.
void TransposeMatrix4x4(const Matrix4x4f& source, Matrix4x4f& destination)
{
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c)
            destination.Get(r, c) = source.Get(c, r);
}

// The tolerance is absolute, not relative to the size of the elements, and a NaN on either side
// counts as different.
bool CompareApproximately(const Matrix4x4f& a, const Matrix4x4f& b, float epsilon)
{
    for (int i = 0; i < 16; ++i)
    {
        if (!(std::fabs(a[i] - b[i]) < epsilon))
            return false;
    }
    return true;
}

void MultiplyMatrices4x4(const Matrix4x4f& a, const Matrix4x4f& b, Matrix4x4f& out)
{
    MultiplyMatrices4x4SIMD(a.m_Data, b.m_Data, out.m_Data);
}

// Writes out while still reading a and b, so out must be a different matrix from both.
void MultiplyMatrices3x4(const Matrix4x4f& a, const Matrix4x4f& b, Matrix4x4f& out)
{
    for (int r = 0; r < 3; ++r)
    {
        for (int c = 0; c < 3; ++c)
            out.Get(r, c) = a.Get(r, 0) * b.Get(0, c) + a.Get(r, 1) * b.Get(1, c) + a.Get(r, 2) * b.Get(2, c);
        // Only this column adds a's translation, because b's bottom row is taken as (0, 0, 0, 1).
        out.Get(r, 3) = a.Get(r, 0) * b.Get(0, 3) + a.Get(r, 1) * b.Get(1, 3) + a.Get(r, 2) * b.Get(2, 3) + a.Get(r, 3);
    }
    out.Get(3, 0) = 0.0f;
    out.Get(3, 1) = 0.0f;
    out.Get(3, 2) = 0.0f;
    out.Get(3, 3) = 1.0f;
}

void MultiplyMatrixArray4x4(const Matrix4x4f* a, const Matrix4x4f* b, Matrix4x4f* out, size_t count)
{
    for (size_t i = 0; i < count; ++i)
        MultiplyMatrices4x4SIMD(a[i].m_Data, b[i].m_Data, out[i].m_Data);
}

void MultiplyMatrixArrayWithBase4x4(const Matrix4x4f& base, const Matrix4x4f* a, const Matrix4x4f* b,
                                    Matrix4x4f* out, size_t count)
{
    for (size_t i = 0; i < count; ++i)
    {
        // Holds base * a[i] apart from the output, so out[i] may be a[i] or b[i]. base must not
        // lie inside out, because it is read again on each pass.
        float temp[16];
        MultiplyMatrices4x4SIMD(base.m_Data, a[i].m_Data, temp);
        MultiplyMatrices4x4SIMD(temp, b[i].m_Data, out[i].m_Data);
    }
}

void TransformPointsAffineStrided(const Matrix4x4f& matrix, const void* in, size_t inStride, void* out,
                                  size_t outStride, size_t count)
{
    const unsigned char* source = static_cast<const unsigned char*>(in);
    unsigned char* destination = static_cast<unsigned char*>(out);
    for (size_t i = 0; i < count; ++i)
    {
        // Copying through a local avoids any alignment demand on the buffers, so points can sit
        // inside larger vertex records. With a stride of 32, point 2 starts at byte 64, and the
        // bytes between output points are left untouched.
        Vector3f p;
        std::memcpy(&p, source + i * inStride, sizeof(p));
        const Vector3f result = matrix.MultiplyPoint3(p);
        std::memcpy(destination + i * outStride, &result, sizeof(result));
    }
}

// Suited to directions: the translation is ignored, and results are not renormalised, so any scale
// in the matrix shows in their length.
void TransformPoints3x3(const Matrix4x4f& matrix, const Vector3f* in, Vector3f* out, size_t count)
{
    for (size_t i = 0; i < count; ++i)
        out[i] = matrix.MultiplyVector3(in[i]);
}

void TransformPoints3x3Strided(const Matrix4x4f& matrix, const void* in, size_t inStride, void* out,
                               size_t outStride, size_t count)
{
    const unsigned char* source = static_cast<const unsigned char*>(in);
    unsigned char* destination = static_cast<unsigned char*>(out);
    for (size_t i = 0; i < count; ++i)
    {
        Vector3f p;
        std::memcpy(&p, source + i * inStride, sizeof(p));
        const Vector3f result = matrix.MultiplyVector3(p);
        std::memcpy(destination + i * outStride, &result, sizeof(result));
    }
}

// Measures scale as the lengths of the three axis columns. Lengths carry no sign, so a pure mirror
// such as (-1, 1, 1) counts as no scale.
int ClassifyMatrixScale(const Matrix4x4f& matrix, float& uniformScale, float epsilon)
{
    // Set up front so that the no-scale and non-uniform results leave a defined factor of 1.
    uniformScale = 1.0f;
    const float lengths[3] = {Magnitude(matrix.GetAxisX()), Magnitude(matrix.GetAxisY()), Magnitude(matrix.GetAxisZ())};
    const float minLength = std::min(lengths[0], std::min(lengths[1], lengths[2]));
    const float maxLength = std::max(lengths[0], std::max(lengths[1], lengths[2]));

    if (!((double)minLength < 1.0 - (double)epsilon) && !((double)maxLength > 1.0 + (double)epsilon))
        return kNoScaleTransform;
    // Guards the division below; a matrix with a zero-length axis, even an all-zero one, is
    // reported as non-uniform.
    if (minLength == 0.0f)
        return kNonUniformScaleTransform;
    const float ratio = maxLength / minLength;
    // Compares the lengths with each other, so the tolerance is relative. With epsilon 0.01,
    // lengths 2, 2 and 2.01 give a ratio of 1.005 and count as uniform, with the smallest length,
    // 2, as the factor.
    if ((double)ratio < 1.0 + (double)epsilon)
    {
        uniformScale = minLength;
        return kUniformScaleTransform;
    }
    return kNonUniformScaleTransform;
}
