// The NavMeshObstacle and OffMeshLink components on a scene whose settings name a navigation mesh
// asset: carving passes run by the manager's frame step, their change detection and tile choice,
// the obstacle's modes and floors, and run-time off-mesh links following their transforms.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

#include "Objects/GameObjectTestSupport.h"
#include "Runtime/Math/Rotations.h"
#include "Runtime/Navigation/NavMesh.h"
#include "Runtime/Navigation/NavMeshCarving.h"
#include "Runtime/Navigation/NavMeshCrowd.h"
#include "Runtime/Navigation/NavMeshManager.h"
#include "Runtime/Navigation/NavMeshObstacle.h"
#include "Runtime/Navigation/NavMeshSettings.h"
#include "Runtime/Navigation/OffMeshLink.h"
#include "Runtime/Navigation/TiledNavMesh.h"
#include "Runtime/Objects/ManagerContext.h"
#include "Runtime/Serialization/CachedReader.h"
#include "Runtime/Serialization/DirectReader.h"
#include "Runtime/Serialization/DirectWriter.h"
#include "Runtime/Serialization/MemoryCacheReader.h"
#include "Runtime/Serialization/MemoryCacheWriter.h"
#include "Support/NavMeshTestTiles.h"
#include "Support/TestGameObjects.h"

using namespace NavMeshTestTiles;

namespace
{
// A 2 x 2 grid of 10 m tiles whose settings are the scene's.
class CarvingScene : public ::testing::Test
{
protected:
    // The asset gets its tile data before the settings name it, and the settings are in the
    // context before PostLoad runs. After PostLoad the manager must offer both a crowd and a
    // carving object, since every test here uses them without further checks.
    void SetUp() override
    {
        m_Asset = NewObject<NavMesh>();
        const std::vector<uint8_t> set = GridTileSet(2, 2);
        m_Asset->SetMeshData(set.data(), set.size());
        m_Settings = NewObject<NavMeshSettings>();
        m_Settings->SetNavMesh(m_Asset);
        SetManagerPtrInContext(ManagerContext::kNavMeshSettings, m_Settings);
        m_Settings->PostLoad(0);
        ASSERT_NE(nullptr, Manager()->GetCrowd());
        ASSERT_NE(nullptr, Manager()->GetCarving());
        // The carving state outlives scenes: boxes left by earlier obstacles are restored first.
        Pass();
    }
    void TearDown() override
    {
        // Objects go first, while the settings and the mesh are still alive, so components are
        // torn down against a complete scene.
        for (GameObject* go : m_Objects)
            DeleteGameObjectTree(go);
        // The context lets go of the settings before they are deleted, so it never holds a pointer
        // to a destroyed object.
        SetManagerPtrInContext(ManagerContext::kNavMeshSettings, nullptr);
        DeleteObjectInternal(m_Settings);
        DeleteObjectInternal(m_Asset);
    }

    static NavMeshManager* Manager() { return GetNavMeshManager(); }
    TiledNavMesh* Mesh() const { return m_Asset->GetTiledNavMesh(); }
    // One carving pass: whether tiles changed.
    bool Pass() { return Manager()->GetCarving()->Update(); }
    // Looks the tile up afresh on each call, because a carving pass can replace a tile's contents.
    // An uncut grid tile counts 2 polygons, so a count above 2 means a cut. The tile must be
    // loaded, as the lookup result is dereferenced unchecked.
    int Polygons(int tx, int ty) const { return Mesh()->GetTileAt(tx, ty, 0)->header->polygonCount; }

    // The object comes back not yet activated, so a caller can attach and configure components
    // before calling Activate.
    GameObject* Object(const char* name, const Vector3f& position)
    {
        GameObject* go = NewGameObject(name, false);
        GetTransform(*go)->SetPosition(position);
        m_Objects.push_back(go);
        return go;
    }
    // Size and carving mode are set before activation, so the obstacle already has its final
    // values when it registers.
    NavMeshObstacle* Obstacle(const Vector3f& position, bool carve, float radius = 1.0f, float height = 1.0f)
    {
        GameObject* go = Object("obstacle", position);
        NavMeshObstacle* obstacle = NewObject<NavMeshObstacle>();
        go->AttachComponent(*obstacle);
        obstacle->SetRadius(radius);
        obstacle->SetHeight(height);
        obstacle->SetCarving(carve);
        go->Activate();
        return obstacle;
    }
    static Transform* TransformOf(Component* c) { return GetTransform(*c->GetGameObjectPtr()); }

