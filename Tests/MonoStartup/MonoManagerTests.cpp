// The script runtime manager read from data files: its stored forms, the assembly reload with its
// console lines and errors, and the lookups across the loaded assemblies.
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>

#include <mono/metadata/appdomain.h>
#include <mono/metadata/assembly.h>
#include <mono/metadata/threads.h>

#include "MonoStartupTestSupport.h"
#include "Runtime/Foundation/FileSystem.h"
#include "Runtime/Foundation/PathNameUtility.h"
#include "Runtime/Mono/ManagedWrapper.h"
#include "Runtime/Mono/MonoKavraExtensions.h"
#include "Runtime/Mono/MonoRuntime.h"
#include "Runtime/Mono/ScriptClassLookup.h"
#include "Runtime/Mono/ScriptRuntimeAccess.h"
#include "Runtime/Mono/ScriptingHost.h"
#include "Runtime/Objects/ManagerContext.h"

namespace
{
// Writes data folders with a stored manager, scripts and assemblies, loads the manager from them
// and checks the names, images, classes and log lines that result. Loading already runs one
// reload, so a test fills its folder and opens its LogCapture first, and calls WriteAndLoadManager
// after that. Tests that need the reload's result code call ReloadAssembly a second time, because
// the load does not hand it back. The script runtime itself starts once per process and is shared
// by the tests. This helper wants a whole console line, including its line break.
bool HasConsoleLine(const LogCapture& log, const std::string& text)
{
    for (const ConsoleLine& line : log.ConsoleLines())
        if (line.text == text)
            return true;
    return false;
}

// For lines whose text varies, such as the completion line with its time at the end. A line counts
// once, however often the part occurs in it.
int CountConsoleLinesContaining(const LogCapture& log, const std::string& part)
{
    int count = 0;
    for (const ConsoleLine& line : log.ConsoleLines())
        count += line.text.find(part) != std::string::npos ? 1 : 0;
    return count;
}

// The usual folder: the engine assembly and the two game assemblies.
void AddGameAssemblies(TestDataFolder& data)
{
    // The first name is the built assembly, the second the file it becomes under the folder's
    // Managed directory. Being there does not load it: only names in the stored manager's list are
    // tried, which is why SecondScripts.dll can lie here unused in several tests.
    data.AddAssembly("KavraEngine.dll", "KavraEngine.dll");
    data.AddAssembly("GameScripts.dll", "GameScripts.dll");
    data.AddAssembly("SecondScripts.dll", "SecondScripts.dll");
}
} // namespace

TEST(ScriptRuntimeStart, StartsTheRootDomainOnTheMainThreadWithTheHostInstalled)
{
    // The runtime was started before this test ran, so its console lines come from the capture
    // taken then and not from a new one.
    const LogCapture& log = GetStartupCapture();
    EXPECT_TRUE(HasConsoleLine(log, "Mono path[0] = '" + GetTestSearchFolder() + "'\n"));
    EXPECT_TRUE(HasConsoleLine(log, "Mono config path = '" + GetTestSearchFolder() + "/etc'\n"));
    EXPECT_TRUE(IsScriptRuntimeInitialized());
    EXPECT_EQ(GetScriptRuntimeSearchPaths(), std::vector<std::string>{GetTestSearchFolder()});

    MonoDomain* domain = mono_get_root_domain();
    ASSERT_NE(domain, nullptr);
    EXPECT_EQ(GetScriptRootDomain(), domain);
    EXPECT_STREQ(mono_domain_get_friendly_name(domain), "Kavra Root Domain");
    // The 4.x class libraries: corlib 4.0.0.0.
    MonoAssemblyName* corlibName = mono_assembly_get_name(mono_image_get_assembly(mono_get_corlib()));
    // Only the major number is returned. The null pointers say that the minor, build and revision
    // parts are not wanted.
    EXPECT_EQ(mono_assembly_name_get_version(corlibName, nullptr, nullptr, nullptr), 4);
    EXPECT_NE(mono_thread_current(), nullptr);
    EXPECT_STREQ(mono_kavra_get_embeddinghostname(), "Kavra");
    // The casts check which implementation is installed behind the two interfaces. They give null,
    // and so fail, both for another host and for none.
    EXPECT_NE(dynamic_cast<ScriptingHost*>(GetManagedObjectHost()), nullptr);
    EXPECT_NE(dynamic_cast<ScriptingHost*>(GetScriptingCallHost()), nullptr);
    // A second start is refused: the runtime starts once per process.
    LogCapture again(LogCapture::kQuietConsole);
    EXPECT_FALSE(InitializeScriptRuntime({GetTestSearchFolder()}, "", 0, nullptr));
    EXPECT_EQ(again.Count("already running"), 1);
}

