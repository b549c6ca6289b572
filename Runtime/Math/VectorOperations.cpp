/*
 * Normalises, orthogonalises, steps and rotates vectors, replacing near-zero lengths with fixed
 * fallbacks except in OrthoNormalizeFast. OrthogonalVector supplies the perpendicular wherever a
 * cross product or projection would vanish. Vector3Slerp and RotateTowards split a vector into
 * direction and length, turn the direction with an axis-angle matrix and scale it back.
 */
#include "Runtime/Math/VectorOperations.h"

#include <algorithm>
#include <cmath>

#include "Runtime/Math/Matrix3x3f.h"

Vector3f NormalizeRobust(const Vector3f& v, float& invMagnitude)
{
    float c[3] = {v.x, v.y, v.z};
    float a[3];
    for (int i = 0; i < 3; ++i)
    {
        a[i] = std::fabs(c[i]);
        // Tiny components count as exactly zero, for the choice and the result.
        if (a[i] < Vector3f::epsilon)
        {
            c[i] = 0.0f;
            a[i] = 0.0f;
        }
    }

    int dominant;
    if (a[1] > a[0])
        dominant = a[2] > a[1] ? 2 : 1;
    else
        dominant = a[2] > a[0] ? 2 : 0;

    const float largest = a[dominant];
    if (largest == 0.0f)
    {
        invMagnitude = 0.0f;
        return Vector3f(0.0f, 1.0f, 0.0f);
    }

    const int other0 = (dominant + 1) % 3;
    const int other1 = (dominant + 2) % 3;
    // Dividing by the largest component keeps both ratios within -1 to 1, so their squares cannot
    // overflow. For (3, 0, 4) the ratios are 0.75 and 0, s is 0.8, the result is (0.6, 0, 0.8) and
    // invMagnitude is 0.2.
    const float r0 = c[other0] / largest;
    const float r1 = c[other1] / largest;
    const float s = (float)(1.0 / std::sqrt(1.0 + (double)(r0 * r0) + (double)(r1 * r1)));

    float result[3];
    // The divisor was an absolute value, so the ratios kept their signs and only the dominant
    // component needs its own restored.
    result[dominant] = c[dominant] < 0.0f ? -s : s;
    result[other0] = r0 * s;
    result[other1] = r1 * s;
    invMagnitude = s / largest;
    return Vector3f(result[0], result[1], result[2]);
}

Vector3f NormalizeRobust(const Vector3f& v)
{
    float invMagnitude;
    return NormalizeRobust(v, invMagnitude);
}

Vector3f OrthogonalVector(const Vector3f& n)
{
    // The threshold is about 1/sqrt(2). Either branch then divides by a k of roughly 0.7 or more
    // for a unit n, never by something near zero.
    if (std::fabs(n.z) > 0.70710677f)
    {
        const float k = std::sqrt(n.y * n.y + n.z * n.z);
        return Vector3f(0.0f, -n.z / k, n.y / k);
    }
    const float k = std::sqrt(n.x * n.x + n.y * n.y);
    return Vector3f(-n.y / k, n.x / k, 0.0f);
}

static void NormalizeOrReset(Vector3f* normal)
{
    const float length = Magnitude(*normal);
    if (length > Vector3f::epsilon)
        *normal /= length;
    else
        normal->Set(1.0f, 0.0f, 0.0f);
}

void OrthoNormalize(Vector3f* normal, Vector3f* tangent)
{
    // The projection below is only correct for a unit normal, so this must come first.
    NormalizeOrReset(normal);
    *tangent -= *normal * Dot(*normal, *tangent);
    const float length = Magnitude(*tangent);
    if (length < Vector3f::epsilon)
        *tangent = OrthogonalVector(*normal);
    else
        *tangent /= length;
}

