/*
 * Gives new particles a start position and direction from a shape, and computes a box around the
 * space they can reach. BindMesh links the module to its mesh, builds the vertex and triangle
 * tables and reseeds the generator; PlaceNewParticles then samples those tables or a closed-form
 * shape. All placements draw from the one generator, m_Random, so the number and order of draws
 * affect every later particle. Mesh change and deletion messages find the module through a static
 * table of owner classes, then rebuild the tables or drop the mesh.
 */
#include "Runtime/Particles/Modules/ShapeModule.h"

#include <algorithm>
#include <cmath>

#include "Runtime/Meshes/TriStripper.h"
#include "Runtime/Objects/BuiltinMessages.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Objects/MessageData.h"
#include "Runtime/Particles/ParticleSystemParticles.h"
#include "Runtime/Particles/ParticleSystemState.h"

namespace
{
constexpr float kShapeTwoPi = 6.2831855f;
constexpr float kShapePi = 3.1415927f;
// Vectors no longer than this count as having no direction and become zero instead of being
// divided by their length.
constexpr float kShapeDegenerateLength = 1e-5f;

// Pairs an owner's class with the function that finds the module inside such an owner, because the
// message handlers receive only an Object.
struct ShapeOwnerRoute
{
    int32_t classID;
    ShapeModule::ShapeModuleOfOwner* moduleOf;
};
constexpr int kMaxShapeOwnerRoutes = 4;
// Only the first s_ShapeOwnerRouteCount entries are valid; registration replaces or appends
// entries and nothing removes them.
ShapeOwnerRoute s_ShapeOwnerRoutes[kMaxShapeOwnerRoutes];
int s_ShapeOwnerRouteCount = 0;
ShapeModule::SyncOwnerJobsFunction* s_ShapeMeshSyncHook = nullptr;

inline float ShapeFloat01(uint32_t d)
{
    return XorShiftRandom::BitsToFloat01(d);
}

// (1 - f) x 2 pi: a full turn at f = 0.
inline float ShapeTurn(uint32_t d)
{
    return (1.0f - ShapeFloat01(d)) * kShapeTwoPi;
}

// A NaN length fails the comparison too and gives zero. PlaceNewParticles multiplies the result by
// the speed, so a zero direction means a particle at rest.
inline Vector3f ShapeNormalizeOrZero(const Vector3f& v)
{
    const float length = Magnitude(v);
    return length > kShapeDegenerateLength ? v / length : Vector3f(0.0f, 0.0f, 0.0f);
}

// A uniform point on the unit sphere from two draws.
inline Vector3f ShapeUnitSphere(uint32_t dz, uint32_t dTurn)
{
    // Equal steps of z cut equal areas from a sphere, which makes the points uniform. A draw of
    // 0.25 gives z = 0.5 and s = 0.866; the max keeps rounding from sending a negative value to
    // the root.
    const float z = 1.0f - 2.0f * ShapeFloat01(dz);
    const float s = std::sqrt(std::max(0.0f, 1.0f - z * z));
    const float turn = ShapeTurn(dTurn);
    return Vector3f(std::cos(turn) * s, std::sin(turn) * s, z);
}

ShapeModule* ShapeModuleOfReceiver(Object* receiver)
{
    if (receiver == nullptr)
        return nullptr;
    const int32_t classID = receiver->GetClassID();
    for (int i = 0; i < s_ShapeOwnerRouteCount; ++i)
        if (s_ShapeOwnerRoutes[i].classID == classID)
            return s_ShapeOwnerRoutes[i].moduleOf(*receiver);
    return nullptr;
}

void HandleShapeMeshModified(Object* receiver, int32_t, MessageData&)
{
    ShapeModule* module = ShapeModuleOfReceiver(receiver);
    if (module == nullptr)
        return;
    // The hook must run first: the rebuild clears and refills the tables that PlaceNewParticles
    // reads, so work still using them has to end before it.
    if (s_ShapeMeshSyncHook != nullptr)
        s_ShapeMeshSyncHook(*receiver);
    module->RebuildMeshTables();
}

void HandleShapeMeshDeleted(Object* receiver, int32_t, MessageData&)
{
    ShapeModule* module = ShapeModuleOfReceiver(receiver);
    if (module == nullptr)
        return;
    if (s_ShapeMeshSyncHook != nullptr)
        s_ShapeMeshSyncHook(*receiver);
    module->OnMeshDestroyed();
}

inline uint8_t ShapeBlendChannel(float a, float b, float c, uint8_t x, uint8_t y, uint8_t z)
{
    const float blend = (a * x + b * y + c * z) / 255.0f;
    // Adding 0.5 rounds to nearest, and the clamp absorbs weights that sum to slightly more than
    // 1. Weights 0.5, 0.25, 0.25 over 255, 0, 0 give 127.5 + 0.5 = 128.
    return (uint8_t)(int)(std::min(std::max(blend, 0.0f), 1.0f) * 255.0f + 0.5f);
}

inline uint8_t ShapeModulate(uint8_t particle, uint8_t sample)
{
    // The + 1 makes a sample of 255 neutral: 200 x 256 >> 8 = 200, while a sample of 127 gives 200
    // x 128 >> 8 = 100.
    return (uint8_t)(((uint32_t)particle * ((uint32_t)sample + 1u)) >> 8);
}
} // namespace

