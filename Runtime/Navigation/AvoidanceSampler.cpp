/*
 * Picks a velocity for one agent by scoring candidates against the circles and segments added
 * beforehand. SampleVelocity has Prepare derive the directions, touching marks and inverses,
 * builds a polar pattern, and then scores it in passes that shrink around the best candidate so
 * far. Score sums penalties, lower being better, and gives up once a candidate cannot beat the
 * best one. Motion is judged in the xz plane. Obstacles stay in the fixed arrays until Reset, so a
 * caller resets and adds them again for each agent.
 */
#include "Runtime/Navigation/AvoidanceSampler.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <new>

#include "Runtime/Navigation/NavMeshMemory.h"

namespace
{
inline float DotXZ(const Vector3f& a, const Vector3f& b) { return a.x * b.x + a.z * b.z; }
inline float LengthSqXZ(const Vector3f& a) { return a.x * a.x + a.z * a.z; }
inline float LengthXZ(const Vector3f& a) { return std::sqrt(LengthSqXZ(a)); }

float SegmentDistanceSqXZ(const Vector3f& p, const Vector3f& a, const Vector3f& b)
{
    const float dx = b.x - a.x, dz = b.z - a.z;
    const float d = dx * dx + dz * dz;
    // The projection is clamped to the segment's ends, and a zero-length segment counts as its
    // start point. For a segment from (0, 0) to (4, 0) and the point (6, 3), t = 24 / 16 is cut to
    // 1 and the result is 4 + 9 = 13.
    float t = d > 0.0f ? ((p.x - a.x) * dx + (p.z - a.z) * dz) / d : 0.0f;
    t = std::clamp(t, 0.0f, 1.0f);
    const float ex = a.x + t * dx - p.x, ez = a.z + t * dz - p.z;
    return ex * ex + ez * ez;
}

const float kTwoPi = 6.2831855f;
} // namespace

AvoidanceSampler* AvoidanceSampler::Create()
{
    void* block = NavMeshAllocate(sizeof(AvoidanceSampler));
    return block != nullptr ? new (block) AvoidanceSampler() : nullptr;
}

void AvoidanceSampler::Destroy(AvoidanceSampler* sampler)
{
    if (sampler == nullptr)
        return;
    sampler->~AvoidanceSampler();
    NavMeshFree(sampler);
}

void AvoidanceSampler::AddCircle(const Vector3f& position, float radius, float weight, const Vector3f& velocity,
    const Vector3f& desiredVelocity)
{
    // Further circles are dropped once the array is full, so those added first are the ones that
    // count.
    if (m_CircleCount >= kMaxCircles)
        return;
    AvoidanceCircle& c = m_Circles[m_CircleCount++];
    c.position = position;
    c.velocity = velocity;
    c.radius = radius;
    c.weight = weight;
    c.desiredVelocity = desiredVelocity;
    // Prepare fills both vectors, since they depend on the sampling agent.
    c.direction = Vector3f::zero;
    c.sideNormal = Vector3f::zero;
}

void AvoidanceSampler::AddSegment(const Vector3f& start, const Vector3f& end)
{
    if (m_SegmentCount >= kMaxSegments)
        return;
    AvoidanceSegment& s = m_Segments[m_SegmentCount++];
    s.start = start;
    s.end = end;
    s.touching = 0;
}

