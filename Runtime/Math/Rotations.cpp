/*
 * Converts between rotation forms, with the 3x3 matrix as the hub: quaternion to Euler, look
 * rotations and from-to rotations build a matrix first and read the result out of it. Matrices act
 * on column vectors, and Get takes row, then column. The Euler builders and MatrixToEuler share
 * one axis order, so a change to one must be made in the others. Near-singular inputs get their
 * own branches because the general formulas would divide by values close to zero.
 */
#include "Runtime/Math/Rotations.h"

#include <cmath>

// The doubled products are shared among the nine entries. For a quarter turn about z, zz and wz
// are both 1, so column 0 becomes (0, 1, 0): x turns onto y. A q that is not unit gives a matrix
// that is not a pure rotation.
void QuaternionToMatrix3x3(const Quaternionf& q, Matrix3x3f& m)
{
    const float x = q.x, y = q.y, z = q.z, w = q.w;
    const float x2 = x * 2.0f, y2 = y * 2.0f, z2 = z * 2.0f;
    const float xx = x * x2, yy = y * y2, zz = z * z2;
    const float xy = x * y2, xz = x * z2, yz = y * z2;
    const float wx = w * x2, wy = w * y2, wz = w * z2;

    m.Get(0, 0) = 1.0f - (yy + zz);
    m.Get(1, 0) = xy + wz;
    m.Get(2, 0) = xz - wy;
    m.Get(0, 1) = xy - wz;
    m.Get(1, 1) = 1.0f - (xx + zz);
    m.Get(2, 1) = yz + wx;
    m.Get(0, 2) = xz + wy;
    m.Get(1, 2) = yz - wx;
    m.Get(2, 2) = 1.0f - (xx + yy);
}

void QuaternionToMatrix4x4(const Quaternionf& q, Matrix4x4f& m)
{
    Matrix3x3f rotation;
    QuaternionToMatrix3x3(q, rotation);
    m.SetFromMatrix3x3(rotation);
}

Quaternionf MatrixToQuaternion(const Matrix3x3f& m)
{
    Quaternionf q;
    const float trace = (m.Get(0, 0) + m.Get(1, 1)) + m.Get(2, 2);
    // For a rotation, trace + 1 equals 4w², so a positive trace makes the root greater than 1 and
    // the division below well conditioned.
    if (trace > 0.0f)
    {
        float s = std::sqrt(trace + 1.0f);
        q.w = s * 0.5f;
        s = 0.5f / s;
        q.x = (m.Get(2, 1) - m.Get(1, 2)) * s;
        q.y = (m.Get(0, 2) - m.Get(2, 0)) * s;
        q.z = (m.Get(1, 0) - m.Get(0, 1)) * s;
    }
    else
    {
        // With w small, the largest diagonal entry marks the largest of x, y, z, whose square is
        // then at least 1/4. A half turn about y has diagonal (-1, 1, -1): i is 1, the root is 2
        // and q.y is 1. kNext keeps i, j, k cyclic, which the sign of w depends on.
        static const int kNext[3] = {1, 2, 0};
        int i = m.Get(1, 1) > m.Get(0, 0) ? 1 : 0;
        if (m.Get(2, 2) > m.Get(i, i))
            i = 2;
        const int j = kNext[i];
        const int k = kNext[j];
        float s = std::sqrt(m.Get(i, i) - m.Get(j, j) - m.Get(k, k) + 1.0f);
        q[i] = s * 0.5f;
        s = 0.5f / s;
        q.w = (m.Get(k, j) - m.Get(j, k)) * s;
        q[j] = (m.Get(j, i) + m.Get(i, j)) * s;
        q[k] = (m.Get(k, i) + m.Get(i, k)) * s;
    }
    return Normalize(q);
}

Quaternionf MatrixToQuaternion(const Matrix4x4f& m)
{
    return MatrixToQuaternion(Matrix3x3f(m));
}

Quaternionf Slerp(const Quaternionf& q1, const Quaternionf& q2In, float t)
{
    Quaternionf q2 = q2In;
    float d = Dot(q1, q2);
    // Negating q2 keeps its rotation but brings it into the same half-space as q1, which selects
    // the shorter arc.
    if (d < 0.0f)
    {
        q2 = -q2;
        d = -d;
    }
    // Above this limit sinA shrinks towards 0, and rounding could even push d past 1, where acos
    // gives NaN.
    if (d < 0.95f)
    {
        // With d = 0 and t = 0.5 the angle is pi/2, both weights are 0.7071 and invSin is 1.
        const float angle = std::acos(d);
        const float sinA = std::sin(angle);
        const float invSin = 1.0f / sinA;
        const float t1 = std::sin((1.0f - t) * angle);
        const float t2 = std::sin(t * angle);
        return (q1 * t1 + q2 * t2) * invSin;
    }
    // Nearly parallel: normalised linear interpolation.
    const Quaternionf r = q1 + (q2 - q1) * t;
    return Normalize(r);
}

