// Timed invokes, and messages sent by name: argument conversion, coroutines started by messages,
// and walks whose receivers destroy the game objects still ahead of them.
#include <iterator>
#include <limits>
#include <map>

#include "BehaviourTestSupport.h"

#include "Runtime/Mono/ManagedWrapper.h"

namespace
{
// Both suites drive script behaviours by method name and compare the text the scripts log. The
// timed tests set or choose a delay, run frames and expect "Ping@" with the frame number, while
// the message tests send a value or start a walk and expect the receivers' names in calling order.
// The two aliases share one fixture class and exist so that the tests are reported under separate
// suite names.
typedef BehaviourTest TimedInvokes;
typedef BehaviourTest ScriptMessages;

// Has a static method of the Receiver script make the managed value, so numbers arrive as boxed
// objects of the exact type the factory returns. Factories without parameters, such as "NaN", need
// no arguments.
MonoObject* Value(const char* factory, void** arguments = nullptr)
{
    return CallStatic("Receiver", factory, arguments);
}

// Calls an instance method of the behaviour's script with arguments.
void CallWith(MonoBehaviour& behaviour, const char* method, void** arguments)
{
    // A parameter count of -1 matches a method with any number of parameters, so the caller's
    // array must fit the method that is found.
    MonoMethod* found = mono_class_get_method_from_name(behaviour.GetClass(), method, -1);
    // A fatal assertion leaves only this helper. The calling test goes on, and its check of the
    // log then fails as well.
    ASSERT_NE(found, nullptr) << method;
    MonoObject* exception = nullptr;
    // With the last argument given, a managed exception is handed back here instead of being left
    // unhandled, and is then reported as a test failure.
    mono_runtime_invoke(found, behaviour.GetInstance(), arguments, &exception);
    EXPECT_EQ(exception, nullptr) << method;
}

void Send(MonoBehaviour& receiver, const char* method, MonoObject* value)
{
    // Strings and objects are reference types, so the array holds the object pointers themselves,
    // unlike the pointers to values used for numbers. A null value sends the message without a
    // parameter.
    void* arguments[2] = {CreateScriptingString(method), value};
    CallWith(receiver, "Send", arguments);
}
} // namespace

TEST_F(TimedInvokes, CallsComeWhenDueAndUntilCancelled)
{
    struct Case
    {
        const char* what;
        const char* call;
        int frames;
        // Frames (after the call) in which Ping ran.
        std::vector<int> pings;
    };
    // Frames are 0.02 s apart, so the repeat of 0.1 s comes every fifth frame: 1, 6 and 11. Its
    // case runs 11 frames so that the third call falls in the last of them.
    const Case cases[] = {
        {"after a delay, in the first pass once it is due", "InvokeLater", 5, {3}},
        {"a zero delay: the next pass", "InvokeNow", 3, {1}},
        {"a delay that is not a number counts as zero", "InvokeNaN", 3, {1}},
        {"an infinite delay never comes due", "InvokeInfinity", 3, {}},
        {"repeating every 0.1 s", "Repeat", 11, {1, 6, 11}},
    };
    GameObject* holder = NewGameObject("invoker");
    MonoBehaviour* invoker = AddBehaviour(*holder, "Invoker");
    ASSERT_NE(invoker, nullptr);
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        // The frame number keeps growing from case to case, so the base is read again right before
        // the call.
        const int32_t start = CurrentFrame();
        CallScript(*invoker, c.call);
        RunFrames(c.frames);
        std::string expected;
        for (int frame : c.pings)
            expected += (expected.empty() ? "" : " ") + std::string("Ping@") + std::to_string(start + frame);
        EXPECT_EQ(TakeEvents(), expected);
        // The infinite delay and the repeating call are still pending here and would otherwise
        // reach into the next case.
        CallScript(*invoker, "CancelAll");
    }
}

