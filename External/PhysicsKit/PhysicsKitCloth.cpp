// Cloth: cooked cloth meshes, cloth descriptions and cloths over Bullet's btSoftBody. Each scene
// keeps a soft-rigid world of its own for its cloths; before a step the scene's solid shapes near a
// cloth are mirrored into it as static objects (sharing their Bullet geometry), so Bullet's rigid
// world never sees soft bodies. Triangle meshes are met by our own pass (Bullet's soft bodies only
// meet convex shapes well); two-way cloths and two-way attachments hand their push and pull back to
// the bodies afterwards. Attachments, tearing, sleeping and the receive buffers are our own code.
#include "PhysicsKit.h"
#include "PhysicsKitMeshes.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <map>
#include <set>

#include <BulletSoftBody/btSoftBody.h>
#include <BulletSoftBody/btSoftBodyRigidBodyCollisionConfiguration.h>
#include <BulletSoftBody/btSoftRigidDynamicsWorld.h>
#include <btBulletDynamicsCommon.h>

// Cooked cloth data: magic, format version, flags (tearable 0x100), point count, triangle count,
// the points (three floats each) and the triangles (three 32-bit indices each), all 32-bit
// little-endian words.
namespace
{
const uint32_t kClothMagic = 0x4d4c434bu; // "KCLM"
const uint32_t kClothVersion = 1;
// Indices are 16-bit all the way through.
const uint32_t kMaxClothPoints = 65536;
// Caps the index list at 1048576 triangles, so three 32-bit indices each take at most 12 MB. The
// cooker and the loader test the same limit, so a mesh the cooker accepts is not refused for its
// size on loading.
const uint32_t kMaxClothTriangles = 1u << 20;
// Limits what one cloth's overlap query may return in a step, and sizes the buffer that query
// writes to. The limit holds per cloth, so the mirrored set gathered over several cloths can be
// larger. Shapes that do not fit are not met in that step.
const uint32_t kMaxMirrorShapes = 256;

btVector3 Bt(const NxVec3& v)
{
    return btVector3(v.x, v.y, v.z);
}

NxVec3 Nx(const btVector3& v)
{
    return NxVec3(v.x(), v.y(), v.z());
}

// Bullet's quaternion constructor takes x, y, z and then w, so the order of the arguments matters
// here.
btTransform BtPose(const NxPose& pose)
{
    return btTransform(btQuaternion(pose.q.x, pose.q.y, pose.q.z, pose.q.w), Bt(pose.t));
}

bool Finite(float v)
{
    return std::isfinite(v);
}

// Both ends are included. NaN and infinity fail the finite test first, so FLT_MAX as the upper
// bound means "finite, however large".
bool Within(float v, float lo, float hi)
{
    return Finite(v) && v >= lo && v <= hi;
}

// Reads the k-th index of one triangle record and widens it to 32 bits. The bytes are copied with
// memcpy because a caller's stride may leave a record at an address that is not aligned for its
// index type.
uint32_t ReadIndex(const uint8_t* record, uint32_t k, bool sixteen)
{
    if (sixteen)
    {
        uint16_t small = 0;
        std::memcpy(&small, record + k * 2, 2);
        return small;
    }
    uint32_t index = 0;
    std::memcpy(&index, record + k * 4, 4);
    return index;
}
} // namespace

// Checks and copies the whole mesh before the first word is stored, so a refused mesh leaves the
// stream as it was. Triangles that name the same point twice are accepted here; they are dropped
// when a cloth builds its faces.
bool NxCookClothMesh(const NxClothMeshDesc& desc, NxStream& stream)
{
    const bool sixteen = (desc.flags & NX_MF_16_BIT_INDICES) != 0;
    const uint32_t indexSize = sixteen ? 2u : 4u;
    // A point record needs at least the 12 bytes of three floats, and a triangle record three
    // indices: 6 bytes when they are 16-bit, 12 when they are 32-bit. Larger strides are fine, as
    // the bytes between records are skipped.
    if (desc.points == nullptr || desc.numVertices == 0 || desc.numVertices > kMaxClothPoints ||
        desc.pointStrideBytes < 12 || desc.triangles == nullptr || desc.numTriangles == 0 ||
        desc.numTriangles > kMaxClothTriangles || desc.triangleStrideBytes < 3 * indexSize)
    {
        NxReportCookingError("NxCookClothMesh: invalid mesh");
        return false;
    }
    // The copy is tightly packed, so the caller's strides end here. The casts to size_t keep the
    // products out of 32-bit arithmetic.
    std::vector<float> points((size_t)desc.numVertices * 3);
    const uint8_t* pointBase = static_cast<const uint8_t*>(desc.points);
    for (uint32_t i = 0; i < desc.numVertices; ++i)
    {
        std::memcpy(&points[(size_t)i * 3], pointBase + (size_t)i * desc.pointStrideBytes, 12);
        if (!Finite(points[i * 3]) || !Finite(points[i * 3 + 1]) || !Finite(points[i * 3 + 2]))
        {
            NxReportCookingError("NxCookClothMesh: a point is not finite");
            return false;
        }
    }
    std::vector<uint32_t> triangles((size_t)desc.numTriangles * 3);
    const uint8_t* triangleBase = static_cast<const uint8_t*>(desc.triangles);
    for (uint32_t t = 0; t < desc.numTriangles; ++t)
        for (uint32_t k = 0; k < 3; ++k)
        {
            const uint32_t index = ReadIndex(triangleBase + (size_t)t * desc.triangleStrideBytes, k, sixteen);
            if (index >= desc.numVertices)
            {
                NxReportCookingError("NxCookClothMesh: index out of range");
                return false;
            }
            triangles[(size_t)t * 3 + k] = index;
        }
    // Only the tearable bit goes into the stream. The 16-bit index flag would mean nothing there,
    // since indices are stored as 32-bit words whatever the source used. A quad with 4 points and
    // 2 triangles cooks to 20 + 48 + 24 = 92 bytes.
    stream.storeDword(kClothMagic).storeDword(kClothVersion).storeDword(desc.flags & NX_CLOTH_MESH_TEARABLE);
    stream.storeDword(desc.numVertices).storeDword(desc.numTriangles);
    for (float v : points)
        stream.storeFloat(v);
    for (uint32_t index : triangles)
        stream.storeDword(index);
    return true;
}

// Reads the words in the order NxCookClothMesh stores them and owns the mesh through
// m_ClothMeshes. Bad data gives an error and null, but the stream's read position has moved by
// then, so the caller cannot simply read the same bytes again.
NxClothMesh* NxPhysicsSDK::createClothMesh(const NxStream& stream)
{
    // The header is five 32-bit words, 20 bytes. With fewer left nothing is read, the mesh pointer
    // stays null, and the failure branch deletes null, which does nothing.
    bool ok = stream.bytesLeft() >= 20;
    uint32_t flags = 0, pointCount = 0, triangleCount = 0;
    if (ok)
    {
        const uint32_t magic = stream.readDword();
        const uint32_t version = stream.readDword();
        flags = stream.readDword();
        pointCount = stream.readDword();
        triangleCount = stream.readDword();
        // Counts are checked in 64 bits against what the stream still holds before anything is
        // allocated.
        ok = magic == kClothMagic && version == kClothVersion && pointCount != 0 && pointCount <= kMaxClothPoints &&
             triangleCount != 0 && triangleCount <= kMaxClothTriangles &&
             stream.bytesLeft() >= (uint64_t)pointCount * 12u + (uint64_t)triangleCount * 12u;
    }
    NxClothMesh* mesh = nullptr;
    if (ok)
    {
        mesh = new NxClothMesh;
        mesh->m_Tearable = (flags & NX_CLOTH_MESH_TEARABLE) != 0;
        mesh->m_Points.resize(pointCount);
        // A bad value clears ok but does not stop the loops. Reading on cannot pass the end,
        // because the header check has already compared both counts with the bytes left.
        for (NxVec3& p : mesh->m_Points)
        {
            p.x = stream.readFloat();
            p.y = stream.readFloat();
            p.z = stream.readFloat();
            ok = ok && p.IsFinite();
        }
        mesh->m_Triangles.resize((size_t)triangleCount * 3);
        // The range check on indices matters beyond this function: PointMasses and the face
        // building in NxCloth's constructor index the points with these values without testing
        // them again.
        for (uint32_t& index : mesh->m_Triangles)
        {
            index = stream.readDword();
            ok = ok && index < pointCount;
        }
    }
    if (!ok)
    {
        delete mesh;
        ReportError(NXE_INVALID_PARAMETER, "NxPhysicsSDK::createClothMesh: invalid cooked data", __FILE__, __LINE__);
        return nullptr;
    }
    m_ClothMeshes.push_back(mesh);
    return mesh;
}

// The mesh is looked up by address before its members are read, so a mesh that is not in the list
// is ignored without an error. The reference count is raised by NxCloth's constructor and lowered
// by its destructor, so the cloths using a mesh have to be released before it.
void NxPhysicsSDK::releaseClothMesh(NxClothMesh& mesh)
{
    auto it = std::find(m_ClothMeshes.begin(), m_ClothMeshes.end(), &mesh);
    if (it == m_ClothMeshes.end())
        return;
    if (mesh.m_References != 0)
    {
        ReportError(NXE_INVALID_OPERATION, "NxPhysicsSDK::releaseClothMesh: the mesh is still used by a cloth",
                    __FILE__, __LINE__);
        return;
    }
    m_ClothMeshes.erase(it);
    delete &mesh;
}

// Deletes the meshes without looking at their reference counts. NxCloth's destructor still writes
// to its mesh's count, so the cloths must be gone before this runs.
void NxPhysicsSDK::ReleaseClothMeshes()
{
    for (NxClothMesh* mesh : m_ClothMeshes)
        delete mesh;
    m_ClothMeshes.clear();
}

