/*
 * Answers spatial questions about the 2D world by letting Box2D find candidate fixtures and
 * judging them in callbacks. A manager operation builds a query object that holds a reference to
 * the result list; its Run hands the object to Box2D, which calls ReportFixture per candidate, and
 * then puts the list in order. PassQueryFilter2D is the gate that all these callbacks share. The
 * versions with a fixed buffer gather everything in a temporary list first, so that cutting to the
 * capacity happens after sorting. 3D rays reuse the flat cast to find candidates, then check each
 * one at its own depth.
 */
#include "Runtime/Physics2D/Physics2DQueries.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <utility>
#include <vector>

#include <box2d/b2_body.h>
#include <box2d/b2_common.h>
#include <box2d/b2_fixture.h>
#include <box2d/b2_world.h>

#include "Runtime/Math/Intersection.h"
#include "Runtime/Math/Plane.h"
#include "Runtime/Math/Ray.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Objects/Transform.h"
#include "Runtime/Physics2D/Box2DAdapter.h"
#include "Runtime/Physics2D/Collider2D.h"
#include "Runtime/Physics2D/Physics2DContacts.h"
#include "Runtime/Physics2D/Physics2DManager.h"
#include "Runtime/Physics2D/Physics2DSettings.h"

namespace
{
// Squared lengths at or below this make a zero-length ray.
const float kMinimumRayLengthSquared = 1.4210855e-14f;
// Stands in for an infinite ray's length; its fractions are then scaled back into distances.
const float kInfiniteRayLength = 100000.0f;

bool IsFiniteVector(const Vector2f& v)
{
    return std::isfinite(v.x) && std::isfinite(v.y);
}

// (3, 4) has length 5 and gives (0.6, 0.8). A zero, NaN or overflowing length gives the zero
// vector, so no division by zero or infinity takes place.
Vector2f NormalizedOrZero(const Vector2f& v)
{
    const float length = Magnitude(v);
    return length > 0.0f && std::isfinite(length) ? v / length : Vector2f(0, 0);
}

// A zero result has z 0, which GetRayIntersectionAll then turns away as a ray that does not cross
// depth.
Vector3f NormalizedOrZero(const Vector3f& v)
{
    const float length = Magnitude(v);
    return length > 0.0f && std::isfinite(length) ? v / length : Vector3f(0, 0, 0);
}

// A collider without a game object or Transform counts as lying at depth 0. The collider itself
// must not be null.
float DepthOf(Collider2D* collider)
{
    GameObject* gameObject = collider->GetGameObjectPtr();
    Transform* transform = gameObject != nullptr ? gameObject->QueryComponent<Transform>() : nullptr;
    return transform != nullptr ? transform->GetPosition().z : 0.0f;
}

// A collider can own several fixtures, and Box2D reports fixtures; this search keeps such a
// collider from being listed twice. It is linear in the results found so far.
bool Contains(const Collider2DList& colliders, const Collider2D* collider)
{
    return std::find(colliders.begin(), colliders.end(), collider) != colliders.end();
}

// Overlap results by ascending depth of their colliders.
void SortByDepth(Collider2DList& colliders)
{
    // Each depth is looked up once and kept beside its collider, as DepthOf searches for a
    // component and would otherwise run in every comparison.
    std::vector<std::pair<float, Collider2D*>> keyed;
    keyed.reserve(colliders.size());
    for (Collider2D* collider : colliders)
        keyed.emplace_back(DepthOf(collider), collider);
    std::sort(keyed.begin(), keyed.end(),
              [](const std::pair<float, Collider2D*>& a, const std::pair<float, Collider2D*>& b) {
                  // The filter lets no NaN depth through, which std::sort needs for a consistent
                  // order. Colliders of equal depth come out in no particular order.
                  return a.first < b.first;
              });
    for (size_t i = 0; i < keyed.size(); ++i)
        colliders[i] = keyed[i].second;
}

void SortByFraction(RaycastHit2DList& hits)
{
    std::sort(hits.begin(), hits.end(),
              [](const RaycastHit2D& a, const RaycastHit2D& b) { return a.fraction < b.fraction; });
}

template<class T>
int CopyLeading(const dynamic_array<T>& from, T* to, int capacity)
{
    // With 5 results, a capacity of 3 copies the first 3 and a capacity of 8 copies all 5; a
    // negative capacity copies none.
    const int count = std::min<int>((int)from.size(), capacity < 0 ? 0 : capacity);
    for (int i = 0; i < count; ++i)
        to[i] = from[i];
    return count;
}

// For a ray cut at 100000 units, a fraction of 0.25 becomes a distance of 25000.
void ScaleFractions(RaycastHit2D* hits, int count, float scale)
{
    for (int i = 0; i < count; ++i)
        hits[i].fraction *= scale;
}

// End of a ray of the given length along the normalised direction; infinite lengths are cut.
Vector2f RayEnd(const Vector2f& origin, const Vector2f& direction, float distance, bool* infinite)
{
    *infinite = distance == INFINITY;
    // Only positive infinity is cut. A NaN distance goes on into the end point, and
    // RaycastQuery2D::Run then treats the ray as having no length.
    const float length = *infinite ? kInfiniteRayLength : distance;
    // From (0, 0) along (3, 4) with distance 10 the end is (6, 8). A zero direction puts the end
    // on the origin, which leaves only the colliders containing that point to be found.
    return origin + NormalizedOrZero(direction) * length;
}
} // namespace

