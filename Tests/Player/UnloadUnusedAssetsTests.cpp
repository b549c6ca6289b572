// Unloading unused assets on the real script runtime: text assets written by the data writer and
// read back through the asset file manager, held (or not) by scene components, don't-save flags and
// managed references of every kind the liveness walk follows; the queued form and the script call.
#include <gtest/gtest.h>

#include <mono/metadata/mono-gc.h>

#include <set>
#include <string>
#include <vector>

#include "MonoBehaviour/BehaviourTestSupport.h"
#include "Runtime/Foundation/JobScheduler.h"
#include "Runtime/Mono/ManagedWrapper.h"
#include "Runtime/Mono/MonoKavraExtensions.h"
#include "Runtime/Mono/ScriptLiveness.h"
#include "Runtime/Mono/TextAsset.h"
#include "Runtime/Player/AsyncOperation.h"
#include "Runtime/Player/PlayerScriptContentServices.h"
#include "Runtime/Player/PreloadManager.h"
#include "Runtime/Player/UnloadUnusedAssets.h"
#include "Runtime/Serialization/AssetFileManager.h"
#include "Support/LogCapture.h"
#include "Support/TempFiles.h"
#include "Tools/SerializedFileWriter/SerializedFileWriter.h"

namespace
{
// Makes a run-time asset with no file behind it. Its text derives from its name, "text of alpha"
// for "alpha", so a test can check what was read back. An unload may destroy the object, so tests
// note its instance ID first and do not touch the pointer afterwards unless the asset was kept.
TextAsset* NewTextAsset(const char* name)
{
    TextAsset* asset = NewObject<TextAsset>();
    asset->SetName(name);
    asset->SetScript(std::string("text of ") + name);
    return asset;
}

class UnloadUnusedAssetsTest : public BehaviourTest
{
protected:
    void SetUp() override
    {
        BehaviourTest::SetUp();
        // The counter outlives the fixture, so each test gets its own file name: assets1, then
        // assets2. The asset file manager keeps its mapping for a path after closing the file, so
        // a reused name could meet the IDs of an earlier test.
        static int s_FileCount = 0;
        path = folder.Path("assets" + std::to_string(++s_FileCount));
        WriteTextAssets(path, {"alpha", "beta"});
        // The static holders are emptied before the first unload, which includes managed
        // references and would spare whatever they still hold.
        CallStatic("UnloadHolders", "Clear");
        InstallUnusedAssetUnload();
        // Objects of earlier tests go first, so the counts below are this test's own.
        Unload(true);
    }
    void TearDown() override
    {
        // Same order as in SetUp: a reference left in a static holder would carry its asset
        // through the unload below and into the next test's counts.
        CallStatic("UnloadHolders", "Clear");
        BehaviourTest::TearDown();
        Unload(true);
        // An attached thread would keep the runtime's shutdown waiting.
        GetPreloadManager().StopThread();
    }

    // Stores one text asset for each name, with path IDs counted from 1 in list order, so
    // {"alpha", "beta"} gives 1 and 2. The closing ASSERT leaves only this helper when it fails;
    // the calling test goes on.
    static void WriteTextAssets(const std::string& file, const std::vector<const char*>& names)
    {
        SerializedFileWriter writer;
        int32_t pathID = 1;
        for (const char* name : names)
        {
            TextAsset* asset = NewTextAsset(name);
            EXPECT_TRUE(writer.AddObject(pathID++, ClassID_TextAsset, *asset));
            // The source object goes before the file is written, so the writer has to take its
            // data in AddObject. Left alive, it would be one more unused run-time asset for the
            // next unload to count.
            DeleteObjectInternal(asset);
        }
        ASSERT_TRUE(writer.WriteToFile(file));
    }

    static UnloadUnusedAssetsReport Unload(bool includeManaged)
    {
        // The capture lives until the report has been returned, so the unload's console lines stay
        // out of the test output. A test that wants to read those lines makes its own capture and
        // calls UnloadUnusedAssets itself.
        LogCapture quiet(LogCapture::kQuietConsole);
        return UnloadUnusedAssets(includeManaged);
    }

