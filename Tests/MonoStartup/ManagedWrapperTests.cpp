// Wrappers of engine objects and the object lifecycle as scripts see it.
#include <atomic>
#include <cmath>
#include <limits>
#include <thread>

#include <mono/metadata/class.h>

#include "LifecycleTestSupport.h"
#include "Runtime/Foundation/Thread.h"
#include "Runtime/Mono/MainThreadReleaseQueue.h"
#include "Runtime/Mono/ScriptThreadAttachment.h"
#include "Runtime/Mono/ScriptingUtility.h"
#include "Runtime/Objects/ManagerContext.h"
#include "Runtime/Objects/Transform.h"

namespace
{
// Runs engine objects and their managed wrappers through linking, unlinking, destruction and
// collection, partly from C++ and partly through the script methods that Call and CallBool invoke.
// The fixture adds to LifecycleTest a list of root objects, which TearDown deletes if a test has
// not destroyed them already. Wrappers that a test still needs after their object is gone are held
// by a GC handle the test frees itself. The finalizer test at the end shares file-level counters
// with two callbacks: this one, entered from managed code, and ReleaseRecordOnMainThread, run by
// the release queue. It is declared up here because SetUp registers it before its definition.
void FinalizedRecordRelease(int32_t record);

class ManagedWrappers : public LifecycleTest
{
protected:
    void SetUp() override
    {
        // SetUp runs once per test, but an internal call is registered for the whole process, so
        // the flag lets only the first test do it. The registration comes before the base SetUp so
        // that the function is in place by the time a script method can need it.
        static bool registered = false;
        if (!registered)
            mono_add_internal_call("Life.FinalizedRecord::Release", reinterpret_cast<const void*>(&FinalizedRecordRelease));
        registered = true;
        LifecycleTest::SetUp();
    }
    void TearDown() override
    {
        // A test may have destroyed its root already, and the stored pointer then leads nowhere.
        // So the object is looked up by ID and the pointer is only compared, not followed, before
        // the tree is deleted. This comes before the base TearDown, while the fixture's managers
        // are still there.
        for (size_t i = 0; i < roots.size(); ++i)
        {
            if (Object::IDToPointerNoLoad(rootIDs[i]) == roots[i])
                DeleteGameObjectTree(roots[i]);
        }
        LifecycleTest::TearDown();
    }
    GameObject* Root(const char* name)
    {
        GameObject* gameObject = NewGameObject(name);
        roots.push_back(gameObject);
        rootIDs.push_back(gameObject->GetInstanceID());
        return gameObject;
    }
    // A script behaviour without a script (and so without a script instance).
    MonoBehaviour* AddBehaviour(GameObject& gameObject)
    {
        // Attached first and enabled after, so the behaviour already belongs to its game object
        // when it is switched on. It goes away with that object's tree and needs no entry of its
        // own in roots.
        MonoBehaviour* behaviour = NewObject<MonoBehaviour>();
        gameObject.AttachComponent(*behaviour);
        behaviour->SetEnabled(true);
        return behaviour;
    }
    // Takes the ID and not the object, so it can be asked after the destruction. Callers must read
    // the ID while the object still lives.
    bool IsLive(int32_t instanceID) { return Object::IDToPointerNoLoad(instanceID) != nullptr; }