// Every entry point that waits, over delays that are no number, infinite, negative, zero and
// ordinary: NaN and -inf count as 0, +inf never comes due (what waits stays pending), and only the
// repeat rate refuses what is not a positive number.
TEST_F(TimedInvokes, OneRuleForTimesThatAreNoNumberOrInfinite)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    // The order matters: names and the six outcomes of every entry point are matched to these
    // values by index.
    const float values[] = {nan, inf, -inf, -3.0f, 0.0f, 0.05f};
    const char* const names[] = {"NaN", "+inf", "-inf", "negative", "0", "0.05"};
    struct EntryPoint
    {
        const char* call;
        // Per value: the log at the call, the frames (of six after it) with a Ping, and what follows.
        struct Outcome
        {
            const char* atCall;
            std::vector<int> pings;
            const char* after; // "invoking:True" / "invoking:False", "Gone@n" (frame offset n), or ""
            // Outcomes that leave this out expect the behaviour to be still enabled right after
            // the call; only the rows of DestroyAfter spell it out.
            bool enabledAfterCall = true;
        } outcomes[6];
    };
    // A call runs in the first frame at or after its due time, with frame n at n * 0.02 s. For the
    // rate of 0.05 s, 0.005 falls to frame 1 (0.02), 0.055 to frame 3 (0.06) and 0.105 to frame 6
    // (0.12).
    const EntryPoint entryPoints[] = {
        {"InvokeAfter",
         {{"", {1}, "invoking:False"},
          {"", {}, "invoking:True"},
          {"", {1}, "invoking:False"},
          {"", {1}, "invoking:False"},
          {"", {1}, "invoking:False"},
          {"", {3}, "invoking:False"}}},
        // The delay of a repeating call (every 10 s: only the first run falls in the six frames).
        {"RepeatAfter",
         {{"", {1}, "invoking:True"},
          {"", {}, "invoking:True"},
          {"", {1}, "invoking:True"},
          {"", {1}, "invoking:True"},
          {"", {1}, "invoking:True"},
          {"", {3}, "invoking:True"}}},
        // The rate after a 0.005 s delay (due 0.005, 0.055, 0.105 s after the call; the frames come
        // every 0.02 s): 0 is a single call, +inf a first call and never another.
        {"RepeatEvery",
         {{"raised", {}, "invoking:False"},
          {"", {1}, "invoking:True"},
          {"raised", {}, "invoking:False"},
          {"raised", {}, "invoking:False"},
          {"", {1}, "invoking:False"},
          {"", {1, 3, 6}, "invoking:True"}}},
        {"WaitThenPing",
         {{"", {1}, ""}, {"", {}, ""}, {"", {1}, ""}, {"", {1}, ""}, {"", {1}, ""}, {"", {3}, ""}}},
        // Behaviours stop at once only for a delay known to be due at once.
        {"DestroyAfter",
         {{"", {}, "Gone@1", true},
          {"", {}, "", true},
          {"", {}, "Gone@1", false},
          {"", {}, "Gone@1", false},
          {"", {}, "Gone@1", false},
          {"", {}, "Gone@3", true}}},
    };
    for (const EntryPoint& entry : entryPoints)
    {
        for (size_t v = 0; v < std::size(values); ++v)
        {
            SCOPED_TRACE(std::string(entry.call) + " " + names[v]);
            const EntryPoint::Outcome& outcome = entry.outcomes[v];
            GameObject* holder = NewGameObject("delays");
            MonoBehaviour* user = AddBehaviour(*holder, "DelayUser");
            ASSERT_NE(user, nullptr);
            // Kept because the script may destroy the holder during the frames below; the ID can
            // still be looked up then, while the pointer can no longer be used.
            const int32_t holderID = holder->GetInstanceID();
            TakeEvents();
            LogCapture log(LogCapture::kQuietConsole);
            SetStaticFloat("DelayUser", "seconds", values[v]);
            const int32_t start = CurrentFrame();
            CallScript(*user, entry.call);
            EXPECT_EQ(TakeEvents(), outcome.atCall);
            // Read before a frame has run, when the behaviour still exists even for a delay that
            // is due at once. For DestroyAfter, -inf, -3 and 0 have disabled it already, but NaN
            // has not, although all four are gone in frame 1.
            EXPECT_EQ(user->GetEnabled(), outcome.enabledAfterCall);
            RunFrames(6);
            std::string expected;
            for (int frame : outcome.pings)
                expected += (expected.empty() ? "" : " ") + std::string("Ping@") + std::to_string(start + frame);
            const std::string after = outcome.after;
            // rfind with position 0 tests for a prefix. "Gone@3" yields 3 from its sixth character
            // on, so with start at 40 the expected event is "Gone@43", placed after any pings.
            if (after.rfind("Gone@", 0) == 0)
                expected += (expected.empty() ? "" : " ") + std::string("Gone@") +
                            std::to_string(start + std::stoi(after.substr(5)));
            EXPECT_EQ(TakeEvents(), expected);
            const bool alive = Object::IDToPointerNoLoad(holderID) != nullptr;
            // The object must be gone exactly when the outcome announces it; for the infinite
            // delay it has to survive all six frames.
            EXPECT_EQ(alive, after.rfind("Gone@", 0) != 0);
            // Report is a call into the behaviour, so it needs a living object. WaitThenPing has
            // an empty outcome here and is not asked.
            if (alive && after.rfind("invoking:", 0) == 0)
            {
                CallScript(*user, "Report");
                EXPECT_EQ(TakeEvents(), after);
            }
            // Nothing reported for any of the times; the rate's refusal is the script's exception.
            EXPECT_EQ(log.Count(), 0) << log.Text();
            // A holder already destroyed by its script must not be destroyed again through the old
            // pointer.
            if (alive)
                DestroyGameObject(holder);
            // Removes what this clean-up logged before the next value starts.
            TakeEvents();
        }
    }
}