    NavMesh* m_Asset = nullptr;
    NavMeshSettings* m_Settings = nullptr;
    // Deleted in TearDown. A test that deletes one of these itself has to take it out of the list,
    // or it would be deleted twice.
    std::vector<GameObject*> m_Objects;
};
} // namespace

// A handle of -1 means not registered. A carving obstacle holds a carving handle and no crowd
// handle, a plain one the reverse, and the manager handle is held while carving.
TEST_F(CarvingScene, ANewCarvingObstacleIsCutWithoutMovingAndSwitchingOffRestoresTheTile)
{
    NavMeshObstacle* obstacle = Obstacle(Vector3f(5, 0, 5), true);
    EXPECT_NE(-1, obstacle->GetCarvingHandle());
    EXPECT_EQ(-1, obstacle->GetCrowdHandle()); // joined the crowd and left it again
    EXPECT_NE(-1, obstacle->GetManagerHandle());
    ASSERT_TRUE(Pass());
    EXPECT_GT(Polygons(0, 0), 2);
    EXPECT_EQ(2, Polygons(1, 0));
    // The box (no bounds: radius and height as half sizes) at its carved place.
    const CarvingObstacle& record = Manager()->GetCarving()->GetObstacle(0);
    // Centre (5, 0, 5) with radius 1 and height 1 taken as half sizes gives 4 to 6 in x and z and
    // -1 to 1 in y.
    EXPECT_EQ(Vector3f(4, -1, 4), record.boundsMin);
    EXPECT_EQ(Vector3f(6, 1, 6), record.boundsMax);
    // Nothing moved since the last pass, so no tile is rebuilt.
    EXPECT_FALSE(Pass());

    // Switching off swaps the handles at once, but the cut stays in the mesh until the next pass
    // restores the tile to 2 polygons.
    obstacle->SetCarving(false);
    EXPECT_EQ(-1, obstacle->GetCarvingHandle());
    EXPECT_NE(-1, obstacle->GetCrowdHandle());
    ASSERT_TRUE(Pass());
    EXPECT_EQ(2, Polygons(0, 0));
    EXPECT_FALSE(Pass());
}

TEST_F(CarvingScene, MoveThresholdIsMeasuredFromTheLastCarvedPositionAndRotationAlwaysRecarves)
{
    NavMeshObstacle* obstacle = Obstacle(Vector3f(5, 0, 5), true);
    obstacle->SetCarvingMoveThreshold(0.5f);
    ASSERT_TRUE(Pass());
    Transform* t = TransformOf(obstacle);
    // Offsets are added up, with threshold 0.5 measured from the last carved x. From 5.0, 5.4 is
    // 0.4 away and is ignored; 5.6 is 0.6 away and carves, becoming the new base; 5.9 is 0.3 away;
    // 6.2 is 0.6 away and carves; 6.8 carves again. Measured from the previous step instead, the
    // 0.2 and the second 0.3 would never carve.
    struct Step
    {
        float dx;
        bool recarves;
    } steps[] = {{0.4f, false}, {0.2f, true}, {0.3f, false}, {0.3f, true}, {0.6f, true}};
    float x = 5.0f;
    for (const Step& s : steps)
    {
        x += s.dx;
        t->SetPosition(Vector3f(x, 0, 5));
        EXPECT_EQ(s.recarves, Pass()) << "to " << x;
        if (s.recarves)
        {
            // The base position moves only on a pass that carves, which is what lets small moves
            // add up.
            EXPECT_FLOAT_EQ(x, obstacle->GetLastCarvedPosition().x);
        }
    }
    // A turn of 0.01 radians without any move is enough, as the distance threshold does not apply
    // to rotation. The next pass is quiet, so the carved rotation is remembered as well.
    t->SetRotation(AxisAngleToQuaternion(Vector3f(0, 1, 0), 0.01f));
    EXPECT_TRUE(Pass());
    EXPECT_FALSE(Pass());
}

