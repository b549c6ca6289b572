// Script components read by a real loading thread, as background loading reads levels, bundles and
// resources, and woken on the main thread: every stored script field arrives, and the result (field
// values, references, messages) is the one the main thread's own read gives, with and without type
// trees, in both byte orders.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <iterator>
#include <map>
#include <string>
#include <thread>
#include <vector>

#include <mono/metadata/appdomain.h>

#include "MonoFields/ScriptFieldTestSupport.h"
#include "Runtime/Mono/CommonScriptingClasses.h"
#include "Runtime/Mono/MonoBehaviour.h"
#include "Runtime/Mono/MonoScript.h"
#include "Runtime/Mono/ScriptRuntimeAccess.h"
#include "Runtime/Mono/ScriptThreadAttachment.h"
#include "Runtime/Objects/ManagerContext.h"
#include "Runtime/Serialization/AssetFileManager.h"
#include "Runtime/Serialization/PostLoadAwakeQueue.h"
#include "Tools/SerializedFileWriter/ScriptBehaviourWriter.h"
#include "Tools/SerializedFileWriter/SerializedFileWriter.h"
#include "Tools/SerializedFileWriter/StoredScriptBehaviour.h"

namespace
{
constexpr int32_t kThreadGameObjectPath = 1;
constexpr int32_t kThreadTransformPath = 2;

// The script components of the scene, each with a script asset of its own (scripts on paths 10 to
// 19, components from 20 on).
struct SceneScript
{
    const char* className;
    int32_t scriptPath;
    int32_t behaviourPath;
};
const SceneScript kSceneScripts[] = {
    {"AllTypes", 10, 20}, {"Referrer", 11, 21}, {"Deep", 12, 22},
    {"Styled", 13, 23},   {"Selection", 14, 24}, {"Edges", 15, 25},
};
constexpr int32_t kAllTypesPath = 20;
constexpr int32_t kReferrerPath = 21;

int s_ThreadSceneCount = 0;

std::string NextScenePath()
{
    return FieldTestDataPath("thread-scene" + std::to_string(++s_ThreadSceneCount));
}

MonoArray* NewArrayOf(MonoObject* sample, std::initializer_list<MonoObject*> items)
{
    MonoArray* array = mono_array_new(mono_domain_get(), mono_object_get_class(sample), items.size());
    size_t i = 0;
    for (MonoObject* item : items)
        mono_array_setref(array, i++, item);
    return array;
}

// A scene of live C# instances referring to each other, a game object and themselves: every field
// kind of the script-field walk, nested classes, records and references between script components.
std::string WriteLiveScene(const SerializedFileWriterOptions& options)
{
    SerializedFileWriter writer(options);
    GameObject* gameObject = NewFieldTestGameObject();
    writer.MapReference(gameObject->GetInstanceID(), 0, kThreadGameObjectPath);
    std::map<int32_t, MonoObject*> instances;
    std::map<int32_t, MonoBehaviour*> behaviours;
    for (const SceneScript& scene : kSceneScripts)
    {
        MonoScript* script = FieldTestScript(scene.className);
        writer.MapReference(script->GetInstanceID(), 0, scene.scriptPath);
        EXPECT_TRUE(writer.AddObject(scene.scriptPath, ClassID_MonoScript, *script));
        MonoObject* instance = NewScriptInstance(scene.className);
        instances[scene.behaviourPath] = instance;
        behaviours[scene.behaviourPath] = NewFieldTestBehaviour(instance);
        writer.MapReference(behaviours[scene.behaviourPath]->GetInstanceID(), 0, scene.behaviourPath);
    }
    MonoObject* all = instances[kAllTypesPath];
    MonoObject* referrer = instances[kReferrerPath];
    CallScriptMethod(all, "Fill");
    CallScriptMethod(instances[25], "Fill");
    MonoObject* gameObjectWrapper = WrapperOf(*gameObject);
    SetObjectField(all, "target", gameObjectWrapper);
    SetObjectField(all, "targets", reinterpret_cast<MonoObject*>(NewArrayOf(gameObjectWrapper, {gameObjectWrapper, nullptr})));
    SetObjectField(all, "part", referrer);
    SetObjectField(referrer, "peer", referrer);
    SetObjectField(referrer, "other", all);
    SetObjectField(referrer, "anyScript", instances[22]);
    SetObjectField(referrer, "peers", reinterpret_cast<MonoObject*>(NewArrayOf(referrer, {nullptr, referrer})));
    SetIntField(instances[22], "tail", 31);
    SetIntField(instances[24], "pub", 8);
    SetIntField(instances[24], "baseField", -3);

    Transform* transform = AddStoredFieldTestTransform(writer, *gameObject, kThreadTransformPath);
    EXPECT_TRUE(writer.AddObject(kThreadGameObjectPath, ClassID_GameObject, *gameObject));
    // Each script component's layout is its own: one stored type per component.
    for (auto& entry : behaviours)
        EXPECT_TRUE(writer.AddObject(entry.first, ClassID_MonoBehaviour, *entry.second, -entry.first));
    for (auto& entry : behaviours)
        DeleteObjectInternal(entry.second);
    DeleteObjectInternal(transform);
    DeleteObjectInternal(gameObject);
    const std::string path = NextScenePath();
    EXPECT_TRUE(writer.WriteToFile(path));
    return path;
}

// A scene of one described script component (path 20) whose script asset (path 10) names the
// class, or whose script reference names what the caller chooses.
constexpr int32_t kDescribedScriptPath = 10;
constexpr int32_t kDescribedPath = 20;

template<class Describe>
std::string WriteDescribedScene(const char* className, const SerializedFileWriterOptions& options, Describe describe)
{
    SerializedFileWriter writer(options);
    GameObject* gameObject = NewFieldTestGameObject();
    writer.MapReference(gameObject->GetInstanceID(), 0, kThreadGameObjectPath);
    MonoScript* script = FieldTestScript(className);
    writer.MapReference(script->GetInstanceID(), 0, kDescribedScriptPath);
    StoredScriptBehaviour stored;
    stored.behaviour.script = script->GetInstanceID();
    describe(stored, *script, *gameObject);
    EXPECT_TRUE(writer.AddObject(kDescribedScriptPath, ClassID_MonoScript, *script));
    Transform* transform = AddStoredFieldTestTransform(writer, *gameObject, kThreadTransformPath);
    EXPECT_TRUE(writer.AddObject(kThreadGameObjectPath, ClassID_GameObject, *gameObject));
    EXPECT_TRUE(writer.AddObject(kDescribedPath, ClassID_MonoBehaviour, stored));
    DeleteObjectInternal(transform);
    DeleteObjectInternal(gameObject);
    const std::string path = NextScenePath();
    EXPECT_TRUE(writer.WriteToFile(path));
    return path;
}

const std::vector<int32_t> kDescribedScenePaths = {kDescribedPath, kDescribedScriptPath, kThreadGameObjectPath,
                                                   kThreadTransformPath};

// The ways the player reads a file's objects.
enum class LoadMode
{
    kMainThread,         // each object read on the main thread when first asked for
    kThreadBudgeted,     // a loading thread reads the file and waits; the main thread integrates a few per frame
    kThreadBatch,        // a loading thread reads the file; the main thread then integrates the batch at once
    kUnattachedThread,   // as kThreadBudgeted, from a thread that never attached to the script runtime
    kThreadObjectList,   // a loading thread reads only the script components (a resource load)
    kScriptsLoadedFirst, // the scripts are loaded and woken first; an unattached thread reads the rest by list
};

const char* ModeName(LoadMode mode)
{
    switch (mode)
    {
    case LoadMode::kMainThread:
        return "main thread";
    case LoadMode::kThreadBudgeted:
        return "loading thread, budgeted integration";
    case LoadMode::kThreadBatch:
        return "loading thread, batch integration";
    case LoadMode::kUnattachedThread:
        return "unattached loading thread";
    case LoadMode::kThreadObjectList:
        return "loading thread, object list";
    case LoadMode::kScriptsLoadedFirst:
        return "scripts loaded first, unattached thread";
    }
    return "";
}

const LoadMode kThreadModes[] = {LoadMode::kThreadBudgeted, LoadMode::kThreadBatch, LoadMode::kUnattachedThread,
                                 LoadMode::kThreadObjectList, LoadMode::kScriptsLoadedFirst};

struct LoadedScene
{
    std::string path;
    std::map<int32_t, int32_t> instanceIDOfPath;
    std::map<int32_t, int32_t> pathOfInstanceID;
};

// Runs the read on its own thread (attached to the script runtime as background loading attaches,
// unless told not to) while the main thread integrates as each frame does, until the thread is done.
template<class Read>
void ReadOnLoadingThread(bool attach, bool waitForIntegration, Read read)
{
    AssetFileManager& files = GetAssetFileManager();
    std::atomic<bool> done{false};
    std::thread loading([&] {
        void* token = attach ? BeginScriptingThreadCall() : nullptr;
        EXPECT_TRUE(!attach || token != nullptr);
        read(files);
        // Reading made no managed object and ran no managed code here: nothing attached the thread.
        EXPECT_EQ(IsCurrentThreadAttachedToScripting(), attach);
        if (waitForIntegration)
            files.WaitUntilIntegrated();
        EndScriptingThreadCall(token);
        done.store(true);
    });
    if (waitForIntegration)
    {
        const auto start = std::chrono::steady_clock::now();
        while (!done.load() && std::chrono::steady_clock::now() - start < std::chrono::seconds(20))
        {
            files.IntegrateThreadedObjects(0.004f);
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
    }
    loading.join();
    if (!waitForIntegration)
        files.IntegrateAllThreadedObjects();
    EXPECT_FALSE(files.HasThreadLoadedObjects());
}

LoadedScene LoadScene(const std::string& path, const std::vector<int32_t>& pathIDs, LoadMode mode)
{
    AssetFileManager& files = GetAssetFileManager();
    LoadedScene scene{path, {}, {}};
    std::vector<int32_t> fileIDs = pathIDs;
    std::vector<int32_t> instanceIDs(fileIDs.size(), 0);
    switch (mode)
    {
    case LoadMode::kMainThread:
        for (size_t i = 0; i < fileIDs.size(); ++i)
        {
            instanceIDs[i] = files.GetInstanceIDFromPathAndFileID(path, fileIDs[i]);
            EXPECT_NE(Object::IDToPointer(instanceIDs[i]), nullptr) << fileIDs[i];
        }
        break;
    case LoadMode::kThreadBudgeted:
    case LoadMode::kThreadBatch:
    case LoadMode::kUnattachedThread:
        // The script components come first, so that their scripts are read after them.
        ReadOnLoadingThread(mode != LoadMode::kUnattachedThread, mode != LoadMode::kThreadBatch, [&](AssetFileManager& manager) {
            EXPECT_EQ(manager.LoadFileCompletelyThreaded(path, fileIDs.data(), instanceIDs.data(), (int32_t)fileIDs.size(),
                                                         mode == LoadMode::kThreadBatch, nullptr),
                      0);
        });
        break;
    case LoadMode::kThreadObjectList:
    case LoadMode::kScriptsLoadedFirst:
    {
        // Script assets lie on paths 10 to 19, script components from 20 on.
        const bool scriptsFirst = mode == LoadMode::kScriptsLoadedFirst;
        std::vector<int32_t> listed;
        for (size_t i = 0; i < fileIDs.size(); ++i)
        {
            instanceIDs[i] = files.GetInstanceIDFromPathAndFileID(path, fileIDs[i]);
            const bool script = fileIDs[i] >= 10 && fileIDs[i] < 20;
            if (script && scriptsFirst)
                EXPECT_NE(Object::IDToPointer(instanceIDs[i]), nullptr);
            else if (fileIDs[i] >= 20 || scriptsFirst)
                listed.push_back(instanceIDs[i]);
        }
        ReadOnLoadingThread(!scriptsFirst, true, [&](AssetFileManager& manager) {
            manager.LoadObjectsThreaded(listed.data(), (int32_t)listed.size(), nullptr);
        });
        break;
    }
    }
    for (size_t i = 0; i < fileIDs.size(); ++i)
    {
        scene.instanceIDOfPath[fileIDs[i]] = instanceIDs[i];
        scene.pathOfInstanceID[instanceIDs[i]] = fileIDs[i];
    }
    return scene;
}

std::vector<int32_t> LiveScenePaths()
{
    std::vector<int32_t> paths;
    for (const SceneScript& scene : kSceneScripts)
        paths.push_back(scene.behaviourPath);
    for (const SceneScript& scene : kSceneScripts)
        paths.push_back(scene.scriptPath);
    paths.push_back(kThreadGameObjectPath);
    paths.push_back(kThreadTransformPath);
    return paths;
}

MonoBehaviour* BehaviourAt(const LoadedScene& scene, int32_t pathID)
{
    auto found = scene.instanceIDOfPath.find(pathID);
    if (found == scene.instanceIDOfPath.end())
        return nullptr;
    return dynamic_cast<MonoBehaviour*>(Object::IDToPointerNoLoad(found->second));
}

void UnloadScene(const LoadedScene& scene)
{
    for (auto& entry : scene.instanceIDOfPath)
        if (Object* object = Object::IDToPointerNoLoad(entry.second))
            DeleteObjectInternal(object);
    GetAssetFileManager().UnloadStream(scene.path);
}

// A field's text with every "#<instance ID>" replaced by "@<path ID>" of the loaded scene's object.
std::string WithPathIDs(const std::string& text, const LoadedScene& scene)
{
    std::string out;
    for (size_t i = 0; i < text.size(); ++i)
    {
        if (text[i] != '#')
        {
            out += text[i];
            continue;
        }
        size_t end = i + 1;
        if (end < text.size() && text[end] == '-')
            ++end;
        while (end < text.size() && text[end] >= '0' && text[end] <= '9')
            ++end;
        const int32_t id = std::stoi(text.substr(i + 1, end - i - 1));
        auto found = scene.pathOfInstanceID.find(id);
        out += found != scene.pathOfInstanceID.end() ? "@" + std::to_string(found->second) : "#unknown";
        i = end - 1;
    }
    return out;
}

// Every instance field the script class and its bases below MonoBehaviour declare, stored or not,
// as "name=value" with references named by path ID.
std::vector<std::string> Snapshot(MonoObject* instance, const LoadedScene& scene)
{
    std::vector<std::string> fields;
    if (instance == nullptr)
        return {"no instance"};
    MonoClass* stop = GetCommonScriptingClassesPtr()->monoBehaviour;
    for (MonoClass* klass = mono_object_get_class(instance); klass != nullptr && klass != stop;
         klass = mono_class_get_parent(klass))
    {
        void* iterator = nullptr;
        while (MonoClassField* field = mono_class_get_fields(klass, &iterator))
        {
            if ((mono_field_get_flags(field) & 0x10) != 0)
                continue;
            const char* name = mono_field_get_name(field);
            fields.push_back(std::string(name) + "=" + WithPathIDs(FieldText(instance, name), scene));
        }
    }
    return fields;
}

struct LayoutCase
{
    const char* name;
    bool typeTrees;
    bool bigEndian;
};
const LayoutCase kThreadLayouts[] = {
    {"trees", true, false},
    {"no trees", false, false},
    {"big-endian trees", true, true},
    {"big-endian, no trees", false, true},
};

SerializedFileWriterOptions OptionsFor(const LayoutCase& layout)
{
    SerializedFileWriterOptions options;
    options.typeTrees = layout.typeTrees;
    options.bigEndian = layout.bigEndian;
    return options;
}
} // namespace

TEST(ScriptBehavioursOnLoadingThread, EveryStoredFieldArrives)
{
    for (const LayoutCase& layout : kThreadLayouts)
    {
        const std::string path = WriteLiveScene(OptionsFor(layout));
        for (LoadMode mode : kThreadModes)
        {
            SCOPED_TRACE(std::string(layout.name) + ", " + ModeName(mode));
            LogCapture log(LogCapture::kQuietConsole);
            LoadedScene scene = LoadScene(path, LiveScenePaths(), mode);
            MonoBehaviour* behaviour = BehaviourAt(scene, kAllTypesPath);
            ASSERT_NE(behaviour, nullptr);
            MonoObject* instance = behaviour->GetInstance();
            ASSERT_NE(instance, nullptr);
            EXPECT_EQ(mono_object_get_class(instance), FieldClass("AllTypes"));
            for (const FieldCase& field : kAllTypesFilled)
                EXPECT_EQ(FieldText(instance, field.field), field.expected) << field.field;
            EXPECT_EQ(WithPathIDs(FieldText(instance, "target"), scene), "@1");
            EXPECT_EQ(WithPathIDs(FieldText(instance, "targets"), scene), "[@1,null]");
            EXPECT_EQ(WithPathIDs(FieldText(instance, "part"), scene), "@21");
            MonoBehaviour* referrer = BehaviourAt(scene, kReferrerPath);
            ASSERT_NE(referrer, nullptr);
            ASSERT_NE(referrer->GetInstance(), nullptr);
            // References between script components are their script instances, in both directions.
            EXPECT_EQ(GetObjectField(instance, "part"), referrer->GetInstance());
            EXPECT_EQ(GetObjectField(referrer->GetInstance(), "other"), instance);
            EXPECT_EQ(GetObjectField(referrer->GetInstance(), "peer"), referrer->GetInstance());
            // Nothing is reported but the two enum fields no script field can hold.
            EXPECT_EQ(log.Count(), 2) << log.Text();
            EXPECT_EQ(log.Count("Unsupported enum type 'FieldTests.ShortEnum'"), 2) << log.Text();
            UnloadScene(scene);
        }
    }
}

TEST(ScriptBehavioursOnLoadingThread, ResultsMatchTheMainThreadRead)
{
    for (const LayoutCase& layout : kThreadLayouts)
    {
        const std::string path = WriteLiveScene(OptionsFor(layout));
        std::map<int32_t, std::vector<std::string>> expected;
        std::string expectedLog;
        {
            LogCapture log(LogCapture::kQuietConsole);
            LoadedScene scene = LoadScene(path, LiveScenePaths(), LoadMode::kMainThread);
            for (const SceneScript& script : kSceneScripts)
            {
                MonoBehaviour* behaviour = BehaviourAt(scene, script.behaviourPath);
                ASSERT_NE(behaviour, nullptr);
                expected[script.behaviourPath] = Snapshot(behaviour->GetInstance(), scene);
            }
            expectedLog = log.Text();
            UnloadScene(scene);
        }
        EXPECT_GT(expected[kAllTypesPath].size(), 40u);
        for (LoadMode mode : kThreadModes)
        {
            SCOPED_TRACE(std::string(layout.name) + ", " + ModeName(mode));
            LogCapture log(LogCapture::kQuietConsole);
            LoadedScene scene = LoadScene(path, LiveScenePaths(), mode);
            for (const SceneScript& script : kSceneScripts)
            {
                SCOPED_TRACE(script.className);
                MonoBehaviour* behaviour = BehaviourAt(scene, script.behaviourPath);
                ASSERT_NE(behaviour, nullptr);
                EXPECT_EQ(Snapshot(behaviour->GetInstance(), scene), expected[script.behaviourPath]);
            }
            EXPECT_EQ(log.Text(), expectedLog);
            UnloadScene(scene);
        }
    }
}

namespace
{
// What one load of a described scene gives: the component's fields and every message, in order.
struct DescribedResult
{
    std::vector<std::string> fields;
    std::vector<std::string> log;
    bool hasInstance = false;
};

DescribedResult LoadDescribed(const std::string& path, LoadMode mode)
{
    DescribedResult result;
    LogCapture log(LogCapture::kQuietConsole);
    LoadedScene scene = LoadScene(path, kDescribedScenePaths, mode);
    MonoBehaviour* behaviour = BehaviourAt(scene, kDescribedPath);
    EXPECT_NE(behaviour, nullptr);
    if (behaviour != nullptr)
    {
        result.hasInstance = behaviour->GetInstance() != nullptr;
        result.fields = Snapshot(behaviour->GetInstance(), scene);
    }
    result.log = log.Texts();
    UnloadScene(scene);
    return result;
}

// Loads the scene on the main thread and in every loading-thread mode; all give the same.
void ExpectEveryModeAsTheMainThread(const std::string& path, const DescribedResult& main)
{
    for (LoadMode mode : kThreadModes)
    {
        SCOPED_TRACE(ModeName(mode));
        const DescribedResult threaded = LoadDescribed(path, mode);
        EXPECT_EQ(threaded.hasInstance, main.hasInstance);
        EXPECT_EQ(threaded.fields, main.fields);
        EXPECT_EQ(threaded.log, main.log);
    }
}
} // namespace

TEST(ScriptBehavioursOnLoadingThread, ChangedAndDamagedDataReadAsOnTheMainThread)
{
    struct DataCase
    {
        const char* name;
        const char* className;
        bool typeTrees;
        const char* reported; // a part of what the main thread's read reports; null: nothing
        std::function<void(StoredScriptBehaviour&, MonoScript&, GameObject&)> describe;
    };
    const DataCase cases[] = {
        // An older layout: fields removed, added, retyped, renamed and nested differently.
        {"changed script", "ChangedAfter", true, nullptr,
         [](StoredScriptBehaviour& stored, MonoScript& script, GameObject& gameObject) {
             stored.Int("kept", 5)
                 .Int("removed", 9)
                 .Int("retyped", 12)
                 .Double("added", 1.5)
                 .IntArray("numbers", {7, 8, 9})
                 .Reference("target", "GameObject", gameObject.GetInstanceID())
                 .Reference("missingTarget", "GameObject", -77)
                 .BeginNested("leaf", "Leaf")
                 .Int("number", 31)
                 .Float("gone", 2)
                 .String("word", "stored")
                 .EndNested()
                 .Byte("narrowed", 200)
                 .String("newName", "stored name");
         }},
        {"huge count, trees", "Counts", true, "is corrupted",
         [](StoredScriptBehaviour& stored, MonoScript&, GameObject&) {
             stored.IntArray("ints", {1, 2}, 0x7FFFFFFF).String("text", "").StringArray("texts", {"a"});
         }},
        {"huge count, no trees", "Counts", false, "is corrupted",
         [](StoredScriptBehaviour& stored, MonoScript&, GameObject&) {
             stored.IntArray("ints", {1, 2}, 0x7FFFFFFF).String("text", "").StringArray("texts", {"a"});
         }},
        {"count past the end, trees", "Counts", true, "is corrupted",
         [](StoredScriptBehaviour& stored, MonoScript&, GameObject&) {
             stored.IntArray("ints", {1, 2}).String("text", "").StringArray("texts", {"a"}, 3);
         }},
        {"count past the end, no trees", "Counts", false, "is corrupted",
         [](StoredScriptBehaviour& stored, MonoScript&, GameObject&) {
             stored.IntArray("ints", {1, 2}).String("text", "").StringArray("texts", {"a"}, 3);
         }},
        // Fewer bytes than the script reads.
        {"too short, no trees", "Counts", false, "is corrupted",
         [](StoredScriptBehaviour& stored, MonoScript&, GameObject&) { stored.IntArray("ints", {4}); }},
        // More bytes than the script reads: the object reader reports the layout.
        {"too long, no trees", "Edges", false, "different serialization layout",
         [](StoredScriptBehaviour& stored, MonoScript&, GameObject&) {
             for (int i = 0; i < 40; ++i)
                 stored.Int("word" + std::to_string(i), i);
         }},
    };
    for (const DataCase& data : cases)
    {
        SCOPED_TRACE(data.name);
        SerializedFileWriterOptions options;
        options.typeTrees = data.typeTrees;
        const std::string path = WriteDescribedScene(data.className, options, data.describe);
        const DescribedResult main = LoadDescribed(path, LoadMode::kMainThread);
        EXPECT_TRUE(main.hasInstance);
        std::string reported;
        for (const std::string& line : main.log)
            reported += line + "\n";
        if (data.reported == nullptr)
            EXPECT_EQ(reported, "");
        else
            EXPECT_NE(reported.find(data.reported), std::string::npos) << reported;
        ExpectEveryModeAsTheMainThread(path, main);
    }
}

TEST(ScriptBehavioursOnLoadingThread, MissingScriptsAsOnTheMainThread)
{
    struct MissingCase
    {
        const char* name;
        bool typeTrees;
        // The script reference: 0 none, 1 the game object, 2 a script asset whose class is gone.
        int reference;
    };
    const MissingCase cases[] = {
        {"no script, trees", true, 0},        {"no script, no trees", false, 0},
        {"not a script, trees", true, 1},     {"not a script, no trees", false, 1},
        {"class gone, trees", true, 2},       {"class gone, no trees", false, 2},
    };
    SetIsWorldPlaying(true);
    for (const MissingCase& missing : cases)
    {
        SCOPED_TRACE(missing.name);
        SerializedFileWriterOptions options;
        options.typeTrees = missing.typeTrees;
        const std::string path = WriteDescribedScene("AllTypes", options, [&](StoredScriptBehaviour& stored, MonoScript& script, GameObject& gameObject) {
            if (missing.reference == 0)
                stored.behaviour.script = 0;
            else if (missing.reference == 1)
                stored.behaviour.script = gameObject.GetInstanceID();
            else
                script.SetScriptClassName("NoSuchClass");
            stored.Int("count", 4).String("text", "kept");
        });
        FieldTestScript("AllTypes")->SetScriptClassName("AllTypes");
        const DescribedResult main = LoadDescribed(path, LoadMode::kMainThread);
        EXPECT_FALSE(main.hasInstance);
        EXPECT_FALSE(main.log.empty());
        ExpectEveryModeAsTheMainThread(path, main);
    }
    SetIsWorldPlaying(false);
}

TEST(ScriptBehavioursOnLoadingThread, ComponentsDroppedBeforeIntegrationMakeNothing)
{
    // Read by a loading thread, then thrown away unwoken (an unloaded level): no script instance is
    // made and what they kept goes with them.
    const std::string path = WriteLiveScene(OptionsFor(kThreadLayouts[0]));
    std::vector<int32_t> fileIDs = LiveScenePaths();
    std::vector<int32_t> instanceIDs(fileIDs.size(), 0);
    std::thread loading([&] {
        GetAssetFileManager().LoadFileCompletelyThreaded(path, fileIDs.data(), instanceIDs.data(), (int32_t)fileIDs.size(),
                                                         true, nullptr);
    });
    loading.join();
    PostLoadAwakeQueue queue(kMemTempAlloc);
    GetAssetFileManager().ExtractThreadLoadedObjects(queue);
    const dynamic_array<PostLoadAwakeQueue::Item>& scripts = queue.GetList(PostLoadAwakeQueue::kScriptList);
    EXPECT_EQ(scripts.size(), std::size(kSceneScripts));
    for (const PostLoadAwakeQueue::Item& item : scripts)
    {
        MonoBehaviour* behaviour = dynamic_cast<MonoBehaviour*>(item.object);
        ASSERT_NE(behaviour, nullptr);
        EXPECT_TRUE(behaviour->HasDeferredScriptFields());
        EXPECT_EQ(behaviour->GetInstance(), nullptr);
    }
    for (int list = 0; list < PostLoadAwakeQueue::kListCount; ++list)
        for (const PostLoadAwakeQueue::Item& item : queue.GetList(list))
            DeleteObjectInternal(item.object);
    GetAssetFileManager().UnloadStream(path);
}

TEST(ScriptBehavioursOnLoadingThread, NoInstanceIsMadeOnAThreadNotAttached)
{
    MonoBehaviour* behaviour = NewFieldTestBehaviour(NewScriptInstance("Edges"));
    const int32_t script = behaviour->GetScriptInstanceID();
    behaviour->SetScript(0);
    ASSERT_EQ(behaviour->GetInstance(), nullptr);
    LogCapture log(LogCapture::kQuietConsole);
    std::thread unattached([&] { behaviour->SetScript(script); });
    unattached.join();
    EXPECT_EQ(behaviour->GetInstance(), nullptr);
    EXPECT_EQ(log.Count("Thread is not attached to scripting runtime"), 1) << log.Text();
    // The main thread binds it.
    behaviour->RebuildMonoInstance(nullptr);
    EXPECT_NE(behaviour->GetInstance(), nullptr);
    DeleteObjectInternal(behaviour);
}