// Tests the description on its own, without a scene. NxScene::createCloth refuses a cloth that
// fails here, so later code may rely on these ranges, on a mesh being present and on receive
// buffers that can hold the untorn cloth.
bool NxClothDesc::isValid() const
{
    if (clothMesh == nullptr || !globalPose.IsFinite() || !externalAcceleration.IsFinite() ||
        !windAcceleration.IsFinite())
        return false;
    // The lower bound of 1e-30 stands for "more than zero": density feeds the particle masses, and
    // Bullet divides by the stretching stiffness in its link constants. The sleep velocity need
    // only be finite, since a negative one selects the scene's default threshold in StepCloths.
    if (!Within(thickness, 0.0f, FLT_MAX) || !Within(selfCollisionThickness, 0.0f, FLT_MAX) ||
        !Within(density, 1e-30f, FLT_MAX) || !Within(bendingStiffness, 0.0f, 1.0f) ||
        !Within(stretchingStiffness, 1e-30f, 1.0f) || !Within(dampingCoefficient, 0.0f, 1.0f) ||
        !Within(friction, 0.0f, 1.0f) || !Within(pressure, 0.0f, FLT_MAX) || !Within(tearFactor, 1.0f, FLT_MAX) ||
        !Within(collisionResponseCoefficient, 0.0f, FLT_MAX) || !Within(attachmentResponseCoefficient, 0.0f, 1.0f) ||
        !Within(attachmentTearFactor, 1.0f, FLT_MAX) || !Within(wakeUpCounter, 0.0f, FLT_MAX) ||
        !Finite(sleepLinearVelocity) || solverIterations == 0)
        return false;
    // A receive buffer is only checked when its pointer is set. It must then have room for the
    // mesh as cooked; room beyond that is what lets a tearable cloth add particles.
    const uint32_t points = (uint32_t)clothMesh->getPoints().size();
    const uint32_t indices = (uint32_t)clothMesh->getTriangles().size();
    if (meshData.verticesPosBegin != nullptr &&
        (meshData.maxVertices < points || meshData.verticesPosByteStride < 12))
        return false;
    if (meshData.verticesNormalBegin != nullptr &&
        (meshData.maxVertices < points || meshData.verticesNormalByteStride < 12))
        return false;
    // The index stride is counted per index, not per triangle, so 2 or 4 bytes is the least that
    // avoids overlapping writes.
    const uint32_t indexSize = (meshData.flags & NX_MDF_16_BIT_INDICES) != 0 ? 2u : 4u;
    if (meshData.indicesBegin != nullptr && (meshData.maxIndices < indices || meshData.indicesByteStride < indexSize))
        return false;
    // No minimum count is asked for parent indices. WriteClothResults cuts the list to
    // maxParentIndices, and StepCloths also uses that number as a limit on tearing.
    if (meshData.parentIndicesBegin != nullptr && meshData.parentIndicesByteStride < indexSize)
        return false;
    return true;
}

// The simulation state behind one NxCloth. In a fake scene body stays null, so methods test it
// before touching particles. The rest and parents arrays run parallel to the body's nodes and must
// grow whenever a node is appended, or the indices shared between them stop matching.
struct NxClothInternals
{
    std::unique_ptr<btSoftBody> body;
    // Rest positions of every particle (torn ones take their parent's); link rest lengths come
    // from them.
    std::vector<btVector3> rest;
    // For a particle of the cooked mesh this is its own index. For a torn one it is the particle
    // it split from, which may itself be a torn one.
    std::vector<uint32_t> parents;
    // The point count of the cooked mesh, used as the particle count when there is no body.
    uint32_t meshPoints = 0;
    // Belongs to the body, which creates it through appendMaterial. The pointer also marks bending
    // links: code that looks at stretch compares a link's material with it to skip them.
    btSoftBody::Material* bending = nullptr;
    // Bending links exist only while bending is on; settings reach Bullet when they changed.
    bool bendingLinks = false;
    // Starts true so that the first active step passes the description to Bullet.
    bool settingsDirty = true;
    // Seconds of slow movement left before the cloth sleeps. Zero or less means asleep, and
    // StepCloths then leaves the cloth out.
    float wakeCounter = 0.39999998f;
    // Put to sleep on request (not by running down): moving constraints do not wake it.
    bool sleepRequested = false;
    // Set by StepCloths when the receive buffers need refreshing and cleared by WriteClothResults
    // once it has done so.
    bool stepped = false;
    // One particle held by one shape. The particle is kept as an index because tearing can move
    // the node array. The shape is not owned and its pose is read in each active step, so it must
    // outlive the attachment or be detached first. While attached, the particle's inverse mass in
    // the body is zero, and inverseMass holds the value to put back.
    struct Attachment
    {
        const NxShape* shape;
        int node;
        btVector3 local;
        uint32_t flags;
        float inverseMass;
    };
    std::vector<Attachment> attachments;
    // The normals written to the receive buffers: each face counts on the side that agrees with
    // the particle's last normal, so a mesh drawn from both sides (every triangle twice, once per
    // winding) does not cancel its own normals out.
    std::vector<btVector3> normals;
    // Skinned-cloth constraints, one entry per particle when set.
    std::vector<NxVec3> constrainPositions;
    // Optional: without a normal for each particle handled, KeepWithinConstraints leaves out the
    // bias and the collision spheres and applies the distance limit alone.
    std::vector<NxVec3> constrainNormals;
    std::vector<NxClothConstrainCoefficients> coefficients;

    // The pointer must point into the body's present node array. One taken before a node was
    // appended may no longer do so.
    int NodeIndex(const btSoftBody::Node* node) const { return (int)(node - &body->m_nodes[0]); }
};

// The Bullet world a scene's cloths share. Member order matters: the world is built from the
// addresses of the members above it, and is destroyed before them. Cloths must have removed their
// soft bodies before this object goes, which ReleaseCloths sees to.
struct NxClothWorld
{
    btSoftBodyRigidBodyCollisionConfiguration configuration;
    btCollisionDispatcher dispatcher{&configuration};
    btDbvtBroadphase broadphase;
    btSequentialImpulseConstraintSolver solver;
    btSoftRigidDynamicsWorld world{&dispatcher, &broadphase, &solver, &configuration};
    std::vector<std::unique_ptr<btCollisionObject>> mirrors;
    // Kept for comparing addresses with the next step's set; these pointers are not followed.
    std::vector<const btCollisionShape*> mirroredGeometry;

    NxClothWorld()
    {
        // World gravity is zero because StepCloths adds gravity to each cloth itself, depending on
        // that cloth's flag. Setting it here as well would apply it twice.
        world.setGravity(btVector3(0, 0, 0));
        btSoftBodyWorldInfo& info = world.getWorldInfo();
        info.m_gravity.setValue(0, 0, 0);
        info.air_density = 0;
        info.water_density = 0;
        info.m_broadphase = &broadphase;
        info.m_dispatcher = &dispatcher;
        info.m_sparsesdf.Initialize();
    }
    // The mirrors are declared after the world and so are freed before it. Taking them out here
    // keeps the world's own destructor from walking over freed objects.
    ~NxClothWorld()
    {
        for (auto& mirror : mirrors)
            world.removeCollisionObject(mirror.get());
    }
};

namespace
{
// Throws away the links and derives them again from the faces, so it must run after faces are
// added or re-pointed. For a quad with faces (0,1,2) and (0,2,3) it makes five edge links, and
// with bending on a sixth between 1 and 3, the corners opposite the shared edge 0-2. Rest lengths
// come from in.rest, so rebuilding a stretched cloth does not make the stretch permanent.
void BuildLinks(NxClothInternals& in, bool bending)
{
    in.bendingLinks = bending;
    btSoftBody& body = *in.body;
    body.m_links.resize(0);
    // Pairs are stored with the smaller index first, so an edge shared by two faces, which they
    // usually run in opposite directions, gives one link and not two.
    std::set<std::pair<int, int>> edges;
    // Edge -> the vertices opposite it, for the bending links across each shared edge.
    std::map<std::pair<int, int>, std::vector<int>> opposite;
    for (int f = 0; f < body.m_faces.size(); ++f)
    {
        const btSoftBody::Face& face = body.m_faces[f];
        int n[3];
        for (int k = 0; k < 3; ++k)
            n[k] = in.NodeIndex(face.m_n[k]);
        for (int k = 0; k < 3; ++k)
        {
            const int a = std::min(n[k], n[(k + 1) % 3]);
            const int b = std::max(n[k], n[(k + 1) % 3]);
            if (a == b)
                continue;
            edges.insert({a, b});
            opposite[{a, b}].push_back(n[(k + 2) % 3]);
        }
    }
    for (const auto& edge : edges)
        body.appendLink(edge.first, edge.second, body.m_materials[0], false);
    // Two faces over the same three points, one per winding, have the same opposite corner, and a
    // != b drops that pair. Pairs that are already edges are dropped too, as a second link would
    // hold them twice.
    std::set<std::pair<int, int>> bends;
    for (const auto& entry : opposite)
        for (size_t i = 0; i < entry.second.size(); ++i)
            for (size_t j = i + 1; j < entry.second.size(); ++j)
            {
                const int a = std::min(entry.second[i], entry.second[j]);
                const int b = std::max(entry.second[i], entry.second[j]);
                if (bending && a != b && edges.count({a, b}) == 0 && bends.insert({a, b}).second)
                    body.appendLink(a, b, in.bending, false);
            }
    for (int l = 0; l < body.m_links.size(); ++l)
    {
        btSoftBody::Link& link = body.m_links[l];
        // appendLink has just set the length from the current positions, so both the length and
        // the square that Bullet's solver compares with are replaced here.
        link.m_rl = (in.rest[in.NodeIndex(link.m_n[0])] - in.rest[in.NodeIndex(link.m_n[1])]).length();
        link.m_c1 = link.m_rl * link.m_rl;
    }
    // Bullet folds the ends' inverse masses and the material's stiffness into each link. This call
    // is therefore needed again wherever either of them changes, as in attaching, detaching and
    // ApplySettings.
    body.updateLinkConstants();
    // Rest lengths are ours: Bullet would take them from the current (stretched) positions.
    body.m_bUpdateRtCst = false;
}

// Gives each corner a third of its triangle's area times the density. A right triangle with legs 1
// and 2 has area 1; at density 0.3 it weighs 0.3, so each corner gets 0.1, added to what its other
// triangles give.
void PointMasses(const NxClothMesh& mesh, float density, std::vector<btScalar>& masses)
{
    const std::vector<NxVec3>& p = mesh.getPoints();
    const std::vector<uint32_t>& t = mesh.getTriangles();
    masses.assign(p.size(), 0.0f);
    for (size_t i = 0; i + 2 < t.size(); i += 3)
    {
        const btVector3 a = Bt(p[t[i]]), b = Bt(p[t[i + 1]]), c = Bt(p[t[i + 2]]);
        const btScalar third = 0.5f * (b - a).cross(c - a).length() * density / 3.0f;
        masses[t[i]] += third;
        masses[t[i + 1]] += third;
        masses[t[i + 2]] += third;
    }
    // Points on no triangle of any area still move: they weigh as much as an average point.
    double total = 0.0;
    size_t weighed = 0;
    for (btScalar m : masses)
        if (m > 0.0f)
        {
            total += m;
            ++weighed;
        }
    // A mass of zero would make Bullet treat the particle as fixed in space, so points without
    // weight get the average. When no point has any weight the density itself is used, which
    // isValid keeps above zero.
    const btScalar fallback = weighed != 0 ? (btScalar)(total / (double)weighed) : density;
    // The test is written as a negation so that a NaN mass is replaced as well.
    for (btScalar& m : masses)
        if (!(m > 0.0f))
            m = fallback;
}
} // namespace

