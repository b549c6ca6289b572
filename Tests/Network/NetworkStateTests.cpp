// State synchronisation between the manager and a raw kit peer on 127.0.0.1: the exact initial and
// update packets of a transform, delta and unreliable modes, a script's own state, and state from
// a client that is refused (another owner's view, values that are not finite).
#include "Network/NetworkTestSupport.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>

#include "Runtime/Mono/MonoBehaviour.h"
#include "Runtime/Network/NetworkView.h"
#include "Runtime/Network/ValuePacker.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Objects/GameObjectUtility.h"
#include "Runtime/Objects/Transform.h"
#include "Support/LogCapture.h"

namespace
{
// Tests the state packets a server and a raw peer exchange for transforms, scripts, an animation
// and a rigidbody. Expected bytes are built by hand and compared with what arrived, or sent so
// that the component and the log can be checked. A packet is nine bytes of timestamp, then message
// ID, view ID and values, either in full or as a changed bit with the value after it.
// StartWithView comes first, as it sets the address, object and view; WaitState and SendState then
// strip and add the timestamp. The animation and rigidbody tests swap in fake modules and restore
// the saved ones.
uint32_t FloatBits(float value)
{
    uint32_t bits;
    std::memcpy(&bits, &value, 4);
    return bits;
}

// The bits a delta packer writes for a float against a previous value it differs from, or not.
void WriteDeltaFloat(NetKit::BitStream& stream, float value, float previous, float precision)
{
    // Strictly greater, so a change of exactly the precision is sent. Against 1.0 at 0.00001, the
    // value 1.000005 gives a single 0 bit, and 1.00002 gives a 1 bit and 32 more. A comparison
    // with NaN is false, so NaN is written in full, which lets a test put it into a delta packet.
    if (precision > std::fabs(value - previous))
        stream.WriteBit(false);
    else
    {
        stream.WriteBit(true);
        stream.Write(FloatBits(value));
    }
}

// The form without a changed bit, as unreliable state uses it: 32 bits whatever the value.
void WriteFullFloat(NetKit::BitStream& stream, float value)
{
    stream.Write(FloatBits(value));
}

// Header after the timestamp: message ID and view ID.
std::vector<uint8_t> Body(const NetKit::BitStream& stream)
{
    return std::vector<uint8_t>(stream.GetData(), stream.GetData() + stream.GetNumberOfBytesUsed());
}

// The ten values of a transform in wire order, so that packing and precision can both go by one
// index.
struct TransformValues
{
    Vector3f position;
    Quaternionf rotation;
    Vector3f scale;
    float At(int i) const
    {
        // 0 to 2 are the position, 3 to 6 the rotation, 7 to 9 the scale. The index is not checked
        // and has to stay within 0 to 9.
        const float all[10] = {position.x, position.y, position.z, rotation.x, rotation.y,
                               rotation.z, rotation.w, scale.x,    scale.y,    scale.z};
        return all[i];
    }
};

// Indices 3 to 6 are the rotation, whose precision is ten times coarser than that of position and
// scale. The range has to follow the order in TransformValues::At.
float PrecisionAt(int i)
{
    return i >= 3 && i < 7 ? 0.0001f : 0.00001f;
}

// The expected packet from the state message ID on: ID, view ID, then each value.
std::vector<uint8_t> ExpectedTransform(uint8_t id, const NetworkViewID& viewID, const TransformValues& now,
                                       const TransformValues* previous)
{
    // With a previous state the values are delta coded, without one they are written in full.
    // Against all zeros, a transform at (1, 2, 3) with identity rotation and scale 1 has seven
    // values that differ, so its values take 10 + 7 * 32 = 234 bits; in full they take 320.
    NetKit::BitStream stream;
    stream.Write(id);
    viewID.Write(stream);
    for (int i = 0; i < 10; ++i)
    {
        if (previous != nullptr)
            WriteDeltaFloat(stream, now.At(i), previous->At(i), PrecisionAt(i));
        else
            WriteFullFloat(stream, now.At(i));
    }
    return Body(stream);
}

class NetworkStateTest : public NetworkManagerTest
{
protected:
    // The next state packet (timestamped, the ID at byte 9) from the raw inbox: its bytes from the
    // ID on, or empty after the limit.
    std::vector<uint8_t> WaitState(uint8_t id, uint32_t limitMs = 5000)
    {
        const uint64_t end = NetKit::GetTimeMS() + limitMs;
        for (;;)
        {
            // The size is tested first so that byte 9 exists. Only the packet returned is erased;
            // states with another ID stay in the inbox for a later wait.
            for (auto it = rawInbox.begin(); it != rawInbox.end(); ++it)
                if (it->first.size() > 9 && it->first[0] == NetKit::ID_TIMESTAMP && it->first[9] == id)
                {
                    std::vector<uint8_t> bytes(it->first.begin() + 9, it->first.end());
                    rawInbox.erase(it);
                    return bytes;
                }
            // Tested after the search, so a limit of 0 looks once at what is already there and
            // pumps nothing.
            if (NetKit::GetTimeMS() >= end)
                return {};
            Pump(1);
        }
    }

