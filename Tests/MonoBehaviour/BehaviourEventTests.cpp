// The order of script events: loading a stored scene, frames, enabling and activation, execution
// orders, objects created and destroyed by scripts in their own events, and destruction.
#include "BehaviourTestSupport.h"

#include "Runtime/Objects/BehaviourUpdateList.h"
#include "Runtime/Objects/BuiltinMessages.h"
#include "Runtime/Objects/CloneObject.h"
#include "Runtime/Objects/GameObjectUtilityDestroy.h"

namespace
{
typedef BehaviourTest BehaviourEvents;
} // namespace

TEST_F(BehaviourEvents, StoredSceneWakesThenRunsFramesInTheScriptsOrder)
{
    std::vector<GameObject*> scene = LoadStoredScene(
        "events.level",
        {{"Recorder", 0}, {"EarlyRecorder", -10}, {"LateRecorder", 10}},
        {{"A", true, {{"Recorder", "a"}, {"LateRecorder", "late"}}},
         {"B", true, {{"EarlyRecorder", "early"}, {"Recorder", "off", false}}},
         {"C", false, {{"Recorder", "c"}}}});
    ASSERT_EQ(scene.size(), 3u);
    // Woken in the loaded objects' order: enabled scripts get Awake and OnEnable, a disabled one on
    // an active game object only Awake, those of an inactive game object nothing.
    EXPECT_EQ(TakeEvents(), "a.Awake a.OnEnable late.Awake late.OnEnable early.Awake early.OnEnable off.Awake");
    MonoBehaviour* off = FindBehaviour(*scene[1], "off");
    ASSERT_NE(off, nullptr);
    EXPECT_TRUE(off->DidAwake());
    EXPECT_FALSE(off->GetEnabled());

    // Start comes at the first delayed-call pass, in the order the behaviours were enabled; every
    // per-frame list runs by execution order.
    RunFrame();
    EXPECT_EQ(TakeEvents(), "a.Start late.Start early.Start "
                            "early.FixedUpdate a.FixedUpdate late.FixedUpdate "
                            "early.Update a.Update late.Update "
                            "early.LateUpdate a.LateUpdate late.LateUpdate");

    // Enabling: OnEnable at once, Start before its first update, then the key's list (after a).
    off->SetEnabled(true);
    EXPECT_EQ(TakeEvents(), "off.OnEnable");
    RunFrame();
    EXPECT_EQ(TakeEvents(), "off.Start "
                            "early.FixedUpdate a.FixedUpdate off.FixedUpdate late.FixedUpdate "
                            "early.Update a.Update off.Update late.Update "
                            "early.LateUpdate a.LateUpdate off.LateUpdate late.LateUpdate");

    // Activation wakes the inactive game object's script; deactivation disables and stops it.
    scene[2]->Activate();
    EXPECT_EQ(TakeEvents(), "c.Awake c.OnEnable");
    scene[1]->Deactivate(0);
    EXPECT_EQ(TakeEvents(), "early.OnDisable off.OnDisable");

    // Destroying a game object: every script is disabled, then destroyed, in component order.
    DestroyGameObject(scene[0]);
    EXPECT_EQ(TakeEvents(), "a.OnDisable late.OnDisable a.OnDestroy late.OnDestroy");
    RunFrame();
    EXPECT_EQ(TakeEvents(), "c.Start c.FixedUpdate c.Update c.LateUpdate");
}

TEST_F(BehaviourEvents, BehavioursAddedAtRunTimeStartBeforeTheirFirstUpdate)
{
    GameObject* holder = NewGameObject("holder");
    TestScript("EarlyRecorder", -5);
    ASSERT_NE(AddBehaviour(*holder, "Recorder", "first"), nullptr);
    ASSERT_NE(AddBehaviour(*holder, "EarlyRecorder", "early"), nullptr);
    ASSERT_NE(AddBehaviour(*holder, "UpdateOnly", "plain"), nullptr);
    EXPECT_EQ(TakeEvents(), "first.Awake first.OnEnable early.Awake early.OnEnable");
    RunFrames(2);
    EXPECT_EQ(TakeEvents(), "first.Start early.Start "
                            "early.FixedUpdate first.FixedUpdate "
                            "early.Update first.Update plain.Update "
                            "early.LateUpdate first.LateUpdate "
                            "early.FixedUpdate first.FixedUpdate "
                            "early.Update first.Update plain.Update "
                            "early.LateUpdate first.LateUpdate");

    // A behaviour enabled between frames whose delayed Start has not come yet still starts first.
    MonoBehaviour* late = AddBehaviour(*holder, "Recorder", "late");
    ASSERT_NE(late, nullptr);
    late->SetEnabled(false);
    late->SetEnabled(true);
    TakeEvents();
    GetBehaviourManager()->Tick();
    EXPECT_EQ(TakeEvents(), "early.Update first.Update plain.Update late.Start late.Update");
}