TEST_F(TimedInvokes, IsInvokingAndCancelling)
{
    GameObject* holder = NewGameObject("invoker");
    MonoBehaviour* invoker = AddBehaviour(*holder, "Invoker");
    ASSERT_NE(invoker, nullptr);
    CallScript(*invoker, "Report");
    CallScript(*invoker, "Repeat");
    CallScript(*invoker, "RepeatPong");
    CallScript(*invoker, "Report");
    CallScript(*invoker, "CancelPing");
    CallScript(*invoker, "Report");
    // The three reports in turn: nothing scheduled, both calls scheduled, and only the Pong call
    // left. Cancelling by name therefore leaves the other call alone.
    EXPECT_EQ(TakeEvents(), "ping:False any:False ping:True any:True ping:False any:True");
    const int32_t start = CurrentFrame();
    RunFrame();
    // Pong still comes in the next frame, and the cancelled Ping does not.
    EXPECT_EQ(TakeEvents(), "Pong@" + std::to_string(start + 1));
    CallScript(*invoker, "CancelAll");
    CallScript(*invoker, "Report");
    RunFrames(10);
    // The report is the only event: ten frames would be enough for a repeating call that survived
    // the cancel to show itself.
    EXPECT_EQ(TakeEvents(), "ping:False any:False");

    // A rate that is not a number is refused with the script exception; nothing is scheduled.
    CallScript(*invoker, "RepeatNaN");
    CallScript(*invoker, "Report");
    EXPECT_EQ(TakeEvents(), "raised ping:False any:False");

    // The calls of a destroyed behaviour are dropped.
    CallScript(*invoker, "Repeat");
    DestroyGameObject(holder);
    // Repeat makes its first call one frame after it is started, so three frames would show a call
    // that outlived its behaviour. The invoker pointer is no longer valid here.
    RunFrames(3);
    EXPECT_EQ(TakeEvents(), "");
}