    // Parallel lists: roots[i] and rootIDs[i] belong to the same object, and TearDown relies on
    // it. Whoever adds to one by hand must add to the other.
    std::vector<GameObject*> roots;
    std::vector<int32_t> rootIDs;
};

// Three ways of asking must give the same wrapper. The link is then checked from both ends: from
// the wrapper by its pointer and instance ID, and from the object by its cached wrapper and the
// target of its GC handle.
TEST_F(ManagedWrappers, OneWrapperPerObjectLinkedBothWays)
{
    GameObject* gameObject = Root("Wrapped");
    MonoObject* wrapper = GetOrCreateScriptingWrapper(gameObject);
    ASSERT_NE(wrapper, nullptr);
    EXPECT_EQ(wrapper, GetOrCreateScriptingWrapper(gameObject));
    EXPECT_EQ(wrapper, GetManagedObjectHost()->GetOrCreateManagedWrapper(*gameObject));
    EXPECT_EQ(wrapper, GetScriptingWrapperForInstanceID(gameObject->GetInstanceID()));
    EXPECT_STREQ(mono_class_get_name(mono_object_get_class(wrapper)), "GameObject");
    EXPECT_EQ(GetCachedPtrFromManagedWrapper(wrapper), gameObject);
    EXPECT_EQ(GetInstanceIDFromManagedWrapper(wrapper), gameObject->GetInstanceID());
    EXPECT_EQ(gameObject->GetCachedScriptingObject(), wrapper);
    EXPECT_EQ(ScriptingGCHandleGetTarget(gameObject->GetManagedHandle()), wrapper);

    // A wrapper made by a managed constructor is linked only when the object has none.
    MonoObject* other = CreateScriptingObjectOfClass(mono_object_get_class(wrapper));
    // The result is the wrapper linked earlier, not the one passed in, so a caller has to go on
    // with the returned object. The refused one keeps a null pointer.
    EXPECT_EQ(ConnectManagedWrapperToObject(other, gameObject), wrapper);
    EXPECT_EQ(GetCachedPtrFromManagedWrapper(other), nullptr);

    // No wrapper: null objects, IDs of nothing, behaviours without a script instance.
    EXPECT_EQ(GetOrCreateScriptingWrapper(nullptr), nullptr);
    EXPECT_EQ(GetScriptingWrapperForInstanceID(0), nullptr);
    EXPECT_EQ(GetScriptingWrapperForInstanceID(-999998), nullptr);
    // Unlike a game object, a behaviour does not get a wrapper made on request: without a script
    // instance the answer stays null.
    MonoBehaviour* behaviour = AddBehaviour(*gameObject);
    EXPECT_EQ(GetOrCreateScriptingWrapper(behaviour), nullptr);
}

// The opposite of the refused connection above: this object has no wrapper yet, so the one passed
// in is linked and returned, and a later request finds it instead of making a second.
TEST_F(ManagedWrappers, AConnectedWrapperIsTheObjectsWrapper)
{
    GameObject* gameObject = Root("Connected");
    MonoObject* made = CreateScriptingObjectOfClass(Class("KavraEngine", "GameObject"));
    EXPECT_EQ(ConnectManagedWrapperToObject(made, gameObject), made);
    EXPECT_EQ(GetOrCreateScriptingWrapper(gameObject), made);
    EXPECT_EQ(GetCachedPtrFromManagedWrapper(made), gameObject);
}

TEST_F(ManagedWrappers, AWeakLinkKeepsNoPointerAndIsRelinkedOnRequest)
{
    GameObject* gameObject = Root("Weak");
    MonoObject* wrapper = GetOrCreateScriptingWrapper(gameObject);
    // While the object's own handle is weak, a collection could take the wrapper. This handle
    // keeps it alive, so that the request below can be expected to return the very same wrapper.
    const uint32_t watch = ScriptingGCHandleNew(wrapper);
    gameObject->MakeManagedHandleWeak();
    EXPECT_EQ(gameObject->GetCachedScriptingObject(), nullptr);
    // The handle itself survives with a value other than 0. Only the two direct pointers, object
    // to wrapper and wrapper to object, are cleared, which is why the wrapper can still be found
    // again.
    EXPECT_NE(gameObject->GetManagedHandle(), 0u);
    EXPECT_EQ(GetCachedPtrFromManagedWrapper(wrapper), nullptr);

    // Asked for again, the same wrapper comes back pinned and names the object again.
    EXPECT_EQ(GetOrCreateScriptingWrapper(gameObject), wrapper);
    EXPECT_EQ(gameObject->GetCachedScriptingObject(), wrapper);
    EXPECT_EQ(GetCachedPtrFromManagedWrapper(wrapper), gameObject);
    ScriptingGCHandleFree(watch);
}

TEST_F(ManagedWrappers, RacingThreadsEndWithOneLinkedWrapper)
{
    // The loading thread asks for wrappers too; both racers get the one that was linked.
    for (int round = 0; round < 20; ++round)
    {
        // A new object for each round, because only the first request for a wrapper can race. Once
        // one is linked, later requests just return it.
        GameObject* gameObject = Root("Raced");
        MonoObject* fromThread = nullptr;
        // The lambda holds references to this round's locals, so the thread has to be joined
        // before the round ends.
        std::thread other([&] {
            // A thread the runtime did not start must be attached before it touches managed
            // objects. The token from the beginning goes back to the matching end call.
            void* token = BeginScriptingThreadCall();
            // Pinned by the object's handle: safe to compare after the thread detaches.
            fromThread = GetOrCreateScriptingWrapper(gameObject);
            EndScriptingThreadCall(token);
        });
        MonoObject* fromMain = GetOrCreateScriptingWrapper(gameObject);
        // Joining also makes the other thread's write to fromThread visible here, so the
        // comparison must not move above it.
        other.join();
        EXPECT_EQ(fromMain, fromThread);
        EXPECT_EQ(gameObject->GetCachedScriptingObject(), fromMain);
    }
}

TEST_F(ManagedWrappers, WrappersOfDestroyedObjectsEqualNullInScripts)
{
    GameObject* first = Root("First");
    GameObject* second = Root("Second");
    MonoObject* a = GetOrCreateScriptingWrapper(first);
    MonoObject* b = GetOrCreateScriptingWrapper(second);
    // Both wrappers are used after their objects are destroyed, when the objects no longer hold
    // them. These handles keep them from being collected until the last check.
    const uint32_t keepA = ScriptingGCHandleNew(a);
    const uint32_t keepB = ScriptingGCHandleNew(b);

    EXPECT_TRUE(CompareBaseObjects(a, a));
    EXPECT_FALSE(CompareBaseObjects(a, b));
    EXPECT_FALSE(CompareBaseObjects(a, nullptr));
    EXPECT_TRUE(CompareBaseObjects(nullptr, nullptr));
    // The same rules are checked twice, by the engine's CompareBaseObjects and by script methods,
    // since both sides must agree on what counts as null.
    EXPECT_FALSE(CallBool("IsNull", {a}));
    EXPECT_TRUE(CallBool("Truth", {a}));
    EXPECT_TRUE(CallBool("Same", {a, a}));

    // Gone objects: their wrappers are unlinked and count as null, also against each other.
    DeleteGameObjectTree(first);
    DeleteGameObjectTree(second);
    EXPECT_EQ(GetCachedPtrFromManagedWrapper(a), nullptr);
    EXPECT_TRUE(CompareBaseObjects(a, nullptr));
    // Two different wrappers, unequal while their objects lived, are equal now: each counts as
    // null, and null equals null.
    EXPECT_TRUE(CompareBaseObjects(a, b));
    EXPECT_TRUE(CallBool("IsNull", {a}));
    EXPECT_FALSE(CallBool("Truth", {a}));
    EXPECT_TRUE(CallBool("Same", {a, b}));
    ScriptingGCHandleFree(keepA);
    ScriptingGCHandleFree(keepB);
}

TEST_F(ManagedWrappers, AnUnlinkedInstanceOfALiveBehaviourEqualsNull)
{
    GameObject* gameObject = Root("Holder");
    MonoBehaviour* behaviour = AddBehaviour(*gameObject);
    MonoObject* instance = CreateScriptingObjectOfClass(Class("Life", "PlainStart"));
    // Only the ID is set, not the pointer. The ID names a live behaviour, yet the instance still
    // equals null: for a behaviour the ID alone does not make a link.
    SetInstanceIDOnManagedWrapper(instance, behaviour->GetInstanceID());
    EXPECT_TRUE(CompareBaseObjects(instance, nullptr));
    // Linked (pointer set), it is the live behaviour.
    SetCachedPtrOnManagedWrapper(instance, behaviour);
    EXPECT_FALSE(CompareBaseObjects(instance, nullptr));
    // Cleared again because TearDown deletes the behaviour with its game object, and the instance
    // would otherwise keep the address of a dead object.
    SetCachedPtrOnManagedWrapper(instance, nullptr);
}

// Each case builds a tree, calls the script's Destroy with one delay, checks the state straight
// after the call, and then moves the clock in steps to see in which pass the object goes.
TEST_F(ManagedWrappers, DestroyFromScriptsActsInTheDelayedCallPass)
{
    struct Case
    {
        float delay;
        // True where the delay is known to be 0 or less: the behaviours are then switched off
        // inside the Destroy call, before the object itself goes.
        bool behavioursOffAtOnce;
        // The size of the last clock step, not the time since the call. For the delay of 2 the
        // steps are 0, 1 and 2.5, so the clock is at 1 when the object must still live and at 3.5
        // when it must be gone.
        double secondsUntilGone; // < 0: never
    };
    const Case cases[] = {
        {0.0f, true, 0.0},
        {-1.0f, true, 0.0},
        // No number: due at once, never raised into the script; but not known to be 0 or less, so
        // the behaviours run on until the pass.
        {std::numeric_limits<float>::quiet_NaN(), false, 0.0},
        {-std::numeric_limits<float>::infinity(), true, 0.0},
        {2.0f, false, 2.5},
        {std::numeric_limits<float>::infinity(), false, -1.0},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.delay);
        // Three levels, so the test can tell that the switch-off reaches the object and its
        // children but stops before the grandchild.
        GameObject* parent = Root("Parent");
        GameObject* child = NewGameObject("Child");
        GameObject* grandChild = NewGameObject("GrandChild");
        GetTransform(*child)->SetParent(GetTransform(*parent));
        GetTransform(*grandChild)->SetParent(GetTransform(*child));
        MonoBehaviour* own = AddBehaviour(*parent);
        MonoBehaviour* childs = AddBehaviour(*child);
        MonoBehaviour* grandChilds = AddBehaviour(*grandChild);
        const int32_t parentID = parent->GetInstanceID();

        LogCapture log(LogCapture::kQuietConsole);
        MonoObject* thrown = nullptr;
        // Value-type arguments are handed to the runtime by address as a plain void pointer, which
        // the const case cannot give, hence the local copy.
        float delay = c.delay;
        Call("Destroy", {GetOrCreateScriptingWrapper(parent), &delay}, &thrown);
        EXPECT_EQ(thrown, nullptr);
        EXPECT_EQ(log.Count(), 0) << (log.Texts().empty() ? "" : log.Texts()[0]);
        // The object stays until the pass; only direct children's behaviours are switched off.
        EXPECT_TRUE(IsLive(parentID));
        EXPECT_EQ(own->GetEnabled(), !c.behavioursOffAtOnce);
        EXPECT_EQ(childs->GetEnabled(), !c.behavioursOffAtOnce);
        EXPECT_TRUE(grandChilds->GetEnabled());

        // The clock stands still here, so only calls already due can run. That is enough for 0,
        // -1, minus infinity and the value that is no number.
        RunFrame(0.0);
        if (c.secondsUntilGone == 0.0)
        {
            EXPECT_FALSE(IsLive(parentID));
            // The object and its behaviours are gone, and the checks below would read through the
            // dead own pointer.
            continue;
        }
        EXPECT_TRUE(IsLive(parentID));
        RunFrame(1.0);
        EXPECT_TRUE(IsLive(parentID));
        EXPECT_TRUE(own->GetEnabled());
        // For the infinite delay the clock reaches 101 seconds in all and the object still lives.
        // TearDown deletes it.
        RunFrame(c.secondsUntilGone < 0.0 ? 100.0 : c.secondsUntilGone);
        EXPECT_EQ(IsLive(parentID), c.secondsUntilGone < 0.0);
    }
}

