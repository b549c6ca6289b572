// Asset bundles from C#: packages written by the data writer and packed by the web-stream writer,
// loaded with AssetBundle.CreateFromFile and CreateFromMemory (a coroutine waiting on the request),
// looked up by name and type, loaded asynchronously and unloaded with and without their assets;
// the script hashes a bundle names checked against the loaded scripts; a level that only a loaded
// bundle holds loaded by name.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include <unistd.h>

#include <mono/metadata/appdomain.h>
#include <mono/metadata/object.h>

#include "BehaviourTestSupport.h"
#include "Objects/ComponentTestSupport.h"
#include "Player/AssetBundle/AssetBundleTestSupport.h"
#include "Runtime/Foundation/FileSystem.h"
#include "Runtime/Mono/ScriptingUtility.h"
#include "Runtime/Objects/ApplicationServices.h"
#include "Runtime/Objects/ManagerContext.h"
#include "Runtime/Player/AssetBundleLoading.h"
#include "Runtime/Player/BuildSettings.h"
#include "Runtime/Player/LevelLoading.h"
#include "Runtime/Player/PlayerScriptContentServices.h"
#include "Runtime/Player/PreloadManager.h"
#include "Runtime/Player/SettingsModule.h"
#include "Runtime/Serialization/AssetFileManager.h"
#include "Support/LogCapture.h"
#include "Support/TempFiles.h"

using namespace AssetBundleTestData;