QueryDepthRange2D::QueryDepthRange2D(float minimumDepth, float maximumDepth)
{
    minimum = minimumDepth == -INFINITY ? -FLT_MAX : minimumDepth;
    maximum = maximumDepth == INFINITY ? FLT_MAX : maximumDepth;
    // A range given as 5 to 2 becomes 2 to 5; GetRayIntersectionAll relies on this for rays
    // running towards lower z. A NaN end stays NaN and makes the filter reject every depth.
    if (!(maximum > minimum))
        std::swap(minimum, maximum);
}

Collider2D* PassQueryFilter2D(b2Fixture* fixture, int layerMask, const QueryDepthRange2D& depth)
{
    const Physics2DSettings* settings = GetPhysics2DSettingsPtr();
    // Sensors are what the trigger setting governs. While there is no settings object the rule is
    // not applied and sensors pass.
    if (fixture->IsSensor() && settings != nullptr && !settings->GetRaycastsHitTriggers())
        return nullptr;
    Collider2D* collider = Box2DAdapter::GetCollider(fixture);
    GameObject* gameObject = collider != nullptr ? collider->GetGameObjectPtr() : nullptr;
    if (gameObject == nullptr)
        return nullptr;
    // The cast makes a mask of -1 all 32 bits set, so it matches every layer.
    if (((uint32_t)layerMask & gameObject->GetLayerMask()) == 0)
        return nullptr;
    const float z = DepthOf(collider);
    // Both ends belong to the range. The negated form also rejects a NaN depth, for which each
    // comparison is false.
    if (!(z >= depth.minimum && z <= depth.maximum))
        return nullptr;
    return collider;
}

// --- Ray and line casts ---

RaycastQuery2D::RaycastQuery2D(int layerMask, const QueryDepthRange2D& depth, RaycastHit2DList& hits)
    : m_LayerMask(layerMask), m_Depth(depth), m_Hits(hits)
{
}

float RaycastQuery2D::ReportFixture(b2Fixture* fixture, const b2Vec2& point, const b2Vec2& normal, float fraction)
{
    Collider2D* collider = PassQueryFilter2D(fixture, m_LayerMask, m_Depth);
    // To Box2D, -1 means ignore this fixture and carry on; 0 would end the whole cast.
    if (collider == nullptr)
        return -1.0f;
    // Returning 1 never shortens the ray: every collider along it is found, each with its nearest hit.
    for (RaycastHit2D& hit : m_Hits)
    {
        if (hit.collider != collider)
            continue;
        // Box2D reports fixtures in no set order, so a later one of the same collider may be
        // nearer. Entries that Run added for colliders around the start have fraction 0 and are
        // therefore never replaced.
        if (fraction < hit.fraction)
        {
            hit.point = Vector2f(point.x, point.y);
            hit.normal = Vector2f(normal.x, normal.y);
            hit.fraction = fraction;
        }
        return 1.0f;
    }
    RaycastHit2D hit;
    hit.point = Vector2f(point.x, point.y);
    hit.normal = Vector2f(normal.x, normal.y);
    hit.fraction = fraction;
    hit.collider = collider;
    m_Hits.push_back(hit);
    return 1.0f;
}