TEST_F(ManagedWrappers, DestroyOfNothingAndInEditModeDestroysNothing)
{
    GameObject* gameObject = Root("Kept");
    MonoObject* wrapper = GetOrCreateScriptingWrapper(gameObject);
    LogCapture log(LogCapture::kQuietConsole);
    float delay = 0.0f;
    Call("Destroy", {nullptr, &delay});
    EXPECT_EQ(log.Count(), 0);

    // Play mode is off only for the call itself. It is back on before the frame pass, so the
    // object's survival shows that nothing was queued, not that the pass was held back.
    SetIsWorldPlaying(false);
    Call("Destroy", {wrapper, &delay});
    SetIsWorldPlaying(true);
    EXPECT_EQ(log.Count("Destroy may not be called from edit mode! Use DestroyImmediate instead."), 1);
    RunFrame(1.0);
    EXPECT_TRUE(IsLive(gameObject->GetInstanceID()));
}

TEST_F(ManagedWrappers, DestroyImmediateFromScriptsActsAtOnce)
{
    GameObject* gameObject = Root("Immediate");
    const int32_t id = gameObject->GetInstanceID();
    MonoObject* wrapper = GetOrCreateScriptingWrapper(gameObject);
    const uint32_t keep = ScriptingGCHandleNew(wrapper);
    Call("DestroyNow", {wrapper});
    EXPECT_FALSE(IsLive(id));
    EXPECT_TRUE(CallBool("IsNull", {wrapper}));
    // Again on the dead wrapper, and on null: nothing happens, nothing is raised.
    Call("DestroyNow", {wrapper});
    Call("DestroyNow", {nullptr});
    ScriptingGCHandleFree(keep);
}