// Copies the description, so later setters change the cloth's own copy, and holds a reference on
// the mesh until the destructor. The receive buffer pointers are copied as they are, so those
// buffers must stay valid for as long as the cloth writes to them. Rest positions are stored in
// world space, with the starting pose already applied.
NxCloth::NxCloth(NxScene& scene, const NxClothDesc& desc)
    : userData(desc.userData), m_Scene(&scene), m_Desc(desc), m_Internals(new NxClothInternals)
{
    ++m_Desc.clothMesh->m_References;
    NxClothInternals& in = *m_Internals;
    const std::vector<NxVec3>& points = m_Desc.clothMesh->getPoints();
    in.meshPoints = (uint32_t)points.size();
    in.wakeCounter = desc.wakeUpCounter;
    const btTransform pose = BtPose(desc.globalPose);
    in.rest.resize(points.size());
    for (size_t i = 0; i < points.size(); ++i)
        in.rest[i] = pose * Bt(points[i]);
    in.parents.resize(points.size());
    for (uint32_t i = 0; i < in.meshPoints; ++i)
        in.parents[i] = i;
    // The receive buffer's normals on arrival (the mesh's own) give the sides faces count on.
    in.normals.assign(points.size(), btVector3(0, 0, 0));
    if (desc.meshData.verticesNormalBegin != nullptr)
        for (size_t i = 0; i < points.size(); ++i)
        {
            float n[3];
            std::memcpy(n, static_cast<const uint8_t*>(desc.meshData.verticesNormalBegin) +
                               i * desc.meshData.verticesNormalByteStride,
                        sizeof(n));
            // A normal that is not finite stays zero, which OrientNormals reads as "no side known
            // yet".
            if (std::isfinite(n[0]) && std::isfinite(n[1]) && std::isfinite(n[2]))
                in.normals[i] = btVector3(n[0], n[1], n[2]);
        }
    // A fake scene has no cloth world. The cloth then keeps its description and rest positions,
    // and methods that need particles find no body.
    if (scene.IsFake())
        return;
    std::vector<btScalar> masses;
    PointMasses(*m_Desc.clothMesh, desc.density, masses);
    btSoftBodyWorldInfo* info = &scene.m_ClothWorld->world.getWorldInfo();
    // Nodes are created in the order of the mesh points, so node i is mesh point i and the cooked
    // indices can be used directly for the faces.
    in.body.reset(new btSoftBody(info, (int)points.size(), in.rest.data(), masses.data()));
    btSoftBody& body = *in.body;
    in.bending = body.appendMaterial();
    const std::vector<uint32_t>& t = m_Desc.clothMesh->getTriangles();
    // A face that uses a point twice has no area and no normal, so it is left out. The index
    // buffer written later can therefore hold fewer triangles than the cooked mesh.
    for (size_t i = 0; i + 2 < t.size(); i += 3)
        if (t[i] != t[i + 1] && t[i + 1] != t[i + 2] && t[i] != t[i + 2])
            body.appendFace((int)t[i], (int)t[i + 1], (int)t[i + 2], body.m_materials[0]);
    body.updateNormals();
    body.updateArea();
    body.updateBounds();
    // Comes after the faces and the bending material, since links are derived from the first and
    // may use the second. It also tells Bullet not to refresh its rest constants, which is why the
    // area is updated explicitly above.
    BuildLinks(in, (m_Desc.flags & NX_CLF_BENDING) != 0);
    body.setUserPointer(this);
    scene.m_ClothWorld->world.addSoftBody(&body);
}

// The body has to leave the world before m_Internals frees it, or the world would keep a pointer
// to a freed soft body.
NxCloth::~NxCloth()
{
    --m_Desc.clothMesh->m_References;
    if (m_Internals->body && m_Scene->m_ClothWorld != nullptr)
        m_Scene->m_ClothWorld->world.removeSoftBody(m_Internals->body.get());
    delete m_Internals;
}

// Calls are logged in fake scenes only; in a real scene this does nothing.
void NxCloth::Record(const std::string& call)
{
    if (m_Scene->IsFake())
        m_CallLog.push_back(call);
}

// Most flag changes wait for the next active step through settingsDirty. Bending is handled at
// once, because turning it on or off adds or removes links and not just a stiffness.
void NxCloth::setFlags(uint32_t flags)
{
    // Tearability is fixed at creation.
    const bool wasStatic = (m_Desc.flags & NX_CLF_STATIC) != 0;
    m_Desc.flags = (flags & ~NX_CLF_TEARABLE) | (m_Desc.flags & NX_CLF_TEARABLE);
    m_Internals->settingsDirty = true;
    if (m_Internals->body && ((m_Desc.flags & NX_CLF_BENDING) != 0) != m_Internals->bendingLinks)
        BuildLinks(*m_Internals, (m_Desc.flags & NX_CLF_BENDING) != 0);
    // Clearing the static flag starts the particles from rest, so speeds left from before the
    // cloth was made static do not come back.
    if (wasStatic && (flags & NX_CLF_STATIC) == 0 && m_Internals->body)
        for (int i = 0; i < m_Internals->body->m_nodes.size(); ++i)
            m_Internals->body->m_nodes[i].m_v.setZero();
    char text[48];
    // Logs the flags as stored, so a caller that tried to change the tearable bit sees the bit the
    // cloth really has.
    snprintf(text, sizeof(text), "setFlags 0x%x", m_Desc.flags);
    Record(text);
}

