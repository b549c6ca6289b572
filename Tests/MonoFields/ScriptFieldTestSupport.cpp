/*
 * Runs one script runtime for the whole test program and gives the tests helpers to make managed
 * instances, touch their fields and send them through each kind of transfer. A global gtest
 * environment fills the static pointers in SetUp and clears them in TearDown, so the helpers work
 * only between the two. The transfer helpers differ in the reader, writer or builder they prepare;
 * each then hands it to TransferScriptInstance, which walks the fields. ReadScriptFieldsWith
 * chains them into a round trip: write the source, build its tree, then read the bytes into the
 * target.
 */
#include "MonoFields/ScriptFieldTestSupport.h"

#include <cstring>
#include <map>
#include <memory>
#include <set>

#include <mono/metadata/appdomain.h>

#include "Runtime/Foundation/FileSystem.h"
#include "Runtime/Foundation/PathNameUtility.h"
#include "Runtime/Math/AnimationCurve.h"
#include "Runtime/Math/Gradient.h"
#include "Runtime/Mono/ManagedWrapper.h"
#include "Runtime/Mono/MonoModule.h"
#include "Runtime/Mono/MonoRuntime.h"
#include "Runtime/Mono/ScriptRecordBinding.h"
#include "Runtime/Mono/ScriptingUtility.h"
#include "Runtime/Objects/EngineInitialization.h"
#include "Runtime/Serialization/AssetFileManager.h"
#include "Runtime/Serialization/ConvertingReader.h"
#include "Runtime/Serialization/DirectReader.h"
#include "Runtime/Serialization/DirectReaderSwapped.h"
#include "Runtime/Serialization/DirectWriter.h"
#include "Runtime/Serialization/MemoryCacheReader.h"
#include "Runtime/Serialization/MemoryCacheWriter.h"
#include "Runtime/Serialization/TypeTreeBuilder.h"
#include "Support/TempFiles.h"
#include "Tools/SerializedFileWriter/SerializedFileWriter.h"

namespace
{
TempFolder* s_DataRoot = nullptr;
MonoManager* s_Manager = nullptr;
std::map<std::string, MonoScript*>* s_Scripts = nullptr;
std::string s_PreviousDirectory;

// T::Factory builds the object and the instance ID is assigned in the same step, since callers
// here use GetInstanceID right away. The caller owns the result and deletes it with
// DeleteObjectInternal.
template<class T>
T* NewObject()
{
    return static_cast<T*>(Object::AllocateAndAssignInstanceID(T::Factory(kMemBaseObject, kCreateObjectDefault)));
}

bool CopyFile(const std::string& from, const std::string& to)
{
    std::string bytes;
    // A failed read stops at the &&, so no target file is written from missing data.
    return ReadStringFromFile(bytes, from) && WriteBytesToFile(bytes.data(), (int64_t)bytes.size(), to);
}

class ScriptFieldEnvironment : public testing::Environment
{
public:
    void SetUp() override
    {
        RegisterModule_Mono();
        InitializeObjectModel();
        FinishObjectModelInitialization();

        s_DataRoot = new TempFolder;
        const std::string managed = s_DataRoot->Path("Managed");
        ASSERT_TRUE(CreateDirectory(managed));
        ASSERT_TRUE(CopyFile(KAVRA_TEST_ENGINE_ASSEMBLY, AppendPathName(managed, "KavraEngine.dll")));
        ASSERT_TRUE(CopyFile(KAVRA_TEST_FIELD_SCRIPTS, AppendPathName(managed, "FieldScripts.dll")));
        // Kept for TearDown. From the next line on, relative paths resolve inside the temporary
        // folder.
        s_PreviousDirectory = GetCurrentDirectory();
        SetCurrentDirectory(s_DataRoot->Path());

        // Static, so the name stays valid after SetUp returns.
        static char program[] = "TestMonoFields";
        char* argv[] = {program};
        // Stays in scope through the assembly reload below, so a failed reload can print the
        // captured log.
        LogCapture quiet(LogCapture::kQuietConsole);
        ASSERT_TRUE(InitializeScriptRuntime({managed}, AppendPathName(managed, "etc"), 1, argv));
        CreateAssetFileManager();

        s_Manager = NewObject<MonoManager>();
        // The empty name holds a slot: KavraEngine.dll is at index 0 and FieldScripts.dll at index
        // 2.
        s_Manager->SetAssemblyNames({"KavraEngine.dll", "", "FieldScripts.dll"});
        ASSERT_EQ(s_Manager->ReloadAssembly(s_Manager->GetAvailableAssemblyMask()), MonoManager::kReloadSucceeded)
            << quiet.Text();
        InstallTestRecordBindings();
        s_Scripts = new std::map<std::string, MonoScript*>();
    }

