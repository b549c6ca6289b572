/*
 * Hosts a real script runtime inside the test program and gives tests helpers to run frames,
 * create scripts and objects, call managed code and load stored scenes. A global test environment
 * builds this world once: it copies the assemblies into a temporary data folder, starts the
 * runtime, writes and loads a mainData file, and creates the time and delayed call managers. The
 * helpers share those objects through file-level statics, so they work only between the
 * environment's SetUp and TearDown. The fixture destroys what a test left and empties the script
 * event log. Stored scenes go through a real file: small records imitate the engine classes'
 * layout, a writer saves them, and the asset loader reads them back as live objects.
 */
#include "BehaviourTestSupport.h"

#include <cmath>
#include <map>

#include <mono/metadata/appdomain.h>
#include <mono/metadata/class.h>
#include <mono/metadata/mono-gc.h>

#include "Runtime/Foundation/FileSystem.h"
#include "Runtime/Foundation/PathNameUtility.h"
#include "Runtime/Mono/MainThreadReleaseQueue.h"
#include "Runtime/Mono/ManagedInvocation.h"
#include "Runtime/Mono/MonoModule.h"
#include "Runtime/Mono/MonoRuntime.h"
#include "Runtime/Mono/ScriptRuntimeAccess.h"
#include "Runtime/Mono/ScriptThreadAttachment.h"
#include "Runtime/Mono/ScriptingUtility.h"
#include "Runtime/Objects/BehaviourUpdateList.h"
#include "Runtime/Objects/DelayedCallManager.h"
#include "Runtime/Objects/EngineInitialization.h"
#include "Runtime/Objects/GameObjectUtility.h"
#include "Runtime/Objects/GameObjectUtilityDestroy.h"
#include "Runtime/Objects/ManagerContext.h"
#include "Runtime/Objects/ObjectSerializeDefines.h"
#include "Runtime/Objects/Transform.h"
#include "Runtime/Serialization/AssetFileManager.h"
#include "Objects/ComponentTestSupport.h"
#include "Support/TempFiles.h"
#include "Tools/SerializedFileWriter/SerializedFileWriter.h"
#include "Support/ObjectModelShutdown.h"