// A script class maps to the engine class behind it. Settings is a scriptable object and still
// gives the MonoBehaviour ID, because its engine half is a script behaviour without a game object.
// A class with no engine object behind it gives -1, and so does null.
TEST_F(ManagedWrappers, ClassIDsOfManagedClasses)
{
    struct Case
    {
        const char* nameSpace;
        const char* name;
        int32_t classID;
    };
    const Case cases[] = {
        {"KavraEngine", "GameObject", ClassID_GameObject},
        {"KavraEngine", "Component", ClassID_Component},
        {"KavraEngine", "ScriptableObject", ClassID_MonoBehaviour},
        {"KavraEngine", "TextAsset", ClassID_TextAsset},
        {"Life", "PlainStart", ClassID_MonoBehaviour},
        {"Life", "Settings", ClassID_MonoBehaviour},
        {"Life", "NotAScript", -1},
        {"KavraEngine", "Collision", -1},
    };
    for (const Case& c : cases)
        EXPECT_EQ(GetClassIDFromScriptingClass(Class(c.nameSpace, c.name)), c.classID) << c.name;
    EXPECT_EQ(GetClassIDFromScriptingClass(nullptr), -1);
}

TEST_F(ManagedWrappers, FindObjectsOfTypeSkipsInactiveAndRejectsOtherTypes)
{
    GameObject* active = Root("Active");
    // Root has no way to make an inactive object, so this one is made by hand and entered in both
    // lists for TearDown.
    GameObject* inactive = NewGameObject("Inactive", false);
    roots.push_back(inactive);
    rootIDs.push_back(inactive->GetInstanceID());
    MonoObject* gameObjectType = reinterpret_cast<MonoObject*>(GetScriptingTypeObject(Class("KavraEngine", "GameObject")));
    MonoArray* found = FindAllObjectsOfType(gameObjectType, 1);
    ASSERT_NE(found, nullptr);
    bool sawActive = false;
    for (int32_t i = 0; i < GetScriptingArrayLengthSafe(found); ++i)
    {
        Object* object = GetCachedPtrFromManagedWrapper(GetScriptingArrayObjectElement(found, i));
        sawActive |= object == active;
        EXPECT_NE(object, inactive);
    }
    EXPECT_TRUE(sawActive);
    // The second argument decides about inactive objects: 1 leaves them out, 2 takes them in. The
    // difference must be exactly one, the object made above. The totals are not fixed, so other
    // game objects do not disturb the test.
    EXPECT_EQ(GetScriptingArrayLengthSafe(FindAllObjectsOfType(gameObjectType, 2)), GetScriptingArrayLengthSafe(found) + 1);

    LogCapture log(LogCapture::kQuietConsole);
    MonoObject* notAnObject = reinterpret_cast<MonoObject*>(GetScriptingTypeObject(Class("Life", "NotAScript")));
    // A refused type gives a null array together with one log line, so callers have to be ready
    // for null and not just for an empty array.
    EXPECT_EQ(FindAllObjectsOfType(notAnObject, 1), nullptr);
    EXPECT_EQ(log.Count("FindAllObjectsOfType: The type has to be derived from KavraEngine.Object. Type is NotAScript."), 1);
    EXPECT_EQ(FindAllObjectsOfType(nullptr, 1), nullptr);
    EXPECT_EQ(log.Count("FindAllObjectsOfType: Invalid Type"), 1);
}