    // A state packet as the raw client sends it: timestamp, then the body.
    bool SendState(const std::vector<uint8_t>& body)
    {
        std::vector<uint8_t> bytes = {NetKit::ID_TIMESTAMP};
        const uint64_t now = NetKit::GetTimeMS();
        // Eight bytes, highest first. With the ID_TIMESTAMP byte that makes nine, so the state ID
        // lands at byte 9.
        for (int shift = 56; shift >= 0; shift -= 8)
            bytes.push_back((uint8_t)(now >> shift));
        bytes.insert(bytes.end(), body.begin(), body.end());
        return SendRaw(bytes, server);
    }

    // Server with a registered raw client and a view that observes a transform.
    void StartWithView(int32_t mode, bool serverOwned)
    {
        ASSERT_EQ(0, manager->InitializeServer(4, 0, false));
        const std::vector<uint8_t> reply = RegisterRawClient();
        // The batch number is read from bytes 21 to 24 below, so the reply needs at least 25.
        ASSERT_GE(reply.size(), 25u);
        server = rawSender;
        client = manager->GetPlayer(1)->address;
        // The client's first batch (the reply's first batch number).
        clientBatch = ((uint32_t)reply[21] << 24) | ((uint32_t)reply[22] << 16) | ((uint32_t)reply[23] << 8) | reply[24];
        go = CreateGameObject("moving", "Transform", nullptr);
        transform = static_cast<Transform*>(go->QueryComponentExactType(ClassID_Transform));
        // There is no SetObserved call here: the transform tests rely on the view observing the
        // transform by itself, and tests of other components set theirs afterwards.
        view = AddComponent<NetworkView>(*go);
        view->SetStateSynchronization(mode);
        view->SetEnabled(false);
        view->SetEnabled(true);
        // A batch holds 50 IDs, so batch * 50 + 3 lies in the client's batch and makes player 1
        // the owner; batch 2 would give 103. AllocateViewID gives one of the server's own.
        const NetworkViewID id = serverOwned ? manager->AllocateViewID()
                                             : NetworkViewID::AllocatedID(clientBatch * 50 + 3);
        view->SetViewID(id);
        TakeAllEvents();
    }