TEST_F(CarvingScene, TileChoiceByStrictOverlapOfTheGrownTileBoxes)
{
    // Tile (1, 0) reaches to x 20 and its box to 20.5: a box from 20.5 touches it only.
    NavMeshObstacle* touching = Obstacle(Vector3f(21.5f, 0, 5), true);
    EXPECT_FALSE(Pass());
    EXPECT_EQ(2, Polygons(1, 0));
    // Overlapping by 0.1, its volume (grown by the radius too) takes a strip of 0.4 off the tile.
    TransformOf(touching)->SetPosition(Vector3f(21.4f, 0, 5));
    EXPECT_TRUE(Pass());
    EXPECT_GT(Polygons(1, 0), 2);

    // Hovering more than the radius above the tiles (box from y 0.6): not selected.
    DeleteGameObjectTree(touching->GetGameObjectPtr());
    // The obstacle's object was just deleted here, so TearDown must not see it again.
    m_Objects.clear();
    EXPECT_TRUE(Pass()); // its last box restores tile (1, 0)
    EXPECT_EQ(2, Polygons(1, 0));
    // The box bottom is 1.6 - 1 = 0.6, above the 0.5 by which the tile box is grown. At 1.4 it is
    // 0.4, which overlaps, and the tile is cut.
    NavMeshObstacle* hovering = Obstacle(Vector3f(5, 1.6f, 5), true);
    EXPECT_FALSE(Pass());
    EXPECT_EQ(2, Polygons(0, 0));
    TransformOf(hovering)->SetPosition(Vector3f(5, 1.4f, 5));
    EXPECT_TRUE(Pass());
    EXPECT_GT(Polygons(0, 0), 2);
}

TEST_F(CarvingScene, ObstaclesOverEveryTileAreCutAgainWhenAnyMovesAndDisablingRestores)
{
    NavMeshObstacle* a = Obstacle(Vector3f(5, 0, 5), true);
    NavMeshObstacle* b = Obstacle(Vector3f(15, 0, 15), true);
    ASSERT_TRUE(Pass());
    const int cutA = Polygons(0, 0), cutB = Polygons(1, 1);
    EXPECT_GT(cutA, 2);
    EXPECT_GT(cutB, 2);
    // The polygon count of tile (1, 1) is the same before and after the second pass, so only a
    // changed salt shows that the tile was replaced.
    const uint32_t salt = Mesh()->GetTileAt(1, 1, 0)->salt;
    TransformOf(a)->SetPosition(Vector3f(5.5f, 0, 5));
    ASSERT_TRUE(Pass());
    // Tile (1, 1) was restored and cut again although b did not move.
    EXPECT_NE(salt, Mesh()->GetTileAt(1, 1, 0)->salt);
    EXPECT_EQ(cutB, Polygons(1, 1));
    // Deactivating drops both handles immediately, while the tile is restored by the pass that
    // follows. The cut made by a has to survive that pass.
    b->GetGameObjectPtr()->Deactivate(0);
    EXPECT_EQ(-1, b->GetCarvingHandle());
    EXPECT_EQ(-1, b->GetManagerHandle());
    ASSERT_TRUE(Pass());
    EXPECT_EQ(2, Polygons(1, 1));
    EXPECT_GT(Polygons(0, 0), 2);
    // Restoring and cutting swap tiles in place: all four of the 2 x 2 grid are still loaded.
    EXPECT_EQ(4, Mesh()->GetLoadedTileCount());
}