TEST_F(ManagedWrappers, ScriptableObjectsFromScripts)
{
    // By type, generic and by name: a new engine object bound to the script, created and started.
    MonoObject* typed = Call("Typed", {});
    ASSERT_NE(typed, nullptr);
    Object* native = GetCachedPtrFromManagedWrapper(typed);
    ASSERT_NE(native, nullptr);
    // The class ID shows that the engine half is a script behaviour, which the cast to Component
    // on the next line takes for granted.
    EXPECT_EQ(native->GetClassID(), ClassID_MonoBehaviour);
    EXPECT_EQ(GetMonoBehaviourScript(static_cast<Component&>(*native)), Script("Settings"));
    EXPECT_EQ(native->GetCachedScriptingObject(), typed);
    EXPECT_FALSE(CallBool("IsNull", {typed}));

    MonoString* name = CreateScriptingString("Settings");
    MonoObject* byName = Call("ByName", {name});
    ASSERT_NE(byName, nullptr);
    EXPECT_NE(byName, typed);
    EXPECT_STREQ(mono_class_get_name(mono_object_get_class(byName)), "Settings");
    EXPECT_EQ(GetLiveScriptableObjects().size(), 2u);

    // Scripts that do not fit: nothing is made, the reason is logged, scripts get null.
    struct Case
    {
        const char* name;
        const char* message;
    };
    // PlainStart is a stored script of the wrong base class, while Missing has no stored script at
    // all. Each gets its own message.
    const Case cases[] = {
        {"PlainStart", "Instance of PlainStart couldn't be created. The the script class needs to derive from ScriptableObject."},
        {"Missing", "Instance of Missing couldn't be created because there is no script with that name."},
    };
    for (const Case& c : cases)
    {
        LogCapture log(LogCapture::kQuietConsole);
        EXPECT_EQ(Call("ByName", {CreateScriptingString(c.name)}), nullptr);
        EXPECT_EQ(log.Count(c.message), 1) << c.name;
    }
    LogCapture log(LogCapture::kQuietConsole);
    // DerivedStart exists as a class in the assembly but is not among storedClassNames. A type
    // alone is not enough: a stored script has to belong to it.
    MonoObject* unscripted = reinterpret_cast<MonoObject*>(GetScriptingTypeObject(Class("Life", "DerivedStart")));
    EXPECT_EQ(Call("ByType", {unscripted}), nullptr);
    EXPECT_EQ(log.Count("Instance of DerivedStart couldn't be created because there is no script with that name."), 1);
    // Still the two made at the start, so the three refused attempts left no engine half behind.
    EXPECT_EQ(GetLiveScriptableObjects().size(), 2u);

    // Destroyed like any object.
    const int32_t id = native->GetInstanceID();
    Call("DestroyNow", {typed});
    EXPECT_FALSE(IsLive(id));
    EXPECT_TRUE(CallBool("IsNull", {typed}));
}