namespace
{
const char kNamespace[] = "KavraTests";

// Set by the environment's SetUp. The helpers below use these pointers without null checks, so
// call them from running tests and not from static initialisers.
TempFolder* s_DataRoot = nullptr;
MonoManager* s_Manager = nullptr;
TimeManager* s_Time = nullptr;
DelayedCallManager* s_Calls = nullptr;
// Caches one script asset for each "namespace.class" key. The map owns the scripts; the
// environment deletes them in TearDown.
std::map<std::string, MonoScript*>* s_Scripts = nullptr;
// Counts the scenes written so far, which gives each scene its own range of made-up instance IDs.
int s_SceneCount = 0;
// The program's test assembly, by file name.
std::string s_AssemblyName;

std::string ReadBytes(const std::string& path)
{
    std::string bytes;
    ReadStringFromFile(bytes, path);
    return bytes;
}

// Runs a full collection, waits for the finalizers and only then drains the release queue. The
// order matters: finalizers are what hand native objects back, so draining before the wait could
// leave releases queued. An exception from the wait is ignored.
void CollectScriptGarbageAndReleases()
{
    MonoClass* gc = mono_class_from_name(mono_get_corlib(), "System", "GC");
    MonoMethod* wait = gc != nullptr ? mono_class_get_method_from_name(gc, "WaitForPendingFinalizers", 0) : nullptr;
    mono_gc_collect(mono_gc_max_generation());
    if (wait != nullptr)
    {
        MonoObject* exception = nullptr;
        mono_runtime_invoke(wait, nullptr, nullptr, &exception);
    }
    DrainMainThreadReleases();
}

// Copies a built assembly into the data folder's Managed directory under its own file name,
// together with its debug symbols if there are any. For "Tests.dll" it looks for "Tests.dll" and
// "Tests.dll.mdb" and skips whichever does not exist. The Managed directory must have been created
// already.
void CopyAssembly(const std::string& built)
{
    const std::string managed = s_DataRoot->Path("Managed");
    const std::string name = GetLastPathNameComponent(built);
    for (const std::string& suffix : {std::string(), std::string(".mdb")})
    {
        if (!IsFileCreated(built + suffix))
            continue;
        const std::string bytes = ReadBytes(built + suffix);
        ASSERT_TRUE(WriteBytesToFile(bytes.data(), (int64_t)bytes.size(), AppendPathName(managed, name + suffix)));
    }
}

// The script runtime manager as stored in mainData: the engine assembly and the tests' assembly.
void LoadManager()
{
    const std::string path = s_DataRoot->Path("mainData");
    SerializedFileWriter writer;
    MonoManager* writing = NewObject<MonoManager>();
    // Position matters here: the tests' assembly is the third name, so its image is looked up at
    // index 2 at the end of this function.
    writing->SetAssemblyNames({"KavraEngine.dll", "", s_AssemblyName});
    ASSERT_TRUE(writer.AddObject(1, ClassID_MonoManager, *writing));
    // The object is deleted before the file is written, which relies on AddObject having already
    // taken the data it needs.
    DeleteObjectInternal(writing);
    ASSERT_TRUE(writer.WriteToFile(path));
    // The context must describe exactly what mainData holds before it is loaded. Each slot is
    // therefore cleared to -1, and only the script manager's slot then gets a class ID, matching
    // the single object written.
    for (int32_t& id : GetManagerContext().m_ManagerClassIDs)
        id = -1;
    GetManagerContext().m_ManagerClassIDs[ManagerContext::kMonoManager] = ClassID_MonoManager;
    ASSERT_EQ(PlayerLoadGlobalManagers(path), "");
    // The manager the loader created from the file, not the one written above, which is already
    // gone.
    s_Manager = GetMonoManagerPtr();
    ASSERT_NE(s_Manager, nullptr);
    ASSERT_NE(s_Manager->GetAssemblyImage(2), nullptr);
}

// The list is a local static, so it is constructed on first use. That lets static initialisers in
// other source files add modules whatever order those files are initialised in.
std::vector<void (*)()>& ExtraModules()
{
    static std::vector<void (*)()> modules;
    return modules;
}

class BehaviourEnvironment : public testing::Environment
{
public:
    void SetUp() override
    {
        s_AssemblyName = GetLastPathNameComponent(KAVRA_TEST_BEHAVIOUR_ASSEMBLY);
        // Producible engine components of higher layers first: they take their class IDs.
        RegisterComponentStandIns();
        // Modules are registered before InitializeObjectModel, so that their classes are known
        // when the object model is set up. A module added after this point is not picked up.
        RegisterModule_Mono();
        for (void (*registerModule)() : ExtraModules())
            registerModule();
        InitializeObjectModel();
        FinishObjectModelInitialization();

        s_DataRoot = new TempFolder;
        // The directory has to exist before the two copies, and the copies have to be in place
        // before the script runtime starts with this folder as its assembly path.
        ASSERT_TRUE(CreateDirectory(s_DataRoot->Path("Managed")));
        CopyAssembly(KAVRA_TEST_ENGINE_ASSEMBLY);
        CopyAssembly(KAVRA_TEST_BEHAVIOUR_ASSEMBLY);
        SetCurrentDirectory(s_DataRoot->Path());
        const std::string managed = s_DataRoot->Path("Managed");
        ASSERT_TRUE(InitializeScriptRuntime({managed}, AppendPathName(managed, "etc"), 0, nullptr));
        CreateAssetFileManager();
        {
            LogCapture quiet(LogCapture::kQuietConsole);
            LoadManager();
        }
        // mainData holds only the script manager, so these two are created by hand and put into
        // the manager context, where engine code looks for them.
        s_Time = NewObject<TimeManager>();
        s_Time->ResetTime();
        s_Calls = NewObject<DelayedCallManager>();
        SetManagerPtrInContext(ManagerContext::kTimeManager, s_Time);
        SetManagerPtrInContext(ManagerContext::kDelayedCallManager, s_Calls);
        s_Scripts = new std::map<std::string, MonoScript*>();
    }