TEST(ScriptRuntimeStart, ScriptsSeeTheCommandLineAsText)
{
    TestDataFolder data;
    AddGameAssemblies(data);
    LogCapture log(LogCapture::kQuietConsole);
    // The stored manager's fields are, in order, the stored form (2 is the current one, 1 the
    // old), the path IDs of its scripts, the assembly names and the old form's custom names. A
    // name's position is its slot: 0 is the engine assembly and 1 is never loaded, here left
    // empty.
    MonoManager* manager = data.WriteAndLoadManager({2, {}, {"KavraEngine.dll", "", "GameScripts.dll"}, {}});
    ASSERT_NE(manager, nullptr);
    // The byte that is not UTF-8 reached the runtime as '?'.
    EXPECT_EQ(CallStaticString(manager->FindClass("Game", "Probe"), "CommandLine"), "TestMonoManager|--level=?2");
}

TEST(MonoManagerData, StoredFormsGiveTheAssemblyNames)
{
    struct Case
    {
        const char* what;
        StoredMonoManager stored;
        std::vector<std::string> expected;
    };
    // In the second case A.dll and B.dll give way to KavraEngine.dll and an empty name, Game.dll
    // is already listed and not added again, and Extra.dll goes to the end. In the third, Only.dll
    // stays, and the missing custom names follow in sorted order, Alpha.dll before Zeta.dll,
    // whatever order they were written in.
    const Case cases[] = {
        {"current form", {2, {}, {"KavraEngine.dll", "", "GameScripts.dll"}, {}},
         {"KavraEngine.dll", "", "GameScripts.dll"}},
        {"old form: the first two names replaced, new custom names appended in set order",
         {1, {}, {"A.dll", "B.dll", "Game.dll"}, {"Game.dll", "Extra.dll"}},
         {"KavraEngine.dll", "", "Game.dll", "Extra.dll"}},
        {"old form with one name: kept, custom names still merged",
         {1, {}, {"Only.dll"}, {"Zeta.dll", "Only.dll", "Alpha.dll"}},
         {"Only.dll", "Alpha.dll", "Zeta.dll"}},
        {"old form, names compared case-sensitively", {1, {}, {"A.dll", "B.dll", "game.dll"}, {"Game.dll"}},
         {"KavraEngine.dll", "", "game.dll", "Game.dll"}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        // No assembly is put into the folder: the names must come out as stored whether or not the
        // files exist. The capture takes the lines that the load writes about them.
        TestDataFolder data;
        LogCapture log(LogCapture::kQuietConsole);
        MonoManager* manager = data.WriteAndLoadManager(c.stored);
        ASSERT_NE(manager, nullptr);
        EXPECT_EQ(manager->GetAssemblyNames(), c.expected);
        EXPECT_TRUE(manager->IsPersistent());
        // Loading also enters the manager in the context, so code that asks there gets this one.
        EXPECT_EQ(GetManagerFromContext(ManagerContext::kMonoManager), manager);
    }
}

TEST(MonoManagerReload, LoadsPresentAssembliesAndReportsTheBrokenOne)
{
    TestDataFolder data;
    AddGameAssemblies(data);
    // Editor.dll is a sound assembly under another name, so only its place in slot 1 can keep it
    // from being loaded.
    data.AddAssembly("SecondScripts.dll", "Editor.dll");
    // The shortened copy does exist on disk. So its load is tried and fails, unlike that of
    // Missing.dll, which is never reached.
    data.AddTruncatedAssembly("GameScripts.dll", "Broken.dll", 300);
    const std::vector<std::string> names = {"KavraEngine.dll", "Editor.dll", "GameScripts.dll",
                                            "Missing.dll",     "Broken.dll", "SecondScripts.dll"};
    LogCapture log(LogCapture::kQuietConsole);
    MonoManager* manager = data.WriteAndLoadManager({2, {}, names, {}});
    ASSERT_NE(manager, nullptr);

    // The mask tells which files are there, not which will load: bit 4 is set for Broken.dll
    // although its image stays null below. Bit 3 is off for the absent file and bit 1 for the
    // editor slot.
    EXPECT_EQ(manager->GetAvailableAssemblyMask(), (AssemblyMask{true, false, true, false, true, true}));
    // One image slot per name, failed and skipped ones included, so an index means the same in the
    // names, the mask and the images.
    ASSERT_EQ(manager->GetAssemblyImageCount(), names.size());
    EXPECT_NE(manager->GetAssemblyImage(0), nullptr);
    EXPECT_EQ(manager->GetAssemblyImage(1), nullptr);
    EXPECT_NE(manager->GetAssemblyImage(2), nullptr);
    EXPECT_EQ(manager->GetAssemblyImage(3), nullptr);
    EXPECT_EQ(manager->GetAssemblyImage(4), nullptr);
    EXPECT_NE(manager->GetAssemblyImage(5), nullptr);
    EXPECT_EQ(GetEngineAssemblyImage(), manager->GetAssemblyImage(0));

    EXPECT_TRUE(HasConsoleLine(log, "Begin MonoManager ReloadAssembly\n"));
    // These lines carry the path inside the test's folder as data.Path gives it, while the failure
    // lines name the file relative to the data folder, as in Managed/Broken.dll.
    EXPECT_TRUE(HasConsoleLine(log, "Loading " + data.Path("Managed/KavraEngine.dll") + " into Kavra Child Domain\n"));
    EXPECT_TRUE(HasConsoleLine(log, "Loading " + data.Path("Managed/SecondScripts.dll") + " into Kavra Child Domain\n"));
    EXPECT_TRUE(HasConsoleLine(log, "Failed loading assembly Managed/Broken.dll\n"));
    // A broken script assembly does not stop the reload: slot 5, after it, is still loaded and the
    // completion line still appears.
    EXPECT_EQ(CountConsoleLinesContaining(log, "- Completed reload, in "), 1);
    // The absent file and the editor assembly are never tried.
    EXPECT_FALSE(log.Contains("Missing.dll"));
    EXPECT_FALSE(log.Contains("Editor.dll"));

    // Asserted and not just expected, because the loop below checks only the entry with this text
    // and would pass without looking at anything if there were none.
    ASSERT_EQ(log.Count("Loading script assembly \"Managed/Broken.dll\" failed!"), 1);
    for (const LogEntry& entry : log.Entries())
    {
        if (entry.text != "Loading script assembly \"Managed/Broken.dll\" failed!")
            continue;
        EXPECT_EQ(entry.identifier, manager->GetInstanceID());
        EXPECT_EQ(entry.mode, 0x44);
        EXPECT_EQ(entry.file, "Runtime/Mono/MonoManager");
        EXPECT_EQ(entry.Type(), LogType::Error);
    }
    EXPECT_EQ(log.Count("Reload Assembly may not be called multiple times in the player"), 0);

    // A second reload is reported and still works, with the same result.
    log.Clear();
    // The mask still has bit 4 set, so Broken.dll is tried and fails again, and the result names a
    // script assembly as the cause.
    EXPECT_EQ(manager->ReloadAssembly(manager->GetAvailableAssemblyMask()), MonoManager::kScriptAssemblyFailed);
    EXPECT_EQ(log.Count("Reload Assembly may not be called multiple times in the player"), 1);
    EXPECT_EQ(log.Count("Loading script assembly \"Managed/Broken.dll\" failed!"), 1);
    // OnlySecond comes from the assembly in slot 5, behind the broken one, so lookups go on past
    // an empty slot.
    EXPECT_NE(manager->FindClass("Game", "OnlySecond"), nullptr);
    EXPECT_NE(manager->GetScriptingClassForClassID(ClassID_Object), nullptr);

    // All present: success.
    EXPECT_EQ(manager->ReloadAssembly(AssemblyMask{true, false, true, false, false, true}),
              MonoManager::kReloadSucceeded);
    // Bit 4 was off in the mask just passed, so Broken.dll was not tried and did not count as a
    // failure, although the file is still there. The mask given to the reload decides, not the
    // disk.
    EXPECT_EQ(manager->GetAssemblyImage(4), nullptr);
}

TEST(MonoManagerReload, CorruptEngineAssemblyEmptiesEverything)
{
    TestDataFolder data;
    data.AddTruncatedAssembly("KavraEngine.dll", "KavraEngine.dll", 1000);
    data.AddAssembly("GameScripts.dll", "GameScripts.dll");
    LogCapture log(LogCapture::kQuietConsole);
    MonoManager* manager = data.WriteAndLoadManager({2, {}, {"KavraEngine.dll", "", "GameScripts.dll"}, {}});
    ASSERT_NE(manager, nullptr);
    EXPECT_TRUE(HasConsoleLine(log, "Failed loading assembly Managed/KavraEngine.dll\n"));
    EXPECT_EQ(log.Count("Loading script assembly \"Managed/KavraEngine.dll\" failed!"), 1);
    // The reload ends after the engine assembly: no completion line, the scripts are not tried.
    EXPECT_EQ(CountConsoleLinesContaining(log, "- Completed reload"), 0);
    // Looks for the middle of a loading line, where the path is followed by "into", so other
    // mentions of the file would not count.
    EXPECT_FALSE(log.Contains("GameScripts.dll into"));

    // Repeated to get the result code. A failed engine assembly has its own value, apart from the
    // one for a failed script assembly.
    EXPECT_EQ(manager->ReloadAssembly(manager->GetAvailableAssemblyMask()), MonoManager::kEngineAssemblyFailed);
    // The slots remain but all are empty, including slot 2, whose file is sound. Without the
    // engine assembly no script assembly is kept.
    for (size_t i = 0; i < manager->GetAssemblyImageCount(); ++i)
        EXPECT_EQ(manager->GetAssemblyImage((int32_t)i), nullptr);
    EXPECT_EQ(manager->GetClassIDTableSize(), 0u);
    EXPECT_EQ(manager->GetScriptingClassForClassID(ClassID_Object), nullptr);
    EXPECT_EQ(manager->CreateObjectForClassID(ClassID_Object), nullptr);
    EXPECT_EQ(CreateScriptingObjectForClassID(ClassID_Object), nullptr);
    const CommonScriptingClasses& common = manager->GetCommonClasses();
    // Compares the whole structure byte by byte with zero, which is how null pointers look in
    // memory. A class pointer added to the structure later is covered without touching this test.
    const char* bytes = reinterpret_cast<const char*>(&common);
    EXPECT_EQ(std::count(bytes, bytes + sizeof(common), 0), (long)sizeof(common)) << "every common class is null";
    EXPECT_EQ(manager->FindClass("Game", "Enemy"), nullptr);

    log.Clear();
    EXPECT_EQ(manager->GetEngineScriptClass("Transform"), nullptr);
    EXPECT_EQ(log.Count("Mono Class Transform couldn't be found! This might lead to random crashes later on!"), 1);
    // With the second argument true a missing class is not reported. The total therefore stays at
    // the one line from the call before.
    EXPECT_EQ(manager->GetEngineScriptClass("Transform", true), nullptr);
    EXPECT_EQ(log.Count(), 1);
}

TEST(MonoManagerReload, DuplicateAssembliesAreLoadedOnceAndTheGameGoesOn)
{
    TestDataFolder data;
    AddGameAssemblies(data);
    // The same assembly identity in another file.
    data.AddAssembly("GameScripts.dll", "GameScriptsCopy.dll");
    LogCapture log(LogCapture::kQuietConsole);
    MonoManager* manager = data.WriteAndLoadManager(
        {2, {}, {"KavraEngine.dll", "", "GameScripts.dll", "GameScripts.dll", "GameScriptsCopy.dll"}, {}});
    ASSERT_NE(manager, nullptr);
    // The load has already reported the duplicates once. Clearing the log lets the counts below
    // belong to the second reload alone.
    log.Clear();
    EXPECT_EQ(manager->ReloadAssembly(manager->GetAvailableAssemblyMask()), MonoManager::kReloadSucceeded);
    // The runtime hands back the assembly it already has: all three slots share one image.
    MonoImage* game = manager->GetAssemblyImage(2);
    ASSERT_NE(game, nullptr);
    EXPECT_EQ(manager->GetAssemblyImage(3), game);
    EXPECT_EQ(manager->GetAssemblyImage(4), game);
    // Slots 2, 3 and 4 share the image, and the search by image gives the first of them.
    EXPECT_EQ(manager->GetAssemblyIndexFromImage(game), 2);
    // Slot 3 repeats the name of slot 2, so the line names the same file on both sides. The copy
    // in slot 4 has a file name of its own, and its line shows that the runtime goes by the
    // assembly's identity and not by the file.
    EXPECT_EQ(log.Count("Managed/GameScripts.dll holds the assembly already loaded from Managed/GameScripts.dll"), 1);
    EXPECT_EQ(log.Count("Managed/GameScriptsCopy.dll holds the assembly already loaded from Managed/GameScripts.dll"),
              1);
    // A duplicate is only mentioned. It is no failure, which is why the reload above counts as
    // succeeded.
    EXPECT_EQ(log.Count("failed!"), 0);
    MonoClass* enemy = manager->FindClass("Game", "Enemy");
    ASSERT_NE(enemy, nullptr);
    EXPECT_EQ(mono_class_get_image(enemy), game);
}

TEST(MonoManagerReload, AvailableAssemblyMask)
{
    struct Case
    {
        std::vector<std::string> names;
        AssemblyMask expected;
    };
    // In the last case the six bits are: the engine assembly on, the empty slot 1 off,
    // GameScripts.dll on, Missing.dll off, Folder.dll off, and Sub/Nested.dll on, since a name may
    // lead into a subfolder.
    const Case cases[] = {
        {{}, {}},
        // Bit 0 without looking at the disk; bit 1 never.
        {{"Absent.dll"}, {true}},
        {{"KavraEngine.dll", "Editor.dll"}, {true, false}},
        {{"KavraEngine.dll", "", "GameScripts.dll", "Missing.dll", "Folder.dll", "Sub/Nested.dll"},
         {true, false, true, false, false, true}},
    };
    TestDataFolder data;
    AddGameAssemblies(data);
    data.AddAssembly("SecondScripts.dll", "Editor.dll");
    data.AddAssembly("SecondScripts.dll", "Sub/Nested.dll");
    // A directory with an assembly's name: something exists at the path, but it is not a file and
    // must not set the bit.
    ASSERT_TRUE(CreateDirectory(data.Path("Managed/Folder.dll")));
    LogCapture log(LogCapture::kQuietConsole);
    // Loaded once with an empty list. The loop then only swaps the names, and no reload is needed,
    // because the mask is worked out anew from the current names and the disk.
    MonoManager* manager = data.WriteAndLoadManager({2, {}, {}, {}});
    ASSERT_NE(manager, nullptr);
    for (const Case& c : cases)
    {
        manager->SetAssemblyNames(c.names);
        EXPECT_EQ(manager->GetAvailableAssemblyMask(), c.expected) << c.names.size() << " names";
    }
}

TEST(MonoManagerReload, EmptyNameListLoadsNothingAndSucceeds)
{
    // The folder stays without assemblies. A missing engine assembly counts as a failure only when
    // slot 0 names one, so an empty list still runs from the first console line to the completion
    // line.
    TestDataFolder data;
    LogCapture log(LogCapture::kQuietConsole);
    MonoManager* manager = data.WriteAndLoadManager({2, {}, {}, {}});
    ASSERT_NE(manager, nullptr);
    EXPECT_TRUE(HasConsoleLine(log, "Begin MonoManager ReloadAssembly\n"));
    EXPECT_EQ(CountConsoleLinesContaining(log, "- Completed reload, in "), 1);
    EXPECT_EQ(CountConsoleLinesContaining(log, "Loading "), 0);
    EXPECT_EQ(manager->GetAssemblyImageCount(), 0u);
    EXPECT_EQ(manager->ReloadAssembly(AssemblyMask()), MonoManager::kReloadSucceeded);
}

TEST(MonoManagerLookup, ClassesAreFoundCorlibFirstThenBySlot)
{
    TestDataFolder data;
    AddGameAssemblies(data);
    LogCapture log(LogCapture::kQuietConsole);
    MonoManager* manager =
        data.WriteAndLoadManager({2, {}, {"KavraEngine.dll", "", "GameScripts.dll", "SecondScripts.dll"}, {}});
    ASSERT_NE(manager, nullptr);
    // The three images serve as identities below: comparing a class's image with them tells which
    // assembly it was found in.
    MonoImage* engine = manager->GetAssemblyImage(0);
    MonoImage* game = manager->GetAssemblyImage(2);
    MonoImage* second = manager->GetAssemblyImage(3);

    // GameScripts defines a class of corlib's namespace and name: corlib's is found.
    MonoClass* arrayList = manager->FindClass("System.Collections", "ArrayList");
    ASSERT_NE(arrayList, nullptr);
    EXPECT_EQ(mono_class_get_image(arrayList), mono_get_corlib());
    EXPECT_EQ(mono_class_get_image(manager->FindClass("KavraEngine", "Object")), engine);
    // Both script assemblies define Game.Dup. Slot 2 is searched before slot 3, so the method
    // answers from GameScripts.
    EXPECT_EQ(CallStaticString(manager->FindClass("Game", "Dup"), "Origin"), "GameScripts");
    EXPECT_EQ(manager->FindClass("Game", "Nowhere"), nullptr);

    struct AssemblyCase
    {
        const char* assemblyName;
        MonoImage* image; // null: no class
    };
    // A name from the list limits the search to that slot, so KavraEngine.dll gives nothing
    // although other slots have the class. A name not in the list is matched against the loaded
    // assemblies, with or without a version behind it.
    const AssemblyCase byAssembly[] = {
        {"SecondScripts.dll", second}, // listed: that slot
        {"GameScripts.dll", game},
        {"GameScripts", game}, // not listed: a loaded assembly of that name
        {"SecondScripts, Version=0.0.0.0", second},
        {"Unknown", nullptr},
        {"", nullptr},
        {"KavraEngine.dll", nullptr}, // listed, but it has no Game.Dup
    };
    for (const AssemblyCase& c : byAssembly)
    {
        // The class name comes before the namespace here, the other way round from FindClass. Both
        // are strings, so the compiler does not notice a swap.
        MonoClass* dup = manager->FindClassInAssembly("Dup", "Game", c.assemblyName);
        EXPECT_EQ(dup != nullptr ? mono_class_get_image(dup) : nullptr, c.image) << c.assemblyName;
    }

    EXPECT_EQ(manager->GetAssemblyIndexFromImage(second), 3);
    // FindClass searches corlib too, but corlib has no slot in the manager's list, so its index is
    // -1, the same as for null.
    EXPECT_EQ(manager->GetAssemblyIndexFromImage(mono_get_corlib()), -1);
    EXPECT_EQ(manager->GetAssemblyIndexFromImage(nullptr), -1);

    EXPECT_NE(manager->FindMethod("Game", "Dup", "Origin"), nullptr);
    EXPECT_EQ(manager->FindMethod("Game", "Dup", "Missing"), nullptr);
    EXPECT_EQ(manager->FindMethod("Game", "Missing", "Origin"), nullptr);
    // KavraEngine first, then KavraEditor.
    EXPECT_NE(FindMethodInEngineNamespaces("StackTraceUtility", "ExtractStackTrace"), nullptr);
    // The probe is not found in the first namespace, and the namespace checked below shows that
    // the second one was really used.
    MonoMethod* editor = FindMethodInEngineNamespaces("EditorProbe", "Run");
    ASSERT_NE(editor, nullptr);
    EXPECT_STREQ(mono_class_get_namespace(mono_method_get_class(editor)), "KavraEditor");
    EXPECT_EQ(FindMethodInEngineNamespaces("EditorProbe", "Walk"), nullptr);
    // The class and the method exist, but in the Game namespace, which this search leaves out.
    EXPECT_EQ(FindMethodInEngineNamespaces("Dup", "Origin"), nullptr);

    EXPECT_EQ(manager->GetEngineScriptClass("Object"), manager->FindClass("KavraEngine", "Object"));
    // Engine-assembly only: a class of a script assembly in the engine namespace is not found there.
    log.Clear();
    EXPECT_EQ(manager->GetEngineScriptClass("GlobalGameManager", true), nullptr);
    EXPECT_EQ(log.Count(), 0);
}

TEST(MonoManagerScripts, SearchesDropScriptsThatAreGone)
{
    TestDataFolder data;
    AddGameAssemblies(data);
    LogCapture log(LogCapture::kQuietConsole);
    // Two stored scripts (path IDs 2 and 3) and a reference to nothing.
    MonoManager* manager = data.WriteAndLoadManager(
        {2, {2, 3, 0}, {"KavraEngine.dll", "", "GameScripts.dll"}, {}}, {"Enemy", "Boss"});
    ASSERT_NE(manager, nullptr);
    // The load keeps all three references as stored, the one to nothing included. Cleaning up is
    // left to the searches.
    ASSERT_EQ(manager->GetScripts().size(), 3u);

    MonoScript* runtime = NewObject<MonoScript>();
    runtime->Init("", "Bystander", "Game", "GameScripts.dll", false);
    manager->AddScript(runtime);
    manager->AddScript(nullptr);
    // Read before the script is deleted. The manager's list refers to scripts by instance ID, so
    // the entry stays behind after the deletion until a search drops it.
    const int32_t runtimeID = runtime->GetInstanceID();
    DeleteObjectInternal(runtime);

    // Stored scripts load as the search reaches them; the null entry and the destroyed one go.
    MonoScript* boss = manager->FindScriptByName("Boss");
    ASSERT_NE(boss, nullptr);
    EXPECT_TRUE(boss->IsPersistent());
    // Script names are compared with case, so "boss" does not find Boss.
    EXPECT_EQ(manager->FindScriptByName("boss"), nullptr);
    EXPECT_EQ(manager->FindScriptByName("Bystander"), nullptr);
    std::vector<int32_t> left;
    for (const MonoScriptReference& entry : manager->GetScripts())
        left.push_back(entry.instanceID);
    // Of the three stored references and the script added by hand, only Enemy and Boss remain. A
    // search thus changes the list, and code that walks over the entries must not call one on the
    // way.
    EXPECT_EQ(left.size(), 2u);
    EXPECT_EQ(std::count(left.begin(), left.end(), runtimeID), 0);
    EXPECT_EQ(std::count(left.begin(), left.end(), 0), 0);

    MonoScript* enemy = manager->FindScriptByName("Enemy");
    ASSERT_NE(enemy, nullptr);
    // Read from the file, the scripts resolved their classes as they were loaded.
    EXPECT_EQ(enemy->GetClass(), manager->FindClass("Game", "Enemy"));
    EXPECT_EQ(manager->FindScriptForClass(manager->FindClass("Game", "Boss")), boss);
    EXPECT_EQ(manager->FindScriptForClass(manager->FindClass("Game", "Bystander")), nullptr);
    EXPECT_EQ(manager->FindScriptByClassName("Enemy", "Game", "GameScripts.dll"), enemy);
    // Class name, namespace and assembly must all fit. This line changes only the assembly and the
    // next only the namespace, and either is enough to find nothing.
    EXPECT_EQ(manager->FindScriptByClassName("Enemy", "Game", "SecondScripts.dll"), nullptr);
    EXPECT_EQ(manager->FindScriptByClassName("Enemy", "", "GameScripts.dll"), nullptr);
}

TEST(MonoManagerReload, ObjectsThatSurviveAReloadAreReported)
{
    TestDataFolder data;
    AddGameAssemblies(data);
    LogCapture log(LogCapture::kQuietConsole);
    MonoManager* manager = data.WriteAndLoadManager({2, {}, {"KavraEngine.dll", "", "GameScripts.dll"}, {}});
    ASSERT_NE(manager, nullptr);
    EXPECT_EQ(log.Count("Object::FindAllDerivedObjects"), 0);

    MonoScript* script = NewObject<MonoScript>();
    MonoBehaviour* behaviour = NewObject<MonoBehaviour>();
    // A linked wrapper is unlinked by the reload (and learns that its object is gone).
    MonoObject* wrapper = GetOrCreateScriptingWrapper(script);
    ASSERT_NE(wrapper, nullptr);
    // The reload lets go of the script's own handle. This one belongs to the test and still leads
    // to the wrapper afterwards.
    const uint32_t kept = ScriptingGCHandleNew(wrapper);
    ASSERT_NE(script->GetManagedHandle(), 0u);
    // Makes sure the link was there before, so that the null pointer found after the reload can
    // only come from the reload.
    ASSERT_EQ(GetCachedPtrFromManagedWrapper(ScriptingGCHandleGetTarget(kept)), script);
    log.Clear();
    EXPECT_EQ(manager->ReloadAssembly(manager->GetAvailableAssemblyMask()), MonoManager::kReloadSucceeded);
    // Survivors are reported with one line per class, but the reload has still succeeded.
    EXPECT_EQ(log.Count("Object::FindAllDerivedObjects (ClassID(MonoBehaviour), NULL) != 0"), 1);
    EXPECT_EQ(log.Count("Object::FindAllDerivedObjects (ClassID(MonoScript), NULL) != 0"), 1);
    EXPECT_EQ(script->GetCachedScriptingObject(), nullptr);
    // More than the weak link of a wrapper, where the handle stays: here the handle itself is
    // given up and reads 0.
    EXPECT_EQ(script->GetManagedHandle(), 0u);
    EXPECT_EQ(GetCachedPtrFromManagedWrapper(ScriptingGCHandleGetTarget(kept)), nullptr);
    ScriptingGCHandleFree(kept);
    // Both objects were made by the test and belong to no stored file, so the test deletes them.
    DeleteObjectInternal(script);
    DeleteObjectInternal(behaviour);
}

TEST(MonoManagerReload, ManagedStackTracesCarryFileAndLine)
{
    TestDataFolder data;
    AddGameAssemblies(data);
    LogCapture log(LogCapture::kQuietConsole);
    MonoManager* manager = data.WriteAndLoadManager({2, {}, {"KavraEngine.dll", "", "GameScripts.dll"}, {}});
    ASSERT_NE(manager, nullptr);
    MonoMethod* fail = mono_class_get_method_from_name(manager->FindClass("Game", "Thrower"), "Fail", 0);
    ASSERT_NE(fail, nullptr);
    MonoObject* exception = nullptr;
    // The exception comes back through the last argument instead of crossing into C++, so an empty
    // pointer would mean that nothing was thrown.
    mono_runtime_invoke(fail, nullptr, nullptr, &exception);
    ASSERT_NE(exception, nullptr);

    // The debug symbols beside the assembly were read although the image came from memory.
    int line = 0;
    {
        // The expected line is looked up in the script source by its marker, so the source can be
        // edited without changing a number here.
        std::ifstream source(std::string(KAVRA_TEST_SCRIPT_SOURCE_FOLDER) + "/GameScripts.cs");
        std::string text;
        // Counts from 1, as line numbers in stack traces do. A line left at 0 means that the
        // source could not be opened or has no marker, and the assertion below stops the test
        // there.
        for (int number = 1; std::getline(source, text); ++number)
            if (text.find("THROW-MARKER") != std::string::npos)
                line = number;
    }
    ASSERT_GT(line, 0);
    ManagedExceptionInfo info;
    ExtractManagedExceptionInfo(exception, info);
    EXPECT_NE(info.stackTrace.find("GameScripts.cs:" + std::to_string(line)), std::string::npos) << info.stackTrace;
    EXPECT_EQ(info.line, line);
    EXPECT_NE(info.message.find("thrown for the trace"), std::string::npos);
}