// Each vector is cleaned against those before it, so normal keeps its direction and binormal gives
// way most. Binormal stays on the side it was given; only the fallback imposes Cross(normal,
// tangent).
void OrthoNormalize3(Vector3f* normal, Vector3f* tangent, Vector3f* binormal)
{
    NormalizeOrReset(normal);

    *tangent -= *normal * Dot(*normal, *tangent);
    float length = Magnitude(*tangent);
    if (length > Vector3f::epsilon)
        *tangent /= length;
    else
        *tangent = OrthogonalVector(*normal);

    *binormal -= *normal * Dot(*normal, *binormal) + *tangent * Dot(*tangent, *binormal);
    length = Magnitude(*binormal);
    if (length > Vector3f::epsilon)
        *binormal /= length;
    else
        *binormal = Cross(*normal, *tangent);
}

// A zero vector becomes NaN here and spreads to the vectors after it, so inputs must be non-zero
// and independent.
void OrthoNormalizeFast(Vector3f* u, Vector3f* v, Vector3f* w)
{
    *u = Normalize(*u);
    *v -= *u * Dot(*u, *v);
    *v = Normalize(*v);
    *w -= *u * Dot(*u, *w) + *v * Dot(*v, *w);
    *w = Normalize(*w);
}

Vector3f MoveTowards(const Vector3f& current, const Vector3f& target, float maxDistance)
{
    const Vector3f delta = target - current;
    const float sqrDistance = SqrMagnitude(delta);
    // Once the target is within reach it is returned exactly, so repeated steps do not overshoot.
    // maxDistance is squared here and should not be negative.
    if (sqrDistance > maxDistance * maxDistance)
    {
        const float distance = std::sqrt(sqrDistance);
        if (distance > Vector3f::epsilon)
            return current + delta / distance * maxDistance;
        return current;
    }
    return target;
}

Vector3f Vector3Slerp(const Vector3f& a, const Vector3f& b, float t)
{
    const float la = Magnitude(a);
    const float lb = Magnitude(b);
    if (la < Vector3f::epsilon || lb < Vector3f::epsilon)
        return a * (1.0f - t) + b * t;

    const float c = Dot(a, b) / (la * lb);
    // Nearly parallel vectors have a cross product too small to give a reliable axis, and a
    // straight blend is almost identical.
    if (c > 0.99999f)
        return a * (1.0f - t) + b * t;

    const float length = la * (1.0f - t) + lb * t;
    const Vector3f aUnit = a / la;
    Vector3f axis;
    float angle;
    // Opposite vectors have no unique plane of rotation, so any perpendicular axis serves for the
    // half turn.
    if (c < -0.99999f)
    {
        axis = OrthogonalVector(aUnit);
        angle = t * 3.1415927f;
    }
    else
    {
        axis = Normalize(Cross(a, b));
        angle = t * std::acos(c);
    }
    Matrix3x3f rotation;
    rotation.SetAxisAngle(axis, angle);
    return rotation.MultiplyVector3(aUnit) * length;
}

Vector3f RotateTowards(const Vector3f& current, const Vector3f& target, float maxRadians, float maxMagnitude)
{
    const float lc = Magnitude(current);
    const float lt = Magnitude(target);
    if (lc > Vector3f::epsilon && lt > Vector3f::epsilon)
    {
        const Vector3f currentUnit = current / lc;
        const Vector3f targetUnit = target / lt;
        const float d = Dot(currentUnit, targetUnit);
        if (!(d > 0.99999f))
        {
            Vector3f axis;
            float angle;
            if (d < -0.99999f)
            {
                axis = OrthogonalVector(currentUnit);
                angle = maxRadians;
            }
            else
            {
                axis = Normalize(Cross(currentUnit, targetUnit));
                // Capping at the remaining angle stops the turn at the target's direction.
                angle = std::min(std::acos(d), maxRadians);
            }
            const float delta = lt - lc;
            // Length moves separately by at most maxMagnitude: 2 towards 5 with a limit of 1 gives
            // 3, and 5 towards 2 gives 4.
            const float length = delta > 0.0f ? lc + std::min(delta, maxMagnitude) : lc - std::min(-delta, maxMagnitude);
            Matrix3x3f rotation;
            rotation.SetAxisAngle(axis, angle);
            return rotation.MultiplyVector3(currentUnit) * length;
        }
    }
    // Reached when the directions already agree or one vector is too short to have one, leaving
    // only a straight move.
    return MoveTowards(current, target, maxMagnitude);
}
