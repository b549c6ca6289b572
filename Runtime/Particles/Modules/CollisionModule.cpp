/*
 * Bounces particles off planes taken from transforms or off the physics world, and takes speed and
 * lifetime from those that hit. PreparePlanes fills the state's plane list, which Update reads
 * when the type is 0, so it has to run first. Update works in two passes that share an array
 * indexed like the particles: the first notes a candidate plane for each particle, from the list,
 * a ray or the voxel cache; the second checks the candidates, moves and slows the particles and
 * kills the spent ones. The ray budget and cursor in the state spread cached rays over several
 * updates.
 */
#include "Runtime/Particles/Modules/CollisionModule.h"

#include <algorithm>
#include <cfloat>
#include <cmath>

#include "Runtime/Foundation/DynamicArray.h"
#include "Runtime/Math/Matrix4x4f.h"
#include "Runtime/Math/Quaternionf.h"
#include "Runtime/Objects/Transform.h"
#include "Runtime/Particles/Modules/SubModule.h"
#include "Runtime/Particles/ParticleSystemParticles.h"
#include "Runtime/Particles/ParticleSystemState.h"
#include "Runtime/Player/ModuleInterfaces.h"

namespace
{
// FLT_MAX in distance: the particle has no candidate plane.
struct ParticleCollisionHit
{
    // Normal and distance form the plane Dot(normal, x) + distance = 0 in simulation space, the
    // space of the particle positions.
    Vector3f normal;
    float distance;
    bool trusted; // found by this update's own ray without the cache: no crossing test
    int32_t colliderInstanceID;
    int32_t bodyInstanceID;
};

struct ParticleCollisionParameters
{
    // Share of the reflected normal motion that is taken away: a bounce of 1 gives 0 and takes
    // nothing, a bounce of 0 gives 1 and leaves only the sliding part.
    float keepNormal;
    float energyLoss;
    float minKillSpeedSquared;
    float radius;
    float keepSpeed;
    CollisionVoxelCache* cache;
    PhysicsQueryService* raycaster;
    // Limits the rays only when there is a cache; without one every particle in the range gets its
    // ray.
    int32_t rayBudget;
    size_t rayStart;
    float voxelSize;
    uint32_t layerMask;
};

// The first two count particles examined, whether or not anything was found for them; only
// planeHitCount counts real candidates.
struct ParticleCollisionHits
{
    size_t rayCount = 0;
    size_t cachedCount = 0;
    size_t planeHitCount = 0;
};

// The id tells the two kinds of search apart: planes use 0, which later suppresses events, and
// world searches start from -1.
ParticleCollisionHit NoHit(bool trusted, int32_t id)
{
    ParticleCollisionHit hit;
    hit.normal = Vector3f(0.0f, 0.0f, 0.0f);
    hit.distance = FLT_MAX;
    hit.trusted = trusted;
    hit.colliderInstanceID = id;
    hit.bodyInstanceID = id;
    return hit;
}

void FindPlaneHits(const ParticleSystemState& state, const ParticleSystemParticles& ps, size_t first, size_t count,
    const ParticleCollisionParameters& params, dynamic_array<ParticleCollisionHit>& hits, ParticleCollisionHits& result)
{
    for (size_t i = first; i < count; ++i)
    {
        hits[i] = NoHit(false, 0);
        for (const Plane& plane : state.collisionPlanes)
        {
            // Touching counts as a hit, and the first plane in list order wins, not the nearest.
            // With radius 0.5 a centre 0.4 above the plane is a candidate.
            if (Dot(plane.normal, ps.position[i]) + plane.distance <= params.radius)
            {
                hits[i].normal = plane.normal;
                hits[i].distance = plane.distance;
                ++result.planeHitCount;
                break;
            }
        }
    }
}

bool IsFinite(const Vector3f& v)
{
    return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z);
}

// Steps back along the total velocity, so it holds only while the position has already been
// advanced by this dt and the velocities are unchanged since.
Vector3f PreviousPosition(const ParticleSystemParticles& ps, size_t i, float dt)
{
    return ps.position[i] - (ps.velocity[i] + ps.animatedVelocity[i]) * dt;
}

