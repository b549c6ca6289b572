// The Resources, AssetBundle, AsyncOperation, SystemInfo, LayerMask, Profiler, CrashReport, Cursor
// and Reproduction internal calls, driven by real C# (Scripts/ContentScripts.cs) against the
// content services a loading layer installs (a recording fake here) and the engine's own state.
#include <gtest/gtest.h>

#include <map>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include <mono/metadata/appdomain.h>
#include <mono/metadata/threads.h>
#include <mono/metadata/object.h>

#include "BehaviourTestSupport.h"
#include "Platform/Linux/SystemInfo.h"
#include "Runtime/Foundation/MemoryManager.h"
#include "Runtime/Mono/MainThreadReleaseQueue.h"
#include "Runtime/Mono/ManagedWrapper.h"
#include "Runtime/Mono/ScriptContentServices.h"
#include "Runtime/Mono/ScriptRuntimeAccess.h"
#include "Runtime/Mono/ScriptingUtility.h"
#include "Runtime/Objects/CastInstanceIDToObject.h"
#include "Runtime/Objects/TagManager.h"
#include "Runtime/Player/AsyncOperation.h"
#include "Runtime/Player/PreloadManager.h"
#include "Runtime/Player/PlayerScriptContentServices.h"
#include "Runtime/Player/ResourceManager.h"

namespace
{
// refs starts at 1 for the reference that the managed wrapper takes over, and ReleaseOperation
// counts it down. The struct is not deleted when the count reaches 0, so a test can still read the
// count after a release.
struct FakeOperation
{
    int refs = 1;
    bool done = true;
    float progress = 1.0f;
    int32_t priority = 0;
    bool allowSceneActivation = true;
    int32_t bundleInstanceID = 0; // create requests
    bool checkCompatibility = true;
    std::vector<uint8_t> bytes;
    std::string assetName; // bundle loads
};

// Every fake operation ever made (never freed): a wrapper finalized after its test gives its release
// to whichever services are installed then, which must tell the fakes from player operations.
std::set<void*>& FakeOperations()
{
    // The set is reached through a leaked pointer, so static destruction at program exit does not
    // tear it down while a late finalizer release may still look something up.
    static std::set<void*>* all = new std::set<void*>;
    return *all;
}

// Content services that answer from plain fields the test fills in, and record the calls worth
// checking. Constructing one installs it and destroying it puts back the services that were there
// before, so instances must be destroyed in the reverse order of their construction.
class FakeContent : public ScriptContentServices
{
public:
    // The constructing thread counts as the main thread from here on. ReleaseOperation compares
    // against it to notice a release made from the finalizer thread.
    FakeContent() : m_MainThread(std::this_thread::get_id()) { m_Previous = SetScriptContentServices(this); }
    ~FakeContent() override { SetScriptContentServices(m_Previous); }

    // Operations are kept in the order they were made, so a test finds the one its last call
    // created with operations.back(). The vector holds pointers, so a reference to an operation
    // stays valid when the vector grows.
    FakeOperation* NewOperation()
    {
        operations.push_back(new FakeOperation);
        FakeOperations().insert(operations.back());
        return operations.back();
    }
    // An operation counts as live while its count is above 0. One released twice stands at -1 and
    // looks the same here as one released once, so a test that cares about double releases has to
    // look at refs itself.
    int LiveOperations() const
    {
        int live = 0;
        for (FakeOperation* operation : operations)
            live += operation->refs > 0 ? 1 : 0;
        return live;
    }

    // The operation arrives as an opaque pointer and Op casts it without a check. These accessors
    // therefore depend on the bindings rejecting a wrapper that has no native operation before
    // they call the services.
    bool IsOperationDone(void* operation) override { return Op(operation).done; }
    float GetOperationProgress(void* operation) override { return Op(operation).progress; }
    int32_t GetOperationPriority(void* operation) override { return Op(operation).priority; }
    void SetOperationPriority(void* operation, int32_t priority) override { Op(operation).priority = priority; }
    bool GetOperationAllowSceneActivation(void* operation) override { return Op(operation).allowSceneActivation; }
    void SetOperationAllowSceneActivation(void* operation, bool allow) override { Op(operation).allowSceneActivation = allow; }
    void ReleaseOperation(void* operation) override
    {
        // This test has to come before Op: a foreign pointer cast to FakeOperation would have its
        // memory decremented. The set also holds the fakes of earlier tests, so their late
        // releases are still counted on the right object.
        if (FakeOperations().count(operation) == 0)
            return; // a player operation of another test: left alone
        if (std::this_thread::get_id() != m_MainThread)
            ++releasesOffMainThread;
        --Op(operation).refs;
    }
    // The new operation is already done with progress 1, so a test that wants one in flight
    // changes the fields after the call.
    void* StartUnloadUnusedAssets() override { return NewOperation(); }

    // The player's path rules over the fake's own list.
    void FindResources(const std::string& path, std::vector<ScriptResourceEntry>& entries) override
    {
        // Only the requested path is lowered; the keys are compared as they stand, so a test must
        // list them in lower case. Entries that share a key are all appended in list order, which
        // is what lets the caller choose by type among them.
        for (const ScriptResourceEntry& entry : resources)
            if (entry.key == ToLowerResourcePath(path))
                entries.push_back(entry);
    }
    void FindResourcesInFolder(const std::string& folder, std::vector<ScriptResourceEntry>& entries) override
    {
        for (const ScriptResourceEntry& entry : resources)
            if (IsResourceInFolder(entry.key, ToLowerResourcePath(folder)))
                entries.push_back(entry);
    }
    // Nothing is loaded; the instance IDs are noted so that a test can tell which candidates got
    // as far as this step.
    void PreloadResourceDependencies(int32_t instanceID) override { preloaded.push_back(instanceID); }
    // The requested class is ignored and the lookup goes by name alone. An object of the wrong
    // class is therefore handed back, and the binding has to turn it down.
    Object* GetBuiltinResource(int32_t, const std::string& name) override
    {
        auto found = builtins.find(name);
        return found != builtins.end() ? found->second : nullptr;
    }