// Must run before any scoring, as Score reads the values stored here. The horizon time and the
// maximum speed are divided by, so neither may be zero.
void AvoidanceSampler::Prepare(const Vector3f& position, const Vector3f& desiredVelocity, float maxSpeed,
    const AvoidanceParams& params)
{
    for (int i = 0; i < m_CircleCount; ++i)
    {
        AvoidanceCircle& c = m_Circles[i];
        Vector3f direction = c.position - position;
        // Two agents on nearly the same spot have no usable direction; pushing x to 1 keeps the
        // division below away from a zero length.
        if (Dot(direction, direction) < 0.00001f)
            direction.x = 1.0f;
        direction /= Magnitude(direction);
        c.direction = direction;
        const Vector3f dv = c.desiredVelocity - desiredVelocity;
        // The normal marks the side to be penalised. For direction (1, 0, 0), a circle that wants
        // to drift towards -z relative to the agent gives (0, 0, -1). In a head-on meeting the
        // test yields 0 and both agents take the second branch; their directions are opposite, so
        // their normals are too, and they favour different sides.
        if (dv.x * direction.z - dv.z * direction.x >= 0.01f)
            c.sideNormal = Vector3f(direction.z, 0.0f, -direction.x);
        else
            c.sideNormal = Vector3f(-direction.z, 0.0f, direction.x);
    }
    // The limit is a squared distance, so a wall within 0.01 units counts as touching.
    for (int i = 0; i < m_SegmentCount; ++i)
        m_Segments[i].touching = SegmentDistanceSqXZ(position, m_Segments[i].start, m_Segments[i].end) < 0.0001f ? 1 : 0;
    m_Params = params;
    m_InverseHorizonTime = 1.0f / params.horizonTime;
    m_InverseMaxSpeed = 1.0f / maxSpeed;
}

float AvoidanceSampler::ScoreSample(const Vector3f& candidate, const Vector3f& position, float radius, const Vector3f& velocity,
    const Vector3f& desiredVelocity) const
{
    CircleTerms terms[kMaxCircles];
    ComputeCircleTerms(position, radius, velocity, terms);
    // No finite sum reaches infinity, so the early returns do not trigger and the full penalty
    // comes back. Prepare must have been called before.
    return Score(candidate, position, velocity, desiredVelocity, terms, std::numeric_limits<float>::infinity());
}

// What a circle contributes that no candidate changes: the share of the velocities the candidate is
// measured against, the offset to the circle and the squared gap left by both radii.
void AvoidanceSampler::ComputeCircleTerms(const Vector3f& position, float radius, const Vector3f& velocity, CircleTerms* terms) const
{
    for (int i = 0; i < m_CircleCount; ++i)
    {
        const AvoidanceCircle& c = m_Circles[i];
        // Weight 0 measures the candidate against the agent's own velocity, weight 1 against the
        // circle's. With velocity 2, circle velocity -1 and weight 0.5 the base is 2 - 1.5 = 0.5.
        terms[i].base = velocity + (c.velocity - velocity) * c.weight;
        terms[i].offset = c.position - position;
        const float r = c.radius + radius;
        // Negative when the circles already overlap: an offset of 0.5 with radii adding up to 1
        // gives 0.25 - 1 = -0.75.
        terms[i].gap = LengthSqXZ(terms[i].offset) - r * r;
    }
}

