// Mesh colliders in a level written by the data writer and loaded additively through the preload
// manager and the asset file manager: a slab mesh stored in the level, two grounds with a mesh filter
// and a mesh collider on it (a triangle mesh and a convex one), and a rigidbody box over each that
// comes to rest on its ground on the real kit. Stored colliders whose mesh reference names a
// transform, a game object or nothing in the file load without a shape, and take one when given a
// real mesh.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "Objects/GameObjectTestSupport.h"
#include "Physics/PhysicsTestSupport.h"
#include "Runtime/Meshes/Mesh.h"
#include "Runtime/Objects/GameObjectUtilityDestroy.h"
#include "Runtime/Physics/BoxCollider.h"
#include "Runtime/Physics/MeshCollider.h"
#include "Runtime/Physics/Rigidbody.h"
#include "Runtime/Player/LevelLoadOperation.h"
#include "Runtime/Player/PreloadManager.h"
#include "Runtime/Rendering/MeshFilter.h"
#include "Runtime/Serialization/AssetFileManager.h"
#include "Support/LogCapture.h"
#include "Support/TestGameObjects.h"
#include "Tools/SerializedFileWriter/SerializedFileWriter.h"

namespace
{
constexpr int32_t kMeshPath = 1;
// An instance ID the writer maps to a path the file does not hold.
constexpr int32_t kMissingInstanceID = 987654;
constexpr int32_t kMissingPath = 999;

// A slab 10 wide and deep whose top face lies at y = 0, each face with vertices of its own.
Mesh* MakeSlab()
{
    const Vector3f c[8] = {{-5, -1, -5}, {5, -1, -5}, {5, 0, -5}, {-5, 0, -5},
                           {-5, -1, 5},  {5, -1, 5},  {5, 0, 5},  {-5, 0, 5}};
    const int faces[6][4] = {{0, 3, 2, 1}, {4, 5, 6, 7}, {0, 1, 5, 4}, {3, 7, 6, 2}, {0, 4, 7, 3}, {1, 2, 6, 5}};
    std::vector<Vector3f> vertices;
    std::vector<uint32_t> indices;
    for (const auto& f : faces)
    {
        const uint32_t base = (uint32_t)vertices.size();
        for (int k = 0; k < 4; ++k)
            vertices.push_back(c[f[k]]);
        for (uint32_t i : {0u, 1u, 2u, 0u, 2u, 3u})
            indices.push_back(base + i);
    }
    Mesh* mesh = NewObject<Mesh>();
    EXPECT_TRUE(mesh->SetVertices(vertices.data(), (uint32_t)vertices.size()));
    EXPECT_TRUE(mesh->SetIndices(indices.data(), (uint32_t)indices.size(), 0, kMeshTopologyTriangles));
    return mesh;
}

// The stored game objects: each at base (game object), base + 1 (transform), then its components.
struct StoredObject
{
    const char* name;
    int32_t base;
    Vector3f position;
    bool filter = false;     // a mesh filter with the slab
    int collider = 0;        // 0 none, 1 triangle-mesh collider, 2 convex collider
    int32_t meshTarget = 0;  // the collider's mesh: 0 the slab, else the path it names
    bool fallingBox = false; // a box collider and a rigidbody
};

class StoredLevel
{
public:
    StoredLevel(ScopedDataFiles& data, const std::vector<StoredObject>& objects) : m_Path(data.Path("mesh-level"))
    {
        SerializedFileWriter writer;
        Mesh* slab = MakeSlab();
        writer.MapReference(slab->GetInstanceID(), 0, kMeshPath);
        writer.MapReference(kMissingInstanceID, 0, kMissingPath);
        EXPECT_TRUE(writer.AddObject(kMeshPath, ClassID_Mesh, *slab));
        std::vector<GameObject*> live;
        std::vector<std::pair<int32_t, Object*>> added;
        // Each object written with its own class's transfer.
        std::vector<std::function<bool()>> writes;
        auto add = [&](int32_t path, auto* object) {
            added.emplace_back(path, object);
            writes.push_back([&writer, path, object] { return writer.AddObject(path, object->GetClassID(), *object); });
        };
        std::vector<std::pair<MeshCollider*, int32_t>> targets;
        for (const StoredObject& stored : objects)
        {
            GameObject* gameObject = NewGameObject(stored.name);
            live.push_back(gameObject);
            GetTransform(*gameObject)->SetPosition(stored.position);
            add(stored.base, gameObject);
            add(stored.base + 1, GetTransform(*gameObject));
            int32_t next = stored.base + 2;
            if (stored.filter)
            {
                MeshFilter* filter = AddComponent<MeshFilter>(*gameObject);
                filter->SetSharedMesh(slab);
                add(next++, filter);
            }
            if (stored.collider != 0)
            {
                MeshCollider* collider = AddComponent<MeshCollider>(*gameObject);
                collider->SetSharedMesh(slab);
                collider->SetConvex(stored.collider == 2);
                add(next++, collider);
                if (stored.meshTarget != 0)
                    targets.emplace_back(collider, stored.meshTarget);
            }
            if (stored.fallingBox)
            {
                add(next++, AddComponent<BoxCollider>(*gameObject));
                add(next++, AddComponent<Rigidbody>(*gameObject));
            }
        }
        for (const auto& entry : added)
            writer.MapReference(entry.second->GetInstanceID(), 0, entry.first);
        // Hostile references: the collider's mesh names an object of another class, or nothing.
        auto instanceAt = [&](int32_t path) {
            for (const auto& entry : added)
                if (entry.first == path)
                    return entry.second->GetInstanceID();
            return path == kMissingPath ? kMissingInstanceID : 0;
        };
        for (const auto& target : targets)
            target.first->SetSharedMesh(PPtr<Mesh>(instanceAt(target.second)));
        for (const auto& write : writes)
            EXPECT_TRUE(write());
        for (GameObject* gameObject : live)
            DestroyObjectHighLevel(gameObject, true);
        DestroyObjectHighLevel(slab);
        EXPECT_TRUE(writer.WriteToFile(m_Path));
        for (const auto& entry : added)
            m_IDs[entry.first] = data.manager->GetInstanceIDFromPathAndFileID(m_Path, entry.first);
        m_IDs[kMeshPath] = data.manager->GetInstanceIDFromPathAndFileID(m_Path, kMeshPath);
    }
    ~StoredLevel()
    {
        for (const auto& entry : m_IDs)
            if (GameObject* gameObject = dynamic_cast<GameObject*>(Object::IDToPointerNoLoad(entry.second)))
                DestroyObjectHighLevel(gameObject, true);
        if (Object* mesh = Object::IDToPointerNoLoad(m_IDs[kMeshPath]))
            DestroyObjectHighLevel(mesh);
    }

