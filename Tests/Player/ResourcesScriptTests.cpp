// Resources.Load and Resources.LoadAll from real C# against the player's resource manager, read
// from a file the writer tool made (text assets and the manager listing them), and the built-in
// look-up's answers for paths and types without a row.
#include <gtest/gtest.h>

#include <mono/metadata/appdomain.h>
#include <mono/metadata/object.h>

#include <set>
#include <string>
#include <vector>

#include "MonoBehaviour/BehaviourTestSupport.h"
#include "Runtime/Mono/ScriptingUtility.h"
#include "Runtime/Mono/TextAsset.h"
#include "Runtime/Objects/CoreClassRoster.h"
#include "Runtime/Objects/ManagerContext.h"
#include "Runtime/Player/BuiltinResourceManager.h"
#include "Runtime/Player/PlayerScriptContentServices.h"
#include "Runtime/Player/ResourceManager.h"
#include "Runtime/Serialization/AssetFileManager.h"
#include "Support/TempFiles.h"
#include "Tools/SerializedFileWriter/SerializedFileWriter.h"

namespace
{
// The player links the manager's class through its settings module; this program has the script
// layer's classes only, so it puts the class on the roster before the environment starts the
// object model.
const bool s_ResourceManagerListed =
    SetCoreClassCallbacks(ClassID_ResourceManager, &ResourceManager::RegisterClass, nullptr, nullptr, nullptr);

// Runs a static method of the managed probe class with two string arguments and returns its string
// result as UTF-8. The result is cast to MonoString without a check, so each probe method called
// here has to return a string. The second argument may be null, which the tables below use for a
// load without a type.
std::string Call(const char* method, const char* a, const char* b)
{
    void* arguments[] = {ManagedString(a), ManagedString(b)};
    return ScriptingStringToUTF8(reinterpret_cast<MonoString*>(CallStatic("ResourceProbe", method, arguments)));
}

// Gives each path ID a distinct negative instance ID to use before the file exists. Path ID 4
// becomes -4000004 and 99 becomes -4000099.
int32_t StandInInstanceID(int32_t pathID)
{
    return -4000000 - pathID;
}

// The file is written and loaded once for the whole suite, and the tests share the manager read
// from it. A test that puts another manager in the context has to put s_Manager back before it
// ends.
class ResourcesFromScripts : public testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        ASSERT_TRUE(s_ResourceManagerListed);
        s_Folder = new TempFolder;
        s_Path = s_Folder->Path("resources.assets");
        SerializedFileWriter writer;
        // Path IDs 1 to 7 are text assets; 20 is only needed by another resource.
        const char* texts[][2] = {{"greeting", "Hello"},  {"greeting2", "Hello again"}, {"deep", "Deep"},
                                  {"other", "Other"},     {"textsx", "X"},               {"caps", "Caps"},
                                  {"spaced", "Spaced"}};
        // Index 0 becomes path ID 1, so the order of the texts table has to agree with the numbers
        // in the entries table below.
        for (int32_t i = 0; i < 7; ++i)
            AddText(writer, i + 1, texts[i][0], texts[i][1]);
        AddText(writer, 20, "needed", "Needed");
        ResourceManager* manager = static_cast<ResourceManager*>(
            Object::Produce(ClassID_ResourceManager, 0, kMemBaseObject, kCreateObjectDefault));
        ASSERT_NE(manager, nullptr);
        // Two entries share the key texts/greeting to test duplicates. Path ID 99 is listed
        // although no object is written under it, which gives an entry that cannot be resolved.
        const std::pair<const char*, int32_t> entries[] = {
            {"texts/greeting", 1}, {"texts/greeting", 2}, {"texts/sub/deep", 3}, {"texts2/other", 4},
            {"textsx", 5},         {"Caps/Stored", 6},    {"texts/missing", 99}, {"with space/item", 7},
        };
        for (const auto& entry : entries)
        {
            writer.MapReference(StandInInstanceID(entry.second), 0, entry.second);
            manager->AddResource(entry.first, StandInInstanceID(entry.second));
        }
        // No entry lists path ID 20, so the loop above has not mapped it. Having no key also keeps
        // it out of the LoadAll results, even for the empty folder.
        writer.MapReference(StandInInstanceID(20), 0, 20);
        manager->AddDependencies(StandInInstanceID(4), {StandInInstanceID(20)});
        ASSERT_TRUE(writer.AddObject(100, ClassID_ResourceManager, *manager));
        // This instance only served as the source for writing. The tests use the one read back
        // from the file below.
        DeleteObjectInternal(manager);
        ASSERT_TRUE(writer.WriteToFile(s_Path));