float AngularDistance(const Quaternionf& q1, const Quaternionf& q2)
{
    // The absolute value makes q and -q count as equal, so the result lies between 0 and pi.
    // Capping at 1 keeps rounding from feeding acos a value outside its domain.
    const float d = std::fabs(Dot(q1, q2));
    return 2.0f * std::acos(d < 1.0f ? d : 1.0f);
}

// The axis must have unit length, or the result won't be a unit quaternion.
Quaternionf AxisAngleToQuaternion(const Vector3f& axis, float angle)
{
    const float half = angle * 0.5f;
    const float s = std::sin(half);
    return Quaternionf(axis.x * s, axis.y * s, axis.z * s, std::cos(half));
}

Quaternionf EulerToQuaternion(const Vector3f& euler)
{
    const float cx = std::cos(euler.x * 0.5f), sx = std::sin(euler.x * 0.5f);
    const float cy = std::cos(euler.y * 0.5f), sy = std::sin(euler.y * 0.5f);
    const float cz = std::cos(euler.z * 0.5f), sz = std::sin(euler.z * 0.5f);
    const Quaternionf qx(sx, 0.0f, 0.0f, cx);
    const Quaternionf qy(0.0f, sy, 0.0f, cy);
    const Quaternionf qz(0.0f, 0.0f, sz, cz);
    // The rightmost factor acts first, hence z, then x, then y.
    return (qy * qx) * qz;
}

// The entries are the product Ry * Rx * Rz written out. Entry (1, 2) depends on x alone, which is
// why MatrixToEuler starts from it.
void EulerToMatrix(const Vector3f& euler, Matrix3x3f& m)
{
    const float cx = std::cos(euler.x), sx = std::sin(euler.x);
    const float cy = std::cos(euler.y), sy = std::sin(euler.y);
    const float cz = std::cos(euler.z), sz = std::sin(euler.z);

    m.Get(0, 0) = cy * cz + sx * sy * sz;
    m.Get(0, 1) = cz * sx * sy - cy * sz;
    m.Get(0, 2) = cx * sy;
    m.Get(1, 0) = cx * sz;
    m.Get(1, 1) = cx * cz;
    m.Get(1, 2) = -sx;
    m.Get(2, 0) = cy * sx * sz - cz * sy;
    m.Get(2, 1) = sy * sz + cy * cz * sx;
    m.Get(2, 2) = cx * cy;
}

float MakePositive(float angle)
{
    if (angle < -0.0001f)
        return angle + 6.2831855f;
    if (angle > 6.2830853f)
        return angle - 6.2831855f;
    return angle;
}

bool MatrixToEuler(const Matrix3x3f& m, Vector3f& euler)
{
    const float m12 = m.Get(1, 2);
    // The entries read below all carry the factor cos x. Close to a quarter turn about x they fade
    // to 0 and atan2 would return noise.
    if (m12 < 0.999f && m12 > -0.999f)
    {
        euler.x = MakePositive(std::asin(-m12));
        euler.y = MakePositive(std::atan2(m.Get(0, 2), m.Get(2, 2)));
        euler.z = MakePositive(std::atan2(m.Get(1, 0), m.Get(1, 1)));
        return true;
    }
    // At x = pi/2 the first row holds cos(y - z) and sin(y - z), so only the difference can be
    // recovered: y = 0.5 and z = 0.2 come back as y = 0.3.
    if (m12 <= -0.999f)
    {
        euler.x = 1.5707964f;
        euler.y = MakePositive(std::atan2(m.Get(0, 1), m.Get(0, 0)));
        euler.z = 0.0f;
        return false;
    }
    // m12 >= 0.999, and also NaN.
    euler.x = 4.712389f;
    // At x = -pi/2, stored as 3pi/2, the row holds cos(y + z) and -sin(y + z), so y receives the
    // sum.
    euler.y = MakePositive(std::atan2(-m.Get(0, 1), m.Get(0, 0)));
    euler.z = 0.0f;
    return false;
}