    NetKit::SystemAddress server, client;
    // Set by StartWithView. The IDs from clientBatch * 50 to clientBatch * 50 + 49 belong to the
    // client.
    uint32_t clientBatch = 0;
    GameObject* go = nullptr;
    Transform* transform = nullptr;
    NetworkView* view = nullptr;
};

TEST_F(NetworkStateTest, AServerSendsTheInitialStateOnceThenOnlyChangesBeyondThePrecision)
{
    StartWithView(NetworkView::kReliableDeltaCompressed, true);
    TransformValues first{Vector3f(1.0f, 2.0f, 3.0f), Quaternionf::identity(), Vector3f(1.0f, 1.0f, 1.0f)};
    transform->SetLocalTRS(first.position, first.rotation, first.scale);
    // Before the first send the comparison image is all zeros, so the rotation is four zeros and
    // not identity. Its w of 1 therefore counts as a change and is sent.
    const TransformValues zero{Vector3f::zero, Quaternionf(0, 0, 0, 0), Vector3f::zero};
    EXPECT_EQ(ExpectedTransform(kStateInitial, view->GetViewID(), first, &zero), WaitState(kStateInitial));

    // Nothing changed: no packet at all; a change below the precision neither.
    EXPECT_TRUE(WaitState(kStateUpdate, 300).empty());
    transform->SetLocalTRS(Vector3f(1.000005f, 2.0f, 3.0f), first.rotation, first.scale);
    EXPECT_TRUE(WaitState(kStateUpdate, 300).empty());

    TransformValues moved = first;
    // x is 0.00002 off and z went from 3 to 5. Both are sent as new values, not as differences,
    // and the other eight values are a 0 bit each: 10 + 2 * 32 = 74 bits.
    moved.position = Vector3f(1.00002f, 2.0f, 5.0f);
    transform->SetLocalTRS(moved.position, moved.rotation, moved.scale);
    EXPECT_EQ(ExpectedTransform(kStateUpdate, view->GetViewID(), moved, &first), WaitState(kStateUpdate));
    EXPECT_TRUE(WaitState(kStateInitial, 200).empty());

    // Out of scope: nothing goes to the player.
    ASSERT_TRUE(view->SetScope(1, false));
    // Far beyond the precision, so only the scope can hold this change back.
    transform->SetLocalTRS(Vector3f(9.0f, 9.0f, 9.0f), moved.rotation, moved.scale);
    EXPECT_TRUE(WaitState(kStateUpdate, 300).empty());
    DestroyGameObject(go);
}

TEST_F(NetworkStateTest, UnreliableStateIsCompleteAndSentAtEveryInterval)
{
    StartWithView(NetworkView::kUnreliable, true);
    TransformValues values{Vector3f(4.0f, 5.0f, 6.0f), Quaternionf::identity(), Vector3f(2.0f, 2.0f, 2.0f)};
    transform->SetLocalTRS(values.position, values.rotation, values.scale);
    // No previous state is passed, because this mode has no changed bits, not even in the initial
    // packet.
    EXPECT_EQ(ExpectedTransform(kStateInitial, view->GetViewID(), values, nullptr), WaitState(kStateInitial));
    // Unchanged, still sent, in full.
    EXPECT_EQ(ExpectedTransform(kStateUpdate, view->GetViewID(), values, nullptr), WaitState(kStateUpdate));
    // A second one shows that the sending repeats and was not a single follow-up to the initial
    // state.
    EXPECT_EQ(ExpectedTransform(kStateUpdate, view->GetViewID(), values, nullptr), WaitState(kStateUpdate));
    DestroyGameObject(go);
}

TEST_F(NetworkStateTest, TheServerAppliesStateOnlyFromTheViewsOwnerAndOnlyFiniteValues)
{
    StartWithView(NetworkView::kReliableDeltaCompressed, false);
    const TransformValues zero{Vector3f::zero, Quaternionf(0, 0, 0, 0), Vector3f::zero};
    TransformValues sent{Vector3f(7.0f, 8.0f, 9.0f), Quaternionf(0.0f, 0.0f, 0.0f, 1.0f), Vector3f(1.0f, 1.0f, 1.0f)};

    // An update before any initial state is ignored in delta mode.
    {
        // The block ends this capture before the next one starts, so the counts further down see
        // only later lines.
        LogCapture log(LogCapture::kQuietConsole);
        // The packet is well formed and comes from the owner, so the missing initial state is what
        // gets it refused.
        ASSERT_TRUE(SendState(ExpectedTransform(kStateUpdate, view->GetViewID(), sent, &zero)));
        const uint64_t end = NetKit::GetTimeMS() + 5000;
        while (CountContaining(log, "no initial state has ever been sent") == 0 && NetKit::GetTimeMS() < end)
            Pump(1);
        EXPECT_EQ(1u, CountContaining(log, "no initial state has ever been sent"));
        EXPECT_EQ(Vector3f::zero, transform->GetLocalPosition());
    }
    // From the owner: applied.
    ASSERT_TRUE(SendState(ExpectedTransform(kStateInitial, view->GetViewID(), sent, &zero)));
    const uint64_t end = NetKit::GetTimeMS() + 5000;
    while (transform->GetLocalPosition() != sent.position && NetKit::GetTimeMS() < end)
        Pump(1);
    EXPECT_EQ(sent.position, transform->GetLocalPosition());

    LogCapture log(LogCapture::kQuietConsole);
    // Not finite: refused, nothing moves.
    TransformValues bad = sent;
    // WriteDeltaFloat writes both bad values in full: a comparison with NaN is false, and infinity
    // is further off than the precision.
    bad.position.y = std::numeric_limits<float>::quiet_NaN();
    bad.scale.z = std::numeric_limits<float>::infinity();
    ASSERT_TRUE(SendState(ExpectedTransform(kStateUpdate, view->GetViewID(), bad, &sent)));
    // Sent twice to show that the refusal is logged once.
    ASSERT_TRUE(SendState(ExpectedTransform(kStateUpdate, view->GetViewID(), bad, &sent)));
    // The server's own view: the client does not own it.
    GameObject* other = CreateGameObject("servers", "Transform", nullptr);
    NetworkView* serverView = AddComponent<NetworkView>(*other);
    serverView->SetViewID(manager->AllocateViewID());
    ASSERT_TRUE(SendState(ExpectedTransform(kStateInitial, serverView->GetViewID(), sent, &zero)));
    // No view has this scene ID, so this one fails in the lookup, before any question of
    // ownership.
    ASSERT_TRUE(SendState(ExpectedTransform(kStateInitial, NetworkViewID::SceneID(4), sent, &zero)));
    // An unknown message as end mark: once it is logged, the states sent before it have been dealt
    // with.
    ASSERT_TRUE(SendRaw({210}, server));
    const uint64_t stop = NetKit::GetTimeMS() + 5000;
    while (log.Text().find("Unhandled message 210") == std::string::npos && NetKit::GetTimeMS() < stop)
        Pump(1);
    EXPECT_EQ(1u, CountContaining(log, "state update with a value that is not finite"));
    EXPECT_EQ(1u, CountContaining(log, "state update for a view the sender does not own"));
    EXPECT_EQ(1u, CountContaining(log, "View ID SceneID: 4 Level Prefix: 0 not found during lookup"));
    EXPECT_EQ(sent.position, transform->GetLocalPosition());
    EXPECT_EQ(sent.scale, transform->GetLocalScale());
    Transform* otherTransform = static_cast<Transform*>(other->QueryComponentExactType(ClassID_Transform));
    EXPECT_EQ(Vector3f::zero, otherTransform->GetLocalPosition());
    DestroyGameObject(other);
    DestroyGameObject(go);
}

TEST_F(NetworkStateTest, AViewOfAnUnsupportedComponentLogsAtEverySendAndSendsNothing)
{
    StartWithView(NetworkView::kReliableDeltaCompressed, true);
    // The view observes itself, a component type that has no state packing.
    view->SetObserved(view);
    LogCapture log(LogCapture::kQuietConsole);
    // The initial state goes out whatever the pack says: here only its header.
    NetKit::BitStream header;
    header.Write((uint8_t)kStateInitial);
    view->GetViewID().Write(header);
    EXPECT_EQ(Body(header), WaitState(kStateInitial));
    // Long enough for several send intervals. The wait of 0 below then only searches what these
    // frames brought in.
    Pump(400);
    EXPECT_TRUE(WaitState(kStateUpdate, 0).empty());
    // At least two lines, as this message is repeated at each send, unlike the refusals of
    // arriving state.
    EXPECT_LE(2u, CountContaining(log, "Network View synchronization of  NetworkView is not supported."));
    DestroyGameObject(go);
}

TEST_F(NetworkStateTest, AShortPacketLeavesTheMissingValuesAsTheyWere)
{
    StartWithView(NetworkView::kUnreliable, false);
    transform->SetLocalTRS(Vector3f(1.0f, 1.0f, 1.0f), Quaternionf::identity(), Vector3f(3.0f, 3.0f, 3.0f));
    NetKit::BitStream stream;
    stream.Write((uint8_t)kStateInitial);
    view->GetViewID().Write(stream);
    // Only x and y, in the full form of the unreliable mode. The packet ends before z, so z has to
    // keep its 1 and the scale its 3.
    WriteFullFloat(stream, 5.0f);
    WriteFullFloat(stream, 6.0f);
    ASSERT_TRUE(SendState(Body(stream)));
    const uint64_t end = NetKit::GetTimeMS() + 5000;
    while (transform->GetLocalPosition().x != 5.0f && NetKit::GetTimeMS() < end)
        Pump(1);
    EXPECT_EQ(Vector3f(5.0f, 6.0f, 1.0f), transform->GetLocalPosition());
    EXPECT_EQ(Vector3f(3.0f, 3.0f, 3.0f), transform->GetLocalScale());
    DestroyGameObject(go);
}
} // namespace

