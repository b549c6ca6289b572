// The network view component: its defaults and list membership, a view loaded from a level file
// (its stored fields, the level prefix a scene ID takes), the observed component's reset, groups,
// owners and scope per player slot, and what a newcomer and a disconnect do to every view.
#include "Network/NetworkTestSupport.h"

#include <algorithm>

#include "Runtime/Network/NetworkView.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Objects/GameObjectUtility.h"
#include "Runtime/Objects/ManagerContext.h"
#include "Runtime/Objects/Transform.h"
#include "Support/LogCapture.h"

namespace
{
// Drives NetworkView components through the fixture's manager and compares what a view reports
// about itself with the lists the manager keeps. Views come into being in two ways: added to a
// live game object, or produced alone, stored in a level and loaded back as new objects. Order
// matters in the steps: the manager's level prefix is set before a load, and a changed
// synchronisation mode shows in the lists after the view is disabled and enabled again. The
// helpers look a view up by address and a log message by part of its text.
bool Contains(const NetworkViewList& list, const NetworkView* view)
{
    for (NetworkView& member : list)
        if (&member == view)
            return true;
    return false;
}

bool Logged(const LogCapture& log, const std::string& text)
{
    // One local holds the texts, so that begin and end belong to the same vector.
    const std::vector<std::string> texts = log.Texts();
    return std::any_of(texts.begin(), texts.end(),
                       [&](const std::string& t) { return t.find(text) != std::string::npos; });
}

NetworkView* AddView(GameObject& go)
{
    return AddComponent<NetworkView>(go);
}

// Makes a view that sits on no game object, to be handed to a stored scene. The caller owns it and
// deletes it with DeleteObjectInternal once the scene has been loaded.
NetworkView* ProduceView()
{
    return static_cast<NetworkView*>(Object::Produce(ClassID_NetworkView, 0, kMemBaseObject, kCreateObjectDefault));
}

TEST_F(NetworkManagerTest, ANewViewSynchronisesReliablyInGroupZeroAndJoinsTheListOfItsMode)
{
    GameObject* go = CreateGameObject("viewed", "Transform", nullptr);
    NetworkView* view = AddView(*go);
    ASSERT_NE(nullptr, view);
    EXPECT_EQ(NetworkView::kReliableDeltaCompressed, view->GetStateSynchronization());
    EXPECT_EQ(0, view->GetGroup());
    EXPECT_EQ(0u, view->GetScopeSize());
    EXPECT_EQ(NetworkViewID(), view->GetViewID());
    EXPECT_EQ(0u, view->GetOwnerAddress().binaryAddress);
    EXPECT_TRUE(Contains(manager->GetAllViews(), view));
    EXPECT_TRUE(Contains(manager->GetSyncedViews(), view));
    // A new view observes its game object's transform.
    EXPECT_EQ(go->QueryComponentExactType(ClassID_Transform), view->GetObserved());

    // The mode's list follows only at the next add.
    view->SetStateSynchronization(NetworkView::kSyncOff);
    // The mode is already kSyncOff here, yet the view still stands in the synced list it joined
    // when it was added.
    EXPECT_TRUE(Contains(manager->GetSyncedViews(), view));
    // Disabling takes the view off its mode list but leaves it in the list of all views. Enabling
    // is then the add that reads the new mode and puts the view in the unsynced list.
    view->SetEnabled(false);
    EXPECT_FALSE(Contains(manager->GetSyncedViews(), view));
    EXPECT_FALSE(Contains(manager->GetUnsyncedViews(), view));
    EXPECT_TRUE(Contains(manager->GetAllViews(), view));
    view->SetEnabled(true);
    EXPECT_TRUE(Contains(manager->GetUnsyncedViews(), view));
    EXPECT_FALSE(Contains(manager->GetSyncedViews(), view));

    DestroyGameObject(go);
    // Empty rather than merely lacking this view: it is the only one the test made.
    EXPECT_TRUE(manager->GetAllViews().Empty());
    EXPECT_TRUE(manager->GetUnsyncedViews().Empty());
}

TEST_F(NetworkManagerTest, AViewLoadedFromALevelKeepsItsFieldsAndTakesTheLevelPrefix)
{
    NetworkView* scene = ProduceView();
    scene->SetStateSynchronization(NetworkView::kUnreliable);
    NetworkViewID sceneID = NetworkViewID::SceneID(5);
    // A prefix unlike the manager's 3 below, so the loaded ID tells which of the two was used.
    sceneID.SetLevelPrefix(9); // not stored
    scene->SetViewID(sceneID);
    NetworkView* allocated = ProduceView();
    allocated->SetStateSynchronization(NetworkView::kSyncOff);
    allocated->SetViewID(NetworkViewID::AllocatedID(42));
    // Must come before the load, because the scene view is expected to come out with this prefix.
    manager->SetLevelPrefix(3);
    const std::vector<GameObject*> loaded =
        LoadStoredScene("views", {}, {{"scene", true, {}, {{ClassID_NetworkView, scene}}},
                                      {"allocated", true, {}, {{ClassID_NetworkView, allocated}}}});
    // The loaded views are separate objects, so the produced ones can go now. Deleting them ahead
    // of the assertions also means that a failed ASSERT, which leaves the test at once, does not
    // leave them behind.
    DeleteObjectInternal(scene);
    DeleteObjectInternal(allocated);
    ASSERT_EQ(2u, loaded.size());
    NetworkView* first = loaded[0]->QueryComponent<NetworkView>();
    NetworkView* second = loaded[1]->QueryComponent<NetworkView>();
    ASSERT_NE(nullptr, first);
    ASSERT_NE(nullptr, second);
    EXPECT_EQ(NetworkView::kUnreliable, first->GetStateSynchronization());
    // Stored as scene ID 5 with prefix 9, loaded while the manager's prefix is 3: the 5 survives
    // and the 9 gives way to 3. The allocated ID 42 below takes no prefix.
    EXPECT_EQ((NetworkViewID{3, 5, 1}), first->GetViewID());
    EXPECT_EQ(NetworkView::kSyncOff, second->GetStateSynchronization());
    EXPECT_EQ(NetworkViewID::AllocatedID(42), second->GetViewID());
    EXPECT_TRUE(Contains(manager->GetSyncedViews(), first));
    EXPECT_TRUE(Contains(manager->GetUnsyncedViews(), second));
    EXPECT_TRUE(Contains(manager->GetAllViews(), first) && Contains(manager->GetAllViews(), second));
    DestroyGameObject(loaded[0]);
    DestroyGameObject(loaded[1]);
}

// A tool writing a level has no network manager: the views it makes keep the IDs it gives them,
// with no owner, and the player loads them as any stored view.
TEST_F(NetworkManagerTest, ViewsGivenIDsWithoutAManagerKeepThemThroughAStoredLevel)
{
    // Empties the context's slot only. The fixture's own pointer still holds the manager, which is
    // how it is put back below.
    SetManagerPtrInContext(ManagerContext::kNetworkManager, nullptr);
    LogCapture log(LogCapture::kQuietConsole);
    const NetworkViewID ids[] = {NetworkViewID::SceneID(5), NetworkViewID::AllocatedID(42),
                                 NetworkViewID::GetUnassignedViewID()};
    std::vector<NetworkView*> written;
    for (const NetworkViewID& id : ids)
    {
        NetworkView* view = ProduceView();
        ASSERT_NE(nullptr, view);
        view->SetViewID(id);
        EXPECT_EQ(id, view->GetViewID()) << id.ToString();
        EXPECT_EQ(0u, view->GetOwnerAddress().binaryAddress) << id.ToString();
        EXPECT_EQ(0u, view->GetScopeSize()) << id.ToString();
        written.push_back(view);
    }
    // Giving out IDs with no manager must also be silent, not just leave owner and scope empty.
    EXPECT_TRUE(log.Texts().empty());
    // Back in place before the load, since the loaded views are looked for in the manager's list.
    SetManagerPtrInContext(ManagerContext::kNetworkManager, manager);

    manager->SetLevelPrefix(2);
    const std::vector<GameObject*> loaded =
        LoadStoredScene("toolviews", {}, {{"scene", true, {}, {{ClassID_NetworkView, written[0]}}},
                                          {"allocated", true, {}, {{ClassID_NetworkView, written[1]}}},
                                          {"unassigned", true, {}, {{ClassID_NetworkView, written[2]}}}});
    for (NetworkView* view : written)
        DeleteObjectInternal(view);
    ASSERT_EQ(3u, loaded.size());
    // Same order as ids and as the scene's objects, because the loop pairs them by index. Only the
    // scene ID changes, from 5 to 5 under prefix 2.
    const NetworkViewID expected[] = {NetworkViewID{2, 5, 1}, NetworkViewID::AllocatedID(42),
                                      NetworkViewID::GetUnassignedViewID()};
    for (size_t index = 0; index < loaded.size(); ++index)
    {
        NetworkView* view = loaded[index]->QueryComponent<NetworkView>();
        ASSERT_NE(nullptr, view);
        EXPECT_EQ(expected[index], view->GetViewID()) << expected[index].ToString();
        EXPECT_TRUE(Contains(manager->GetAllViews(), view));
        DestroyGameObject(loaded[index]);
    }
}

TEST_F(NetworkManagerTest, ResetPicksTheTransformOrNoneAndGroupsStayWithinRange)
{
    GameObject* go = CreateGameObject("viewed", "Transform", nullptr);
    NetworkView* view = AddView(*go);
    GameObject* other = CreateGameObject("other", "Transform", nullptr);
    view->SetObserved(other->QueryComponentExactType(ClassID_Transform));
    // Reset leaves an observed component alone while it still exists, even one on another game
    // object.
    view->Reset();
    EXPECT_EQ(other->QueryComponentExactType(ClassID_Transform), view->GetObserved());
    // Destroying the observed transform makes the view report null, and from that state Reset
    // falls back to the transform of the view's own game object.
    DestroyGameObject(other);
    EXPECT_EQ(nullptr, view->GetObserved());
    view->Reset();
    EXPECT_EQ(go->QueryComponentExactType(ClassID_Transform), view->GetObserved());

    // No Transform on this object, so Reset has nothing to pick and the observed component stays
    // null.
    GameObject* bare = CreateGameObject("bare", nullptr);
    NetworkView* loose = AddView(*bare);
    ASSERT_NE(nullptr, loose);
    view->SetObserved(nullptr);
    loose->Reset();
    EXPECT_EQ(nullptr, loose->GetObserved());

    LogCapture log(LogCapture::kQuietConsole);
    view->SetGroup(31);
    EXPECT_EQ(31, view->GetGroup());
    // 31 is the highest group. Both 32 and -1 are refused with one message apiece and leave the
    // group at 31, hence the count of two.
    view->SetGroup(32);
    view->SetGroup(-1);
    EXPECT_EQ(31, view->GetGroup());
    const std::vector<std::string> texts = log.Texts();
    EXPECT_EQ(2, (int)std::count(texts.begin(), texts.end(), std::string("Groups must be between 0 and 31.")));
    DestroyGameObject(go);
    DestroyGameObject(bare);
}

TEST_F(NetworkManagerTest, OwnersScopeSlotsAndInitialStatesFollowThePlayers)
{
    GameObject* go = CreateGameObject("viewed", "Transform", nullptr);
    NetworkView* view = AddView(*go);
    ASSERT_EQ(0, manager->InitializeServer(4, 0, false));
    // No state goes out, so the slot's bits stay as the registration left them.
    manager->SetSendingEnabled(view->GetGroup(), false);
    TakeAllEvents();
    RegisterRawClient();
    const std::vector<ConnectedPlayer> players = manager->GetConnectedPlayers();
    ASSERT_EQ(1u, players.size());
    // A copy, so its slot, player index and address can still be used after the disconnect at the
    // end.
    const ConnectedPlayer client = players[0];
    // The newcomer's slot is in scope and its initial state is still to go.
    EXPECT_TRUE(view->GetScopeIndex(client.initIndex));
    EXPECT_FALSE(view->GetInitialStateSent(client.initIndex));
    // Set by hand so that the disconnect below has a true bit to clear.
    view->SetInitialStateSent(client.initIndex, true);
    EXPECT_TRUE(view->GetInitialStateSent(client.initIndex));

    // Mine: the local address; the client's: its address; nobody's: unassigned.
    const NetworkViewID mine = manager->GetViewIDAllocator().AllocateViewID();
    view->SetViewID(mine);
    EXPECT_EQ(manager->GetLocalInternalAddress(), view->GetOwnerAddress());
    EXPECT_EQ(manager->GetUsedInitIndexCount(), view->GetScopeSize());
    ViewIDBatchAllocator& allocator = manager->GetViewIDAllocator();
    const uint32_t batch = allocator.AssignBatch(client.playerIndex);
    // The first ID of the client's batch: with a batch size of 50, batch 2 would give 100. The
    // owner is found from the batch an ID falls in, so the client owns it without having allocated
    // it.
    view->SetViewID(NetworkViewID::AllocatedID(batch * (uint32_t)allocator.GetBatchSize()));
    EXPECT_EQ(client.address, view->GetOwnerAddress());
    // Far beyond the batches handed out here: at a batch size of 50 it would fall in batch
    // 10737417, which belongs to no player.
    view->SetViewID(NetworkViewID::AllocatedID(0x1FFFFFF0));
    EXPECT_TRUE(view->GetOwnerAddress().IsUnassigned());

    LogCapture log(LogCapture::kQuietConsole);
    manager->SetDebugLevel(3);
    // SetScope takes a player index and finds that player's slot, while GetScopeIndex and
    // SetScopeIndex take the slot itself. The two numbers are not interchangeable.
    EXPECT_TRUE(view->SetScope(client.playerIndex, false));
    EXPECT_FALSE(view->GetScopeIndex(client.initIndex));
    EXPECT_TRUE(Logged(log, "Scope index " + std::to_string(client.initIndex) + " is now out of scope for"));
    // A slot past the end needs no player behind it. The scope grows to 6 + 1 = 7 entries, and a
    // slot filled in on the way, such as 5, starts out of scope.
    view->SetScopeIndex(6, true);
    EXPECT_TRUE(view->GetScopeIndex(6));
    EXPECT_FALSE(view->GetScopeIndex(5));
    EXPECT_EQ(7u, view->GetScopeSize());
    EXPECT_TRUE(Logged(log, "New scope index 6 is now in scope for"));
    // An unknown player gives false and a log message.
    EXPECT_FALSE(view->SetScope(77, true));
    EXPECT_TRUE(Logged(log, "Player index 77 not found when setting scope in network view"));

    // A disconnect forgets every initial state and every owner.
    view->SetViewID(mine);
    manager->Disconnect(0, false);
    EXPECT_FALSE(view->GetInitialStateSent(client.initIndex));
    EXPECT_EQ(0u, view->GetOwnerAddress().binaryAddress);
    DestroyGameObject(go);
}
} // namespace