ShapeModule::ShapeModule() : ParticleSystemModule(true)
{
    // A fixed starting state, which holds until Reseed replaces it.
    m_Random.Seed(0);
}

ShapeModule::~ShapeModule()
{
    // The node is a member, so it has to leave the mesh's user list before its memory goes away.
    m_MeshNode.Unlink();
}

void ShapeModule::Validate()
{
    type = std::min(std::max(type, (int32_t)kShapeSphere), (int32_t)kShapeConeVolumeShell);
    placementMode = std::min(std::max(placementMode, (int32_t)kShapeMeshVertex), (int32_t)kShapeMeshTriangle);
    // Written so that NaN lands on the lower bound.
    if (!(angle >= 0.0f))
        angle = 0.0f;
    if (angle > 90.0f)
        angle = 90.0f;
    if (!(radius >= 0.01f))
        radius = 0.01f;
    if (!(length >= 0.0f))
        length = 0.0f;
    if (!(boxX >= 0.0f))
        boxX = 0.0f;
    if (!(boxY >= 0.0f))
        boxY = 0.0f;
    if (!(boxZ >= 0.0f))
        boxZ = 0.0f;
}

void ShapeModule::Reseed(const ParticleSystemReadOnlyState& roState)
{
    // A seed of 0 asks for an automatic one; any other value repeats the same sequence of draws
    // after each reseed.
    m_Random.Seed(roState.randomSeed != 0 ? roState.randomSeed : NextAutomaticParticleSeed());
}

void ShapeModule::BindMesh(Object* owner, const ParticleSystemReadOnlyState& roState)
{
    // Leaving the former mesh's list comes first, so that binding again never keeps the node with
    // the old mesh.
    m_MeshNode.Unlink();
    m_Owner = owner;
    m_MeshNode.owner = owner;
    // Deref loads the mesh from the asset files when it is not live; a null reference gives none.
    m_BoundMesh = m_Mesh.GetInstanceID() != 0 ? m_Mesh.Get() : nullptr;
    // Without an owner the mesh is still sampled, but the node joins no user list.
    if (m_BoundMesh != nullptr && owner != nullptr)
        m_BoundMesh->AddObjectUser(m_MeshNode);
    RebuildMeshTables();
    Reseed(roState);
}

void ShapeModule::OnMeshDestroyed()
{
    // The tables keep their contents, but PlaceNewParticles tests this pointer before it samples
    // them, and ComputeBounds before it asks for the mesh's box.
    m_BoundMesh = nullptr;
}

void ShapeModule::ClearMeshTables()
{
    m_Vertices.clear();
    m_Triangles.clear();
    m_TotalArea = 0.0f;
}

