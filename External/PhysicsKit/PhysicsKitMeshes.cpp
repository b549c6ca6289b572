/*
 * Turns convex and triangle descriptions into a checked word stream, rebuilds meshes from such a
 * stream, and gives their shapes Bullet geometry, a weighing volume, smoothed sphere contacts and
 * segment tests. Cooking validates the caller's arrays and writes them; the create methods check
 * everything again while reading, then hand the arrays to a mesh listed in the SDK. A triangle
 * mesh's arrays, BVH and edge angles are shared by its shapes, so the mesh must outlive them.
 * Contact smoothing works only once CreateCookedMeshGeometry has made the edge angles for a shape
 * that asks for them.
 */
#include "PhysicsKitMeshes.h"

#include <cmath>
#include <algorithm>
#include <cstring>

#include <BulletCollision/CollisionDispatch/btCollisionObject.h>
#include <BulletCollision/CollisionDispatch/btCollisionObjectWrapper.h>
#include <BulletCollision/CollisionDispatch/btInternalEdgeUtility.h>
#include <BulletCollision/CollisionShapes/btScaledBvhTriangleMeshShape.h>
#include <BulletCollision/CollisionShapes/btSphereShape.h>
#include <BulletCollision/CollisionShapes/btTriangleInfoMap.h>
#include <BulletCollision/NarrowPhaseCollision/btManifoldPoint.h>
#include <BulletCollision/CollisionShapes/btTriangleCallback.h>
#include <BulletCollision/CollisionShapes/btTriangleShape.h>
#include <BulletCollision/NarrowPhaseCollision/btGjkEpa2.h>
#include <LinearMath/btConvexHullComputer.h>
#include <btBulletCollisionCommon.h>

// Cooked data: a header of magic, format version and kind, then
//   convex:   point count, points (three floats each);
//   triangle: point count, triangle count, points, triangles (three 32-bit indices each).
// Everything is 32-bit little-endian words; the reader checks each count against what the stream
// still holds before it reads the arrays.
namespace
{
const uint32_t kCookedMagic = 0x4d43564bu; // "KVCM"
const uint32_t kCookedVersion = 1;
const uint32_t kKindConvex = 1;
const uint32_t kKindTriangle = 2;
// Far more than a 16-bit-indexed mesh can have; keeps hostile counts from asking for huge blocks.
const uint32_t kMaxCookedPoints = 1u << 20;
// At this cap a mesh has 6,291,456 indices, so the counts still fit the int parameters that Bullet
// takes.
const uint32_t kMaxCookedTriangles = 1u << 21;

// The cooking library reports through the output stream given to NxInitCooking.
NxUserOutputStream* s_CookingOutput = nullptr;

void Report(const char* message)
{
    // Before NxInitCooking supplies a stream the message is dropped; the cooking functions still
    // return false.
    if (s_CookingOutput != nullptr)
        s_CookingOutput->reportError(NXE_INVALID_PARAMETER, message, __FILE__, __LINE__);
}

bool FinitePoint(const float* p)
{
    return std::isfinite(p[0]) && std::isfinite(p[1]) && std::isfinite(p[2]);
}

bool ReadPoints(const NxSimpleTriangleMesh& desc, std::vector<NxVec3>& points)
{
    // A point is three floats, so a stride below 12 would make neighbouring points overlap. A
    // larger one skips the caller's other vertex data: with a stride of 32, point 2 is read at
    // byte 64.
    if (desc.points == nullptr || desc.numVertices == 0 || desc.pointStrideBytes < 12 ||
        desc.numVertices > kMaxCookedPoints)
        return false;
    const uint8_t* base = static_cast<const uint8_t*>(desc.points);
    points.resize(desc.numVertices);
    for (uint32_t i = 0; i < desc.numVertices; ++i)
    {
        float p[3];
        // Copying bytes works for any alignment of the caller's buffer, which a cast to float*
        // would not.
        std::memcpy(p, base + (size_t)i * desc.pointStrideBytes, sizeof(p));
        if (!FinitePoint(p))
            return false;
        points[i] = NxVec3(p[0], p[1], p[2]);
    }
    return true;
}

void StoreHeader(NxStream& stream, uint32_t kind)
{
    // ReadHeader takes the words back in this same order.
    stream.storeDword(kCookedMagic).storeDword(kCookedVersion).storeDword(kind);
}

void StorePoints(NxStream& stream, const std::vector<NxVec3>& points)
{
    for (const NxVec3& p : points)
        stream.storeFloat(p.x).storeFloat(p.y).storeFloat(p.z);
}

bool ReadHeader(const NxStream& stream, uint32_t kind)
{
    if (stream.bytesLeft() < 12)
        return false;
    // All three words are consumed before the comparison, so a refused stream is left past its
    // header.
    const uint32_t magic = stream.readDword();
    const uint32_t version = stream.readDword();
    const uint32_t got = stream.readDword();
    return magic == kCookedMagic && version == kCookedVersion && got == kind;
}

// Counts are checked in 64 bits against the bytes left before anything is allocated.
bool ReadCookedPoints(const NxStream& stream, uint32_t count, std::vector<NxVec3>& points)
{
    // Ten points need 120 bytes. More may remain, because a triangle mesh has its indices after
    // the points.
    if (count == 0 || count > kMaxCookedPoints || stream.bytesLeft() < (uint64_t)count * 12u)
        return false;
    points.resize(count);
    for (NxVec3& p : points)
    {
        float v[3] = {0.0f, 0.0f, 0.0f};
        // Takes the 12 bytes of one point at once, in the x, y, z order StorePoints wrote them.
        stream.readBuffer(v, sizeof(v));
        if (!FinitePoint(v))
            return false;
        p = NxVec3(v[0], v[1], v[2]);
    }
    return true;
}

btVector3 Bt(const NxVec3& v)
{
    return btVector3(v.x, v.y, v.z);
}
} // namespace