namespace
{
// The real bundle class, not the component tests' stand-in.
const bool s_RealBundles = SkipComponentStandIn(ClassID_AssetBundle);
// The constant exists for its initialiser: the registration runs during static initialisation,
// before the first test sets up its fixture.
const bool s_SettingsModule = AddBehaviourTestModule(&RegisterModule_Settings);

// Calls a static method of the script class BundleDriver and turns its result into UTF-8. The
// result is cast to a string unchecked, so use this for methods that return one; a method that
// returns a bool goes through CallStatic and mono_object_unbox instead. Arguments follow Mono's
// invoke convention: a managed reference is passed as it is, a value type by its address, as in
// {Bytes(bytes), &check}.
std::string Driver(const char* method, std::vector<void*> arguments = {})
{
    // What data() gives for an empty vector is unspecified, so a call without arguments passes
    // null explicitly.
    return ScriptingStringToUTF8(reinterpret_cast<MonoString*>(
        CallStatic("BundleDriver", method, arguments.empty() ? nullptr : arguments.data())));
}

// One lookup by text, so that a table row can describe it completely: Call("Load", "dup",
// "Transform") gives "hero:Transform".
std::string Call(const char* call, const char* name = "", const char* type = "Object")
{
    return Driver("Call", {ManagedString(call), ManagedString(name), ManagedString(type)});
}

// Copies the bytes into a new managed byte array; the vector may change or go away afterwards.
MonoArray* Bytes(const std::vector<uint8_t>& bytes)
{
    MonoArray* array = mono_array_new(mono_domain_get(), mono_get_byte_class(), bytes.size());
    // An empty vector may have a null data pointer, which memcpy must not be given even for zero
    // bytes.
    if (!bytes.empty())
        std::memcpy(mono_array_addr(array, uint8_t, 0), bytes.data(), bytes.size());
    return array;
}

// Alternates preload steps with whole script frames until the queue is empty. The assertion inside
// returns from this helper alone: the calling test is marked failed but carries on with its next
// line.
void RunFramesWhileLoading()
{
    // The limit makes a load that never finishes a failure rather than a hang: 2000 rounds of 1 ms
    // sleep are at least two seconds.
    for (int frame = 0; frame < 2000 && GetPreloadManager().HasPendingWork(); ++frame)
    {
        GetPreloadManager().RunFrameStep();
        RunFrame();
        // Sleeps only while work remains, giving loading outside this thread time to progress; the
        // last round ends without a wait.
        if (GetPreloadManager().HasPendingWork())
            usleep(1000);
    }
    ASSERT_FALSE(GetPreloadManager().HasPendingWork());
    // One more step and frame after the queue has emptied, so that scripts waiting for the
    // completion get a frame in which to see it.
    GetPreloadManager().RunFrameStep();
    RunFrame();
}

// The build settings, the script services and the package folder are shared by the whole suite.
// Level state is reset before each test and loaded bundles are unloaded after it, so a test may
// reuse a package name that another test has used.
class AssetBundleScripts : public BehaviourTest
{
protected:
    static void SetUpTestSuite()
    {
        s_Build = static_cast<BuildSettings*>(
            Object::AllocateAndAssignInstanceID(BuildSettings::Factory(kMemBaseObject, kCreateObjectDefault)));
        // Neither level is called Bonus, so the level test can show that this name comes from its
        // bundle.
        s_Build->levels = {"Assets/Start.scene", "Assets/Scenes/LevelA.scene"};
        s_Build->PostLoad(0);
        SetManagerPtrInContext(ManagerContext::kBuildSettings, s_Build);
        ManagerContext& context = GetManagerContext();
        // The slots get their class IDs here and go back to -1 in TearDownTestSuite; a slot added
        // here needs adding to that list too.
        context.m_ManagerClassIDs[ManagerContext::kBuildSettings] = ClassID_BuildSettings;
        context.m_ManagerClassIDs[ManagerContext::kTimeManager] = ClassID_TimeManager;
        context.m_ManagerClassIDs[ManagerContext::kDelayedCallManager] = ClassID_DelayedCallManager;
        // Starts from the hooks already installed and adds the level ones, so that setting the
        // result does not drop the others.
        ApplicationServiceHooks hooks = GetApplicationServiceHooks();
        InstallLevelApplicationHooks(hooks);
        SetApplicationServiceHooks(hooks);
        s_Services = new PlayerScriptContentServices;
        // The services replaced here are kept, not owned; teardown puts them back.
        s_PreviousServices = SetScriptContentServices(s_Services);
        // Coroutines wait on the operations' completion.
        s_PreviousAsync = GetScriptAsyncServices();
        SetScriptAsyncServices(&s_Async);
        s_Packages = new TempFolder;
    }
    static void TearDownTestSuite()
    {
        // Pending operations finish and the preload manager shuts down first, while the services
        // and package files they may need still exist.
        GetPreloadManager().FinishAllOperations();
        ShutdownPreloadManager();
        // The previous services go back before the suite's own are deleted, so the global pointer
        // never refers to a freed object.
        SetScriptContentServices(s_PreviousServices);
        SetScriptAsyncServices(s_PreviousAsync);
        delete s_Services;
        delete s_Packages;
        // The context lets go of the build settings before the object is deleted at the end.
        SetManagerPtrInContext(ManagerContext::kBuildSettings, nullptr);
        ManagerContext& context = GetManagerContext();
        for (int32_t slot : {ManagerContext::kBuildSettings, ManagerContext::kTimeManager, ManagerContext::kDelayedCallManager})
            context.m_ManagerClassIDs[slot] = -1;
        DeleteObjectInternal(s_Build);
    }
    void SetUp() override
    {
        BehaviourTest::SetUp();
        ResetLevelState();
    }
    void TearDown() override
    {
        // The driver is called while the bundles and the base fixture still exist, ahead of the
        // native clean-up.
        Driver("Drop");
        // Must come before the search below: a load finishing later could add a bundle that the
        // list does not hold.
        GetPreloadManager().FinishAllOperations();
        // Whatever a test left loaded goes with its files.
        dynamic_array<Object*> bundles(kMemTempAlloc);
        Object::FindObjectsOfType(ClassID_AssetBundle, &bundles, false);
        // Captures what the unloading logs, so that clean-up does not fill the console.
        LogCapture quiet(LogCapture::kQuietConsole);
        for (Object* bundle : bundles)
            AssetBundle::Unload(*static_cast<AssetBundle*>(bundle), true);
        // The base fixture goes last, since unloading bundles still needs the objects and managers
        // to be in place.
        BehaviourTest::TearDown();
    }