// Every early return leaves the tables empty, which PlaceNewParticles takes as nothing to place.
void ShapeModule::RebuildMeshTables()
{
    ClearMeshTables();
    Mesh* mesh = m_BoundMesh;
    if (mesh == nullptr)
        return;

    const uint32_t vertexCount = mesh->GetVertexCount();
    dynamic_array<Vector3f> positions(kMemTempAlloc);
    mesh->ExtractVertices(positions);
    // Gives every index below vertexCount a position, since the loops below check indices against
    // vertexCount and not against this array's size.
    if (positions.size() != vertexCount)
        positions.resize_initialized(vertexCount, Vector3f(0.0f, 0.0f, 0.0f));

    // Triangles of the first sub-mesh; any topology but lists and strips unbinds the mesh.
    if (mesh->GetSubMeshCount() == 0)
    {
        m_BoundMesh = nullptr;
        return;
    }
    const SubMesh& sub = mesh->GetSubMeshFast(0);
    if (sub.topology != kMeshTopologyTriangles && sub.topology != kMeshTopologyTriangleStrip)
    {
        // The unbinding lasts until the next BindMesh: a later change message calls this method
        // again, but it stops at the null mesh.
        m_BoundMesh = nullptr;
        return;
    }
    const uint16_t* indices = mesh->GetSubMeshBuffer16(0);
    uint32_t indexCount = indices != nullptr ? sub.indexCount : 0;
    // The record is checked by the mesh; bounded again so a bad record cannot read past the buffer.
    const uint32_t totalIndices = mesh->GetTotalIndexCount();
    // firstByte is a byte offset and indices take two bytes: offset 600 is index 300, which leaves
    // at most 600 of 900 indices.
    const uint32_t firstIndex = sub.firstByte / 2;
    // Testing this first keeps the unsigned subtraction below from wrapping around.
    if (firstIndex > totalIndices)
        indexCount = 0;
    else if (indexCount > totalIndices - firstIndex)
        indexCount = totalIndices - firstIndex;

    dynamic_array<uint16_t> list(kMemTempAlloc);
    const uint16_t* triangles = indices;
    // The division drops an incomplete last triangle: 7 indices give 2.
    uint32_t triangleCount = indexCount / 3;
    if (sub.topology == kMeshTopologyTriangleStrip)
    {
        const int stripTriangles = indexCount >= 3 ? CountTrianglesInStrip(indices, (int)indexCount) : 0;
        list.resize_uninitialized((size_t)stripTriangles * 3);
        // The count above only sizes the buffer; the number Destripify returns decides how many
        // triangles are read from it.
        triangleCount = stripTriangles > 0 ? (uint32_t)Destripify(indices, (int)indexCount, list.data()) : 0;
        triangles = list.data();
    }

    m_Triangles.reserve(triangleCount);
    for (uint32_t t = 0; t < triangleCount; ++t)
    {
        MeshTriangle record;
        bool inside = true;
        for (int k = 0; k < 3; ++k)
        {
            record.indices[k] = triangles[t * 3 + k];
            inside = inside && record.indices[k] < vertexCount;
        }
        // Dropping triangles with an index out of range here lets SampleMesh look up their corners
        // without a check.
        if (!inside)
            continue;
        const Vector3f& a = positions[record.indices[0]];
        const Vector3f& b = positions[record.indices[1]];
        const Vector3f& c = positions[record.indices[2]];
        // Corners (0,0,0), (2,0,0) and (0,3,0) give a cross product of length 6 and an area of 3.
        // The area is in mesh space, before the emitter scale.
        record.area = 0.5f * Magnitude(Cross(b - a, c - a));
        m_TotalArea += record.area;
        m_Triangles.push_back(record);
    }
    // With the largest areas first, the linear search in SampleMesh tends to stop early; the order
    // does not change how likely a triangle is.
    std::sort(m_Triangles.begin(), m_Triangles.end(),
              [](const MeshTriangle& x, const MeshTriangle& y) { return x.area > y.area; });

    dynamic_array<Vector3f> normals(kMemTempAlloc);
    dynamic_array<ColorRGBA32> colors(kMemTempAlloc);
    // Missing normals become zero, which leaves particles without a direction unless
    // randomDirection supplies one. Missing colours become white, which keeps the particle's
    // colour unchanged.
    const bool hasNormals = mesh->ExtractNormals(normals) && normals.size() == vertexCount;
    const bool hasColors = mesh->ExtractColors32(colors) && colors.size() == vertexCount;
    m_Vertices.resize_uninitialized(vertexCount);
    for (uint32_t i = 0; i < vertexCount; ++i)
    {
        m_Vertices[i].position = positions[i];
        m_Vertices[i].normal = hasNormals ? normals[i] : Vector3f(0.0f, 0.0f, 0.0f);
        m_Vertices[i].color = hasColors ? colors[i] : ColorRGBA32(255, 255, 255, 255);
    }
}