// Both mesh classes carry one of these; for a convex mesh the members stay null.
struct NxCookedMeshInternals
{
    // Triangle meshes: Bullet's view of the mesh's arrays and the BVH built over it once.
    std::unique_ptr<btTriangleIndexVertexArray> arrays;
    // The per-shape wrappers from CreateCookedMeshGeometry point at this object and do not own it.
    std::unique_ptr<btBvhTriangleMeshShape> bvh;
    // The angles at the mesh's inner edges, made when a shape first asks for smooth sphere collisions.
    std::unique_ptr<btTriangleInfoMap> edges;
};

NxConvexMesh::NxConvexMesh() : m_Internals(new NxCookedMeshInternals) {}
NxConvexMesh::~NxConvexMesh() = default;
NxTriangleMesh::NxTriangleMesh() : m_Internals(new NxCookedMeshInternals) {}
// Left to themselves, members are destroyed in reverse order, which would free the edge angles
// before the BVH that points at them. The resets drop each user before what it uses.
NxTriangleMesh::~NxTriangleMesh()
{
    // The BVH refers to the arrays and to the edge angles.
    m_Internals->bvh.reset();
    m_Internals->edges.reset();
    m_Internals->arrays.reset();
}

void NxReportCookingError(const char* message)
{
    Report(message);
}

// The first argument is ignored. The stream is kept as a bare pointer, so it must stay alive while
// cooking can report; a later call replaces it, and null silences the reports.
bool NxInitCooking(void*, NxUserOutputStream* output)
{
    s_CookingOutput = output;
    return true;
}

// Nothing is written until the hull has been built, so a refused mesh leaves the stream untouched.
bool NxCookConvexMesh(const NxConvexMeshDesc& desc, NxStream& stream)
{
    std::vector<NxVec3> points;
    if (!ReadPoints(desc, points))
    {
        Report("NxCookConvexMesh: invalid points");
        return false;
    }
    // The hull's corners are what the shape needs; interior points are dropped here.
    btConvexHullComputer hull;
    // The hull computer walks the floats with the size of NxVec3 as stride, starting at x. The two
    // zeros ask for no shrinking of the hull.
    hull.compute(&points[0].x, (int)sizeof(NxVec3), (int)points.size(), 0.0f, 0.0f);
    if (hull.vertices.size() == 0)
    {
        Report("NxCookConvexMesh: the hull could not be built");
        return false;
    }
    // A cube given as its eight corners plus its centre comes in as nine points and is stored as
    // eight.
    std::vector<NxVec3> corners;
    corners.reserve(hull.vertices.size());
    for (int i = 0; i < hull.vertices.size(); ++i)
        corners.emplace_back(hull.vertices[i].x(), hull.vertices[i].y(), hull.vertices[i].z());
    StoreHeader(stream, kKindConvex);
    stream.storeDword((uint32_t)corners.size());
    StorePoints(stream, corners);
    return true;
}

