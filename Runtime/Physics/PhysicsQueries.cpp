// The physics manager's world queries over the dynamics scene.
#include <cfloat>
#include <cmath>
#include <vector>

#include "PhysicsKit/PhysicsKit.h"
#include "Runtime/Foundation/LogAssert.h"
#include "Runtime/Math/Ray.h"
#include "Runtime/Physics/Collider.h"
#include "Runtime/Physics/PhysicsConversions.h"
#include "Runtime/Physics/PhysicsManager.h"

namespace
{
// Longest sweep of an unlimited capsule cast.
const float kUnlimitedSweep = 1000000.0f;
// The most hits CapsuleCastAll asks the kit for in one sweep.
const uint32_t kMaxSweepHits = 128;

float RayLimit(float maxDistance)
{
    // The kit gets the largest finite float in place of infinity; finite distances pass through
    // unchanged.
    return maxDistance >= INFINITY ? FLT_MAX : maxDistance;
}

// A sweep needs a distance that is a number and not negative: a negative one would turn the motion
// around.
bool CheckedSweepDistance(float maxDistance, float& distance)
{
    // Tested on its own because comparisons with NaN are false, so it would slip past both checks
    // below.
    if (std::isnan(maxDistance))
    {
        ErrorString("Capsule cast: the distance is not a number");
        return false;
    }
    if (maxDistance < 0.0f)
        return false;
    // The sweep takes a motion vector, direction times distance, which must stay finite. With
    // infinity, a direction of (0, -1, 0) would give NaN in x and z, since zero times infinity is
    // not a number; the limit gives (0, -1000000, 0) instead.
    distance = maxDistance >= INFINITY ? kUnlimitedSweep : maxDistance;
    return true;
}

NxRay ToNxRay(const Ray& ray)
{
    NxRay kit;
    kit.orig = ToNx(ray.GetOrigin());
    kit.dir = ToNx(ray.GetDirection());
    return kit;
}

// Built on first use and then reused, which keeps its memory between queries. RaycastAll returns a
// reference to it, so the next RaycastAll overwrites what an earlier caller still holds. Capsule
// casts have their own vector, so the two kinds of query do not disturb each other.
std::vector<RaycastHit>& RaycastAllResults()
{
    static std::vector<RaycastHit> results;
    return results;
}

std::vector<RaycastHit>& CapsuleCastAllResults()
{
    static std::vector<RaycastHit> results;
    return results;
}

// Turns each hit the scene reports into a RaycastHit and appends it in the order reported. It
// holds only a reference, so the vector must outlive the query. Returning true lets the scene
// carry on to further hits.
class HitCollector : public NxUserRaycastReport
{
public:
    explicit HitCollector(std::vector<RaycastHit>& hits) : m_Hits(hits) {}
    bool onHit(const NxRaycastHit& kit) override
    {
        RaycastHit hit;
        ConvertRaycastHit(kit, hit);
        m_Hits.push_back(hit);
        return true;
    }

private:
    std::vector<RaycastHit>& m_Hits;
};

// The scene answers shapes whose bounds touch; each shape's exact test keeps those really inside.
class ExactSphereCollector : public NxUserShapeReport
{
public:
    ExactSphereCollector(const NxVec3& centre, float radius, std::vector<Collider*>& colliders)
        : m_Centre(centre), m_Radius(radius), m_Colliders(colliders)
    {
    }
    bool onEvent(uint32_t count, NxShape** shapes) override
    {
        // Adds to what is already there, so hits delivered in several batches all end up in the
        // list.
        m_Colliders.reserve(m_Colliders.size() + count);
        for (uint32_t i = 0; i < count; ++i)
            if (shapes[i]->checkOverlapSphere(m_Centre, m_Radius) && shapes[i]->userData != nullptr)
                m_Colliders.push_back(static_cast<Collider*>(shapes[i]->userData));
        return true;
    }

private:
    NxVec3 m_Centre;
    float m_Radius;
    std::vector<Collider*>& m_Colliders;
};
} // namespace

void ConvertRaycastHit(const NxRaycastHit& kit, RaycastHit& hit)
{
    hit.point = FromNx(kit.worldImpact);
    hit.normal = FromNx(kit.worldNormal);
    hit.faceID = kit.faceID;
    hit.distance = kit.distance;
    hit.uv = Vector2f(kit.u, kit.v);
    // The collider can be null even for a real hit, when the shape carries no user data, so users
    // of the result have to check it.
    hit.collider = kit.shape != nullptr ? static_cast<Collider*>(kit.shape->userData) : nullptr;
}

void ConvertSweepHit(const NxSweepQueryHit& kit, RaycastHit& hit)
{
    hit.point = FromNx(kit.point);
    hit.normal = FromNx(kit.normal);
    // The sweep hit is not asked for a face or texture coordinates, so both are set to zero
    // instead of keeping what the caller's struct held.
    hit.faceID = 0;
    hit.distance = kit.t;
    hit.uv = Vector2f(0.0f, 0.0f);
    hit.collider = kit.hitShape != nullptr ? static_cast<Collider*>(kit.hitShape->userData) : nullptr;
}