    // The bytes are copied, because the pointer belongs to the caller and the test compares the
    // contents after the call has returned. createdBundle is copied into the request too, so it
    // must be set before the request is made.
    void* CreateAssetBundleFromMemory(const uint8_t* bytes, int32_t length) override
    {
        FakeOperation* request = NewOperation();
        request->bytes.assign(bytes, bytes + length);
        request->bundleInstanceID = createdBundle;
        return request;
    }
    int32_t GetCreatedAssetBundle(void* request) override { return Op(request).bundleInstanceID; }
    void DisableCompatibilityChecks(void* request) override { Op(request).checkCompatibility = false; }
    Object* CreateAssetBundleFromFile(const std::string& path) override
    {
        return path == "bundle.file" ? fileBundle : nullptr;
    }
    Object* GetAssetBundleMainAsset(Object* bundle) override
    {
        calls.push_back("mainAsset");
        return mainAsset;
    }
    // The list is replaced here, where the two resource lookups above append to theirs.
    void GetAssetBundleEntries(Object* bundle, std::vector<ScriptResourceEntry>& entries) override
    {
        entries = bundleEntries;
    }
    void PreloadAssetBundleEntry(Object*, size_t entryIndex) override
    {
        calls.push_back("preload " + std::to_string(entryIndex));
    }
    // The name is stored exactly as it arrives, so a test can see whether the binding changed its
    // case on the way.
    void* LoadAssetBundleAsync(Object*, const std::string& name) override
    {
        FakeOperation* operation = NewOperation();
        operation->assetName = name;
        return operation;
    }
    void UnloadAssetBundle(Object*, bool all) override { calls.push_back(all ? "unload all" : "unload"); }

    const ScriptDeviceInfo* GetDeviceInfo() override { return &device; }
    // A null texture is written as 0. std::to_string prints six decimals, so a position of 2.5
    // reads "2.500000" in the recorded call.
    void SetCursor(Object* texture, float x, float y, int32_t mode) override
    {
        calls.push_back("cursor " + std::to_string(texture != nullptr ? texture->GetInstanceID() : 0) + " " +
                        std::to_string(x) + " " + std::to_string(y) + " " + std::to_string(mode));
    }

    std::vector<FakeOperation*> operations;
    std::vector<ScriptResourceEntry> resources;
    std::vector<int32_t> preloaded;
    // The Object pointers in this fake are borrowed from the test, which has to delete the objects
    // itself.
    std::map<std::string, Object*> builtins;
    int32_t createdBundle = 0;
    Object* fileBundle = nullptr;
    Object* mainAsset = nullptr;
    std::vector<ScriptResourceEntry> bundleEntries;
    std::vector<std::string> calls;
    ScriptDeviceInfo device;
    int releasesOffMainThread = 0;

private:
    static FakeOperation& Op(void* operation) { return *static_cast<FakeOperation*>(operation); }
    ScriptContentServices* m_Previous;
    std::thread::id m_MainThread;
};

// The script call returns a MonoObject pointer. A managed string is a reference type, so a cast is
// enough and nothing has to be unboxed.
std::string Str(MonoObject* string)
{
    return ScriptingStringToUTF8(reinterpret_cast<MonoString*>(string));
}

// The arguments follow Mono's invoke convention: a reference argument is the object pointer
// itself, while a value argument is the address of the value, which must stay alive during the
// call. The vector is taken by value so that data() gives the non-const void** that CallStatic
// wants.
std::string Call(const char* method, std::vector<void*> arguments = {})
{
    return Str(CallStatic("Content", method, arguments.data()));
}

// Builds the text the scripts give for an object, such as "Marker#12" for instance ID 12. The
// class name comes from the caller and is not read from the object, so a wrong expectation about
// the class shows up as a mismatch.
std::string D(const char* className, Object* object)
{
    return std::string(className) + "#" + std::to_string(object->GetInstanceID());
}

// The two texts keep two failures apart: kNull is expected when a type argument is null, kNullSelf
// when the object the call works on has no usable native object behind it.
const std::string kNull = "System.NullReferenceException|(null)";
const std::string kNullSelf = "System.NullReferenceException|";

// A wrapper of an engine class made the way the engine makes one, naming the instance ID only.
MonoObject* UnlinkedWrapper(const char* className, int32_t instanceID)
{
    // mono_object_new runs no constructor and leaves the fields zeroed, so the cached native
    // pointer is null and the binding has to resolve the object by its instance ID. That allows
    // wrappers for ID 0, for an ID nobody has, or for a live object of another class.
    MonoClass* klass = mono_class_from_name(GetEngineAssemblyImage(), "KavraEngine", className);
    EXPECT_NE(klass, nullptr) << className;
    MonoObject* wrapper = mono_object_new(mono_domain_get(), klass);
    SetInstanceIDOnManagedWrapper(wrapper, instanceID);
    return wrapper;
}

// Makes a scriptable object of the Holder class and returns its native side, or null when creation
// failed. It belongs to no game object, so cleaning up the game objects does not remove it and the
// caller must destroy it.
Object* NewHolder()
{
    // Called for its effect: it makes the script asset of the class and enters it in the manager's
    // script set before an instance is created from the type.
    TestScript("Holder");
    MonoObject* type = reinterpret_cast<MonoObject*>(
        mono_type_get_object(mono_domain_get(), mono_class_get_type(TestClass("Holder"))));
    MonoObject* instance = CreateScriptableObjectFromType(type);
    EXPECT_NE(instance, nullptr);
    return instance != nullptr ? GetCachedPtrFromManagedWrapper(instance) : nullptr;
}

// Gives each test two game objects, a Marker behaviour on one of them and a free-standing Holder,
// with the fake services installed. The fake is a member, so it is in place before SetUp runs and
// stays until after TearDown.
class ContentBindings : public BehaviourTest
{
protected:
    void SetUp() override
    {
        BehaviourTest::SetUp();
        logo = NewGameObject("Logo");
        hero = NewGameObject("Hero");
        marker = AddBehaviour(*hero, "Marker");
        holder = NewHolder();
        // A fatal failure here skips the test body, but googletest still runs TearDown, which is
        // why the holder is checked for null there.
        ASSERT_TRUE(logo && hero && marker && holder);
    }
    void TearDown() override
    {
        // Only the holder needs destroying by hand; the base class removes the game objects along
        // with their components.
        if (holder != nullptr)
            ScriptDestroyObjectImmediate(holder);
        BehaviourTest::TearDown();
    }