        // Going through the file's path ID makes the manager load from disk, so the tests cover
        // its reading as well. The cast gives null for a failed load or a wrong class, and the
        // assertion below catches both.
        s_Manager = dynamic_cast<ResourceManager*>(
            Object::IDToPointer(GetAssetFileManager().GetInstanceIDFromPathAndFileID(s_Path, 100)));
        ASSERT_NE(s_Manager, nullptr);
        SetManagerPtrInContext(ManagerContext::kResourceManager, s_Manager);
        s_Previous = SetScriptContentServices(&s_Services);
    }

    static void TearDownTestSuite()
    {
        // The script services and the context let go of the manager first, because the loop below
        // deletes the objects loaded from the file, the manager among them.
        SetScriptContentServices(s_Previous);
        SetManagerPtrInContext(ManagerContext::kResourceManager, nullptr);
        // The IDs are copied into a set before anything is deleted, and the look-up without
        // loading keeps the clean-up from bringing objects back in.
        std::set<int32_t> loaded;
        GetAssetFileManager().GetLoadedInstanceIDsAtPath(s_Path, loaded);
        for (int32_t id : loaded)
            DeleteObjectInternal(Object::IDToPointerNoLoad(id));
        delete s_Folder;
        s_Folder = nullptr;
    }

    // Writes one text asset under the given path ID. The asset exists only until the writer has
    // taken its data.
    static void AddText(SerializedFileWriter& writer, int32_t pathID, const char* name, const char* text)
    {
        TextAsset* asset =
            static_cast<TextAsset*>(Object::Produce(ClassID_TextAsset, 0, kMemBaseObject, kCreateObjectDefault));
        asset->SetName(name);
        asset->SetScript(text);
        ASSERT_TRUE(writer.AddObject(pathID, ClassID_TextAsset, *asset));
        DeleteObjectInternal(asset);
    }

    static TempFolder* s_Folder;
    static std::string s_Path;
    static ResourceManager* s_Manager;
    // Registered by address, so it has to live as long as the registration does. Static storage
    // covers the whole suite.
    static PlayerScriptContentServices s_Services;
    static ScriptContentServices* s_Previous;
};

TempFolder* ResourcesFromScripts::s_Folder = nullptr;
std::string ResourcesFromScripts::s_Path;
ResourceManager* ResourcesFromScripts::s_Manager = nullptr;
PlayerScriptContentServices ResourcesFromScripts::s_Services;
ScriptContentServices* ResourcesFromScripts::s_Previous = nullptr;