// Adds to the list without clearing it and returns the size of the whole list, so callers pass an
// empty one.
int RaycastQuery2D::Run(const Vector2f& start, const Vector2f& end)
{
    m_Start = start;
    m_End = end;
    b2World* world = GetPhysics2DWorld();
    if (world == nullptr || !IsFiniteVector(start))
        return (int)m_Hits.size();
    // A non-finite end (NaN or overflowing distances) leaves a zero-length ray: Box2D asserts on it.
    const Vector2f delta = end - start;
    // Finite points can still be too far apart: a difference of 1e20 squares to 1e40, beyond the
    // range of float, and the next line then treats the ray as having no length.
    const float lengthSquared = IsFiniteVector(end) ? SqrMagnitude(delta) : 0.0f;
    const bool hasLength = lengthSquared > kMinimumRayLengthSquared && std::isfinite(lengthSquared);
    Collider2DList inside(kMemTempAlloc);
    // Box2D's ray cast does not report shapes that contain the starting point, so these are looked
    // up separately, with the same mask and depth range.
    PointQuery2D(start, m_LayerMask, m_Depth, inside).Run();
    // No surface is crossed at the start, so the normal simply points back against the ray; it is
    // zero when there is no direction.
    const Vector2f normal = hasLength ? NormalizedOrZero(start - end) : Vector2f(0, 0);
    // These entries must be in place before the ray cast, as ReportFixture looks for them to avoid
    // a second hit on another fixture of the same collider.
    for (Collider2D* collider : inside)
    {
        RaycastHit2D hit;
        hit.point = start;
        hit.normal = normal;
        hit.fraction = 0.0f;
        hit.collider = collider;
        m_Hits.push_back(hit);
    }
    if (hasLength)
    {
        world->RayCast(this, b2Vec2(start.x, start.y), b2Vec2(end.x, end.y));
        // Needed because the cast adds hits in the order Box2D finds them. Without a ray, the list
        // keeps the depth order of the point query.
        SortByFraction(m_Hits);
    }
    return (int)m_Hits.size();
}

// --- Point, circle and area ---

PointQuery2D::PointQuery2D(const Vector2f& point, int layerMask, const QueryDepthRange2D& depth,
                           Collider2DList& colliders)
    : m_Point(point), m_LayerMask(layerMask), m_Depth(depth), m_Colliders(colliders)
{
}

bool PointQuery2D::ReportFixture(b2Fixture* fixture)
{
    Collider2D* collider = PassQueryFilter2D(fixture, m_LayerMask, m_Depth);
    // Returning true asks Box2D for the next fixture; false would end the query. A rejected or
    // already listed collider thus costs only its own turn.
    if (collider == nullptr || Contains(m_Colliders, collider))
        return true;
    // The box search only brings fixtures whose bounds are near the point, so the shape itself
    // must be tested. Edge and chain shapes have no interior, and Box2D's test is false for them.
    if (fixture->GetShape()->TestPoint(fixture->GetBody()->GetTransform(), b2Vec2(m_Point.x, m_Point.y)))
        m_Colliders.push_back(collider);
    return true;
}

int PointQuery2D::Run()
{
    // Cleared before any early return, so that a failed query never leaves old results in the
    // caller's list.
    m_Colliders.clear();
    b2World* world = GetPhysics2DWorld();
    if (world == nullptr || !IsFiniteVector(m_Point))
        return 0;
    b2AABB box;
    box.lowerBound = b2Vec2(m_Point.x, m_Point.y);
    // A box of zero size is enough, as it still overlaps the bounds of every fixture around the
    // point.
    box.upperBound = box.lowerBound;
    world->QueryAABB(this, box);
    SortByDepth(m_Colliders);
    return (int)m_Colliders.size();
}

CircleQuery2D::CircleQuery2D(const Vector2f& centre, float radius, int layerMask, const QueryDepthRange2D& depth,
                             Collider2DList& colliders)
    : m_LayerMask(layerMask), m_Depth(depth), m_Centre(centre), m_Colliders(colliders)
{
    // The centre is already in world coordinates, so the circle needs no transform of its own.
    // Box2D leaves a new b2Transform unset, hence the explicit call.
    m_Transform.SetIdentity();
    // Below 0.00001 (NaN too) the circle is its centre.
    m_PointMode = !(radius >= 0.00001f);
    m_Shape.m_p = b2Vec2(centre.x, centre.y);
    // A negative or NaN radius ends up as 0 here, so positive infinity is the only radius that
    // Run's finite check still has to stop.
    m_Shape.m_radius = m_PointMode ? 0.0f : radius;
}