    // Takes the world down in the reverse order of need: script garbage first, while the runtime
    // can still run finalizers, then game objects, then the script assets their behaviours use,
    // then the managers.
    void TearDown() override
    {
        // Wrappers that nothing keeps give their native objects back from their finalizers; the
        // process would end before a collection runs them.
        CollectScriptGarbageAndReleases();
        // Must come before the delayed call manager is deleted, because it clears that manager's
        // pending calls.
        DestroyAllGameObjects();
        for (auto& entry : *s_Scripts)
            DeleteObjectInternal(entry.second);
        delete s_Scripts;
        s_Scripts = nullptr;
        // Each manager leaves the context before it is deleted, so the context does not hold a
        // pointer to a dead object in between.
        SetManagerPtrInContext(ManagerContext::kDelayedCallManager, nullptr);
        DeleteObjectInternal(s_Calls);
        SetManagerPtrInContext(ManagerContext::kTimeManager, nullptr);
        DeleteObjectInternal(s_Time);
        // What the tests and the engine's classes left, while the script runtime still exists.
        ShutDownObjectModel();
        {
            LogCapture quiet(LogCapture::kQuietConsole);
            CleanupScriptRuntime();
        }
        // The file manager goes before the temporary folder whose files it was loading.
        CleanupAssetFileManager();
        delete s_DataRoot;
        s_DataRoot = nullptr;
    }
};

// Registers the environment during static initialisation, before the tests run. The test framework
// takes ownership of the object and deletes it itself.
testing::Environment* const s_BehaviourEnvironment = testing::AddGlobalTestEnvironment(new BehaviourEnvironment);

// Starts at the object's actual class and moves up through its base classes, so a field declared
// in a base is found too. Returns null when no class in the chain has it.
MonoClassField* InstanceField(MonoObject* instance, const char* field)
{
    MonoClass* klass = mono_object_get_class(instance);
    for (; klass != nullptr; klass = mono_class_get_parent(klass))
        if (MonoClassField* found = mono_class_get_field_from_name(klass, field))
            return found;
    return nullptr;
}

// Mono expects different things in the value argument depending on the field's type: for a value
// type the address of the value, for a reference type the object pointer itself. That is why the
// bool, int and float setters pass an address while the string and object setters pass the object.
// A missing class or field fails the test and returns before anything is written.
void SetStaticValue(const char* className, const char* field, void* value)
{
    MonoClass* klass = TestClass(className);
    MonoClassField* found = klass != nullptr ? mono_class_get_field_from_name(klass, field) : nullptr;
    ASSERT_NE(found, nullptr) << className << "." << field;
    // Static fields are stored per domain, so the write goes through the class's vtable in the
    // current domain.
    mono_field_static_set_value(mono_class_vtable(mono_domain_get(), klass), found, value);
}

// --- Stored records: written with the engine classes' field names and types ---

struct StoredComponentPair
{
    // Must name the class of the object that the reference beside it points to; WriteScene sets
    // both together.
    int32_t classID = 0;
    PPtr<Component> component;

    static const char* GetTypeString() { return "pair"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(classID, "first");
        transfer.Transfer(component, "second");
    }
};

// Fields is shared by both TransferEntry overloads: the writer overload saves the values, the type
// tree overload describes their layout inside a "Base" node. Keeping one list means data and
// description cannot drift apart. The order of the calls is the order in the file, so a new field
// must go where the engine class has it.
struct GameObjectRecord
{
    std::vector<StoredComponentPair> components;
    // WriteScene fills in only the name, the active flag and the components; layer and tag keep
    // these defaults.
    uint32_t layer = 0;
    std::string name;
    uint16_t tag = 0;
    bool active = true;

    template<class TransferFunction>
    void Fields(TransferFunction& transfer)
    {
        transfer.SetVersion(4);
        transfer.Transfer(components, "m_Component", 0x10041);
        transfer.Transfer(layer, "m_Layer");
        transfer.Transfer(name, "m_Name");
        transfer.Transfer(tag, "m_Tag");
        transfer.Transfer(active, "m_IsActive");
    }
    void TransferEntry(DirectWriter& transfer) { Fields(transfer); }
    void TransferEntry(TypeTreeBuilder& transfer)
    {
        transfer.BeginTransfer("Base", "GameObject", this, 0);
        Fields(transfer);
        transfer.EndTransfer();
    }
};

// A script behaviour with the one script field the test classes store ("label").
struct BehaviourRecord
{
    PPtr<GameObject> gameObject;
    uint8_t enabled = 1;
    PPtr<MonoScript> script;
    std::string name;
    std::string label;

