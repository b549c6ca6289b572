/*
 * Implements distance, overlap, transform and ray tests on boxes, planes, triangles and spheres.
 * Boxes are handled as centre and extent, so most box tests work per axis on the offset between
 * centres. Distances stay squared until a caller needs a real length, which spares square roots.
 * The box-sphere tests build on CalculateSqrDistance, and the sphere-triangle test on a
 * point-triangle distance. Strict and inclusive variants differ only in how they treat exact
 * contact.
 */
#include "Runtime/Math/Intersection.h"

#include <cfloat>
#include <cmath>
#include <limits>

#include "Runtime/Math/Matrix3x3f.h"
#include "Runtime/Math/Rotations.h"

// Clamps the offset from the centre to the extent on each axis and sums the squared overshoots.
// For a box at the origin with extent 1 and the point (3, 0, 0), the overshoot is 2, so the result
// is (1, 0, 0) with squared distance 4.
void CalculateClosestPoint(const Vector3f& point, const AABB& box, Vector3f& outPoint, float& outSqrDistance)
{
    Vector3f offset = point - box.m_Center;
    float sqrDistance = 0.0f;
    for (int i = 0; i < 3; ++i)
    {
        const float o = offset[i];
        const float e = box.m_Extent[i];
        if (o < -e)
        {
            const float delta = o + e;
            sqrDistance += delta * delta;
            offset[i] = -e;
        }
        else if (o > e)
        {
            const float delta = o - e;
            sqrDistance += delta * delta;
            offset[i] = e;
        }
    }
    // The input point is handed back itself, because adding the offset to the centre again could
    // round differently.
    if (sqrDistance == 0.0f)
    {
        outPoint = point;
        outSqrDistance = 0.0f;
    }
    else
    {
        outPoint = box.m_Center + offset;
        outSqrDistance = sqrDistance;
    }
}

float CalculateSqrDistance(const Vector3f& point, const AABB& box)
{
    const Vector3f offset = point - box.m_Center;
    float sqrDistance = 0.0f;
    for (int i = 0; i < 3; ++i)
    {
        const float o = offset[i];
        const float e = box.m_Extent[i];
        if (o < -e)
        {
            const float delta = o + e;
            sqrDistance += delta * delta;
        }
        else if (o > e)
        {
            const float delta = o - e;
            sqrDistance += delta * delta;
        }
    }
    return sqrDistance;
}

// Shared faces count as contained, so a box contains itself. A NaN bound fails the negated test
// and gives false.
bool IsContainedInAABB(const AABB& inner, const AABB& outer)
{
    const Vector3f innerMin = inner.m_Center - inner.m_Extent;
    const Vector3f innerMax = inner.m_Center + inner.m_Extent;
    const Vector3f outerMin = outer.m_Center - outer.m_Extent;
    const Vector3f outerMax = outer.m_Center + outer.m_Extent;
    for (int i = 0; i < 3; ++i)
    {
        if (!(innerMax[i] <= outerMax[i] && outerMin[i] <= innerMin[i]))
            return false;
    }
    return true;
}

// Each new half size is the sum of the absolute contributions of the three old ones, which is the
// tight box around the transformed box without visiting corners. A 45 degree turn about z takes
// extents 1, 1 in x and y to about 1.414 each. The results are built in locals first, so result
// may be the same object as box.
void TransformAABB(const AABB& box, const Matrix4x4f& m, AABB& result)
{
    const Vector3f extent = box.m_Extent;
    const Vector3f center = m.MultiplyPoint3(box.m_Center);
    Vector3f newExtent;
    for (int r = 0; r < 3; ++r)
        newExtent[r] = std::fabs(m.Get(r, 0) * extent.x) + std::fabs(m.Get(r, 1) * extent.y) + std::fabs(m.Get(r, 2) * extent.z);
    result.m_Center = center;
    result.m_Extent = newExtent;
}

