// Terrain colliders over terrain data written by the data writer and read back through the asset
// file manager, on the real kit: the height field's size and scales, a ball resting on the
// surface, holes, tree capsules, ray texture coordinates, re-creation when the heights change, the
// terrain's destruction message and stored heights that fall short of the size.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "Objects/GameObjectTestSupport.h"
#include "Physics/PhysicsTestSupport.h"
#include "Runtime/Math/Ray.h"
#include "Runtime/Meshes/Mesh.h"
#include "Runtime/Objects/BuiltinMessages.h"
#include "Runtime/Objects/GameObjectUtilityDestroy.h"
#include "Runtime/Objects/ManagerContext.h"
#include "Runtime/Objects/MessageData.h"
#include "Runtime/Physics/BoxCollider.h"
#include "Runtime/Physics/CapsuleCollider.h"
#include "Runtime/Physics/Collider.h"
#include "Runtime/Physics/MeshCollider.h"
#include "Runtime/Physics/PhysicsManager.h"
#include "Runtime/Physics/Rigidbody.h"
#include "Runtime/Physics/SphereCollider.h"
#include "Runtime/Physics/TerrainCollider.h"
#include "Runtime/Player/LevelLoadOperation.h"
#include "Runtime/Player/ModuleInterfaces.h"
#include "Runtime/Player/PreloadManager.h"
#include "Runtime/Player/PhysicsModuleInterface.h"
#include "Runtime/Serialization/AssetFileManager.h"
#include "Runtime/Serialization/TypeTreeBuilder.h"
#include "Runtime/Terrain/TerrainData.h"
#include "Support/LogCapture.h"
#include "Tools/SerializedFileWriter/StoredTerrain.h"
#include "Support/TestGameObjects.h"
#include "Tools/SerializedFileWriter/SerializedFileWriter.h"

namespace
{
// Path IDs of the objects inside a written file. StoredLevelColliderFindsItsTerrainData reuses
// kTerrainPath beside its own 10 to 12, so new values must not clash with those.
constexpr int32_t kTerrainPath = 1;
constexpr int32_t kPrefabPath = 2;
constexpr int32_t kPrefabTransformPath = 3;
constexpr int32_t kPrefabCapsulePath = 4;

// 513 x 513 samples of one value.
StoredTerrain FlatTerrain(int16_t value)
{
    // Heights go in as fractions of the full height. 16383 / 32766 is exactly 0.5, so
    // FlatTerrain(16383) lies at 0.5 x 600 = 300, the height most tests below expect.
    StoredTerrain terrain = MakeStoredTerrain(513, Vector3f(1000.0f, 600.0f, 1000.0f),
                                              [value](int, int) { return (float)value / 32766.0f; });
    return terrain;
}

// Writes one terrain file when constructed and on destruction removes whichever of its main
// objects are still live. It keeps a reference to the ScopedDataFiles, which must therefore
// outlive it.
class StoredTerrainFile
{
public:
    // With a tree prefab (a capsule of radius 0.5, height 4, centre (0, 2, 0)) stored beside.
    StoredTerrainFile(ScopedDataFiles& data, StoredTerrain terrain, bool withPrefab = false)
        : m_Data(data), m_Path(data.Path("terrain"))
    {
        SerializedFileWriter writer;
        // The checks in this constructor are EXPECT, not ASSERT: a failing ASSERT returns from the
        // function, which a constructor does not allow.
        GameObject* prefab = nullptr;
        if (withPrefab)
        {
            // Far from the terrain: the stored prefab comes back as a live object.
            prefab = NewGameObject("Tree");
            GetTransform(*prefab)->SetPosition(Vector3f(-5000, -5000, -5000));
            CapsuleCollider* capsule = AddComponent<CapsuleCollider>(*prefab);
            capsule->SetRadius(0.5f);
            capsule->SetHeight(4.0f);
            capsule->SetCenter(Vector3f(0, 2, 0));
            prefab->SetLayer(9);
            // The three live instance IDs are mapped to paths in this same file before any object
            // is added, so the links between game object, transform and capsule, and from the
            // prototypes, can be stored as local references.
            writer.MapReference(prefab->GetInstanceID(), 0, kPrefabPath);
            writer.MapReference(GetTransform(*prefab)->GetInstanceID(), 0, kPrefabTransformPath);
            writer.MapReference(capsule->GetInstanceID(), 0, kPrefabCapsulePath);
            // Every prototype gets the one prefab. The terrain was passed by value, so the
            // caller's copy keeps its empty references.
            for (TreePrototype& prototype : terrain.details.m_TreePrototypes)
                prototype.prefab = PPtr<GameObject>(prefab->GetInstanceID());
            EXPECT_TRUE(writer.AddObject(kPrefabPath, ClassID_GameObject, *prefab));
            EXPECT_TRUE(writer.AddObject(kPrefabTransformPath, ClassID_Transform, *GetTransform(*prefab)));
            EXPECT_TRUE(writer.AddObject(kPrefabCapsulePath, ClassID_CapsuleCollider, *capsule));
        }
        EXPECT_TRUE(writer.AddObject(kTerrainPath, ClassID_TerrainData, terrain));
        // The live prefab can go here because AddObject has already taken its contents;
        // WriteToFile no longer needs it. What the tests meet later is the copy read from the
        // file.
        if (prefab != nullptr)
            DestroyObjectHighLevel(prefab, true);
        EXPECT_TRUE(writer.WriteToFile(m_Path));
    }
    // Looks the objects up without loading them, so an object that never came to life is not
    // loaded just to be destroyed. A test may also have destroyed the terrain itself; the null
    // check passes over it.
    ~StoredTerrainFile()
    {
        for (int32_t path : {kPrefabPath, kTerrainPath})
            if (Object* object = Object::IDToPointerNoLoad(m_Data.manager->GetInstanceIDFromPathAndFileID(m_Path, path)))
                DestroyObjectHighLevel(object, true);
    }
    // Gives the ID alone. Terrain() goes on to IDToPointer, which may load the object, and gives
    // null if it is not terrain data.
    int32_t TerrainID() { return m_Data.manager->GetInstanceIDFromPathAndFileID(m_Path, kTerrainPath); }
    TerrainData* Terrain() { return dynamic_cast<TerrainData*>(Object::IDToPointer(TerrainID())); }

private:
    ScopedDataFiles& m_Data;
    std::string m_Path;
};

// Casts from y = 1000, above the 600 a terrain can reach, down to y = -4000 with all layers in the
// mask. The stored tree prefab at y = -5000 is out of reach. The returned hit means something only
// when `found` is true.
RaycastHit CastDown(PhysicsManager& physics, float x, float z, bool& found)
{
    RaycastHit hit;
    Ray ray;
    ray.m_Origin = Vector3f(x, 1000.0f, z);
    ray.m_Direction = Vector3f(0.0f, -1.0f, 0.0f);
    found = physics.Raycast(ray, 5000.0f, hit, 0xFFFFFFFFu);
    return hit;
}
} // namespace

