#pragma once
// The new particles of the ellipsoid and mesh emitters worked out from the formulas alone, with a
// generator of the tests' own: what the emitters' setup must reproduce draw for draw.
#include <cmath>
#include <cstdint>
#include <vector>

#include "Runtime/Math/Matrix3x3f.h"
#include "Runtime/Math/Matrix4x4f.h"
#include "Runtime/Math/Vector3f.h"

namespace ShapeReference
{
// Four words; seeding expands s by s' = s * 1812433253 + 1.
struct Generator
{
    uint32_t x, y, z, w;
    explicit Generator(uint32_t seed)
    {
        x = seed;
        y = x * 1812433253u + 1u;
        z = y * 1812433253u + 1u;
        w = z * 1812433253u + 1u;
    }
    uint32_t Raw()
    {
        const uint32_t t = x ^ (x << 11);
        x = y;
        y = z;
        z = w;
        w = w ^ (w >> 19) ^ t ^ (t >> 8);
        return w;
    }
    float Float() { return (float)(Raw() & 0x7FFFFFu) * 1.1920930e-7f; }
    float Between(float a, float b)
    {
        const float t = Float();
        return t * a + (1.0f - t) * b;
    }
};

// What an emitter hands its setup and the settings it reads.
struct Settings
{
    float deltaTime = 0.0f;
    Vector3f previous = Vector3f::zero, current = Vector3f::zero;
    Vector3f baseVelocity = Vector3f::zero;
    Matrix3x3f rotation = Matrix3x3f().SetIdentity();
    float minEnergy = 3.0f, maxEnergy = 3.0f;
    float minSize = 0.1f, maxSize = 0.1f;
    Vector3f rndVelocity = Vector3f::zero;
    bool rndRotation = false;
    float rndAngularVelocity = 0.0f, angularVelocity = 0.0f;
    // Ellipsoid emitter.
    Vector3f ellipsoid = Vector3f(1.0f, 1.0f, 1.0f);
    float minEmitterRange = 0.0f;
    Vector3f tangentVelocity = Vector3f::zero;
    // Mesh emitter.
    Matrix4x4f scale = Matrix4x4f().SetIdentity();
    float minNormalVelocity = 0.0f, maxNormalVelocity = 0.0f;
};

struct Particle
{
    Vector3f position, velocity;
    float size = 0.0f, rotation = 0.0f, angularVelocity = 0.0f, energy = 0.0f, startEnergy = 0.0f;
};

inline void Energy(Generator& g, const Settings& s, Particle& p)
{
    float e = g.Between(s.minEnergy, s.maxEnergy);
    e = e < 0.0f ? 0.0f : (e > 1e20f ? 1e20f : e);
    p.startEnergy = e;
    p.energy = s.deltaTime + e + 0.001f;
}

inline void Spread(Generator& g, const Settings& s, Particle& p)
{
    p.position = s.previous;
    const float t1 = g.Float();
    p.position += s.baseVelocity * ((1.0f - t1) * s.deltaTime);
    const float t2 = g.Float();
    p.position += (s.current - s.previous) * t2;
}

// s from the first draw, the angle from the second, r = radius(third draw).
template<class Radius>
Vector3f SpherePoint(Generator& g, const Vector3f& e, Radius radius)
{
    const float t = g.Float();
    const float h = (1.0f - t) - t;
    const float angle = g.Between(0.0f, 6.2831855f);
    const float r = radius(g.Float());
    const float ring = std::sqrt(1.0f - h * h);
    return Vector3f(ring * std::cos(angle) * e.x * r, ring * std::sin(angle) * e.y * r, h * e.z * r);
}

// Random velocity, rotation, angular velocity; the size comes last (after colour and, for the
// ellipsoid, the tangent push, neither of which draws).
inline void RandomVelocityRotationSpin(Generator& g, const Settings& s, Particle& p)
{
    const Vector3f spread = SpherePoint(g, s.rndVelocity, [](float t) { return std::pow(t, 0.33333334f); });
    p.velocity += s.rotation.MultiplyVector3(spread);
    p.rotation = s.rndRotation ? g.Between(0.0f, 6.2831855f) : 0.0f;
    const float t = g.Float();
    p.angularVelocity =
        ((1.0f - t) * s.rndAngularVelocity - t * s.rndAngularVelocity + s.angularVelocity) / 360.0f * 2.0f * 3.1415927f;
}

inline Vector3f Direction(const Vector3f& v, float length)
{
    return length > 0.00001f ? Vector3f(v.x / length, v.y / length, v.z / length) : Vector3f::zero;
}

inline Particle Ellipsoid(Generator& g, const Settings& s)
{
    Particle p;
    Energy(g, s, p);
    Spread(g, s, p);
    const float range = s.minEmitterRange;
    const Vector3f q =
        SpherePoint(g, s.ellipsoid, [range](float t) { return std::pow(t * range + (1.0f - t), 0.33333334f); });
    p.position += s.rotation.MultiplyVector3(q);
    p.velocity = s.baseVelocity;
    RandomVelocityRotationSpin(g, s, p);
    const Vector3f d1 = Direction(Vector3f(q.z, 0.0f, -q.x), std::sqrt(q.x * q.x + q.z * q.z));
    const Vector3f d2 = Direction(Vector3f(q.x, 0.0f, -q.y), std::sqrt(q.x * q.x + q.y * q.y));
    const Vector3f d3 = Direction(q, std::sqrt(q.x * q.x + q.y * q.y + q.z * q.z));
    p.velocity += s.rotation.MultiplyVector3(d1 * s.tangentVelocity.x);
    p.velocity += s.rotation.MultiplyVector3(d2 * s.tangentVelocity.y);
    p.velocity += s.rotation.MultiplyVector3(d3 * s.tangentVelocity.z);
    p.size = g.Between(s.minSize, s.maxSize);
    return p;
}

// The mesh emitter's particle once its source point and normal are chosen (hasNormal false: no push).
inline void MeshParticleFromSource(Generator& g, const Settings& s, const Vector3f& point, const Vector3f& normal,
                                   bool hasNormal, Particle& p)
{
    Spread(g, s, p);
    p.position += s.rotation.MultiplyVector3(s.scale.MultiplyPoint3(point));
    Vector3f n = Vector3f::zero;
    if (hasNormal)
    {
        Matrix3x3f m = s.rotation;
        m *= Matrix3x3f(s.scale);
        m.Invert();
        m.Transpose();
        n = m.MultiplyVector3(normal);
        const float squared = n.x * n.x + n.y * n.y + n.z * n.z;
        if (squared != 0.0f)
            n = n / std::sqrt(squared);
    }
    p.velocity = s.baseVelocity + n * g.Between(s.minNormalVelocity, s.maxNormalVelocity);
    RandomVelocityRotationSpin(g, s, p);
    p.size = g.Between(s.minSize, s.maxSize);
}

// Random-vertex mode: the vertex draw, then the energy.
inline Particle MeshVertex(Generator& g, const Settings& s, const std::vector<Vector3f>& vertices,
                           const std::vector<Vector3f>& normals)
{
    Particle p;
    const uint32_t v = g.Raw() % (uint32_t)vertices.size();
    Energy(g, s, p);
    MeshParticleFromSource(g, s, vertices[v], normals.empty() ? Vector3f::zero : normals[v], !normals.empty(), p);
    return p;
}

// Triangle-list mode: the energy, the triangle, the two weights.
inline Particle MeshTriangleList(Generator& g, const Settings& s, const std::vector<Vector3f>& vertices,
                                 const std::vector<Vector3f>& normals, const std::vector<uint32_t>& indices)
{
    Particle p;
    Energy(g, s, p);
    const uint32_t triangle = g.Raw() % (uint32_t)(indices.size() / 3);
    float a = g.Float(), b = g.Float();
    if (a + b > 1.0f)
    {
        a = 1.0f - a;
        b = 1.0f - b;
    }
    const uint32_t i0 = indices[triangle * 3], i1 = indices[triangle * 3 + 1], i2 = indices[triangle * 3 + 2];
    const Vector3f point = vertices[i0] * a + vertices[i1] * b + vertices[i2] * (1.0f - a - b);
    Vector3f normal = Vector3f::zero;
    if (!normals.empty())
        normal = normals[i0] * a + normals[i1] * b + normals[i2] * (1.0f - a - b);
    MeshParticleFromSource(g, s, point, normal, !normals.empty(), p);
    return p;
}

// Triangle-strip mode, the search as the formulas give it: a drawn end; when its triangle is
// degenerate, new drawn starts scanned forward until a triangle with three different indices.
inline Particle MeshTriangleStrip(Generator& g, const Settings& s, const std::vector<Vector3f>& vertices,
                                  const std::vector<Vector3f>& normals, const std::vector<uint32_t>& indices)
{
    Particle p;
    Energy(g, s, p);
    const uint32_t n = (uint32_t)indices.size();
    auto whole = [&](uint32_t e) {
        return indices[e - 2] != indices[e - 1] && indices[e - 2] != indices[e] && indices[e - 1] != indices[e];
    };
    uint32_t end = 2 + g.Raw() % (n - 2);
    if (!whole(end))
    {
        for (;;)
        {
            uint32_t e = 2 + g.Raw() % (n - 2);
            while (e < n && !whole(e))
                ++e;
            if (e < n)
            {
                end = e;
                break;
            }
        }
    }
    float a = g.Float(), b = g.Float();
    if (a + b > 1.0f)
    {
        a = 1.0f - a;
        b = 1.0f - b;
    }
    const uint32_t i0 = indices[end - 2], i1 = indices[end - 1], i2 = indices[end];
    const Vector3f point = vertices[i0] * a + vertices[i1] * b + vertices[i2] * (1.0f - a - b);
    Vector3f normal = Vector3f::zero;
    if (!normals.empty())
        normal = normals[i0] * a + normals[i1] * b + normals[i2] * (1.0f - a - b);
    MeshParticleFromSource(g, s, point, normal, !normals.empty(), p);
    return p;
}

// No source: the emitter's own position, no normal.
inline Particle MeshFallback(Generator& g, const Settings& s)
{
    Particle p;
    Energy(g, s, p);
    MeshParticleFromSource(g, s, Vector3f::zero, Vector3f::zero, false, p);
    return p;
}
} // namespace ShapeReference