// Path IDs 1 and 2 both match texts/greeting, and the expected answer is the first,
// greeting:Hello. A null type accepts the same object, and a managed exception comes back as its
// type name, a bar and its message.
TEST_F(ResourcesFromScripts, LoadTakesTheFirstTypedMatchOfTheLowerCasedPath)
{
    struct Case
    {
        const char* path;
        const char* type;
        const char* expected;
    };
    const Case cases[] = {
        {"texts/greeting", "TextAsset", "greeting:Hello"},
        {"TEXTS/Greeting", "TextAsset", "greeting:Hello"},
        {"texts/greeting", nullptr, "greeting:Hello"},
        {"texts/sub/deep", "Object", "deep:Deep"},
        {"With Space/Item", "TextAsset", "spaced:Spaced"},
        // A key stored with capitals is out of reach of the lowered path.
        {"Caps/Stored", "Object", "null"},
        {"caps/stored", "Object", "null"},
        // Wrong type, an entry whose object is not in the file, unknown and partial paths.
        {"texts/greeting", "GameObject", "null"},
        {"texts/missing", "Object", "null"},
        {"nothing/here", "Object", "null"},
        {"texts", "Object", "null"},
        {"texts/", "Object", "null"},
        {"", "Object", "null"},
        {"texts/greeting", "NoSuchType", "System.NullReferenceException|(null)"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Call("Load", c.path, c.type), c.expected) << c.path << " " << (c.type ? c.type : "(none)");
}

// A key matches when it equals the folder or continues it after a slash. So texts takes
// texts/greeting and texts/sub/deep but neither textsx nor texts2/other, and texts/greeting as a
// folder takes both entries of that key. The entry texts/missing lies inside texts too, but adds
// nothing because its object does not exist.
TEST_F(ResourcesFromScripts, LoadAllTakesTheFolderAndWhatLiesInsideIt)
{
    struct Case
    {
        const char* folder;
        const char* type;
        const char* expected;
    };
    const Case cases[] = {
        {"texts", "TextAsset", "Object[]:greeting:Hello,greeting2:Hello again,deep:Deep"},
        {"TEXTS", nullptr, "Object[]:greeting:Hello,greeting2:Hello again,deep:Deep"},
        {"texts/", "Object", "Object[]:greeting:Hello,greeting2:Hello again,deep:Deep"},
        {"texts/sub", "Object", "Object[]:deep:Deep"},
        {"texts/greeting", "Object", "Object[]:greeting:Hello,greeting2:Hello again"},
        // Keys in byte order; a key stored with capitals is found by the empty folder only.
        {"", "Object",
         "Object[]:caps:Caps,greeting:Hello,greeting2:Hello again,deep:Deep,other:Other,textsx:X,spaced:Spaced"},
        {"caps", "Object", "Object[]:"},
        {"tex", "Object", "Object[]:"},
        {"texts2", "GameObject", "Object[]:"},
        {"nothing", "Object", "Object[]:"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Call("LoadAll", c.folder, c.type), c.expected) << c.folder;
}

TEST_F(ResourcesFromScripts, LoadingAResourceLoadsWhatItNeeds)
{
    // A file of its own, so no other look-up has loaded the needed object yet.
    TempFolder folder;
    const std::string path = folder.Path("needs.assets");
    {
        SerializedFileWriter writer;
        AddText(writer, 1, "resource", "R");
        AddText(writer, 2, "needed", "N");
        ASSERT_TRUE(writer.WriteToFile(path));
    }
    const int32_t resourceID = GetAssetFileManager().GetInstanceIDFromPathAndFileID(path, 1);
    const int32_t neededID = GetAssetFileManager().GetInstanceIDFromPathAndFileID(path, 2);
    ResourceManager* manager = static_cast<ResourceManager*>(
        Object::Produce(ClassID_ResourceManager, 0, kMemBaseObject, kCreateObjectDefault));
    manager->AddResource("needs/one", resourceID);
    manager->AddDependencies(resourceID, {neededID});
    SetManagerPtrInContext(ManagerContext::kResourceManager, manager);

    // Without this check the test could pass because the object was already in memory, and not
    // because the dependency was followed.
    EXPECT_EQ(Object::IDToPointerNoLoad(neededID), nullptr);
    EXPECT_EQ(Call("Load", "Needs/One", "TextAsset"), "resource:R");
    // The script call returned only the resource, so finding the needed object without loading it
    // here shows that the call brought it in.
    Object* needed = Object::IDToPointerNoLoad(neededID);
    ASSERT_NE(needed, nullptr);
    EXPECT_STREQ(needed->GetName(), "needed");

    // The suite's manager goes back into the context before the temporary one is deleted, so the
    // context never points at a deleted object.
    SetManagerPtrInContext(ManagerContext::kResourceManager, s_Manager);
    DeleteObjectInternal(manager);
    std::set<int32_t> loaded;
    GetAssetFileManager().GetLoadedInstanceIDsAtPath(path, loaded);
    for (int32_t id : loaded)
        DeleteObjectInternal(Object::IDToPointerNoLoad(id));
}

TEST_F(ResourcesFromScripts, BuiltinLookUpsWithoutARowGiveNull)
{
    // This program has no built-in file; the table is registered without one.
    RegisterBuiltinResourceTable();
    // Capturing starts before the first look-up so that the check for an empty error list covers
    // all three calls.
    LogCapture log(LogCapture::kQuietConsole);
    EXPECT_EQ(Call("Builtin", "TextAsset", ""), "System.ArgumentException|Invalid path");
    // Texture is a base of the row's class: no row, no message.
    EXPECT_EQ(Call("Builtin", "Texture", "Arial.ttf"), "null");
    EXPECT_EQ(Call("Builtin", "TextAsset", "Cube.fbx"), "null");
    EXPECT_TRUE(log.Texts(LogType::Error).empty());
    // The table sits in a global manager, so its rows would otherwise stay registered for whatever
    // runs next in this program.
    GetBuiltinResourceManager().ClearResources();
}
} // namespace