bool NxCookTriangleMesh(const NxTriangleMeshDesc& desc, NxStream& stream)
{
    std::vector<NxVec3> points;
    const bool sixteen = (desc.flags & NX_MF_16_BIT_INDICES) != 0;
    const uint32_t indexSize = sixteen ? 2u : 4u;
    // A triangle record needs at least 6 bytes with 16-bit indices and 12 with 32-bit ones.
    if (!ReadPoints(desc, points) || desc.triangles == nullptr || desc.numTriangles == 0 ||
        desc.numTriangles > kMaxCookedTriangles || desc.triangleStrideBytes < 3 * indexSize)
    {
        Report("NxCookTriangleMesh: invalid mesh");
        return false;
    }
    // Indices are widened to 32 bits here, so the cooked format and its reader know only one index
    // size.
    std::vector<uint32_t> triangles((size_t)desc.numTriangles * 3);
    const uint8_t* base = static_cast<const uint8_t*>(desc.triangles);
    for (uint32_t t = 0; t < desc.numTriangles; ++t)
    {
        const uint8_t* record = base + (size_t)t * desc.triangleStrideBytes;
        for (uint32_t k = 0; k < 3; ++k)
        {
            uint32_t index = 0;
            if (sixteen)
            {
                uint16_t small = 0;
                std::memcpy(&small, record + k * 2, 2);
                index = small;
            }
            else
                std::memcpy(&index, record + k * 4, 4);
            // With four points, index 3 is the last one accepted. One bad index refuses the whole
            // mesh, before anything is stored.
            if (index >= desc.numVertices)
            {
                Report("NxCookTriangleMesh: index out of range");
                return false;
            }
            triangles[(size_t)t * 3 + k] = index;
        }
        // Swapping the last two corners turns (0, 1, 2) into (0, 2, 1), which reverses the winding
        // and so the normal. The flip is stored in the cooked indices, so createTriangleMesh needs
        // no flag for it.
        if ((desc.flags & NX_MF_FLIPNORMALS) != 0)
            std::swap(triangles[(size_t)t * 3 + 1], triangles[(size_t)t * 3 + 2]);
    }
    StoreHeader(stream, kKindTriangle);
    stream.storeDword((uint32_t)points.size()).storeDword(desc.numTriangles);
    StorePoints(stream, points);
    for (uint32_t index : triangles)
        stream.storeDword(index);
    return true;
}

NxConvexMesh* NxPhysicsSDK::createConvexMesh(const NxStream& stream)
{
    std::vector<NxVec3> points;
    // The && order matters: the count word is read only after the header matched and four more
    // bytes are known to be there.
    bool ok = ReadHeader(stream, kKindConvex) && stream.bytesLeft() >= 4;
    if (ok)
        ok = ReadCookedPoints(stream, stream.readDword(), points);
    if (!ok)
    {
        ReportError(NXE_INVALID_PARAMETER, "NxPhysicsSDK::createConvexMesh: invalid cooked data", __FILE__, __LINE__);
        return nullptr;
    }
    NxConvexMesh* mesh = new NxConvexMesh;
    mesh->m_Points = std::move(points);
    // The SDK's list holds a plain pointer; releaseConvexMesh takes it out and deletes the mesh.
    m_ConvexMeshes.push_back(mesh);
    return mesh;
}