    // The stored asset's ID; its object is loaded.
    int32_t LoadAsset(const std::string& file, int32_t pathID)
    {
        const int32_t id = GetAssetFileManager().GetInstanceIDFromPathAndFileID(file, pathID);
        // IDToPointer reads the object from the file when it is not in memory, which also opens
        // the file. Only the ID is returned, because it stays valid when an unload destroys the
        // object.
        Object* asset = Object::IDToPointer(id);
        EXPECT_NE(asset, nullptr);
        EXPECT_TRUE(asset == nullptr || asset->IsPersistent());
        return id;
    }

    // Must be the lookup that does not load: IDToPointer would read a stored asset back in, and an
    // unloaded one would then look alive.
    static bool IsLive(int32_t id) { return Object::IDToPointerNoLoad(id) != nullptr; }

    // The lookup does not load, so the ID has to be that of an object already in memory.
    static MonoObject* Wrap(int32_t id) { return GetOrCreateScriptingWrapper(Object::IDToPointerNoLoad(id)); }

    // Finds the method by its name and a parameter count of one. A reference argument goes into
    // the array as the object pointer itself, whereas Collect passes the address of its integer. A
    // managed exception lands in the out parameter and becomes a test failure that names the
    // method.
    static void CallInstance(MonoObject* instance, const char* method, MonoObject* argument)
    {
        MonoMethod* found = mono_class_get_method_from_name(mono_object_get_class(instance), method, 1);
        ASSERT_NE(found, nullptr) << method;
        void* arguments[] = {argument};
        MonoObject* exception = nullptr;
        mono_runtime_invoke(found, instance, arguments, &exception);
        EXPECT_EQ(exception, nullptr) << method;
    }

    // Through the managed call, which enters the runtime as scripts do.
    static void Collect(int32_t generation)
    {
        void* arguments[] = {&generation};
        CallStatic("UnloadHolders", "Collect", arguments);
    }
    static int32_t CollectionCount(int32_t generation)
    {
        void* arguments[] = {&generation};
        // Unboxing gives a pointer into the boxed result, so the number is copied out at once,
        // before a later collection could move or free the box.
        return *static_cast<int32_t*>(mono_object_unbox(CallStatic("UnloadHolders", "CollectionCount", arguments)));
    }

    // The name picks the managed place that takes the reference; it is the same string as in the
    // table of ManagedHolderCase. What is held stays held until Clear is called.
    static void HoldStatically(const char* where, MonoObject* wrapper)
    {
        void* arguments[] = {mono_string_new(mono_domain_get(), where), wrapper};
        CallStatic("UnloadHolders", "Hold", arguments);
    }