    GameObject* logo = nullptr;
    GameObject* hero = nullptr;
    MonoBehaviour* marker = nullptr;
    Object* holder = nullptr;
    FakeContent content;
};

TEST_F(ContentBindings, ResourcesLoadChoosesTheFirstTypedMatchOfTheLowerCasePath)
{
    // Component 0 of a new game object is its Transform, so it is also the first match when the
    // base class Component is asked for.
    Object* heroTransform = hero->GetComponentPtrAtIndex(0);
    // "dup" names the holder first and the hero second, and "gone" carries an ID that belongs to
    // no live object. Together they make the lookup pass over candidates of the wrong type and
    // over ones that cannot be resolved.
    content.resources = {
        {"textures/logo", logo->GetInstanceID()}, {"hero", hero->GetInstanceID()},
        {"dup", holder->GetInstanceID()},          {"dup", hero->GetInstanceID()},
        {"gone", 987654},
    };
    struct Case
    {
        const char* path;
        const char* type;
        std::string expected;
    };
    // A game object entry also answers for its components. For "dup" with Marker, the holder is
    // tried first and does not fit, then the hero is tried and its Marker is returned. With
    // TextAsset neither fits and the result is null, without an exception.
    const Case cases[] = {
        {"Textures/Logo", "GameObject", D("GameObject", logo)},
        {"HERO", "Marker", D("Marker", marker)},
        {"hero", "Transform", D("Transform", heroTransform)},
        {"hero", "Component", D("Transform", heroTransform)},
        {"textures/logo", "Marker", "null"},
        {"dup", "Marker", D("Marker", marker)},
        {"dup", "Holder", D("Holder", holder)},
        {"dup", "TextAsset", "null"},
        {"gone", "Object", "null"},
        {"nothing", "Object", "null"},
        {"hero", nullptr, kNull},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.expected, Call("Load", {ManagedString(c.path), ManagedString(c.type)})) << c.path << " " << (c.type ? c.type : "null");
    // Dependencies are loaded for each resolved candidate before it is tested.
    EXPECT_NE(std::find(content.preloaded.begin(), content.preloaded.end(), holder->GetInstanceID()),
              content.preloaded.end());
    // An ID that does not resolve is dropped before the dependency step, so it must not appear in
    // the list.
    EXPECT_EQ(std::find(content.preloaded.begin(), content.preloaded.end(), 987654), content.preloaded.end());
}

TEST_F(ContentBindings, ResourcesLoadAllTakesEveryKeyUnderThePathAsAnObjectArray)
{
    // "a/bc" shares its first letters with "a/b" but does not lie under it, which shows that the
    // match ends at a separator. Asking for "a/" takes in all three keys that begin with it.
    content.resources = {
        {"a/b", logo->GetInstanceID()},
        {"a/b/c", hero->GetInstanceID()},
        {"a/bc", holder->GetInstanceID()},
        {"dup", holder->GetInstanceID()},
    };
    struct Case
    {
        const char* path;
        const char* type;
        std::string expected;
    };
    const std::string logoText = D("GameObject", logo), heroText = D("GameObject", hero);
    // The result is an Object[] whatever type was asked for, and it holds no nulls for entries
    // that do not fit: "a/b" with Marker gives one element, since the logo has no Marker. The
    // holder stands under two keys and comes back once for each, so results are not merged.
    const Case cases[] = {
        {"a/b", "GameObject", "Object[]:" + logoText + "," + heroText},
        {"A/B", "Object", "Object[]:" + logoText + "," + heroText},
        {"a/", "Object", "Object[]:" + logoText + "," + heroText + "," + D("Holder", holder)},
        {"a/b", "Marker", "Object[]:" + D("Marker", marker)},
        {"", "Holder", "Object[]:" + D("Holder", holder) + "," + D("Holder", holder)},
        {"x", "Object", "Object[]:"},
        {"a/b", nullptr, kNull},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.expected, Call("LoadAll", {ManagedString(c.path), ManagedString(c.type)})) << c.path;
}

TEST_F(ContentBindings, BuiltinResourcesAndTheOtherResourcesCalls)
{
    // A Holder stands in for the shader. The fake finds it by name whatever the class, so the
    // GameObject row passes only if the binding compares the class itself.
    content.builtins["Internal-Halo.shader"] = holder;
    struct Case
    {
        const char* type;
        const char* path;
        std::string expected;
    };
    const Case cases[] = {
        {"Holder", "Internal-Halo.shader", D("Holder", holder)},
        {"GameObject", "Internal-Halo.shader", "null"}, // the stored object is of another class
        {"Holder", "Missing.shader", "null"},
        {"Holder", "", "System.ArgumentException|Invalid path"},
        {nullptr, "Internal-Halo.shader", kNull},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.expected, Call("Builtin", {ManagedString(c.type), ManagedString(c.path)})) << (c.type ? c.type : "null") << " " << c.path;

    EXPECT_EQ("null", Call("AtPath", {ManagedString("Assets/Logo.png")}));
    // The search covers whatever is loaded, so the test looks for the logo within the text and
    // does not compare the whole list. Unlike LoadAll, the array has the requested element type;
    // rfind from position 0 is a starts-with test.
    const std::string all = Call("FindAll", {ManagedString("GameObject")});
    EXPECT_NE(all.find(D("GameObject", logo)), std::string::npos) << all;
    EXPECT_EQ(all.rfind("GameObject[]:", 0), 0u) << all;
}

TEST_F(ContentBindings, UnloadAssetDeletesOnlyStoredAssets)
{
    Object* stored = NewHolder();
    ASSERT_NE(stored, nullptr);
    // This flag is the one difference between the object and the fixture's holder, which is of the
    // same class. The first is unloaded and the second refused, so the decision rests on
    // persistence and not on the class.
    stored->SetPersistent(true);
    // The IDs are read before the loop because the stored object is deleted during it, and its
    // pointer may not be used afterwards.
    const int32_t storedID = stored->GetInstanceID();
    MonoObject* storedWrapper = GetOrCreateScriptingWrapper(stored);
    const int32_t holderID = holder->GetInstanceID();
    const int32_t heroID = hero->GetInstanceID();
    const int32_t markerID = marker->GetInstanceID();
    struct Case
    {
        const char* what;
        MonoObject* wrapper;
        int errors;
    };
    // The order matters for the last two rows. They pass the same wrapper: the first call deletes
    // the native object, and the second finds nothing behind the wrapper and must return quietly,
    // as it does for null.
    const Case cases[] = {
        {"scene game object", GetOrCreateScriptingWrapper(hero), 1},
        {"component", GetOrCreateScriptingWrapper(marker), 1},
        {"run-time scriptable object", GetOrCreateScriptingWrapper(holder), 1},
        {"null", nullptr, 0},
        {"stored asset", storedWrapper, 0},
        {"already unloaded", storedWrapper, 0},
    };
    for (const Case& c : cases)
    {
        // A capture for each row keeps the counts apart; a shared one would add the errors of
        // earlier rows to later ones.
        LogCapture log(LogCapture::kQuietConsole);
        EXPECT_EQ("done", Call("Unload", {c.wrapper})) << c.what;
        EXPECT_EQ(c.errors, log.Count("UnloadAsset may only be used on individual assets")) << c.what;
    }
    EXPECT_EQ(CastInstanceIDToObject(heroID), hero);
    EXPECT_EQ(CastInstanceIDToObject(markerID), marker);
    // The two are the Transform and the Marker, so the refused call did not detach the component
    // either.
    EXPECT_EQ(hero->GetComponentCount(), 2);
    EXPECT_EQ(CastInstanceIDToObject(holderID), holder);
    EXPECT_EQ(CastInstanceIDToObject(storedID), nullptr);
}

TEST_F(ContentBindings, ScriptableObjectCreationAndSetDirty)
{
    struct Case
    {
        const char* method;
        const char* argument;
        bool made;
        const char* logged;
    };
    // Creating with plain new still yields a working object but logs an error, while an unknown
    // class name logs and yields null. A null in the last column means the log is not checked for
    // that row.
    const Case cases[] = {
        {"ByName", "Holder", true, nullptr},
        {"ByName", "NoSuchClass", false, "Instance of NoSuchClass couldn't be created"},
        {"ByType", "Holder", true, nullptr},
        {"New", nullptr, true, "must be instantiated using the ScriptableObject.CreateInstance method instead of new"},
    };
    for (const Case& c : cases)
    {
        LogCapture log(LogCapture::kQuietConsole);
        std::vector<void*> arguments = {ManagedString(c.argument)};
        // New takes no parameters, so it gets a null argument array in place of an array that
        // holds one null string.
        MonoObject* made = CallStatic("Content", c.method, c.argument != nullptr ? arguments.data() : nullptr);
        if (c.logged != nullptr)
        {
            EXPECT_EQ(1, log.Count(c.logged)) << c.method << " " << (c.argument ? c.argument : "");
        }
        if (!c.made)
        {
            EXPECT_EQ(made, nullptr) << c.method;
            continue;
        }
        ASSERT_NE(made, nullptr) << c.method;
        Object* native = GetCachedPtrFromManagedWrapper(made);
        ASSERT_NE(native, nullptr) << c.method;
        // A scriptable object has the same native class as a script component; it is a
        // MonoBehaviour without a game object.
        EXPECT_EQ(native->GetClassID(), ClassID_MonoBehaviour) << c.method;
        EXPECT_EQ(CastInstanceIDToObject(native->GetInstanceID()), native) << c.method;
        // SetDirty only resolves its object: fine while it lives, the null-reference error once destroyed.
        EXPECT_EQ("done", Call("Dirty", {made})) << c.method;
        // The managed object outlives its native half, which is the state the next call needs.
        // This also cleans up the instance, since TearDown knows only the fixture's holder.
        ScriptDestroyObjectImmediate(native);
        EXPECT_EQ(kNullSelf, Call("Dirty", {made})) << c.method;
    }
}

TEST_F(ContentBindings, AsyncOperationQueriesAndTheirErrors)
{
    MonoObject* operation = CallStatic("Content", "UnloadUnused");
    ASSERT_NE(operation, nullptr);
    ASSERT_EQ(content.operations.size(), 1u);
    FakeOperation& native = *content.operations[0];
    // All three values differ from the defaults of FakeOperation (true, 1 and 0), so a getter that
    // returned a fixed answer would be noticed.
    native.done = false;
    native.progress = 0.25f;
    native.priority = 3;
    // A managed operation without its native one.
    MonoObject* empty = UnlinkedWrapper("AsyncOperation", 0);
    struct Case
    {
        MonoObject* operation;
        const char* query;
        std::string expected;
        int errors;
    };
    // The rows run against one native operation and build on each other. The priority goes from 3
    // to 7, and then -5 is logged as an error and stored as 0, which the check after the loop
    // finds again. The rows on the empty wrapper must throw without reaching the services.
    const Case cases[] = {
        {operation, "isDone", "False", 0},
        {operation, "progress", "0.25", 0},
        {operation, "priority", "3", 0},
        {operation, "priority=7", "7", 0},
        {operation, "priority=-5", "0", 1},
        {operation, "allowSceneActivation", "True", 0},
        {operation, "allowSceneActivation=false", "False", 0},
        {empty, "isDone", kNullSelf, 0},
        {empty, "progress", kNullSelf, 0},
        {empty, "priority", kNullSelf, 0},
        {empty, "priority=7", kNullSelf, 0},
        {empty, "allowSceneActivation", kNullSelf, 0},
        {empty, "allowSceneActivation=false", kNullSelf, 0},
    };
    for (const Case& c : cases)
    {
        LogCapture log(LogCapture::kQuietConsole);
        EXPECT_EQ(c.expected, Call("Query", {c.operation, ManagedString(c.query)})) << c.query;
        EXPECT_EQ(c.errors, log.Count("Priority can't be set to negative value")) << c.query;
    }
    EXPECT_EQ(native.priority, 0);
    EXPECT_FALSE(native.allowSceneActivation);
    // None of the queries may take or drop a reference; the wrapper still holds the one it started
    // with.
    EXPECT_EQ(native.refs, 1);
}

TEST_F(ContentBindings, FinalizedOperationsAreReleasedOnTheMainThread)
{
    // Empties the queue of releases left by earlier tests, which would otherwise be counted in the
    // queue size below.
    DrainMainThreadReleases();
    int32_t count = 64;
    void* arguments[] = {&count};
    CallStatic("Content", "DiscardOperations", arguments);
    ASSERT_EQ(content.LiveOperations(), 64);

    // The finalizer thread only queues the releases; the main thread runs them.
    CallStatic("Content", "CollectGarbage");
    const size_t queued = GetQueuedMainThreadReleaseCount();
    EXPECT_GT(queued, 0u);
    // The finalizers have run, as the queue shows, yet no count has changed. A release made
    // directly on the finalizer thread would lower this number.
    EXPECT_EQ(content.LiveOperations(), 64);
    DrainMainThreadReleases();
    EXPECT_EQ(GetQueuedMainThreadReleaseCount(), 0u);
    EXPECT_EQ(content.releasesOffMainThread, 0);
    // Other wrappers' releases may be queued too, and the collector may keep a few objects for now.
    EXPECT_LT(content.LiveOperations(), 64);
    // LiveOperations cannot tell a double release from a single one, so the counts are checked
    // here: a second release would leave -1.
    for (FakeOperation* operation : content.operations)
        EXPECT_GE(operation->refs, 0);
}

// A player operation as the loading queue makes them.
class TestOperation : public PreloadOperation
{
public:
    // The counter is written by the destructor, so it must outlive the operation. An operation
    // whose end depends on the collector therefore needs a counter with static lifetime.
    explicit TestOperation(int* destroyed) : m_Destroyed(destroyed) { SetProgress(0.5f); }
    ~TestOperation() override
    {
        ++*m_Destroyed;
        // Destroying an operation on the finalizer thread would fail here, which checks the thread
        // rule for the player's services as releasesOffMainThread does for the fake.
        EXPECT_EQ(std::this_thread::get_id(), s_MainThread);
    }
    void RunOnPreloadThread() override {}
    bool GetAllowSceneActivation() const override { return m_Allow; }
    void SetAllowSceneActivation(bool allow) override { m_Allow = allow; }
    static std::thread::id s_MainThread;

private:
    int* m_Destroyed;
    bool m_Allow = true;
};
// The value is empty until a test sets it, and an empty ID equals no running thread, so it must be
// assigned before the first operation is destroyed.
std::thread::id TestOperation::s_MainThread;
// Static because the collector may keep a wrapper alive past the test. Its operation is then
// destroyed later and still writes to this counter.
int s_Destroyed = 0;

// The wrapper as the bindings make one: it owns the operation's first reference.
MonoObject* WrapForTest(AsyncOperation* operation)
{
    // Writes the native pointer straight into the first field after the object header, so this
    // depends on AsyncOperation keeping its pointer there. No Retain is called: the wrapper takes
    // over the reference the operation was created with, and its finalizer gives that one back.
    MonoObject* managed = mono_object_new(mono_domain_get(), mono_class_from_name(GetEngineAssemblyImage(), "KavraEngine", "AsyncOperation"));
    memcpy(reinterpret_cast<char*>(managed) + sizeof(MonoObject), &operation, sizeof(operation));
    return managed;
}

// Objects made on a thread that has ended are held only by what the function stored: the collector
// scans live stacks conservatively.
void RunOnThreadWithoutStackReferences(void (*function)())
{
    // A thread must be attached before it touches managed objects, and is detached before it ends
    // so that the runtime stops tracking it. The join ensures that its stack is gone when this
    // returns. The parameter is a plain function pointer, so a lambda passed in cannot capture and
    // has to use statics.
    std::thread thread([function] {
        MonoThread* attached = mono_thread_attach(mono_get_root_domain());
        function();
        mono_thread_detach(attached);
    });
    thread.join();
}

// The player's services, except that late releases of the fakes of other tests stay with them.
class PlayerServicesForTest : public PlayerScriptContentServices
{
public:
    void ReleaseOperation(void* operation) override
    {
        // The mirror image of the check in FakeContent: a fake passed on to the player's
        // implementation would be treated as a real AsyncOperation.
        if (FakeOperations().count(operation) != 0)
            --static_cast<FakeOperation*>(operation)->refs;
        else
            PlayerScriptContentServices::ReleaseOperation(operation);
    }
};

TEST_F(ContentBindings, PlayerOperationsThroughThePlayerServices)
{
    TestOperation::s_MainThread = std::this_thread::get_id();
    PlayerServicesForTest player;
    // From here to the end of the test the player's services are installed. Only EXPECT checks are
    // used in between, so no early return can skip the restore and leave a pointer to the local
    // object installed.
    ScriptContentServices* fake = SetScriptContentServices(&player);
    s_Destroyed = 0;
    int& destroyed = s_Destroyed;
    {
        int firstDestroyed = 0;
        TestOperation* operation = new TestOperation(&firstDestroyed);
        // The operation now has two references, the wrapper's and the test's, so the test can go
        // on reading it and can see each one being dropped.
        operation->Retain(); // the test's own, given back below
        MonoObject* managed = WrapForTest(operation);
        struct Case
        {
            const char* query;
            std::string expected;
        };
        const Case cases[] = {
            {"isDone", "False"}, {"progress", "0.5"}, {"priority=7", "7"}, {"priority=-5", "0"},
            {"allowSceneActivation=false", "False"},
        };
        for (const Case& c : cases)
        {
            LogCapture log(LogCapture::kQuietConsole);
            EXPECT_EQ(c.expected, Call("Query", {managed, ManagedString(c.query)})) << c.query;
        }
        EXPECT_EQ(operation->GetPriority(), 0);
        EXPECT_FALSE(operation->GetAllowSceneActivation());
        // Drops the test's reference. The operation must survive this, which proves that the
        // wrapper's reference is a real one.
        operation->Release();
        EXPECT_EQ(firstDestroyed, 0);
        // The wrapper's reference: a stale stack word can keep the wrapper past the test (the
        // collector scans stacks conservatively), so it lets go of the operation here.
        memset(reinterpret_cast<char*>(managed) + sizeof(MonoObject), 0, sizeof(operation));
        operation->Release();
        EXPECT_EQ(firstDestroyed, 1);
    }
    // Wrappers that nothing keeps: their finalizers queue the releases, the main thread runs them.
    RunOnThreadWithoutStackReferences([] {
        // The wrappers are not stored anywhere, and the thread that made them ends, so the
        // collection below can find them unreachable.
        for (int i = 0; i < 16; ++i)
            WrapForTest(new TestOperation(&s_Destroyed));
    });
    CallStatic("Content", "CollectGarbage");
    EXPECT_EQ(destroyed, 0);
    DrainMainThreadReleases();
    // More than 0 and not exactly 16, because a conservative collector may still hold a few of the
    // wrappers.
    EXPECT_GT(destroyed, 0);
    SetScriptContentServices(fake);
}

TEST_F(ContentBindings, AssetBundleCallsOnTheBundleAndItsRequests)
{
    Object* bundle = Object::Produce(ClassID_AssetBundle, 0, kMemBaseObject, kCreateObjectDefault);
    ASSERT_NE(bundle, nullptr);
    content.fileBundle = bundle;
    // Has to be set before FromMemory is called, since the fake copies the ID into the request
    // when it makes it.
    content.createdBundle = bundle->GetInstanceID();
    content.mainAsset = logo;
    // The name "hero" appears twice, first for the game object and then for the holder. Loading it
    // as Holder must go past the first entry to reach the second.
    content.bundleEntries = {{"hero", hero->GetInstanceID()}, {"logo", logo->GetInstanceID()}, {"hero", holder->GetInstanceID()}};

    EXPECT_EQ(D("AssetBundle", bundle), Call("FromFile", {ManagedString("bundle.file")}));
    EXPECT_EQ("null", Call("FromFile", {ManagedString("other.file")}));

    // From memory: the request reads the array's own bytes; null gives null.
    EXPECT_EQ(CallStatic("Content", "FromMemory", std::vector<void*>{nullptr}.data()), nullptr);
    MonoArray* bytes = mono_array_new(mono_domain_get(), mono_get_byte_class(), 5);
    for (int i = 0; i < 5; ++i)
        mono_array_set(bytes, uint8_t, i, uint8_t(i + 1));
    // An array is a reference type, so the object pointer itself is the argument and not its
    // address.
    void* bytesArgument[] = {bytes};
    MonoObject* request = CallStatic("Content", "FromMemory", bytesArgument);
    ASSERT_NE(request, nullptr);
    FakeOperation& native = *content.operations.back();
    EXPECT_EQ(native.bytes, (std::vector<uint8_t>{1, 2, 3, 4, 5}));
    EXPECT_EQ(D("AssetBundle", bundle), Call("RequestBundle", {request}));
    EXPECT_EQ("done", Call("DisableChecks", {request}));
    EXPECT_FALSE(native.checkCompatibility);
    // A request without its native one answers null and ignores the switch.
    MonoObject* emptyRequest = UnlinkedWrapper("AssetBundleCreateRequest", 0);
    EXPECT_EQ("null", Call("RequestBundle", {emptyRequest}));
    EXPECT_EQ("done", Call("DisableChecks", {emptyRequest}));

    MonoObject* wrapper = GetOrCreateScriptingWrapper(bundle);
    // This wrapper names a live object that is not an asset bundle, and the next one names an ID
    // without an object. Both must end in the same exception as a destroyed bundle.
    MonoObject* notBundle = UnlinkedWrapper("AssetBundle", hero->GetInstanceID());
    MonoObject* nothing = UnlinkedWrapper("AssetBundle", 424242);
    struct Case
    {
        MonoObject* bundle;
        const char* call;
        const char* name;
        const char* type;
        std::string expected;
    };
    // LoadAll for GameObject returns the hero and the logo and leaves out the holder entry, which
    // is of another class. The LoadAsync row on the real bundle is the last one that creates an
    // operation, because the rows on the other two wrappers throw first; the check after the loop
    // relies on that.
    const Case cases[] = {
        {wrapper, "mainAsset", "", "", D("GameObject", logo)},
        {wrapper, "Contains", "Hero", "", "True"},
        {wrapper, "Contains", "heroes", "", "False"},
        {wrapper, "Load", "HERO", "Marker", D("Marker", marker)},
        {wrapper, "Load", "hero", "Holder", D("Holder", holder)},
        {wrapper, "Load", "logo", "Marker", "null"},
        {wrapper, "Load", "hero", nullptr, kNull},
        {wrapper, "LoadAll", "", "GameObject", "Object[]:" + D("GameObject", hero) + "," + D("GameObject", logo)},
        {wrapper, "LoadAll", "", nullptr, kNull},
        {wrapper, "LoadAsync", "Hero", "Marker", "True:" + D("AssetBundle", bundle) + ":Hero:Marker"},
        {wrapper, "Unload", "all", "", "done"},
        {notBundle, "Contains", "hero", "", kNullSelf},
        {nothing, "mainAsset", "", "", kNullSelf},
        {nothing, "Load", "hero", "Marker", kNullSelf},
        {nothing, "LoadAll", "", "Object", kNullSelf},
        {nothing, "LoadAsync", "hero", "Object", kNullSelf},
        {nothing, "Unload", "", "", kNullSelf},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.expected, Call("Bundle", {c.bundle, ManagedString(c.call), ManagedString(c.name), ManagedString(c.type)})) << c.call << " " << c.name;
    // The name reaches the services in its original case, unlike the plain Load rows, where "HERO"
    // is matched against a lower-case key by the binding.
    EXPECT_EQ(content.operations.back()->assetName, "Hero");
    EXPECT_NE(std::find(content.calls.begin(), content.calls.end(), "unload all"), content.calls.end());
    EXPECT_NE(std::find(content.calls.begin(), content.calls.end(), "preload 0"), content.calls.end());
    // The Unload row only made the fake note the call, so the bundle still exists. The fixture
    // does not know about it, and the test has to delete it.
    DeleteObjectInternal(bundle);
}

TEST_F(ContentBindings, SystemInfoReportsTheInstalledDevice)
{
    // A reference to the fake's own record, which GetDeviceInfo hands out by address, so later
    // changes are seen by the next call without installing anything again.
    ScriptDeviceInfo& d = content.device;
    d.rendererName = "Renderer";
    d.vendorName = "Vendor";
    d.versionString = "OpenGL 4.1";
    // The IDs are reported in decimal: 0x10de reads 4318 and 0x1234 reads 4660.
    d.vendorID = 0x10de;
    d.deviceID = 0x1234;
    d.shaderLevel = 30;
    // The fraction shows that the size is truncated and not rounded: 255.9 is reported as 255.
    d.videoMemoryMB = 255.9f;
    d.maxTextureSize = 8192;
    d.maxRenderTargets = 4;
    // Four formats are listed, and the script asks for -1 to 4. That gives 0 for -1, then 1, 1, 0,
    // 1 for the list, and 0 for 4, so the expected text is "011010".
    d.renderTextureFormats = {true, true, false, true};
    d.has3DTextures = true;
    d.npotTextures = 2;
    d.npotRenderTextures = 1;
    d.hasInstancing = true;
    d.hasRenderToTexture = true;
    d.hasRenderToCubemap = true;
    d.hasStencil = true;
    d.pixelFillrate = 1500;
    struct Case
    {
        const char* what;
        std::string on;  // the device above
        std::string off; // render textures switched off
    };
    const Case cases[] = {
        {"graphicsMemorySize", "255", "255"},
        {"graphicsDeviceName", "Renderer", "Renderer"},
        {"graphicsDeviceVendor", "Vendor", "Vendor"},
        {"graphicsDeviceVersion", "OpenGL 4.1", "OpenGL 4.1"},
        {"graphicsDeviceID", "4660", "4660"},
        {"graphicsDeviceVendorID", "4318", "4318"},
        {"graphicsShaderLevel", "30", "30"},
        {"graphicsPixelFillrate", "1500", "1500"},
        {"supportsShadows", "True", "False"},
        {"supportsRenderTextures", "True", "False"},
        {"supportsRenderToCubemap", "True", "False"},
        {"supportsImageEffects", "True", "False"},
        {"supports3DTextures", "True", "True"},
        {"supportsComputeShaders", "False", "False"},
        {"supportsInstancing", "True", "True"},
        {"supportedRenderTargetCount", "4", "0"},
        {"supportsStencil", "True", "True"},
        {"supportsVertexPrograms", "True", "True"},
        // Formats -1 to 4: outside the device's list they are unsupported.
        {"formats", "011010", "000000"},
        {"npotSupport", "Full", "Full"},
        // The machine's own facts, whatever the device.
        {"deviceUniqueIdentifier", GetDeviceUniqueIdentifier(), GetDeviceUniqueIdentifier()},
        {"deviceName", GetDeviceName(), GetDeviceName()},
        {"deviceModel", GetDeviceModel(), GetDeviceModel()},
        {"supportsAccelerometer", "False", "False"},
        {"supportsLocationService", "False", "False"},
        {"supportsVibration", "False", "False"},
        {"supportsGyroscope", "False", "False"},
        {"deviceType", "Desktop", "Desktop"},
        {"maxTextureSize", "8192", "8192"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.on, Call("Info", {ManagedString(c.what)})) << c.what;
    // Only this switch changes; the other fields keep their values. The answers that turn to False
    // or 0 in the second pass are thus derived from the switch: the target count drops from 4 to
    // 0, while 3D textures and stencil stay True.
    d.renderTexturesEnabled = false;
    for (const Case& c : cases)
        EXPECT_EQ(c.off, Call("Info", {ManagedString(c.what)})) << c.what << " (render textures off)";
    EXPECT_EQ(Call("Info", {ManagedString("operatingSystem")}), GetOperatingSystem());
}

TEST_F(ContentBindings, LayerNamesProfilerCrashReportsCursorAndReproduction)
{
    // Layer names are shared by the whole program, so the test starts from the defaults, and they
    // are registered again after the checks that need "Top".
    RegisterDefaultTagsAndLayers();
    RegisterLayer(31, "Top");
    struct LayerCase
    {
        int32_t layer;
        std::string expected;
        int errors;
    };
    // Valid layers run from 0 to 31. Layer 30 is in range but has no name, so it gives an empty
    // name without an error, while 32 and -1 give the same text and log one.
    const LayerCase layers[] = {{0, "[Default]", 0}, {31, "[Top]", 0}, {30, "[]", 0}, {32, "[]", 1}, {-1, "[]", 1}};
    for (const LayerCase& c : layers)
    {
        LogCapture log(LogCapture::kQuietConsole);
        // A value argument is passed by address as a non-const void pointer, so the const case
        // needs a copy.
        int32_t layer = c.layer;
        EXPECT_EQ(c.expected, Call("LayerName", {&layer})) << c.layer;
        EXPECT_EQ(c.errors, log.Count("Layer index out of bounds")) << c.layer;
    }
    struct NameCase
    {
        const char* name;
        int32_t layer;
    };
    // The lookup is case-sensitive: "top" does not find "Top" and gives -1, just like a name that
    // was not registered.
    const NameCase names[] = {{"Default", 0}, {"Top", 31}, {"top", -1}, {"Nothing", -1}};
    for (const NameCase& c : names)
    {
        // The temporary vector lives until the end of this full expression, so its data is still
        // valid during the call. The int comes back boxed and is read through mono_object_unbox.
        MonoObject* result = CallStatic("Content", "LayerNumber", std::vector<void*>{ManagedString(c.name)}.data());
        EXPECT_EQ(c.layer, *static_cast<int32_t*>(mono_object_unbox(result))) << c.name;
    }
    RegisterDefaultTagsAndLayers();

    {
        LogCapture log(LogCapture::kQuietConsole);
        EXPECT_EQ("False,False,False,null|False,0,0,0,0", Call("ProfilerCalls"));
        EXPECT_EQ(3, log.Count("Profiler is not supported in this build"));
    }
    MonoArray* totals = reinterpret_cast<MonoArray*>(CallStatic("Content", "MemoryTotals"));
    ASSERT_NE(totals, nullptr);
    const int64_t allocated = mono_array_get(totals, int64_t, 0);
    const int64_t reserved = mono_array_get(totals, int64_t, 1);
    EXPECT_GT(allocated, 0);
    // The amounts depend on what the program has allocated so far, so only their relation is
    // checked: the reserved total can be no smaller than the allocated one.
    EXPECT_GE(reserved, allocated);
    EXPECT_GE(mono_array_get(totals, int64_t, 2), 0);

    EXPECT_EQ("0,null|0|''|False", Call("CrashReports"));
    EXPECT_EQ("KavraEngine.KavraException|This method only works with internal development builds.", Call("Screenshot"));

    // No texture, and a texture wrapper naming an object that is not a texture: the default cursor.
    MonoObject* notTexture = UnlinkedWrapper("Texture", hero->GetInstanceID());
    float x = 2.5f, y = 4.0f;
    // The position and mode are value arguments and go in by address, while the texture is a
    // reference and may be null.
    int32_t mode = 1;
    EXPECT_EQ("done", Call("SetCursor", {nullptr, &x, &y, &mode}));
    EXPECT_EQ("done", Call("SetCursor", {notTexture, &x, &y, &mode}));
    // Both calls must record texture 0. If the hero behind the second wrapper had been passed on
    // without a class check, its instance ID would stand there. The whole list is compared, so an
    // extra recorded call would fail the test as well.
    const std::vector<std::string> expected = {"cursor 0 2.500000 4.000000 1", "cursor 0 2.500000 4.000000 1"};
    EXPECT_EQ(content.calls, expected);
}
} // namespace