    template<class TransferFunction>
    void Fields(TransferFunction& transfer)
    {
        transfer.SetVersion(1);
        transfer.Transfer(gameObject, "m_GameObject", 0x10041);
        transfer.Transfer(enabled, "m_Enabled", 0x101);
        // The enabled flag takes a single byte, so padding is needed before the script reference
        // that follows.
        transfer.Align();
        transfer.Transfer(script, "m_Script");
        transfer.Transfer(name, "m_Name");
        transfer.Align();
        transfer.Transfer(label, "label", 0x800);
    }
    void TransferEntry(DirectWriter& transfer) { Fields(transfer); }
    void TransferEntry(TypeTreeBuilder& transfer)
    {
        transfer.BeginTransfer("Base", "MonoBehaviour", this, 0);
        Fields(transfer);
        transfer.EndTransfer();
    }
};

// A root transform at the origin: every stored game object has one (the loader's consistency check
// adds one, with an error, to a game object without).
struct TransformRecord
{
    PPtr<GameObject> gameObject;
    Quaternionf rotation = Quaternionf::identity();
    Vector3f position = Vector3f::zero;
    Vector3f scale = Vector3f::one;
    // WriteScene leaves children empty and father unset, so each stored game object is loaded as a
    // root. Parent objects after loading with SetParent if a test needs a hierarchy.
    std::vector<PPtr<Transform>> children;
    PPtr<Transform> father;

    template<class TransferFunction>
    void Fields(TransferFunction& transfer)
    {
        transfer.SetVersion(1);
        transfer.Transfer(gameObject, "m_GameObject", 0x10041);
        transfer.Transfer(rotation, "m_LocalRotation", 0x800);
        transfer.Transfer(position, "m_LocalPosition", 0x800);
        transfer.Transfer(scale, "m_LocalScale", 0x800);
        transfer.Transfer(children, "m_Children", 0x10041);
        transfer.Transfer(father, "m_Father", 0x10001);
    }
    void TransferEntry(DirectWriter& transfer) { Fields(transfer); }
    void TransferEntry(TypeTreeBuilder& transfer)
    {
        transfer.BeginTransfer("Base", "Transform", this, 0);
        Fields(transfer);
        transfer.EndTransfer();
    }
};
} // namespace

// The constant true result lets a source file call this as the initialiser of a static variable,
// which gets the module listed before the environment's SetUp runs.
bool AddBehaviourTestModule(void (*registerModule)())
{
    ExtraModules().push_back(registerModule);
    return true;
}

// --- Frames ---

void RunFrame(float deltaTime)
{
    // A capture rate makes every frame exactly deltaTime long, whatever the real time.
    s_Time->SetCaptureFrameRate((int32_t)std::lround(1.0 / deltaTime));
    // The capture rate is a whole number of frames per second: 0.02 gives 50 and 1/60 gives 60.
    // Pass a deltaTime that is one divided by a whole number, and not zero.
    s_Time->Update();

    // Delayed calls run between the behaviour lists, each time with the pass that belongs to that
    // point. FramePass comes up twice, after the normal and after the late updates, so a call that
    // falls due during late update can still run in this frame.
    s_Calls->Update(FrameStartPass);
    // One fixed step per frame, on the frame clock.
    GetFixedBehaviourManager()->Tick();
    s_Calls->Update(FixedStepPass);
    GetBehaviourManager()->Tick();
    s_Calls->Update(FramePass);
    GetLateBehaviourManager()->Tick();
    s_Calls->Update(FramePass);
    ScriptBehaviourList& renderObjects = GetRenderObjectBehaviours();
    for (ScriptBehaviourListNode* node = renderObjects.Begin(); node != renderObjects.End();)
    {
        // Read before the callback, because the script may remove its own behaviour from the list
        // and the node's link would then be gone.
        ScriptBehaviourListNode* next = node->next;
        node->behaviour->CallOnRenderObject();
        node = next;
    }
    s_Calls->Update(EndOfFramePass);
    // Objects released by finalizers during the frame are given back here, on the calling thread.
    DrainMainThreadReleases();
}

void RunFrames(int count, float deltaTime)
{
    for (int i = 0; i < count; ++i)
        RunFrame(deltaTime);
}

