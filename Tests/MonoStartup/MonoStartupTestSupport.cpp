/*
 * Starts one script runtime for the whole test program and gives each test a throwaway data folder
 * from which it can load a script manager. A global test environment registers the classes, makes
 * the shared root folder, records the signal handlers and starts the runtime; its tear-down stops
 * the runtime and checks that the state is back. The accessors for the root, the search folder and
 * the startup capture read pointers which that environment owns, so they may be called only
 * between its set-up and tear-down. A data folder collects assemblies first, then writes scripts
 * and manager into one serialized file and loads that through the player's own path, replacing the
 * manager it loaded before.
 */
#include "MonoStartupTestSupport.h"

#include <signal.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <set>

#include <mono/metadata/appdomain.h>
#include <mono/metadata/loader.h>

#include "Runtime/Foundation/FileSystem.h"
#include "Runtime/Foundation/PathNameUtility.h"
#include "Runtime/Mono/MonoModule.h"
#include "Runtime/Mono/MonoRuntime.h"
#include "Runtime/Mono/ScriptRuntimeAccess.h"
#include "Runtime/Mono/ScriptingUtility.h"
#include "Runtime/Objects/CoreClassRoster.h"
#include "Runtime/Objects/EngineInitialization.h"
#include "Runtime/Objects/ManagerContext.h"
#include "Runtime/Objects/ObjectSerializeDefines.h"
#include "Runtime/Objects/Transform.h"
#include "Runtime/Serialization/AssetFileManager.h"
#include "Tools/SerializedFileWriter/SerializedFileWriter.h"

// The test's internal calls (Probe.Schedule, Probe.GetComponent).
void RegisterMonoStartupTestInternalCalls();

namespace
{
LogCapture* s_StartupCapture = nullptr;
TempFolder* s_DataRoot = nullptr;
// The argument pointers given to the runtime point into these strings, so the vector must not be
// changed while they are in use.
std::vector<std::string> s_MainArguments;
// Each index pairs a signal with its entry in s_ActionsBeforeStart. Another signal needs a larger
// array there and a higher bound in the loops of SetUp and TearDown.
const int kCrashSignals[] = {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT};
struct sigaction s_ActionsBeforeStart[5];

// Takes name, base and abstractness from the engine's own class table, so only the factory is the
// test's. The class ID must be in that table, because the entry is used without a null check; a
// base without an entry is skipped.
void RegisterStandIn(int32_t classID, Object::FactoryFunction* factory)
{
    const EngineClassInfo* info = GetEngineClassInfo(classID);
    if (const EngineClassInfo* base = GetEngineClassInfo(info->baseClassID))
        RegisterEngineClassChain(*base);
    Object::RegisterClass(classID, info->baseClassID, info->name, 64, factory, info->isAbstract);
}

void RegisterTestClasses()
{
    GameObject::RegisterClass();
    Behaviour::RegisterClass();
    NamedObject::RegisterClass();
    RegisterStandIn(ClassID_BoxCollider, &TestBoxCollider::Factory);
}

bool SameAction(const struct sigaction& a, const struct sigaction& b)
{
    // The C library adds its restorer flag to every handler it installs.
    const int kRestorerFlag = 0x04000000;
    // With SA_SIGINFO being 4, flags 0x04000004 and 0x4 count as equal. The signal masks are not
    // compared.
    return a.sa_sigaction == b.sa_sigaction && (a.sa_flags & ~kRestorerFlag) == (b.sa_flags & ~kRestorerFlag);
}

class MonoStartupEnvironment : public testing::Environment
{
public:
    void SetUp() override
    {
        RegisterTestClasses();
        RegisterModule_Mono();
        InitializeObjectModel();
        FinishObjectModelInitialization();

        s_DataRoot = new TempFolder;
        ASSERT_TRUE(CreateDirectory(GetTestSearchFolder()));
        // Recorded before the runtime starts, since TearDown compares the final handlers with
        // these.
        for (int i = 0; i < 5; ++i)
            sigaction(kCrashSignals[i], nullptr, &s_ActionsBeforeStart[i]);

        // The second argument is not UTF-8: the runtime gets a readable copy instead of stopping.
        s_MainArguments = {"TestMonoManager", "--level=\xff" "2"};
        std::vector<char*> argv;
        for (std::string& argument : s_MainArguments)
            argv.push_back(argument.data());
        // Begun before the start so that GetStartupCapture can show what the start printed.
        s_StartupCapture = new LogCapture(LogCapture::kQuietConsole);
        const bool started = InitializeScriptRuntime({GetTestSearchFolder()}, AppendPathName(GetTestSearchFolder(), "etc"),
                                                     (int)argv.size(), argv.data());
        // A failed start returns here, so no internal calls are registered with a runtime that is
        // not running.
        ASSERT_TRUE(started);
        RegisterMonoStartupTestInternalCalls();
    }