void FindCachedHits(const ParticleSystemReadOnlyState& roState, const ParticleSystemState& state, const ParticleSystemParticles& ps,
    size_t from, size_t to, float dt, const ParticleCollisionParameters& params, dynamic_array<ParticleCollisionHit>& hits)
{
    for (size_t i = from; i < to; ++i)
    {
        // A cached plane may come from another particle's ray, so it is left untrusted and must
        // pass the crossing test in ResolveCollisions.
        hits[i] = NoHit(false, -1);
        Vector3f previous = PreviousPosition(ps, i, dt);
        Vector3f current = ps.position[i];
        if (roState.moveWithTransform)
        {
            previous = state.localToWorld.MultiplyPoint3(previous);
            current = state.localToWorld.MultiplyPoint3(current);
        }
        const Vector3f direction = current - previous;
        float plane[4];
        int32_t collider = -1, body = -1;
        // The key is in world space but the plane comes back in simulation space, as FindWorldHits
        // stored it, so it is used without a transform.
        if (params.cache->Lookup(previous.GetPtr(), direction.GetPtr(), plane, collider, body, params.voxelSize))
        {
            hits[i].normal = Vector3f(plane[0], plane[1], plane[2]);
            hits[i].distance = plane[3];
            hits[i].colliderInstanceID = collider;
            hits[i].bodyInstanceID = body;
        }
    }
}

void FindWorldHits(const ParticleSystemReadOnlyState& roState, const ParticleSystemState& state, const ParticleSystemParticles& ps,
    size_t first, size_t count, float dt, const ParticleCollisionParameters& params, dynamic_array<ParticleCollisionHit>& hits,
    ParticleCollisionHits& result)
{
    const bool cached = params.cache != nullptr;
    size_t windowStart = first, windowEnd = count;
    if (cached)
    {
        // With 100 particles from index 0, a start of 40 and a budget of 25, particles 40 to 64
        // get rays and the other 75 ask the cache. The start is never below first, so the
        // subtractions below cannot wrap.
        windowStart = std::min(params.rayStart, count);
        windowEnd = std::min(count, windowStart + (size_t)std::max(params.rayBudget, 0));
    }
    result.rayCount = windowEnd - windowStart;
    result.cachedCount = cached ? (windowStart - first) + (count - windowEnd) : 0;

    dynamic_array<PhysicsQuerySegment> rays(kMemTempAlloc);
    rays.reserve(result.rayCount);
    const float castLength = std::max(4.0f * params.voxelSize, params.voxelSize);
    for (size_t i = windowStart; i < windowEnd; ++i)
    {
        PhysicsQuerySegment ray;
        // Rays left out below make the ray array shorter than the window, so each ray carries its
        // particle's index.
        ray.userData = (int32_t)i;
        const Vector3f previous = PreviousPosition(ps, i, dt);
        ray.from = previous;
        if (!cached)
            ray.to = ps.position[i];
        else
        {
            const Vector3f motion = ps.position[i] - previous;
            const float length = Magnitude(motion);
            // A cached ray keeps the direction of motion but takes the cast length, so it can find
            // a surface ahead of the particle for later lookups. A particle at rest gets a ray of
            // no length, which avoids dividing by zero.
            ray.to = length > 0.0f ? previous + motion * (castLength / length) : previous;
        }
        // An uncached ray spans just this step's motion, so its hit is already a crossing. A
        // cached one may reach past the particle and is not trusted.
        hits[i] = NoHit(!cached, -1);
        if (roState.moveWithTransform)
        {
            ray.from = state.localToWorld.MultiplyPoint3(ray.from);
            ray.to = state.localToWorld.MultiplyPoint3(ray.to);
        }
        // Values a script or file made NaN or infinite would poison the whole batch's bounds in
        // the physics query: such a ray is counted but not cast.
        if (IsFinite(ray.from) && IsFinite(ray.to))
            rays.push_back(ray);
    }

    dynamic_array<PhysicsQueryHit> found(kMemTempAlloc);
    if (!rays.empty())
        params.raycaster->RaycastSegments(rays.data(), (uint32_t)rays.size(), found, params.layerMask, cached);
    for (const PhysicsQueryHit& h : found)
    {
        if (h.segmentIndex < 0 || (size_t)h.segmentIndex >= rays.size())
            continue;
        const PhysicsQuerySegment& ray = rays[(size_t)h.segmentIndex];
        Vector3f point = h.point, normal = h.normal;
        if (roState.moveWithTransform)
        {
            point = state.worldToLocal.MultiplyPoint3(point);
            normal = state.worldToLocal.MultiplyVector3(normal);
        }
        // segmentIndex counts rays, not particles; userData leads back to the particle's slot.
        ParticleCollisionHit& hit = hits[(size_t)ray.userData];
        hit.normal = normal;
        // Puts the hit point on the plane: a point at height 3 with normal (0, 1, 0) gives -3.
        hit.distance = -Dot(point, normal);
        hit.colliderInstanceID = h.colliderInstanceID;
        hit.bodyInstanceID = h.bodyInstanceID;
        if (cached)
        {
            // Keyed in world space, as the lookups are; the plane is in simulation space.
            const Vector3f direction = ray.to - ray.from;
            const float plane[4] = {normal.x, normal.y, normal.z, hit.distance};
            params.cache->Insert(ray.from.GetPtr(), direction.GetPtr(), plane, h.colliderInstanceID, h.bodyInstanceID,
                params.voxelSize);
        }
    }
    // The lookups come after the inserts, so the remaining particles can already use planes found
    // by this update's rays.
    if (cached)
    {
        if (first < windowStart)
            FindCachedHits(roState, state, ps, first, windowStart, dt, params, hits);
        if (windowEnd < count)
            FindCachedHits(roState, state, ps, windowEnd, count, dt, params, hits);
    }
}

