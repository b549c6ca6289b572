#pragma once
// Axis-aligned box as centre and half size; the extent is non-negative for a valid box.
#include <cstdint>

#include "Runtime/Math/Vector3f.h"

class MinMaxAABB;

class AABB
{
public:
    Vector3f m_Center;
    Vector3f m_Extent;

    // Centre and extent all zero.
    static const AABB zero;

    AABB() = default;
    constexpr AABB(const Vector3f& center, const Vector3f& extent) : m_Center(center), m_Extent(extent) {}
    // half = (max - min) * 0.5; centre = min + half; extent = |half|.
    explicit AABB(const MinMaxAABB& box);

    const Vector3f& GetCenter() const { return m_Center; }
    const Vector3f& GetExtent() const { return m_Extent; }
    Vector3f& GetCenter() { return m_Center; }
    Vector3f& GetExtent() { return m_Extent; }
    void SetCenterAndExtent(const Vector3f& center, const Vector3f& extent) { m_Center = center; m_Extent = extent; }
    Vector3f GetMin() const { return m_Center - m_Extent; }
    Vector3f GetMax() const { return m_Center + m_Extent; }

    // Centre +- extent with corner i taking max on x for bit 0, on y for bit 1, on z for bit 2.
    void GetVertices(Vector3f outVertices[8]) const;
    // Faces count as inside.
    bool IsInside(const Vector3f& point) const;
    // Grows to include the point (reads the old box before writing).
    void Encapsulate(const Vector3f& point);

    bool operator==(const AABB& b) const { return m_Center == b.m_Center && m_Extent == b.m_Extent; }
    bool operator!=(const AABB& b) const { return !(*this == b); }

    static const char* GetTypeString() { return "AABB"; }
    static constexpr uint32_t kTypeMetaFlags = 0u;

    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(m_Center, "m_Center");
        transfer.Transfer(m_Extent, "m_Extent");
    }
};

inline constexpr AABB AABB::zero{Vector3f::zero, Vector3f::zero};