    void TearDown() override
    {
        delete s_StartupCapture;
        s_StartupCapture = nullptr;
        CleanupScriptRuntime();
        EXPECT_FALSE(IsScriptRuntimeInitialized());
        EXPECT_EQ(GetManagedObjectHost(), nullptr);
        EXPECT_TRUE(GetScriptRuntimeSearchPaths().empty());
        // Every crash signal has the handler it had before the start again.
        for (int i = 0; i < 5; ++i)
        {
            struct sigaction now;
            sigaction(kCrashSignals[i], nullptr, &now);
            EXPECT_TRUE(SameAction(now, s_ActionsBeforeStart[i]))
                << "signal " << kCrashSignals[i] << ": " << (void*)now.sa_sigaction << " flags " << std::hex
                << now.sa_flags << ", before " << (void*)s_ActionsBeforeStart[i].sa_sigaction << " flags "
                << s_ActionsBeforeStart[i].sa_flags;
        }
        // The root goes last because the runtime was started with a search folder inside it.
        delete s_DataRoot;
        s_DataRoot = nullptr;
    }
};

// The initializer registers the environment before main runs. Googletest owns the object from then
// on, so it must not be deleted here.
testing::Environment* const s_MonoStartupEnvironment = testing::AddGlobalTestEnvironment(new MonoStartupEnvironment);

std::string ReadBytes(const std::string& path)
{
    std::string bytes;
    ReadStringFromFile(bytes, path);
    return bytes;
}
} // namespace

// --- Program state ---

const LogCapture& GetStartupCapture()
{
    return *s_StartupCapture;
}

std::string GetTestDataRoot()
{
    return s_DataRoot->Path();
}

std::string GetTestSearchFolder()
{
    return AppendPathName(GetTestDataRoot(), "Managed");
}

const std::vector<std::string>& GetTestMainArguments()
{
    return s_MainArguments;
}

std::string GetBuiltAssemblyPath(const std::string& name)
{
    if (name == "KavraEngine.dll")
        return KAVRA_TEST_ENGINE_ASSEMBLY;
    return AppendPathName(KAVRA_TEST_ASSEMBLY_FOLDER, name);
}

// Each failure comes back as a marker text instead of a null, so a comparison in a test shows
// which step went wrong. The method must return a string, as its result is cast unchecked.
std::string CallStaticString(MonoClass* klass, const char* method, void** arguments)
{
    if (klass == nullptr)
        return "<no class>";
    // A count of -1 matches any number of parameters, so overloads are not told apart.
    MonoMethod* found = mono_class_get_method_from_name(klass, method, -1);
    if (found == nullptr)
        return "<no method>";
    MonoObject* exception = nullptr;
    MonoObject* result = mono_runtime_invoke(found, nullptr, arguments, &exception);
    if (exception != nullptr)
        return "<exception>";
    return ScriptingStringToUTF8(reinterpret_cast<MonoString*>(result));
}

// --- Data folders ---

namespace
{
// The stored form of either version, written with a type tree of its own.
struct StoredMonoManagerRecord
{
    int version;
    std::set<MonoScriptReference> scripts;
    std::vector<std::string> assemblyNames;
    std::set<std::string> customDlls;

    // Writer and type tree builder share this one field list, which keeps the described layout and
    // the written bytes in step. Only version 1 has m_CustomDlls.
    template<class TransferFunction>
    void Fields(TransferFunction& transfer)
    {
        transfer.SetVersion(version);
        transfer.Transfer(scripts, "m_Scripts");
        transfer.Transfer(assemblyNames, "m_AssemblyNames");
        if (version == 1)
            transfer.Transfer(customDlls, "m_CustomDlls");
    }
    void TransferEntry(DirectWriter& transfer) { Fields(transfer); }
    void TransferEntry(TypeTreeBuilder& transfer)
    {
        transfer.BeginTransfer("Base", "MonoManager", this, 0);
        Fields(transfer);
        transfer.EndTransfer();
    }
};
} // namespace

TestDataFolder::TestDataFolder()
{
    CreateAssetFileManager();
    CreateDirectory(Path("Managed"));
    m_PreviousDirectory = GetCurrentDirectory();
    SetCurrentDirectory(m_Folder.Path());
    // WriteAndLoadManager overwrites these slots; the destructor puts the saved ones back.
    memcpy(m_SavedSlotIDs, GetManagerContext().m_ManagerClassIDs, sizeof(int32_t) * ManagerContext::kManagerCount);
}

TestDataFolder::~TestDataFolder()
{
    // The manager goes while the asset file manager still exists. The working directory is changed
    // back last, so the process does not stay inside the test's folder.
    DestroyManager();
    memcpy(GetManagerContext().m_ManagerClassIDs, m_SavedSlotIDs, sizeof(int32_t) * ManagerContext::kManagerCount);
    CleanupAssetFileManager();
    SetCurrentDirectory(m_PreviousDirectory);
}