void CollideParticle(const ParticleSystemReadOnlyState& roState, ParticleSystemState& state, ParticleSystemParticles& ps, size_t i,
    const ParticleCollisionContact& contact, const Vector3f& v, const ParticleCollisionParameters& params)
{
    const Vector3f& n = contact.normal;
    const Vector3f offset = ps.position[i] - contact.point;
    // The part of the step beyond the contact is mirrored, then damped like the velocity, so the
    // particle ends the step on its outgoing path.
    const Vector3f r = (offset - n * (2.0f * Dot(n, offset))) * params.keepSpeed;
    ps.position[i] = contact.point + r - n * (Dot(r, n) * params.keepNormal);

    const Vector3f rv = (v - n * (2.0f * Dot(n, v))) * params.keepSpeed;
    // With normal (0, 1, 0), dampen 0.5 and bounce 0.5, a velocity of (3, -4, 0) is mirrored to
    // (3, 4, 0), damped to (1.5, 2, 0) and ends as (1.5, 1, 0).
    const Vector3f total = rv - n * (Dot(rv, n) * params.keepNormal);
    // The animated part is added again wherever the total is formed, so it is taken out here to
    // make that total equal the bounced velocity.
    ps.velocity[i] = total - ps.animatedVelocity[i];

    // Runs after the new position and velocity are stored but before the energy loss, so the
    // sub-emission sees the bounced particle with its lifetime still uncut.
    if (!state.collisionSubEmitters.empty())
        EmitCollisionSubEmissions(roState, state, ps, i);

    // The loss is a share of the starting lifetime, not of what remains: 0.25 of a 4 second
    // particle takes 1 second at each hit.
    ps.lifetime[i] -= params.energyLoss * ps.startLifetime[i];

    // Planes have no collider and never make events.
    if (ps.usesCollisionEvents && contact.colliderInstanceID != 0)
    {
        ParticleCollisionEvent event;
        event.intersection = contact.point;
        event.normal = contact.normal;
        // The event reports the velocity before the bounce.
        event.velocity = v;
        if (roState.moveWithTransform)
        {
            event.intersection = state.localToWorld.MultiplyPoint3(event.intersection);
            event.normal = state.localToWorld.MultiplyVector3(event.normal);
            event.velocity = state.localToWorld.MultiplyVector3(event.velocity);
        }
        event.colliderInstanceID = contact.colliderInstanceID;
        event.bodyInstanceID = contact.bodyInstanceID;
        ps.collisionEvents[ps.currentCollisionEventList != 0 ? 1 : 0].push_back(event);
    }
}