// Every term is at least 0, so once what is summed (with the time term as small as the times found
// so far allow) reaches the best penalty the candidate cannot win: a bound is returned early.
float AvoidanceSampler::Score(const Vector3f& candidate, const Vector3f& position, const Vector3f& velocity,
    const Vector3f& desiredVelocity, const CircleTerms* terms, float best) const
{
    const Vector3f toDesired = desiredVelocity - candidate, toCurrent = velocity - candidate;
    const float speedPenalty = m_Params.desiredVelocityWeight * LengthXZ(toDesired) * m_InverseMaxSpeed +
        m_Params.currentVelocityWeight * LengthXZ(toCurrent) * m_InverseMaxSpeed;
    if (speedPenalty >= best)
        return speedPenalty;
    // Starts at the horizon, so later collisions do not count. Without any collision the time term
    // is the weight divided by 1.1; with an immediate one it is the weight divided by 0.1.
    float tc = m_Params.horizonTime;
    float side = 0.0f;
    for (int i = 0; i < m_CircleCount; ++i)
    {
        const AvoidanceCircle& c = m_Circles[i];
        Vector3f vab = candidate - terms[i].base;
        vab.y = 0.0f;
        // The smaller of a heading term and a sideways term, held between 0 and 1. Products of 1
        // with the direction and 0.3 with the normal give min(1, 0.6) = 0.6; moving to the other
        // side of the normal gives 0.
        side += std::clamp(std::min(DotXZ(c.direction, vab) * 0.5f + 0.5f, 2.0f * DotXZ(c.sideNormal, vab)), 0.0f, 1.0f);
        const float a = LengthSqXZ(vab);
        // With hardly any relative motion the gap does not change, and dividing by a would blow
        // up.
        if (a < 0.0001f)
            continue;
        const float b = DotXZ(vab, terms[i].offset);
        // Solves for the times when the centres are exactly both radii apart. Relative speed 2
        // towards a circle 5 away, with radii adding up to 1, has a = 4, b = 10 and gap = 24, so
        // disc = 4 and contact lasts from t0 = 2 to t1 = 3. A negative value is a miss.
        const float disc = b * b - a * terms[i].gap;
        if (disc < 0.0f)
            continue;
        const float root = std::sqrt(disc);
        float t0 = (b - root) / a;
        const float t1 = (b + root) / a;
        // Already overlapping: leaving soon is better than leaving late.
        if (t0 < 0.0f && t1 > 0.0f)
            t0 = -t0 * 0.5f;
        // Contacts entirely in the past still have a negative t0 and are skipped. An overlap from
        // -1 to some later time was turned into 0.5 above.
        if (t0 >= 0.0f && t0 < tc)
        {
            tc = t0;
            // The side term only adds: this collision alone may already lose.
            if (speedPenalty + m_Params.timeOfImpactWeight / (tc * m_InverseHorizonTime + 0.1f) >= best)
                return best;
        }
    }
    // Averaging keeps the side term between 0 and 1 however many circles there are.
    if (m_CircleCount > 0)
        side /= (float)m_CircleCount;
    const float bound = speedPenalty + m_Params.sideWeight * side + m_Params.timeOfImpactWeight / (tc * m_InverseHorizonTime + 0.1f);
    if (bound >= best)
        return bound;

    float ts = m_Params.horizonTime;
    for (int i = 0; i < m_SegmentCount; ++i)
    {
        const AvoidanceSegment& seg = m_Segments[i];
        const float ex = seg.end.x - seg.start.x, ez = seg.end.z - seg.start.z;
        if (seg.touching)
        {
            // Beside a touching wall just one side is open: for a wall running along +z,
            // candidates with positive x pass. Others, including those sliding along the wall, get
            // time 0, and no later wall can lower that, so the loop ends.
            if (ez * candidate.x - ex * candidate.z > 0.0f)
                continue;
            ts = 0.0f;
            break;
        }
        const float d = ex * candidate.z - ez * candidate.x;
        // Parallel motion does not cross the wall, and a zero candidate ends up here as well.
        if (std::fabs(d) < 1e-6f)
            continue;
        const float px = position.x - seg.start.x, pz = position.z - seg.start.z;
        // t is the time to reach the wall's line, u the place along the wall. From the origin at
        // velocity (1, 0), a wall from (2, -1) to (2, 1) gives d = -2, t = 2 and u = 0.5, a hit in
        // its middle.
        const float t = (ez * px - ex * pz) / d;
        if (t < 0.0f)
            continue;
        const float u = (px * candidate.z - pz * candidate.x) / d;
        if (u >= 0.0f && u <= 1.0f && t < ts)
        {
            ts = t;
            // Later walls can only bring the time nearer.
            if (speedPenalty + m_Params.sideWeight * side +
                    m_Params.timeOfImpactWeight / (std::min(2.0f * ts, tc) * m_InverseHorizonTime + 0.1f) >= best)
                return best;
        }
    }
    // Wall times are doubled, so a wall 0.5 away in time weighs like a circle 1 away, and walls
    // beyond half the horizon have no effect.
    const float t = std::min(2.0f * ts, tc);
    return speedPenalty + m_Params.sideWeight * side + m_Params.timeOfImpactWeight / (t * m_InverseHorizonTime + 0.1f);
}