// Generates a setter that refuses a value outside its range with an error and keeps the old one.
// An accepted value goes into the description; settingsDirty has ApplySettings pass it to Bullet
// in the next active step. Setting a value does not wake a sleeping cloth.
#define KAVRA_CLOTH_SETTER(Name, field, lo, hi)                                                                      \
    void NxCloth::Name(float value)                                                                                \
    {                                                                                                              \
        if (!Within(value, lo, hi))                                                                                \
        {                                                                                                          \
            m_Scene->ReportError(NXE_INVALID_PARAMETER, "NxCloth::" #Name ": value out of range");                 \
            return;                                                                                                \
        }                                                                                                          \
        m_Desc.field = value;                                                                                      \
        m_Internals->settingsDirty = true;                                                                         \
        char text[64];                                                                                             \
        snprintf(text, sizeof(text), #Name " %g", (double)value);                                                  \
        Record(text);                                                                                              \
    }
// These ranges repeat the ones in NxClothDesc::isValid. Change both together, or a value refused
// at creation could be set afterwards, or the other way round.
KAVRA_CLOTH_SETTER(setBendingStiffness, bendingStiffness, 0.0f, 1.0f)
KAVRA_CLOTH_SETTER(setStretchingStiffness, stretchingStiffness, 1e-30f, 1.0f)
KAVRA_CLOTH_SETTER(setDampingCoefficient, dampingCoefficient, 0.0f, 1.0f)
KAVRA_CLOTH_SETTER(setThickness, thickness, 0.0f, FLT_MAX)
KAVRA_CLOTH_SETTER(setSelfCollisionThickness, selfCollisionThickness, 0.0f, FLT_MAX)
KAVRA_CLOTH_SETTER(setFriction, friction, 0.0f, 1.0f)
KAVRA_CLOTH_SETTER(setPressure, pressure, 0.0f, FLT_MAX)
KAVRA_CLOTH_SETTER(setTearFactor, tearFactor, 1.0f, FLT_MAX)
KAVRA_CLOTH_SETTER(setCollisionResponseCoefficient, collisionResponseCoefficient, 0.0f, FLT_MAX)
KAVRA_CLOTH_SETTER(setAttachmentTearFactor, attachmentTearFactor, 1.0f, FLT_MAX)
KAVRA_CLOTH_SETTER(setAttachmentResponseCoefficient, attachmentResponseCoefficient, 0.0f, 1.0f)
#undef KAVRA_CLOTH_SETTER

void NxCloth::setExternalAcceleration(const NxVec3& acceleration)
{
    if (!acceleration.IsFinite())
    {
        m_Scene->ReportError(NXE_INVALID_PARAMETER, "NxCloth::setExternalAcceleration: value is not finite");
        return;
    }
    // StepCloths reads this from the description in each active step, so settingsDirty is not
    // needed. A sleeping cloth is not woken by it.
    m_Desc.externalAcceleration = acceleration;
    char text[96];
    snprintf(text, sizeof(text), "setExternalAcceleration %.8g %.8g %.8g", (double)acceleration.x,
             (double)acceleration.y, (double)acceleration.z);
    Record(text);
}

bool NxCloth::isSleeping() const
{
    return m_Internals->wakeCounter <= 0.0f;
}

// Sets sleepRequested, which keeps setConstrainPositions from waking the cloth when its
// constraints move; wakeUp clears it again. Velocities are cleared so that the cloth does not
// resume its old motion on waking.
void NxCloth::putToSleep()
{
    m_Internals->wakeCounter = 0.0f;
    m_Internals->sleepRequested = true;
    if (m_Internals->body)
        for (int i = 0; i < m_Internals->body->m_nodes.size(); ++i)
            m_Internals->body->m_nodes[i].m_v.setZero();
    Record("putToSleep");
}

// A counter that is zero, negative or not finite falls back to the default, so this call cannot
// leave the cloth asleep.
void NxCloth::wakeUp(float wakeCounter)
{
    m_Internals->wakeCounter = Finite(wakeCounter) && wakeCounter > 0.0f ? wakeCounter : 0.39999998f;
    m_Internals->sleepRequested = false;
    Record("wakeUp");
}

// Acts on particles within the radius, with a weight that falls from 1 at the centre to 0 at the
// edge. With radius 2, a particle at distance 1 has d2 = 1 and r2 = 4, so its weight is 0.75. A
// radius of zero reaches only particles exactly at the position, at full weight.
void NxCloth::addDirectedForceAtPos(const NxVec3& position, const NxVec3& force, float radius, int mode)
{
    if (!position.IsFinite() || !force.IsFinite() || !Finite(radius) || radius < 0.0f)
    {
        m_Scene->ReportError(NXE_INVALID_PARAMETER, "NxCloth::addDirectedForceAtPos: invalid value");
        return;
    }
    Record("addDirectedForceAtPos");
    if (!m_Internals->body)
        return;
    const btVector3 centre = Bt(position), f = Bt(force);
    const float r2 = radius * radius;
    for (int i = 0; i < m_Internals->body->m_nodes.size(); ++i)
    {
        btSoftBody::Node& node = m_Internals->body->m_nodes[i];
        // Fixed particles, attached ones among them, are not pushed. The check also keeps the
        // acceleration case below from dividing by zero.
        if (node.m_im <= 0.0f)
            continue;
        const float d2 = (node.m_x - centre).length2();
        if (d2 > r2)
            continue;
        // Quadratic fall-off towards the edge of the radius.
        const float w = r2 > 0.0f ? 1.0f - d2 / r2 : 1.0f;
        // Impulses and velocity changes alter the velocity at once. Accelerations and plain forces
        // collect in m_f, which Bullet applies over the next step and then clears; since it
        // multiplies m_f by the inverse mass, an acceleration is first multiplied by the mass.
        switch (mode)
        {
            case NX_IMPULSE:
            case NX_SMOOTH_IMPULSE: node.m_v += f * (w * node.m_im); break;
            case NX_VELOCITY_CHANGE:
            case NX_SMOOTH_VELOCITY_CHANGE: node.m_v += f * w; break;
            case NX_ACCELERATION: node.m_f += f * (w / node.m_im); break;
            default: node.m_f += f * w; break;
        }
    }
}

// Attaches the particles the shape overlaps at this moment; ones that touch it later are not
// added. Each is fixed by setting its inverse mass to zero, and StepCloths then carries it along
// with the shape.
void NxCloth::attachToShape(const NxShape* shape, uint32_t attachmentFlags)
{
    if (shape == nullptr)
        return;
    Record("attachToShape");
    // Attaching again to the same shape first gives its particles their inverse masses back.
    // Otherwise the zeros set below would be saved as the values to restore, and those particles
    // would stay fixed after a detach.
    detachFromShape(shape);
    NxClothInternals& in = *m_Internals;
    const btTransform pose = BtPose(shape->getGlobalPose());
    const btTransform inverse = pose.inverse();
    std::vector<NxVec3> positions;
    getPositions(positions);
    // The overlap radius is the cloth's thickness but at least 1e-4, so a cloth of zero thickness
    // can still find particles lying on the surface.
    for (size_t i = 0; i < positions.size(); ++i)
        if (shape->checkOverlapSphere(positions[i], std::max(m_Desc.thickness, 1e-4f)))
        {
            const float inverseMass = in.body ? in.body->m_nodes[(int)i].m_im : 0.0f;
            // The position is stored in the shape's own frame, so multiplying it by the shape's
            // later pose gives the point the particle must follow.
            in.attachments.push_back({shape, (int)i, inverse * Bt(positions[i]), attachmentFlags, inverseMass});
            if (in.body)
                in.body->m_nodes[(int)i].m_im = 0.0f;
        }
    if (in.body)
        in.body->updateLinkConstants();
}

void NxCloth::detachFromShape(const NxShape* shape)
{
    NxClothInternals& in = *m_Internals;
    bool changed = false;
    // The index advances only when nothing was erased, since erasing moves the next entry into the
    // current place.
    for (size_t i = 0; i < in.attachments.size();)
        if (in.attachments[i].shape == shape)
        {
            if (in.body)
                in.body->m_nodes[in.attachments[i].node].m_im = in.attachments[i].inverseMass;
            in.attachments.erase(in.attachments.begin() + (long)i);
            changed = true;
        }
        else
            ++i;
    // Link constants contain the inverse masses just restored, so they are computed again, once
    // after the whole loop.
    if (changed && in.body)
        in.body->updateLinkConstants();
}

// The count grows when the cloth tears. The strided setters read this many records, so the
// caller's buffers must be sized from the current value and not from the cooked mesh.
uint32_t NxCloth::getNumberOfParticles() const
{
    return m_Internals->body ? (uint32_t)m_Internals->body->m_nodes.size() : m_Internals->meshPoints;
}

void NxCloth::getPositions(std::vector<NxVec3>& positions) const
{
    const NxClothInternals& in = *m_Internals;
    positions.clear();
    if (in.body)
        for (int i = 0; i < in.body->m_nodes.size(); ++i)
            positions.push_back(Nx(in.body->m_nodes[i].m_x));
    else
        for (const btVector3& p : in.rest)
            positions.push_back(Nx(p));
}

namespace
{
// Copies count records of raw bytes, so T must be trivially copyable. The callers have already
// checked that the buffer is not null and that the stride covers one record.
template<class T>
void ReadStrided(std::vector<T>& out, const void* buffer, uint32_t byteStride, uint32_t count)
{
    out.resize(count);
    const uint8_t* at = static_cast<const uint8_t*>(buffer);
    for (uint32_t i = 0; i < count; ++i)
        std::memcpy(&out[i], at + (size_t)i * byteStride, sizeof(T));
}

bool FiniteVec(const NxVec3& v)
{
    return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z);
}

// Each constrained particle back inside its sphere and out of its collision sphere; the velocity
// that carried it out is taken away.
void KeepWithinConstraints(NxClothInternals& in)
{
    // Without both positions and coefficients there is nothing to hold the particles to. Normals
    // may be missing.
    if (!in.body || in.constrainPositions.empty() || in.coefficients.empty())
        return;
    btSoftBody& body = *in.body;
    // Tearing can add particles after these buffers were set. The shortest array decides, so the
    // new particles stay unconstrained until the caller sends longer buffers.
    const size_t n = std::min({(size_t)body.m_nodes.size(), in.constrainPositions.size(), in.coefficients.size()});
    const bool normals = in.constrainNormals.size() >= n;
    for (size_t i = 0; i < n; ++i)
    {
        btSoftBody::Node& node = body.m_nodes[(int)i];
        const NxClothConstrainCoefficients& c = in.coefficients[i];
        const btVector3 anchor = Bt(in.constrainPositions[i]);
        const btVector3 normal = normals ? Bt(in.constrainNormals[i]) : btVector3(0, 0, 0);
        // A negative distance counts as zero, which pins the particle to the centre of its sphere.
        const float maxDistance = std::max(c.maxDistance, 0.0f);
        // The bias shifts the sphere along the normal in units of its radius. With maxDistance 0.5
        // and bias -1 the centre lies 0.5 behind the anchor, so the sphere just touches the anchor
        // and the particle can only move to the back of it.
        const btVector3 centre = anchor + normal * (c.maxDistanceBias * maxDistance);
        btVector3 offset = node.m_x - centre;
        const float length = offset.length();
        if (length > maxDistance)
        {
            const btVector3 direction = length > 0.0f ? offset / length : btVector3(0, 0, 0);
            node.m_x = centre + direction * maxDistance;
            // Only the outward part of the velocity is removed, so the particle can still slide
            // along the sphere or move back in.
            const float outward = node.m_v.dot(direction);
            if (outward > 0.0f)
                node.m_v -= direction * outward;
        }
        if (normals && c.collisionSphereRadius > 0.0f)
        {
            // The collision sphere lies behind the anchor, with its nearest point
            // collisionSphereDistance away. Radius 10 and distance 0.2 put the centre 10.2 behind
            // the anchor and the surface 0.2 behind it. This runs after the distance limit, so
            // where the two disagree the collision sphere decides.
            const btVector3 sphere = anchor - normal * (c.collisionSphereRadius + c.collisionSphereDistance);
            offset = node.m_x - sphere;
            const float d = offset.length();
            // At exactly the centre there is no direction to push in, so that particle is left
            // where it is.
            if (d < c.collisionSphereRadius && d > 0.0f)
            {
                const btVector3 direction = offset / d;
                node.m_x = sphere + direction * c.collisionSphereRadius;
                const float inward = node.m_v.dot(direction);
                if (inward < 0.0f)
                    node.m_v -= direction * inward;
            }
        }
    }
}
} // namespace

void NxCloth::setPositions(const void* buffer, uint32_t byteStride)
{
    if (buffer == nullptr || byteStride < 12)
    {
        m_Scene->ReportError(NXE_INVALID_PARAMETER, "NxCloth::setPositions: invalid buffer");
        return;
    }
    Record("setPositions");
    NxClothInternals& in = *m_Internals;
    std::vector<NxVec3> positions;
    // The positions are copied and checked before a particle changes, so one bad value refuses the
    // whole call and leaves the cloth as it was.
    ReadStrided(positions, buffer, byteStride, getNumberOfParticles());
    for (const NxVec3& p : positions)
        if (!FiniteVec(p))
        {
            m_Scene->ReportError(NXE_INVALID_PARAMETER, "NxCloth::setPositions: value is not finite");
            return;
        }
    if (!in.body)
        return;
    for (size_t i = 0; i < positions.size(); ++i)
    {
        btSoftBody::Node& node = in.body->m_nodes[(int)i];
        // Position and previous position are set together, making this a jump and not a movement:
        // no travel is left between them to be taken for speed or swept against triangles.
        node.m_x = node.m_q = Bt(positions[i]);
        node.m_v.setZero();
        node.m_f.setZero();
    }
    in.body->updateNormals();
    in.body->updateBounds();
}

// Replaces the anchor positions used by KeepWithinConstraints and compares them with the old ones
// to decide about waking. A position that is not finite becomes the origin instead of refusing the
// call.
void NxCloth::setConstrainPositions(const void* buffer, uint32_t byteStride)
{
    if (buffer == nullptr || byteStride < 12)
    {
        m_Scene->ReportError(NXE_INVALID_PARAMETER, "NxCloth::setConstrainPositions: invalid buffer");
        return;
    }
    Record("setConstrainPositions");
    NxClothInternals& in = *m_Internals;
    std::vector<NxVec3> previous;
    previous.swap(in.constrainPositions);
    ReadStrided(in.constrainPositions, buffer, byteStride, getNumberOfParticles());
    // A different count already means moved. It also keeps the comparison in the loop from reading
    // past the end of the previous array, because that part runs only while moved is false.
    bool moved = previous.size() != in.constrainPositions.size();
    for (size_t i = 0; i < in.constrainPositions.size(); ++i)
    {
        NxVec3& p = in.constrainPositions[i];
        if (!FiniteVec(p))
            p = NxVec3(0.0f, 0.0f, 0.0f);
        if (!moved && (p.x != previous[i].x || p.y != previous[i].y || p.z != previous[i].z))
            moved = true;
    }
    // A cloth that ran down to sleep follows its constraints again once they move.
    if (moved && !in.sleepRequested && in.wakeCounter <= 0.0f)
        in.wakeCounter = 0.39999998f;
}

// New normals alone do not wake a sleeping cloth; only moved positions do.
void NxCloth::setConstrainNormals(const void* buffer, uint32_t byteStride)
{
    if (buffer == nullptr || byteStride < 12)
    {
        m_Scene->ReportError(NXE_INVALID_PARAMETER, "NxCloth::setConstrainNormals: invalid buffer");
        return;
    }
    Record("setConstrainNormals");
    ReadStrided(m_Internals->constrainNormals, buffer, byteStride, getNumberOfParticles());
    for (NxVec3& n : m_Internals->constrainNormals)
        if (!FiniteVec(n))
            n = NxVec3(0.0f, 0.0f, 0.0f);
}

// Values that are not finite become zero one by one, and the rest of the record is kept. A zero
// maxDistance holds the particle at its anchor.
void NxCloth::setConstrainCoefficients(const NxClothConstrainCoefficients* coefficients, uint32_t byteStride)
{
    if (coefficients == nullptr || byteStride < sizeof(NxClothConstrainCoefficients))
    {
        m_Scene->ReportError(NXE_INVALID_PARAMETER, "NxCloth::setConstrainCoefficients: invalid buffer");
        return;
    }
    Record("setConstrainCoefficients");
    ReadStrided(m_Internals->coefficients, coefficients, byteStride, getNumberOfParticles());
    for (NxClothConstrainCoefficients& c : m_Internals->coefficients)
    {
        auto finite = [](float& v) {
            if (!std::isfinite(v))
                v = 0.0f;
        };
        finite(c.maxDistance);
        finite(c.maxDistanceBias);
        finite(c.collisionSphereRadius);
        finite(c.collisionSphereDistance);
    }
}

const std::vector<NxClothConstrainCoefficients>& NxCloth::getConstrainCoefficients() const
{
    return m_Internals->coefficients;
}

const std::vector<NxVec3>& NxCloth::getConstrainPositions() const
{
    return m_Internals->constrainPositions;
}

// ---- Scenes ----

NxCloth* NxScene::createCloth(const NxClothDesc& desc)
{
    if (!desc.isValid())
    {
        ReportError(NXE_INVALID_PARAMETER, "NxScene::createCloth: cloth description is invalid");
        return nullptr;
    }
    // The cloth world is made with the first cloth of a real scene. It must exist before the
    // NxCloth constructor runs, which takes the world info from it and adds its body to it.
    if (!m_Fake && m_ClothWorld == nullptr)
        m_ClothWorld = new NxClothWorld;
    NxCloth* cloth = new NxCloth(*this, desc);
    m_Cloths.push_back(cloth);
    Record("createCloth");
    return cloth;
}

void NxScene::releaseCloth(NxCloth& cloth)
{
    // Searched by address before use, so a cloth that is not in this scene's list is ignored.
    auto it = std::find(m_Cloths.begin(), m_Cloths.end(), &cloth);
    if (it == m_Cloths.end())
        return;
    m_Cloths.erase(it);
    Record("releaseCloth");
    delete &cloth;
}

// Cloths go first because their destructors remove their bodies from the cloth world; only then
// may the world be deleted. The pointer is cleared so that a cloth created later gets a new world.
void NxScene::ReleaseCloths()
{
    while (!m_Cloths.empty())
        releaseCloth(*m_Cloths.back());
    delete m_ClothWorld;
    m_ClothWorld = nullptr;
}

namespace
{
// Splits particle v of an overstretched link towards `other`: the faces round v on other's side
// take a new particle. False when v's faces all lie on one side or there is no room.
bool SplitParticle(NxCloth& cloth, NxClothInternals& in, int v, int other, uint32_t capacity)
{
    btSoftBody& body = *in.body;
    // With no room for another particle the tear is refused, and the overstretched link simply
    // stays.
    if ((uint32_t)body.m_nodes.size() >= capacity)
        return false;
    // The split runs along the plane through v at right angles to the link. Faces whose centre
    // lies on the far side of it, towards other, go to the new particle, and the rest stay with v.
    const btVector3 origin = body.m_nodes[v].m_x;
    const btVector3 direction = body.m_nodes[other].m_x - origin;
    std::vector<int> moving;
    int staying = 0;
    for (int f = 0; f < body.m_faces.size(); ++f)
    {
        const btSoftBody::Face& face = body.m_faces[f];
        int corner = -1;
        for (int k = 0; k < 3; ++k)
            if (in.NodeIndex(face.m_n[k]) == v)
                corner = k;
        if (corner < 0)
            continue;
        const btVector3 centre = (face.m_n[0]->m_x + face.m_n[1]->m_x + face.m_n[2]->m_x) / 3.0f;
        if ((centre - origin).dot(direction) > 0.0f)
            moving.push_back(f);
        else
            ++staying;
    }
    // Both sides need at least one face. Otherwise one of the two particles would be left without
    // any, and nothing would have come apart.
    if (moving.empty() || staying == 0)
        return false;
    // Taken by value, because appendNode may move the array and leave a reference to the old node
    // dangling.
    const btSoftBody::Node copy = body.m_nodes[v];
    const btScalar mass = copy.m_im > 0.0f ? 1.0f / copy.m_im : 0.0f;
    // May move the node array; Bullet re-points faces and links itself.
    body.appendNode(copy.m_x, mass);
    const int added = body.m_nodes.size() - 1;
    // The fields are copied one by one so that the new node keeps the tree leaf appendNode gave
    // it. Both particles end up with the full inverse mass of the original.
    btSoftBody::Node& node = body.m_nodes[added];
    node.m_v = copy.m_v;
    node.m_q = copy.m_q;
    node.m_n = copy.m_n;
    node.m_im = copy.m_im;
    node.m_material = copy.m_material;
    // Only the faces are re-pointed here. The links still describe the cloth before the split
    // until Tear calls BuildLinks.
    for (int f : moving)
        for (int k = 0; k < 3; ++k)
            if (in.NodeIndex(body.m_faces[f].m_n[k]) == v)
                body.m_faces[f].m_n[k] = &body.m_nodes[added];
    // These two arrays must keep one entry per node. Sharing the parent's rest position gives the
    // new particle's links the same rest lengths as before.
    in.rest.push_back(in.rest[v]);
    in.parents.push_back((uint32_t)v);
    (void)cloth;
    return true;
}

// Tears at most a few overstretched links a step, as a real cloth rips gradually.
void Tear(NxCloth& cloth, NxClothInternals& in, float factor, uint32_t capacity)
{
    btSoftBody& body = *in.body;
    const int kTearsPerStep = 4;
    int tears = 0;
    for (int l = 0; l < body.m_links.size() && tears < kTearsPerStep; ++l)
    {
        const btSoftBody::Link& link = body.m_links[l];
        // Bending links cross faces and are not edges of the cloth, so they do not tear it. A link
        // without rest length has no stretch ratio to compare.
        if (link.m_material == in.bending || link.m_rl <= 0.0f)
            continue;
        const int a = in.NodeIndex(link.m_n[0]);
        const int b = in.NodeIndex(link.m_n[1]);
        // With a factor of 1.5, a link of rest length 0.2 tears once it is longer than 0.3.
        if ((link.m_n[0]->m_x - link.m_n[1]->m_x).length() <= factor * link.m_rl)
            continue;
        // The split is tried at one end and then, if the faces there cannot be divided, at the
        // other.
        if (SplitParticle(cloth, in, a, b, capacity) || SplitParticle(cloth, in, b, a, capacity))
        {
            ++tears;
            BuildLinks(in, in.bendingLinks);
            // The rebuild has replaced the link array, so the scan starts again; the loop's
            // increment brings l to 0. The limit on tears per step keeps these restarts few.
            l = -1;
        }
    }
    if (tears != 0)
    {
        body.updateNormals();
        body.updateBounds();
        // The face tree was built from the old corners and is discarded. Only vertex-face self
        // collision uses it, so it is built again only for that.
        body.m_fdbvt.clear();
        if ((body.m_cfg.collisions & btSoftBody::fCollision::VF_SS) != 0)
            body.initializeFaceTree();
    }
}

// Passes the description on to Bullet. StepCloths calls it for an active cloth whose settings are
// dirty, so changes made while a cloth is static or asleep wait until it moves again.
void ApplySettings(const NxClothDesc& desc, NxClothInternals& in)
{
    btSoftBody& body = *in.body;
    const uint32_t flags = desc.flags;
    body.m_materials[0]->m_kLST = desc.stretchingStiffness;
    in.bending->m_kLST = (flags & NX_CLF_BENDING) != 0 ? desc.bendingStiffness : 0.0f;
    // Bullet's damping takes the whole velocity away at 1; the kit's coefficient damps gently.
    body.m_cfg.kDP = (flags & NX_CLF_DAMPING) != 0 ? 0.2f * desc.dampingCoefficient : 0.0f;
    body.m_cfg.kDF = desc.friction;
    // Pressure keeps the closed volume at its pressure times the rest volume.
    body.m_cfg.kVC = (flags & NX_CLF_PRESSURE) != 0 ? desc.pressure : 0.0f;
    body.m_cfg.kPR = 0.0f;
    // The limit is applied before the cast, so a huge unsigned count cannot turn into a negative
    // int.
    body.m_cfg.piterations = (int)std::min<uint32_t>(desc.solverIterations, 64);
    int collisions = 0;
    if ((flags & NX_CLF_DISABLE_COLLISION) == 0)
        collisions |= btSoftBody::fCollision::SDF_RS;
    if ((flags & NX_CLF_SELFCOLLISION) != 0)
        collisions |= btSoftBody::fCollision::VF_SS;
    body.m_cfg.collisions = collisions;
    body.setSelfCollision((flags & NX_CLF_SELFCOLLISION) != 0);
    // The margin is at least 1e-3 even for a cloth of zero thickness. The triangle mesh pass uses
    // the same minimum.
    body.getCollisionShape()->setMargin(std::max(desc.thickness, 1e-3f));
    body.updateLinkConstants();
}
} // namespace

namespace
{
// Bullet's soft bodies meet concave shapes through distance fields that only convex shapes have:
// triangle meshes are met here instead. Each triangle (in the mesh's frame) keeps the particle on
// the side its step started from, at least the thickness away: a particle that would cross or come
// closer is put back along the triangle's normal.
struct ClothTriangleContact : btTriangleCallback
{
    // Both points are in the mesh's frame. Each triangle that corrects the particle overwrites
    // end, so triangles reported later test the corrected position, and normal belongs to the last
    // triangle that touched.
    btVector3 start, end;
    btScalar thickness = 0;
    bool touched = false;
    btVector3 normal{0, 0, 0};

    void processTriangle(btVector3* t, int, int) override
    {
        btVector3 n = (t[1] - t[0]).cross(t[2] - t[0]);
        // This length is twice the triangle's area. Triangles with practically none have no usable
        // normal and are skipped, as is a NaN length, which fails the negated test.
        const btScalar area = n.length();
        if (!(area > 1e-12f))
            return;
        n /= area;
        const btScalar fromStart = (start - t[0]).dot(n);
        const btVector3 side = fromStart >= 0 ? n : -n;
        const btScalar startHeight = std::fabs(fromStart);
        const btScalar endHeight = (end - t[0]).dot(side);
        if (endHeight >= thickness)
            return;
        // Where the step meets the plane, or the end point itself when it stays on its side.
        btVector3 at = end;
        // The heights give the point where the path crosses the plane. Starting 0.3 above and
        // ending 0.1 below, the fraction is 0.3 / 0.4 = 0.75 of the way along the step.
        if (endHeight < 0 && startHeight > endHeight)
            at = start + (end - start) * (startHeight / (startHeight - endHeight));
        at -= side * (at - t[0]).dot(side);
        // Inside the triangle, give or take the thickness at its edges.
        for (int k = 0; k < 3; ++k)
        {
            const btVector3 edge = t[(k + 1) % 3] - t[k];
            const btVector3 inward = side.cross(edge);
            const btScalar length = inward.length();
            if (length > 0 && (at - t[k]).dot(inward) / length < -thickness)
                return;
        }
        end = at + side * thickness;
        touched = true;
        normal = side;
    }
};

// Runs after Bullet's step, when m_q holds where a particle started and m_x where it ended. Meshes
// are handled one after another, each starting from the positions the previous one corrected.
void CollideWithTriangleMeshes(btSoftBody& body, const std::vector<NxShape*>& meshes, float thickness, float friction)
{
    if (meshes.empty())
        return;
    bool moved = false;
    for (NxShape* shape : meshes)
    {
        btCollisionShape* geometry = shape->BulletShape();
        // The cast to btConcaveShape below relies on this check.
        if (geometry == nullptr || !geometry->isConcave())
            continue;
        const btTransform pose = BtPose(shape->getGlobalPose());
        const btTransform inverse = pose.inverse();
        btConcaveShape& concave = *static_cast<btConcaveShape*>(geometry);
        for (int i = 0; i < body.m_nodes.size(); ++i)
        {
            btSoftBody::Node& node = body.m_nodes[i];
            if (node.m_im <= 0)
                continue;
            ClothTriangleContact contact;
            contact.start = inverse * node.m_q;
            contact.end = inverse * node.m_x;
            contact.thickness = thickness;
            // The box covers the particle's whole path and not just its end, so a fast particle
            // still finds a triangle it passed through. The padding adds triangles that are closer
            // than the thickness.
            btVector3 lo = contact.start, hi = contact.start;
            lo.setMin(contact.end);
            hi.setMax(contact.end);
            const btVector3 pad(thickness, thickness, thickness);
            concave.processAllTriangles(&contact, lo - pad, hi + pad);
            if (!contact.touched)
                continue;
            moved = true;
            node.m_x = pose * contact.end;
            // The velocity into the surface goes; friction takes from the sliding part.
            const btVector3 n = pose.getBasis() * contact.normal;
            const btScalar into = node.m_v.dot(n);
            if (into < 0)
            {
                node.m_v -= n * into;
                btVector3 slide = node.m_v - n * node.m_v.dot(n);
                const btScalar speed = slide.length();
                if (speed > 0)
                {
                    // Friction takes at most friction times the speed into the surface, and stops
                    // the sliding without reversing it. With 2 into the surface, friction 0.5 and
                    // a sliding speed of 3, the loss is 1, so two thirds of the sliding remains.
                    const btScalar kept = std::max<btScalar>(0, speed - friction * -into) / speed;
                    node.m_v = n * node.m_v.dot(n) + slide * kept;
                }
            }
        }
    }
    if (moved)
    {
        body.updateNormals();
        body.updateBounds();
    }
}

// The body a cloth may push: a dynamic actor that is not kinematic.
NxActor* PushableActor(const NxShape* shape)
{
    if (shape == nullptr)
        return nullptr;
    NxActor& actor = shape->getActor();
    if (!actor.isDynamic() || actor.readBodyFlag(NX_BF_KINEMATIC))
        return nullptr;
    return &actor;
}

// Two-way collision: every particle that met a body's shape this step hands the body the momentum
// it brought into the contact, scaled by the cloth's collision response coefficient.
void HandBackContacts(btSoftBody& body, const std::vector<btVector3>& velocities, float coefficient)
{
    // A coefficient of zero turns the hand-back off; the negated test turns it off for NaN too.
    if (!(coefficient > 0.0f))
        return;
    for (int c = 0; c < body.m_rcontacts.size(); ++c)
    {
        const btSoftBody::RContact& contact = body.m_rcontacts[c];
        const btCollisionObject* object = contact.m_cti.m_colObj;
        const btSoftBody::Node* node = contact.m_node;
        if (object == nullptr || node == nullptr || node->m_im <= 0)
            continue;
        // StepCloths stores the shape as the mirror's user pointer, and that is how a contact with
        // a mirror leads back to the actor it stands for.
        NxActor* actor = PushableActor(static_cast<const NxShape*>(object->getUserPointer()));
        const int index = (int)(node - &body.m_nodes[0]);
        if (actor == nullptr || index < 0 || (size_t)index >= velocities.size())
            continue;
        const btVector3& n = contact.m_cti.m_normal;
        const NxVec3 point = Nx(node->m_x);
        // Uses the velocity from before the step, since the solver has already taken the approach
        // out of the node's own. It is measured against the body's motion at that point, and a
        // negative value means the two are closing.
        const btScalar approach = (velocities[(size_t)index] - Bt(actor->getPointVelocity(point))).dot(n);
        if (!(approach < 0))
            continue;
        // Dividing by the inverse mass multiplies by the mass. A particle of mass 0.1 closing at 3
        // with coefficient 1 gives 0.3, directed against the contact normal and so into the body.
        const btVector3 impulse = n * (approach * coefficient / node->m_im);
        actor->addForceAtPos(Nx(impulse), point, NX_IMPULSE);
    }
}

// Two-way attachments: the cloth pulls the attached body. What each stretched link at an attached
// particle still lacks after the step is the impulse that would have closed it, shared by the two
// particles' inverse masses as the links are; it goes to the body scaled by the attachment
// response coefficient.
void HandBackAttachments(btSoftBody& body, const NxClothInternals& in, float coefficient, float dt)
{
    if (!(coefficient > 0.0f) || !(dt > 0.0f))
        return;
    for (const NxClothInternals::Attachment& attachment : in.attachments)
    {
        if ((attachment.flags & NX_CLOTH_ATTACHMENT_TWOWAY) == 0)
            continue;
        NxActor* actor = PushableActor(attachment.shape);
        if (actor == nullptr)
            continue;
        const btSoftBody::Node& anchor = body.m_nodes[attachment.node];
        btVector3 pull(0, 0, 0);
        for (int l = 0; l < body.m_links.size(); ++l)
        {
            const btSoftBody::Link& link = body.m_links[l];
            if (link.m_material == in.bending)
                continue;
            const btSoftBody::Node* other = link.m_n[0] == &anchor ? link.m_n[1] : link.m_n[1] == &anchor ? link.m_n[0] : nullptr;
            if (other == nullptr)
                continue;
            const btVector3 towards = other->m_x - anchor.m_x;
            const btScalar length = towards.length();
            // The anchor's inverse mass in the body is zero while it is attached, so the saved
            // value is used to share the correction as between two free particles.
            const btScalar weights = attachment.inverseMass + other->m_im;
            if (!(length > link.m_rl) || !(weights > 0) || !(length > 0))
                continue;
            // For a link of rest length 0.1 stretched to 0.12, stiffness 1, inverse masses of 10
            // each and dt 0.02, the impulse is 0.02 / (20 * 0.02) = 0.05 towards the other
            // particle. Links shorter than their rest length add nothing, as cloth does not push.
            pull += towards * ((length - link.m_rl) / length * link.m_material->m_kLST / (weights * dt));
        }
        if (pull.length2() > 0 && std::isfinite(pull.length2()))
            actor->addForceAtPos(Nx(pull * coefficient), Nx(anchor.m_x), NX_IMPULSE);
    }
}
} // namespace

// Runs in three stages: prepare the active cloths and collect the shapes near them, rebuild the
// mirrors and step the cloth world once, then correct each cloth and pass its reactions on. The
// order within the last stage matters, since later parts use the positions and attachments that
// earlier ones leave. WriteClothResults publishes the outcome afterwards.
void NxScene::StepCloths(float dt)
{
    if (m_Cloths.empty() || m_Fake || m_ClothWorld == nullptr)
        return;
    NxClothWorld& cw = *m_ClothWorld;
    const float sleep2 = m_SDK->getParameter(NX_DEFAULT_SLEEP_LIN_VEL_SQUARED);
    std::vector<NxShape*> found(kMaxMirrorShapes);
    std::vector<NxShape*> mirrored;
    // Per cloth: the triangle meshes it may meet (our own pass), and for two-way cloths the particle
    // velocities the step starts with.
    std::vector<std::vector<NxShape*>> meshesNear(m_Cloths.size());
    std::vector<std::vector<btVector3>> startVelocities(m_Cloths.size());
    // The shapes the cloths may meet this step.
    for (size_t c = 0; c < m_Cloths.size(); ++c)
    {
        NxCloth* cloth = m_Cloths[c];
        NxClothInternals& in = cloth->Internals();
        const NxClothDesc& desc = cloth->m_Desc;
        btSoftBody& body = *in.body;
        const bool active = (desc.flags & NX_CLF_STATIC) == 0 && in.wakeCounter > 0.0f;
        // The state is forced because Bullet's plain setter does not replace DISABLE_SIMULATION,
        // and a cloth that had slept once would then stay still after waking.
        body.forceActivationState(active ? ACTIVE_TAG : DISABLE_SIMULATION);
        if (!active)
            continue;
        if (in.settingsDirty)
        {
            ApplySettings(desc, in);
            in.settingsDirty = false;
        }
        // Attached particles follow their shapes exactly: fixed, moved by their velocity.
        for (const NxClothInternals::Attachment& attachment : in.attachments)
        {
            btSoftBody::Node& node = body.m_nodes[attachment.node];
            const btVector3 target = BtPose(attachment.shape->getGlobalPose()) * attachment.local;
            // Bullet moves a particle by velocity times dt, so this speed lands it on the target
            // in one step. A target 0.05 away at dt 0.02 needs a speed of 2.5.
            node.m_v = (target - node.m_x) / dt;
        }
        NxVec3 acceleration = desc.externalAcceleration;
        if ((desc.flags & NX_CLF_GRAVITY) != 0)
            acceleration = NxVec3(acceleration.x + m_Gravity.x, acceleration.y + m_Gravity.y,
                                  acceleration.z + m_Gravity.z);
        body.addVelocity(Bt(acceleration) * dt);
        if ((desc.flags & NX_CLF_DISABLE_COLLISION) != 0)
            continue;
        btVector3 lo, hi;
        body.getAabb(lo, hi);
        // The query box is widened beyond the thickness because the cloth and the shapes may
        // approach each other during the step.
        const btVector3 pad(desc.thickness + 0.1f, desc.thickness + 0.1f, desc.thickness + 0.1f);
        lo -= pad;
        hi += pad;
        // Builds the mask of the groups this cloth's group may collide with, one bit for each of
        // the 32 groups, so the overlap query leaves out the others.
        uint32_t groups = 0;
        for (uint16_t g = 0; g < 32; ++g)
            if (getGroupCollisionFlag(desc.collisionGroup, g))
                groups |= 1u << g;
        const uint32_t n = overlapAABBShapes(Nx(lo), Nx(hi), NX_ALL_SHAPES, kMaxMirrorShapes, found.data(), groups);
        for (uint32_t i = 0; i < n; ++i)
        {
            NxShape* shape = found[i];
            if ((shape->getFlags() & NX_TRIGGER_ENABLE) != 0 || shape->getActor().readActorFlag(NX_AF_DISABLE_COLLISION) ||
                (shape->getType() == NX_SHAPE_CAPSULE && (shape->getCapsuleFlags() & NX_SWEPT_SHAPE) != 0) ||
                shape->BulletShape() == nullptr)
                continue;
            // Triangle meshes are kept per cloth for CollideWithTriangleMeshes. Other shapes go
            // into one list without duplicates, so a shape near two cloths gets a single mirror.
            if (shape->getType() == NX_SHAPE_MESH)
                meshesNear[c].push_back(shape);
            else if (std::find(mirrored.begin(), mirrored.end(), shape) == mirrored.end())
                mirrored.push_back(shape);
        }
        if ((desc.flags & NX_CLF_COLLISION_TWOWAY) != 0)
        {
            // Taken after gravity and the external acceleration were added, so HandBackContacts
            // also passes on the push of a cloth that merely rests on a body.
            startVelocities[c].resize((size_t)body.m_nodes.size());
            for (int i = 0; i < body.m_nodes.size(); ++i)
                startVelocities[c][(size_t)i] = body.m_nodes[i].m_v;
        }
    }
    // Mirrors are made afresh every step: a shape may be gone, or its geometry replaced, since.
    for (auto& mirror : cw.mirrors)
        cw.world.removeCollisionObject(mirror.get());
    // Freed only after the loop above has taken them out of the world, which holds plain pointers
    // to them.
    cw.mirrors.clear();
    std::vector<const btCollisionShape*> geometry;
    for (NxShape* shape : mirrored)
    {
        std::unique_ptr<btCollisionObject> mirror(new btCollisionObject);
        mirror->setCollisionShape(shape->BulletShape());
        mirror->setWorldTransform(BtPose(shape->getGlobalPose()));
        mirror->setFriction(0.5f);
        // The shape it stands for: two-way cloths push the shape's body.
        mirror->setUserPointer(shape);
        // Mirrors are in the static group and do not collide with that group, so they meet cloths
        // but are not paired with one another.
        cw.world.addCollisionObject(mirror.get(), btBroadphaseProxy::StaticFilter,
                                    btBroadphaseProxy::AllFilter ^ btBroadphaseProxy::StaticFilter);
        cw.mirrors.push_back(std::move(mirror));
        geometry.push_back(shape->BulletShape());
    }
    // The distance fields are cached by geometry address: start over when the set changes.
    if (geometry != cw.mirroredGeometry)
    {
        cw.world.getWorldInfo().m_sparsesdf.Reset();
        cw.mirroredGeometry = geometry;
    }
    // With zero substeps Bullet takes exactly one step of length dt, without splitting or saving
    // up time. The attachment velocities above depend on that.
    cw.world.stepSimulation(dt, 0, dt);
    for (size_t c = 0; c < m_Cloths.size(); ++c)
    {
        NxCloth* cloth = m_Cloths[c];
        NxClothInternals& in = cloth->Internals();
        const NxClothDesc& desc = cloth->m_Desc;
        btSoftBody& body = *in.body;
        if ((desc.flags & NX_CLF_STATIC) != 0 || in.wakeCounter <= 0.0f)
        {
            // A constrained cloth's receive buffers also take its constraints each frame: they get
            // the resting particles back.
            if (!in.constrainPositions.empty())
                in.stepped = true;
            continue;
        }
        in.stepped = true;
        if ((desc.flags & NX_CLF_DISABLE_COLLISION) == 0)
        {
            CollideWithTriangleMeshes(body, meshesNear[c], std::max(desc.thickness, 1e-3f), desc.friction);
            if ((desc.flags & NX_CLF_COLLISION_TWOWAY) != 0)
                HandBackContacts(body, startVelocities[c], desc.collisionResponseCoefficient);
        }
        // Comes after the collision passes, so a skinned cloth stays within its constraints even
        // where a contact pushed it out.
        KeepWithinConstraints(in);
        // A cloth whose state became non-finite (hostile sizes, huge forces) goes back to rest.
        bool finite = true;
        for (int i = 0; i < body.m_nodes.size() && finite; ++i)
            finite = std::isfinite(body.m_nodes[i].m_x.x()) && std::isfinite(body.m_nodes[i].m_x.y()) &&
                     std::isfinite(body.m_nodes[i].m_x.z()) && std::isfinite(body.m_nodes[i].m_v.length2());
        if (!finite)
        {
            ReportError(NXE_INVALID_OPERATION, "NxScene::simulate: a cloth's state became non-finite; it was put back");
            for (int i = 0; i < body.m_nodes.size(); ++i)
            {
                btSoftBody::Node& node = body.m_nodes[i];
                // The rest array has an entry for torn particles too, so this is valid after
                // tearing. The cloth returns to its starting place in the world, not to where it
                // was last.
                node.m_x = node.m_q = in.rest[(size_t)i];
                node.m_v.setZero();
                node.m_f.setZero();
            }
            body.updateNormals();
            body.updateBounds();
        }
        // A tearable attachment lets go when a link at its particle stretches too far.
        bool released = false;
        // An attachment is released when an edge link at its particle is longer than the tear
        // factor times its rest length: with factor 1.5 and rest length 0.1, beyond 0.15. The
        // particle gets its saved inverse mass back and moves freely from the next step on.
        for (size_t i = 0; i < in.attachments.size();)
        {
            NxClothInternals::Attachment& attachment = in.attachments[i];
            bool tear = false;
            if ((attachment.flags & NX_CLOTH_ATTACHMENT_TEARABLE) != 0)
                for (int l = 0; l < body.m_links.size() && !tear; ++l)
                {
                    const btSoftBody::Link& link = body.m_links[l];
                    if (link.m_material != in.bending &&
                        (in.NodeIndex(link.m_n[0]) == attachment.node || in.NodeIndex(link.m_n[1]) == attachment.node))
                        tear = (link.m_n[0]->m_x - link.m_n[1]->m_x).length() > desc.attachmentTearFactor * link.m_rl;
                }
            if (tear)
            {
                body.m_nodes[attachment.node].m_im = attachment.inverseMass;
                in.attachments.erase(in.attachments.begin() + (long)i);
                released = true;
            }
            else
                ++i;
        }
        if (released)
            body.updateLinkConstants();
        // Runs after the releases, so an attachment that has just torn no longer pulls its body.
        HandBackAttachments(body, in, desc.attachmentResponseCoefficient, dt);
        // The velocity only served to carry the particle to its target. Left in place, it would
        // count as movement in the sleep test below.
        for (const NxClothInternals::Attachment& attachment : in.attachments)
            body.m_nodes[attachment.node].m_v.setZero();
        if ((desc.flags & NX_CLF_TEARABLE) != 0)
        {
            // Tearing stops where the receive buffers end, as further particles could not be
            // reported. With room for 500 vertices and 400 parent indices the limit is 400. The
            // cap at 65536 keeps the largest index at 65535, which fits in 16 bits.
            uint32_t capacity = desc.meshData.maxVertices;
            if (desc.meshData.parentIndicesBegin != nullptr)
                capacity = std::min(capacity, desc.meshData.maxParentIndices);
            Tear(*cloth, in, desc.tearFactor, std::min(capacity, kMaxClothPoints));
        }
        // Sleeping: the wake counter runs down while every particle is slower than the threshold.
        const float threshold = desc.sleepLinearVelocity >= 0.0f ? desc.sleepLinearVelocity * desc.sleepLinearVelocity
                                                                 : sleep2;
        float fastest = 0.0f;
        for (int i = 0; i < body.m_nodes.size(); ++i)
            fastest = std::max(fastest, body.m_nodes[i].m_v.length2());
        // The comparison is strict, so a threshold of zero keeps the cloth awake. At dt 0.02 the
        // default counter lasts for about 20 slow steps in a row; one fast step fills it up again,
        // while a larger counter given to wakeUp is kept.
        if (fastest < threshold)
        {
            in.wakeCounter -= dt;
            if (in.wakeCounter <= 0.0f)
            {
                in.wakeCounter = 0.0f;
                for (int i = 0; i < body.m_nodes.size(); ++i)
                    body.m_nodes[i].m_v.setZero();
            }
        }
        else
            in.wakeCounter = std::max(in.wakeCounter, 0.39999998f);
    }
}

namespace
{
// Sums the face normals at each particle, turning each to the side of the particle's last normal.
// The sum is not normalised per face, so larger faces weigh more. If a particle's last normal
// points up and it has a face pair of opposite windings, both add upwards instead of cancelling.
// The stored normals change only in the last loop, so the faces are judged against the same set.
void OrientNormals(NxClothInternals& in)
{
    const btSoftBody& body = *in.body;
    const size_t n = (size_t)body.m_nodes.size();
    if (in.normals.size() < n)
    {
        // Torn particles start from their parents' normals.
        const size_t old = in.normals.size();
        in.normals.resize(n, btVector3(0, 0, 0));
        // A parent that is itself new has no normal yet. Its child then stays at zero and takes
        // its side from its faces below.
        for (size_t i = old; i < n; ++i)
            if (i < in.parents.size() && in.parents[i] < old)
                in.normals[i] = in.normals[in.parents[i]];
    }
    std::vector<btVector3> sum(n, btVector3(0, 0, 0));
    for (int f = 0; f < body.m_faces.size(); ++f)
    {
        const btSoftBody::Face& face = body.m_faces[f];
        const btVector3 normal = (face.m_n[1]->m_x - face.m_n[0]->m_x).cross(face.m_n[2]->m_x - face.m_n[0]->m_x);
        for (int k = 0; k < 3; ++k)
        {
            const size_t i = (size_t)in.NodeIndex(face.m_n[k]);
            btVector3 side = in.normals[i];
            // With no earlier normal to compare with, the sum so far decides the side, and for the
            // first face its own winding does.
            if (side.length2() == 0)
                side = sum[i].length2() > 0 ? sum[i] : normal;
            sum[i] += side.dot(normal) < 0 ? -normal : normal;
        }
    }
    for (size_t i = 0; i < n; ++i)
    {
        const btScalar length = sum[i].length();
        // When the faces add up to almost nothing or to something not finite, the particle keeps
        // its last normal, so a normal of zero length does not replace a good one.
        if (length > 1e-12f && std::isfinite(length))
            in.normals[i] = sum[i] / length;
    }
}
} // namespace

// Copies the results of StepCloths into the buffers named in each cloth's description. A cloth
// that did not step is skipped and its buffers keep what was last written. Buffers whose pointers
// are null are left out, as are their count pointers.
void NxScene::WriteClothResults()
{
    for (NxCloth* cloth : m_Cloths)
    {
        NxClothInternals& in = cloth->Internals();
        if (!in.stepped || !in.body)
            continue;
        in.stepped = false;
        const NxMeshData& data = cloth->m_Desc.meshData;
        const btSoftBody& body = *in.body;
        OrientNormals(in);
        // The particle count is cut to the room the caller gave, since the buffer has no other
        // protection against a longer write.
        const uint32_t count = std::min<uint32_t>((uint32_t)body.m_nodes.size(), data.maxVertices);
        for (uint32_t i = 0; i < count; ++i)
        {
            const btSoftBody::Node& node = body.m_nodes[(int)i];
            if (data.verticesPosBegin != nullptr)
            {
                const float p[3] = {node.m_x.x(), node.m_x.y(), node.m_x.z()};
                std::memcpy(static_cast<uint8_t*>(data.verticesPosBegin) + (size_t)i * data.verticesPosByteStride, p, 12);
            }
            if (data.verticesNormalBegin != nullptr)
            {
                const btVector3& normal = in.normals[i];
                const float n[3] = {normal.x(), normal.y(), normal.z()};
                std::memcpy(static_cast<uint8_t*>(data.verticesNormalBegin) + (size_t)i * data.verticesNormalByteStride,
                            n, 12);
            }
        }
        if (data.numVerticesPtr != nullptr)
            *data.numVerticesPtr = count;
        const bool sixteen = (data.flags & NX_MDF_16_BIT_INDICES) != 0;
        const uint32_t indexSize = sixteen ? 2u : 4u;
        // The stride is per index, as in isValid. The value is copied bytewise because the target
        // may not be aligned; narrowing to 16 bits loses nothing, as particle counts stay within
        // 65536.
        auto storeIndex = [&](void* base, uint32_t stride, uint32_t k, uint32_t value) {
            uint8_t* at = static_cast<uint8_t*>(base) + (size_t)k * stride;
            if (sixteen)
            {
                const uint16_t small = (uint16_t)value;
                std::memcpy(at, &small, 2);
            }
            else
                std::memcpy(at, &value, indexSize);
        };
        if (data.indicesBegin != nullptr)
        {
            uint32_t written = 0;
            // Writes whole triangles only: with room for 8 indices, two triangles (6 indices) are
            // written. Indices come from the faces and not from the cooked mesh, so corners moved
            // to a torn particle show up here.
            for (int f = 0; f < body.m_faces.size() && written + 3 <= data.maxIndices; ++f)
                for (int k = 0; k < 3; ++k)
                    storeIndex(data.indicesBegin, data.indicesByteStride, written++,
                               (uint32_t)(body.m_faces[f].m_n[k] - &body.m_nodes[0]));
            if (data.numIndicesPtr != nullptr)
                *data.numIndicesPtr = written;
        }
        if (data.parentIndicesBegin != nullptr)
        {
            // The list tells the caller which particle each one came from, so data such as texture
            // coordinates can be copied to torn particles.
            const uint32_t parents = std::min<uint32_t>((uint32_t)in.parents.size(), data.maxParentIndices);
            for (uint32_t i = 0; i < parents; ++i)
                storeIndex(data.parentIndicesBegin, data.parentIndicesByteStride, i, in.parents[i]);
            if (data.numParentIndicesPtr != nullptr)
                *data.numParentIndicesPtr = parents;
        }
    }
}