int32_t CurrentFrame()
{
    return s_Time->GetFrameCount();
}

double CurrentTime()
{
    return s_Time->GetCurrentTime();
}

// --- Scripts and objects ---

MonoClass* TestClass(const char* name)
{
    return TestClassIn(kNamespace, name);
}

// Uses EXPECT since the framework's fatal assertions need a function returning void. The test goes
// on after a failure, so callers must handle a null class.
MonoClass* TestClassIn(const char* nameSpace, const char* name)
{
    MonoClass* klass = s_Manager->FindClass(nameSpace, name);
    EXPECT_NE(klass, nullptr) << nameSpace << "." << name;
    return klass;
}

// Changes the cached script itself, so the order outlasts the call and the test: after
// TestScript("A", 10), a plain TestScript("A") returns the same asset, still with order 10.
MonoScript* TestScript(const char* className, int32_t executionOrder)
{
    MonoScript* script = TestScript(className);
    if (script != nullptr)
        script->SetExecutionOrder(executionOrder);
    return script;
}

MonoScript* TestScript(const char* className)
{
    return TestScriptIn(kNamespace, className);
}

// Returns the cached script or creates it on first request. A failed creation is not cached, so
// the next request tries again. The result belongs to the cache; callers must not delete it.
MonoScript* TestScriptIn(const char* nameSpace, const char* className)
{
    const std::string key = std::string(nameSpace) + "." + className;
    auto found = s_Scripts->find(key);
    MonoScript* script = found != s_Scripts->end() ? found->second : nullptr;
    if (script == nullptr)
    {
        script = MonoScript::CreateForClass(TestClassIn(nameSpace, className));
        EXPECT_NE(script, nullptr) << key;
        if (script == nullptr)
            return nullptr;
        (*s_Scripts)[key] = script;
    }
    return script;
}

// Makes a fresh script on each call, outside the cache, so a test can use odd names or change it
// without affecting others. It always names the tests' assembly, even if the class is not in it.
// With build false it is returned before Rebuild has run.
MonoScript* NewUnlistedScript(const char* name, const char* nameSpace, const char* className, bool editor, bool build)
{
    MonoScript* script = NewObject<MonoScript>();
    script->Reset();
    script->Init("", className, nameSpace, s_AssemblyName, editor);
    script->SetName(name);
    if (build)
        script->Rebuild();
    return script;
}

const std::string& GetTestAssemblyName()
{
    return s_AssemblyName;
}

// The label goes into a static field before the component is added, so script code that runs
// during AddComponent can already read it.
MonoBehaviour* AddBehaviour(GameObject& gameObject, const char* className, const char* label)
{
    SetStaticString("EventLog", "pendingLabel", label);
    return static_cast<MonoBehaviour*>(AddComponent(gameObject, ClassID_MonoBehaviour, TestScript(className)));
}

void SetParent(GameObject& child, GameObject& parent)
{
    Transform* childTransform = static_cast<Transform*>(child.QueryComponentExactType(ClassID_Transform));
    Transform* parentTransform = static_cast<Transform*>(parent.QueryComponentExactType(ClassID_Transform));
    ASSERT_TRUE(childTransform != nullptr && parentTransform != nullptr);
    childTransform->SetParent(parentTransform);
}

void DestroyGameObject(GameObject* gameObject)
{
    if (gameObject != nullptr)
        DestroyObjectHighLevel(gameObject);
}

// Destroys game objects in rounds, since scripts may create new ones while being destroyed. It
// stops when none are found, or after eight rounds, so a script that keeps spawning objects cannot
// hang the tests.
void DestroyAllGameObjects()
{
    for (int round = 0; round < 8; ++round)
    {
        dynamic_array<int32_t> ids(kMemTempAlloc);
        Object::FindAllDerivedObjects(ClassID_GameObject, &ids, false);
        if (ids.empty())
            break;
        for (int32_t id : ids)
        {
            // IDs are resolved again here because destroying an earlier root may have removed this
            // object too; it then resolves to null and is skipped.
            GameObject* gameObject = static_cast<GameObject*>(Object::IDToPointerNoLoad(id));
            if (gameObject == nullptr)
                continue;
            // Roots only: their hierarchies go with them.
            Transform* transform = static_cast<Transform*>(gameObject->QueryComponentExactType(ClassID_Transform));
            if (transform != nullptr && transform->GetParent() != nullptr)
                continue;
            DestroyObjectHighLevel(gameObject, true);
        }
    }
    // Components left without a game object (and scriptable objects).
    dynamic_array<int32_t> behaviours(kMemTempAlloc);
    Object::FindAllDerivedObjects(ClassID_MonoBehaviour, &behaviours, false);
    for (int32_t id : behaviours)
        DeleteObjectInternal(Object::IDToPointerNoLoad(id));
    // Done last, so that calls scheduled by scripts during the destruction do not carry over into
    // the next test.
    s_Calls->ClearAll();
}