void TransformAABBByCorners(const AABB& box, const Matrix4x4f& m, AABB& result)
{
    Vector3f corners[8];
    box.GetVertices(corners);
    // Starting from inverted infinities lets the first corner set both bounds.
    Vector3f min = Vector3f::infinityVec;
    Vector3f max = -Vector3f::infinityVec;
    for (const Vector3f& corner : corners)
    {
        const Vector3f p = m.MultiplyPoint3(corner);
        min = Min(min, p);
        max = Max(max, p);
    }
    result.m_Center = (max + min) * 0.5f;
    result.m_Extent = (max - min) * 0.5f;
}

// The new extent is finished before result is touched, because center and extent may refer to the
// box inside result.
static void RotateAABB(const Vector3f& center, const Vector3f& extent, const Matrix3x3f& rotation, const Vector3f& offset,
                       AABB& result)
{
    Vector3f newExtent;
    for (int r = 0; r < 3; ++r)
        newExtent[r] = std::fabs(rotation.Get(r, 0) * extent.x) + std::fabs(rotation.Get(r, 1) * extent.y) +
                       std::fabs(rotation.Get(r, 2) * extent.z);
    result.m_Center = rotation.MultiplyVector3(center) + offset;
    result.m_Extent = newExtent;
}

void TransformAABBByPosRot(const AABB& box, const Vector3f& position, const Quaternionf& rotation, AABB& result)
{
    Matrix3x3f m;
    QuaternionToMatrix3x3(rotation, m);
    RotateAABB(box.m_Center, box.m_Extent, m, position, result);
}

// Undoes the transform in reverse order, translation first and then rotation, so the offset passed
// on is zero. The conjugate is the inverse rotation only for a unit quaternion.
void InverseTransformAABBByPosRot(const AABB& box, const Vector3f& position, const Quaternionf& rotation, AABB& result)
{
    Matrix3x3f m;
    QuaternionToMatrix3x3(Conjugate(rotation), m);
    RotateAABB(box.m_Center - position, box.m_Extent, m, Vector3f::zero, result);
}

MinMaxAABB CombineMinMaxAABB(const MinMaxAABB& a, const MinMaxAABB& b)
{
    MinMaxAABB result;
    // If a is empty, result keeps its default-constructed value, which has to be the empty box for
    // b to come through alone.
    if (a.m_Min != Vector3f::infinityVec && a.m_Max != -Vector3f::infinityVec)
        result = a;
    if (b.m_Min == Vector3f::infinityVec || b.m_Max == -Vector3f::infinityVec)
        return result;
    // Both corners of b enter the minimum and the maximum, so a box with swapped corners is
    // straightened: min 2 and max -1 on an axis contribute the range -1 to 2.
    result.m_Min = Min(b.m_Min, Min(b.m_Max, result.m_Min));
    result.m_Max = Max(b.m_Min, Max(b.m_Max, result.m_Max));
    return result;
}

// Boxes overlap when on every axis the centres are closer than the sum of the half sizes. With
// extents 1 and 1 and centres 2 apart this gives false, while the inclusive variant gives true.
bool IntersectAABBAABB(const AABB& a, const AABB& b)
{
    for (int i = 0; i < 3; ++i)
    {
        if (!(a.m_Extent[i] + b.m_Extent[i] > std::fabs(a.m_Center[i] - b.m_Center[i])))
            return false;
    }
    return true;
}

bool IntersectAABBAABBInclusive(const AABB& a, const AABB& b)
{
    for (int i = 0; i < 3; ++i)
    {
        if (!(a.m_Extent[i] + b.m_Extent[i] >= std::fabs(a.m_Center[i] - b.m_Center[i])))
            return false;
    }
    return true;
}

