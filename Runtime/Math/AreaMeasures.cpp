/*
 * Measures triangles and boxes by their area in the x, y plane, either as given or after every
 * corner has been scaled by its distance from the origin. The scaled variants first flatten their
 * points through a helper, then hand them to the plain triangle or box routine, so the winding and
 * face rules live in one place. TriangleViewArea stands apart, weighting the true 3D area by
 * facing and distance. Nothing is kept between calls.
 */
#include "Runtime/Math/AreaMeasures.h"

#include <cmath>

float SignedTriangleArea2D(const Vector2f& a, const Vector2f& b, const Vector2f& c)
{
    // Sums width times height over the three edges, then halves: (0,0), (1,0), (0,1) gives -0.5.
    return ((a.x - c.x) * (a.y + c.y) + (b.x - a.x) * (b.y + a.y) + (c.x - b.x) * (c.y + b.y)) * 0.5f;
}

float SignedTriangleArea2D(const Vector3f& a, const Vector3f& b, const Vector3f& c)
{
    return SignedTriangleArea2D(Vector2f(a.x, a.y), Vector2f(b.x, b.y), Vector2f(c.x, c.y));
}

float ProjectedBoxArea(const Vector3f corners[8])
{
    // Neighbouring entries differ in one index bit, so each row walks a face's outline; a diagonal
    // step would make lobes that cancel.
    static const int kFaces[6][4] = {
        {0, 2, 6, 4}, {1, 3, 7, 5}, {0, 4, 5, 1}, {4, 6, 7, 5}, {0, 1, 3, 2}, {2, 3, 7, 6},
    };
    float sum = 0.0f;
    for (const auto& face : kFaces)
    {
        float value = 0.0f;
        for (int k = 0; k < 4; ++k)
        {
            const Vector3f& p = corners[face[k]];
            const Vector3f& q = corners[face[(k + 1) % 4]];
            value += (p.x - q.x) * (p.y + q.y);
        }
        // Opposite faces can wind oppositely on screen, so signs are dropped per face. Near and
        // far faces both count: an axis-aligned unit cube yields 2.
        sum += std::fabs(value);
    }
    return 0.5f * sum;
}

float CalculateTriangleArea(const Vector3f& a, const Vector3f& b, const Vector3f& c)
{
    return 0.5f * Magnitude(Cross(b - a, c - a));
}

static Vector3f ScaledPoint(const Vector3f& p, float a, float b, float c)
{
    // The divisor uses the full length of p, not its z, so points must be relative to the
    // viewpoint. With a=1, b=0, c=1, (3,0,4) becomes (0.6,0,0).
    const float s = c / (Magnitude(p) * a + b);
    return Vector3f(p.x * s, p.y * s, 0.0f);
}

float ProjectedTriangleAreaScaled(const Vector3f points[3], float a, float b, float c)
{
    return std::fabs(SignedTriangleArea2D(ScaledPoint(points[0], a, b, c), ScaledPoint(points[1], a, b, c),
                                          ScaledPoint(points[2], a, b, c)));
}

float ProjectedBoxAreaScaled(const Vector3f corners[8], float a, float b, float c)
{
    Vector3f projected[8];
    for (int i = 0; i < 8; ++i)
        projected[i] = ScaledPoint(corners[i], a, b, c);
    return ProjectedBoxArea(projected);
}

static double HalfFovRadians(float fov)
{
    return (double)(fov * 0.5f / 360.0f * 2.0f * 3.1415927f);
}

static Vector3f PerspectivePoint(const Vector3f& p, float fov, float zNear, float zFar, float screenSize)
{
    const double h = HalfFovRadians(fov);
    const double n = zNear, f = zFar;
    // The cotangent of the half angle times half of screenSize sets the scale; at 90 degrees the
    // cotangent is 1.
    const double s = 1.0 / ((double)Magnitude(p) * (f + n) / (f - n) + 2.0 * n * f / (f - n)) * (std::cos(h) / std::sin(h)) *
                     (double)screenSize * 0.5;
    return Vector3f((float)(p.x * s), (float)(p.y * s), 0.0f);
}

float ProjectedTriangleAreaPerspective(const Vector3f points[3], float fov, float zNear, float zFar, float screenSize)
{
    return std::fabs(SignedTriangleArea2D(PerspectivePoint(points[0], fov, zNear, zFar, screenSize),
                                          PerspectivePoint(points[1], fov, zNear, zFar, screenSize),
                                          PerspectivePoint(points[2], fov, zNear, zFar, screenSize)));
}

float ProjectedBoxAreaPerspective(const Vector3f corners[8], float fov, float zNear, float zFar, float screenSize)
{
    Vector3f projected[8];
    for (int i = 0; i < 8; ++i)
        projected[i] = PerspectivePoint(corners[i], fov, zNear, zFar, screenSize);
    return ProjectedBoxArea(projected);
}

float TriangleViewArea(const Vector3f triangle[3], float fov, float factorB, float factorC, const Vector3f& viewer)
{
    const float area = CalculateTriangleArea(triangle[0], triangle[1], triangle[2]);
    const float s = (float)std::sin(HalfFovRadians(fov));
    const Vector3f centroid = (triangle[0] + triangle[1] + triangle[2]) / 3.0f;
    const Vector3f v = viewer - centroid;
    const float distance = Magnitude(v);
    const Vector3f n = Cross(triangle[0] - triangle[1], triangle[1] - triangle[2]);
    const float nLength = Magnitude(n);
    // Both lengths are divisors below, so this test must come first.
    if (distance == 0.0f || nLength == 0.0f)
        return 0.0f;
    // The absolute cosine makes both sides of the triangle count alike; edge-on gives 0.
    return area * s * factorB * factorC * s * std::fabs(Dot(v / distance, n / nLength)) / distance;
}