// Both tables must hold entries, which PlaceNewParticles checks: an empty vertex table would mean
// a modulo by zero. Both paths return true, so a mesh sample always tints the particle.
bool ShapeModule::SampleMesh(Vector3f& p, Vector3f& v, ColorRGBA32& color)
{
    if (placementMode == kShapeMeshVertex)
    {
        // Each vertex is equally likely whatever the area around it, so densely modelled regions
        // get more particles.
        const MeshVertex& vertex = m_Vertices[m_Random.Draw() % (uint32_t)m_Vertices.size()];
        p = vertex.position;
        v = vertex.normal;
        color = vertex.color;
        return true;
    }

    // Picks a triangle in proportion to its area. With areas 6, 3, 1 and a draw of 0.25 the target
    // is 7.5; the sums run 6, 9, so the second is taken. The total was added up in another order,
    // so rounding can leave the sum short of the target, and the first triangle then stands.
    const float target = (1.0f - ShapeFloat01(m_Random.Draw())) * m_TotalArea;
    const MeshTriangle* chosen = &m_Triangles[0];
    float sum = 0.0f;
    for (const MeshTriangle& triangle : m_Triangles)
    {
        sum += triangle.area;
        if (sum >= target)
        {
            chosen = &triangle;
            break;
        }
    }
    float w[3] = {ShapeFloat01(m_Random.Draw()), ShapeFloat01(m_Random.Draw()), 0.0f};
    // Folds the far half of the unit square back onto the triangle, which keeps the points
    // uniform: 0.7 and 0.6 become 0.3 and 0.4, leaving 0.3 for the third corner.
    if (w[0] + w[1] > 1.0f)
    {
        w[0] = 1.0f - w[0];
        w[1] = 1.0f - w[1];
    }
    w[2] = 1.0f - w[0] - w[1];
    if (placementMode == kShapeMeshEdge)
    {
        // Edge e lies opposite corner e; that corner's weight is shared between the other two.
        const uint32_t opposite = m_Random.Draw() % 3u;
        // Weights 0.2, 0.3, 0.5 with corner 2 opposite become 0.45, 0.55, 0, which still sum to 1.
        const float half = w[opposite] * 0.5f;
        w[opposite] = 0.0f;
        w[(opposite + 1) % 3] += half;
        w[(opposite + 2) % 3] += half;
    }
    const MeshVertex& x = m_Vertices[chosen->indices[0]];
    const MeshVertex& y = m_Vertices[chosen->indices[1]];
    const MeshVertex& z = m_Vertices[chosen->indices[2]];
    p = x.position * w[0] + y.position * w[1] + z.position * w[2];
    v = x.normal * w[0] + y.normal * w[1] + z.normal * w[2];
    color.r = ShapeBlendChannel(w[0], w[1], w[2], x.color.r, y.color.r, z.color.r);
    color.g = ShapeBlendChannel(w[0], w[1], w[2], x.color.g, y.color.g, z.color.g);
    color.b = ShapeBlendChannel(w[0], w[1], w[2], x.color.b, y.color.b, z.color.b);
    color.a = ShapeBlendChannel(w[0], w[1], w[2], x.color.a, y.color.a, z.color.a);
    return true;
}