TEST_F(CarvingScene, ObstacleFloorsAndConsistency)
{
    NavMeshObstacle* obstacle = Obstacle(Vector3f(5, 0, 5), false);
    // NaN is a case of its own because every ordered comparison with it is false, so a floor that
    // only asks whether the value is too small would let it through. The last case leaves radius
    // and height at 2 for the crowd checks below.
    struct Case
    {
        float set, stored;
    } cases[] = {{0.0f, 1e-5f}, {-3.0f, 1e-5f}, {NAN, 1e-5f}, {1e-5f, 1e-5f}, {2.0f, 2.0f}};
    for (const Case& c : cases)
    {
        obstacle->SetRadius(c.set);
        obstacle->SetHeight(c.set);
        EXPECT_EQ(c.stored, obstacle->GetRadius()) << c.set;
        EXPECT_EQ(c.stored, obstacle->GetHeight()) << c.set;
    }
    // Unlike the sizes, the threshold is stored as given by its setter and is raised to 0 only by
    // CheckConsistency, which also turns NaN into 0.
    obstacle->SetCarvingMoveThreshold(-1.0f);
    EXPECT_EQ(-1.0f, obstacle->GetCarvingMoveThreshold());
    obstacle->CheckConsistency();
    EXPECT_EQ(0.0f, obstacle->GetCarvingMoveThreshold());
    obstacle->SetCarvingMoveThreshold(NAN);
    obstacle->CheckConsistency();
    EXPECT_EQ(0.0f, obstacle->GetCarvingMoveThreshold());
    // In the crowd with its scaled size; velocity messages reach it.
    ASSERT_NE(-1, obstacle->GetCrowdHandle());
    // Radius 2 is scaled by the x scale 2, not by the smaller z scale 1, giving 4; height 2 by the
    // y scale 3 gives 6.
    TransformOf(obstacle)->SetLocalScale(Vector3f(2, 3, 1));
    const CrowdObstacle* crowd = Manager()->GetCrowd()->GetObstacle(obstacle->GetCrowdHandle());
    EXPECT_FLOAT_EQ(4.0f, crowd->radius);
    EXPECT_FLOAT_EQ(6.0f, crowd->height);
    obstacle->OnVelocityChanged(Vector3f(1, 0, 2));
    // Read through the pointer taken before the message, so the velocity is written into the
    // existing crowd record.
    EXPECT_EQ(Vector3f(1, 0, 2), crowd->velocity);
    obstacle->Reset();
    EXPECT_EQ(0.5f, obstacle->GetRadius());
    EXPECT_EQ(2.0f, obstacle->GetHeight());
}