    TempFolder folder;
    // The running test's stored file, written anew by SetUp: path ID 1 is "alpha", path ID 2 is
    // "beta".
    std::string path;
};

TEST_F(UnloadUnusedAssetsTest, UnreferencedAssetIsDestroyedTheFileClosedAndTheIDLoadsAgain)
{
    const int32_t id = LoadAsset(path, 1);
    // Loading the asset opened the file. Without this check, the one after the unload could pass
    // on a file that was never open.
    EXPECT_TRUE(GetAssetFileManager().IsStreamLoaded(path));

    const UnloadUnusedAssetsReport report = Unload(true);
    EXPECT_FALSE(IsLive(id));
    EXPECT_EQ(report.unloaded, 1);
    EXPECT_EQ(report.objectsAfter, report.objectsBefore - 1);
    EXPECT_FALSE(report.loadedDuringRun);
    EXPECT_FALSE(GetAssetFileManager().IsStreamLoaded(path));

    // The file mapping is kept: the same ID reads the asset again (the file reopens).
    Object* again = Object::IDToPointer(id);
    ASSERT_NE(again, nullptr);
    EXPECT_EQ(again->GetClassID(), ClassID_TextAsset);
    EXPECT_STREQ(again->GetName(), "alpha");
    EXPECT_EQ(static_cast<TextAsset*>(again)->GetScript(), "text of alpha");

    // Nothing left to unload but the reloaded asset; then nothing at all.
    EXPECT_EQ(Unload(true).unloaded, 1);
    EXPECT_EQ(Unload(true).unloaded, 0);
}

TEST_F(UnloadUnusedAssetsTest, ReportsTheCountAndTheTimingLines)
{
    LoadAsset(path, 1);
    LoadAsset(path, 2);
    LogCapture capture(LogCapture::kQuietConsole);
    UnloadUnusedAssets(false);
    // The lines are joined into one string because the expected text holds line breaks of its own
    // and would not be found within a single line.
    std::string console;
    for (const ConsoleLine& line : capture.ConsoleLines())
        console += line.text;
    // Read after the unload and before anything else is created, since the message gives the
    // number of objects left, not the number at the start.
    const size_t objectsNow = Object::GetLoadedObjectCount();
    EXPECT_NE(console.find("\nUnloading 2 unused Assets to reduce memory usage. Loaded Objects now: " +
                           std::to_string(objectsNow) + ".\n"),
              std::string::npos)
        << console;
    EXPECT_NE(console.find("Total: "), std::string::npos) << console;
    // The times differ from run to run, so only the labels between them are compared. Spacing
    // counts too: there are two spaces before "DeleteObjects".
    for (const char* part : {" ms (FindLiveObjects: ", " ms CreateObjectMapping: ", " ms MarkObjects: ",
                             " ms  DeleteObjects: ", " ms)\n\n"})
        EXPECT_NE(console.find(part), std::string::npos) << part << " in " << console;
    EXPECT_EQ(capture.Count(LogType::Error), 0);
}

// Every choice of kept entries in lists of up to 12: the order computed from the kept places alone
// is the one the removal loop leaves (a removed entry replaced by the last one, which is tested next).
TEST(UnloadUnusedAssetsOrder, KeptPlacesGiveTheOrderTheSwapRemovalLeaves)
{
    for (int length = 0; length <= 12; ++length)
    {
        // Each bit of the mask stands for one place, set when the entry is kept. Length 0 still
        // gives one round, with empty lists; all lengths together make 8,191 rounds.
        for (uint32_t keptMask = 0; keptMask < (1u << length); ++keptMask)
        {
            std::vector<int32_t> list;
            for (int32_t place = 0; place < length; ++place)
                list.push_back(place);
            // The plain removal loop that serves as the model. With length 5 and mask 25, places
            // 0, 3 and 4 are kept: 1 is replaced by 4, then 2 by 3, which leaves 0, 4, 3.
            for (size_t i = 0; i < list.size();)
            {
                if ((keptMask >> list[i] & 1u) == 0)
                {
                    // The index does not advance here, because the entry moved in has not been
                    // tested yet. If the removed entry is itself the last, it is copied onto
                    // itself and popped, and the loop ends.
                    list[i] = list.back();
                    list.pop_back();
                    continue;
                }
                ++i;
            }
            std::vector<int32_t> places;
            for (int32_t place = 0; place < length; ++place)
                if ((keptMask >> place & 1u) != 0)
                    places.push_back(place);
            std::vector<int32_t> order;
            // The function gets the kept places but not the list's length. It answers with indices
            // into those places: for 0, 3, 4 the order is 0, 2, 1, which the loop below turns back
            // into 0, 4, 3.
            OrderKeptAsSwapRemoval(places.data(), places.size(), order);
            std::vector<int32_t> ordered;
            for (int32_t index : order)
                ordered.push_back(places[(size_t)index]);
            ASSERT_EQ(ordered, list) << "length " << length << ", kept mask " << keptMask;
        }
    }
}

// With job workers the list of live objects is built from bucket ranges of the instance-ID map, one
// range a job: thousands of run-time assets scattered over the whole map, kept, don't-save or unused,
// a stored asset and a scene game object end the same with the workers as without.
TEST_F(UnloadUnusedAssetsTest, ObjectsListedOnTheJobWorkersEndAsOnOneThread)
{
    // Remembers whether a scheduler existed before the test, so that only one made here is
    // destroyed at the end.
    const bool ownScheduler = GetJobScheduler() == nullptr;
    constexpr int kAssets = 3000;
    // The round without workers has to come first: the scheduler created for the second round is
    // not taken down until the loop is over.
    for (const bool workers : {false, true})
    {
        SCOPED_TRACE(workers ? "with job workers" : "on one thread");
        if (workers)
            CreateJobScheduler();
        else if (ownScheduler)
            ASSERT_EQ(GetJobScheduler(), nullptr);
        std::vector<int32_t> kept, dontSave, unused;
        for (int i = 0; i < kAssets; ++i)
        {
            TextAsset* asset = NewTextAsset("scattered");
            // The ID is taken while the asset is alive; a third of these pointers dangle after the
            // unload, so the checks go by ID.
            const int32_t id = asset->GetInstanceID();
            if (i % 3 == 0)
            {
                KeepObjectDuringAssetUnload(id);
                kept.push_back(id);
            }
            else if (i % 3 == 1)
            {
                asset->SetHideFlags(kDontSave);
                dontSave.push_back(id);
            }
            else
                unused.push_back(id);
        }
        const int32_t stored = LoadAsset(path, 1);
        GameObject* scene = NewGameObject("scene");
        const int32_t sceneID = scene->GetInstanceID();

        const UnloadUnusedAssetsReport report = Unload(false);
        // The extra one is the stored asset. Of 3,000 run-time assets 1,000 are unused, so the
        // report says 1,001; the scene object, the kept and the don't-save assets are not in it.
        EXPECT_EQ(report.unloaded, (int32_t)unused.size() + 1);
        EXPECT_FALSE(IsLive(stored));
        EXPECT_TRUE(IsLive(sceneID));
        for (int32_t id : unused)
            EXPECT_FALSE(IsLive(id)) << id;
        for (int32_t id : kept)
            EXPECT_TRUE(IsLive(id)) << id;
        for (int32_t id : dontSave)
            EXPECT_TRUE(IsLive(id)) << id;

        for (int32_t id : kept)
            ReleaseObjectKeptDuringAssetUnload(id);
        // Don't-save assets survive the unload, so they are deleted by hand. Otherwise they would
        // pile up from one round to the next.
        for (int32_t id : dontSave)
            DeleteObjectInternal(Object::IDToPointerNoLoad(id));
        DestroyGameObject(scene);
        // The released assets are now unused like the others, and they are the only ones left to
        // go: 1,000, with nothing left over for the next round.
        EXPECT_EQ(Unload(false).unloaded, (int32_t)kept.size());
    }
    if (ownScheduler)
        DestroyJobScheduler();
}

// Where a managed reference to the asset lives, and whether the asset survives the unload with and
// without managed references.
struct ManagedHolderCase
{
    // Names the holding place. Four values are handled in the test itself, the rest are passed on
    // to HoldStatically.
    const char* where;
    bool survivesWithManaged;
    // True only for the serialized field, which keeps its asset even when managed references are
    // left out.
    bool survivesWithoutManaged;
};

TEST_F(UnloadUnusedAssetsTest, ManagedReferencesKeepAssetsWhenIncluded)
{
    const ManagedHolderCase cases[] = {
        {"static", true, false},      {"struct", true, false},           {"boxed", true, false},
        {"list", true, false},        {"dictionary", true, false},       {"chain", true, false},
        {"instance field", true, false}, {"coroutine", true, false},     {"serialized field", true, true},
        // Classes the walk meets for the first time while it goes through one object's fields or
        // one array's structs (its table of layouts grows under it).
        {"many classes in fields", true, false}, {"many classes in structs", true, false},
        {"nowhere", false, false},
    };
    for (const ManagedHolderCase& c : cases)
    {
        // Both modes start afresh: the previous round ended with the asset unloaded, so LoadAsset
        // reads it from the file again, and a new holder object is made.
        for (bool includeManaged : {true, false})
        {
            SCOPED_TRACE(std::string(c.where) + (includeManaged ? " with managed references" : " without"));
            const int32_t id = LoadAsset(path, 2);
            GameObject* holder = NewGameObject("holder");
            MonoBehaviour* behaviour = AddBehaviour(*holder, "UnloadHolderBehaviour");
            ASSERT_NE(behaviour, nullptr);
            MonoObject* instance = behaviour->GetInstance();
            const std::string where = c.where;
            if (where == "instance field")
                CallInstance(instance, "HoldPrivately", Wrap(id));
            else if (where == "coroutine")
                CallInstance(instance, "HoldInCoroutine", Wrap(id));
            else if (where == "serialized field")
                mono_field_set_value(instance, mono_class_get_field_from_name(mono_object_get_class(instance), "serializedAsset"),
                                     Wrap(id));
            else if (where != "nowhere")
                HoldStatically(c.where, Wrap(id));

            Unload(includeManaged);
            EXPECT_EQ(IsLive(id), includeManaged ? c.survivesWithManaged : c.survivesWithoutManaged);
            // The scene object holding it is never unloaded.
            EXPECT_TRUE(IsLive(holder->GetInstanceID()));
            EXPECT_TRUE(IsLive(behaviour->GetInstanceID()));

            // With the static holders emptied and the scene object destroyed, no holder is left.
            // The asset must then go even with managed references included, which shows that the
            // holder alone had kept it.
            CallStatic("UnloadHolders", "Clear");
            DestroyGameObject(holder);
            Unload(true);
            EXPECT_FALSE(IsLive(id));
        }
    }
}

TEST_F(UnloadUnusedAssetsTest, ScriptInstancesReferencingEachOtherAreWalkedOnce)
{
    const int32_t id = LoadAsset(path, 1);
    GameObject* first = NewGameObject("first");
    GameObject* second = NewGameObject("second");
    MonoBehaviour* a = AddBehaviour(*first, "UnloadHolderBehaviour");
    MonoBehaviour* b = AddBehaviour(*second, "UnloadHolderBehaviour");
    ASSERT_TRUE(a != nullptr && b != nullptr);
    // The asset hangs on the second instance only, while the first is given a reference to the
    // second. The unload has to come back from instances that lead to each other and still reach
    // the asset.
    CallInstance(a->GetInstance(), "Pair", b->GetInstance());
    CallInstance(b->GetInstance(), "HoldPrivately", Wrap(id));
    Unload(true);
    EXPECT_TRUE(IsLive(id));
}

TEST_F(UnloadUnusedAssetsTest, SceneObjectsDontSaveObjectsAndKeptObjectsStay)
{
    // A bare scene game object (only its transform), a run-time asset nothing uses, one flagged
    // don't-save, one kept explicitly.
    GameObject* bare = NewGameObject("bare");
    TextAsset* unused = NewTextAsset("unused");
    TextAsset* dontSave = NewTextAsset("dont save");
    dontSave->SetHideFlags(kDontSave);
    TextAsset* kept = NewTextAsset("kept");
    // IDs are noted before the unload, since the unused asset's pointer is invalid after it, and
    // the kept one's after the second unload.
    const int32_t unusedID = unused->GetInstanceID();
    const int32_t dontSaveID = dontSave->GetInstanceID();
    const int32_t keptID = kept->GetInstanceID();
    KeepObjectDuringAssetUnload(keptID);

    // A don't-save script behaviour keeps what its serialized field names.
    const int32_t referencedID = LoadAsset(path, 1);
    GameObject* dontSaveHolder = NewGameObject("dont save holder");
    MonoBehaviour* behaviour = AddBehaviour(*dontSaveHolder, "UnloadHolderBehaviour");
    ASSERT_NE(behaviour, nullptr);
    MonoObject* instance = behaviour->GetInstance();
    // For a field of reference type, Mono takes the object pointer itself as the value, not the
    // address of a variable holding it.
    mono_field_set_value(instance, mono_class_get_field_from_name(mono_object_get_class(instance), "serializedAsset"),
                         Wrap(referencedID));
    dontSaveHolder->SetHideFlags(kDontSave);
    behaviour->SetHideFlags(kDontSave);

    // Managed references are left out, so the referenced asset can stay only through the
    // serialized field of the don't-save behaviour.
    Unload(false);
    EXPECT_TRUE(IsLive(bare->GetInstanceID()));
    EXPECT_NE(bare->QueryComponent(ClassID_Transform), nullptr);
    EXPECT_FALSE(IsLive(unusedID));
    EXPECT_TRUE(IsLive(dontSaveID));
    EXPECT_TRUE(IsLive(keptID));
    EXPECT_TRUE(IsLive(referencedID));
    EXPECT_TRUE(IsLive(behaviour->GetInstanceID()));

    ReleaseObjectKeptDuringAssetUnload(keptID);
    DestroyGameObject(dontSaveHolder);
    // The kept asset has been released and the behaviour naming the stored one destroyed, so both
    // go now. The don't-save flag alone still holds its asset, which is why that one is deleted by
    // hand.
    Unload(false);
    EXPECT_FALSE(IsLive(keptID));
    EXPECT_FALSE(IsLive(referencedID));
    EXPECT_TRUE(IsLive(dontSaveID));
    DeleteObjectInternal(dontSave);
}

TEST_F(UnloadUnusedAssetsTest, ExplicitlyLoadedFileStaysOpen)
{
    const std::string explicitPath = folder.Path("explicit");
    WriteTextAssets(explicitPath, {"gamma"});
    // Opening the file by an explicit call is what sets it apart from the fixture's file, which is
    // opened only by loading an asset from it and serves as the comparison.
    ASSERT_TRUE(GetAssetFileManager().LoadExternalStream(explicitPath, explicitPath));
    const int32_t explicitID = LoadAsset(explicitPath, 1);
    const int32_t otherID = LoadAsset(path, 1);

    Unload(true);
    // Its unused objects go all the same; only the file stays.
    EXPECT_FALSE(IsLive(explicitID));
    EXPECT_FALSE(IsLive(otherID));
    EXPECT_TRUE(GetAssetFileManager().IsStreamLoaded(explicitPath));
    EXPECT_FALSE(GetAssetFileManager().IsStreamLoaded(path));
    EXPECT_NE(Object::IDToPointer(explicitID), nullptr);
    // The unload leaves an explicitly loaded file open, so the test has to close it.
    GetAssetFileManager().UnloadStream(explicitPath);
}

TEST_F(UnloadUnusedAssetsTest, QueuedUnloadCompletesThroughThePreloadQueue)
{
    const int32_t id = LoadAsset(path, 1);
    AsyncOperation* operation = StartUnloadUnusedAssetsOperation();
    ASSERT_NE(operation, nullptr);
    LogCapture quiet(LogCapture::kQuietConsole);
    // The operation advances while this thread runs frame steps and the preload thread does its
    // share during the sleeps. The bound turns an unload that never finishes into a failed check
    // instead of a hang.
    for (int step = 0; step < 5000 && !operation->IsDone(); ++step)
    {
        GetPreloadManager().RunFrameStep();
        if (!operation->IsDone())
            Thread::Sleep(0.001);
    }
    EXPECT_TRUE(operation->IsDone());
    EXPECT_FLOAT_EQ(operation->GetProgress(), 1.0f);
    EXPECT_FALSE(IsLive(id));
    // The caller holds a reference to the operation, so it is given up only after the last read of
    // its state.
    operation->Release();
}

TEST_F(UnloadUnusedAssetsTest, ScriptCallReturnsAnOperationThatUnloadsWithManagedReferences)
{
    InstallPlayerScriptContentServices();
    const int32_t heldID = LoadAsset(path, 1);
    const int32_t unusedID = LoadAsset(path, 2);
    // A static reference keeps an asset only when managed references are included, so the survival
    // of this one shows which kind of unload the script call starts.
    HoldStatically("static", Wrap(heldID));
    MonoObject* operation = CallStatic("UnloadHolders", "UnloadUnused");
    ASSERT_NE(operation, nullptr);
    // Completion is read through the managed property, the way a script would poll it, rather than
    // from the native operation.
    MonoProperty* isDone = mono_class_get_property_from_name(mono_object_get_class(operation), "isDone");
    ASSERT_NE(isDone, nullptr);
    LogCapture quiet(LogCapture::kQuietConsole);
    bool done = false;
    for (int step = 0; step < 5000 && !done; ++step)
    {
        GetPreloadManager().RunFrameStep();
        done = *static_cast<mono_bool*>(mono_object_unbox(mono_property_get_value(isDone, operation, nullptr, nullptr))) != 0;
        if (!done)
            Thread::Sleep(0.001);
    }
    EXPECT_TRUE(done);
    EXPECT_TRUE(IsLive(heldID));
    EXPECT_FALSE(IsLive(unusedID));
}

// The walk holds every object it keeps by a pinned handle: young objects it has queued survive
// collections that run while it walks (here from its own callback), and are read unmoved.
TEST_F(UnloadUnusedAssetsTest, LivenessWalkSurvivesCollectionsDuringTheWalk)
{
    constexpr int kCount = 2000;
    std::vector<TextAsset*> assets;
    MonoArray* wrappers = mono_array_new(mono_domain_get(), TestClassIn("KavraEngine", "Object"), kCount);
    for (int i = 0; i < kCount; ++i)
    {
        assets.push_back(NewTextAsset("young"));
        // The setter includes the collector's write barrier. A plain store could leave an old
        // array pointing at a young wrapper the collector does not know about.
        mono_array_setref(wrappers, i, GetOrCreateScriptingWrapper(assets.back()));
    }
    void* arguments[] = {wrappers};
    CallStatic("UnloadHolders", "HoldInFreshNodes", arguments);

    // The set absorbs objects reported more than once, while the counter counts every callback and
    // so sets the rhythm of the collections.
    struct Seen
    {
        std::set<int32_t> ids;
        int calls = 0;
    } seen;
    ScriptLivenessCalculation calculation;
    // The lambda captures nothing, so that it can be passed as a plain function pointer; its state
    // travels through the user data and must outlive the walk. With 2,000 objects reported, a
    // collection on every 64th call gives at least 31 during the walk.
    ASSERT_TRUE(calculation.Begin(kCount,
                                  [](int32_t instanceID, void* userData) {
                                      Seen& s = *static_cast<Seen*>(userData);
                                      s.ids.insert(instanceID);
                                      // A nursery collection moves every young object nothing pins.
                                      if (++s.calls % 64 == 0)
                                          Collect(0);
                                  },
                                  &seen));
    calculation.FromStatics();
    calculation.End();
    // Asked after the walk has ended: a failed walk could have missed objects, and the ID checks
    // below would not say why.
    EXPECT_FALSE(calculation.Failed());
    for (TextAsset* asset : assets)
        EXPECT_EQ(seen.ids.count(asset->GetInstanceID()), 1u);
    // Together with the loop above this makes the match exact: every asset was reported, and no
    // other ID was.
    EXPECT_EQ(seen.ids.size(), (size_t)kCount);

    CallStatic("UnloadHolders", "Clear");
    for (TextAsset* asset : assets)
        DeleteObjectInternal(asset);
}

TEST_F(UnloadUnusedAssetsTest, LivenessLayerRefusesMissingArgumentsAndToleratesNull)
{
    // Each of the two calls lacks one argument, first the class, then the callback, and gets no
    // state back.
    EXPECT_EQ(mono_kavra_liveness_calculation_begin(nullptr, 0, [](MonoObject**, int, void*) {}, nullptr), nullptr);
    MonoKavraLivenessState* state =
        mono_kavra_liveness_calculation_begin(TestClassIn("KavraEngine", "Object"), 0, nullptr, nullptr);
    EXPECT_EQ(state, nullptr);
    // The null that a refused start returns may be handed on to the other calls: they do nothing
    // with it, and it does not count as a failed walk.
    mono_kavra_liveness_calculation_from_root(nullptr, nullptr);
    mono_kavra_liveness_calculation_from_statics(nullptr);
    mono_kavra_liveness_calculation_end(nullptr);
    EXPECT_FALSE(mono_kavra_liveness_calculation_failed(nullptr));
}
}
// Collections run while the preload thread waits for work (it must not hold them up).
TEST_F(UnloadUnusedAssetsTest, CollectionsRunWhileThePreloadThreadIdles)
{
    // The operation is there to get the preload thread started and then, once done and released,
    // to leave it with an empty queue.
    AsyncOperation* operation = StartUnloadUnusedAssetsOperation();
    {
        LogCapture quiet(LogCapture::kQuietConsole);
        while (!operation->IsDone())
            GetPreloadManager().RunFrameStep();
    }
    operation->Release();
    ASSERT_TRUE(GetPreloadManager().IsThreadRunning());
    // Only a rise in the count is checked, as other collections may run in between. If the waiting
    // thread held up a collection, Collect would not return and the test would not reach its last
    // line.
    const int32_t before = CollectionCount(0);
    Collect(0);
    Collect(mono_gc_max_generation());
    EXPECT_GT(CollectionCount(0), before);
}