// Handles the particles from first to the end of the arrays. Their position and velocity must
// already be set, as the shape adds an offset to the one and keeps the length of the other.
void ShapeModule::PlaceNewParticles(const ParticleSystemReadOnlyState& /*roState*/, const ParticleSystemState& state,
    ParticleSystemParticles& ps, const Matrix4x4f& emissionMatrix, size_t first)
{
    const size_t count = ps.array_size();
    if (first >= count)
        return;
    // Without usable mesh tables the particles keep their values and no random number is drawn.
    if (type == kShapeMesh && (m_BoundMesh == nullptr || m_Vertices.empty() || m_Triangles.empty()))
        return;

    // Degrees to radians: 30 gives (1/12 + 1/12) x pi = 0.5236, so sa = 0.5 and ca = 0.866.
    const float a = (angle / 360.0f + angle / 360.0f) * kShapePi;
    const float sa = std::sin(a);
    const float ca = std::cos(a);
    const float R = radius;
    const float Lg = length;
    const Vector3f t = emissionMatrix.GetPosition();

    for (size_t i = first; i < count; ++i)
    {
        Vector3f p(0.0f, 0.0f, 0.0f);
        Vector3f v(0.0f, 0.0f, 1.0f);
        bool applyRandomDirection = randomDirection;
        bool hasColor = false;
        ColorRGBA32 colorSample(255, 255, 255, 255);
        switch (type)
        {
        case kShapeSphere:
        case kShapeSphereShell:
        case kShapeHemisphere:
        case kShapeHemisphereShell:
        {
            // Separate statements fix the order of the draws, which C++ would leave open between
            // the arguments of one call.
            const uint32_t d1 = m_Random.Draw();
            const uint32_t d2 = m_Random.Draw();
            const bool volume = type == kShapeSphere || type == kShapeHemisphere;
            // Volume grows with the cube of the radius, so the cube root spreads points evenly: a
            // draw of 0.125 gives half the radius, within which an eighth of the volume lies. The
            // shells skip this draw.
            const float k = volume ? std::pow(ShapeFloat01(m_Random.Draw()), 0.33333334f) : 1.0f;
            p = ShapeUnitSphere(d1, d2) * k * R;
            // Mirrors the lower half upward, so no draw is rejected.
            if (type == kShapeHemisphere || type == kShapeHemisphereShell)
                p.z = std::fabs(p.z);
            v = p;
            break;
        }
        case kShapeCone:
        {
            const float turn = ShapeTurn(m_Random.Draw());
            // The root spreads points evenly over the disc: a draw of 0.75 gives rho = 0.5, within
            // which a quarter of the area lies.
            const float rho = std::sqrt(1.0f - ShapeFloat01(m_Random.Draw()));
            float u = rho * std::cos(turn), w = rho * std::sin(turn);
            p = Vector3f(u * R, w * R, 0.0f);
            // A random direction comes from a second, independent disc point and so stays inside
            // the cone. That is why applyRandomDirection is cleared below, which would otherwise
            // allow the full sphere.
            if (randomDirection)
            {
                const float turn2 = ShapeTurn(m_Random.Draw());
                const float rho2 = std::sqrt(1.0f - ShapeFloat01(m_Random.Draw()));
                u = rho2 * std::cos(turn2);
                w = rho2 * std::sin(turn2);
            }
            v = Vector3f(u * sa, w * sa, ca);
            applyRandomDirection = false;
            break;
        }
        case kShapeBox:
        {
            const float fz = ShapeFloat01(m_Random.Draw());
            const float fy = ShapeFloat01(m_Random.Draw());
            const float fx = ShapeFloat01(m_Random.Draw());
            const float hx = boxX / 2.0f, hy = boxY / 2.0f, hz = boxZ / 2.0f;
            // Maps each draw from [0, 1] to plus or minus half the side: boxX = 4 and fx = 0.25
            // give 1.5 - 0.5 = 1. The draws run z, y, x, and swapping them would change the
            // sequence's results.
            p = Vector3f((1.0f - fx) * hx - fx * hx, (1.0f - fy) * hy - fy * hy, (1.0f - fz) * hz - fz * hz);
            v = Vector3f(0.0f, 0.0f, 1.0f);
            break;
        }
        case kShapeMesh:
            hasColor = SampleMesh(p, v, colorSample);
            break;
        case kShapeConeShell:
        case kShapeConeVolumeShell:
        {
            const float turn = ShapeTurn(m_Random.Draw());
            float c = std::cos(turn), s = std::sin(turn);
            const float cs = std::sqrt(c * c + s * s);
            if (cs > kShapeDegenerateLength)
            {
                c /= cs;
                s /= cs;
            }
            else
                c = s = 0.0f;
            if (type == kShapeConeShell)
            {
                p = Vector3f(c * R, s * R, 0.0f);
                float u = c, w = s;
                if (randomDirection)
                {
                    const float turn2 = ShapeTurn(m_Random.Draw());
                    const float rho2 = std::sqrt(1.0f - ShapeFloat01(m_Random.Draw()));
                    u = rho2 * std::cos(turn2);
                    w = rho2 * std::sin(turn2);
                }
                v = Vector3f(u * sa, w * sa, ca);
                applyRandomDirection = false;
            }
            else
            {
                v = Vector3f(c * sa, s * sa, ca);
                const Vector3f n = ShapeNormalizeOrZero(v);
                // The distance runs along the slanted side and is not a height: at 30 degrees a k
                // of 2 moves the point 1 outward and 1.73 up.
                const float k = ShapeFloat01(m_Random.Draw()) * Lg;
                p = Vector3f(c * R + n.x * k, s * R + n.y * k, n.z * k);
            }
            break;
        }
        case kShapeConeVolume:
        {
            const float turn = ShapeTurn(m_Random.Draw());
            const float rho = std::sqrt(1.0f - ShapeFloat01(m_Random.Draw()));
            const float u = rho * std::cos(turn), w = rho * std::sin(turn);
            v = Vector3f(u * sa, w * sa, ca);
            // Inside the disc v is shorter than 1, so it is normalised before k is measured along
            // it.
            const Vector3f n = ShapeNormalizeOrZero(v);
            const float k = ShapeFloat01(m_Random.Draw()) * Lg;
            p = Vector3f(u * R + n.x * k, w * R + n.y * k, n.z * k);
            break;
        }
        default:
            break;
        }

        if (applyRandomDirection)
        {
            const uint32_t e1 = m_Random.Draw();
            const uint32_t e2 = m_Random.Draw();
            v = ShapeUnitSphere(e1, e2);
        }
        // Only the position takes the emitter scale, so an uneven scale stretches the shape
        // without bending this direction.
        v = ShapeNormalizeOrZero(v);
        p = Scale(p, state.emitterScale);

        // Taking the matrix's translation out again leaves only the turned and scaled offset, to
        // be added to the position the particle already has.
        const Vector3f offset = emissionMatrix.MultiplyPoint3(p) - t;
        ps.position[i] += offset;
        // The speed has to be read before the velocity is overwritten: its length is kept while
        // its old direction is discarded.
        const float speed = Magnitude(ps.velocity[i]);
        ps.velocity[i] = emissionMatrix.MultiplyVector3(v * speed);

        if (ps.usesAxisOfRotation)
        {
            const Vector3f forward(0.0f, 0.0f, 1.0f);
            Vector3f axis = Cross(forward, v);
            // v has length 1 or 0, so this limit means a sine of at most 0.1, within about 6
            // degrees of the z axis, where the cross product gives no steady axis. The offset is
            // tried next, then the y axis.
            if (SqrMagnitude(axis) <= 0.01f)
                axis = Cross(forward, offset);
            ps.axisOfRotation[i] = SqrMagnitude(axis) <= 0.01f ? Vector3f(0.0f, 1.0f, 0.0f) : Normalize(axis);
        }
        if (hasColor)
        {
            ColorRGBA32& c = ps.color[i];
            c = ColorRGBA32(ShapeModulate(c.r, colorSample.r), ShapeModulate(c.g, colorSample.g),
                            ShapeModulate(c.b, colorSample.b), ShapeModulate(c.a, colorSample.a));
        }
    }
}