NxTriangleMesh* NxPhysicsSDK::createTriangleMesh(const NxStream& stream)
{
    std::vector<NxVec3> points;
    std::vector<uint32_t> triangles;
    bool ok = ReadHeader(stream, kKindTriangle) && stream.bytesLeft() >= 8;
    uint32_t pointCount = 0, triangleCount = 0;
    if (ok)
    {
        pointCount = stream.readDword();
        triangleCount = stream.readDword();
        // ReadCookedPoints must run before the last test, since it consumes the points and leaves
        // bytesLeft to measure the indices alone. For 4 points and 2 triangles it takes 48 bytes,
        // and at least 24 must then remain.
        ok = triangleCount != 0 && triangleCount <= kMaxCookedTriangles && ReadCookedPoints(stream, pointCount, points) &&
             stream.bytesLeft() >= (uint64_t)triangleCount * 12u;
    }
    if (ok)
    {
        triangles.resize((size_t)triangleCount * 3);
        for (uint32_t& index : triangles)
        {
            index = stream.readDword();
            // Bullet uses these indices to address the point array directly, so one past the end
            // would make it read outside m_Points.
            if (index >= pointCount)
            {
                ok = false;
                break;
            }
        }
    }
    if (!ok)
    {
        ReportError(NXE_INVALID_PARAMETER, "NxPhysicsSDK::createTriangleMesh: invalid cooked data", __FILE__, __LINE__);
        return nullptr;
    }
    NxTriangleMesh* mesh = new NxTriangleMesh;
    mesh->m_Points = std::move(points);
    mesh->m_Triangles = std::move(triangles);
    NxCookedMeshInternals& internals = *mesh->m_Internals;
    // Bullet keeps pointers into the mesh's own vectors, not copies. They are therefore taken
    // after the moves, and neither vector may be resized while the BVH exists.
    internals.arrays.reset(new btTriangleIndexVertexArray(
        (int)triangleCount, reinterpret_cast<int*>(mesh->m_Triangles.data()), 3 * (int)sizeof(uint32_t),
        (int)pointCount, &mesh->m_Points[0].x, (int)sizeof(NxVec3)));
    // The two flags ask for quantized bounding boxes and for the tree to be built now.
    internals.bvh.reset(new btBvhTriangleMeshShape(internals.arrays.get(), true, true));
    m_TriangleMeshes.push_back(mesh);
    return mesh;
}

void NxPhysicsSDK::releaseConvexMesh(NxConvexMesh& mesh)
{
    // The search compares addresses only, so a mesh this SDK does not list is ignored without a
    // report.
    auto it = std::find(m_ConvexMeshes.begin(), m_ConvexMeshes.end(), &mesh);
    if (it == m_ConvexMeshes.end())
        return;
    if (mesh.getReferenceCount() != 0)
    {
        ReportError(NXE_INVALID_OPERATION, "NxPhysicsSDK::releaseConvexMesh: the mesh is still used by shapes",
                    __FILE__, __LINE__);
        return;
    }
    m_ConvexMeshes.erase(it);
    delete &mesh;
}

void NxPhysicsSDK::releaseTriangleMesh(NxTriangleMesh& mesh)
{
    auto it = std::find(m_TriangleMeshes.begin(), m_TriangleMeshes.end(), &mesh);
    if (it == m_TriangleMeshes.end())
        return;
    // Deleting a mesh in use would free the BVH that its shapes' wrappers still point at, so it is
    // reported and kept.
    if (mesh.getReferenceCount() != 0)
    {
        ReportError(NXE_INVALID_OPERATION, "NxPhysicsSDK::releaseTriangleMesh: the mesh is still used by shapes",
                    __FILE__, __LINE__);
        return;
    }
    m_TriangleMeshes.erase(it);
    delete &mesh;
}

// The caller owns the returned shape. Every type other than convex is taken to be a triangle mesh,
// whose pointer must then be set.
btCollisionShape* CreateCookedMeshGeometry(const NxShapeDesc& desc)
{
    if (desc.type == NX_SHAPE_CONVEX)
    {
        const std::vector<NxVec3>& points = desc.convexMesh->getPoints();
        // Bullet copies the points into the hull shape, unlike the triangle case below.
        btConvexHullShape* hull = new btConvexHullShape(&points[0].x, (int)points.size(), (int)sizeof(NxVec3));
        // Bullet's margin lies outside the hull: keep it thin so the shape stays close to its mesh.
        hull->setMargin(0.005f);
        return hull;
    }
    NxCookedMeshInternals& internals = desc.triangleMesh->Internals();
    // The angles are generated once and then shared through the BVH. Shapes without the flag stay
    // unsmoothed, because SmoothMeshOf checks the flag for each contact.
    if ((desc.meshFlags & NX_MESH_SMOOTH_SPHERE_COLLISIONS) != 0 && !internals.edges)
    {
        internals.edges.reset(new btTriangleInfoMap);
        btGenerateInternalEdgeInfo(internals.bvh.get(), internals.edges.get());
        internals.bvh->setTriangleInfoMap(internals.edges.get());
    }
    // The unit scale changes nothing; the wrapper gives each shape a Bullet object, and so a user
    // pointer, of its own over the shared BVH.
    return new btScaledBvhTriangleMeshShape(internals.bvh.get(), btVector3(1, 1, 1));
}