// A run-time link reference of 0 means that the mesh holds no link for the component.
TEST_F(CarvingScene, RunTimeLinkFollowsItsTransformsBeyondTheRadiusAndCarvingRebuildsIt)
{
    GameObject* go = Object("link", Vector3f(0, 0, 0));
    GameObject* from = Object("from", Vector3f(2, 0, 2));
    GameObject* to = Object("to", Vector3f(12, 0, 2));
    from->Activate();
    to->Activate();
    OffMeshLink* link = NewObject<OffMeshLink>();
    go->AttachComponent(*link);
    link->SetStartTransform(GetTransform(*from));
    link->SetEndTransform(GetTransform(*to));
    link->SetAutoUpdatePositions(true);
    go->Activate();
    // Activation posts the load, which asks for a rebuild at the next frame.
    EXPECT_TRUE(link->GetNeedsUpdate());
    // The manager's frame step does the pending rebuild and clears the request.
    Manager()->Update();
    EXPECT_FALSE(link->GetNeedsUpdate());
    const PolygonRef first = link->GetRuntimeLink();
    ASSERT_NE(0u, first);
    EXPECT_NE(-1, link->GetManagerIndex());
    const RuntimeOffMeshLink* record = Mesh()->GetRuntimeOffMeshLink(first);
    ASSERT_NE(nullptr, record);
    // The mesh record carries the component's instance ID, cast because the stored field is
    // unsigned.
    EXPECT_EQ((uint32_t)link->GetInstanceID(), record->userId);
    EXPECT_EQ(1, record->bidirectional);
    // Moves shorter than the radius 0.5 keep the link; 0.5 and more re-add it at the next frame.
    GetTransform(*to)->SetPosition(Vector3f(12.4f, 0, 2));
    Manager()->Update();
    EXPECT_EQ(first, link->GetRuntimeLink());
    EXPECT_FLOAT_EQ(12.0f, Mesh()->GetRuntimeOffMeshLink(first)->end[0]);
    // Only 0.2 from the previous position, but 0.6 from the end 12.0 stored in the mesh, and that
    // stored end is what counts.
    GetTransform(*to)->SetPosition(Vector3f(12.6f, 0, 2));
    Manager()->Update();
    // The reference is asked for again after each rebuild, since a link that was re-added need not
    // keep its old one.
    ASSERT_NE(0u, link->GetRuntimeLink());
    EXPECT_FLOAT_EQ(12.6f, Mesh()->GetRuntimeOffMeshLink(link->GetRuntimeLink())->end[0]);

    // Cost: the component keeps -5, the mesh stores -1.
    link->SetCostOverride(-5.0f);
    EXPECT_EQ(-5.0f, link->GetCostOverride());
    EXPECT_EQ(-1.0f, Mesh()->GetRuntimeOffMeshLink(link->GetRuntimeLink())->costOverride);
    link->SetCostOverride(3.0f);
    EXPECT_EQ(3.0f, Mesh()->GetRuntimeOffMeshLink(link->GetRuntimeLink())->costOverride);
    // Bidirectional changes wait for the next rebuild.
    link->SetBiDirectional(false);
    EXPECT_EQ(1, Mesh()->GetRuntimeOffMeshLink(link->GetRuntimeLink())->bidirectional);
    // UpdatePositions rebuilds the link at once, without waiting for the manager's next step.
    link->UpdatePositions();
    EXPECT_EQ(0, Mesh()->GetRuntimeOffMeshLink(link->GetRuntimeLink())->bidirectional);

    // A carving pass that changes tiles forgets every run-time link and the link is added again.
    Obstacle(Vector3f(15, 0, 15), true);
    Manager()->Update();
    ASSERT_NE(0u, link->GetRuntimeLink());
    EXPECT_NE(nullptr, Mesh()->GetRuntimeOffMeshLink(link->GetRuntimeLink()));
    EXPECT_EQ(3.0f, Mesh()->GetRuntimeOffMeshLink(link->GetRuntimeLink())->costOverride);

    // Layer 1 is not walkable: the link goes and none comes back.
    link->SetNavMeshLayer(1);
    EXPECT_EQ(0u, link->GetRuntimeLink());
    Manager()->Update();
    EXPECT_EQ(0u, link->GetRuntimeLink());
    // Going back to layer 0 restores the link inside the setter, with no manager step between.
    link->SetNavMeshLayer(0);
    EXPECT_NE(0u, link->GetRuntimeLink());

    // Deactivated: out of the mesh and the manager; activated: back.
    const PolygonRef live = link->GetRuntimeLink();
    link->SetActivated(false);
    EXPECT_EQ(0u, link->GetRuntimeLink());
    EXPECT_EQ(-1, link->GetManagerIndex());
    EXPECT_FALSE(Mesh()->IsRuntimeLinkConnected(Mesh()->FindTileRef(0, 0, 0) | 0, live));
    link->SetActivated(true);
    EXPECT_NE(0u, link->GetRuntimeLink());
    EXPECT_NE(-1, link->GetManagerIndex());
    EXPECT_FALSE(link->IsOccupied());
}