bool CircleQuery2D::ReportFixture(b2Fixture* fixture)
{
    Collider2D* collider = PassQueryFilter2D(fixture, m_LayerMask, m_Depth);
    if (collider == nullptr || Contains(m_Colliders, collider))
        return true;
    const b2Transform& bodyTransform = fixture->GetBody()->GetTransform();
    // Point mode uses the same exact test as PointQuery2D; a real circle goes through Box2D's
    // shape overlap, which takes the radii into account.
    const bool hit = m_PointMode ? fixture->GetShape()->TestPoint(bodyTransform, m_Shape.m_p)
                                 : b2TestOverlap(&m_Shape, 0, fixture->GetShape(), 0, m_Transform, bodyTransform);
    if (hit)
        m_Colliders.push_back(collider);
    return true;
}

int CircleQuery2D::Run()
{
    m_Colliders.clear();
    b2World* world = GetPhysics2DWorld();
    if (world == nullptr || !IsFiniteVector(m_Centre) || !std::isfinite(m_Shape.m_radius))
        return 0;
    b2AABB box;
    if (m_PointMode)
    {
        box.lowerBound = m_Shape.m_p;
        box.upperBound = m_Shape.m_p;
    }
    else
        m_Shape.ComputeAABB(&box, m_Transform, 0);
    // A finite centre and radius can still add up to an infinite bound, for example 3e38 + 3e38;
    // such a box must not reach the tree.
    if (!box.IsValid())
        return 0;
    world->QueryAABB(this, box);
    SortByDepth(m_Colliders);
    return (int)m_Colliders.size();
}

void MakeQueryRectangle2D(const Vector2f& lower, const Vector2f& upper, b2PolygonShape& shape)
{
    // Set welds corners closer than half the linear slop; a thinner side keeps that thickness.
    const float minimumHalfExtent = 0.5f * b2_linearSlop;
    // Halving before adding keeps the sum in range for corners near the limits of float.
    const float centreX = 0.5f * lower.x + 0.5f * upper.x;
    const float centreY = 0.5f * lower.y + 0.5f * upper.y;
    // Sides at x 2 and 6 give centre 4 and half extent 2. With both sides at x 3 the centre stays
    // 3 and the half extent is half the linear slop.
    const float halfX = std::max(0.5f * upper.x - 0.5f * lower.x, minimumHalfExtent);
    const float halfY = std::max(0.5f * upper.y - 0.5f * lower.y, minimumHalfExtent);
    // The corners in the order lower-left, lower-right, upper-right, upper-left.
    shape.SetAsBox(halfX, halfY, b2Vec2(centreX, centreY), 0.0f);
    // Replaces the radius Box2D gives polygons by default. The overlap test treats it as a skin
    // around the rectangle.
    shape.m_radius = 0.01f;
}

AreaQuery2D::AreaQuery2D(const Vector2f& cornerA, const Vector2f& cornerB, int layerMask,
                         const QueryDepthRange2D& depth, Collider2DList& colliders)
    : m_LayerMask(layerMask), m_Depth(depth), m_Colliders(colliders)
{
    m_Transform.SetIdentity();
    // Any two opposite corners will do: (4, 1) and (2, 5) give lower (2, 1) and upper (4, 5).
    const Vector2f lower(std::min(cornerA.x, cornerB.x), std::min(cornerA.y, cornerB.y));
    const Vector2f upper(std::max(cornerA.x, cornerB.x), std::max(cornerA.y, cornerB.y));
    m_Box.lowerBound = b2Vec2(lower.x, lower.y);
    m_Box.upperBound = b2Vec2(upper.x, upper.y);
    // No shape is made of infinite or NaN corners (std::min and max pass NaN through either way).
    m_Valid = IsFiniteVector(cornerA) && IsFiniteVector(cornerB) && upper.x - lower.x >= 0.0f && upper.y - lower.y >= 0.0f;
    // Otherwise the shape stays without corners, and Run returns before a callback could use it.
    if (m_Valid)
        MakeQueryRectangle2D(lower, upper, m_Shape);
}

bool AreaQuery2D::ReportFixture(b2Fixture* fixture)
{
    Collider2D* collider = PassQueryFilter2D(fixture, m_LayerMask, m_Depth);
    if (collider == nullptr || Contains(m_Colliders, collider))
        return true;
    // The corners are world coordinates, so the rectangle's own transform is the identity, while
    // the fixture's shape is placed by its body.
    if (b2TestOverlap(&m_Shape, 0, fixture->GetShape(), 0, m_Transform, fixture->GetBody()->GetTransform()))
        m_Colliders.push_back(collider);
    return true;
}