class TerrainColliderTest : public PhysicsWorldTest
{
protected:
    // The collider is added without data and gets its shape inside SetTerrainData. The reference
    // is just an ID, so the terrain data need not be loaded beforehand. Whatever influences
    // creation, such as the playing state, has to be set before this call.
    TerrainCollider& MakeTerrain(StoredTerrainFile& file, const Vector3f& position = Vector3f::zero)
    {
        GameObject& ground = MakeObject("Terrain", position);
        TerrainCollider& collider = Add<TerrainCollider>(ground);
        collider.SetTerrainData(TerrainDataReference(file.TerrainID()));
        return collider;
    }
    Rigidbody& DropBall(const Vector3f& at, float radius)
    {
        GameObject& ball = MakeObject("Ball", at);
        Add<SphereCollider>(ball).SetRadius(radius);
        return Add<Rigidbody>(ball);
    }
    // A member of the fixture, so it outlives the StoredTerrainFile locals of the test bodies,
    // whose destructors still use its manager.
    ScopedDataFiles m_Data;
};

TEST_F(TerrainColliderTest, StoredTerrainGivesTheHeightFieldOfItsSize)
{
    StoredTerrainFile file(m_Data, FlatTerrain(16383));
    // Capturing starts before the collider is made, so errors from loading the terrain data and
    // from creating the shape are both counted.
    LogCapture log(LogCapture::kQuietConsole);
    TerrainCollider& collider = MakeTerrain(file);
    EXPECT_EQ(0, log.Count(LogType::Error)) << log.Text();
    NxShape* shape = collider.GetKitShape();
    ASSERT_NE(nullptr, shape);
    EXPECT_EQ(NX_SHAPE_HEIGHTFIELD, shape->getType());
    ASSERT_NE(nullptr, shape->getHeightField());
    EXPECT_EQ(513u, shape->getHeightField()->getNbRows());
    EXPECT_EQ(513u, shape->getHeightField()->getNbColumns());
    // Raw heights run up to 32766 for the full 600 units, so one raw step is 600 / 32766, about
    // 0.0183 units.
    EXPECT_FLOAT_EQ(600.0f / 32766.0f, shape->getHeightScale());
    // 513 samples bound 512 cells: 1000 / 512 = 1.953125. Dividing by the sample count would make
    // the field too short.
    EXPECT_FLOAT_EQ(1.953125f, shape->getRowScale());
    EXPECT_FLOAT_EQ(1.953125f, shape->getColumnScale());
    // Every sample carries the material bits with the tessellation flag.
    EXPECT_EQ(0x80, shape->getHeightField()->getSample(7, 9).materialWord);
    // The last sample of the last row, which shows that the heights were read through to the end.
    EXPECT_EQ(16383, shape->getHeightField()->getSample(512, 512).height);
    TerrainData* terrain = file.Terrain();
    ASSERT_NE(nullptr, terrain);
    const Vector3f size = GetTerrainManagerInterface()->GetHeightmapSize(terrain->GetHeightmap());
    EXPECT_FLOAT_EQ(1000.0f, size.x);
    EXPECT_FLOAT_EQ(600.0f, size.y);
    EXPECT_FLOAT_EQ(1000.0f, size.z);
    // The inverse of the 1000 unit width, 1 / 1000.
    EXPECT_FLOAT_EQ(0.001f, collider.GetInverseTerrainSize().x);
    EXPECT_TRUE(collider.IsLinkedToHeightmap());
    NxVec3 lo, hi;
    shape->getWorldBounds(lo, hi);
    EXPECT_NEAR(0.0f, lo.x, 1e-3f);
    EXPECT_NEAR(1000.0f, hi.z, 1e-2f);
    // The upper bound follows the stored heights, 16383 x 600 / 32766 = 300, not the terrain's
    // full height of 600.
    EXPECT_NEAR(300.0f, hi.y, 0.05f);
}

