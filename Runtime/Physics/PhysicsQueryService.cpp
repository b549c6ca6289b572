/*
 * Answers ray queries with instance IDs instead of object pointers. RaycastSegments handles a
 * batch: it gathers the shapes around all segments once, then tests each segment exactly against
 * the shapes whose boxes it touches. Those exact tests run between Enter and Leave, so only one
 * thread at a time is inside them. Raycast handles a single ray through the shared scene query.
 */
#include "Runtime/Physics/PhysicsQueryService.h"

#include <algorithm>
#include <cmath>

#include "PhysicsKit/PhysicsKit.h"
#include "Runtime/Foundation/MemoryManager.h"
#include "Runtime/Math/Ray.h"
#include "Runtime/Physics/Collider.h"
#include "Runtime/Physics/PhysicsConversions.h"
#include "Runtime/Physics/PhysicsManager.h"
#include "Runtime/Physics/Rigidbody.h"

namespace
{
const uint32_t kMaxGatheredShapes = 256;
// Gives flat boxes a little thickness, so rounding does not drop a segment that lies right on a
// flat shape.
const float kBoundsGrowth = 1e-5f;

struct CentreExtent
{
    Vector3f centre;
    Vector3f extent;
};

bool Overlaps(const CentreExtent& a, const CentreExtent& b)
{
    // Boxes overlap when their centres are no further apart than the summed half sizes on every
    // axis. Touching counts: centres 3 apart with extents 1 and 2 pass.
    return std::fabs(a.centre.x - b.centre.x) <= a.extent.x + b.extent.x &&
           std::fabs(a.centre.y - b.centre.y) <= a.extent.y + b.extent.y &&
           std::fabs(a.centre.z - b.centre.z) <= a.extent.z + b.extent.z;
}

CentreExtent SegmentBox(const Vector3f& from, const Vector3f& to)
{
    // From (0, 0, 0) to (4, 0, -2), half is (2, 0, -1): the centre is the same point, and the
    // extent is (2, 0, 1) plus the growth. The absolute values keep extents positive whichever way
    // the segment runs.
    const Vector3f half = (to - from) * 0.5f;
    return {from + half, Vector3f(std::fabs(half.x), std::fabs(half.y), std::fabs(half.z)) +
                             Vector3f(kBoundsGrowth, kBoundsGrowth, kBoundsGrowth)};
}

int32_t BodyOrColliderID(NxShape& shape, Collider& collider)
{
    // The actor's user data is its rigidbody (null for a collider's static actor); reading it does
    // not touch the object model, so worker threads may.
    Rigidbody* body = static_cast<Rigidbody*>(shape.getActor().userData);
    return body != nullptr ? body->GetInstanceID() : collider.GetInstanceID();
}
} // namespace

// A lone thread passes without touching the semaphore; a second one raises the count to 2 and
// waits. A thread must not enter twice, as it would wait for itself.
void PhysicsQueries::Enter()
{
    // fetch_add answers the count before this thread came in.
    if (m_Waiters.fetch_add(1) + 1 != 1)
        m_Semaphore.Wait();
}

void PhysicsQueries::Leave()
{
    // A count still above zero means another thread is waiting or about to, so one is let through.
    // Every Enter needs exactly one Leave.
    if (m_Waiters.fetch_sub(1) - 1 != 0)
        m_Semaphore.Signal();
}

