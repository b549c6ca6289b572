// Script assets read from data files, their message tables, and text assets.
#include <cstring>
#include <set>
#include <thread>

#include <mono/metadata/class.h>

#include "LifecycleTestSupport.h"
#include "Runtime/Mono/MonoScriptCache.h"
#include "Runtime/Mono/ScriptMethodCache.h"
#include "Runtime/Mono/ScriptThreadAttachment.h"
#include "Runtime/Mono/ScriptingUtility.h"
#include "Runtime/Mono/TextAsset.h"
#include "Runtime/Objects/MessageHandler.h"
#include "Runtime/Objects/ObjectSerializeDefines.h"
#include "Runtime/Serialization/AssetFileManager.h"
#include "Tools/SerializedFileWriter/SerializedFileWriter.h"

namespace
{
// --- Script assets ---

struct ScriptCase
{
    // The record written to mainData. It doubles as the expected result, because the load test
    // compares the script's getters with these same strings.
    StoredScript stored;
    // The script type expected once the stored names have been looked up.
    int32_t status;
};

// Row order matters: row i is stored at path ID i + 2, and the lookup test addresses rows 0, 1 and
// 8 by position. Append new rows at the end. The orders 50 and -7 show that execution orders
// survive storage with their sign; the other rows keep the default 0.
const ScriptCase kScriptCases[] = {
    {StoredScript("PlainStart", "Life", "LifecycleScripts.dll", 50), kScriptCacheIsMonoBehaviour},
    {StoredScript("Settings", "Life", "LifecycleScripts.dll", -7), kScriptCacheIsScriptableObject},
    {StoredScript("NotAScript", "Life", "LifecycleScripts.dll"), kScriptCacheNotDerived},
    {StoredScript("AbstractBehaviour", "Life", "LifecycleScripts.dll"), kScriptCacheIsAbstract},
    // Interfaces are abstract too: that test comes first.
    {StoredScript("IScored", "Game", "GameScripts.dll"), kScriptCacheIsAbstract},
    {StoredScript("GenericBehaviour`1", "Life", "LifecycleScripts.dll"), kScriptCacheIsGeneric},
    // Names that do not resolve: class, namespace, assembly.
    {StoredScript("Vanished", "Life", "LifecycleScripts.dll"), kScriptCacheClassNotFound},
    {StoredScript("PlainStart", "Elsewhere", "LifecycleScripts.dll"), kScriptCacheClassNotFound},
    {StoredScript("PlainStart", "Life", "Missing.dll"), kScriptCacheClassNotFound},
};

// Fixture whose mainData holds one script asset per row of kScriptCases, so that a row index is
// enough to find the loaded script again.
class StoredScripts : public LifecycleTest
{
protected:
    // Must keep the table's order and skip no row, since StoredID computes the path ID from the
    // row index alone.
    std::vector<StoredScript> ScriptsToStore() override
    {
        std::vector<StoredScript> scripts;
        for (const ScriptCase& c : kScriptCases)
            scripts.push_back(c.stored);
        return scripts;
    }
    // Gives null instead of failing when the manager did not load, the object is missing or it has
    // another class. The class ID is compared before the cast because static_cast checks nothing.
    // Callers assert on the result before they use it.
    MonoScript* Stored(size_t index)
    {
        const int32_t id = data.manager != nullptr ? StoredID(index) : 0;
        Object* object = Object::IDToPointer(id);
        return object != nullptr && object->GetClassID() == ClassID_MonoScript ? static_cast<MonoScript*>(object)
                                                                                : nullptr;
    }
    // WriteAndLoadManager stores the scripts from path ID 2 upwards, hence the offset: row 0 is
    // path ID 2, and row 8 (PlainStart in Missing.dll) is path ID 10.
    int32_t StoredID(size_t index)
    {
        return GetAssetFileManager().GetInstanceIDFromPathAndFileID(data.Path("mainData"), (int32_t)index + 2);
    }
};

// Every stored name must come back unchanged, even when it resolves to nothing; only the class and
// the status depend on the lookup.
TEST_F(StoredScripts, ResolveTheirNamesWhenLoaded)
{
    for (size_t i = 0; i < sizeof(kScriptCases) / sizeof(kScriptCases[0]); ++i)
    {
        const ScriptCase& c = kScriptCases[i];
        SCOPED_TRACE(c.stored.nameSpace + "." + c.stored.className + " in " + c.stored.assemblyName);
        MonoScript* script = Stored(i);
        // Fatal, because the checks below dereference the script.
        ASSERT_NE(script, nullptr);
        EXPECT_TRUE(script->IsPersistent());
        EXPECT_EQ(script->GetScriptClassName(), c.stored.className);
        EXPECT_EQ(script->GetDeclaredName(), c.stored.className);
        EXPECT_EQ(script->GetNameSpace(), c.stored.nameSpace);
        EXPECT_EQ(script->GetAssemblyName(), c.stored.assemblyName);
        EXPECT_EQ(script->GetExecutionOrder(), c.stored.executionOrder);
        EXPECT_EQ(script->GetPropertiesHash(), 0u);
        EXPECT_FALSE(script->IsEditorScript());
        // Namespace and class are joined with a dot, and a generic name keeps its arity suffix:
        // the sixth row gives "Life.GenericBehaviour`1".
        EXPECT_EQ(script->GetScriptFullClassName(), c.stored.nameSpace + "." + c.stored.className);
        EXPECT_EQ(script->GetScriptType(), c.status);
        // The engine's hooks answer from the script itself.
        EXPECT_EQ(ScriptTypeStatus(*script), c.status);
        EXPECT_EQ(GetMonoScriptClass(*script), script->GetClass());
        // Only a failed lookup leaves the class null. Abstract, generic and underived classes are
        // still held by the script, so a non-null class does not mean that the script is usable;
        // the status has to be read as well.
        if (c.status == kScriptCacheClassNotFound)
            EXPECT_EQ(script->GetClass(), nullptr);
        else
            EXPECT_EQ(script->GetClass(), Class(c.stored.nameSpace.c_str(), c.stored.className.c_str()));
    }
}

// Covers the searches by class and by name, then a script made at run time from its creation to
// its removal from the manager's set.
TEST_F(StoredScripts, LookupsFindTheStoredScripts)
{
    MonoScript* plain = Stored(0);
    ASSERT_NE(plain, nullptr);
    MonoClass* plainClass = Class("Life", "PlainStart");
    // The manager's method and the free function of the same name must agree on the script.
    EXPECT_EQ(manager->FindScriptForClass(plainClass), plain);
    EXPECT_EQ(FindScriptForClass(plainClass), plain);
    EXPECT_EQ(manager->FindScriptByClassName("PlainStart", "Life", "LifecycleScripts.dll"), plain);
    // The search by name compares the stored strings, not the resolved class, so it finds row 8
    // although its assembly does not exist. Rows 0, 7 and 8 share the class name and differ only
    // in namespace or assembly.
    EXPECT_EQ(manager->FindScriptByClassName("PlainStart", "Life", "Missing.dll"), Stored(8));
    // The comparison is case-sensitive: "life" is not "Life".
    EXPECT_EQ(manager->FindScriptByClassName("PlainStart", "life", "LifecycleScripts.dll"), nullptr);
    // Only the class name is given here. "Settings" occurs once in the table, so the answer is
    // unambiguous; "PlainStart" occurs three times.
    EXPECT_EQ(manager->FindScriptByName("Settings"), Stored(1));
    EXPECT_EQ(FindScriptByClassName("Settings"), Stored(1));
    EXPECT_TRUE(plain->MatchesClassName("PlainStart", "Life", "LifecycleScripts.dll"));
    // The assembly name has to match in full; a name that is one character short is rejected.
    EXPECT_FALSE(plain->MatchesClassName("PlainStart", "Life", "LifecycleScripts.dl"));

    // A class without a script gets one at run time: named from the class, in the set, resolved.
    MonoClass* coroutineClass = Class("Life", "CoroutineStart");
    // Shows that no script exists for this class yet, so the later hit can only be the one created
    // below.
    EXPECT_EQ(manager->FindScriptForClass(coroutineClass), nullptr);
    Object* made = CreateRuntimeMonoScript(coroutineClass);
    ASSERT_NE(made, nullptr);
    MonoScript* runtime = static_cast<MonoScript*>(made);
    EXPECT_FALSE(runtime->IsPersistent());
    EXPECT_EQ(runtime->GetScriptFullClassName(), "Life.CoroutineStart");
    // rfind with position 0 can match only at the start, so this is a prefix test. A script made
    // from a class carries the assembly's full display name with its version, not the
    // "LifecycleScripts.dll" form of the stored scripts.
    EXPECT_EQ(runtime->GetAssemblyName().rfind("LifecycleScripts, Version=", 0), 0u) << runtime->GetAssemblyName();
    EXPECT_EQ(runtime->GetClass(), coroutineClass);
    EXPECT_EQ(runtime->GetScriptType(), kScriptCacheIsMonoBehaviour);
    EXPECT_EQ(manager->FindScriptForClass(coroutineClass), runtime);
    // Gone: the next search drops its entry.
    const size_t before = manager->GetScripts().size();
    DeleteObjectInternal(runtime);
    EXPECT_EQ(manager->FindScriptForClass(coroutineClass), nullptr);
    // The size was read before the deletion, so exactly one entry may be gone: the deleted
    // script's. The stored scripts stay in the set.
    EXPECT_EQ(manager->GetScripts().size(), before - 1);
}

// Follows the cache pointer of one script through the post-load steps, first with the threaded
// step on a loading thread, then with it on the main thread.
TEST_F(StoredScripts, ALoadingThreadLeavesTheBuildToTheIntegration)
{
    // The class and method caches belong to the main thread: a loading thread builds nothing.
    MonoScript* script = NewObject<MonoScript>();
    script->Init("", "PlainStart", "Life", "LifecycleScripts.dll", false);
    // The begin and end calls bracket the script's work on this thread, and the token from the
    // first goes back to the second on the same thread.
    std::thread loading([script] {
        void* token = BeginScriptingThreadCall();
        script->PostLoadThreaded();
        EndScriptingThreadCall(token);
    });
    // Joining first makes the loading thread's work visible here, so the cache pointer is not read
    // while that thread may still write it.
    loading.join();
    EXPECT_EQ(script->GetScriptCache(), nullptr);
    // With no cache left by the threaded step, the integration step has to build it, and this runs
    // on the main thread.
    script->PostLoad(kPostLoadThreadedIntegration);
    ASSERT_NE(script->GetScriptCache(), nullptr);
    EXPECT_EQ(script->GetClass(), Class("Life", "PlainStart"));

    // Built on the main thread by the threaded step, the integration keeps that cache.
    script->PostLoadThreaded();
    // Kept to compare addresses: the integration step must leave an existing cache in place, not
    // replace it with an equal one.
    MonoScriptCache* built = script->GetScriptCache();
    script->PostLoad(kPostLoadThreadedIntegration);
    EXPECT_EQ(script->GetScriptCache(), built);
    // Any other post-load rebuilds.
    script->PostLoad(kPostLoadCreated);
    // The address is not compared with the former one, since a new cache may be placed in memory
    // that the old one gave back. A valid cache and status are what can be relied on.
    EXPECT_NE(script->GetScriptCache(), nullptr);
    EXPECT_EQ(script->GetScriptType(), kScriptCacheIsMonoBehaviour);
    DeleteObjectInternal(script);
}

// A plain TEST without a fixture: the text depends only on the status and the name passed in, so
// no data folder or manager is needed.
TEST(ScriptErrorTexts, NameTheScript)
{
    struct Case
    {
        int32_t status;
        const char* text;
    };
    // Statuses 0 and 1 have no text, and neither does -8, which lies beyond the last known error.
    // The text for -7 does not contain the script's name.
    const Case cases[] = {
        {0, ""},
        {1, ""},
        {-1, "The class in script file named 'S' is not yet initialized!"},
        {-2, "The class defined in the script file named 'S' is not derived from MonoBehaviour or ScriptableObject!"},
        {-3, "The class defined in script file named 'S' does not match the file name!"},
        {-4, "The class in script file named 'S' is abstract. The script class can't be abstract!"},
        {-5, "The class in script file named 'S' is an interface. The script can't be an interface!"},
        {-6, "The class in script file named 'S' is generic. Generic MonoBehaviours are not supported!"},
        {-7, "The referenced script on this Behaviour is missing!"},
        {-8, ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(GetScriptErrorText(c.status, "S"), c.text) << c.status;
}

// The first layout, with the assembly named by an identifier, read through the converting reader.
struct VersionOneScript
{
    std::string name;
    std::string className;
    std::string identifier;

    // Both TransferEntry overloads run this one function, so the type tree and the data describe
    // the same fields in the same order. A field added to only one of them would make the file
    // unreadable.
    template<class TransferFunction>
    void Fields(TransferFunction& transfer)
    {
        // Marks the record as version 1, which makes the reader take the converting path instead
        // of reading the current layout.
        transfer.SetVersion(1);
        transfer.Transfer(name, "m_Name");
        // Differs from the default of 0, so reading 3 back proves that the field was transferred.
        int32_t order = 3;
        transfer.Transfer(order, "m_ExecutionOrder");
        transfer.Transfer(className, "m_ClassName");
        // The same for every record. The test sees it again where the identifier leaves the
        // namespace alone, and sees it replaced for the two special identifiers.
        std::string nameSpace = "Life";
        transfer.Transfer(nameSpace, "m_Namespace");
        transfer.Transfer(identifier, "m_AssemblyIdentifier");
    }
    void TransferEntry(DirectWriter& transfer) { Fields(transfer); }
    // The type tree needs a root node around the fields, while the direct writer emits the values
    // alone.
    void TransferEntry(TypeTreeBuilder& transfer)
    {
        transfer.BeginTransfer("Base", "MonoScript", this, 0);
        Fields(transfer);
        transfer.EndTransfer();
    }
};

// Writes version 1 records to a file of their own and checks which assembly and namespace the
// reader derives from each identifier.
TEST_F(StoredScripts, TheFirstLayoutMapsItsAssemblyIdentifier)
{
    struct Case
    {
        const char* identifier;
        const char* assembly;
        const char* nameSpace;
    };
    // The two special identifiers replace both assembly and namespace. Any other identifier is
    // wrapped, so "Game" becomes "Assembly - Game.dll" and the stored namespace stays. The match
    // is exact: the trailing space in the last row turns a special identifier into an ordinary
    // one.
    const Case cases[] = {
        {"Kavra Engine Special", "KavraEngine.dll", "KavraEngine"},
        {"Kavra Editor Special", "KavraEditor.dll", "KavraEditor"},
        {"Game", "Assembly - Game.dll", "Life"},
        {"Kavra Engine Special ", "Assembly - Kavra Engine Special .dll", "Life"},
    };
    SerializedFileWriter writer;
    std::vector<VersionOneScript> records;
    for (const Case& c : cases)
        records.push_back({"Old", "ScriptableObject", c.identifier});
    // Path IDs start at 1 in this file, unlike the scripts in mainData, which start at 2. The loop
    // that reads them back has to use the same offset.
    for (size_t i = 0; i < records.size(); ++i)
        ASSERT_TRUE(writer.AddObject((int32_t)i + 1, ClassID_MonoScript, records[i]));
    ASSERT_TRUE(writer.WriteToFile(data.Path("old")));
    for (size_t i = 0; i < records.size(); ++i)
    {
        SCOPED_TRACE(cases[i].identifier);
        const int32_t id = GetAssetFileManager().GetInstanceIDFromPathAndFileID(data.Path("old"), (int32_t)i + 1);
        Object* object = Object::IDToPointer(id);
        ASSERT_NE(object, nullptr);
        ASSERT_EQ(object->GetClassID(), ClassID_MonoScript);
        MonoScript* script = static_cast<MonoScript*>(object);
        EXPECT_EQ(script->GetAssemblyName(), cases[i].assembly);
        EXPECT_EQ(script->GetNameSpace(), cases[i].nameSpace);
        EXPECT_EQ(script->GetExecutionOrder(), 3);
        // The asset's name is stored apart from the class name, which is "ScriptableObject" here.
        EXPECT_STREQ(script->GetName(), "Old");
    }
    // The mapped names resolve: the engine assembly's own class.
    MonoScript* engine = static_cast<MonoScript*>(
        Object::IDToPointer(GetAssetFileManager().GetInstanceIDFromPathAndFileID(data.Path("old"), 1)));
    // Path ID 1 is the "Kavra Engine Special" record. Its class resolves only if both the assembly
    // and the namespace were replaced, as the stored namespace was "Life".
    EXPECT_EQ(engine->GetClass(), Class("KavraEngine", "ScriptableObject"));
}

// --- Message tables ---

class MessageTables : public LifecycleTest
{
protected:
    // Result of one build: the cache, which the fixture releases, and the log entries written
    // while it was built.
    struct Built
    {
        MonoScriptCache* cache;
        std::vector<LogEntry> log;
    };
    // The capture lives only as long as this call, so the entries belong to this one class and can
    // be counted exactly. The cache is noted for release at once, which lets tests use the result
    // as a temporary.
    Built Build(const char* className)
    {
        LogCapture log(LogCapture::kQuietConsole);
        MonoScriptCache* cache = MonoScriptCache::Build(Class("Life", className), nullptr);
        caches.push_back(cache);
        return {cache, log.Entries()};
    }
    // The method table holds the fixed slots first, then one slot per engine message, so message
    // ID 0 sits at kScriptMessageSlotBase. The check is an EXPECT because gtest's fatal asserts
    // need a function that returns void.
    static int32_t MessageSlot(const char* name)
    {
        const int32_t id = GetMessageHandler().FindMessageID(name);
        EXPECT_GE(id, 0) << name;
        return kScriptMessageSlotBase + id;
    }
    // The class that declares the method, which for an inherited method is a base of the class the
    // cache was built for. The method must not be null.
    static MonoClass* DeclaringClass(ScriptMethod* method) { return mono_method_get_class(method->method); }
    // Gives back the one reference that each Build call obtained. A test that retains a cache
    // itself has to release that extra reference itself.
    void TearDown() override
    {
        for (MonoScriptCache* cache : caches)
            cache->Release();
        LifecycleTest::TearDown();
    }
    // One entry per Build call, each standing for one release still owed. A cache built directly
    // through MonoScriptCache::Build is not listed here.
    std::vector<MonoScriptCache*> caches;
};

// Checks which fixed slots a class fills, and that a rejected signature leaves its slot empty and
// logs exactly the expected entries.
TEST_F(MessageTables, FixedSlotsFollowTheSignatures)
{
    struct Case
    {
        const char* className;
        std::set<int32_t> filled; // fixed slots that hold a method
        std::vector<std::pair<std::string, int32_t>> log; // text and line, in any order
    };
    // CoroutineStart and PlainStart both fill the coroutine start slot, but only PlainStart fills
    // kScriptSlotStart as well. The numbers are the line values carried by the log entries, so
    // they are part of what is compared.
    const Case cases[] = {
        {"CoroutineStart", {kScriptSlotUpdate, kScriptSlotCoroutineStart}, {}},
        {"PlainStart", {kScriptSlotLateUpdate, kScriptSlotStart, kScriptSlotCoroutineStart}, {}},
        {"DerivedStart", {kScriptSlotLateUpdate, kScriptSlotAwake, kScriptSlotStart, kScriptSlotCoroutineStart}, {}},
        {"UpdateWithParameter", {}, {{"Script error (UpdateWithParameter): Update() can not take parameters.", 355}}},
        // Main returning IEnumerator is a coroutine entry point: no message.
        {"CoroutineMessages",
         {kScriptSlotCoroutineMain},
         {{"Script error (CoroutineMessages): OnGUI() can not be a coroutine.", 365}}},
        {"NetworkViewOne",
         {kScriptSlotSerializeNetworkView, kScriptSlotNetworkInstantiate, kScriptSlotAudioFilterRead, kScriptSlotRenderImage},
         {}},
        {"NetworkViewThree",
         {},
         {{"Script error (NetworkViewThree): OnSerializeNetworkView.\nThe function must have exactly 2 parameters.\nThe "
           "function will be ignored.",
           125},
          {"Script error(NetworkViewThree): OnAudioFilterRead.\nThe function parameters have to be of type: Single[] and "
           "Int32.\nThe function will be ignored.",
           155}}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.className);
        Built built = Build(c.className);
        ASSERT_EQ(built.cache->GetStatus(), kScriptCacheIsMonoBehaviour);
        // The table has its full size however few methods the class has; a message without a
        // method is an empty slot.
        ASSERT_EQ(built.cache->GetMethodCount(), (size_t)(kScriptMessageSlotBase + GetMessageHandler().messageCount));
        EXPECT_STREQ(built.cache->GetClassName(), c.className);
        // Checks both directions: a listed slot that is empty fails, and so does a filled slot
        // that is not listed. The message slots above the base are left to the next test.
        for (int32_t slot = 0; slot < kScriptMessageSlotBase; ++slot)
            EXPECT_EQ(built.cache->GetMethod(slot) != nullptr, c.filled.count(slot) == 1) << "slot " << slot;
        std::vector<std::pair<std::string, int32_t>> logged;
        for (const LogEntry& e : built.log)
        {
            logged.push_back({e.text, e.line});
            EXPECT_EQ(e.file, kMonoScriptCacheLogFile);
            EXPECT_EQ(e.mode, 0x804);
            EXPECT_EQ(e.identifier, manager->GetInstanceID());
        }
        // Sorting both sides removes the order of logging from the comparison. For
        // NetworkViewThree, "Script error (" sorts before "Script error(" because a space is lower
        // than a parenthesis.
        std::sort(logged.begin(), logged.end());
        std::vector<std::pair<std::string, int32_t>> expected = c.log;
        std::sort(expected.begin(), expected.end());
        EXPECT_EQ(logged, expected);
    }

    // The most derived method of a name wins; inherited ones are found by name too.
    Built derived = Build("DerivedStart");
    EXPECT_EQ(DeclaringClass(derived.cache->FindMethod("Start")), Class("Life", "DerivedStart"));
    EXPECT_EQ(DeclaringClass(derived.cache->FindMethod("LateUpdate")), Class("Life", "PlainStart"));
    // The slot and the search by name lead to the same ScriptMethod object, not to two equal ones.
    EXPECT_EQ(derived.cache->GetMethod(kScriptSlotStart), derived.cache->FindMethod("Start"));
    // Names are case-sensitive, and a null name finds nothing instead of crashing.
    EXPECT_EQ(derived.cache->FindMethod("start"), nullptr);
    EXPECT_EQ(derived.cache->FindMethod(nullptr), nullptr);
}

// For the message slots, a parameter of the wrong type or number drops the method and logs one
// error.
TEST_F(MessageTables, MessageSlotsCheckTheParameter)
{
    struct Case
    {
        const char* className;
        const char* message;
        bool kept;
        const char* logged; // with its line, or null
        int32_t line;
    };
    // The line differs by the check that failed: 283 for the parameter's type, 197 for too many
    // parameters, 210 for a message that takes none.
    const Case cases[] = {
        {"CollisionAsObject", "OnCollisionEnter", true, nullptr, 0},
        {"CollisionAsObject", "OnApplicationPause", true, nullptr, 0},
        {"CollisionAsObject", "OnLevelWasLoaded", true, nullptr, 0},
        {"CollisionAsObject", "OnJointBreak", true, nullptr, 0},
        {"CollisionAsObject", "OnTriggerEnter", true, nullptr, 0},
        {"WrongParameters", "OnCollisionEnter", false,
         "Script error: OnCollisionEnter\nThis message parameter has to be of type: Collision\nThe message will be ignored.", 283},
        {"WrongParameters", "OnApplicationPause", false,
         "Script error: OnApplicationPause\nThis message parameter has to be of type: \nThe message will be ignored.", 283},
        {"WrongParameters", "OnBecameVisible", false,
         "Script error: OnBecameVisible\nThe message must have 0 or 1 parameters.\nThe message will be ignored.", 197},
        {"WrongParameters", "OnApplicationQuit", false,
         "Script error: OnApplicationQuit\nThe message may not have any parameters.\nThe message will be ignored.", 210},
        {"WrongParameters", "OnTriggerEnter", false,
         "Script error: OnTriggerEnter\nThis message parameter has to be of type: Collider\nThe message will be ignored.", 283},
    };
    // Each class is built once, and all its rows are looked up in that one result, so its log
    // holds the entries of all its messages together.
    Built right = Build("CollisionAsObject");
    EXPECT_TRUE(right.log.empty());
    Built wrong = Build("WrongParameters");
    // Equals the number of WrongParameters rows. Together with the single match required per row
    // below, it rules out further entries.
    EXPECT_EQ(wrong.log.size(), 5u);
    for (const Case& c : cases)
    {
        SCOPED_TRACE(std::string(c.className) + "." + c.message);
        const Built& built = strcmp(c.className, "CollisionAsObject") == 0 ? right : wrong;
        EXPECT_EQ(built.cache->GetMethod(MessageSlot(c.message)) != nullptr, c.kept);
        if (c.logged == nullptr)
            continue;
        // The shared log also holds the other rows' errors, so entries are picked by their full
        // text, and the line is compared only for the match.
        int found = 0;
        for (const LogEntry& e : built.log)
        {
            if (e.text == c.logged)
            {
                ++found;
                EXPECT_EQ(e.line, c.line);
            }
        }
        EXPECT_EQ(found, 1);
    }
}

// At file scope because the registration callback is a plain function pointer and cannot carry a
// test's state.
std::vector<std::string> s_RemoteMethods;
void RecordRemoteMethod(const char* name)
{
    s_RemoteMethods.push_back(name);
}

// Covers the build results other than a MonoBehaviour, the RPC callback and the reference count.
TEST_F(MessageTables, StatusesAndRemoteProcedures)
{
    EXPECT_EQ(Build("Settings").cache->GetStatus(), kScriptCacheIsScriptableObject);
    EXPECT_EQ(Build("NotAScript").cache->GetStatus(), kScriptCacheNotDerived);
    EXPECT_EQ(Build("AbstractBehaviour").cache->GetStatus(), kScriptCacheIsAbstract);
    EXPECT_EQ(Build("GenericBehaviour`1").cache->GetStatus(), kScriptCacheIsGeneric);
    // A null class still yields a cache object, with the not-found status and an empty method
    // table, so callers can query it without a null check.
    MonoScriptCache* none = MonoScriptCache::Build(nullptr, nullptr);
    EXPECT_EQ(none->GetStatus(), kScriptCacheClassNotFound);
    EXPECT_EQ(none->GetClass(), nullptr);
    EXPECT_EQ(none->GetMethodCount(), 0u);
    EXPECT_EQ(none->FindMethod("Update"), nullptr);
    // Built without the fixture's Build, so it is not in the release list and has to be released
    // here.
    none->Release();

    // Methods with the RPC attribute are reported by name, in name order.
    SetRPCMethodRegistrationCallback(&RecordRemoteMethod);
    // The callback is installed for this one build and removed right after, so that later builds
    // do not add to the list.
    Built remote = Build("Remote");
    SetRPCMethodRegistrationCallback(nullptr);
    EXPECT_EQ(s_RemoteMethods, (std::vector<std::string>{"Aim", "Fire"}));

    // Shared by count: the last release frees it.
    remote.cache->Retain();
    // Build hands out the cache with a count of 1, and the extra Retain makes it 2. After the
    // Release below, the remaining reference is the one TearDown gives back.
    EXPECT_EQ(remote.cache->GetRefCount(), 2);
    remote.cache->Release();
    EXPECT_EQ(remote.cache->GetRefCount(), 1);
}

// --- Text assets ---

class TextAssets : public LifecycleTest
{
protected:
    // Reports a missing object or a wrong class as a test failure but still returns, so callers
    // assert on null before using the asset. The second check lets null pass, which avoids
    // reporting a missing object twice.
    TextAsset* Load(const std::string& file, int32_t pathID)
    {
        const int32_t id = GetAssetFileManager().GetInstanceIDFromPathAndFileID(data.Path(file), pathID);
        Object* object = Object::IDToPointer(id);
        EXPECT_NE(object, nullptr);
        EXPECT_TRUE(object == nullptr || object->GetClassID() == ClassID_TextAsset);
        return static_cast<TextAsset*>(object);
    }
    // The length is passed explicitly so that zero bytes in the array survive. A null array gets a
    // text of its own, which keeps it apart from an empty one.
    static std::string Bytes(MonoArray* array)
    {
        if (array == nullptr)
            return "<null>";
        return std::string(GetScriptingArrayStart(array), (size_t)GetScriptingArrayLengthSafe(array));
    }
};

// Text mode removes bytes that are not readable text, binary mode keeps everything, and SetScript
// must behave like text mode.
TEST_F(TextAssets, StoredTextIsKeptOrCutToItsReadableBytes)
{
    struct Case
    {
        std::string bytes;
        bool binary;
        std::string stored;
    };
    // In the first row C3 announces a two-byte character, but 28 cannot continue it, so C3 is
    // dropped and 28 stays; 7F is dropped as a control character, leaving 41 28 42. In the fifth
    // row 01 and 09 stay, while FF, which never occurs in UTF-8, goes. Strings with a zero byte
    // need the explicit length, or the literal would end there.
    const Case cases[] = {
        {std::string("\x41\xC3\x28\x7F\x42", 5), false, "\x41\x28\x42"},
        {std::string("\x41\xC3\x28\x7F\x42", 5), true, std::string("\x41\xC3\x28\x7F\x42", 5)},
        {"tr\xC3\xA9s \xE2\x82\xAC", false, "tr\xC3\xA9s \xE2\x82\xAC"},
        // The readability test stops at the first zero byte.
        {std::string("\x41\x00\xC3\x28", 4), false, std::string("\x41\x00\xC3\x28", 4)},
        {std::string("\x01\x09\x41\xFF", 4), false, std::string("\x01\x09\x41", 3)},
        {"", false, ""},
    };
    // One asset serves all rows, so each call must fully replace the previous row's content.
    TextAsset* asset = NewObject<TextAsset>();
    EXPECT_EQ(asset->GetScript(), "");
    EXPECT_EQ(asset->GetDeclaredName(), "");
    for (const Case& c : cases)
    {
        // Returns true even when bytes were removed, so the result does not tell whether the text
        // was stored unchanged.
        EXPECT_TRUE(asset->SetScriptData(c.bytes.data(), c.bytes.size(), c.binary));
        EXPECT_EQ(asset->GetScript(), c.stored);
        // SetScript takes no binary flag, so only the text rows can be repeated through it.
        if (!c.binary)
        {
            EXPECT_TRUE(asset->SetScript(c.bytes));
            EXPECT_EQ(asset->GetScript(), c.stored);
        }
    }
    DeleteObjectInternal(asset);
}

// Sends assets through a file and compares what native code and scripts read from the same stored
// bytes.
TEST_F(TextAssets, ScriptsReadTextAndBytesOfStoredAssets)
{
    struct Stored
    {
        const char* name;
        std::string payload;
        const char* path;
        std::string text; // as scripts read it
    };
    // Scripts see text only up to the first zero byte, so "before\0after" reads as "before". The
    // Binary payload is not valid UTF-8, as 89 cannot start a character, and reads as empty text.
    // The byte array returns the whole payload in each case.
    const Stored stored[] = {
        {"Plain", "hello\nworld", "Assets/plain.txt", "hello\nworld"},
        {"Zero", std::string("before\0after", 12), "", "before"},
        {"Binary", std::string("\x89PNG\xC3\x28", 6), "Assets/image.bytes", ""},
        {"Empty", "", "", ""},
        // Odd lengths: each string is padded to 4 bytes before the next field.
        {"Odd", "abcde", "p", "abcde"},
    };
    SerializedFileWriter writer;
    for (size_t i = 0; i < sizeof(stored) / sizeof(stored[0]); ++i)
    {
        TextAsset* asset = NewObject<TextAsset>();
        asset->SetName(stored[i].name);
        // Binary mode stores the payload untouched; text mode would already cut the Binary row
        // before it reached the file.
        asset->SetScriptData(stored[i].payload.data(), stored[i].payload.size(), true);
        asset->SetPathName(stored[i].path);
        // The asset is deleted on the next line, before the file is written, so the writer has to
        // hold the data itself once this call returns.
        ASSERT_TRUE(writer.AddObject((int32_t)i + 1, ClassID_TextAsset, *asset));
        DeleteObjectInternal(asset);
    }
    ASSERT_TRUE(writer.WriteToFile(data.Path("texts")));

    for (size_t i = 0; i < sizeof(stored) / sizeof(stored[0]); ++i)
    {
        SCOPED_TRACE(stored[i].name);
        TextAsset* asset = Load("texts", (int32_t)i + 1);
        ASSERT_NE(asset, nullptr);
        EXPECT_STREQ(asset->GetName(), stored[i].name);
        EXPECT_EQ(asset->GetScript(), stored[i].payload);
        EXPECT_EQ(asset->GetPathName(), stored[i].path);
        MonoObject* wrapper = GetOrCreateScriptingWrapper(asset);
        ASSERT_NE(wrapper, nullptr);
        EXPECT_STREQ(mono_class_get_name(mono_object_get_class(wrapper)), "TextAsset");
        EXPECT_EQ(CallString("Text", {wrapper}), stored[i].text);
        // The bytes skip the text rules: the Zero row gives all 12 bytes here, although its text
        // has 6 characters.
        EXPECT_EQ(Bytes(reinterpret_cast<MonoArray*>(Call("Bytes", {wrapper}))), stored[i].payload);
    }
}

// A null argument and a wrapper whose native asset is gone must look the same to a script: TryText
// returns the exception's type name for both.
TEST_F(TextAssets, MissingOrDestroyedAssetsRaiseNullReference)
{
    EXPECT_EQ(CallString("TryText", {nullptr}), "System.NullReferenceException");
    TextAsset* asset = NewObject<TextAsset>();
    asset->SetScript("text");
    MonoObject* wrapper = GetOrCreateScriptingWrapper(asset);
    // The handle keeps the wrapper from being collected after the asset is deleted, so the last
    // call really tests a live wrapper without an asset.
    const uint32_t keep = ScriptingGCHandleNew(wrapper);
    EXPECT_EQ(CallString("TryText", {wrapper}), "text");
    DeleteObjectInternal(asset);
    EXPECT_EQ(CallString("TryText", {wrapper}), "System.NullReferenceException");
    // Until it is freed, the handle would keep the wrapper alive for the rest of the program.
    ScriptingGCHandleFree(keep);
}

// A stored layout without "m_PathName".
struct TextWithoutPath
{
    std::string name = "Short";
    std::string script = "kept";

    // Shared by both overloads below, so the type tree and the data leave out the same field.
    template<class TransferFunction>
    void Fields(TransferFunction& transfer)
    {
        transfer.Transfer(name, "m_Name");
        transfer.Transfer(script, "m_Script");
    }
    void TransferEntry(DirectWriter& transfer) { Fields(transfer); }
    void TransferEntry(TypeTreeBuilder& transfer)
    {
        transfer.BeginTransfer("Base", "TextAsset", this, 0);
        Fields(transfer);
        transfer.EndTransfer();
    }
};

// The reader goes by the fields listed in the file's type tree, so a field absent there does not
// shift or spoil the others.
TEST_F(TextAssets, AnOlderLayoutWithoutThePathStillReadsTheText)
{
    SerializedFileWriter writer;
    TextWithoutPath record;
    ASSERT_TRUE(writer.AddObject(1, ClassID_TextAsset, record));
    ASSERT_TRUE(writer.WriteToFile(data.Path("short")));
    TextAsset* asset = Load("short", 1);
    ASSERT_NE(asset, nullptr);
    EXPECT_STREQ(asset->GetName(), "Short");
    EXPECT_EQ(asset->GetScript(), "kept");
    // Nothing was stored for the path, so it keeps the empty value of a new asset.
    EXPECT_EQ(asset->GetPathName(), "");
}
} // namespace