// Although it is only warned about, the object made with new ends up linked both ways like any
// other, and exactly one engine object is made for it.
TEST_F(ManagedWrappers, AScriptableObjectMadeWithNewWarnsAndStillGetsItsEngineObject)
{
    LogCapture log(LogCapture::kQuietConsole);
    MonoObject* made = Call("WithNew", {});
    ASSERT_NE(made, nullptr);
    EXPECT_EQ(log.Count("Life.Settings must be instantiated using the ScriptableObject.CreateInstance method instead of new "
                        "Settings."),
              1);
    Object* native = GetCachedPtrFromManagedWrapper(made);
    ASSERT_NE(native, nullptr);
    EXPECT_EQ(native->GetCachedScriptingObject(), made);
    EXPECT_EQ(GetInstanceIDFromManagedWrapper(made), native->GetInstanceID());
    EXPECT_EQ(GetLiveScriptableObjects().size(), 1u);
}

TEST_F(ManagedWrappers, HandleHoldersKeepOneObjectUntilItIsCollected)
{
    // The holder is a GC handle kept in a native record, where 0 means no object yet. The first
    // request makes the object and stores its handle here, and the second one finds it through
    // that handle.
    uint32_t holder = 0;
    MonoClass* klass = Class("Life", "HolderRecord");
    EXPECT_EQ(GetOrCreateScriptingObjectFromHandle(nullptr, klass), nullptr);
    MonoObject* first = GetOrCreateScriptingObjectFromHandle(&holder, klass);
    ASSERT_NE(first, nullptr);
    EXPECT_NE(holder, 0u);
    EXPECT_EQ(GetOrCreateScriptingObjectFromHandle(&holder, klass), first);
    // The object's first field holds the record's address.
    EXPECT_EQ(*reinterpret_cast<uint32_t**>(reinterpret_cast<char*>(first) + sizeof(MonoObject)), &holder);
    // The managed object holds the address of this local variable, so its handle is freed, and the
    // holder set back to 0, before the function returns.
    ScriptingGCHandleFree(holder);
    holder = 0;
}

