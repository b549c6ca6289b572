/*
 * Builds a terrain's height-field shape and its tree capsules, and turns ray hits into texture
 * coordinates. Create tears everything down, asks the terrain interface for the height field,
 * makes the shape, links the collider to the heightmap and then adds the trees. Cleanup undoes all
 * of this and also runs when the terrain data is destroyed. The inverse size stored by Create is
 * what later maps a hit point on the terrain to texture coordinates.
 */
#include "Runtime/Physics/TerrainCollider.h"

#include <algorithm>
#include <cmath>

#include "PhysicsKit/PhysicsKit.h"
#include "Runtime/Foundation/LogAssert.h"
#include "Runtime/Meshes/Mesh.h"
#include "Runtime/Objects/BuiltinMessages.h"
#include "Runtime/Objects/CastInstanceIDToObject.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Objects/ManagerContext.h"
#include "Runtime/Objects/MessageData.h"
#include "Runtime/Objects/ObjectSerializeDefines.h"
#include "Runtime/Objects/Transform.h"
#include "Runtime/Physics/CapsuleCollider.h"
#include "Runtime/Physics/MeshCollider.h"
#include "Runtime/Physics/PhysicsConversions.h"
#include "Runtime/Physics/PhysicsManager.h"
#include "Runtime/Player/ModuleInterfaces.h"

KAVRA_IMPLEMENT_SERIALIZE(TerrainCollider)

namespace
{
// The terrain data is going away: its height field follows.
const int32_t kTerrainDataDestroyed = 256;

// Other change values are ignored here; just the destruction notice makes the collider drop its
// shapes.
void HandleTerrainChanged(Object* receiver, int32_t, MessageData& data)
{
    if (data.GetInt() == kTerrainDataDestroyed)
        static_cast<TerrainCollider*>(receiver)->Cleanup();
}

float Reciprocal(float v)
{
    return 1.0f / v;
}
} // namespace

TerrainCollider::TerrainCollider(MemoryLabel label, ObjectCreationMode mode) : Collider(label, mode)
{
    // The link carries a pointer back to its collider, so it must be taken out of the heightmap's
    // list before the collider dies.
    m_Link.collider = this;
}

TerrainCollider::~TerrainCollider()
{
    Cleanup();
    m_Link.Unlink();
}

void TerrainCollider::InitializeClass()
{
    GameObject::RegisterMessageHandler(ClassID_TerrainCollider, kOnTerrainChanged, &HandleTerrainChanged, ParamInt);
}

Object* TerrainCollider::GetTerrainData() const
{
    return CastInstanceIDToObject(m_TerrainData.GetInstanceID(), ClassID_TerrainData);
}

void TerrainCollider::SetTerrainData(TerrainDataReference terrainData)
{
    // Setting the same reference again does not rebuild the shapes.
    if (terrainData == m_TerrainData)
        return;
    m_TerrainData = terrainData;
    Create(nullptr);
}

void TerrainCollider::Create(Rigidbody* excluded)
{
    // Cleaning up first means that each early return below leaves the collider without old shapes,
    // trees or link.
    Cleanup();
    Object* terrainData = GetTerrainData();
    TerrainManagerInterface* terrain = GetTerrainManagerInterface();
    if (terrainData == nullptr || terrain == nullptr)
        return;
    Heightmap* heightmap = terrain->GetHeightmap(*terrainData);
    if (heightmap == nullptr)
        return;
    NxHeightField* heightField = terrain->GetPhysicsHeightfield(*heightmap);
    if (heightField == nullptr)
        return;
    const Vector3f size = terrain->GetHeightmapSize(*heightmap);
    // Row and column scales are the distances between samples: the size over the sample spans.
    const float rows = (float)std::max<uint32_t>(1, heightField->getNbRows() - 1);
    // Samples enclose one span fewer than their number: 513 samples over 1000 units lie 1000 / 512
    // = 1.953125 apart. The lower bound of 1 keeps a single row or column from dividing by zero.
    const float columns = (float)std::max<uint32_t>(1, heightField->getNbColumns() - 1);
    NxShapeDesc desc;
    desc.type = NX_SHAPE_HEIGHTFIELD;
    desc.heightField = heightField;
    // A sample value of 32766 stands for the full height: with a size of 600, a sample of 16383
    // lies at 300.
    desc.heightScale = size.y / 32766.0f;
    desc.rowScale = size.x / rows;
    desc.columnScale = size.z / columns;
    desc.holeMaterial = 1;
    desc.meshFlags = NX_MESH_SMOOTH_SPHERE_COLLISIONS;
    // Only the part of the material index above its low seven bits goes here: 300 gives 2, leaving
    // 44 in the low bits.
    desc.materialIndexHighBits = (uint16_t)(terrain->GetPhysicMaterialIndex(*heightmap) >> 7);
    m_InverseSize = Vector3f(Reciprocal(size.x), Reciprocal(size.y), Reciprocal(size.z));
    FinalizeCreate(desc, true, excluded);
    // Without a shape there is nothing to link, and no trees are made.
    if (m_Shape == nullptr)
        return;
    terrain->LinkTerrainCollider(*heightmap, m_Link);
    // The flag is consulted here, so changing it on an existing collider takes effect at the next
    // Create.
    if (m_CreateTreeColliders && IsWorldPlaying())
        CreateTreeColliders(*terrainData, size);
}