void ResolveCollisions(const ParticleSystemReadOnlyState& roState, ParticleSystemState& state, ParticleSystemParticles& ps,
    size_t first, float dt, bool world, const ParticleCollisionParameters& params, dynamic_array<ParticleCollisionHit>& hits)
{
    // World contacts are lifted a hair off the surface; plane contacts are placed where the
    // particle's centre is one radius away.
    const float offset = world ? 1e-5f : params.radius;
    size_t count = ps.array_size();
    for (size_t i = first; i < count;)
    {
        const ParticleCollisionHit& hit = hits[i];
        if (hit.distance == FLT_MAX)
        {
            ++i;
            continue;
        }
        const Vector3f v = ps.velocity[i] + ps.animatedVelocity[i];
        ParticleCollisionContact contact;
        contact.normal = hit.normal;
        contact.colliderInstanceID = hit.colliderInstanceID;
        contact.bodyInstanceID = hit.bodyInstanceID;
        if (world)
        {
            const Vector3f d = v * dt;
            const float w = Dot(hit.normal, d);
            // An untrusted plane counts only when the particle moves against its normal.
            if (!hit.trusted && w >= 0.0f)
            {
                ++i;
                continue;
            }
            const Vector3f previous = ps.position[i] - d;
            // Fraction of the step at which the plane is reached: starting 2 above it and moving 5
            // down gives -2 / -5 = 0.4. Outside 0 to 1 an untrusted plane was not crossed in this
            // step.
            const float t = -(Dot(previous, hit.normal) + hit.distance) / w;
            if (!hit.trusted && (t < 0.0f || t > 1.0f))
            {
                ++i;
                continue;
            }
            contact.point = previous + d * t + hit.normal * offset;
        }
        else
        {
            const float s = Dot(hit.normal, ps.position[i]) + hit.distance;
            const float w = Dot(hit.normal, v);
            if (s > params.radius || w == 0.0f)
            {
                ++i;
                continue;
            }
            // Here t is a time, negative when the centre is already too deep. With radius 0.5, s =
            // 0.1 and w = -2 it is -0.2, and going back that far puts the centre at 0.5.
            const float t = -(s - offset) / w;
            contact.point = ps.position[i] + v * t;
        }
        CollideParticle(roState, state, ps, i, contact, v, params);
        const Vector3f after = ps.velocity[i] + ps.animatedVelocity[i];
        if (ps.lifetime[i] < 0.0f || params.minKillSpeedSquared > SqrMagnitude(after))
        {
            // The hit entry has to follow the particle that moves into slot i, and must be copied
            // before KillParticle lowers count. The index then stays put so that the moved
            // particle is handled too.
            hits[i] = hits[count - 1];
            KillParticle(roState, state, ps, i, count);
            continue; // slot i now holds the former last particle
        }
        ++i;
    }
    // Kills only shrink the local count; the arrays are cut once, after the loop.
    ps.Resize(count);
}
} // namespace