TEST_F(TerrainColliderTest, BallRestsOnTheSurfaceAndRaysFindIt)
{
    StoredTerrainFile file(m_Data, FlatTerrain(16383));
    TerrainCollider& collider = MakeTerrain(file);
    ASSERT_NE(nullptr, collider.GetKitShape());
    // The ball's lowest point starts at 302.5, so it falls 2.5 units and should settle with its
    // centre one radius above the surface, at 300.5.
    Rigidbody& ball = DropBall(Vector3f(500.0f, 303.0f, 500.0f), 0.5f);
    Step(200);
    const float expected = 16383.0f * 600.0f / 32766.0f + 0.5f;
    EXPECT_NEAR(expected, TransformOf(ball.GetGameObject()).GetPosition().y, 0.05f);

    bool found = false;
    const RaycastHit hit = CastDown(*m_Physics, 250.0f, 750.0f, found);
    ASSERT_TRUE(found);
    EXPECT_EQ(&collider, hit.collider);
    EXPECT_NEAR(300.0f, hit.point.y, 0.01f);
    EXPECT_NEAR(1.0f, hit.normal.y, 1e-4f);
    // Over a terrain the texture coordinate is the position divided by the terrain's size: 250 /
    // 1000 and 750 / 1000.
    const Vector2f uv = CalculateRaycastTexCoord(hit.collider, Vector2f(0, 0), hit.point, 0, 0);
    EXPECT_NEAR(0.25f, uv.x, 1e-5f);
    EXPECT_NEAR(0.75f, uv.y, 1e-5f);
    // The barycentric pair, the triangle 7, the set 1 and the height 10 are all arbitrary here.
    // The answer stays the same because a terrain takes its coordinate from x and z of the point.
    const Vector2f exact = CalculateRaycastTexCoord(&collider, Vector2f(0.3f, 0.3f), Vector3f(250, 10, 750), 7, 1);
    EXPECT_FLOAT_EQ(0.25f, exact.x);
    EXPECT_FLOAT_EQ(0.75f, exact.y);
}

TEST_F(TerrainColliderTest, MovingTheTerrainMovesTheFieldRotationAndScaleDoNot)
{
    StoredTerrainFile file(m_Data, FlatTerrain(16383));
    TerrainCollider& collider = MakeTerrain(file, Vector3f(100, 0, 0));
    Transform& transform = TransformOf(collider.GetGameObject());
    // Sine and cosine of the half angle 0.25 give a turn of 0.5 radians about z. If the field
    // followed it, or the scale of 3, the height found below would be far from 350.
    transform.SetRotation(Quaternionf(0.0f, 0.0f, std::sin(0.25f), std::cos(0.25f)));
    transform.SetLocalScale(Vector3f(3, 3, 3));
    transform.SetPosition(Vector3f(100, 50, 0));
    bool found = false;
    // The field spans x from 100 to 1100, so 1050 lies near its far edge; its height is the
    // terrain's y of 50 plus 300.
    RaycastHit hit = CastDown(*m_Physics, 1050.0f, 500.0f, found);
    ASSERT_TRUE(found);
    EXPECT_NEAR(350.0f, hit.point.y, 0.01f);
    // x = 50 lies before the moved field's edge at 100. The old span from 0 would have been hit
    // here.
    CastDown(*m_Physics, 50.0f, 500.0f, found);
    EXPECT_FALSE(found);
    // The point is taken relative to the terrain's position alone: (600 - 100) / 1000 = 0.5 and
    // 250 / 1000 = 0.25.
    const Vector2f uv = CalculateRaycastTexCoord(&collider, Vector2f(0, 0), Vector3f(600, 0, 250), 0, 0);
    EXPECT_FLOAT_EQ(0.5f, uv.x);
    EXPECT_FLOAT_EQ(0.25f, uv.y);
}