// --- Script calls ---

std::string TakeEvents()
{
    MonoObject* text = CallStatic("EventLog", "Take");
    return ScriptingStringToUTF8(reinterpret_cast<MonoString*>(text));
}

void CallScript(MonoBehaviour& behaviour, const char* method)
{
    EXPECT_TRUE(behaviour.CallMethodByName(method)) << method;
}

// Calls a static method of a test class. Each entry of arguments is the address of a value, or the
// object pointer for a reference type. A managed exception is caught into a local and fails the
// expectation instead of passing through native code. The result is null for a void method or a
// missing one, and a boxed object for a value type.
MonoObject* CallStatic(const char* className, const char* method, void** arguments)
{
    MonoClass* klass = TestClass(className);
    // The count -1 means that any number of parameters matches, so for overloaded methods the
    // first one found is used. Test classes should give such methods distinct names.
    MonoMethod* found = klass != nullptr ? mono_class_get_method_from_name(klass, method, -1) : nullptr;
    EXPECT_NE(found, nullptr) << className << "." << method;
    if (found == nullptr)
        return nullptr;
    MonoObject* exception = nullptr;
    MonoObject* result = mono_runtime_invoke(found, nullptr, arguments, &exception);
    EXPECT_EQ(exception, nullptr) << className << "." << method;
    return result;
}

void SetStaticBool(const char* className, const char* field, bool value)
{
    mono_bool flag = value ? 1 : 0;
    SetStaticValue(className, field, &flag);
}

void SetStaticInt(const char* className, const char* field, int32_t value)
{
    SetStaticValue(className, field, &value);
}

int32_t GetStaticInt(const char* className, const char* field)
{
    MonoClass* klass = TestClass(className);
    MonoClassField* found = klass != nullptr ? mono_class_get_field_from_name(klass, field) : nullptr;
    EXPECT_NE(found, nullptr) << className << "." << field;
    // Mono copies as many bytes as the field's type has, so the field must be a 32-bit integer. If
    // it is missing, the expectation fails and 0 is returned.
    int32_t value = 0;
    if (found != nullptr)
        mono_field_static_get_value(mono_class_vtable(mono_domain_get(), klass), found, &value);
    return value;
}

void SetStaticFloat(const char* className, const char* field, float value)
{
    SetStaticValue(className, field, &value);
}

void SetStaticString(const char* className, const char* field, const char* value)
{
    SetStaticValue(className, field, CreateScriptingString(value));
}

// Null is allowed and clears the field.
void SetStaticObject(const char* className, const char* field, MonoObject* value)
{
    SetStaticValue(className, field, value);
}

MonoString* ManagedString(const char* text)
{
    return text != nullptr ? mono_string_new(mono_domain_get(), text) : nullptr;
}

// The cast is unchecked, so the object must really be a managed string. Null becomes the text
// "(null)", which keeps it distinct from an empty string in comparisons.
std::string ManagedText(MonoObject* string)
{
    return string != nullptr ? ScriptingStringToUTF8(reinterpret_cast<MonoString*>(string)) : "(null)";
}

// Makes formatted numbers comparable when a result may be zero with either sign: "(-0.00, 1.00)"
// becomes "(0.00, 1.00)". It matches the characters "-0.00" wherever they stand, so use it on text
// with two decimals.
std::string WithoutNegativeZeros(std::string text)
{
    for (size_t at = text.find("-0.00"); at != std::string::npos; at = text.find("-0.00", at))
        text.erase(at, 1);
    return text;
}