namespace
{
// The mesh shape a triangle of a contact belongs to, when it asks for smooth sphere collisions.
const NxShape* SmoothMeshOf(const btCollisionObjectWrapper* triangle)
{
    // Bullet tests a mesh one temporary triangle at a time; the mesh's own shape is found through
    // the parent wrapper.
    if (triangle == nullptr || triangle->getCollisionShape()->getShapeType() != TRIANGLE_SHAPE_PROXYTYPE ||
        triangle->m_parent == nullptr)
        return nullptr;
    // The cast relies on the user pointer being either null or an NxShape.
    const NxShape* shape = static_cast<const NxShape*>(triangle->m_parent->getCollisionShape()->getUserPointer());
    if (shape == nullptr || shape->getType() != NX_SHAPE_MESH ||
        (shape->getMeshFlags() & NX_MESH_SMOOTH_SPHERE_COLLISIONS) == 0)
        return nullptr;
    return shape;
}

void SwapSides(btManifoldPoint& point)
{
    // Swapping twice restores the point, which NxSmoothSphereContact relies on. The normal changes
    // sign because it is defined on the B side; the distance is the same from both sides.
    std::swap(point.m_localPointA, point.m_localPointB);
    std::swap(point.m_positionWorldOnA, point.m_positionWorldOnB);
    point.m_normalWorldOnB = -point.m_normalWorldOnB;
}
} // namespace

void NxSmoothSphereContact(btManifoldPoint& point, const btCollisionObjectWrapper* wrap0, int partId0, int index0,
                           const btCollisionObjectWrapper* wrap1, int partId1, int index1)
{
    // Bullet's edge utility takes the mesh as the point's B side.
    const bool meshIsA = SmoothMeshOf(wrap0) != nullptr;
    const btCollisionObjectWrapper* triangle = meshIsA ? wrap0 : wrap1;
    const btCollisionObjectWrapper* other = meshIsA ? wrap1 : wrap0;
    // When the mesh was not found on side 0, side 1 is only a guess, and this call confirms it or
    // yields null.
    const NxShape* mesh = SmoothMeshOf(triangle);
    if (mesh == nullptr || other->getCollisionShape()->getShapeType() != SPHERE_SHAPE_PROXYTYPE)
        return;
    NxCookedMeshInternals& internals = mesh->getTriangleMesh()->Internals();
    if (!internals.edges)
        return;
    // The utility finds the mesh through the collision object's shape; the actor's object holds a
    // compound of all its shapes, so a stand-in object holds the mesh alone.
    btCollisionObject standIn;
    standIn.setCollisionShape(internals.bvh.get());
    standIn.setWorldTransform(triangle->getWorldTransform());
    const int partId = meshIsA ? partId0 : partId1;
    const int index = meshIsA ? index0 : index1;
    btCollisionObjectWrapper meshWrap(triangle->m_parent, triangle->getCollisionShape(), &standIn,
                                      triangle->getWorldTransform(), partId, index);
    if (meshIsA)
        SwapSides(point);
    // Kept to tell whether the utility turned the normal. A dot product of 0.99999 is a turn of
    // about a quarter of a degree; smaller turns leave the contact point where it was.
    const btVector3 before = point.m_normalWorldOnB;
    btAdjustInternalEdgeContacts(point, &meshWrap, other, partId, index);
    // A normal turned to the surface's: the sphere touches that surface beneath its centre, not the
    // edge or corner it was found at (a point off to the side of a rolling ball would push it up).
    if (point.m_normalWorldOnB.dot(before) < 0.99999f)
    {
        // Both casts hold because the shape types were checked before this point.
        const btTriangleShape& face = *static_cast<const btTriangleShape*>(triangle->getCollisionShape());
        const btSphereShape& sphere = *static_cast<const btSphereShape*>(other->getCollisionShape());
        const btVector3 centre = other->getWorldTransform().getOrigin();
        const btVector3 corner = triangle->getWorldTransform() * face.m_vertices1[0];
        const btVector3 n = point.m_normalWorldOnB;
        // Signed gap between the sphere and the plane through the triangle's corner, negative when
        // they overlap. With radius 1 and the centre 0.98 above the plane it is -0.02: the point
        // on A lies 0.02 below the plane and the point on B exactly on it.
        const float distance = n.dot(centre - corner) - sphere.getRadius();
        point.m_positionWorldOnA = centre - n * sphere.getRadius();
        point.m_positionWorldOnB = point.m_positionWorldOnA - n * distance;
        point.m_distance1 = distance;
        // Local points are relative to the whole collision objects, not to the child shapes the
        // wrappers describe, because Bullet refreshes its contacts from the objects' transforms.
        point.m_localPointA = other->getCollisionObject()->getWorldTransform().invXform(point.m_positionWorldOnA);
        point.m_localPointB = triangle->getCollisionObject()->getWorldTransform().invXform(point.m_positionWorldOnB);
    }
    // Puts the sides back in the order the caller passed them.
    if (meshIsA)
        SwapSides(point);
}

