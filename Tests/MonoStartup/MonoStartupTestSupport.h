#pragma once
// The environment of the script runtime start-up tests: the engine's classes (with a producible
// stand-in for the box collider, whose layer comes later), the real InitializeScriptRuntime once for
// the whole program (it installs the engine's script host), and CleanupScriptRuntime at its end. Each test that needs a script
// runtime manager writes a data folder (Managed/ with assemblies, mainData holding the manager) and
// loads the manager from it as the player does; the manager of the previous test is gone by then.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include <mono/metadata/object.h>

#include "Runtime/Mono/MonoBehaviour.h"
#include "Runtime/Mono/MonoManager.h"
#include "Runtime/Mono/MonoScript.h"
#include "Runtime/Objects/Component.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Objects/NamedObject.h"
#include "Runtime/Objects/ObjectDefines.h"
#include "Support/LogCapture.h"
#include "Support/TempFiles.h"
#include "Support/TestGameObjects.h"

// --- Stand-ins on engine class IDs, producible here ---

class TestBoxCollider : public Component
{
public:
    TestBoxCollider(MemoryLabel label, ObjectCreationMode mode) : Component(label, mode) {}
    static int32_t GetClassIDStatic() { return ClassID_BoxCollider; }
    static Object* Factory(MemoryLabel label, ObjectCreationMode mode)
    {
        return ObjectFactory<TestBoxCollider, false>::Produce(label, mode);
    }
    int32_t GetClassIDVirtual() const override { return ClassID_BoxCollider; }
};

// --- The program's runtime ---

// The start-up's log and console lines.
const LogCapture& GetStartupCapture();
// The search folder the runtime was started with (the program's data root + "/Managed").
std::string GetTestSearchFolder();
// The data root: the folder that holds the search folder.
std::string GetTestDataRoot();
// The arguments the runtime was started with.
const std::vector<std::string>& GetTestMainArguments();

// A built assembly of the tests ("GameScripts.dll", "SecondScripts.dll") or the engine assembly.
std::string GetBuiltAssemblyPath(const std::string& name);

// The static method's result as engine text (a string result), or the exception's message.
std::string CallStaticString(MonoClass* klass, const char* method, void** arguments = nullptr);

// --- Data folders ---

// A script asset stored in mainData; by default a class of the game assembly's "Game" namespace.
struct StoredScript
{
    StoredScript(const char* name) : className(name) {}
    StoredScript(const std::string& name) : className(name) {}
    StoredScript(const std::string& name, const std::string& space, const std::string& assembly, int32_t order = 0)
        : className(name), nameSpace(space), assemblyName(assembly), executionOrder(order)
    {
    }
    std::string className;
    std::string nameSpace = "Game";
    std::string assemblyName = "GameScripts.dll";
    int32_t executionOrder = 0;
};

// The manager as it is stored in version 1 (with m_CustomDlls) or 2.
struct StoredMonoManager
{
    int version = 2;
    std::vector<int32_t> scripts;
    std::vector<std::string> assemblyNames;
    std::vector<std::string> customDlls;
};

// A data folder of one test: the engine's current directory while it lives, an asset file manager,
// "Managed/" with the assemblies the test puts there, and "mainData".
class TestDataFolder
{
public:
    TestDataFolder();
    ~TestDataFolder();
    TestDataFolder(const TestDataFolder&) = delete;
    TestDataFolder& operator=(const TestDataFolder&) = delete;

    std::string Path(const std::string& relative) const { return m_Folder.Path(relative); }
    // Copies a built assembly (and its debug symbols) into Managed/ under a name of its own.
    void AddAssembly(const std::string& builtName, const std::string& name);
    // Only the first byteCount bytes of the built assembly, under that name.
    void AddTruncatedAssembly(const std::string& builtName, const std::string& name, size_t byteCount);
    void AddFile(const std::string& relative, const std::string& content);

    // Writes mainData with the manager (and the script assets, stored at path IDs 2, 3, ...), then
    // loads the global managers from it with only the script runtime slot in use. The manager's
    // post-load step runs the reload. Null when loading failed.
    MonoManager* WriteAndLoadManager(const StoredMonoManager& stored, const std::vector<StoredScript>& scripts = {});
    // Deletes the loaded manager (and the script assets read from the file).
    void DestroyManager();

    MonoManager* manager = nullptr;

private:
    TempFolder m_Folder;
    std::string m_PreviousDirectory;
    int32_t m_SavedSlotIDs[32];
};