    // Packs the files and writes them to the suite's folder for CreateFromFile, replacing an
    // earlier package of that name. A failure is recorded but the path is still returned, so the
    // load that follows will probably fail as well.
    static std::string WriteBundle(const std::string& fileName, const std::vector<FixtureFile>& files)
    {
        std::vector<uint8_t> bytes;
        EXPECT_TRUE(Pack(files, RawBundleOptions(), true, bytes));
        const std::string path = s_Packages->Path(fileName);
        EXPECT_TRUE(WriteBytesToFile(bytes.data(), int64_t(bytes.size()), path));
        return path;
    }
    // The in-memory counterpart of WriteBundle: packs with the web-stream options and returns the
    // bytes for CreateFromMemory, without writing a file.
    static std::vector<uint8_t> Stream(const std::vector<FixtureFile>& files)
    {
        std::vector<uint8_t> bytes;
        EXPECT_TRUE(Pack(files, WebStreamOptions(true), false, bytes));
        return bytes;
    }

    // Static because the suite's set-up and tear-down are static. The build settings, services and
    // folder are owned by the suite; the two previous-service pointers are borrowed.
    static BuildSettings* s_Build;
    static PlayerScriptContentServices* s_Services;
    static ScriptContentServices* s_PreviousServices;
    static TempFolder* s_Packages;
    static PlayerScriptAsyncServices s_Async;
    static ScriptAsyncServices* s_PreviousAsync;
};
// An object rather than a pointer: it exists for the whole run, so the address installed in
// SetUpTestSuite stays valid until teardown replaces it.
PlayerScriptAsyncServices AssetBundleScripts::s_Async;
ScriptAsyncServices* AssetBundleScripts::s_PreviousAsync = nullptr;
BuildSettings* AssetBundleScripts::s_Build = nullptr;
PlayerScriptContentServices* AssetBundleScripts::s_Services = nullptr;
ScriptContentServices* AssetBundleScripts::s_PreviousServices = nullptr;
TempFolder* AssetBundleScripts::s_Packages = nullptr;

TEST_F(AssetBundleScripts, LookUpsFromScripts)
{
    const std::string path = WriteBundle("standard.bundle", StandardFiles());
    LogCapture log(LogCapture::kQuietConsole);
    ASSERT_EQ(Driver("FromFile", {ManagedString(path.c_str())}), "standard:AssetBundle");
    const std::string wood = Call("Load", "textures/wood");
    // Has to stop the test here: "null" holds no colon, so find would give npos and substr would
    // throw.
    ASSERT_NE(wood, "null");
    // The wrapper class of the fixture's plain assets.
    const std::string plain = wood.substr(wood.find(':'));
    // One lookup with the exact text the driver returns for it, object name and wrapper class
    // joined by a colon.
    struct Case
    {
        const char* call;
        const char* name;
        const char* type;
        std::string expected;
    };
    // Names that hold several assets are told apart by type: "dup" gives dupA for Object but hero
    // for GameObject. Contains and Load may disagree: "zero" is contained, yet loading it gives
    // null. LoadAll lists hero twice, once for each entry that leads to it.
    const Case cases[] = {
        {"mainAsset", "", "Object", "wood" + plain},
        {"Contains", "Textures/Wood", "Object", "True"},
        {"Contains", "textures/wood", "Object", "True"},
        // Stored with capitals: never found by name, seen by LoadAll.
        {"Contains", "Textures/Caps", "Object", "False"},
        {"Contains", "zero", "Object", "True"},
        {"Load", "TEXTURES/WOOD", "Object", "wood" + plain},
        {"Load", "dup", "Object", "dupA" + plain},
        {"Load", "dup", "GameObject", "hero:GameObject"},
        // A game object asked for by a component type gives its component.
        {"Load", "dup", "Transform", "hero:Transform"},
        {"Load", "hero", "Component", "hero:Transform"},
        {"Load", "hero", "Behaviour", "null"},
        {"Load", "zero", "Object", "null"},
        {"Load", "far", "Object", "far" + plain},
        {"Load", "nothing", "Object", "null"},
        {"LoadAll", "", "Transform", "hero:Transform,hero:Transform"},
        {"LoadAll", "", "GameObject", "hero:GameObject,hero:GameObject"},
        {"LoadAllObjects", "", "", "caps" + plain + ",dupA" + plain + ",hero:GameObject,far" + plain +
                                       ",hero:GameObject,other" + plain + ",wood" + plain},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Call(c.call, c.name, c.type), c.expected) << c.call << " " << c.name << " " << c.type;
    // One capture covers the whole table, so even the lookups that give null must have logged no
    // error.
    EXPECT_TRUE(log.Texts(LogType::Error).empty());

    // Loaded again while loaded: refused.
    EXPECT_EQ(Driver("FromFile", {ManagedString(path.c_str())}), "null");
    // The capture was empty of errors until the second load, so the exact list also proves that
    // the refusal is reported once.
    EXPECT_EQ(log.Texts(LogType::Error),
              std::vector<std::string>{"The asset bundle '" + path +
                                       "' can't be loaded because another asset bundle with the same files are "
                                       "already loaded."});
}

// The start call returns whether the request is already done. "HERO" is still pending and needs
// frames, and it also shows that the asynchronous lookup ignores case.
TEST_F(AssetBundleScripts, LoadAsyncFinishesOnTheLoadingQueue)
{
    const std::string path = WriteBundle("standard.bundle", StandardFiles());
    ASSERT_EQ(Driver("FromFile", {ManagedString(path.c_str())}), "standard:AssetBundle");
    EXPECT_EQ(Driver("StartLoadAsync", {ManagedString("HERO")}), "False");
    RunFramesWhileLoading();
    EXPECT_EQ(Driver("AsyncResult"), "True:hero:GameObject");
    // A missing asset: done at once, no asset.
    EXPECT_EQ(Driver("StartLoadAsync", {ManagedString("nothing")}), "True");
    EXPECT_EQ(Driver("AsyncResult"), "True:null");
}

// Both unload modes run on the same package. The second round can load the file again only because
// the first released its streams; a bundle still loaded would be refused.
TEST_F(AssetBundleScripts, UnloadKeepsOrDestroysWhatScriptsHold)
{
    const std::string path = WriteBundle("standard.bundle", StandardFiles());
    for (bool all : {false, true})
    {
        SCOPED_TRACE(all);
        LogCapture log(LogCapture::kQuietConsole);
        ASSERT_EQ(Driver("FromFile", {ManagedString(path.c_str())}), "standard:AssetBundle");
        // The text of the asset before unloading, compared afterwards to show that the same object
        // is still alive.
        const std::string kept = Driver("Keep", {ManagedString("far")});
        ASSERT_NE(kept, "null");
        // The managed bool is passed by address, so it needs a variable of Mono's own boolean
        // type.
        MonoBoolean flag = all;
        // The temporary vector lives until the end of the full expression, so its data stays valid
        // during the call.
        CallStatic("BundleDriver", "Unload", std::vector<void*>{&flag}.data());
        EXPECT_EQ(Driver("Kept"), all ? "destroyed" : kept);
        // The package's files are released in both modes; the flag decides only about the loaded
        // assets.
        EXPECT_FALSE(GetAssetFileManager().IsStreamLoaded("CAB-extra"));
        EXPECT_TRUE(log.Texts(LogType::Error).empty());
    }
}

TEST_F(AssetBundleScripts, CreateFromMemoryWithAWaitingCoroutine)
{
    // The bytes are stored before the component is added, so they are there for its very first
    // event.
    SetStaticObject("BundleWaiter", "bytes", reinterpret_cast<MonoObject*>(Bytes(Stream(StandardFiles()))));
    GameObject* waiter = NewGameObject("waiter");
    ASSERT_NE(AddBehaviour(*waiter, "BundleWaiter", "w"), nullptr);
    RunFrame();
    // One frame has started the coroutine but the preload queue has not been stepped, so it must
    // still be waiting.
    EXPECT_EQ(Driver("WaiterResult"), "waiting");
    RunFramesWhileLoading();
    // A further frame for the coroutine to resume and record its result.
    RunFrame();
    EXPECT_EQ(Driver("WaiterResult"), "resumed:True:standard:True");
    EXPECT_FALSE(GetAssetFileManager().IsStreamLoaded("CAB-main"));
}

TEST_F(AssetBundleScripts, CreateFromMemoryChecksAndDamage)
{
    // A package without a bundle object: its single asset has ID 1. Whether it is accepted depends
    // on the compatibility check.
    FixtureFile plain;
    plain.name = "CAB-plain";
    plain.write = [](SerializedFileWriter& writer) { return AddAsset(writer, 1, "x"); };
    // Repeatable filler instead of real randomness: 1, 38, 75 and so on, wrapping at 256, so index
    // 7 gives 260 - 256 = 4.
    std::vector<uint8_t> random(200);
    for (size_t i = 0; i < random.size(); ++i)
        random[i] = uint8_t(i * 37 + 1);
    const std::vector<uint8_t> stream = Stream({plain});
    // The bytes are held by pointer so that rows can share a stream. A cut of 0 means all the
    // bytes, any other value is the length to keep.
    struct Case
    {
        const std::vector<uint8_t>* bytes;
        size_t cut;
        bool check;
        std::string state;
        std::string error;
    };
    // The first two rows differ only in the check flag, so the refusal comes from the check and
    // not from the data. The last row keeps 20 bytes of the same valid stream.
    const Case cases[] = {
        {&stream, 0, false, "True:" + std::string(":AssetBundle"), ""},
        {&stream, 0, true, "True:null",
         "The asset bundle '<unknown>' could not be loaded because it is not compatible with this newer version of "
         "the Kavra runtime. Rebuild the AssetBundle to fix this error."},
        {&random, 0, true, "True:null", "Error parsing asset bundle"},
        {&stream, 20, true, "True:null", "Asset bundle is incomplete"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.error);
        LogCapture log(LogCapture::kQuietConsole);
        // A copy, because shortening the shared stream would damage it for the other rows.
        std::vector<uint8_t> bytes = *c.bytes;
        if (c.cut != 0)
            bytes.resize(c.cut);
        MonoBoolean check = c.check;
        ASSERT_EQ(Driver("FromMemory", {Bytes(bytes), &check}), "request");
        RunFramesWhileLoading();
        const std::string state = Driver("RequestState");
        // An empty error marks the row that must succeed.
        if (c.error.empty())
        {
            // A new bundle without a name describes the package.
            EXPECT_EQ(state, "True::AssetBundle");
            EXPECT_TRUE(log.Texts(LogType::Error).empty());
            MonoBoolean all = true;
            // Unloaded at once, as a later row uses the same CAB-plain file and must not meet a
            // copy already loaded.
            CallStatic("BundleDriver", "Unload", std::vector<void*>{&all}.data());
        }
        else
        {
            EXPECT_EQ(state, c.state);
            EXPECT_EQ(log.Texts(LogType::Error), std::vector<std::string>{c.error});
        }
        // Holds for every row: a refused or damaged package leaves no stream registered, and the
        // accepted one has been unloaded.
        EXPECT_FALSE(GetAssetFileManager().IsStreamLoaded("CAB-plain"));
    }
    // A null array makes no request.
    MonoBoolean check = true;
    EXPECT_EQ(Driver("FromMemory", {nullptr, &check}), "null");
}

// The hashes a bundle names are compared with the loaded scripts': every mismatch is logged, then the
// bundle is refused; a script the game does not load is not compared.
TEST_F(AssetBundleScripts, ScriptHashesAreComparedWithTheLoadedScripts)
{
    MonoScript* probe = TestScript("BundleProbe");
    MonoScript* other = TestScript("OtherBundleProbe");
    ASSERT_TRUE(probe != nullptr && other != nullptr);
    // Hashes are read from the loaded scripts rather than written down, so the test survives a
    // change to the probes' fields.
    const uint32_t probeHash = probe->GetPropertiesHash();
    const uint32_t otherHash = other->GetPropertiesHash();
    // The name the script records for its assembly.
    const std::string assembly = probe->GetAssemblyName();
    // Builds a package whose bundle object, at ID 1, names the given scripts, next to one plain
    // asset at ID 2.
    auto bundleWith = [&](std::vector<AssetBundleScriptInfo> scripts) {
        FixtureFile file;
        file.name = "CAB-scripts";
        // The list is captured by value: the writer runs later, inside Pack, when the parameter no
        // longer exists.
        file.write = [scripts](SerializedFileWriter& writer) {
            return AddBundle(writer, 1, [&](AssetBundle& bundle, SerializedFileWriter&) {
                bundle.m_ScriptCompatibility = scripts;
            }) && AddAsset(writer, 2, "x");
        };
        return std::vector<FixtureFile>{file};
    };
    // Adding 1 or flipping the low eight bits gives a different hash whatever the real one is. The
    // unloaded script stands between the two so that the check must go on past it.
    const std::string mismatching = WriteBundle(
        "mismatching.bundle", bundleWith({{"BundleProbe", "KavraTests", assembly, probeHash + 1},
                                          {"NotLoaded", "KavraTests", assembly, 5},
                                          {"OtherBundleProbe", "KavraTests", assembly, otherHash ^ 0xff}}));
    {
        LogCapture log(LogCapture::kQuietConsole);
        EXPECT_EQ(Driver("FromFile", {ManagedString(mismatching.c_str())}), "null");
        char first[256];
        char second[256];
        // The hashes print as eight hexadecimal digits with leading zeros, and the final line
        // break is part of the logged text.
        snprintf(first, sizeof(first),
                 "AssetBundle loading failed because the KavraTests.BundleProbe script serialization hash does not "
                 "match. Supported: %08x, loading: %08x\n",
                 probeHash, probeHash + 1);
        snprintf(second, sizeof(second),
                 "AssetBundle loading failed because the KavraTests.OtherBundleProbe script serialization hash does "
                 "not match. Supported: %08x, loading: %08x\n",
                 otherHash, otherHash ^ 0xff);
        // Both warnings, in the order of the bundle's list: the comparison does not stop at the
        // first mismatch.
        EXPECT_EQ(log.Texts(LogType::Warning), (std::vector<std::string>{first, second}));
        EXPECT_EQ(log.Texts(LogType::Error),
                  std::vector<std::string>{"The asset bundle '" + mismatching +
                                           "' could not be loaded because it references scripts that are not "
                                           "compatible with the currently loaded ones. Rebuild the AssetBundle to fix "
                                           "this error."});
        EXPECT_FALSE(GetAssetFileManager().IsStreamLoaded("CAB-scripts"));
    }
    // The last entry has a loaded class name in another namespace and a made-up hash; it is not
    // compared, so the namespace is part of a script's identity.
    const std::string matching = WriteBundle(
        "matching.bundle", bundleWith({{"BundleProbe", "KavraTests", assembly, probeHash},
                                       {"NotLoaded", "KavraTests", assembly, 5},
                                       {"BundleProbe", "OtherSpace", assembly, 7}}));
    LogCapture log(LogCapture::kQuietConsole);
    // The name before the colon is empty because the bundle object was never given one.
    EXPECT_EQ(Driver("FromFile", {ManagedString(matching.c_str())}), ":AssetBundle");
    EXPECT_TRUE(log.Texts(LogType::Warning).empty());
    EXPECT_TRUE(log.Texts(LogType::Error).empty());
}

// A level only a loaded bundle holds loads by name; once the bundle is unloaded the name is gone.
TEST_F(AssetBundleScripts, ABundleLevelLoadsByName)
{
    // The level answers to "Bonus", the part of the file name after "BuildPlayer-"; its shared
    // assets file adds ".sharedAssets" to the same name.
    FixtureFile shared;
    shared.name = "BuildPlayer-Bonus.sharedAssets";
    shared.write = [](SerializedFileWriter& writer) {
        // The level's preload list at ID 1 (naming the asset at ID 3), the bundle object at ID 2.
        PreloadData* preload = static_cast<PreloadData*>(
            Object::AllocateAndAssignInstanceID(PreloadData::Factory(kMemBaseObject, kCreateObjectDefault)));
        preload->m_Assets.push_back(PPtr<Object>(Ref(writer, 0, 3)));
        const bool ok = writer.AddObject(1, ClassID_PreloadData, *preload);
        // The preload object is needed only for writing and is deleted before the result is looked
        // at, so a failed write does not leak it.
        DeleteObjectInternal(preload);
        return ok && AddAsset(writer, 3, "shared") &&
               AddBundle(writer, 2, [](AssetBundle& bundle, SerializedFileWriter&) { bundle.SetName("bonus"); });
    };
    FixtureFile level;
    level.name = "BuildPlayer-Bonus";
    level.write = [](SerializedFileWriter& writer) { return AddPrefab(writer, 1, 2, "bonusHero"); };
    const std::string path = WriteBundle("bonus.bundle", {shared, level});
    // The same argument array serves CanLoadLevel, LoadLevel and LoadLevelAdditive, which each
    // take just the name.
    void* bonus[] = {ManagedString("Bonus")};
    // Checked before loading, so that the later true can only come from the bundle.
    EXPECT_FALSE(*static_cast<MonoBoolean*>(mono_object_unbox(CallStatic("BundleDriver", "CanLoadLevel", bonus))));
    LogCapture log(LogCapture::kQuietConsole);
    ASSERT_EQ(Driver("FromFile", {ManagedString(path.c_str())}), "bonus:AssetBundle");
    EXPECT_TRUE(*static_cast<MonoBoolean*>(mono_object_unbox(CallStatic("BundleDriver", "CanLoadLevel", bonus))));
    CallStatic("BundleDriver", "LoadLevel", bonus);
    RunFramesWhileLoading();
    EXPECT_EQ(Driver("LevelState"), "-1:Bonus:True");
    EXPECT_TRUE(log.Texts(LogType::Error).empty());
    // The level's shared assets are read with it, through their preload list (an additive load keeps
    // them: a single load's clean-up unloads what nothing uses).
    const int32_t sharedAsset = GetAssetFileManager().GetInstanceIDFromPathAndFileID("BuildPlayer-Bonus.sharedAssets", 3);
    // Looks the asset up without loading it; a lookup that loads would make the check pass or fail
    // by its own doing.
    EXPECT_EQ(Object::IDToPointerNoLoad(sharedAsset), nullptr);
    CallStatic("BundleDriver", "LoadLevelAdditive", bonus);
    RunFramesWhileLoading();
    EXPECT_NE(Object::IDToPointerNoLoad(sharedAsset), nullptr);
    EXPECT_TRUE(log.Texts(LogType::Error).empty());
    // False leaves loaded objects alone, yet the level name must still disappear with the bundle.
    MonoBoolean keep = false;
    CallStatic("BundleDriver", "Unload", std::vector<void*>{&keep}.data());
    EXPECT_FALSE(*static_cast<MonoBoolean*>(mono_object_unbox(CallStatic("BundleDriver", "CanLoadLevel", bonus))));
    // The level's objects are scene objects: they stay until the next level replaces them.
    EXPECT_EQ(Driver("LevelState"), "-1:Bonus:True");
}
} // namespace