namespace
{
// The script's values as its packer writes them against an empty image.
std::vector<uint8_t> ExpectedScriptState(uint8_t id, const NetworkViewID& viewID, int32_t count, float speed,
                                         Vector3f where, std::string note)
{
    NetKit::BitStream stream;
    stream.Write(id);
    viewID.Write(stream);
    // A new empty image for each call, so the values are packed as in a first state. The packer
    // gets its address, so the image has to be declared first and outlive it.
    std::vector<uint8_t> image;
    ValuePacker packer(stream, &image, nullptr, 0, false);
    packer.Serialize(count);
    packer.Serialize(speed, 0.00001f);
    packer.Serialize(where, 0.00001f);
    packer.Serialize(note);
    return Body(stream);
}

TEST_F(NetworkStateTest, AScriptPacksItsOwnStateAndReceivesTheOwnersState)
{
    StartWithView(NetworkView::kReliableDeltaCompressed, true);
    MonoBehaviour* script = AddBehaviour(*go, "StateScript", "state");
    ASSERT_NE(nullptr, script);
    // Done before the next wait pumps frames, so the initial state is packed by the script and not
    // taken from the transform.
    view->SetObserved(script);
    EXPECT_EQ(ExpectedScriptState(kStateInitial, view->GetViewID(), 42, 1.5f, Vector3f(1, 2, 3), "hi"),
              WaitState(kStateInitial));
    // Packed at every interval, sent only once: nothing changed.
    const std::string packs = TakeAllEvents();
    // A find result of 0 means that the record starts with this text. While the script writes
    // there is no sender and the last figure is -1; when it reads the client's state below, it is
    // 1.
    EXPECT_EQ(0u, packs.find("Serialize(w,42,1.5,1,hi," + view->GetViewID().ToString() + ",-1,-1)")) << packs;
    EXPECT_TRUE(WaitState(kStateUpdate, 200).empty());
    // Gone before the second half, where the event text is compared exactly and more records of
    // this script would spoil it.
    DestroyGameObject(go);

    // A view the client owns takes the client's state into the script.
    GameObject* owned = CreateGameObject("owned", "Transform", nullptr);
    NetworkView* ownedView = AddComponent<NetworkView>(*owned);
    MonoBehaviour* receiver = AddBehaviour(*owned, "StateScript", "state");
    ownedView->SetObserved(receiver);
    // In the client's batch again, but not the ID that StartWithView used.
    ownedView->SetViewID(NetworkViewID::AllocatedID(clientBatch * 50 + 7));
    TakeAllEvents();
    ASSERT_TRUE(SendState(ExpectedScriptState(kStateInitial, ownedView->GetViewID(), 7, 2.5f, Vector3f(4, 5, 6), "yo")));
    EXPECT_EQ("Serialize(r,7,2.5,4,yo," + ownedView->GetViewID().ToString() + ",t,1)",
              WaitEvents("Serialize(r"));
    DestroyGameObject(owned);
}

TEST_F(NetworkStateTest, AViewDestroyedByAnotherViewsScriptDuringThePassIsNotSent)
{
    StartWithView(NetworkView::kReliableDeltaCompressed, true);
    MonoBehaviour* script = AddBehaviour(*go, "DestroyingStateScript", "destroying");
    ASSERT_NE(nullptr, script);
    view->SetObserved(script);
    // Later in the pass than the destroying view.
    GameObject* victim = CreateGameObject("victim", "Transform", nullptr);
    NetworkView* victimView = AddComponent<NetworkView>(*victim);
    victimView->SetViewID(manager->AllocateViewID());
    // Copied now, because victimView no longer exists once the script has run.
    const NetworkViewID victimID = victimView->GetViewID();
    // Set last, when the victim has its ID and the ID is saved, as the script destroys the object
    // named here during a pass.
    SetStaticString("DestroyingStateScript", "victim", "victim");
    EXPECT_EQ("Destroyed", WaitEvents("Destroyed"));
    EXPECT_EQ(nullptr, manager->FindView(victimID));
    // The pass went on without the destroyed view, and the next passes too: the destroying
    // view's state keeps coming, the victim's never came.
    Pump(300);
    NetKit::BitStream header;
    header.Write((uint8_t)kStateInitial);
    victimID.Write(header);
    const std::vector<uint8_t> victimHeader = Body(header);
    // Searches what is left of the client's packets, past the nine timestamp bytes. The size is
    // tested first so that the comparison does not run beyond the packet.
    for (const auto& entry : rawInbox)
        EXPECT_FALSE(entry.first.size() >= 9 + victimHeader.size() &&
                     std::equal(victimHeader.begin(), victimHeader.end(), entry.first.begin() + 9))
            << "the destroyed view's state went out";
    DestroyGameObject(go);
}

TEST_F(NetworkStateTest, AScriptThatPacksNothingSendsOnlyTheInitialHeader)
{
    StartWithView(NetworkView::kReliableDeltaCompressed, true);
    MonoBehaviour* script = AddBehaviour(*go, "SilentStateScript", "silent");
    ASSERT_NE(nullptr, script);
    view->SetObserved(script);
    NetKit::BitStream header;
    header.Write((uint8_t)kStateInitial);
    view->GetViewID().Write(header);
    EXPECT_EQ(Body(header), WaitState(kStateInitial));
    EXPECT_TRUE(WaitState(kStateUpdate, 300).empty());
    // Shows that the script was asked for its state, so the silence comes from what it packed and
    // not from a view that was skipped.
    EXPECT_NE(std::string::npos, TakeAllEvents().find("Silent"));
    DestroyGameObject(go);
}
} // namespace

