/*
 * Pairs a centre with a radius, stored unchecked; a local declared without arguments has no
 * defined radius yet.
 */
#pragma once
// A bounding sphere.
#include "Runtime/Math/Vector3f.h"

class Sphere
{
public:
    Vector3f m_Center;
    float m_Radius;

    Sphere() = default;
    constexpr Sphere(const Vector3f& center, float radius) : m_Center(center), m_Radius(radius) {}

    const Vector3f& GetCenter() const { return m_Center; }
    float GetRadius() const { return m_Radius; }
};
