// KavraEngine.Vector3, Quaternion, Matrix4x4, Bounds and Mathf: the few math operations that scripts
// run in the engine. Value types arrive by pointer and come back by value.
#include <cmath>
#include <cstdint>

#include <mono/utils/mono-publib.h>

#include "Runtime/Foundation/LogAssert.h"
#include "Runtime/Math/AABB.h"
#include "Runtime/Math/ColorSpace.h"
#include "Runtime/Math/Intersection.h"
#include "Runtime/Math/Matrix3x3f.h"
#include "Runtime/Math/Matrix4x4f.h"
#include "Runtime/Math/PerlinNoise.h"
#include "Runtime/Math/Quaternionf.h"
#include "Runtime/Math/Ray.h"
#include "Runtime/Math/Rotations.h"
#include "Runtime/Math/Vector3f.h"
#include "Runtime/Math/VectorOperations.h"
#include "Runtime/Mono/InternalCallRegistration.h"
#include "Runtime/Mono/InternalCallStructResult.h"

namespace
{
// Serves two kinds of test in this file: the shortest quaternion or forward vector that is still
// normalised, and the tolerance of the identity-matrix check.
constexpr float kEpsilon = Vector3f::epsilon;
constexpr float kEpsilon6 = 0.000001f;

// NaN stays NaN (the math below decides what it gives), as the callers' arithmetic expects.
inline float Clamp01(float t)
{
    return t < 0.0f ? 0.0f : (t > 1.0f ? 1.0f : t);
}

// q normalised; a length below EPS (or a NaN length) gives the identity.
inline Quaternionf NormalizeOrIdentity(const Quaternionf& q)
{
    const float length = Magnitude(q);
    // Written as a negated >= so that a NaN length lands here too; length < kEpsilon would be
    // false for NaN and let the division run.
    if (!(length >= kEpsilon))
        return Quaternionf::identity();
    return q / length;
}

// --- Vector3 ---

Vector3f Vector3_CUSTOM_INTERNAL_CALL_Slerp(const Vector3f* a, const Vector3f* b, float t)
{
    // The clamp keeps the blend between the two ends: t = 1.5 gives the result of t = 1, and t =
    // -2 that of t = 0.
    return Vector3Slerp(*a, *b, Clamp01(t));
}

// Both vectors are read and written in place, so the script passes its variables by reference.
// With no returned structure, this call and the three-vector form need no _Out entry in the table.
void Vector3_CUSTOM_INTERNAL_CALL_Internal_OrthoNormalize2(Vector3f* normal, Vector3f* tangent)
{
    OrthoNormalize(normal, tangent);
}

void Vector3_CUSTOM_INTERNAL_CALL_Internal_OrthoNormalize3(Vector3f* normal, Vector3f* tangent, Vector3f* binormal)
{
    OrthoNormalize3(normal, tangent, binormal);
}

Vector3f Vector3_CUSTOM_INTERNAL_CALL_RotateTowards(const Vector3f* current, const Vector3f* target, float maxRadiansDelta,
                                                    float maxMagnitudeDelta)
{
    // The two limits go through unclamped, so a negative or NaN step is left to RotateTowards to
    // handle. The first limits the angle in radians, the second the change in length.
    return RotateTowards(*current, *target, maxRadiansDelta, maxMagnitudeDelta);
}

// --- Quaternion ---

Quaternionf AxisAngleHalf(const Vector3f& axis, float half)
{
    // The axis need not have unit length: dividing the sine by its length normalises it in the
    // same step. Axis (0, 2, 0) with half = 0.7854 gives s = 0.7071 / 2 = 0.3536, so y = 0.7071
    // and w = 0.7071, a quarter turn about Y.
    const float length = Magnitude(axis);
    // The negated test also catches a NaN length. A near-zero axis has no direction to turn about,
    // so the angle is ignored and no rotation results.
    if (!(length > kEpsilon6))
        return Quaternionf::identity();
    const float s = std::sin(half) / length;
    return Quaternionf(axis.x * s, axis.y * s, axis.z * s, std::cos(half));
}

Quaternionf Quaternion_CUSTOM_INTERNAL_CALL_AngleAxis(float angle, const Vector3f* axis)
{
    // This entry takes degrees, whereas AxisAngle below takes radians and has its arguments the
    // other way round. For 90 degrees, turns is 0.25, doubled 0.5, and 0.5 * pi * 0.5 = 0.7854 is
    // the half angle that AxisAngleHalf expects.
    const float turns = angle / 360.0f;
    return AxisAngleHalf(*axis, (turns + turns) * 3.1415927f * 0.5f);
}

Quaternionf Quaternion_CUSTOM_INTERNAL_CALL_AxisAngle(const Vector3f* axis, float angle)
{
    return AxisAngleHalf(*axis, angle * 0.5f);
}

Quaternionf Quaternion_CUSTOM_INTERNAL_CALL_FromToRotation(const Vector3f* from, const Vector3f* to)
{
    return FromToQuaternion(*from, *to);
}

Quaternionf Quaternion_CUSTOM_INTERNAL_CALL_LookRotation(const Vector3f* forward, const Vector3f* up)
{
    Quaternionf result = Quaternionf::identity();
    if (LookRotationToQuaternion(*forward, *up, &result))
        return result;
    // Fallback for when the two vectors give no rotation: up is dropped, and the rotation that
    // takes +Z onto the normalised forward vector is used, so the result still looks along
    // forward.
    const float length = Magnitude(*forward);
    if (length > kEpsilon)
    {
        Matrix3x3f m;
        FromToRotation(Vector3f(0.0f, 0.0f, 1.0f), *forward / length, m);
        return MatrixToQuaternion(m);
    }
    // Reached when forward is no longer than kEpsilon, or its length is NaN. The script gets a log
    // line and the identity rather than an exception.
    LogString("Look rotation viewing vector is zero");
    return Quaternionf::identity();
}

Quaternionf Quaternion_CUSTOM_INTERNAL_CALL_Slerp(const Quaternionf* a, const Quaternionf* b, float t)
{
    return Slerp(*a, *b, Clamp01(t));
}

Quaternionf Quaternion_CUSTOM_INTERNAL_CALL_UnclampedSlerp(const Quaternionf* a, const Quaternionf* b, float t)
{
    // Unlike Slerp above, t is not clamped, so t = 1.5 reaches the interpolation as it is and can
    // go past b.
    return Slerp(*a, *b, t);
}

Quaternionf Quaternion_CUSTOM_INTERNAL_CALL_Lerp(const Quaternionf* a, const Quaternionf* b, float t)
{
    t = Clamp01(t);
    Quaternionf to = *b;
    // A quaternion and its negation are the same rotation, so b is flipped when it lies on the far
    // side, to blend the shorter way. Without this, a = (0, 0, 0, 1) and b = (0, 0, 0, -1) would
    // meet at length 0 for t = 0.5 and the division below would give NaN.
    if (Dot(*a, to) < 0.0f)
        to = Quaternionf(-to.x, -to.y, -to.z, -to.w);
    const Quaternionf r(a->x + (to.x - a->x) * t, a->y + (to.y - a->y) * t, a->z + (to.z - a->z) * t,
                        a->w + (to.w - a->w) * t);
    // Blending component by component shortens the quaternion, so it is scaled back to length 1.
    // Halfway from (0, 0, 0, 1) to (1, 0, 0, 0) the blend is (0.5, 0, 0, 0.5) with length 0.7071,
    // which becomes (0.7071, 0, 0, 0.7071).
    return r / Magnitude(r);
}

Quaternionf Quaternion_CUSTOM_INTERNAL_CALL_Inverse(const Quaternionf* q)
{
    // This is the conjugate, which equals the inverse for a quaternion of unit length; the length
    // is neither checked nor corrected here.
    return Quaternionf(-q->x, -q->y, -q->z, q->w);
}

Vector3f Quaternion_CUSTOM_INTERNAL_CALL_Internal_ToEulerRad(const Quaternionf* q)
{
    // Normalised first because scripts can fill in any four numbers; an all-zero quaternion is
    // then converted as the identity.
    return QuaternionToEuler(NormalizeOrIdentity(*q));
}

Quaternionf Quaternion_CUSTOM_INTERNAL_CALL_Internal_FromEulerRad(const Vector3f* euler)
{
    return EulerToQuaternion(*euler);
}

void Quaternion_CUSTOM_INTERNAL_CALL_Internal_ToAxisAngleRad(const Quaternionf* q, Vector3f* axis, float* angle)
{
    // For a unit quaternion w is the cosine of half the angle and (x, y, z) is the axis times its
    // sine. With (0, 0.7071, 0, 0.7071) the angle is 2 * 0.7854 = 1.5708, and dividing by sqrt(1 -
    // 0.5) = 0.7071 gives the axis (0, 1, 0).
    const Quaternionf n = NormalizeOrIdentity(*q);
    *angle = 2.0f * std::acos(n.w);
    // Near angle 0 the sine to divide by vanishes and the axis is arbitrary, so X is reported: the
    // identity gives angle 0 and axis (1, 0, 0).
    if (std::fabs(*angle) < kEpsilon6)
        *axis = Vector3f(1.0f, 0.0f, 0.0f);
    else
        *axis = Vector3f(n.x, n.y, n.z) / std::sqrt(1.0f - n.w * n.w);
}

// --- Matrix4x4 ---

Matrix4x4f Matrix4x4_CUSTOM_INTERNAL_CALL_Inverse(const Matrix4x4f* m)
{
    Matrix4x4f result;
    // The success flag is dropped here. A script that has to know whether the matrix could be
    // inverted calls Invert, which returns it.
    Matrix4x4f::InvertFull(*m, result);
    return result;
}

MonoBoolean Matrix4x4_CUSTOM_INTERNAL_CALL_Invert(const Matrix4x4f* m, Matrix4x4f* result)
{
    // Inverting into a local and copying afterwards lets a script pass the same matrix as input
    // and output. The copy is made on failure too, so callers go by the returned flag and not by
    // the contents of result.
    Matrix4x4f inverse;
    const bool ok = Matrix4x4f::InvertFull(*m, inverse);
    *result = inverse;
    return ok;
}

Matrix4x4f Matrix4x4_CUSTOM_INTERNAL_CALL_Transpose(const Matrix4x4f* m)
{
    // Transpose works in place, so it runs on a copy and the script's own matrix keeps its values.
    Matrix4x4f result = *m;
    result.Transpose();
    return result;
}

// A property of the value type itself: the runtime passes the structure's address.
MonoBoolean Matrix4x4_Get_Custom_PropIsIdentity(const Matrix4x4f* self)
{
    // Compared with a tolerance, so a matrix that is off by rounding, such as a product of a
    // matrix and its inverse, can still count as the identity.
    return self->IsIdentity(kEpsilon);
}

Matrix4x4f Matrix4x4_CUSTOM_INTERNAL_CALL_TRS(const Vector3f* position, const Quaternionf* rotation, const Vector3f* scale)
{
    Matrix4x4f result;
    result.SetTRS(*position, *rotation, *scale);
    return result;
}

Matrix4x4f Matrix4x4_CUSTOM_Ortho(float left, float right, float bottom, float top, float zNear, float zFar)
{
    Matrix4x4f result;
    result.SetOrtho(left, right, bottom, top, zNear, zFar);
    return result;
}

Matrix4x4f Matrix4x4_CUSTOM_Perspective(float fov, float aspect, float zNear, float zFar)
{
    Matrix4x4f result;
    result.SetPerspective(fov, aspect, zNear, zFar);
    return result;
}

// --- Bounds ---

MonoBoolean Bounds_CUSTOM_INTERNAL_CALL_Internal_Contains(const AABB* bounds, const Vector3f* point)
{
    return bounds->IsInside(*point);
}

float Bounds_CUSTOM_INTERNAL_CALL_Internal_SqrDistance(const AABB* bounds, const Vector3f* point)
{
    // CalculateSqrDistance takes the point first, the reverse of this call's own order.
    return CalculateSqrDistance(*point, *bounds);
}

MonoBoolean Bounds_CUSTOM_INTERNAL_CALL_Internal_IntersectRay(const Ray* ray, const AABB* bounds, float* distance)
{
    // The distance is written on a miss as well, and starting from 0 makes sure it is defined
    // then. Scripts should go by the returned flag, since 0 alone does not tell a miss from a hit.
    float enter = 0.0f;
    const bool hit = IntersectRayAABB(*ray, *bounds, &enter);
    *distance = enter;
    return hit;
}

// --- Mathf: bit patterns as unsigned 32-bit numbers (no signed overflow for any input) ---

uint32_t NextPowerOfTwoBits(uint32_t v)
{
    // Taking 1 off first makes a power of two map to itself. The shifts then copy the highest set
    // bit into all lower ones, and adding 1 carries into the next bit: 5 gives 4, filled to 7,
    // result 8; 8 gives 7, result 8. For 0 the subtraction wraps to all ones and the result is 0.
    uint32_t n = v - 1u;
    n |= n >> 16;
    n |= n >> 8;
    n |= n >> 4;
    n |= n >> 2;
    n |= n >> 1;
    return n + 1u;
}

int32_t Mathf_CUSTOM_NextPowerOfTwo(int32_t value)
{
    // Negative values have the top bit set; unless that is their only bit, the result wraps to 0,
    // as for -5. Values above 1073741824 round up to bit 31, which reads as -2147483648 in a
    // signed integer.
    return (int32_t)NextPowerOfTwoBits((uint32_t)value);
}

int32_t Mathf_CUSTOM_ClosestPowerOfTwo(int32_t value)
{
    const uint32_t v = (uint32_t)value;
    const uint32_t next = NextPowerOfTwoBits(v);
    const uint32_t prev = next >> 1;
    // A value exactly in the middle goes up: 6 lies 2 from both 4 and 8 and gives 8, while 5 gives
    // 4. A power of two is its own next (for 8, 4 >= 0 picks 8), and 0 gives 0.
    return (int32_t)((v - prev) >= (next - v) ? next : prev);
}

MonoBoolean Mathf_CUSTOM_IsPowerOfTwo(int32_t value)
{
    const uint32_t v = (uint32_t)value;
    // v & (v - 1) clears the lowest set bit, so the test passes when at most one bit is set: 8 & 7
    // = 0, but 6 & 5 = 4. By this rule 0 counts as a power of two, and so does -2147483648.
    return (v & (v - 1u)) == 0u;
}

float Mathf_CUSTOM_GammaToLinearSpace(float value)
{
    return GammaToLinearSpace(value);
}

float Mathf_CUSTOM_LinearToGammaSpace(float value)
{
    return LinearToGammaSpace(value);
}

float Mathf_CUSTOM_PerlinNoise(float x, float y)
{
    // Shifts and scales the noise so that -0.69 becomes 0 and 0.793 becomes 1; a noise value of 0
    // gives about 0.465. Nothing is clamped, so noise outside that range gives a result outside 0
    // to 1.
    return (PerlinNoise2D(x, y) + 0.69f) / 1.483f;
}

// The names must match the managed declarations exactly, as they are the key of each binding.
// Calls returning a Vector3f or Quaternionf are listed twice, directly and as _Out through
// KAVRA_STRUCT_RESULT_CALL; a new call of that kind needs both rows. Matrix results have the
// direct row alone.
const InternalCallEntry kMathBindings[] = {
    {"KavraEngine.Vector3::INTERNAL_CALL_Slerp", (const void*)&Vector3_CUSTOM_INTERNAL_CALL_Slerp},
    {"KavraEngine.Vector3::INTERNAL_CALL_Slerp_Out", KAVRA_STRUCT_RESULT_CALL(Vector3_CUSTOM_INTERNAL_CALL_Slerp)},
    {"KavraEngine.Vector3::INTERNAL_CALL_Internal_OrthoNormalize2", (const void*)&Vector3_CUSTOM_INTERNAL_CALL_Internal_OrthoNormalize2},
    {"KavraEngine.Vector3::INTERNAL_CALL_Internal_OrthoNormalize3", (const void*)&Vector3_CUSTOM_INTERNAL_CALL_Internal_OrthoNormalize3},
    {"KavraEngine.Vector3::INTERNAL_CALL_RotateTowards", (const void*)&Vector3_CUSTOM_INTERNAL_CALL_RotateTowards},
    {"KavraEngine.Vector3::INTERNAL_CALL_RotateTowards_Out",
     KAVRA_STRUCT_RESULT_CALL(Vector3_CUSTOM_INTERNAL_CALL_RotateTowards)},
    {"KavraEngine.Quaternion::INTERNAL_CALL_AngleAxis", (const void*)&Quaternion_CUSTOM_INTERNAL_CALL_AngleAxis},
    {"KavraEngine.Quaternion::INTERNAL_CALL_AngleAxis_Out",
     KAVRA_STRUCT_RESULT_CALL(Quaternion_CUSTOM_INTERNAL_CALL_AngleAxis)},
    {"KavraEngine.Quaternion::INTERNAL_CALL_AxisAngle", (const void*)&Quaternion_CUSTOM_INTERNAL_CALL_AxisAngle},
    {"KavraEngine.Quaternion::INTERNAL_CALL_AxisAngle_Out",
     KAVRA_STRUCT_RESULT_CALL(Quaternion_CUSTOM_INTERNAL_CALL_AxisAngle)},
    {"KavraEngine.Quaternion::INTERNAL_CALL_FromToRotation", (const void*)&Quaternion_CUSTOM_INTERNAL_CALL_FromToRotation},
    {"KavraEngine.Quaternion::INTERNAL_CALL_FromToRotation_Out",
     KAVRA_STRUCT_RESULT_CALL(Quaternion_CUSTOM_INTERNAL_CALL_FromToRotation)},
    {"KavraEngine.Quaternion::INTERNAL_CALL_LookRotation", (const void*)&Quaternion_CUSTOM_INTERNAL_CALL_LookRotation},
    {"KavraEngine.Quaternion::INTERNAL_CALL_LookRotation_Out",
     KAVRA_STRUCT_RESULT_CALL(Quaternion_CUSTOM_INTERNAL_CALL_LookRotation)},
    {"KavraEngine.Quaternion::INTERNAL_CALL_Slerp", (const void*)&Quaternion_CUSTOM_INTERNAL_CALL_Slerp},
    {"KavraEngine.Quaternion::INTERNAL_CALL_Slerp_Out",
     KAVRA_STRUCT_RESULT_CALL(Quaternion_CUSTOM_INTERNAL_CALL_Slerp)},
    {"KavraEngine.Quaternion::INTERNAL_CALL_UnclampedSlerp", (const void*)&Quaternion_CUSTOM_INTERNAL_CALL_UnclampedSlerp},
    {"KavraEngine.Quaternion::INTERNAL_CALL_UnclampedSlerp_Out",
     KAVRA_STRUCT_RESULT_CALL(Quaternion_CUSTOM_INTERNAL_CALL_UnclampedSlerp)},
    {"KavraEngine.Quaternion::INTERNAL_CALL_Lerp", (const void*)&Quaternion_CUSTOM_INTERNAL_CALL_Lerp},
    {"KavraEngine.Quaternion::INTERNAL_CALL_Lerp_Out", KAVRA_STRUCT_RESULT_CALL(Quaternion_CUSTOM_INTERNAL_CALL_Lerp)},
    {"KavraEngine.Quaternion::INTERNAL_CALL_Inverse", (const void*)&Quaternion_CUSTOM_INTERNAL_CALL_Inverse},
    {"KavraEngine.Quaternion::INTERNAL_CALL_Inverse_Out",
     KAVRA_STRUCT_RESULT_CALL(Quaternion_CUSTOM_INTERNAL_CALL_Inverse)},
    {"KavraEngine.Quaternion::INTERNAL_CALL_Internal_ToEulerRad", (const void*)&Quaternion_CUSTOM_INTERNAL_CALL_Internal_ToEulerRad},
    {"KavraEngine.Quaternion::INTERNAL_CALL_Internal_ToEulerRad_Out",
     KAVRA_STRUCT_RESULT_CALL(Quaternion_CUSTOM_INTERNAL_CALL_Internal_ToEulerRad)},
    {"KavraEngine.Quaternion::INTERNAL_CALL_Internal_FromEulerRad", (const void*)&Quaternion_CUSTOM_INTERNAL_CALL_Internal_FromEulerRad},
    {"KavraEngine.Quaternion::INTERNAL_CALL_Internal_FromEulerRad_Out",
     KAVRA_STRUCT_RESULT_CALL(Quaternion_CUSTOM_INTERNAL_CALL_Internal_FromEulerRad)},
    {"KavraEngine.Quaternion::INTERNAL_CALL_Internal_ToAxisAngleRad", (const void*)&Quaternion_CUSTOM_INTERNAL_CALL_Internal_ToAxisAngleRad},
    {"KavraEngine.Matrix4x4::INTERNAL_CALL_Inverse", (const void*)&Matrix4x4_CUSTOM_INTERNAL_CALL_Inverse},
    {"KavraEngine.Matrix4x4::INTERNAL_CALL_Invert", (const void*)&Matrix4x4_CUSTOM_INTERNAL_CALL_Invert},
    {"KavraEngine.Matrix4x4::INTERNAL_CALL_Transpose", (const void*)&Matrix4x4_CUSTOM_INTERNAL_CALL_Transpose},
    {"KavraEngine.Matrix4x4::get_isIdentity", (const void*)&Matrix4x4_Get_Custom_PropIsIdentity},
    {"KavraEngine.Matrix4x4::INTERNAL_CALL_TRS", (const void*)&Matrix4x4_CUSTOM_INTERNAL_CALL_TRS},
    {"KavraEngine.Matrix4x4::Ortho", (const void*)&Matrix4x4_CUSTOM_Ortho},
    {"KavraEngine.Matrix4x4::Perspective", (const void*)&Matrix4x4_CUSTOM_Perspective},
    {"KavraEngine.Bounds::INTERNAL_CALL_Internal_Contains", (const void*)&Bounds_CUSTOM_INTERNAL_CALL_Internal_Contains},
    {"KavraEngine.Bounds::INTERNAL_CALL_Internal_SqrDistance", (const void*)&Bounds_CUSTOM_INTERNAL_CALL_Internal_SqrDistance},
    {"KavraEngine.Bounds::INTERNAL_CALL_Internal_IntersectRay", (const void*)&Bounds_CUSTOM_INTERNAL_CALL_Internal_IntersectRay},
    {"KavraEngine.Mathf::NextPowerOfTwo", (const void*)&Mathf_CUSTOM_NextPowerOfTwo},
    {"KavraEngine.Mathf::ClosestPowerOfTwo", (const void*)&Mathf_CUSTOM_ClosestPowerOfTwo},
    {"KavraEngine.Mathf::IsPowerOfTwo", (const void*)&Mathf_CUSTOM_IsPowerOfTwo},
    {"KavraEngine.Mathf::GammaToLinearSpace", (const void*)&Mathf_CUSTOM_GammaToLinearSpace},
    {"KavraEngine.Mathf::LinearToGammaSpace", (const void*)&Mathf_CUSTOM_LinearToGammaSpace},
    {"KavraEngine.Mathf::PerlinNoise", (const void*)&Mathf_CUSTOM_PerlinNoise},
};
// Adding or removing a row stops the build until the number here is changed as well, so a lost
// binding is noticed at compile time and not when a script first calls it.
static_assert(sizeof(kMathBindings) / sizeof(kMathBindings[0]) == 43, "the math classes bind 43 calls");
} // namespace

void RegisterMathBindings()
{
    RegisterInternalCallTable(kMathBindings, int(sizeof(kMathBindings) / sizeof(kMathBindings[0])));
}