TEST_F(TerrainColliderTest, HolesLetTheBallThroughAndRaysPass)
{
    // A kit height field of 11 x 11 samples at height 0, the cells around (5, 5) holes (material 1).
    std::vector<NxHeightFieldSample> samples(121);
    for (uint32_t row = 0; row < 11; ++row)
        for (uint32_t column = 0; column < 11; ++column)
        {
            // A sample's material covers the cell that starts at it, so rows and columns 4 and 5
            // open a gap from 4 to 6 both ways. That leaves room for the ball of radius 0.3
            // dropped at (5, 5).
            const bool hole = row >= 4 && row <= 5 && column >= 4 && column <= 5;
            // A hole carries material 1 in both bytes of the word, in the low one beside the 0x80
            // of solid cells. The value must agree with holeMaterial on the shape below.
            samples[row * 11 + column].materialWord = hole ? 0x81 | (1 << 8) : 0x80;
        }
    NxHeightFieldDesc desc;
    desc.nbRows = desc.nbColumns = 11;
    desc.samples = samples.data();
    // The byte size has to cover rows x columns samples, or CreateHeightField refuses the
    // description, as ShortStoredHeightsAreRefused shows.
    desc.samplesByteSize = samples.size() * sizeof(NxHeightFieldSample);
    desc.convexEdgeThreshold = 4.0f;
    PhysicsModuleInterface* physics = GetPhysicsModuleInterface();
    ASSERT_NE(nullptr, physics);
    NxHeightField* field = reinterpret_cast<NxHeightField*>(physics->CreateHeightField(&desc));
    ASSERT_NE(nullptr, field);
    NxShapeDesc shape;
    shape.type = NX_SHAPE_HEIGHTFIELD;
    shape.heightField = field;
    shape.heightScale = 0.01f;
    shape.holeMaterial = 1;
    NxActorDesc actorDesc;
    actorDesc.shapes.push_back(&shape);
    NxActor* ground = GetDynamicsScene()->createActor(actorDesc);
    ASSERT_NE(nullptr, ground);

    Rigidbody& overHole = DropBall(Vector3f(5.0f, 1.0f, 5.0f), 0.3f);
    Rigidbody& overGround = DropBall(Vector3f(2.0f, 1.0f, 2.0f), 0.3f);
    Step(100);
    // Below -2 the ball has passed right through the surface at 0, while the other one rests at
    // its radius, 0.3.
    EXPECT_LT(TransformOf(overHole.GetGameObject()).GetPosition().y, -2.0f);
    EXPECT_NEAR(0.3f, TransformOf(overGround.GetGameObject()).GetPosition().y, 0.05f);
    NxRaycastHit hit;
    // (4.5, 4.5) lies in the hole cell (4, 4). The next ray shares its column but falls in row 8,
    // which is solid.
    EXPECT_FALSE(ground->getShapes()[0]->raycast(NxVec3(4.5f, 5, 4.5f), NxVec3(0, -1, 0), 100.0f, hit));
    EXPECT_TRUE(ground->getShapes()[0]->raycast(NxVec3(8.5f, 5, 4.5f), NxVec3(0, -1, 0), 100.0f, hit));
    EXPECT_NEAR(0.0f, hit.worldImpact.y, 1e-4f);

    // The actor goes first, because its shape still points at the height field.
    GetDynamicsScene()->releaseActor(*ground);
    physics->ReleaseHeightField(reinterpret_cast<PhysicsModuleInterface::Handle>(field));
}