int AreaQuery2D::Run()
{
    m_Colliders.clear();
    b2World* world = GetPhysics2DWorld();
    if (world == nullptr || !m_Valid)
        return 0;
    world->QueryAABB(this, m_Box);
    SortByDepth(m_Colliders);
    return (int)m_Colliders.size();
}

// --- The manager's operations ---

int Physics2DManager::RaycastAll(const Vector2f& origin, const Vector2f& direction, float distance, int layerMask,
                                 float minimumDepth, float maximumDepth, RaycastHit2DList& results)
{
    results.clear();
    bool infinite = false;
    const Vector2f end = RayEnd(origin, direction, distance, &infinite);
    RaycastQuery2D query(layerMask, QueryDepthRange2D(minimumDepth, maximumDepth), results);
    const int count = query.Run(origin, end);
    // Scaling comes after Run because the hits are merged and sorted as fractions. A positive
    // factor leaves their order as it is.
    if (infinite)
        ScaleFractions(results.data(), count, kInfiniteRayLength);
    return count;
}

int Physics2DManager::Raycast(const Vector2f& origin, const Vector2f& direction, float distance, int layerMask,
                              float minimumDepth, float maximumDepth, RaycastHit2D* results, int capacity)
{
    if (capacity <= 0 || results == nullptr)
        return 0;
    RaycastHit2DList hits(kMemTempAlloc);
    bool infinite = false;
    const Vector2f end = RayEnd(origin, direction, distance, &infinite);
    RaycastQuery2D query(layerMask, QueryDepthRange2D(minimumDepth, maximumDepth), hits);
    // All hits are needed even for a capacity of 1, as the nearest one is known only after the
    // sort.
    query.Run(origin, end);
    const int count = CopyLeading(hits, results, capacity);
    if (infinite)
        ScaleFractions(results, count, kInfiniteRayLength);
    return count;
}

// Fractions stay between 0 and 1 here, since both ends of the segment are given.
int Physics2DManager::LinecastAll(const Vector2f& start, const Vector2f& end, int layerMask, float minimumDepth,
                                  float maximumDepth, RaycastHit2DList& results)
{
    results.clear();
    RaycastQuery2D query(layerMask, QueryDepthRange2D(minimumDepth, maximumDepth), results);
    return query.Run(start, end);
}

int Physics2DManager::Linecast(const Vector2f& start, const Vector2f& end, int layerMask, float minimumDepth,
                               float maximumDepth, RaycastHit2D* results, int capacity)
{
    if (capacity <= 0 || results == nullptr)
        return 0;
    RaycastHit2DList hits(kMemTempAlloc);
    RaycastQuery2D query(layerMask, QueryDepthRange2D(minimumDepth, maximumDepth), hits);
    query.Run(start, end);
    return CopyLeading(hits, results, capacity);
}

int Physics2DManager::GetRayIntersectionAll(const Ray& ray, float distance, int layerMask, RaycastHit2DList& results)
{
    results.clear();
    const Vector3f origin = ray.GetOrigin();
    const Vector3f direction = NormalizedOrZero(ray.GetDirection());
    const bool infinite = distance == INFINITY;
    const float length = infinite ? kInfiniteRayLength : distance;
    // Turns a distance along the ray into a fraction: with distance 20, a crossing at 5 becomes
    // 0.25. For an infinite ray the distance itself is kept. A distance of 0 makes this infinite,
    // but the depth check returns before it is used.
    const float scale = infinite ? 1.0f : 1.0f / distance;
    const float endDepth = origin.z + direction.z * length;
    // A ray that does not cross depth finds nothing (NaN neither).
    if (!(std::fabs(origin.z - endDepth) >= 0.000001f))
        return 0;
    RaycastHit2DList hits(kMemTempAlloc);
    RaycastQuery2D query(layerMask, QueryDepthRange2D(origin.z, endDepth), hits);
    const Vector2f start(origin.x, origin.y);
    // Casts the ray's shadow on the xy plane. For a ray straight along z, start and end coincide,
    // and just the colliders around that point are candidates.
    query.Run(start, Vector2f(origin.x + direction.x * length, origin.y + direction.y * length));
    // The colliders nearest along the ray first.
    std::vector<std::pair<float, RaycastHit2D>> keyed;
    keyed.reserve(hits.size());
    for (const RaycastHit2D& hit : hits)
        keyed.emplace_back(DepthOf(hit.collider), hit);
    // Towards higher z the lowest depth is met first, otherwise the highest.
    const bool forward = direction.z > 0.0f;
    std::sort(keyed.begin(), keyed.end(),
              [forward](const std::pair<float, RaycastHit2D>& a, const std::pair<float, RaycastHit2D>& b) {
                  return forward ? a.first < b.first : a.first > b.first;
              });
    // With a unit direction, the value that IntersectRayPlane gives is a distance.
    const Ray normalized(origin, direction);
    for (const std::pair<float, RaycastHit2D>& entry : keyed)
    {
        const Plane plane(Vector3f(0, 0, -1), entry.first);
        float along = 0.0f;
        if (!IntersectRayPlane(normalized, plane, &along))
            continue;
        const Vector3f at = normalized.GetPoint(along);
        // The flat cast only shows that the path passes over the collider somewhere. A ray from
        // the origin along (1, 0, 1) reaches depth 5 at x 5, so a collider at that depth covering
        // x 1 to 2 is a candidate but is dropped here.
        if (!entry.second.collider->OverlapPoint(Vector2f(at.x, at.y)))
            continue;
        // The normal stays the one from the flat cast; point and fraction are replaced by those of
        // the crossing.
        RaycastHit2D hit = entry.second;
        hit.point = Vector2f(at.x, at.y);
        hit.fraction = along * scale;
        results.push_back(hit);
    }
    return (int)results.size();
}