#include "Runtime/Animation/AnimationModule.h"
#include "Runtime/Physics/PhysicsModule.h"
#include "Runtime/Player/AnimationModuleInterface.h"
#include "Runtime/Player/ModuleInterfaces.h"
#include "Runtime/Player/PhysicsModuleInterface.h"

namespace
{
// These initialisers run before the tests, so the modules are registered by then; the bool only
// gives the call a place to run. Within one file they run from top to bottom, physics before
// animation.
const bool s_PhysicsModuleAdded = AddBehaviourTestModule(&RegisterModule_Physics);
const bool s_AnimationModuleAdded = AddBehaviourTestModule(&RegisterModule_Animation);

// Three animation states the fake module reports and records.
class FakeAnimationModule : public AnimationModuleInterface
{
public:
    // Has to match the size of current, which the copy loops below index up to count.
    int32_t GetAnimationStateCount(Object&) override { return 3; }
    void GetAnimationStates(Object&, AnimationStateForNetwork* states, int32_t count) override
    {
        for (int32_t i = 0; i < count; ++i)
            states[i] = current[i];
    }
    void SetAnimationStates(Object&, const AnimationStateForNetwork* states, int32_t count) override
    {
        for (int32_t i = 0; i < count; ++i)
            current[i] = states[i];
        ++writes;
    }
    AnimationStateForNetwork current[3];
    int writes = 0;
};

TEST_F(NetworkStateTest, ALegacyAnimationSendsEachStatesEnabledFlagWeightAndTime)
{
    StartWithView(NetworkView::kReliableDeltaCompressed, true);
    FakeAnimationModule fake;
    fake.current[0] = {true, 1.0f, 0.5f};
    fake.current[1] = {false, 0.0f, 0.0f};
    fake.current[2] = {true, 0.25f, 2.0f};
    AnimationModuleInterface* saved = GetAnimationModuleInterface();
    // Swapped in before the component is added. The saved module has to be put back before the
    // test returns, because fake lives on its stack.
    SetAnimationModuleInterface(&fake);
    Component* animation = AddComponent(*go, ClassID_Animation);
    ASSERT_NE(nullptr, animation);
    view->SetObserved(animation);

    NetKit::BitStream expected;
    expected.Write((uint8_t)kStateInitial);
    view->GetViewID().Write(expected);
    // States 0 and 2 take 1 + 33 + 33 = 67 bits each, and state 1, all zero, takes 3, so the
    // values come to 137 bits.
    for (const AnimationStateForNetwork& state : fake.current)
    {
        // A bool is its bit alone; weight and time are compared with zero at 0.01.
        expected.WriteBit(state.enabled);
        WriteDeltaFloat(expected, state.weight, 0.0f, 0.01f);
        WriteDeltaFloat(expected, state.time, 0.0f, 0.01f);
    }
    EXPECT_EQ(Body(expected), WaitState(kStateInitial));
    // A time change below the precision sends nothing; above it, an update.
    fake.current[2].time = 2.005f;
    // 2.005 is 0.005 off the 2.0 that was sent, half the precision.
    EXPECT_TRUE(WaitState(kStateUpdate, 300).empty());
    fake.current[2].time = 2.5f;
    NetKit::BitStream update;
    update.Write((uint8_t)kStateUpdate);
    view->GetViewID().Write(update);
    const AnimationStateForNetwork before[3] = {{true, 1.0f, 0.5f}, {false, 0.0f, 0.0f}, {true, 0.25f, 2.0f}};
    for (int i = 0; i < 3; ++i)
    {
        // The enabled flag goes into the update whether it changed or not, so this one has 9
        // single bits and the 32 of the new time.
        update.WriteBit(fake.current[i].enabled);
        WriteDeltaFloat(update, fake.current[i].weight, before[i].weight, 0.01f);
        WriteDeltaFloat(update, fake.current[i].time, before[i].time, 0.01f);
    }
    EXPECT_EQ(Body(update), WaitState(kStateUpdate));
    SetAnimationModuleInterface(saved);
    DestroyGameObject(go);
}

// Keeps one state for every rigidbody: what the state code reads and writes, without a physics
// scene.
class FakePhysicsModule : public PhysicsModuleInterface
{
public:
    // The component is ignored, so a test can follow one rigidbody at a time. Values are stored as
    // they come, so one that is not finite would show up in state if it got through.
    void SetRigidbodyState(Component&, const RigidbodyState& value) override
    {
        state = value;
        ++writes;
    }
    void GetRigidbodyState(Component&, RigidbodyState& value) override { value = state; }
    Vector3f GetRigidbodyVelocity(Component&) override { return state.velocity; }
    Vector3f GetGravity() override { return Vector3f::zero; }
    // From here on the functions only satisfy the interface, with empty results.
    Handle CreateMeshFromStream(MeshKind, Handle) override { return 0; }
    void ReleaseTriangleMesh(Handle) override {}
    void ReleaseConvexMesh(Handle) override {}
    void SetCapsuleHeight(Component&, float) override {}
    MonoObject* CreateCollisionObject(void*) override { return nullptr; }
    PPtr<Object> GetColliderSharedMaterial(Component&) override { return PPtr<Object>(); }
    PPtr<Mesh> GetMeshColliderSharedMesh(Component&) override { return PPtr<Mesh>(); }
    bool CookMesh(Mesh&, MeshKind, const Matrix4x4f&, int32_t, Handle) override { return false; }
    Handle CreateMesh(Mesh&, MeshKind, const Matrix4x4f&, int32_t) override { return 0; }
    Handle CookMeshToStream(Mesh&, MeshKind) override { return 0; }
    void DeleteStream(Handle) override {}
    RigidbodyState state;
    int writes = 0;
};

TEST_F(NetworkStateTest, ARigidbodySendsItsPoseAndVelocitiesAndTakesTheOwnersOnlyWhenFinite)
{
    StartWithView(NetworkView::kUnreliable, false);
    FakePhysicsModule fake;
    PhysicsModuleInterface* saved = GetPhysicsModuleInterface();
    SetPhysicsModuleInterface(&fake);
    Component* body = AddComponent(*go, ClassID_Rigidbody);
    ASSERT_NE(nullptr, body);
    view->SetObserved(body);
    RigidbodyState sent;
    sent.position = Vector3f(1, 2, 3);
    sent.rotation = Quaternionf(0, 0, 0, 1);
    sent.velocity = Vector3f(0.5f, 0, 0);
    sent.angularVelocity = Vector3f(0, 0.25f, 0);
    // Thirteen floats in full, as the view is unreliable: 13 * 32 = 416 bits after the header, in
    // the order position, rotation, velocity, angular velocity.
    auto packet = [&](const RigidbodyState& state) {
        NetKit::BitStream stream;
        stream.Write((uint8_t)kStateInitial);
        view->GetViewID().Write(stream);
        const float values[13] = {state.position.x, state.position.y, state.position.z, state.rotation.x,
                                  state.rotation.y, state.rotation.z, state.rotation.w, state.velocity.x,
                                  state.velocity.y, state.velocity.z, state.angularVelocity.x,
                                  state.angularVelocity.y, state.angularVelocity.z};
        for (float value : values)
            WriteFullFloat(stream, value);
        return Body(stream);
    };
    ASSERT_TRUE(SendState(packet(sent)));
    RigidbodyState now;
    const uint64_t end = NetKit::GetTimeMS() + 5000;
    do
    {
        Pump(1);
        GetPhysicsModuleInterface()->GetRigidbodyState(*body, now);
    } while (now.position != sent.position && NetKit::GetTimeMS() < end);
    EXPECT_EQ(sent.position, now.position);
    EXPECT_EQ(sent.velocity, now.velocity);
    EXPECT_EQ(sent.angularVelocity, now.angularVelocity);

    LogCapture log(LogCapture::kQuietConsole);
    RigidbodyState bad = sent;
    // A finite position unlike the stored one: if the values ahead of the infinity were applied on
    // their own, it would show here.
    bad.position = Vector3f(9, 9, 9);
    bad.velocity.y = std::numeric_limits<float>::infinity();
    ASSERT_TRUE(SendState(packet(bad)));
    ASSERT_TRUE(SendRaw({210}, server));
    const uint64_t stop = NetKit::GetTimeMS() + 5000;
    while (log.Text().find("Unhandled message 210") == std::string::npos && NetKit::GetTimeMS() < stop)
        Pump(1);
    EXPECT_EQ(1u, CountContaining(log, "state update with a value that is not finite"));
    GetPhysicsModuleInterface()->GetRigidbodyState(*body, now);
    EXPECT_EQ(sent.position, now.position);
    // One write for the good packet and none for the bad one.
    EXPECT_EQ(1, fake.writes);
    DestroyGameObject(go);
    // Restored after the object is gone, so the rigidbody meets the same module from creation to
    // destruction.
    SetPhysicsModuleInterface(saved);
}
} // namespace