TEST_F(TerrainColliderTest, TreesStandAsCapsulesWhileTheWorldPlays)
{
    StoredTerrain stored = FlatTerrain(0);
    // The prototype's prefab is left unset here; StoredTerrainFile fills it in when it stores the
    // prefab.
    stored.details.m_TreePrototypes.push_back(TreePrototype());
    TreeInstance tree;
    // Tree positions are fractions of the terrain's size: 0.5 x 1000 puts the tree at 500 in x and
    // z.
    tree.position = Vector3f(0.5f, 0.0f, 0.5f);
    tree.widthScale = 2.0f;
    tree.heightScale = 1.5f;
    stored.details.m_TreeInstances.push_back(tree);
    // A missing prototype, reported and skipped; a short tree whose height goes to the minimum.
    TreeInstance missing = tree;
    // There is a single prototype, index 0, so index 3 refers to nothing.
    missing.index = 3;
    stored.details.m_TreeInstances.push_back(missing);
    TreeInstance shortTree = tree;
    shortTree.heightScale = 0.25f;
    stored.details.m_TreeInstances.push_back(shortTree);
    StoredTerrainFile file(m_Data, stored, true);

    const bool wasPlaying = IsWorldPlaying();
    // Tree capsules are made while the world plays, and MakeTerrain creates the shapes at once, so
    // the state must be set before it.
    SetIsWorldPlaying(true);
    LogCapture log(LogCapture::kQuietConsole);
    TerrainCollider& collider = MakeTerrain(file);
    EXPECT_EQ(1, log.Count("Prototype for tree missing.")) << log.Text();
    // Three instances less the one without a prototype. The list has no gap for the skipped tree,
    // so the short tree is at index 1, not 2.
    ASSERT_EQ(2u, collider.GetTreeShapes().size());
    NxShape& capsule = *collider.GetTreeShapes()[0];
    EXPECT_EQ(NX_SHAPE_CAPSULE, capsule.getType());
    // The radius takes the width scale: 0.5 x 2 = 1. The kit's height leaves out the round ends: 4
    // x 1.5 = 6, less twice the radius, is 4.
    EXPECT_FLOAT_EQ(1.0f, capsule.getRadius());
    EXPECT_FLOAT_EQ(4.0f, capsule.getHeight());
    // The group is the layer set on the stored prefab, while userData names the terrain collider
    // rather than the prefab's capsule.
    EXPECT_EQ(9, capsule.getGroup());
    EXPECT_EQ(&collider, capsule.userData);
    const NxVec3 at = capsule.getGlobalPose().t;
    EXPECT_FLOAT_EQ(500.0f, at.x);
    // The capsule's centre is scaled with the tree's height: 2 x 1.5 = 3 above a terrain at height
    // 0.
    EXPECT_FLOAT_EQ(3.0f, at.y);
    EXPECT_FLOAT_EQ(500.0f, at.z);
    // The short tree comes to 4 x 0.25 - 2 x 1 = -1, which is no valid capsule height, so the
    // small positive minimum takes its place.
    EXPECT_FLOAT_EQ(0.00001f, collider.GetTreeShapes()[1]->getHeight());

    // Re-created without trees; then the terrain's destruction drops every shape.
    collider.SetCreateTreeColliders(false);
    collider.Create(nullptr);
    EXPECT_TRUE(collider.GetTreeShapes().empty());
    EXPECT_NE(nullptr, collider.GetKitShape());
    SetIsWorldPlaying(wasPlaying);
}

TEST_F(TerrainColliderTest, NoTreesOutsidePlayAndNoShapesWithoutTerrainData)
{
    StoredTerrain stored = FlatTerrain(0);
    stored.details.m_TreePrototypes.push_back(TreePrototype());
    stored.details.m_TreeInstances.push_back(TreeInstance());
    StoredTerrainFile file(m_Data, stored, true);
    const bool wasPlaying = IsWorldPlaying();
    // The file holds a tree and its prefab, so the missing tree shapes can be put down to the
    // world not playing.
    SetIsWorldPlaying(false);
    TerrainCollider& collider = MakeTerrain(file);
    EXPECT_NE(nullptr, collider.GetKitShape());
    EXPECT_TRUE(collider.GetTreeShapes().empty());
    SetIsWorldPlaying(wasPlaying);

    LogCapture log(LogCapture::kQuietConsole);
    GameObject& bare = MakeObject("Bare");
    TerrainCollider& empty = Add<TerrainCollider>(bare);
    // Having no terrain data is an ordinary state: creation makes no shape and, as the last check
    // shows, logs no error.
    empty.Create(nullptr);
    EXPECT_EQ(nullptr, empty.GetKitShape());
    // A reference to an object of another class is no terrain data.
    empty.SetTerrainData(TerrainDataReference(bare.GetInstanceID()));
    EXPECT_EQ(nullptr, empty.GetTerrainData());
    EXPECT_EQ(nullptr, empty.GetKitShape());
    EXPECT_EQ(0, log.Count(LogType::Error)) << log.Text();
}

TEST_F(TerrainColliderTest, DisabledColliderTakesItsShapeFromANewTerrainData)
{
    StoredTerrainFile file(m_Data, FlatTerrain(100));
    GameObject& ground = MakeObject("Terrain");
    TerrainCollider& collider = Add<TerrainCollider>(ground);
    // Disabled before the data arrives: assigning terrain data builds the shape whether or not the
    // collider is enabled.
    collider.SetEnabled(false);
    collider.SetTerrainData(TerrainDataReference(file.TerrainID()));
    EXPECT_NE(nullptr, collider.GetKitShape());
}