// The box overstates most bodies: a tetrahedron with corners at the origin and one unit along each
// axis gives 1, not 1/6. A flat mesh lying in an axis plane gives 0.
float CookedMeshVolume(const NxShapeDesc& desc)
{
    const std::vector<NxVec3>& points =
        desc.type == NX_SHAPE_CONVEX ? desc.convexMesh->getPoints() : desc.triangleMesh->getPoints();
    if (points.empty())
        return 0.0f;
    // Starting from the first point, not from zero, keeps the origin out of the box of a mesh that
    // lies away from it.
    btVector3 lo = Bt(points[0]), hi = lo;
    for (const NxVec3& p : points)
    {
        lo.setMin(Bt(p));
        hi.setMax(Bt(p));
    }
    const btVector3 size = hi - lo;
    return size.x() * size.y() * size.z();
}

namespace
{
// GJK distance between the widened segment and one convex piece; touching counts.
bool SegmentTouches(const btConvexShape& piece, const btConvexHullShape& segment, float radius)
{
    btGjkEpaSolver2::sResults result;
    const btTransform identity = btTransform::getIdentity();
    // Distance returns false when the shapes already intersect, and also when GJK fails, so both
    // count as touching. Both shapes share one frame, hence the identity transforms.
    if (!btGjkEpaSolver2::Distance(&piece, identity, &segment, identity, btVector3(1, 0, 0), result))
        return true;
    return result.distance <= radius;
}

class TriangleOverlap : public btTriangleCallback
{
public:
    TriangleOverlap(const btConvexHullShape& segment, float radius) : m_Segment(segment), m_Radius(radius) {}
    void processTriangle(btVector3* triangle, int, int) override
    {
        // The callback cannot stop Bullet's walk, so after the first hit the remaining triangles
        // are passed over cheaply.
        if (m_Touches)
            return;
        btTriangleShape piece(triangle[0], triangle[1], triangle[2]);
        // Without a margin on either shape, the radius is the only widening.
        piece.setMargin(0.0f);
        m_Touches = SegmentTouches(piece, m_Segment, m_Radius);
    }
    bool m_Touches = false;

private:
    // Held by reference: the segment must outlive the walk over the triangles.
    const btConvexHullShape& m_Segment;
    float m_Radius;
};
} // namespace

bool CookedMeshOverlapsSegment(const btCollisionShape& geometry, const btVector3& a, const btVector3& b, float radius)
{
    btConvexHullShape segment;
    // Only the second addPoint recomputes the bounds, once both ends are in.
    segment.addPoint(a, false);
    segment.addPoint(b, true);
    segment.setMargin(0.0f);
    // A convex shape is tested as one piece; anything else must be a concave shape for the cast
    // below to hold.
    if (geometry.isConvex())
        return SegmentTouches(static_cast<const btConvexShape&>(geometry), segment, radius);
    // Without this margin a triangle within the radius but outside the segment's own box would
    // never be visited. A segment from (0, 0, 0) to (2, 0, 0) with radius 0.5 searches x from -0.5
    // to 2.5, and y and z from -0.5 to 0.5. The box only preselects; SegmentTouches decides.
    const btVector3 reach(radius, radius, radius);
    btVector3 lo = a, hi = a;
    lo.setMin(b);
    hi.setMax(b);
    TriangleOverlap overlap(segment, radius);
    static_cast<const btConcaveShape&>(geometry).processAllTriangles(&overlap, lo - reach, hi + reach);
    return overlap.m_Touches;
}