Vector3f QuaternionToEuler(const Quaternionf& q)
{
    Matrix3x3f m;
    QuaternionToMatrix3x3(q, m);
    Vector3f euler;
    // The return value can be dropped because MatrixToEuler writes all three angles on either
    // result.
    MatrixToEuler(m, euler);
    return euler;
}

bool LookRotationToMatrix(const Vector3f& view, const Vector3f& up, Matrix3x3f* m)
{
    const float viewLength = Magnitude(view);
    if (viewLength < Vector3f::epsilon)
    {
        m->SetIdentity();
        return false;
    }
    const Vector3f z = view / viewLength;
    Vector3f x = Cross(up, z);
    // This length is |up| times the sine of the angle to view, so a zero or very short up also
    // ends in the identity and false.
    const float xLength = Magnitude(x);
    if (xLength < Vector3f::epsilon)
    {
        m->SetIdentity();
        return false;
    }
    x /= xLength;
    const Vector3f y = Cross(z, x);
    // The negated comparison also rejects NaN, which would pass a plain "greater than" test.
    if (!(std::fabs(SqrMagnitude(y) - 1.0f) < 1e-6f))
        return false;
    m->SetBasis(x, y, z);
    return true;
}

bool LookRotationToQuaternion(const Vector3f& view, const Vector3f& up, Quaternionf* q)
{
    // A local matrix takes the identity written on failure, so nothing of it reaches q.
    Matrix3x3f m;
    if (!LookRotationToMatrix(view, up, &m))
        return false;
    *q = MatrixToQuaternion(m);
    return true;
}

// Computes the rotation row by row (element (r, c) at 3r + c).
static void FromToRotationRows(const Vector3f& from, const Vector3f& to, float rows[9])
{
    const float e = Dot(from, to);
    // With the vectors nearly parallel, both 1 - e and the cross product vanish, and h below would
    // approach 0/0.
    if ((double)e > 0.999999)
    {
        const float identity[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1};
        for (int i = 0; i < 9; ++i)
            rows[i] = identity[i];
        return;
    }
    if ((double)e < -0.999999)
    {
        // Opposite directions: a half turn about an axis perpendicular to from.
        Vector3f u = Cross(from, Vector3f::xAxis);
        // The sum is the squared length of from × x; when it is tiny, from lies along x and the y
        // axis is used instead.
        if (from.y * from.y + from.z * from.z < 1e-6f)
            u = Cross(from, Vector3f::yAxis);
        u = Normalize(u);
        // u, v and from are orthonormal, and the sum below keeps v while reversing the other two:
        // a half turn about v. For from = (1, 0, 0), u is (0, 0, 1), v is (0, 1, 0) and the rows
        // form diag(-1, 1, -1).
        const Vector3f v = Cross(u, from);
        for (int r = 0; r < 3; ++r)
            for (int c = 0; c < 3; ++c)
                rows[r * 3 + c] = v[r] * v[c] - from[r] * from[c] - u[r] * u[c];
        return;
    }
    const Vector3f v = Cross(from, to);
    // For unit inputs h equals 1 / (1 + e), and k is the cross-product matrix of v. From x to y, e
    // is 0, v is (0, 0, 1) and h is 1, giving rows (0, -1, 0), (1, 0, 0), (0, 0, 1).
    const float h = (1.0f - e) / Dot(v, v);
    const float k[9] = {0.0f, -v.z, v.y, v.z, 0.0f, -v.x, -v.y, v.x, 0.0f};
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c)
            rows[r * 3 + c] = (r == c ? e : 0.0f) + h * v[r] * v[c] + k[r * 3 + c];
}

void FromToRotation(const Vector3f& from, const Vector3f& to, Matrix3x3f& m)
{
    float rows[9];
    FromToRotationRows(from, to, rows);
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c)
            m.Get(r, c) = rows[r * 3 + c];
}

Quaternionf FromToQuaternion(const Vector3f& from, const Vector3f& to)
{
    Matrix3x3f m;
    FromToRotation(from, to, m);
    return MatrixToQuaternion(m);
}

Quaternionf FromToQuaternionSafe(const Vector3f& from, const Vector3f& to)
{
    const float fromLength = Magnitude(from);
    const float toLength = Magnitude(to);
    if (fromLength < Vector3f::epsilon || toLength < Vector3f::epsilon)
        return Quaternionf::identity();
    return FromToQuaternion(from / fromLength, to / toLength);
}