    void TearDown() override
    {
        // The cached scripts are deleted while the manager and the runtime still exist; both go
        // further down.
        for (auto& entry : *s_Scripts)
            DeleteObjectInternal(entry.second);
        delete s_Scripts;
        s_Scripts = nullptr;
        RemoveTestRecordBindings();
        DeleteObjectInternal(s_Manager);
        s_Manager = nullptr;
        {
            LogCapture quiet(LogCapture::kQuietConsole);
            CleanupScriptRuntime();
        }
        CleanupAssetFileManager();
        // Leave the temporary folder before its TempFolder is destroyed, because some platforms
        // cannot remove a process's current directory.
        SetCurrentDirectory(s_PreviousDirectory);
        delete s_DataRoot;
        s_DataRoot = nullptr;
    }
};

// Registered during static initialization, so SetUp runs before the first test. gtest takes
// ownership of the environment and deletes it.
testing::Environment* const s_ScriptFieldEnvironment = testing::AddGlobalTestEnvironment(new ScriptFieldEnvironment);

// Starts at the instance's run-time class and climbs to its parents, so when a derived class hides
// a field of the same name, the derived one is found. A missing field fails the test and gives
// null; the accessors below then skip the access.
MonoClassField* FindField(MonoObject* instance, const char* name)
{
    for (MonoClass* klass = mono_object_get_class(instance); klass != nullptr; klass = mono_class_get_parent(klass))
        if (MonoClassField* field = mono_class_get_field_from_name(klass, name))
            return field;
    ADD_FAILURE() << "no field " << name;
    return nullptr;
}
} // namespace

// --- Expected values ---

const FieldCase kAllTypesFilled[] = {
    {"flag", "true"},
    {"small", "201"},
    {"count", "-123456"},
    {"ratio", "1.5"},
    {"precise", "2.25E+100"},
    {"text", "\"h\xC3\xA9llo\""},
    {"v2", "(1,2)"},
    {"v3", "(3,4,5)"},
    {"v4", "(6,7,8,9)"},
    {"rect", "(10,11,12,13)"},
    {"rotation", "(0.5,-0.5,0.25,1)"},
    {"matrix", "(1,2,0,0,5,0,0,0,0,0,0,0,0,0,7,1)"},
    {"box", "((1,2,3),(2,3,4))"},
    {"color", "(0.25,0.5,0.75,1)"},
    {"color32", "(1,2,3,4)"},
    {"mask", "(66051)"},
    {"byteEnum", "200"},
    {"intEnum", "-7"},
    {"leaf", "{7,\"leaf\"}"},
    {"bytes", "[1,2,255]"},
    {"flags", "[true,false,true,true,false]"},
    {"ints", "[-1,0,1073741824]"},
    {"floats", "[0.5,-2]"},
    {"texts", "[\"a\",\"\",\"\",\"\xC3\xBC" "ber\"]"},
    {"v2s", "[(1,-1)]"},
    {"v3s", "[(1,2,3),(-4,-5,-6)]"},
    {"v4s", "[(1,2,3,4)]"},
    {"rotations", "[(0,0,0,1)]"},
    {"matrices", "[(0,0,0,0,5,0,0,0,0,0,0,-3,0,0,0,0),(0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0)]"},
    {"colors", "[(1,0,0,1),(0,1,0,0.5)]"},
    {"colors32", "[(9,8,7,6)]"},
    {"rects", "[(1,2,3,4)]"},
    {"masks", "[(5),(-1)]"},
    {"byteEnums", "[0,200,200]"},
    {"intEnums", "[9]"},
    {"intList", "[3,2,1]"},
    {"stringList", "[\"x\",\"y\"]"},
    {"leafList", "[{1,\"one\"},{-1,\"fresh\"}]"},
    {"leaves", "[{2,\"two\"}]"},
    {"curve", "record"},
    {"gradient", "record"},
    {"last", "77"},
};

// --- Engine objects ---

GameObject* NewFieldTestGameObject()
{
    GameObject* gameObject = NewObject<GameObject>();
    gameObject->Reset();
    return gameObject;
}

Transform* AddStoredFieldTestTransform(SerializedFileWriter& writer, GameObject& gameObject, int32_t pathID)
{
    Transform* transform = NewObject<Transform>();
    transform->Reset();
    // Attached before it is written, so the stored state already includes its game object.
    gameObject.AttachComponent(*transform);
    // Ties the instance ID to pathID in the writer, so a reference to this transform written
    // later, such as the game object's, can be stored as that path.
    writer.MapReference(transform->GetInstanceID(), 0, pathID);
    EXPECT_TRUE(writer.AddObject(pathID, ClassID_Transform, *transform));
    return transform;
}