float CalculateOutsideDistance(const Vector3f& point, const Plane* planes, int planeCount)
{
    // Looks for the negative distance nearest to zero. Signed distances -5, -2 and 3 give 2, and a
    // point exactly on a plane does not count as behind it.
    float best = -std::numeric_limits<float>::infinity();
    for (int i = 0; i < planeCount; ++i)
    {
        const float s = planes[i].GetDistanceToPoint(point);
        if (s > best && s < 0.0f)
            best = s;
    }
    return best > -std::numeric_limits<float>::infinity() ? -best : 0.0f;
}

bool IntersectRayPlane(const Ray& ray, const Plane& plane, float* distance)
{
    // Puts origin + t * direction into the plane equation and solves for t. The result counts in
    // lengths of the direction vector, so it is a true distance only for a unit direction. Normal
    // (0, 1, 0) with plane distance -2, seen from the origin along +y, gives 2.
    const float denominator = Dot(plane.normal, ray.m_Direction);
    if (std::fabs(denominator) < 1e-6f)
        return false;
    const float t = (-Dot(plane.normal, ray.m_Origin) - plane.distance) / denominator;
    *distance = t;
    return t > 0.0f;
}

bool IntersectSegmentPlane(const Vector3f& p0, const Vector3f& p1, const Plane& plane, Vector3f* point)
{
    // The difference is not normalised, so t from 0 to 1 covers the segment and both end points
    // count as hits. The parallel threshold therefore scales with the segment's length, and a very
    // short segment can be treated as parallel. On false, point is left unwritten.
    const Vector3f d = p1 - p0;
    const float denominator = Dot(plane.normal, d);
    if (std::fabs(denominator) < 1e-6f)
        return false;
    const float t = (-Dot(plane.normal, p0) - plane.distance) / denominator;
    if (t < 0.0f || t > 1.0f)
        return false;
    *point = p0 + d * t;
    return true;
}

bool IntersectRayAABB(const Ray& ray, const AABB& box, float* enterOut, float* exitOut)
{
    // Intersects the ray's parameter ranges for the three pairs of faces. On an axis with
    // direction 1, centre offset 5 and extent 1, the range is 4 to 6.
    const Vector3f d = box.m_Center - ray.m_Origin;
    float exit = std::numeric_limits<float>::infinity();
    float enter = -std::numeric_limits<float>::infinity();
    for (int i = 0; i < 3; ++i)
    {
        // A zero component gives an infinite inverse. If the origin lies strictly between the two
        // faces, the range becomes minus to plus infinity and restricts nothing. If it lies
        // outside, both ends become the same infinity, which either makes exit negative or puts
        // enter beyond the finite exit of another axis.
        const float inv = 1.0f / ray.m_Direction[i];
        const float t1 = (d[i] - box.m_Extent[i]) * inv;
        const float t2 = (d[i] + box.m_Extent[i]) * inv;
        // Comparisons written so that a NaN operand keeps the running value.
        if (t1 > t2)
        {
            if (t1 < exit) exit = t1;
            if (t2 > enter) enter = t2;
        }
        else
        {
            if (t2 < exit) exit = t2;
            if (t1 > enter) enter = t1;
        }
        if (enter > exit)
            return false;
        // The box lies wholly behind the origin. An exit of exactly 0 still counts as a hit.
        if (exit < 0.0f)
            return false;
    }
    if (enterOut)
        *enterOut = enter;
    if (exitOut)
        *exitOut = exit;
    return true;
}

bool IntersectRayAABB(const Ray& ray, const AABB& box, float* enter)
{
    return IntersectRayAABB(ray, box, enter, nullptr);
}

bool IntersectRayAABB(const Ray& ray, const AABB& box)
{
    return IntersectRayAABB(ray, box, nullptr, nullptr);
}