// The updates of a frame run together: a script that raises is logged with its own behaviour and
// the calls after it in the same list still run, this frame and the next.
TEST_F(BehaviourEvents, AnUpdateThatRaisesIsLoggedAndTheOthersStillRun)
{
    GameObject* holder = NewGameObject("holder");
    ASSERT_NE(AddBehaviour(*holder, "UpdateOnly", "before"), nullptr);
    MonoBehaviour* thrower = AddBehaviour(*holder, "ThrowInUpdate", "bad");
    ASSERT_NE(thrower, nullptr);
    ASSERT_NE(AddBehaviour(*holder, "UpdateOnly", "after"), nullptr);
    LogCapture log(LogCapture::kQuietConsole);
    // Start and the first updates.
    RunFrame();
    TakeEvents();
    for (int frame = 0; frame < 2; ++frame)
    {
        GetBehaviourManager()->Tick();
        EXPECT_EQ(TakeEvents(), "before.Update bad.Update after.Update") << frame;
    }
    const std::vector<LogEntry> entries = log.Entries();
    ASSERT_EQ(entries.size(), 3u);
    for (const LogEntry& entry : entries)
    {
        EXPECT_NE(entry.text.find("InvalidOperationException: update failed"), std::string::npos) << entry.text;
        EXPECT_EQ(entry.instanceID, thrower->GetInstanceID());
    }
}