MonoScript* FieldTestScript(const char* className)
{
    // operator[] inserts a null entry for a new name, and the reference lets the next lines fill
    // it in place. If creation fails the entry stays null and the next request tries again.
    MonoScript*& script = (*s_Scripts)[className];
    if (script == nullptr)
        script = MonoScript::CreateForClass(FieldClass(className));
    EXPECT_NE(script, nullptr) << className;
    return script;
}

MonoBehaviour* NewFieldTestBehaviour(MonoObject* scriptInstance)
{
    MonoBehaviour* behaviour = NewObject<MonoBehaviour>();
    // Only the short class name is passed on and FieldClass looks in FieldTests, so the instance's
    // class must live in that namespace. The script is dereferenced on the next line and has to
    // exist.
    MonoScript* script = FieldTestScript(mono_class_get_name(mono_object_get_class(scriptInstance)));
    behaviour->SetScript(script->GetInstanceID(), scriptInstance);
    return behaviour;
}

std::string FieldTestDataPath(const std::string& relative)
{
    return s_DataRoot->Path(relative);
}

MonoObject* WrapperOf(Object& object)
{
    return GetOrCreateScriptingWrapper(&object);
}

// --- Managed side ---

MonoManager& GetFieldTestManager()
{
    return *s_Manager;
}

MonoClass* FieldClass(const char* name)
{
    MonoClass* klass = s_Manager->FindClass("FieldTests", name);
    EXPECT_NE(klass, nullptr) << name;
    return klass;
}

MonoObject* NewScriptInstance(const char* className)
{
    MonoObject* instance = CreateScriptingObjectOfClass(FieldClass(className));
    // Creating the object runs no managed code; C# field initializers take effect only through
    // this constructor call.
    CallDefaultConstructor(instance);
    return instance;
}

void CallScriptMethod(MonoObject* instance, const char* method)
{
    MonoMethod* found = mono_class_get_method_from_name(mono_object_get_class(instance), method, 0);
    // Ends only this helper when the method is missing; the calling test goes on with the failure
    // recorded.
    ASSERT_NE(found, nullptr) << method;
    MonoObject* exception = nullptr;
    mono_runtime_invoke(found, instance, nullptr, &exception);
    EXPECT_EQ(exception, nullptr) << method;
}

std::string FieldText(MonoObject* instance, const char* field)
{
    MonoMethod* method = mono_class_get_method_from_name(FieldClass("Text"), "Field", 2);
    // Reference arguments go to mono_runtime_invoke as the object pointers themselves, not as
    // addresses of pointers. Text.Field is static, hence the null instance in the call.
    void* arguments[] = {instance, mono_string_new(mono_domain_get(), field)};
    MonoObject* exception = nullptr;
    MonoObject* result = mono_runtime_invoke(method, nullptr, arguments, &exception);
    // A thrown exception turns into a text that matches no expected value, so the comparison in
    // the test fails with something readable.
    if (exception != nullptr)
        return "<exception>";
    return ScriptingStringToUTF8(reinterpret_cast<MonoString*>(result));
}

MonoObject* GetObjectField(MonoObject* instance, const char* field)
{
    MonoObject* value = nullptr;
    if (MonoClassField* found = FindField(instance, field))
        mono_field_get_value(instance, found, &value);
    return value;
}

void SetObjectField(MonoObject* instance, const char* field, MonoObject* value)
{
    // For a reference field Mono takes the object pointer itself, whereas SetIntField passes the
    // address of its value. A null value clears the field.
    if (MonoClassField* found = FindField(instance, field))
        mono_field_set_value(instance, found, value);
}

int32_t GetIntField(MonoObject* instance, const char* field)
{
    // Mono copies as many bytes as the field's type has, so the field must be no wider than 32
    // bits. Enums with int storage work too: intEnum after Fill reads as -7.
    int32_t value = 0;
    if (MonoClassField* found = FindField(instance, field))
        mono_field_get_value(instance, found, &value);
    return value;
}

void SetIntField(MonoObject* instance, const char* field, int32_t value)
{
    if (MonoClassField* found = FindField(instance, field))
        mono_field_set_value(instance, found, &value);
}

// --- Transfers ---

dynamic_array<uint8_t> WriteScriptFields(MonoObject* instance, uint32_t flags)
{
    dynamic_array<uint8_t> bytes(kMemSerialization);
    MemoryCacheWriter sink(bytes);
    DirectWriter writer(flags);
    writer.GetCachedWriter().InitWrite(sink);
    TransferScriptInstance(instance, mono_object_get_class(instance), writer);
    // The sink fills bytes through a cache, so writing has to be completed before the array is
    // returned.
    writer.GetCachedWriter().CompleteWriting();
    return bytes;
}