TEST_F(TerrainColliderTest, HeightChangesRecreateTheShapes)
{
    StoredTerrainFile file(m_Data, FlatTerrain(16383));
    TerrainCollider& collider = MakeTerrain(file);
    TerrainData* terrain = file.Terrain();
    ASSERT_NE(nullptr, terrain);
    std::vector<float> top(4 * 4, 1.0f);
    // Raises samples 126 to 129 in x and 382 to 385 in z to the full height; 1.0 is stored as
    // 32766.
    terrain->GetHeightmap().SetHeights(126, 382, 4, 4, top.data(), false);
    // Raw heights are laid out with x as the row, so sample (128, 384) is at 128 x 513 + 384.
    EXPECT_EQ(32766, terrain->GetHeightmap().GetRawHeights()[128 * 513 + 384]);
    ASSERT_NE(nullptr, collider.GetKitShape());
    EXPECT_TRUE(collider.IsLinkedToHeightmap());
    bool found = false;
    // The ray comes down on sample (128, 384), at x = 250 and z = 750. Its direct neighbours are
    // raised too, so whichever triangle around it is hit, the height is 600.
    const RaycastHit hit = CastDown(*m_Physics, 128.0f * 1.953125f, 384.0f * 1.953125f, found);
    ASSERT_TRUE(found);
    EXPECT_NEAR(600.0f, hit.point.y, 0.01f);
    // (500, 500) is sample 256 both ways, well outside the patch, and must keep its old height.
    EXPECT_NEAR(300.0f, CastDown(*m_Physics, 500.0f, 500.0f, found).point.y, 0.01f);
}

TEST_F(TerrainColliderTest, OnlyTheDestroyedFlagDropsTheShapes)
{
    StoredTerrainFile file(m_Data, FlatTerrain(16383));
    TerrainCollider& collider = MakeTerrain(file);
    // Each value is sent alone, and none of them may leave the collider without a shape. The check
    // is for some shape, not for the same one, so re-creation is allowed.
    for (int flags : {1, 2, 8, 16})
    {
        MessageData data;
        data.SetInt(flags);
        collider.GetGameObject().SendMessageToComponents(kOnTerrainChanged, data);
        EXPECT_NE(nullptr, collider.GetKitShape()) << flags;
    }
    // A user of the terrain data hears of its destruction before the height field goes.
    TerrainData* terrain = file.Terrain();
    ASSERT_NE(nullptr, terrain);
    // Registers the game object with the terrain data, so the destruction message reaches the
    // collider. The next test leaves this step out.
    terrain->AddUser(&collider.GetGameObject());
    LogCapture log(LogCapture::kQuietConsole);
    DestroyObjectHighLevel(terrain);
    EXPECT_EQ(nullptr, collider.GetKitShape());
    EXPECT_FALSE(collider.IsLinkedToHeightmap());
    EXPECT_EQ(0, log.Count(LogType::Error)) << log.Text();
    // The count covers the whole SDK, so a height field still held by anything would show here.
    EXPECT_EQ(0u, GetPhysicsSDK()->getNbHeightFields());
}

TEST_F(TerrainColliderTest, UnloadedTerrainDataTakesTheShapesOfItsColliders)
{
    // No user registered: the colliders linked to the heightmap still let go of the height field.
    LogCapture log(LogCapture::kQuietConsole);
    {
        // The inner scope ends the file's life before the final checks, so an error logged while
        // it cleans up after the already destroyed terrain is counted as well.
        StoredTerrainFile file(m_Data, FlatTerrain(16383));
        TerrainCollider& collider = MakeTerrain(file);
        ASSERT_NE(nullptr, collider.GetKitShape());
        DestroyObjectHighLevel(file.Terrain());
        EXPECT_EQ(nullptr, collider.GetKitShape());
        EXPECT_FALSE(collider.IsLinkedToHeightmap());
    }
    EXPECT_EQ(0, log.Count(LogType::Error)) << log.Text();
    EXPECT_EQ(0u, GetPhysicsSDK()->getNbHeightFields());
}

TEST_F(TerrainColliderTest, ShortStoredHeightsAreRefused)
{
    StoredTerrain stored = FlatTerrain(16383);
    // 513 x 513 needs 263169 samples. The stored size stays at 513 while the list is cut to 1000.
    stored.heightmap.heights.resize(1000);
    StoredTerrainFile file(m_Data, stored);
    LogCapture log(LogCapture::kQuietConsole);
    TerrainCollider& collider = MakeTerrain(file);
    EXPECT_EQ(1, log.Count("\"Ground\" holds 1000 height samples")) << log.Text();
    EXPECT_EQ(nullptr, collider.GetKitShape());

    // The physics module refuses a description whose samples fall short of its rows and columns.
    std::vector<NxHeightFieldSample> samples(10);
    NxHeightFieldDesc desc;
    desc.nbRows = desc.nbColumns = 33;
    desc.samples = samples.data();
    desc.samplesByteSize = samples.size() * sizeof(NxHeightFieldSample);
    // A handle of 0 means refusal: 33 x 33 needs 1089 samples and the byte size covers 10.
    EXPECT_EQ(0u, GetPhysicsModuleInterface()->CreateHeightField(&desc));
    EXPECT_EQ(1, log.Count("fewer than 33 x 33 samples need")) << log.Text();
}