bool PhysicsManager::Raycast(const Ray& ray, float maxDistance, RaycastHit& hit, uint32_t layerMask)
{
    return RaycastDynamicsScene(ray, maxDistance, hit, layerMask);
}

// A free function, so code without a physics manager at hand, such as PhysicsQueries::Raycast, can
// run the same query. On a miss or without a scene, hit is left as it was.
bool RaycastDynamicsScene(const Ray& ray, float maxDistance, RaycastHit& hit, uint32_t layerMask)
{
    NxScene* scene = GetDynamicsScene();
    if (scene == nullptr)
        return false;
    NxRaycastHit kit;
    if (scene->raycastClosestShape(ToNxRay(ray), NX_ALL_SHAPES, kit, layerMask, RayLimit(maxDistance)) == nullptr)
        return false;
    ConvertRaycastHit(kit, hit);
    return true;
}

bool PhysicsManager::RaycastTest(const Ray& ray, float maxDistance, uint32_t layerMask)
{
    NxScene* scene = GetDynamicsScene();
    // Asks only whether something is in the way, so the kit may stop at whichever shape it finds
    // first.
    return scene != nullptr && scene->raycastAnyShape(ToNxRay(ray), NX_ALL_SHAPES, layerMask, RayLimit(maxDistance));
}

const std::vector<RaycastHit>& PhysicsManager::RaycastAll(const Ray& ray, float maxDistance, uint32_t layerMask)
{
    std::vector<RaycastHit>& results = RaycastAllResults();
    // Cleared before the scene check, so a call without a scene returns an empty list and not the
    // previous answer.
    results.clear();
    if (NxScene* scene = GetDynamicsScene())
    {
        HitCollector collector(results);
        scene->raycastAllShapes(ToNxRay(ray), collector, NX_ALL_SHAPES, layerMask, RayLimit(maxDistance));
    }
    return results;
}

bool PhysicsManager::CapsuleCast(const Vector3f& point1, const Vector3f& point2, float radius, const Vector3f& direction,
                                 float maxDistance, RaycastHit& hit, uint32_t layerMask)
{
    NxScene* scene = GetDynamicsScene();
    float distance = 0.0f;
    if (scene == nullptr || !CheckedSweepDistance(maxDistance, distance))
        return false;
    std::vector<NxSweepQueryHit> hits;
    // Room for one hit is enough here, and hits[0] is read only after a nonzero count.
    if (scene->linearCapsuleSweep(ToNx(point1), ToNx(point2), radius, ToNx(direction * distance),
                                  NX_SF_STATICS | NX_SF_DYNAMICS, layerMask, 1, hits) == 0)
        return false;
    ConvertSweepHit(hits[0], hit);
    return true;
}

const std::vector<RaycastHit>& PhysicsManager::CapsuleCastAll(const Vector3f& point1, const Vector3f& point2,
                                                              float radius, const Vector3f& direction,
                                                              float maxDistance, uint32_t layerMask)
{
    std::vector<RaycastHit>& results = CapsuleCastAllResults();
    // Emptied ahead of the early return, so a rejected distance does not hand back the last cast's
    // hits.
    results.clear();
    NxScene* scene = GetDynamicsScene();
    float distance = 0.0f;
    if (scene == nullptr || !CheckedSweepDistance(maxDistance, distance))
        return results;
    std::vector<NxSweepQueryHit> hits;
    // NX_SF_ALL_HITS asks for every shape along the motion, up to kMaxSweepHits, unlike the single
    // hit of CapsuleCast.
    scene->linearCapsuleSweep(ToNx(point1), ToNx(point2), radius, ToNx(direction * distance),
                              NX_SF_STATICS | NX_SF_DYNAMICS | NX_SF_ALL_HITS, layerMask, kMaxSweepHits, hits);
    results.resize(hits.size());
    for (size_t i = 0; i < hits.size(); ++i)
        ConvertSweepHit(hits[i], results[i]);
    return results;
}

const std::vector<Collider*>& PhysicsManager::OverlapSphere(const Vector3f& centre, float radius, uint32_t layerMask)
{
    // The list is a member of the manager, so the returned reference holds this answer only until
    // the next OverlapSphere call.
    m_OverlapResults.clear();
    if (NxScene* scene = GetDynamicsScene())
    {
        ExactSphereCollector collector(ToNx(centre), radius, m_OverlapResults);
        scene->overlapSphereShapes(ToNx(centre), radius, NX_ALL_SHAPES, collector, layerMask);
    }
    return m_OverlapResults;
}

bool PhysicsManager::CheckSphere(const Vector3f& centre, float radius, uint32_t layerMask)
{
    NxScene* scene = GetDynamicsScene();
    // Without a scene nothing overlaps, so the answer is false.
    return scene != nullptr && scene->checkOverlapSphere(ToNx(centre), radius, NX_ALL_SHAPES, layerMask);
}

bool PhysicsManager::CheckCapsule(const Vector3f& point1, const Vector3f& point2, float radius, uint32_t layerMask)
{
    NxScene* scene = GetDynamicsScene();
    return scene != nullptr && scene->checkOverlapCapsule(ToNx(point1), ToNx(point2), radius, NX_ALL_SHAPES, layerMask);
}