size_t ReadScriptFields(dynamic_array<uint8_t>& bytes, MonoObject* instance, uint32_t flags)
{
    MemoryCacheReader source(bytes);
    DirectReader reader(flags);
    reader.GetCachedReader().InitRead(source, 0, bytes.size());
    TransferScriptInstance(instance, mono_object_get_class(instance), reader);
    // Comparing this position with bytes.size() shows whether the walk consumed exactly what was
    // written; a field read with the wrong size shifts it.
    return reader.GetCachedReader().End();
}

size_t ReadScriptFieldsSwapped(dynamic_array<uint8_t>& bytes, MonoObject* instance)
{
    MemoryCacheReader source(bytes);
    // Expects bytes already in the other byte order, as SwapScriptBytes produces them.
    DirectReaderSwapped reader(TransferInstructionFlags::kSwapEndianess);
    reader.GetCachedReader().InitRead(source, 0, bytes.size());
    TransferScriptInstance(instance, mono_object_get_class(instance), reader);
    return reader.GetCachedReader().End();
}

void BuildScriptTree(MonoClass* klass, MonoObject* instance, TypeTree& tree)
{
    TypeTreeBuilder builder(tree, 0);
    // The walk adds only the fields, so the root is opened and closed by hand. ConvertScriptFields
    // looks for the same name and type, so the two must change together.
    builder.BeginTransfer("Base", "MonoBehaviour", nullptr, 0);
    TransferScriptInstance(instance, klass, builder);
    builder.EndTransfer();
}

void ConvertScriptFields(const TypeTree& stored, dynamic_array<uint8_t>& bytes, MonoObject* instance, uint32_t flags)
{
    MemoryCacheReader source(bytes);
    ConvertingReader reader;
    reader.Init(&stored, 0, (int64_t)bytes.size(), flags).InitRead(source, 0, bytes.size());
    // When the stored tree has no matching root, the walk is skipped and the instance keeps its
    // values.
    if (reader.BeginTransfer("Base", "MonoBehaviour", nullptr, 0) != kNotFound)
    {
        TransferScriptInstance(instance, mono_object_get_class(instance), reader);
        reader.EndTransfer();
    }
    reader.GetCachedReader().End();
}

void RemapScriptFields(MonoObject* instance, ReferenceRemapFunctor& functor, bool writeBack)
{
    ReferenceRemapTransfer remap(0, writeBack, &functor);
    TransferScriptInstance(instance, mono_object_get_class(instance), remap);
}

dynamic_array<uint8_t> SwapScriptBytes(const TypeTree& tree, const dynamic_array<uint8_t>& bytes)
{
    // Works on a copy, so the caller can still use the native-order bytes. The tree is needed
    // because width decides the swap: a four-byte value 01 02 03 04 becomes 04 03 02 01, while
    // four separate bytes stay as they are.
    dynamic_array<uint8_t> swapped(bytes);
    EXPECT_TRUE(SwapObjectBytesByTypeTree(tree, swapped.data(), swapped.size()));
    return swapped;
}

void ReadScriptFieldsWith(ReaderKind kind, MonoObject* source, MonoObject* target)
{
    dynamic_array<uint8_t> bytes = WriteScriptFields(source);
    TypeTree tree;
    // Built from the source, since the tree has to describe the bytes as written, not the target's
    // fields.
    BuildScriptTree(mono_object_get_class(source), source, tree);
    if (kind == kDirect)
        EXPECT_EQ(ReadScriptFields(bytes, target), bytes.size());
    else if (kind == kSwapped)
    {
        dynamic_array<uint8_t> swapped = SwapScriptBytes(tree, bytes);
        // Swapping reorders bytes without changing their number, so the original size is the
        // expected end.
        EXPECT_EQ(ReadScriptFieldsSwapped(swapped, target), bytes.size());
    }
    else
        ConvertScriptFields(tree, bytes, target);
}

const TypeTree* FindNode(const TypeTree& root, const std::string& path)
{
    const TypeTree* node = &root;
    size_t start = 0;
    // Each round resolves one name. For "a/b" the first finds the slash at 1, takes "a" and moves
    // start to 2; the second finds no slash, takes "b" and stops. An unknown name makes node null
    // and ends the loop. An empty path looks for a child with an empty name; it does not return
    // the root.
    while (node != nullptr && start <= path.size())
    {
        const size_t end = path.find('/', start);
        const std::string name = path.substr(start, end == std::string::npos ? std::string::npos : end - start);
        const TypeTree* next = nullptr;
        for (const TypeTree& child : node->m_Children)
            if (child.m_Name == name.c_str())
            {
                next = &child;
                // With several children of the same name, the first one wins.
                break;
            }
        node = next;
        if (end == std::string::npos)
            break;
        start = end + 1;
    }
    return node;
}

std::vector<std::string> ChildNames(const TypeTree& node)
{
    std::vector<std::string> names;
    for (const TypeTree& child : node.m_Children)
        names.push_back(child.m_Name.c_str());
    return names;
}