TEST_F(TerrainColliderTest, MeshTexCoordsComeFromTheHitTriangle)
{
    Mesh* mesh = NewObject<Mesh>();
    const Vector3f vertices[4] = {{0, 0, 0}, {1, 0, 0}, {1, 0, 1}, {0, 0, 1}};
    const Vector2f uv[4] = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
    // Both triangles start at vertex 0 and share the diagonal to vertex 2. The uv values equal
    // each vertex's x and z, which makes the expected results easy to work out.
    const uint32_t indices[6] = {0, 2, 1, 0, 3, 2};
    ASSERT_TRUE(mesh->SetVertices(vertices, 4));
    ASSERT_TRUE(mesh->SetIndices(indices, 6, 0, kMeshTopologyTriangles));
    GameObject& plate = MakeObject("Plate");
    MeshCollider& collider = Add<MeshCollider>(plate);
    collider.SetSharedMesh(mesh);
    // Without texture coordinates nothing is found.
    EXPECT_FLOAT_EQ(0.0f, CalculateRaycastTexCoord(&collider, Vector2f(0.2f, 0.3f), Vector3f::zero, 1, 0).x);
    ASSERT_TRUE(mesh->SetUv(0, uv, 4));
    // The pair (0.2, 0.3) weights a triangle's second and third corners, and the first gets the
    // remaining 0.5. Triangle 0 has corners 0, 2, 1: 0.2 x (1, 1) + 0.3 x (1, 0) = (0.5, 0.2).
    // Numbers outside the two triangles must give zero; three times 1 << 30 no longer fits a
    // signed 32-bit integer.
    struct Case
    {
        int32_t triangle;
        int32_t set;
        Vector2f expected;
    } cases[] = {
        {1, 0, Vector2f(0.3f, 0.5f)}, // 0.5 uv0 + 0.2 uv3 + 0.3 uv2
        {1, 1, Vector2f(0.3f, 0.5f)}, // no second set: the first answers
        {0, 0, Vector2f(0.5f, 0.2f)},
        {-1, 0, Vector2f(0, 0)},      // a script's hit record may hold anything
        {2, 0, Vector2f(0, 0)},
        {1 << 30, 0, Vector2f(0, 0)},
    };
    for (const Case& c : cases)
    {
        const Vector2f got = CalculateRaycastTexCoord(&collider, Vector2f(0.2f, 0.3f), Vector3f::zero, c.triangle, c.set);
        EXPECT_NEAR(c.expected.x, got.x, 1e-6f) << c.triangle;
        EXPECT_NEAR(c.expected.y, got.y, 1e-6f) << c.triangle;
    }
    GameObject& box = MakeObject("Box");
    BoxCollider& boxCollider = Add<BoxCollider>(box);
    // A box has no texture coordinates to offer, and a null collider is accepted too; both give
    // zero.
    EXPECT_FLOAT_EQ(0.0f, CalculateRaycastTexCoord(&boxCollider, Vector2f(0.2f, 0.3f), Vector3f(1, 1, 1), 0, 0).x);
    EXPECT_FLOAT_EQ(0.0f, CalculateRaycastTexCoord(nullptr, Vector2f(0.2f, 0.3f), Vector3f(1, 1, 1), 0, 0).y);
    // The collider lives on past this test body, so it lets go of the mesh before the mesh is
    // destroyed.
    collider.SetSharedMesh(PPtr<Mesh>());
    DestroyObjectHighLevel(mesh);
}

TEST_F(TerrainColliderTest, AWorldRayOnAMeshGivesTheTexCoordUnderIt)
{
    // The world query names the triangle hit and where on it; the texture coordinate follows.
    Mesh* mesh = NewObject<Mesh>();
    const Vector3f vertices[4] = {{0, 0, 0}, {2, 0, 0}, {2, 0, 2}, {0, 0, 2}};
    const Vector2f uv[4] = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
    // This order makes both triangles' normals point up, towards the rays that come from above.
    const uint32_t indices[6] = {0, 2, 1, 0, 3, 2};
    ASSERT_TRUE(mesh->SetVertices(vertices, 4));
    ASSERT_TRUE(mesh->SetIndices(indices, 6, 0, kMeshTopologyTriangles));
    ASSERT_TRUE(mesh->SetUv(0, uv, 4));
    GameObject& plate = MakeObject("Plate");
    // Moved away from the origin, so a coordinate worked out from the world position instead of
    // the hit triangle would come out wrong.
    TransformOf(plate).SetPosition(Vector3f(10, 0, 0));
    MeshCollider& collider = Add<MeshCollider>(plate);
    collider.SetSharedMesh(mesh);
    // The first point has z greater than x and lies in triangle 1; the other two lie in triangle
    // 0. The plate is 2 units wide, so the expected coordinate is half the offset.
    for (const Vector2f& at : {Vector2f(0.5f, 1.5f), Vector2f(1.5f, 0.5f), Vector2f(1.0f, 0.25f)})
    {
        RaycastHit hit;
        ASSERT_TRUE(GetPhysicsManager().Raycast(Ray(Vector3f(10 + at.x, 5, at.y), Vector3f(0, -1, 0)), 100.0f, hit,
                                                0xFFFFFFFFu));
        // Passes the query's own result on unchanged, so the two functions must agree on the
        // triangle numbering and on which corners the uv pair weights.
        const Vector2f got = CalculateRaycastTexCoord(hit.collider, hit.uv, hit.point, (int32_t)hit.faceID, 0);
        EXPECT_NEAR(at.x / 2.0f, got.x, 1e-4f) << at.x << ", " << at.y;
        EXPECT_NEAR(at.y / 2.0f, got.y, 1e-4f) << at.x << ", " << at.y;
    }
    collider.SetSharedMesh(PPtr<Mesh>());
    DestroyObjectHighLevel(mesh);
}