bool IntersectRayTriangle(const Ray& ray, const Vector3f& a, const Vector3f& b, const Vector3f& c, float* outT)
{
    const Vector3f e1 = b - a;
    const Vector3f e2 = c - a;
    const Vector3f pvec = Cross(ray.m_Direction, e2);
    const float det = Dot(e1, pvec);
    // A determinant near zero means a ray parallel to the triangle or a triangle with almost no
    // area. Taking the absolute value accepts both windings, and the signed inverse below corrects
    // u, v and t.
    if (std::fabs(det) < 1e-6f)
        return false;
    const float inv = 1.0f / det;
    const Vector3f tvec = ray.m_Origin - a;
    const float u = Dot(tvec, pvec) * inv;
    if (u < 0.0f || u > 1.0f)
        return false;
    const Vector3f qvec = Cross(tvec, e1);
    const float v = Dot(ray.m_Direction, qvec) * inv;
    if (v < 0.0f || u + v > 1.0f)
        return false;
    const float t = Dot(e2, qvec) * inv;
    if (t < 0.0f)
        return false;
    if (outT)
        *outT = t;
    return true;
}

bool IntersectRayTriangle(const Ray& ray, const Vector3f& a, const Vector3f& b, const Vector3f& c)
{
    return IntersectRayTriangle(ray, a, b, c, nullptr);
}

bool IntersectSphereSphere(const Sphere& a, const Sphere& b)
{
    // Comparing squares avoids the root. Radii 1 and 2 with centres 3 apart compare 9 with 9,
    // which is a miss here and a hit in the inclusive variant.
    const float r = a.m_Radius + b.m_Radius;
    return r * r > SqrMagnitude(b.m_Center - a.m_Center);
}

bool IntersectSphereSphereInclusive(const Sphere& a, const Sphere& b)
{
    const float r = a.m_Radius + b.m_Radius;
    return r * r >= SqrMagnitude(b.m_Center - a.m_Center);
}

bool IntersectAABBSphere(const AABB& box, const Sphere& sphere)
{
    // A centre inside the box has distance 0, so any non-zero radius hits. A zero radius never
    // passes the strict test but can pass the inclusive one.
    return sphere.m_Radius * sphere.m_Radius > CalculateSqrDistance(sphere.m_Center, box);
}

bool IntersectAABBSphereInclusive(const AABB& box, const Sphere& sphere)
{
    return sphere.m_Radius * sphere.m_Radius >= CalculateSqrDistance(sphere.m_Center, box);
}

bool IntersectRaySphere(const Ray& ray, const Sphere& sphere, float* nearDistance, float* farDistance)
{
    const Vector3f m = sphere.m_Center - ray.m_Origin;
    const float b = Dot(m, ray.m_Direction);
    const float c = SqrMagnitude(m);
    const float r2 = sphere.m_Radius * sphere.m_Radius;
    // Behind an origin that lies outside the sphere.
    if (b < 0.0f && c > r2)
        return false;
    // For a unit direction b is the distance along the ray to the point nearest the centre, and q
    // is the squared distance from the centre to the ray's line.
    const float q = c - b * b;
    if (q > r2)
        return false;
    if (nearDistance || farDistance)
    {
        // The test above leaves r2 - q at zero or more, so the root is defined. A centre 5 ahead
        // with radius 1 gives 4 and 6, and an origin inside the sphere gives a negative near
        // distance.
        const float half = std::sqrt(r2 - q);
        if (nearDistance)
            *nearDistance = b - half;
        if (farDistance)
            *farDistance = b + half;
    }
    return true;
}

bool IntersectRaySphere(const Ray& ray, const Sphere& sphere)
{
    return IntersectRaySphere(ray, sphere, nullptr, nullptr);
}