// Appends at most one hit, the nearest, per segment and returns how many were added. Segments that
// hit nothing leave no entry, so segmentIndex links a hit to its segment.
uint32_t PhysicsQueries::RaycastSegments(const PhysicsQuerySegment* segments, uint32_t count,
                                         dynamic_array<PhysicsQueryHit>& hits, uint32_t layerMask, bool staticOnly)
{
    NxScene* scene = GetDynamicsScene();
    if (scene == nullptr || segments == nullptr || count == 0)
        return 0;
    Vector3f lo = segments[0].from, hi = segments[0].from;
    for (uint32_t i = 0; i < count; ++i)
    {
        lo = Min(Min(lo, segments[i].from), segments[i].to);
        hi = Max(Max(hi, segments[i].from), segments[i].to);
    }
    const Vector3f grow(kBoundsGrowth, kBoundsGrowth, kBoundsGrowth);
    lo -= grow;
    hi += grow;

    // The two arrays run in parallel: boxes[i] belongs to shapes[i]. Both are freed at the end, so
    // nothing after this point may return early.
    NxShape** shapes = static_cast<NxShape**>(KAVRA_MALLOC(kMemTempAlloc, kMaxGatheredShapes * sizeof(NxShape*)));
    CentreExtent* boxes =
        static_cast<CentreExtent*>(KAVRA_MALLOC(kMemTempAlloc, kMaxGatheredShapes * sizeof(CentreExtent)));
    const uint32_t gathered = scene->overlapAABBShapes(ToNx(lo), ToNx(hi), staticOnly ? NX_STATIC_SHAPES : NX_ALL_SHAPES,
                                                       kMaxGatheredShapes, shapes, layerMask);
    for (uint32_t i = 0; i < gathered; ++i)
    {
        NxVec3 shapeLo, shapeHi;
        shapes[i]->getWorldBounds(shapeLo, shapeHi);
        const Vector3f a = FromNx(shapeLo), b = FromNx(shapeHi);
        boxes[i] = {(a + b) * 0.5f, (b - a) * 0.5f + grow};
    }

    uint32_t written = 0;
    for (uint32_t s = 0; s < count; ++s)
    {
        const PhysicsQuerySegment& segment = segments[s];
        const CentreExtent box = SegmentBox(segment.from, segment.to);
        // This cheap pass spares segments that are near no shape the square root and the exact
        // tests.
        bool near = false;
        for (uint32_t i = 0; i < gathered && !near; ++i)
            near = Overlaps(box, boxes[i]);
        if (!near)
            continue;
        const Vector3f delta = segment.to - segment.from;
        const float length = Magnitude(delta);
        // Written as a negation so that a NaN length is skipped too, along with segments too short
        // to divide by.
        if (!(length > 1e-6f))
            continue;
        const NxVec3 origin = ToNx(segment.from);
        const NxVec3 direction = ToNx(delta / length);

        // Holds a squared distance; infinity means nothing has been hit yet.
        float best = INFINITY;
        PhysicsQueryHit hit;
        for (uint32_t i = 0; i < gathered; ++i)
        {
            if (!Overlaps(box, boxes[i]))
                continue;
            Enter();
            NxRaycastHit kit;
            if (shapes[i]->raycast(origin, direction, length, kit))
            {
                const Vector3f point = FromNx(kit.worldImpact);
                const float distance = SqrMagnitude(point - segment.from);
                Collider* collider = static_cast<Collider*>(shapes[i]->userData);
                // Each shape is tested by itself, so a trigger does not hide what lies behind it:
                // with a trigger at 2 and a wall at 5, best becomes 25.
                if (distance < best && collider != nullptr && !collider->GetIsTrigger())
                {
                    best = distance;
                    hit.point = point;
                    hit.normal = FromNx(kit.worldNormal);
                    hit.colliderInstanceID = collider->GetInstanceID();
                    hit.bodyInstanceID = BodyOrColliderID(*shapes[i], *collider);
                }
            }
            Leave();
        }
        if (best < INFINITY)
        {
            hit.segmentIndex = (int32_t)s;
            hits.push_back(hit);
            ++written;
        }
    }
    KAVRA_FREE(kMemTempAlloc, boxes);
    KAVRA_FREE(kMemTempAlloc, shapes);
    return written;
}

bool PhysicsQueries::Raycast(const Ray& ray, float maxDistance, uint32_t layerMask, PhysicsQueryHit& hit)
{
    RaycastHit found;
    // A hit on a shape without a collider counts as a miss, since there would be no ID to report.
    if (!RaycastDynamicsScene(ray, maxDistance, found, layerMask) || found.collider == nullptr)
        return false;
    hit.point = found.point;
    hit.normal = found.normal;
    hit.colliderInstanceID = found.collider->GetInstanceID();
    Rigidbody* body = found.collider->GetAttachedRigidbody();
    // A collider with no rigidbody reports its own ID as the body, as the batch query does.
    hit.bodyInstanceID = body != nullptr ? body->GetInstanceID() : found.collider->GetInstanceID();
    return true;
}