TEST_F(ScriptMessages, ValuesAreConvertedToTheParameter)
{
    GameObject* holder = NewGameObject("receiver");
    MonoBehaviour* receiver = AddBehaviour(*holder, "Receiver", "r");
    ASSERT_NE(receiver, nullptr);
    int32_t five = 5;
    float fraction = 3.75f;
    float negative = -3.75f;
    float twoAndAHalf = 2.5f;
    int32_t two = 2;
    // These arrays hold the addresses of the locals above, which must therefore live until the
    // values are made. The text is a managed string and is passed as the object itself.
    void* fiveArgument[1] = {&five};
    void* fractionArgument[1] = {&fraction};
    void* negativeArgument[1] = {&negative};
    void* halfArgument[1] = {&twoAndAHalf};
    void* twoArgument[1] = {&two};
    void* textArgument[1] = {CreateScriptingString("hello")};
    struct Case
    {
        const char* method;
        MonoObject* value;
        const char* expected;
    };
    // Fractions are cut toward zero: 3.75 gives 3 and -3.75 gives -3, where rounding would give 4
    // and -4.
    const Case cases[] = {
        {"TakeInt", Value("IntValue", fiveArgument), "r.int=5"},
        {"TakeInt", Value("FloatValue", fractionArgument), "r.int=3"},
        {"TakeInt", Value("FloatValue", negativeArgument), "r.int=-3"},
        // Numbers an int cannot hold: not a number gives 0, the rest saturate.
        {"TakeInt", Value("NaN"), "r.int=0"},
        {"TakeInt", Value("Huge"), "r.int=2147483647"},
        {"TakeInt", Value("NegativeHuge"), "r.int=-2147483648"},
        {"TakeDouble", Value("IntValue", twoArgument), "r.double=2"},
        {"TakeFloat", Value("FloatValue", halfArgument), "r.float=2.5"},
        {"TakeString", Value("Text", textArgument), "r.string=hello"},
        {"TakeObject", Value("IntValue", fiveArgument), "r.object=5"},
        // No engine conversion from int to long: the reflection call converts it.
        {"TakeLong", Value("IntValue", fiveArgument), "r.long=5"},
        // A value for a method without parameters is dropped.
        {"Ping", Value("IntValue", fiveArgument), "r.Ping"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.method);
        Send(*receiver, c.method, c.value);
        // Taking the log after each send also proves that the method ran exactly once.
        EXPECT_EQ(TakeEvents(), c.expected);
    }

    LogCapture log(LogCapture::kQuietConsole);
    Send(*receiver, "TakeTwo", Value("IntValue", fiveArgument));
    // A null value counts as no parameter at all, not as a null argument, as the second message
    // below shows.
    Send(*receiver, "TakeInt", nullptr);
    // Neither method ran: a mismatch in the number of parameters is logged and the call is
    // dropped.
    EXPECT_EQ(TakeEvents(), "");
    EXPECT_EQ(log.Count("Calling function TakeTwo with 1 parameter but the function requires 2."), 1);
    EXPECT_EQ(log.Count("Calling function TakeInt with no parameters but the function requires 1."), 1);
}

TEST_F(ScriptMessages, AMessageMethodReturningAnEnumeratorRunsAsACoroutine)
{
    GameObject* holder = NewGameObject("receiver");
    MonoBehaviour* receiver = AddBehaviour(*holder, "Receiver", "r");
    ASSERT_NE(receiver, nullptr);
    Send(*receiver, "TakeAsCoroutine", nullptr);
    // The first step runs within the send itself, before a frame has passed; the second needs the
    // next frame.
    EXPECT_EQ(TakeEvents(), "r.co0");
    RunFrame();
    EXPECT_EQ(TakeEvents(), "r.co1");
}