TEST_F(CarvingScene, BakedLinkIsBoundToItsComponentAndFollowsItsActivation)
{
    // A mesh whose tile (0, 0) carries a baked link as polygon 2.
    NavMeshTileBuilder tile = GridTile(0, 0, 1, 1);
    tile.offMeshLinks.push_back({{2, 0, 5}, {8, 0, 5}});
    const std::vector<uint8_t> set = BuildNavMeshTileSet(GridParameters(4), {{(1u << 8) | 0u, tile.Build()}});
    m_Asset->SetMeshData(set.data(), set.size());
    // The asset's mesh data was replaced after SetUp, so the settings are loaded again to bring
    // the new mesh into use.
    m_Settings->PostLoad(0);
    // A polygon reference is the tile's reference combined with the polygon's index in that tile.
    const PolygonRef baked = Mesh()->FindTileRef(0, 0, 0) | 2;
    GameObject* go = Object("baked", Vector3f(0, 0, 0));
    OffMeshLink* link = NewObject<OffMeshLink>();
    go->AttachComponent(*link);
    link->SetBakedPolygonRef(baked);
    // The baked reference is set before PostLoad and activation, so that the component can be
    // bound to its polygon.
    link->PostLoad(0);
    go->Activate();
    uint32_t user = 0;
    ASSERT_EQ(kNavMeshSuccess, Mesh()->GetOffMeshLinkUserId(baked, &user));
    EXPECT_EQ((uint32_t)link->GetInstanceID(), user);
    // A baked link that does not follow transforms needs no work per frame and stays out of the
    // manager.
    EXPECT_EQ(-1, link->GetManagerIndex());
    NavMeshPolygon* polygon = nullptr;
    // This pointer into the tile is kept for the rest of the test. Switching the component off
    // only clears the polygon's flags; the polygon itself stays in the tile.
    ASSERT_TRUE(Mesh()->GetTileOffMeshLink(baked, nullptr, &polygon));
    EXPECT_EQ(1u, polygon->flags);
    link->SetActivated(false);
    EXPECT_EQ(0u, polygon->flags);
    link->SetActivated(true);
    EXPECT_EQ(1u, polygon->flags);
    // Following the transforms: the baked polygon goes inactive and a run-time link takes over.
    GameObject* from = Object("from", Vector3f(1, 0, 1));
    GameObject* to = Object("to", Vector3f(9, 0, 9));
    from->Activate();
    to->Activate();
    link->SetStartTransform(GetTransform(*from));
    link->SetEndTransform(GetTransform(*to));
    link->SetAutoUpdatePositions(true);
    // Loading again with position following on registers the link with the manager, whose next
    // step makes the switch.
    link->PostLoad(0);
    EXPECT_NE(-1, link->GetManagerIndex());
    Manager()->Update();
    EXPECT_EQ(0u, polygon->flags);
    EXPECT_NE(0u, link->GetRuntimeLink());
}

namespace
{
// Serializes through the object's own TransferEntry into memory. FinishWriting comes before the
// return so that the stream holds everything written.
template<class T>
dynamic_array<uint8_t> Written(T& object)
{
    dynamic_array<uint8_t> stream;
    MemoryCacheWriter memory(stream);
    DirectWriter writer(TransferInstructionFlags::kReadWriteFromSerializedFile);
    writer.GetCachedWriter().StartWriting(memory);
    object.TransferEntry(writer);
    writer.GetCachedWriter().FinishWriting();
    return stream;
}

// The counterpart of Written, using the same transfer flags so that both sides agree on the
// layout. It does not run the consistency check; a caller that wants it calls it afterwards.
template<class T>
void ReadInto(T& object, dynamic_array<uint8_t>& stream)
{
    MemoryCacheReader memory(stream);
    DirectReader reader(TransferInstructionFlags::kReadWriteFromSerializedFile);
    reader.GetCachedReader().InitRead(memory, 0, stream.size());
    object.TransferEntry(reader);
    reader.GetCachedReader().FinishReading();
}

// Copies bytes because the offset need not be aligned for V. The caller makes sure that offset
// plus the size of V lies within the stream.
template<class V>
V At(const dynamic_array<uint8_t>& stream, size_t offset)
{
    V v;
    memcpy(&v, stream.data() + offset, sizeof(V));
    return v;
}
} // namespace