// Makes one actor with one capsule per tree whose prefab has a capsule collider. Expects the tree
// list to be empty, which the Cleanup at the start of Create ensures.
void TerrainCollider::CreateTreeColliders(Object& terrainData, const Vector3f& terrainSize)
{
    TerrainManagerInterface* terrain = GetTerrainManagerInterface();
    NxScene* scene = GetDynamicsScene();
    Transform* transform = GetTransform();
    GameObject* gameObject = GetGameObjectPtr();
    if (terrain == nullptr || scene == nullptr || transform == nullptr || gameObject == nullptr)
        return;
    const TerrainTrees trees = terrain->GetTrees(terrainData);
    // One description pair serves every tree: only radius, height, group and position change.
    NxShapeDesc capsule;
    capsule.type = NX_SHAPE_CAPSULE;
    // Code that reads a collider from a shape's user data, as WheelCollider::GetGroundHit does,
    // gets the terrain collider for a tree.
    capsule.userData = this;
    capsule.group = (uint16_t)gameObject->GetLayer();
    capsule.materialIndex = GetMaterialIndex();
    NxActorDesc actorDesc;
    actorDesc.group = ActorGroupForMask(gameObject->GetSupportedMessages());
    // The description holds the capsule's address, so the changes made to it in the loop are seen
    // by each createActor call.
    actorDesc.shapes.push_back(&capsule);
    const Vector3f origin = transform->GetPosition();
    for (size_t i = 0; i < trees.instanceCount; ++i)
    {
        const TreeInstance& tree = trees.instances[i];
        // A tree with a bad prototype index is reported and skipped; the remaining trees are still
        // made.
        if (tree.index < 0 || (size_t)tree.index >= trees.prototypeCount)
        {
            ErrorStringObject("Prototype for tree missing.", GetInstanceID());
            continue;
        }
        GameObject* prefab = trees.prototypes[tree.index].prefab.Get();
        CapsuleCollider* prefabCapsule = prefab != nullptr ? prefab->QueryComponent<CapsuleCollider>() : nullptr;
        if (prefabCapsule == nullptr)
            continue;
        // Tree positions are fractions of the terrain size: x = 0.25 on a terrain 1000 wide with
        // its origin at 100 gives 350.
        const Vector3f base(terrainSize.x * tree.position.x + origin.x, terrainSize.y * tree.position.y + origin.y,
                            terrainSize.z * tree.position.z + origin.z);
        const Vector3f& centre = prefabCapsule->GetCenter();
        // Absolute values keep the sizes positive when a tree has a negative scale.
        const float radius = std::fabs(tree.widthScale) * prefabCapsule->GetRadius();
        const float height = std::max(0.00001f, std::fabs(prefabCapsule->GetHeight() * tree.heightScale));
        capsule.radius = std::max(0.00001f, radius);
        // The kit's capsule height leaves out the two end caps. A total height of 3 with radius
        // 0.5 gives 2; with radius 2 the result would be -1, so it is clamped and the capsule is
        // practically a sphere.
        capsule.height = std::max(0.00001f, height - 2.0f * radius);
        capsule.group = (uint16_t)prefab->GetLayer();
        // The prefab's centre offset is scaled like the tree, here with the sign kept. The
        // rotation is identity, so neither the terrain's nor the prefab's rotation turns the
        // capsule.
        actorDesc.globalPose = MakeNxPose(base + Vector3f(tree.widthScale * centre.x, tree.heightScale * centre.y,
                                                          tree.widthScale * centre.z),
                                          Quaternionf::identity());
        NxActor* actor = scene->createActor(actorDesc);
        if (actor == nullptr)
        {
            ErrorStringObject("Could not create tree colliders. Maybe there are more Trees then PhysX can handle?",
                              GetInstanceID());
            // A failure drops the trees made so far as well, so a terrain has no partial set. The
            // height-field shape stays.
            ReleaseTrees();
            return;
        }
        m_TreeShapes.push_back(actor->getShapes()[0]);
    }
}