void TestDataFolder::AddAssembly(const std::string& builtName, const std::string& name)
{
    const std::string source = GetBuiltAssemblyPath(builtName);
    AddFile(AppendPathName("Managed", name), ReadBytes(source));
    // Debug symbols follow the assembly under its new name: A.dll stored as B.dll brings A.dll.mdb
    // along as B.dll.mdb.
    if (IsFileCreated(source + ".mdb"))
        AddFile(AppendPathName("Managed", name + ".mdb"), ReadBytes(source + ".mdb"));
}

void TestDataFolder::AddTruncatedAssembly(const std::string& builtName, const std::string& name, size_t byteCount)
{
    std::string bytes = ReadBytes(GetBuiltAssemblyPath(builtName));
    // The count must be below the real size, otherwise nothing is written.
    ASSERT_GT(bytes.size(), byteCount);
    bytes.resize(byteCount);
    AddFile(AppendPathName("Managed", name), bytes);
}

void TestDataFolder::AddFile(const std::string& relative, const std::string& content)
{
    CreateDirectoryRecursive(DeleteLastPathNameComponent(Path(relative)));
    // A failed assertion leaves only this function; the calling test goes on with the failure
    // recorded.
    ASSERT_TRUE(WriteBytesToFile(content.data(), (int64_t)content.size(), Path(relative)));
}

MonoManager* TestDataFolder::WriteAndLoadManager(const StoredMonoManager& stored,
                                                 const std::vector<StoredScript>& storedScripts)
{
    // Allows repeated calls on one folder, but a manager pointer returned earlier is invalid from
    // here on.
    DestroyManager();
    SerializedFileWriter writer;
    // Script assets first, so the manager's references to them are mapped.
    std::vector<Object*> written;
    for (size_t i = 0; i < storedScripts.size(); ++i)
    {
        MonoScript* script = NewObject<MonoScript>();
        script->SetName(storedScripts[i].className.c_str());
        script->Init("", storedScripts[i].className, storedScripts[i].nameSpace, storedScripts[i].assemblyName, false);
        script->SetExecutionOrder(storedScripts[i].executionOrder);
        // Path ID 1 is the manager's, so scripts start at 2: storedScripts[0] gets 2,
        // storedScripts[1] gets 3.
        writer.AddObject((int32_t)i + 2, ClassID_MonoScript, *script);
        writer.MapReference(script->GetInstanceID(), 0, (int32_t)i + 2);
        written.push_back(script);
    }
    std::set<MonoScriptReference> scripts;
    for (int32_t pathID : stored.scripts)
    {
        // Turns a path ID back into an index. With two scripts, 3 gives index 1, while 5 gives 3,
        // which is out of range and becomes instance ID 0. Path ID 1 wraps to a huge index and
        // ends as 0 too, so a test can store a reference to no script.
        const size_t index = (size_t)(pathID - 2);
        scripts.insert(MonoScriptReference(index < written.size() ? written[index]->GetInstanceID() : 0));
    }

    bool added = false;
    if (stored.version == 2)
    {
        // The engine's own class writes its current form.
        MonoManager* writing = NewObject<MonoManager>();
        writing->SetAssemblyNames(stored.assemblyNames);
        writing->GetScripts() = ScriptRuntimeManager::ScriptSet(scripts.begin(), scripts.end());
        added = writer.AddObject(1, ClassID_MonoManager, *writing);
        DeleteObjectInternal(writing);
    }
    else
    {
        // Any version but 2 is written through the record. The set drops duplicate custom DLL
        // names; for version 2 that list is ignored.
        StoredMonoManagerRecord record{stored.version, scripts, stored.assemblyNames,
                                       std::set<std::string>(stored.customDlls.begin(), stored.customDlls.end())};
        added = writer.AddObject(1, ClassID_MonoManager, record);
    }
    // The scripts had to live until the manager's references were written. They go before the
    // load, so the scripts loaded are the file's, not these.
    for (Object* script : written)
        DeleteObjectInternal(script);
    // EXPECT is used because ASSERT needs a function returning void.
    EXPECT_TRUE(added);
    EXPECT_TRUE(writer.WriteToFile(Path("mainData")));

    // Only the script runtime manager's slot is in use.
    for (int32_t& id : GetManagerContext().m_ManagerClassIDs)
        id = -1;
    GetManagerContext().m_ManagerClassIDs[ManagerContext::kMonoManager] = ClassID_MonoManager;
    const std::string errors = PlayerLoadGlobalManagers(Path("mainData"));
    EXPECT_EQ(errors, "");
    manager = GetMonoManagerPtr();
    return manager;
}

void TestDataFolder::DestroyManager()
{
    // Script assets read from the file go with the manager.
    dynamic_array<Object*> scripts(kMemTempAlloc);
    Object::FindObjectsOfType(ClassID_MonoScript, &scripts, false);
    for (Object* script : scripts)
    {
        // Scripts that a test made only in memory are not persistent and stay.
        if (script->IsPersistent())
            DeleteObjectInternal(script);
    }
    if (manager != nullptr)
        DeleteObjectInternal(manager);
    // Cleared so that a second call, such as the destructor's, does not delete the manager twice.
    manager = nullptr;
}