TEST(NavMeshObstacleLayout, FourFourFourAndOneBytesAndStoredSizesKeepTheirFloors)
{
    NavMeshObstacle* obstacle = NewObject<NavMeshObstacle>();
    obstacle->SetRadius(0.75f);
    obstacle->SetHeight(2.5f);
    obstacle->SetCarvingMoveThreshold(0.3f);
    obstacle->SetCarving(true);
    dynamic_array<uint8_t> stream = Written(*obstacle);
    ASSERT_GE(stream.size(), 13u);
    // The fields are found from the end, 4 + 4 + 4 + 1 = 13 bytes, so the test does not depend on
    // how much is written before them.
    const size_t tail = stream.size() - 13;
    EXPECT_EQ(0.75f, At<float>(stream, tail));
    EXPECT_EQ(2.5f, At<float>(stream, tail + 4));
    EXPECT_EQ(0.3f, At<float>(stream, tail + 8));
    EXPECT_EQ(1, stream[tail + 12]);
    // Stored NaN, negative and zero sizes: the consistency check after loading floors them.
    struct Case
    {
        float radius, height, threshold;
    } cases[] = {{NAN, -1.0f, -3.0f}, {0.0f, 0.0f, NAN}, {-5.0f, NAN, 0.0f}};
    for (const Case& c : cases)
    {
        memcpy(stream.data() + tail, &c.radius, 4);
        memcpy(stream.data() + tail + 4, &c.height, 4);
        memcpy(stream.data() + tail + 8, &c.threshold, 4);
        NavMeshObstacle* loaded = NewObject<NavMeshObstacle>();
        ReadInto(*loaded, stream);
        loaded->CheckConsistency();
        EXPECT_EQ(1e-5f, loaded->GetRadius());
        EXPECT_EQ(1e-5f, loaded->GetHeight());
        EXPECT_EQ(0.0f, loaded->GetCarvingMoveThreshold());
        EXPECT_TRUE(loaded->GetCarving());
        DeleteObjectInternal(loaded);
    }
    DeleteObjectInternal(obstacle);
}

// Activated is never set here, so its stored 1 is the default of a new link.
TEST(OffMeshLinkLayout, FieldsInTheirStoredOrderWithTheAlignmentBeforeTheFlags)
{
    OffMeshLink* link = NewObject<OffMeshLink>();
    link->SetNavMeshLayer(3);
    link->SetBakedPolygonRef(0x1234);
    link->SetCostOverride(2.5f);
    link->SetBiDirectional(false);
    link->SetAutoUpdatePositions(true);
    dynamic_array<uint8_t> stream = Written(*link);
    // layer 4, two references of 8, the polygon 4, the cost 4, then three flags without padding.
    ASSERT_GE(stream.size(), 31u);
    // 4 + 8 + 8 + 4 + 4 + 3 = 31 bytes, again counted from the end. The polygon reference is
    // therefore at 4 + 16 = 20, the cost at 24 and the flags at 28 to 30.
    const size_t tail = stream.size() - 31;
    EXPECT_EQ(3u, At<uint32_t>(stream, tail));
    EXPECT_EQ(0x1234u, At<uint32_t>(stream, tail + 20));
    EXPECT_EQ(2.5f, At<float>(stream, tail + 24));
    EXPECT_EQ(0, stream[tail + 28]);
    EXPECT_EQ(1, stream[tail + 29]);
    EXPECT_EQ(1, stream[tail + 30]);
    // Reading the same bytes into a fresh link shows that reader and writer agree, including the
    // false flag, which differs from the true neighbours after it.
    OffMeshLink* loaded = NewObject<OffMeshLink>();
    ReadInto(*loaded, stream);
    EXPECT_EQ(3u, loaded->GetNavMeshLayer());
    EXPECT_EQ(0x1234u, loaded->GetBakedPolygonRef());
    EXPECT_EQ(2.5f, loaded->GetCostOverride());
    EXPECT_FALSE(loaded->GetBiDirectional());
    EXPECT_TRUE(loaded->GetActivated());
    EXPECT_TRUE(loaded->GetAutoUpdatePositions());
    DeleteObjectInternal(loaded);
    DeleteObjectInternal(link);
}