// Failures come back as marker texts rather than as test failures, so a comparison in the test
// shows which step went wrong. The field must be a string, because its value is read straight into
// a string pointer.
std::string GetInstanceString(MonoObject* instance, const char* field)
{
    if (instance == nullptr)
        return "<no instance>";
    MonoClassField* found = InstanceField(instance, field);
    if (found == nullptr)
        return "<no field>";
    MonoString* value = nullptr;
    mono_field_get_value(instance, found, &value);
    return ScriptingStringToUTF8(value);
}

// Returns the first script component, in component order, whose managed "label" field equals the
// text, or null. Components of other kinds are skipped by the cast, and a behaviour without an
// instance or without that field yields a marker text that does not match a normal label.
MonoBehaviour* FindBehaviour(GameObject& gameObject, const char* label)
{
    for (int32_t i = 0; i < gameObject.GetComponentCount(); ++i)
    {
        MonoBehaviour* behaviour = dynamic_cast<MonoBehaviour*>(gameObject.GetComponentPtrAtIndex(i));
        if (behaviour != nullptr && GetInstanceString(behaviour->GetInstance(), "label") == label)
            return behaviour;
    }
    return nullptr;
}

// --- Stored scenes ---

namespace
{
// Writes the scene into the data folder; the number of objects written (path IDs 1..n) and the game
// objects' path IDs in the order given.
int32_t WriteScene(const char* fileName, const std::vector<StoredScript>& scripts,
                   const std::vector<StoredGameObject>& gameObjects, std::vector<int32_t>& gameObjectPathIDs)
{
    SerializedFileWriter writer;
    // References are mapped from made-up instance IDs; only the file's path IDs matter.
    int32_t nextPathID = 1;
    // Each scene starts 1000 lower than the one before and counts upward: the first uses -2001000,
    // -2000999 and so on, the second starts at -2002000. That leaves room for 1000 game objects
    // and components before the numbers reach the previous scene's range.
    int32_t nextFakeID = -2000000 - 1000 * (++s_SceneCount);
    std::map<std::string, int32_t> scriptIDs;
    std::vector<MonoScript*> written;
    for (const StoredScript& stored : scripts)
    {
        MonoScript* script = NewObject<MonoScript>();
        script->Init("", stored.className, kNamespace, s_AssemblyName, false);
        script->SetName(stored.className);
        script->SetExecutionOrder(stored.executionOrder);
        const int32_t pathID = nextPathID++;
        EXPECT_TRUE(writer.AddObject(pathID, ClassID_MonoScript, *script));
        // Behaviours refer to a script by its instance ID, which the writer translates to this
        // path ID. With one script and one game object holding one behaviour, the script gets path
        // ID 1, the game object 2, its transform 3 and the behaviour 4.
        writer.MapReference(script->GetInstanceID(), 0, pathID);
        scriptIDs[stored.className] = script->GetInstanceID();
        written.push_back(script);
    }
    for (const StoredGameObject& stored : gameObjects)
    {
        GameObjectRecord record;
        record.name = stored.name;
        record.active = stored.active;
        // The game object's two IDs are reserved and mapped before its components are written,
        // because they point back to it. The record itself is added at the end, once its component
        // list is complete.
        const int32_t gameObjectFakeID = nextFakeID++;
        const int32_t gameObjectPathID = nextPathID++;
        writer.MapReference(gameObjectFakeID, 0, gameObjectPathID);
        gameObjectPathIDs.push_back(gameObjectPathID);
        {
            TransformRecord transform;
            transform.gameObject.SetInstanceID(gameObjectFakeID);
            const int32_t fakeID = nextFakeID++;
            const int32_t pathID = nextPathID++;
            writer.MapReference(fakeID, 0, pathID);
            EXPECT_TRUE(writer.AddObject(pathID, ClassID_Transform, transform));
            StoredComponentPair pair;
            pair.classID = ClassID_Transform;
            pair.component.SetInstanceID(fakeID);
            record.components.push_back(pair);
        }
        for (const StoredBehaviour& behaviour : stored.behaviours)
        {
            BehaviourRecord component;
            component.gameObject.SetInstanceID(gameObjectFakeID);
            component.enabled = behaviour.enabled ? 1 : 0;
            // Looks up by class name, so the scene's script list must contain the class. A name
            // that is not listed yields instance ID 0, and if a class is listed twice the last
            // entry is used.
            component.script.SetInstanceID(scriptIDs[behaviour.className]);
            component.label = behaviour.label;
            const int32_t fakeID = nextFakeID++;
            const int32_t pathID = nextPathID++;
            writer.MapReference(fakeID, 0, pathID);
            EXPECT_TRUE(writer.AddObject(pathID, ClassID_MonoBehaviour, component));
            StoredComponentPair pair;
            pair.classID = ClassID_MonoBehaviour;
            pair.component.SetInstanceID(fakeID);
            record.components.push_back(pair);
        }
        for (const StoredComponent& extra : stored.components)
        {
            // Changes the caller's component: its game object link holds the made-up ID from here
            // on. The component is not deleted here and stays the caller's.
            extra.component->GetGameObjectLink().SetInstanceID(gameObjectFakeID);
            const int32_t fakeID = nextFakeID++;
            const int32_t pathID = nextPathID++;
            writer.MapReference(fakeID, 0, pathID);
            EXPECT_TRUE(writer.AddObject(pathID, extra.classID, *extra.component));
            StoredComponentPair pair;
            pair.classID = extra.classID;
            pair.component.SetInstanceID(fakeID);
            record.components.push_back(pair);
        }
        EXPECT_TRUE(writer.AddObject(gameObjectPathID, ClassID_GameObject, record));
    }
    // Kept until the records are added, so that no new object can take over an instance ID still
    // used for a reference.
    for (MonoScript* script : written)
        DeleteObjectInternal(script);
    EXPECT_TRUE(writer.WriteToFile(s_DataRoot->Path(fileName)));
    // Path IDs start at 1 and have no gaps, so the last one given out is also the number of
    // objects.
    return nextPathID - 1;
}
} // namespace