int AvoidanceSampler::SampleVelocity(const Vector3f& position, float radius, float maxSpeed, const Vector3f& velocity,
    const Vector3f& desiredVelocity, Vector3f* newVelocity, const AvoidanceParams& params)
{
    if (m_CircleCount == 0 && m_SegmentCount == 0)
    {
        *newVelocity = desiredVelocity;
        return 0;
    }
    *newVelocity = Vector3f::zero;
    // Leaves the zero velocity in place and keeps Prepare from dividing by a vanishing speed.
    if (maxSpeed < 0.00001f)
        return 0;
    Prepare(position, desiredVelocity, maxSpeed, params);

    // Both counts are held to 1 or more and to the limits that size the pattern array. A depth of
    // 0 is let through: no candidate is scored and the biased desired velocity is the result.
    const int divisions = params.divisions == 0 ? 1 : std::min<int>(params.divisions, kMaxDivisions);
    const int rings = params.rings == 0 ? 1 : std::min<int>(params.rings, kMaxRings);
    const int depth = params.depth;

    float pattern[(1 + kMaxDivisions * kMaxRings) * 2];
    int points = 0;
    pattern[0] = 0.0f;
    pattern[1] = 0.0f;
    points = 1;
    const float step = kTwoPi / (float)divisions;
    const float a0 = std::atan2(desiredVelocity.z, desiredVelocity.x);
    for (int k = 0; k < rings; ++k)
    {
        // Rings go from the outside in, with radii 1, 2/3 and 1/3 for three rings, and every
        // second ring is turned by half a step to fill the gaps. Seven divisions and three rings
        // make 1 + 21 = 22 points with the centre.
        const float r = (float)(rings - k) / (float)rings;
        const float start = a0 + ((k & 1) ? 0.5f * step : 0.0f);
        for (int m = 0; m < divisions; ++m)
        {
            const float angle = start + (float)m * step;
            pattern[points * 2] = std::cos(angle) * r;
            pattern[points * 2 + 1] = std::sin(angle) * r;
            ++points;
        }
    }

    CircleTerms terms[kMaxCircles];
    ComputeCircleTerms(position, radius, velocity, terms);
    // The bias splits the reach between centre and radius. With a bias of 0.7, a maximum of 2 and
    // a desired speed of 2, the centre lies at 1.4 and the radius is 0.6, so the outer ring just
    // reaches the desired velocity. Later passes use 0.3 and 0.15.
    Vector3f result(desiredVelocity.x * params.velocityBias, 0.0f, desiredVelocity.z * params.velocityBias);
    float cr = maxSpeed * (1.0f - params.velocityBias);
    // The small margin keeps a candidate at exactly the maximum speed from being lost to rounding.
    const float limit = (maxSpeed + 0.001f) * (maxSpeed + 0.001f);
    int count = 0;
    for (int pass = 0; pass < depth; ++pass)
    {
        const Vector3f centre = result;
        result = Vector3f::zero;
        // Restarting per pass loses nothing: the previous winner is the new centre, which is
        // scored first.
        float best = 3.4028235e38f;
        for (int i = 0; i < points; ++i)
        {
            const Vector3f candidate(centre.x + pattern[i * 2] * cr, 0.0f, centre.z + pattern[i * 2 + 1] * cr);
            if (candidate.x * candidate.x + candidate.z * candidate.z > limit)
                continue;
            const float penalty = Score(candidate, position, velocity, desiredVelocity, terms, best);
            ++count;
            if (penalty < best)
            {
                best = penalty;
                result = candidate;
            }
        }
        cr *= 0.5f;
    }
    *newVelocity = Vector3f(result.x, 0.0f, result.z);
    return count;
}