TEST_F(TerrainColliderTest, StoredLevelColliderFindsItsTerrainData)
{
    // A level holding the terrain data and a game object with a terrain collider that refers to it.
    constexpr int32_t kGameObjectPath = 10, kTransformPath = 11, kColliderPath = 12;
    // No object is created under this ID. The collider merely holds the number, and MapReference
    // turns it into the terrain's path when the collider is stored.
    constexpr int32_t kStandInTerrainID = 765432;
    const std::string path = m_Data.Path("terrain-level");
    {
        SerializedFileWriter writer;
        StoredTerrain terrain = FlatTerrain(16383);
        GameObject* live = NewGameObject("Terrain");
        TerrainCollider* collider = AddComponent<TerrainCollider>(*live);
        // Trees are on by default, so reading false back after the load proves that the setting
        // was stored.
        collider->SetCreateTreeColliders(false);
        collider->SetTerrainData(TerrainDataReference(kStandInTerrainID));
        writer.MapReference(kStandInTerrainID, 0, kTerrainPath);
        writer.MapReference(live->GetInstanceID(), 0, kGameObjectPath);
        writer.MapReference(GetTransform(*live)->GetInstanceID(), 0, kTransformPath);
        writer.MapReference(collider->GetInstanceID(), 0, kColliderPath);
        EXPECT_TRUE(writer.AddObject(kTerrainPath, ClassID_TerrainData, terrain));
        EXPECT_TRUE(writer.AddObject(kGameObjectPath, ClassID_GameObject, *live));
        EXPECT_TRUE(writer.AddObject(kTransformPath, ClassID_Transform, *GetTransform(*live)));
        EXPECT_TRUE(writer.AddObject(kColliderPath, ClassID_TerrainCollider, *collider));
        // As in StoredTerrainFile, the live objects are destroyed once they have been added; the
        // block also ends the writer before the level is loaded.
        DestroyObjectHighLevel(live, true);
        EXPECT_TRUE(writer.WriteToFile(path));
    }
    // The instance IDs the level's objects will have, asked before the load as the loader expects.
    const int32_t colliderID = m_Data.manager->GetInstanceIDFromPathAndFileID(path, kColliderPath);
    m_Data.manager->GetInstanceIDFromPathAndFileID(path, kTerrainPath);
    LogCapture log(LogCapture::kQuietConsole);
    LevelLoadOperation* operation = LoadLevelAsync(path, std::string(), 1, kLoadLevelAdditive, true);
    ASSERT_NE(nullptr, operation);
    // A single frame step must finish the whole load. The operation is released after its state
    // has been read.
    GetPreloadManager().RunFrameStep();
    EXPECT_TRUE(operation->IsDone());
    operation->Release();
    EXPECT_EQ(0, log.Count(LogType::Error)) << log.Text();
    // Looked up without loading: the level load itself must have brought the collider to life.
    TerrainCollider* collider = dynamic_cast<TerrainCollider*>(Object::IDToPointerNoLoad(colliderID));
    ASSERT_NE(nullptr, collider);
    EXPECT_FALSE(collider->GetCreateTreeColliders());
    Object* terrain = collider->GetTerrainData();
    ASSERT_NE(nullptr, terrain);
    EXPECT_EQ(ClassID_TerrainData, terrain->GetClassID());
    ASSERT_NE(nullptr, collider->GetKitShape());
    EXPECT_TRUE(collider->IsLinkedToHeightmap());
    bool found = false;
    EXPECT_NEAR(300.0f, CastDown(*m_Physics, 400.0f, 600.0f, found).point.y, 0.01f);
    EXPECT_TRUE(found);
    // No StoredTerrainFile cleans up here, so the test removes the loaded objects itself, the
    // collider's game object before the terrain data it uses.
    DestroyObjectHighLevel(&collider->GetGameObject(), true);
    DestroyObjectHighLevel(terrain);
}