// Squared distance from p to the triangle base + s*e0 + t*e1, by the seven regions of the (s, t) plane.
static float SqrDistancePointTriangle(const Vector3f& p, const Vector3f& base, const Vector3f& e0, const Vector3f& e1)
{
    const Vector3f diff = base - p;
    const float a00 = Dot(e0, e0);
    const float a01 = Dot(e0, e1);
    const float a11 = Dot(e1, e1);
    const float b0 = Dot(diff, e0);
    const float b1 = Dot(diff, e1);
    const float c = Dot(diff, diff);
    // s and t below are still scaled by det. The region can thus be chosen from their signs and
    // from s + t against det, and only the interior case has to divide.
    const float det = std::fabs(a00 * a11 - a01 * a01);
    float s = a01 * b1 - a11 * b0;
    float t = a01 * b0 - a00 * b1;
    float sqrDistance;

    // Expanded square of the length of diff + s1 * e0 + t1 * e1.
    auto quadratic = [&](float s1, float t1) {
        return s1 * (a00 * s1 + a01 * t1 + 2.0f * b0) + t1 * (a01 * s1 + a11 * t1 + 2.0f * b1) + c;
    };
    // Closest point on the edge t = 0 (s in [0, 1]).
    auto edgeS = [&]() {
        // The unclamped minimum lies at s = -b0 / a00. The first two tests clamp it to the corners
        // s = 0 and s = 1, which also keeps the division to the case where a00 is positive.
        if (b0 >= 0.0f)
            return c;
        if (-b0 >= a00)
            return a00 + 2.0f * b0 + c;
        return b0 * (-b0 / a00) + c;
    };
    // Closest point on the edge s = 0 (t in [0, 1]).
    auto edgeT = [&]() {
        if (b1 >= 0.0f)
            return c;
        if (-b1 >= a11)
            return a11 + 2.0f * b1 + c;
        return b1 * (-b1 / a11) + c;
    };

    if (s + t <= det)
    {
        if (s < 0.0f)
        {
            // Both coordinates are negative, so the corner at base faces the point. If b0 is
            // negative, the distance shrinks along e0 and the edge t = 0 holds the closest point;
            // otherwise it is on the edge s = 0 or at the corner.
            if (t < 0.0f)
                sqrDistance = b0 < 0.0f ? edgeS() : edgeT(); // region 4
            else
                sqrDistance = edgeT(); // region 3
        }
        else if (t < 0.0f)
        {
            sqrDistance = edgeS(); // region 5
        }
        else
        {
            // Region 0: inside the triangle's projection.
            if (det == 0.0f)
                return FLT_MAX;
            const float invDet = 1.0f / det;
            s *= invDet;
            t *= invDet;
            sqrDistance = quadratic(s, t);
        }
    }
    else
    {
        if (s < 0.0f)
        {
            // Region 2.
            const float tmp0 = a01 + b0;
            // Beyond the corner t = 1, the closest point is on the edge s + t = 1 or on s = 0. The
            // comparison tells whether moving from that corner along the slanted edge shortens the
            // distance; numer / denom is then the s of the minimum, cut off at 1.
            const float tmp1 = a11 + b1;
            if (tmp1 > tmp0)
            {
                const float numer = tmp1 - tmp0;
                const float denom = a00 - 2.0f * a01 + a11;
                if (numer >= denom)
                    sqrDistance = a00 + 2.0f * b0 + c;
                else
                {
                    s = numer / denom;
                    sqrDistance = quadratic(s, 1.0f - s);
                }
            }
            else if (tmp1 <= 0.0f)
                sqrDistance = a11 + 2.0f * b1 + c;
            else if (b1 >= 0.0f)
                sqrDistance = c;
            else
                sqrDistance = b1 * (-b1 / a11) + c;
        }
        else if (t < 0.0f)
        {
            // Region 6.
            const float tmp0 = a01 + b1;
            // The same choice as in region 2 with s and t exchanged, around the corner s = 1.
            const float tmp1 = a00 + b0;
            if (tmp1 > tmp0)
            {
                const float numer = tmp1 - tmp0;
                const float denom = a00 - 2.0f * a01 + a11;
                if (numer >= denom)
                    sqrDistance = a11 + 2.0f * b1 + c;
                else
                {
                    t = numer / denom;
                    sqrDistance = quadratic(1.0f - t, t);
                }
            }
            else if (tmp1 <= 0.0f)
                sqrDistance = a00 + 2.0f * b0 + c;
            else if (b0 >= 0.0f)
                sqrDistance = c;
            else
                sqrDistance = b0 * (-b0 / a00) + c;
        }
        else
        {
            // Region 1.
            const float numer = a11 + b1 - a01 - b0;
            // Only the slanted edge faces the point here. A numerator of zero or less selects the
            // corner t = 1, and one of at least denom selects the corner s = 1.
            if (numer <= 0.0f)
                sqrDistance = a11 + 2.0f * b1 + c;
            else
            {
                const float denom = a00 - 2.0f * a01 + a11;
                if (numer >= denom)
                    sqrDistance = a00 + 2.0f * b0 + c;
                else
                {
                    s = numer / denom;
                    sqrDistance = quadratic(s, 1.0f - s);
                }
            }
        }
    }
    return sqrDistance;
}