int Physics2DManager::GetRayIntersection(const Ray& ray, float distance, int layerMask, RaycastHit2D* results,
                                         int capacity)
{
    if (capacity <= 0 || results == nullptr)
        return 0;
    RaycastHit2DList hits(kMemTempAlloc);
    GetRayIntersectionAll(ray, distance, layerMask, hits);
    return CopyLeading(hits, results, capacity);
}

// No clearing is needed here, as the query's Run empties the list itself.
int Physics2DManager::OverlapPointAll(const Vector2f& point, int layerMask, float minimumDepth, float maximumDepth,
                                      Collider2DList& results)
{
    PointQuery2D query(point, layerMask, QueryDepthRange2D(minimumDepth, maximumDepth), results);
    return query.Run();
}

int Physics2DManager::OverlapPoint(const Vector2f& point, int layerMask, float minimumDepth, float maximumDepth,
                                   Collider2D** results, int capacity)
{
    Collider2DList colliders(kMemTempAlloc);
    OverlapPointAll(point, layerMask, minimumDepth, maximumDepth, colliders);
    // The query has run by now, so a null buffer yields 0 only here; CopyLeading takes care of a
    // zero or negative capacity.
    return results != nullptr ? CopyLeading(colliders, results, capacity) : 0;
}

int Physics2DManager::OverlapCircleAll(const Vector2f& centre, float radius, int layerMask, float minimumDepth,
                                       float maximumDepth, Collider2DList& results)
{
    // The constructor decides whether the radius is large enough for a circle or the query falls
    // back to a point.
    CircleQuery2D query(centre, radius, layerMask, QueryDepthRange2D(minimumDepth, maximumDepth), results);
    return query.Run();
}

int Physics2DManager::OverlapCircle(const Vector2f& centre, float radius, int layerMask, float minimumDepth,
                                    float maximumDepth, Collider2D** results, int capacity)
{
    Collider2DList colliders(kMemTempAlloc);
    OverlapCircleAll(centre, radius, layerMask, minimumDepth, maximumDepth, colliders);
    return results != nullptr ? CopyLeading(colliders, results, capacity) : 0;
}

int Physics2DManager::OverlapAreaAll(const Vector2f& cornerA, const Vector2f& cornerB, int layerMask,
                                     float minimumDepth, float maximumDepth, Collider2DList& results)
{
    AreaQuery2D query(cornerA, cornerB, layerMask, QueryDepthRange2D(minimumDepth, maximumDepth), results);
    return query.Run();
}

int Physics2DManager::OverlapArea(const Vector2f& cornerA, const Vector2f& cornerB, int layerMask,
                                  float minimumDepth, float maximumDepth, Collider2D** results, int capacity)
{
    Collider2DList colliders(kMemTempAlloc);
    OverlapAreaAll(cornerA, cornerB, layerMask, minimumDepth, maximumDepth, colliders);
    return results != nullptr ? CopyLeading(colliders, results, capacity) : 0;
}