// Only writes the file; the path IDs are dropped. Use LoadStoredScene when the test needs the live
// objects.
void WriteStoredScene(const char* fileName, const std::vector<StoredScript>& scripts,
                      const std::vector<StoredGameObject>& gameObjects)
{
    std::vector<int32_t> gameObjectPathIDs;
    WriteScene(fileName, scripts, gameObjects, gameObjectPathIDs);
}

// Writes the scene, loads it in full and returns its game objects in the order they were given. An
// object that did not load fails the expectation but keeps its place as null, so the indexes still
// match the input.
std::vector<GameObject*> LoadStoredScene(const char* fileName, const std::vector<StoredScript>& scripts,
                                         const std::vector<StoredGameObject>& gameObjects)
{
    std::vector<int32_t> gameObjectPathIDs;
    const int32_t objectCount = WriteScene(fileName, scripts, gameObjects, gameObjectPathIDs);
    const std::string path = s_DataRoot->Path(fileName);

    // A level's load: every object read into the pending list, then integrated and woken. The reads
    // run on this thread: script assets build their message tables only on the main thread.
    AssetFileManager& files = GetAssetFileManager();
    std::vector<int32_t> fileIDs;
    for (int32_t pathID = 1; pathID <= objectCount; ++pathID)
        fileIDs.push_back(pathID);
    // Filled by the load in parallel with fileIDs. Since fileIDs is 1, 2, 3 and so on, path ID p
    // has its instance ID at index p - 1: game object path ID 2 is found at index 1.
    std::vector<int32_t> instanceIDs(fileIDs.size(), 0);
    EXPECT_EQ(files.LoadFileCompletelyThreaded(path, fileIDs.data(), instanceIDs.data(), (int32_t)fileIDs.size(), true,
                                               nullptr),
              0);
    files.IntegrateAllThreadedObjects();

    std::vector<GameObject*> loaded;
    for (int32_t pathID : gameObjectPathIDs)
    {
        loaded.push_back(static_cast<GameObject*>(Object::IDToPointerNoLoad(instanceIDs[(size_t)pathID - 1])));
        EXPECT_NE(loaded.back(), nullptr) << pathID;
    }
    return loaded;
}

// --- Fixture ---

void BehaviourTest::SetUp()
{
    // The result is dropped: this only empties the log, so a test starts without events from
    // before it.
    TakeEvents();
}

// Objects go first, so that events their scripts log while being destroyed are taken out with the
// rest. Cached scripts stay for the following tests.
void BehaviourTest::TearDown()
{
    DestroyAllGameObjects();
    TakeEvents();
}