void CollisionModule::PreparePlanes(const ParticleSystemReadOnlyState& roState, ParticleSystemState& state) const
{
    state.collisionPlanes.clear();
    for (int k = 0; k < kMaxPlanes; ++k)
    {
        Transform* transform = planes[k];
        if (transform == nullptr)
            continue;
        // A collapsed up axis has no direction: its plane would be normalised into NaN.
        const Matrix4x4f world = transform->GetLocalToWorldMatrix();
        const Vector3f upAxis(world.Get(0, 1), world.Get(1, 1), world.Get(2, 1));
        const float upLength = Magnitude(upAxis);
        // Written as a negated comparison so that NaN is rejected as well.
        if (!(upLength > 1e-6f) || !std::isfinite(upLength))
            continue;
        Vector3f normal = RotateVectorByQuat(transform->GetRotation(), Vector3f(0.0f, 1.0f, 0.0f));
        Vector3f point = transform->GetPosition();
        if (roState.moveWithTransform)
        {
            normal = state.worldToLocal.MultiplyVector3(normal);
            point = state.worldToLocal.MultiplyPoint3(point);
        }
        const float length = Magnitude(normal);
        if (!(length > 1e-6f) || !std::isfinite(length))
            continue;
        const float distance = -Dot(normal, point);
        // The change to local space can scale the normal, so both parts are divided by its length:
        // normal (0, 2, 0) through (0, 3, 0) has distance -6 and becomes (0, 1, 0) with -3.
        state.collisionPlanes.push_back(Plane(normal / length, distance / length));
    }
}

void CollisionModule::ReleasePlanes(ParticleSystemState& state)
{
    state.collisionPlanes.clear();
}

void CollisionModule::Update(const ParticleSystemReadOnlyState& roState, ParticleSystemState& state, ParticleSystemParticles& ps,
    size_t firstIndex, float dt)
{
    const size_t count = ps.array_size();
    if (firstIndex >= count)
        return;
    ps.SetUsesCollisionEvents(collisionMessages);

    ParticleCollisionParameters params;
    params.keepNormal = 1.0f - bounce;
    params.energyLoss = energyLossOnCollision;
    params.minKillSpeedSquared = minKillSpeed * minKillSpeed;
    params.radius = particleRadius;
    params.keepSpeed = 1.0f - dampen;
    params.cache = GetUsedQuality() > 0 ? &m_PlaneCache : nullptr;
    params.raycaster = GetRaycastInterface();
    params.rayBudget = state.rayBudget;
    // Resumes where the last update's window ended; a cursor past the end starts over at
    // firstIndex. With 100 particles and a budget of 30 each time, the starts are 0, 30, 60, 90
    // and 0 again.
    params.rayStart = state.raycastCursor >= 0 && (size_t)state.raycastCursor < count
                          ? std::max((size_t)state.raycastCursor, firstIndex)
                          : firstIndex;
    params.voxelSize = GetUsedVoxelSize();
    params.layerMask = collidesWith.m_Bits;

    dynamic_array<ParticleCollisionHit> hits(kMemTempAlloc);
    ParticleCollisionHits result;
    if (type == 0)
    {
        // Entries below firstIndex stay unset; both passes begin at firstIndex and do not read
        // them.
        hits.resize_uninitialized(count);
        FindPlaneHits(state, ps, firstIndex, count, params, hits, result);
    }
    else if (params.raycaster != nullptr)
    {
        hits.resize_uninitialized(count);
        FindWorldHits(roState, state, ps, firstIndex, count, dt, params, hits, result);
    }

    const int64_t cursor = (int64_t)params.rayStart + std::max(params.rayBudget, 0);
    state.raycastCursor = (int32_t)std::min<int64_t>(cursor, INT32_MAX);
    // What is left stays in the state: 10 rays from a budget of 30 leave 20. Plane collisions cast
    // none and leave it unchanged.
    state.rayBudget = (int64_t)result.rayCount >= (int64_t)params.rayBudget ? 0 : params.rayBudget - (int32_t)result.rayCount;

    // Also covers a world collision without a physics service, where hits was never sized and must
    // not be read.
    if (result.rayCount + result.cachedCount + result.planeHitCount == 0)
        return;
    ResolveCollisions(roState, state, ps, firstIndex, dt, type != 0, params, hits);
    if (ps.usesCollisionEvents)
    {
        dynamic_array<ParticleCollisionEvent>& events = ps.collisionEvents[ps.currentCollisionEventList != 0 ? 1 : 0];
        // Groups the events by body while keeping those of one body in the order they were added.
        // It has to pick the same list that CollideParticle appends to.
        std::stable_sort(events.begin(), events.end(),
            [](const ParticleCollisionEvent& a, const ParticleCollisionEvent& b) { return a.bodyInstanceID < b.bodyInstanceID; });
    }
}