void TerrainCollider::ReleaseTrees()
{
    NxScene* scene = GetDynamicsScene();
    // Each stored shape is the sole one on its actor, so releasing the actor removes the tree's
    // whole collider.
    for (NxShape* shape : m_TreeShapes)
        if (scene != nullptr)
            scene->releaseActor(shape->getActor());
    m_TreeShapes.clear();
}

// Can be called repeatedly: the tree list is empty after the first call. The inverse size is kept.
void TerrainCollider::Cleanup()
{
    Collider::Cleanup();
    ReleaseTrees();
    m_Link.Unlink();
}

void TerrainCollider::TransformChanged(uint32_t mask)
{
    Collider::TransformChanged(mask);
    // The base call may change the shape, so the pointer is tested after it.
    if (m_Shape != nullptr)
        UpdateStaticPose();
}

void TerrainCollider::UpdateStaticPose()
{
    // A height field on a rigidbody moves with the body.
    if (m_Shape == nullptr || m_Shape->getActor().isDynamic())
        return;
    if (Transform* transform = GetTransform())
        m_Shape->setGlobalPose(MakeNxPose(transform->GetPosition(), Quaternionf::identity()));
}

namespace
{
// Blends the texture coordinates of the hit triangle's corners, and gives (0, 0) when the mesh,
// triangle or coordinates are missing.
Vector2f MeshTexCoord(MeshCollider& collider, const Vector2f& barycentric, int32_t triangleIndex, int32_t set)
{
    const Vector2f none(0.0f, 0.0f);
    Mesh* mesh = collider.GetSharedMesh().Get();
    // The index comes from a script's hit record: anything may be in it.
    if (mesh == nullptr || triangleIndex < 0)
        return none;
    uint32_t indices[3];
    if (!mesh->GetTriangle((uint32_t)triangleIndex, indices))
        return none;
    dynamic_array<Vector2f> uv;
    // Set 1 falls back to the first set when the mesh has no second one; other set numbers read
    // the first set directly.
    if (!(set == 1 && mesh->ExtractUv(1, uv)) && !mesh->ExtractUv(0, uv))
        return none;
    // The coordinate array can be shorter than the vertex indices require, so each index is
    // checked before use.
    for (uint32_t index : indices)
        if (index >= uv.size())
            return none;
    // The given pair weights the second and third corners, and the first gets the rest: (0.25,
    // 0.5) leaves 0.25.
    const float w = 1.0f - barycentric.x - barycentric.y;
    const Vector2f& a = uv[indices[0]];
    const Vector2f& b = uv[indices[1]];
    const Vector2f& c = uv[indices[2]];
    return Vector2f(w * a.x + barycentric.x * b.x + barycentric.y * c.x,
                    w * a.y + barycentric.x * b.y + barycentric.y * c.y);
}
} // namespace

// A mesh hit uses the barycentric pair and triangle index; a terrain hit uses just the world
// point.
Vector2f CalculateRaycastTexCoord(Collider* collider, const Vector2f& barycentric, const Vector3f& point,
                                  int32_t triangleIndex, int32_t texCoordSet)
{
    if (collider == nullptr)
        return Vector2f(0.0f, 0.0f);
    if (Object::IsDerivedFromClassID(collider->GetClassID(), ClassID_MeshCollider))
        return MeshTexCoord(*static_cast<MeshCollider*>(collider), barycentric, triangleIndex, texCoordSet);
    if (Object::IsDerivedFromClassID(collider->GetClassID(), ClassID_TerrainCollider))
    {
        TerrainCollider& terrain = *static_cast<TerrainCollider*>(collider);
        GameObject* gameObject = terrain.GetGameObjectPtr();
        Transform* transform = gameObject != nullptr ? gameObject->QueryComponent<Transform>() : nullptr;
        const Vector3f origin = transform != nullptr ? transform->GetPosition() : Vector3f::zero;
        const Vector3f& inverse = terrain.GetInverseTerrainSize();
        // Subtracting the position is enough because the static terrain pose has no rotation or
        // scale. With an origin of 100 and a width of 1000, a hit at x = 350 gives 0.25; height
        // plays no part.
        return Vector2f((point.x - origin.x) * inverse.x, (point.z - origin.z) * inverse.z);
    }
    return Vector2f(0.0f, 0.0f);
}