    // The level added to the scene as the player loads one, its objects woken.
    bool LoadAdditively()
    {
        LevelLoadOperation* operation = LoadLevelAsync(m_Path, std::string(), 1, kLoadLevelAdditive, true);
        if (operation == nullptr)
            return false;
        GetPreloadManager().RunFrameStep();
        const bool done = operation->IsDone();
        operation->Release();
        return done;
    }

    template<class T>
    T* At(int32_t path)
    {
        return dynamic_cast<T*>(Object::IDToPointerNoLoad(m_IDs[path]));
    }

private:
    std::string m_Path;
    std::map<int32_t, int32_t> m_IDs;
};
} // namespace

class MeshColliderFile : public PhysicsWorldTest
{
};

TEST_F(MeshColliderFile, BoxesComeToRestOnStoredMeshColliders)
{
    ScopedDataFiles data;
    const std::vector<StoredObject> objects = {
        {"TriangleGround", 10, Vector3f(-20, 0, 0), true, 1},
        {"ConvexGround", 20, Vector3f(20, 0, 0), true, 2},
        {"OverTriangles", 30, Vector3f(-20, 2, 0), false, 0, 0, true},
        {"OverHull", 40, Vector3f(20, 2, 0), false, 0, 0, true},
    };
    StoredLevel level(data, objects);
    LogCapture log(LogCapture::kQuietConsole);
    ASSERT_TRUE(level.LoadAdditively());
    EXPECT_EQ(0, log.Count(LogType::Error)) << log.Text();

    Mesh* slab = level.At<Mesh>(kMeshPath);
    ASSERT_NE(nullptr, slab);
    MeshCollider* triangles = level.At<MeshCollider>(13);
    MeshCollider* hull = level.At<MeshCollider>(23);
    ASSERT_NE(nullptr, triangles);
    ASSERT_NE(nullptr, hull);
    EXPECT_EQ(slab, (Mesh*)triangles->GetSharedMesh());
    EXPECT_EQ(slab, (Mesh*)hull->GetSharedMesh());
    EXPECT_EQ(slab, (Mesh*)level.At<MeshFilter>(12)->GetSharedMesh());
    ASSERT_NE(nullptr, triangles->GetKitShape());
    ASSERT_NE(nullptr, hull->GetKitShape());
    EXPECT_EQ(NX_SHAPE_MESH, triangles->GetKitShape()->getType());
    EXPECT_EQ(NX_SHAPE_CONVEX, hull->GetKitShape()->getType());
    // Unscaled, both use the slab's own cooked meshes.
    EXPECT_TRUE(triangles->UsesSharedKitMesh());
    EXPECT_TRUE(hull->UsesSharedKitMesh());
    EXPECT_EQ(slab->GetCookedShapeKind0(), reinterpret_cast<uintptr_t>(triangles->GetKitShape()->getTriangleMesh()));
    EXPECT_EQ(slab->GetCookedShapeKind1(), reinterpret_cast<uintptr_t>(hull->GetKitShape()->getConvexMesh()));

    Rigidbody* overTriangles = level.At<Rigidbody>(33);
    Rigidbody* overHull = level.At<Rigidbody>(43);
    ASSERT_NE(nullptr, overTriangles);
    ASSERT_NE(nullptr, overHull);
    ASSERT_TRUE(overTriangles->IsActorInDynamicsScene());
    Step(150);
    for (Rigidbody* body : {overTriangles, overHull})
    {
        const Vector3f at = GetTransform(body->GetGameObject())->GetPosition();
        EXPECT_NEAR(0.5f, at.y, 0.05f) << body->GetGameObject().GetName();
        // Landing on triangle edges nudges a box sideways a little; it stays over its ground.
        EXPECT_NEAR(0.0f, at.z, 0.25f);
        EXPECT_NEAR(0.0f, body->GetVelocity().y, 0.05f);
    }
    EXPECT_NEAR(-20.0f, GetTransform(overTriangles->GetGameObject())->GetPosition().x, 0.25f);
    EXPECT_NEAR(20.0f, GetTransform(overHull->GetGameObject())->GetPosition().x, 0.25f);
}