// Overwrites the box with one that covers the start region and the travel from it. Each case sets
// the region in bmin and bmax and the range of directions in dmin and dmax; shapes that set no
// directions keep the full -1 to 1.
void ShapeModule::ComputeBounds(MinMaxAABB& box, const Vector3f& emitterScale, float nearDistance,
    float farDistance) const
{
    const float a = (angle / 360.0f + angle / 360.0f) * kShapePi;
    const float sa = std::sin(a);
    const float ca = std::cos(a);
    const float R = radius;
    Vector3f bmin(0.0f, 0.0f, 0.0f), bmax(0.0f, 0.0f, 0.0f);
    Vector3f dmin(-1.0f, -1.0f, -1.0f), dmax(1.0f, 1.0f, 1.0f);
    switch (type)
    {
    case kShapeSphere:
    case kShapeSphereShell:
        bmin = Vector3f(-R, -R, -R);
        bmax = Vector3f(R, R, R);
        break;
    case kShapeHemisphere:
    case kShapeHemisphereShell:
        bmin = Vector3f(-R, -R, 0.0f);
        bmax = Vector3f(R, R, R);
        dmin.z = 0.0f;
        break;
    case kShapeCone:
    case kShapeConeShell:
        bmin = Vector3f(-R, -R, 0.0f);
        bmax = Vector3f(R, R, 0.0f);
        // The sideways part of a cone's direction is at most sa, as in PlaceNewParticles.
        dmin = Vector3f(-sa, -sa, 0.0f);
        dmax = Vector3f(sa, sa, 1.0f);
        break;
    case kShapeBox:
        bmin = Vector3f(-boxX / 2.0f, -boxY / 2.0f, -boxZ / 2.0f);
        bmax = Vector3f(boxX / 2.0f, boxY / 2.0f, boxZ / 2.0f);
        dmin = Vector3f(0.0f, 0.0f, 0.0f);
        dmax = Vector3f(0.0f, 0.0f, 1.0f);
        break;
    case kShapeMesh:
        // With no mesh the start region stays a point at the origin.
        if (m_BoundMesh != nullptr && m_BoundMesh->GetSubMeshCount() > 0)
        {
            const AABB& local = m_BoundMesh->GetSubMeshFast(0).localAABB;
            bmin = local.GetCenter() - local.GetExtent();
            bmax = local.GetCenter() + local.GetExtent();
        }
        break;
    case kShapeConeVolume:
    case kShapeConeVolumeShell:
    {
        // The widest point is the end of the slanted side: radius 1, length 2 and 30 degrees reach
        // 1 + 2 x 0.5 = 2 sideways and 1.73 up.
        const float reach = R + length * sa;
        bmin = Vector3f(-reach, -reach, 0.0f);
        bmax = Vector3f(reach, reach, length * ca);
        dmin = Vector3f(-sa, -sa, 0.0f);
        dmax = Vector3f(sa, sa, 1.0f);
        break;
    }
    default:
        break;
    }
    bmin = Scale(bmin, emitterScale);
    bmax = Scale(bmax, emitterScale);
    // The two cones left out keep their random directions within the cone, so their narrower range
    // still holds. For the others the range is symmetric, and fabs keeps a negative distance from
    // swapping its ends and shrinking the box.
    if (randomDirection && type != kShapeCone && type != kShapeConeShell)
    {
        dmin = Vector3f(-1.0f, -1.0f, -1.0f);
        dmax = Vector3f(1.0f, 1.0f, 1.0f);
        nearDistance = std::fabs(nearDistance);
        farDistance = std::fabs(farDistance);
    }
    for (int k = 0; k < 3; ++k)
    {
        const float n = nearDistance, f = farDistance;
        // Near distances are measured from the origin, far ones from the start region. A sphere of
        // radius 1 with near 0 and far 5 spans -6 to 6 on each axis.
        box.m_Min[k] = std::min(std::min(dmin[k] * n, dmax[k] * n), std::min(bmin[k], bmin[k] + dmin[k] * f));
        box.m_Max[k] = std::max(std::max(dmin[k] * n, dmax[k] * n), std::max(bmax[k], bmax[k] + dmax[k] * f));
    }
}

void ShapeModule::RegisterMeshMessageHandlers(int32_t ownerClassID, ShapeModuleOfOwner* moduleOf)
{
    int slot = 0;
    // Stops at the class's existing entry or at the first free one, so registering a class again
    // replaces its function. When the table is full and the class is new, nothing is registered.
    while (slot < s_ShapeOwnerRouteCount && s_ShapeOwnerRoutes[slot].classID != ownerClassID)
        ++slot;
    if (slot == kMaxShapeOwnerRoutes)
        return;
    s_ShapeOwnerRoutes[slot] = ShapeOwnerRoute{ownerClassID, moduleOf};
    if (slot == s_ShapeOwnerRouteCount)
        ++s_ShapeOwnerRouteCount;
    GameObject::RegisterMessageHandler(ownerClassID, kOnDidModifyMesh, &HandleShapeMeshModified, ParamNone);
    GameObject::RegisterMessageHandler(ownerClassID, kOnDidModifyMeshDelete, &HandleShapeMeshDeleted, ClassID_Mesh);
}

// One hook serves all owner classes; a later call replaces it and null turns it off.
void ShapeModule::SetMeshChangeSyncHook(SyncOwnerJobsFunction* sync)
{
    s_ShapeMeshSyncHook = sync;
}
