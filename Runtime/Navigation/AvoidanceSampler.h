#pragma once
// Local avoidance for one agent: neighbours as moving circles and nearby walls as segments, and a
// new velocity chosen from candidates on a polar pattern, scored by closeness to the desired and
// current velocities, a side preference and the time to the first predicted collision.
#include <cstdint>

#include "Runtime/Math/Vector3f.h"

struct AvoidanceParams
{
    float velocityBias = 0.7f;
    float desiredVelocityWeight = 0.2f;
    float currentVelocityWeight = 0.1f;
    float sideWeight = 0.8f;
    float timeOfImpactWeight = 1.0f;
    float reserved = 0.0f; // the crowd's, unread here
    float horizonTime = 2.0f;
    uint8_t reservedByte = 0; // the crowd's, unread here
    uint8_t divisions = 7;
    uint8_t rings = 3;
    uint8_t depth = 3;
};

struct AvoidanceCircle
{
    Vector3f position;
    Vector3f velocity;
    float radius;
    float weight; // share of the circle's velocity in the relative velocity
    Vector3f desiredVelocity;
    Vector3f direction;
    Vector3f sideNormal;
};

struct AvoidanceSegment
{
    Vector3f start;
    Vector3f end;
    uint8_t touching;
};

class AvoidanceSampler
{
public:
    enum { kMaxCircles = 8, kMaxSegments = 8, kMaxDivisions = 32, kMaxRings = 4 };

    static AvoidanceSampler* Create();
    static void Destroy(AvoidanceSampler* sampler);

    void Reset()
    {
        m_CircleCount = 0;
        m_SegmentCount = 0;
    }
    void AddCircle(const Vector3f& position, float radius, float weight, const Vector3f& velocity, const Vector3f& desiredVelocity);
    void AddSegment(const Vector3f& start, const Vector3f& end);
    // The number of candidates scored.
    int SampleVelocity(const Vector3f& position, float radius, float maxSpeed, const Vector3f& velocity,
        const Vector3f& desiredVelocity, Vector3f* newVelocity, const AvoidanceParams& params);

    int GetCircleCount() const { return m_CircleCount; }
    int GetSegmentCount() const { return m_SegmentCount; }
    const AvoidanceCircle& GetCircle(int i) const { return m_Circles[i]; }
    const AvoidanceSegment& GetSegment(int i) const { return m_Segments[i]; }

    void Prepare(const Vector3f& position, const Vector3f& desiredVelocity, float maxSpeed, const AvoidanceParams& params);
    float ScoreSample(const Vector3f& candidate, const Vector3f& position, float radius, const Vector3f& velocity,
        const Vector3f& desiredVelocity) const;

private:
    struct CircleTerms
    {
        Vector3f base;   // velocity + (circle velocity - velocity) x weight
        Vector3f offset; // circle position - agent position
        float gap;       // squared xz offset less the squared sum of the radii
    };
    void ComputeCircleTerms(const Vector3f& position, float radius, const Vector3f& velocity, CircleTerms* terms) const;
    float Score(const Vector3f& candidate, const Vector3f& position, const Vector3f& velocity, const Vector3f& desiredVelocity,
        const CircleTerms* terms, float best) const;

    AvoidanceParams m_Params;
    float m_InverseHorizonTime = 0.0f;
    float m_InverseMaxSpeed = 0.0f;
    AvoidanceCircle m_Circles[kMaxCircles];
    AvoidanceSegment m_Segments[kMaxSegments];
    int m_CircleCount = 0;
    int m_SegmentCount = 0;
};