TEST_F(MeshColliderFile, AStoredMeshReferenceToAnythingButAMeshCountsAsNone)
{
    ScopedDataFiles data;
    // The colliders name their own transform, their own game object and a path the file lacks; the
    // first also sits beside a mesh filter with the slab, which a load does not take over.
    const std::vector<StoredObject> objects = {
        {"NamesATransform", 50, Vector3f(0, 0, 0), true, 1, 51},
        {"NamesAGameObject", 60, Vector3f(0, 0, 30), false, 2, 60},
        {"NamesNothing", 70, Vector3f(0, 0, 60), false, 1, kMissingPath},
    };
    StoredLevel level(data, objects);
    LogCapture log(LogCapture::kQuietConsole);
    ASSERT_TRUE(level.LoadAdditively());
    for (int32_t path : {53, 62, 72})
    {
        SCOPED_TRACE(path);
        MeshCollider* collider = level.At<MeshCollider>(path);
        ASSERT_NE(nullptr, collider);
        EXPECT_TRUE(collider->GetGameObject().IsActive());
        EXPECT_EQ(nullptr, (Mesh*)collider->GetSharedMesh());
        EXPECT_EQ(nullptr, collider->GetKitShape());
        EXPECT_FALSE(collider->UsesSharedKitMesh());
    }
    EXPECT_EQ(0, log.Count(LogType::Error)) << log.Text();
    // Steps and rays over them find nothing to trip on.
    Step(3);
    // Given the real mesh, the collider builds its shape.
    Mesh* slab = level.At<Mesh>(kMeshPath);
    ASSERT_NE(nullptr, slab);
    MeshCollider* first = level.At<MeshCollider>(53);
    first->SetSharedMesh(slab);
    ASSERT_NE(nullptr, first->GetKitShape());
    EXPECT_EQ(NX_SHAPE_MESH, first->GetKitShape()->getType());
}