TEST_F(ScriptMessages, WalksNeverTouchGameObjectsAReceiverDestroyed)
{
    struct Case
    {
        const char* what;
        const char* sender;
        const char* call;
        const char* destroyer;
        const char* victim;
        const char* expected;
    };
    // The tree is root with child1 and child2, and grandchild under child1; r0 to r3 sit on root,
    // child1, child2 and grandchild. When r0 destroys child1, r3 goes with it and only r2 is left
    // to call. When r3 destroys child1 it removes itself too, yet the walk upwards still reaches
    // r0, so it cannot depend on the links of the destroyed objects.
    const Case cases[] = {
        {"broadcast reaches the whole hierarchy depth first", "r0", "Broadcast", "", "", "r0.Ping r1.Ping r3.Ping r2.Ping"},
        {"broadcast: the root destroys a child with its own child", "r0", "Broadcast", "r0", "child1", "r0.Ping r2.Ping"},
        {"broadcast: a child destroys the root and so the rest", "r0", "Broadcast", "r1", "root", "r0.Ping r1.Ping"},
        {"upwards from the grandchild", "r3", "Upwards", "", "", "r3.Ping r1.Ping r0.Ping"},
        {"upwards: the sender destroys its parent (and itself)", "r3", "Upwards", "r3", "child1", "r3.Ping r0.Ping"},
        {"upwards: the parent destroys the root", "r3", "Upwards", "r1", "root", "r3.Ping r1.Ping"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        // The objects are built anew for each case because a case may destroy part of the tree.
        std::map<std::string, GameObject*> objects;
        objects["root"] = NewGameObject("root");
        objects["child1"] = NewGameObject("child1");
        objects["child2"] = NewGameObject("child2");
        objects["grandchild"] = NewGameObject("grandchild");
        SetParent(*objects["child1"], *objects["root"]);
        SetParent(*objects["child2"], *objects["root"]);
        SetParent(*objects["grandchild"], *objects["child1"]);
        std::map<std::string, MonoBehaviour*> receivers;
        receivers["r0"] = AddBehaviour(*objects["root"], "Receiver", "r0");
        receivers["r1"] = AddBehaviour(*objects["child1"], "Receiver", "r1");
        receivers["r2"] = AddBehaviour(*objects["child2"], "Receiver", "r2");
        receivers["r3"] = AddBehaviour(*objects["grandchild"], "Receiver", "r3");
        SetStaticString("Receiver", "destroyOnPing", c.destroyer);
        // Set after the objects are made, since the victim is the managed wrapper of an object of
        // this very case.
        SetStaticObject("Receiver", "victim",
                        c.victim[0] != 0 ? GetOrCreateScriptingWrapper(objects[c.victim]) : nullptr);
        void* arguments[1] = {CreateScriptingString("Ping")};
        // Some pointers in the two maps may be dangling once this returns, so nothing below reads
        // them.
        CallWith(*receivers[c.sender], c.call, arguments);
        EXPECT_EQ(TakeEvents(), c.expected);
        // Clears the static field so that it does not carry the wrapper of a destroyed object into
        // the next case.
        SetStaticObject("Receiver", "victim", nullptr);
        DestroyAllGameObjects();
        TakeEvents();
    }
}

TEST_F(ScriptMessages, MessagesToAnInactiveGameObjectReachNobody)
{
    GameObject* holder = NewGameObject("receiver");
    MonoBehaviour* receiver = AddBehaviour(*holder, "Receiver", "r");
    ASSERT_NE(receiver, nullptr);
    GameObject* other = NewGameObject("other", false);
    ASSERT_NE(AddBehaviour(*other, "Receiver", "inactive"), nullptr);
    // Puts the inactive object below the sender, in the path of the broadcast; otherwise its
    // silence would prove nothing.
    SetParent(*other, *holder);
    void* arguments[1] = {CreateScriptingString("Ping")};
    CallWith(*receiver, "Broadcast", arguments);
    EXPECT_EQ(TakeEvents(), "r.Ping");
}