TEST_F(BehaviourEvents, ScriptsThatCreateAndDestroyObjectsInTheirOwnEvents)
{
    struct Case
    {
        const char* what;
        const char* className;
        const char* label;
        const char* added;
        const char* frame;
    };
    const Case cases[] = {
        {"a game object made in Update starts in the same frame, after Update", "SpawnInUpdate", "s",
         "s.Awake s.OnEnable",
         "s.Start s.FixedUpdate s.Update spawned.Awake spawned.OnEnable s.spawned spawned.Start s.LateUpdate "
         "spawned.LateUpdate"},
        {"game objects made in Awake and Start wake inside them", "SpawnInAwakeAndStart", "m",
         "m.Awake fromAwake.Awake fromAwake.OnEnable m.OnEnable",
         "m.Start fromStart.Awake fromStart.OnEnable fromAwake.Start "
         "m.FixedUpdate fromAwake.FixedUpdate fromStart.Start fromStart.FixedUpdate "
         "m.Update fromAwake.Update fromStart.Update "
         "m.LateUpdate fromAwake.LateUpdate fromStart.LateUpdate"},
        {"Destroy in Start disables at once and destroys at the next pass", "DestroyInStart", "d",
         "d.Awake d.OnEnable", "d.Start d.OnDisable d.OnDestroy"},
        {"DestroyImmediate of the own game object in Update", "DestroyImmediateInUpdate", "e", "e.Awake e.OnEnable",
         "e.Start e.FixedUpdate e.Update e.OnDisable e.OnDestroy after destroy: null"},
        // Disabling runs OnDisable (the behaviour is awake), never OnEnable.
        {"an exception in Awake disables the behaviour", "ThrowInAwake", "t", "t.Awake t.OnDisable", ""},
        {"Start as a coroutine", "CoroutineStart", "k", "k.Awake k.OnEnable",
         "k.Start0 k.FixedUpdate k.Update k.LateUpdate"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        LogCapture log(LogCapture::kQuietConsole);
        GameObject* holder = NewGameObject("holder");
        MonoBehaviour* behaviour = AddBehaviour(*holder, c.className, c.label);
        ASSERT_NE(behaviour, nullptr);
        EXPECT_EQ(TakeEvents(), c.added);
        RunFrame();
        EXPECT_EQ(TakeEvents(), c.frame);
        DestroyAllGameObjects();
        TakeEvents();
    }
}

TEST_F(BehaviourEvents, AThrowingAwakeIsLoggedAndNotRetried)
{
    LogCapture log(LogCapture::kQuietConsole);
    GameObject* holder = NewGameObject("holder");
    MonoBehaviour* behaviour = AddBehaviour(*holder, "ThrowInAwake", "t");
    ASSERT_NE(behaviour, nullptr);
    EXPECT_FALSE(behaviour->GetEnabled());
    EXPECT_EQ(log.Count("awake failed"), 1);
    behaviour->SetEnabled(true);
    RunFrame();
    EXPECT_EQ(TakeEvents(), "t.Awake t.OnDisable t.OnEnable t.Start t.FixedUpdate t.Update t.LateUpdate");
}

TEST_F(BehaviourEvents, AddingOrCloningAComponentThatDestroysItselfInAwakeGivesNull)
{
    GameObject* holder = NewGameObject("holder");
    MonoBehaviour* adder = AddBehaviour(*holder, "AddsSelfDestroying");
    ASSERT_NE(adder, nullptr);
    CallScript(*adder, "AddIt");
    EXPECT_EQ(TakeEvents(), "doomed.Awake doomed.OnDisable doomed.OnDestroy AddComponent gave null");
    EXPECT_EQ(holder->GetComponentCount(), 2);

    // The engine's own add answers null as well.
    EXPECT_EQ(AddBehaviour(*holder, "DestroyInAwake", "again"), nullptr);
    TakeEvents();

    // A clone whose script destroys the copy while it wakes: the copy is gone, the clone gives null.
    GameObject* source = NewGameObject("source");
    MonoBehaviour* script = AddBehaviour(*source, "DestroyGameObjectInAwake", "copy");
    ASSERT_NE(script, nullptr);
    SetStaticBool("DestroyGameObjectInAwake", "armed", true);
    EXPECT_EQ(CloneObject(source), nullptr);
    EXPECT_EQ(CloneObject(script), nullptr);
    SetStaticBool("DestroyGameObjectInAwake", "armed", false);
    EXPECT_EQ(TakeEvents(), "copy.Awake copy.OnEnable copy.Awake copy.OnDisable copy.OnDestroy "
                            "copy.Awake copy.OnDisable copy.OnDestroy");
}

TEST_F(BehaviourEvents, DestroyImmediateInsideOnDestroyIsRefusedWithoutRecursion)
{
    LogCapture log(LogCapture::kQuietConsole);
    GameObject* holder = NewGameObject("holder");
    MonoBehaviour* behaviour = AddBehaviour(*holder, "Recorder", "r");
    ASSERT_NE(behaviour, nullptr);
    TakeEvents();
    // A second destruction notice of the same behaviour is refused with the message.
    behaviour->WillDestroyComponent();
    EXPECT_EQ(TakeEvents(), "r.OnDestroy");
    behaviour->WillDestroyComponent();
    EXPECT_EQ(TakeEvents(), "");
    EXPECT_EQ(log.Count("DestroyImmediate should not be called on the same game object when destroying a MonoBehaviour"),
              1);
    EXPECT_TRUE(behaviour->IsDestroying());
}

TEST_F(BehaviourEvents, EngineMessagesReachScriptsWithTheirValues)
{
    GameObject* holder = NewGameObject("holder");
    MonoBehaviour* receiver = AddBehaviour(*holder, "Receiver", "r");
    ASSERT_NE(receiver, nullptr);
    MessageData pause;
    pause.SetBool(true);
    holder->SendMessageToComponents(kOnApplicationPause, pause);
    MessageData none;
    holder->SendMessageToComponents(kOnWillRenderObject, none);
    EXPECT_EQ(TakeEvents(), "r.pause=True r.willRender");
    // The script's will-render method shows in the game object's supported messages.
    EXPECT_EQ(holder->GetSupportedMessages() & 0x10, 0x10u);

    // Messages for enabled behaviours only skip a disabled script; the others still reach it.
    receiver->SetEnabled(false);
    holder->SendMessageToComponents(kOnWillRenderObject, none);
    holder->SendMessageToComponents(kOnApplicationPause, pause);
    EXPECT_EQ(TakeEvents(), "r.pause=True");
}

// Update methods of every shape the batch binds: private, declared in a generic base, virtual and
// overridden, virtual and inherited; each instance calls its own class's method, frame after frame.
TEST_F(BehaviourEvents, UpdatesOfEveryShapeRunTheirOwnClasssMethod)
{
    GameObject* holder = NewGameObject("holder");
    const char* const kScripts[][2] = {
        {"UpdateOnly", "p"},       {"GenericUpdater", "g"}, {"VirtualOverride", "o"},
        {"VirtualInherited", "i"}, {"VirtualBase", "b"},    {"VirtualOverride", "o2"},
    };
    for (const auto& script : kScripts)
        ASSERT_NE(AddBehaviour(*holder, script[0], script[1]), nullptr) << script[0];
    TakeEvents();
    for (int frame = 0; frame < 2; ++frame)
    {
        RunFrame();
        EXPECT_EQ(TakeEvents(), "p.Update g.Update<Int32> o.override i.base b.base o2.override") << frame;
    }
}

// The updates of a frame run in batches and steps of calls: a behaviour that another's Update
// disables or destroys, in the same step, a later step or a later batch, misses its call from then
// on (one already called this frame is not called again), an Update that raises is logged with its
// own behaviour and stops nothing else, and behaviours of a class without Update are not called.
TEST_F(BehaviourEvents, UpdatesInBatchesSkipWhatOthersDisableOrDestroyAndSurviveExceptions)
{
    struct Case
    {
        const char* what;
        int32_t action;
        int32_t actAt;
        int32_t target;
    };
    const Case cases[] = {
        {"disabling the next behaviour, same step", 1, 300, 301},
        {"disabling one of a later step", 1, 300, 350},
        {"disabling one of the next batch", 1, 100, 520},
        {"disabling one that already ran", 1, 300, 10},
        {"Destroy of the next behaviour", 2, 300, 301},
        {"Destroy of one of the next batch", 2, 40, 300},
        {"DestroyImmediate of a later one's game object", 3, 300, 450},
        {"DestroyImmediate of the previous one's game object", 3, 300, 299},
        {"DestroyImmediate of its own game object", 3, 300, 300},
    };
    const int32_t kCount = 600, kThrowAt = 100, kLateOnlyEvery = 7;
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        SetStaticInt("NumberedUpdater", "next", 0);
        std::vector<MonoBehaviour*> updaters;
        int32_t lateOnly = 0;
        for (int32_t i = 0; i < kCount; ++i)
        {
            GameObject* holder = NewGameObject("numbered");
            updaters.push_back(AddBehaviour(*holder, "NumberedUpdater"));
            ASSERT_NE(updaters.back(), nullptr);
            if (i % kLateOnlyEvery == 0)
            {
                ASSERT_NE(AddBehaviour(*holder, "LateOnly"), nullptr);
                ++lateOnly;
            }
        }
        // Set once the classes are initialised (their static initialisers ran in the first Awake).
        SetStaticInt("NumberedUpdater", "actAt", -1);
        SetStaticInt("NumberedUpdater", "throwAt", kThrowAt);
        SetStaticInt("NumberedUpdater", "action", c.action);
        SetStaticInt("LateOnly", "lateUpdates", 0);
        LogCapture log(LogCapture::kQuietConsole);
        // Start and a frame of every call.
        RunFrame();
        std::string all;
        for (int32_t i = 0; i < kCount; ++i)
            all += (i == 0 ? "" : ",") + std::to_string(i);
        EXPECT_EQ(ManagedText(CallStatic("NumberedUpdater", "TakeSeen")), all);
        const int32_t throwerID = updaters[kThrowAt]->GetInstanceID();
        SetStaticObject("NumberedUpdater", "target", updaters[(size_t)c.target]->GetInstance());
        SetStaticInt("NumberedUpdater", "actAt", c.actAt);
        for (int32_t frame = 0; frame < 2; ++frame)
        {
            SCOPED_TRACE(frame);
            RunFrame();
            std::string expected;
            for (int32_t i = 0; i < kCount; ++i)
            {
                // Destroy disables at once, destroying later.
                const bool gone = i == c.target && (frame > 0 || c.target > c.actAt);
                if (!gone)
                    expected += (expected.empty() ? "" : ",") + std::to_string(i);
            }
            EXPECT_EQ(ManagedText(CallStatic("NumberedUpdater", "TakeSeen")), expected);
        }
        const std::vector<LogEntry> entries = log.Entries();
        int32_t raised = 0;
        for (const LogEntry& entry : entries)
        {
            if (entry.text.find("numbered 100") == std::string::npos)
                continue;
            ++raised;
            EXPECT_EQ(entry.instanceID, throwerID);
        }
        // The first frame before the target was set, then two more.
        EXPECT_EQ(raised, 3);
        EXPECT_EQ(GetStaticInt("LateOnly", "lateUpdates"), 3 * lateOnly);
        DestroyAllGameObjects();
        TakeEvents();
    }
}