TEST_F(ManagedWrappers, StringArrays)
{
    // The last text has a two-byte UTF-8 character, so it shows that the bytes survive the way
    // into a managed string and back. The empty text counts as an element like the others.
    MonoArray* array = CreateScriptingStringArray({"one", "", "tri\xc3\xa9"});
    ASSERT_NE(array, nullptr);
    ASSERT_EQ(GetScriptingArrayLengthSafe(array), 3);
    EXPECT_EQ(ScriptingStringToUTF8(reinterpret_cast<MonoString*>(GetScriptingArrayObjectElement(array, 0))), "one");
    EXPECT_EQ(ScriptingStringToUTF8(reinterpret_cast<MonoString*>(GetScriptingArrayObjectElement(array, 1))), "");
    EXPECT_EQ(ScriptingStringToUTF8(reinterpret_cast<MonoString*>(GetScriptingArrayObjectElement(array, 2))),
              "tri\xc3\xa9");
}

// --- Finalizers ---

std::atomic<int> s_FinalizerCalls{0};
// Atomic because finalizers add to it on another thread while the test reads it on this one.
std::atomic<int> s_FinalizerCallsOnMainThread{0};
std::vector<int32_t> s_Released; // main-thread state: only ever touched there
std::atomic<int> s_ReleasesOffMainThread{0};

// The data is no address but the record number itself, carried in the pointer's bits. Casting
// through intptr_t brings back negative numbers too, such as the -1 used below.
void ReleaseRecordOnMainThread(void* data)
{
    if (!Thread::CurrentThreadIsMainThread())
        s_ReleasesOffMainThread.fetch_add(1);
    s_Released.push_back((int32_t)(intptr_t)data);
}

// Runs on whichever thread the managed caller is on, usually the finalizer thread, so it touches
// only the atomic counters. The record goes through ReleaseOnMainThread, which keeps s_Released to
// a single thread.
void FinalizedRecordRelease(int32_t record)
{
    s_FinalizerCalls.fetch_add(1);
    if (Thread::CurrentThreadIsMainThread())
        s_FinalizerCallsOnMainThread.fetch_add(1);
    ReleaseOnMainThread(&ReleaseRecordOnMainThread, (void*)(intptr_t)record);
}

TEST_F(ManagedWrappers, FinalizerReleasesAreQueuedToTheMainThread)
{
    MonoClass* klass = Class("Life", "FinalizedRecord");
    // The integer argument is passed by address, so it has to outlive the invoke. The null
    // instance in the invokes below means a static method, and the 1 and 0 are parameter counts.
    int32_t count = 64;
    void* makeArguments[] = {&count};
    MonoObject* thrown = nullptr;
    mono_runtime_invoke(mono_class_get_method_from_name(klass, "MakeGarbage", 1), nullptr, makeArguments, &thrown);
    ASSERT_EQ(thrown, nullptr);
    mono_runtime_invoke(mono_class_get_method_from_name(klass, "CollectAndWait", 0), nullptr, nullptr, &thrown);
    ASSERT_EQ(thrown, nullptr);

    // The finalizers ran on the runtime's finalizer thread and only queued their releases.
    const int finalized = s_FinalizerCalls.load();
    // The collector need not reach all 64 records, since a stray reference on a stack can keep
    // some alive. So the test asks for at least one and measures the queue and the released list
    // against the number that did run.
    ASSERT_GT(finalized, 0);
    EXPECT_EQ(s_FinalizerCallsOnMainThread.load(), 0);
    EXPECT_TRUE(s_Released.empty());
    EXPECT_EQ(GetQueuedMainThreadReleaseCount(), (size_t)finalized);

    // The next wrapper request on the main thread runs them there, in order.
    GameObject* gameObject = Root("Drains");
    GetOrCreateScriptingWrapper(gameObject);
    EXPECT_EQ(GetQueuedMainThreadReleaseCount(), 0u);
    EXPECT_EQ(s_Released.size(), (size_t)finalized);
    EXPECT_EQ(s_ReleasesOffMainThread.load(), 0);

    // On the main thread a release runs at once.
    ReleaseOnMainThread(&ReleaseRecordOnMainThread, (void*)(intptr_t)-1);
    EXPECT_EQ(s_Released.back(), -1);
    s_Released.clear();
}
} // namespace