bool IntersectSphereTriangle(const Sphere& sphere, const Vector3f& a, const Vector3f& b, const Vector3f& c)
{
    const float r2 = sphere.m_Radius * sphere.m_Radius;
    const Vector3f& center = sphere.m_Center;
    // A corner inside or on the sphere settles the answer before the costlier region search.
    if (r2 >= SqrMagnitude(b - center) || r2 >= SqrMagnitude(c - center) || r2 >= SqrMagnitude(a - center))
        return true;
    const float sqrDistance = SqrDistancePointTriangle(center, a, b - a, c - a);
    // The absolute value guards rounding below zero.
    return r2 >= std::fabs(sqrDistance);
}

float SqrDistancePointLine(const Ray& line, const Vector3f& point)
{
    const Vector3f& direction = line.m_Direction;
    // Dividing by the squared length makes up for a direction that is not unit, but it must not be
    // zero. Direction (2, 0, 0) from the origin and point (3, 4, 0) give t = 1.5 and a squared
    // distance of 16.
    const float t = Dot(point - line.m_Origin, direction) / Dot(direction, direction);
    return SqrMagnitude(point - (line.m_Origin + direction * t));
}

Sphere CalculateBoundingSphereAtOrigin(const Vector3f* points, int count)
{
    // The centre stays at the origin, so the radius is the length of the farthest point, with a
    // single root at the end. No points give radius 0.
    float largest = 0.0f;
    for (int i = 0; i < count; ++i)
    {
        const float sqrLength = SqrMagnitude(points[i]);
        if (sqrLength > largest)
            largest = sqrLength;
    }
    return Sphere(Vector3f::zero, std::sqrt(largest));
}

Sphere MergeSpheres(const Sphere& a, const Sphere& b)
{
    const Vector3f delta = b.m_Center - a.m_Center;
    const float d2 = SqrMagnitude(delta);
    const float dr = b.m_Radius - a.m_Radius;
    // When the radii differ by at least the distance between centres, one sphere contains the
    // other, and the larger is returned unchanged.
    if (dr * dr >= d2)
        return dr >= 0.0f ? b : a;
    const float d = std::sqrt(d2);
    Vector3f center = a.m_Center;
    if (d > 1e-6f)
    {
        // The merged sphere spans from the far side of a to the far side of b, so its centre moves
        // from a by (d + dr) / 2. Radii 1 and 2 with centres 5 apart give the fraction 0.6, a
        // centre 3 away from a, and radius 4.
        const float fraction = (float)(((double)dr + (double)d) / (2.0 * (double)d));
        center = a.m_Center + delta * fraction;
    }
    return Sphere(center, (a.m_Radius + d + b.m_Radius) * 0.5f);
}

float CalculateMergedSphereRadius(const Sphere& a, const Sphere& b)
{
    return MergeSpheres(a, b).m_Radius;
}
