#pragma once
// Arbitrary bytes as polygon paths and edge points, built into Box2D pieces and edges in the
// body's frame and then into fixtures of a real world, which is stepped and queried. Debian's
// Box2D aborts on a failed assertion, so reaching the end is the main check; the pieces and edges
// are also checked against the rules they were built under.
//
// Byte 0: bits 0-1 the lossy scale, bits 2-3 the pose (see the tables below), bit 4 the point form:
// 0, two bytes per point (signed, in 1/8 units: repeats and collinear runs come easily; x = -128
// starts a new path); 1, eight bytes per point (two raw floats: NaN, infinity, huge; both all ones
// start a new path). Every path is a polygon path; all points in order are also the edge points.
#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include <box2d/box2d.h>

#include "Runtime/Math/Rotations.h"
#include "Runtime/Physics2D/EdgeChain2D.h"
#include "Runtime/Physics2D/Polygon2DPaths.h"

namespace Physics2DGeometryFuzz
{
struct Outcome
{
    bool ok = true;
    std::string failure;
    int paths = 0;
    int pieces = 0;
    int edges = 0;
};

// Inputs are bounded so that each run stays short.
const size_t kMaxPoints = 2048;

inline Vector2f ScaleOf(int choice)
{
    static const Vector2f kScales[] = {{1, 1}, {-2, 0.5f}, {0.001f, 0.001f}, {1000, -1000}};
    return kScales[choice & 3];
}

inline Matrix4x4f PoseOf(int choice)
{
    Matrix4x4f pose;
    switch (choice & 3)
    {
        case 0: pose.SetIdentity(); break;
        case 1: pose.SetTR(Vector3f(3, -2, 0), AxisAngleToQuaternion(Vector3f(0, 0, 1), 0.5235988f)); break;
        case 2: pose.SetTR(Vector3f(999000, 0, 0), AxisAngleToQuaternion(Vector3f(0, 0, 1), 0.0f)); break;
        default: pose.SetTR(Vector3f(0, 0, 5), AxisAngleToQuaternion(Vector3f(0, 0, 1), 1.5707964f)); break;
    }
    return pose;
}

inline void Fail(Outcome& outcome, const std::string& what)
{
    if (outcome.ok)
        outcome.failure = what;
    outcome.ok = false;
}

inline bool Finite(const b2Vec2& v) { return std::isfinite(v.x) && std::isfinite(v.y); }

inline Outcome RunInput(const uint8_t* data, size_t size)
{
    Outcome outcome;
    if (size == 0)
        return outcome;
    const uint8_t header = data[0];
    const Vector2f scale = ScaleOf(header);
    const Matrix4x4f pose = PoseOf(header >> 2);
    const bool rawFloats = (header & 0x10) != 0;

    Polygon2D polygon;
    polygon.SetPathCount(1);
    Polygon2D::TPath current;
    std::vector<Vector2f> edgePoints;
    int pathIndex = 0;
    const size_t stride = rawFloats ? 8 : 2;
    for (size_t at = 1; at + stride <= size && edgePoints.size() < kMaxPoints; at += stride)
    {
        Vector2f p;
        bool separator = false;
        if (rawFloats)
        {
            uint32_t bits[2];
            std::memcpy(bits, data + at, 8);
            separator = bits[0] == 0xFFFFFFFFu && bits[1] == 0xFFFFFFFFu;
            std::memcpy(&p.x, &bits[0], 4);
            std::memcpy(&p.y, &bits[1], 4);
        }
        else
        {
            const int8_t x = (int8_t)data[at], y = (int8_t)data[at + 1];
            separator = x == -128;
            p = Vector2f((float)x / 8.0f, (float)y / 8.0f);
        }
        if (separator)
        {
            polygon.SetPath(pathIndex++, current);
            polygon.SetPathCount(pathIndex + 1);
            current.clear();
            continue;
        }
        current.push_back(p);
        edgePoints.push_back(p);
    }
    polygon.SetPath(pathIndex, current);
    outcome.paths = polygon.GetPathCount();

    Polygon2DShapes pieces;
    if (CreatePolygonShapes(polygon, pose, scale, pieces) != (pieces.GetCount() > 0))
        Fail(outcome, "the result disagrees with the piece count");
    outcome.pieces = pieces.GetCount();
    // Every piece lies within the outlines' bounds (in the body's frame).
    b2AABB bounds;
    bounds.lowerBound.Set(FLT_MAX, FLT_MAX);
    bounds.upperBound.Set(-FLT_MAX, -FLT_MAX);
    for (int p = 0; p < polygon.GetPathCount(); ++p)
    {
        const Polygon2D::TPath& path = polygon.GetPath(p);
        std::vector<Vector2f> moved(path.size());
        const int n = path.size() < 3 ? 0 : TransformPathPoints(path.data(), (int)path.size(), pose, scale,
                                                              kPolygonPathMergeSqrDistance, moved.data());
        for (int k = 0; k < n; ++k)
        {
            bounds.lowerBound = b2Min(bounds.lowerBound, b2Vec2(moved[(size_t)k].x, moved[(size_t)k].y));
            bounds.upperBound = b2Max(bounds.upperBound, b2Vec2(moved[(size_t)k].x, moved[(size_t)k].y));
        }
    }
    const b2Vec2 extent = bounds.upperBound - bounds.lowerBound;
    const float slack = 0.002f * std::max(extent.x, extent.y) + 0.002f;
    for (int i = 0; i < pieces.GetCount(); ++i)
    {
        const b2PolygonShape& piece = pieces[i];
        if (piece.m_count < 3 || piece.m_count > b2_maxPolygonVertices)
            Fail(outcome, "a piece outside 3 to 8 vertices");
        for (int k = 0; k < piece.m_count && k < b2_maxPolygonVertices; ++k)
        {
            const b2Vec2& v = piece.m_vertices[k];
            if (!Finite(v) || v.x < bounds.lowerBound.x - slack || v.x > bounds.upperBound.x + slack ||
                v.y < bounds.lowerBound.y - slack || v.y > bounds.upperBound.y + slack)
                Fail(outcome, "a piece vertex that is not finite or outside the outlines");
        }
    }

    std::vector<b2EdgeShape> edges;
    CreateEdgeShapes(edgePoints.data(), (int)edgePoints.size(), pose, scale, edges);
    outcome.edges = (int)edges.size();
    for (const b2EdgeShape& edge : edges)
    {
        if (edge.m_oneSided || !Finite(edge.m_vertex1) || !Finite(edge.m_vertex2))
            Fail(outcome, "an edge that is one-sided or not finite");
        if (!(b2DistanceSquared(edge.m_vertex1, edge.m_vertex2) > kEdgeChainMergeSqrDistance))
            Fail(outcome, "an edge shorter than the merge distance");
    }

    // Into a world: the pieces and edges on a static body (a collider without a rigidbody), a
    // small dynamic box dropped among them, stepped and queried.
    b2World world(b2Vec2(0.0f, -9.81f));
    b2BodyDef staticDef;
    b2Body* ground = world.CreateBody(&staticDef);
    for (int i = 0; i < pieces.GetCount(); ++i)
    {
        b2FixtureDef def;
        def.shape = &pieces[i];
        def.density = 1.0f;
        ground->CreateFixture(&def);
    }
    for (const b2EdgeShape& edge : edges)
    {
        b2FixtureDef def;
        def.shape = &edge;
        ground->CreateFixture(&def);
    }
    b2BodyDef dynamicDef;
    dynamicDef.type = b2_dynamicBody;
    if (pieces.GetCount() > 0)
        dynamicDef.position = pieces[0].m_centroid;
    else if (!edges.empty())
        dynamicDef.position = edges[0].m_vertex1;
    b2Body* box = world.CreateBody(&dynamicDef);
    b2PolygonShape boxShape;
    boxShape.SetAsBox(0.25f, 0.25f);
    box->CreateFixture(&boxShape, 1.0f);
    for (int step = 0; step < 3; ++step)
        world.Step(0.02f, 8, 3);
    if (!Finite(box->GetPosition()))
        Fail(outcome, "the dropped box left the finite range");

    struct Counter : b2QueryCallback, b2RayCastCallback
    {
        int found = 0;
        bool ReportFixture(b2Fixture*) override
        {
            ++found;
            return true;
        }
        float ReportFixture(b2Fixture*, const b2Vec2&, const b2Vec2&, float fraction) override
        {
            ++found;
            return fraction;
        }
    } counter;
    b2AABB all;
    all.lowerBound.Set(-2e6f, -2e6f);
    all.upperBound.Set(2e6f, 2e6f);
    world.QueryAABB(&counter, all);
    if (counter.found < pieces.GetCount() + (int)edges.size())
        Fail(outcome, "a fixture missing from the world's tree");
    world.RayCast(&counter, b2Vec2(-1000.0f, 0.1f), b2Vec2(1000.0f, 0.3f));
    for (b2Fixture* f = ground->GetFixtureList(); f != nullptr; f = f->GetNext())
        f->TestPoint(b2Vec2(0.5f, 0.5f));
    return outcome;
}
} // namespace Physics2DGeometryFuzz
