// The resource manager (slot 12) and the built-in resources, through the path real data takes: the
// writer tool, a file, the asset-file manager, the object.
#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "Objects/GameObjectTestSupport.h"
#include "Runtime/Foundation/FileSystem.h"
#include "Runtime/Meshes/Mesh.h"
#include "Runtime/Mono/MonoScript.h"
#include "Runtime/Mono/TextAsset.h"
#include "Runtime/Objects/ManagerContext.h"
#include "Runtime/Objects/ObjectSerializeDefines.h"
#include "Runtime/Player/BuiltinResourceManager.h"
#include "Runtime/Player/ResourceManager.h"
#include "Runtime/Serialization/AssetFileManager.h"
#include "Runtime/Serialization/MemoryCacheWriter.h"
#include "Runtime/Textures/Texture2D.h"
#include "Tools/SampleGame/BuiltinResourceFiles.h"
#include "Tools/SerializedFileWriter/SerializedFileWriter.h"

namespace
{
// The cast is unchecked, so classID has to be the ID of T or of a class derived from it. The tests
// that use it delete the object themselves with DeleteObjectInternal.
template<class T>
T* Produce(int32_t classID)
{
    return static_cast<T*>(Object::Produce(classID, 0, kMemBaseObject, kCreateObjectDefault));
}

// Instance IDs standing for (file 0, path ID) while writing.
int32_t StandIn(int32_t pathID)
{
    // Path ID 2 becomes -3000002. Applying the same formula again gives the path ID back, which
    // the Resolver in the layout test relies on.
    return -3000000 - pathID;
}

// The manager's fields in any order, stored under its class: how a file the player did not write
// may hold them.
struct RawResourceManager
{
    // Holds a bare instance ID behind GetInstanceID and SetInstanceID, so a StandIn value can be
    // stored as a reference without any object existing for it.
    struct Reference
    {
        int32_t instanceID = 0;
        int32_t GetInstanceID() const { return instanceID; }
        void SetInstanceID(int32_t id) { instanceID = id; }
        static const char* GetTypeString() { return "PPtr<Object>"; }
        template<class TransferFunction>
        void Transfer(TransferFunction& transfer)
        {
            transfer.TransferPPtr(*this);
        }
    };
    // Type name, field names and field order match the ResourceManager_Dependency node in the tree
    // that the layout test expects. A record written from here therefore reads back into the
    // engine's own class.
    struct Dependency
    {
        Reference object;
        std::vector<Reference> dependencies;
        static const char* GetTypeString() { return "ResourceManager_Dependency"; }
        template<class TransferFunction>
        void Transfer(TransferFunction& transfer)
        {
            transfer.Transfer(object, "m_Object");
            transfer.Transfer(dependencies, "m_Dependencies");
        }
    };
    // A vector of pairs instead of a sorted container: keys keep the order they were pushed in and
    // may repeat, so the file can hold an order that the reader has to correct.
    std::vector<std::pair<std::string, Reference>> container;
    std::vector<Dependency> dependentAssets;

    template<class TransferFunction>
    void Fields(TransferFunction& transfer)
    {
        // The type string makes the tree say "map", as the real manager's tree does, although the
        // member is a vector.
        transfer.TransferWithTypeString(container, "m_Container", "map");
        transfer.Transfer(dependentAssets, "m_DependentAssets");
    }
    void TransferEntry(DirectWriter& transfer) { Fields(transfer); }
    void TransferEntry(TypeTreeBuilder& transfer)
    {
        // The tree needs a root node named for the class, with the two fields as its children. The
        // DirectWriter overload has no such bracket, since it writes just the field data.
        transfer.BeginTransfer("Base", "ResourceManager", this, 0);
        Fields(transfer);
        transfer.EndTransfer();
    }
};

// Text assets named by their path IDs.
void AddTexts(SerializedFileWriter& writer, int32_t first, int32_t last)
{
    // Both ends are included: 1 and 6 give text1 to text6 at path IDs 1 to 6. Tests can then tell
    // from an object's name which path ID it was read from.
    for (int32_t pathID = first; pathID <= last; ++pathID)
    {
        TextAsset* text = Produce<TextAsset>(ClassID_TextAsset);
        text->SetName(("text" + std::to_string(pathID)).c_str());
        ASSERT_TRUE(writer.AddObject(pathID, ClassID_TextAsset, *text));
        // The text is gone before the caller writes the file, so the writer may not need the
        // object after AddObject.
        DeleteObjectInternal(text);
    }
}

// Objects outlive the asset-file manager that read them; a later manager hands out the same IDs.
std::string TypeTreeText(const TypeTree& tree, int depth = 0)
{
    // One line per node, parent before children, two spaces per level: a node at depth 2 starts
    // with four spaces.
    std::string text = std::string((size_t)depth * 2, ' ') + tree.m_Type.c_str() + " " + tree.m_Name.c_str() + "\n";
    for (const TypeTree& child : tree.m_Children)
        text += TypeTreeText(child, depth + 1);
    return text;
}

// IDToPointer may load the object from its file, so listing entries by name also checks that their
// references resolve. An ID without an object gives "(none)" instead of a crash.
const char* NameOf(const ResourceManager::Entry& entry)
{
    Object* object = Object::IDToPointer(entry.second.GetInstanceID());
    return object != nullptr ? object->GetName() : "(none)";
}

// Writes each entry as key=object name, so that entries with equal keys can still be told apart by
// their targets. An empty range gives an empty vector, which is how a failed lookup compares equal
// to {}.
std::vector<std::string> Names(ResourceManager::Range range)
{
    std::vector<std::string> names;
    for (ResourceManager::Container::const_iterator it = range.first; it != range.second; ++it)
        names.push_back(it->first + "=" + NameOf(*it));
    return names;
}
} // namespace

TEST(ResourceManager, IsTheSlotTwelveManagerClass)
{
    EXPECT_EQ(Object::StringToClassID("ResourceManager"), 147);
    // The slot's class ID has to agree with the one found by name above; the two are looked up
    // separately, so one can change without the other.
    EXPECT_EQ(GetManagerContext().m_ManagerClassIDs[ManagerContext::kResourceManager], 147);
    ResourceManager* manager = Produce<ResourceManager>(ClassID_ResourceManager);
    ASSERT_NE(manager, nullptr);
    EXPECT_TRUE(Object::IsDerivedFromClassID(manager->GetClassID(), ClassID_GlobalGameManager));
    DeleteObjectInternal(manager);
}

// Sends one manager through both transfer backends: the TypeTreeBuilder gives the field
// description, the DirectWriter gives the bytes. The two have to describe the same layout.
TEST(ResourceManager, StoredLayoutThroughTheWriter)
{
    ResourceManager* manager = Produce<ResourceManager>(ClassID_ResourceManager);
    // Added as b, then a, while the bytes expected below begin with a: the container orders the
    // keys itself.
    manager->AddResource("b", StandIn(2));
    manager->AddResource("a", StandIn(1));
    manager->AddDependencies(StandIn(1), {StandIn(2)});

    TypeTree tree;
    {
        TypeTreeBuilder builder(tree, 0, manager, (int32_t)sizeof(ResourceManager));
        manager->TransferEntry(builder);
    }
    // An array describes its element type once, whatever it holds. The manager has two resources
    // here, yet the tree shows a single pair node.
    EXPECT_EQ(TypeTreeText(tree), "ResourceManager Base\n"
                                  "  map m_Container\n"
                                  "    Array Array\n"
                                  "      int size\n"
                                  "      pair data\n"
                                  "        string first\n"
                                  "          Array Array\n"
                                  "            int size\n"
                                  "            char data\n"
                                  "        PPtr<Object> second\n"
                                  "          int m_FileID\n"
                                  "          int m_PathID\n"
                                  "  vector m_DependentAssets\n"
                                  "    Array Array\n"
                                  "      int size\n"
                                  "      ResourceManager_Dependency data\n"
                                  "        PPtr<Object> m_Object\n"
                                  "          int m_FileID\n"
                                  "          int m_PathID\n"
                                  "        vector m_Dependencies\n"
                                  "          Array Array\n"
                                  "            int size\n"
                                  "            PPtr<Object> data\n"
                                  "              int m_FileID\n"
                                  "              int m_PathID\n");

    // The bytes: counts, strings padded to 4, references as (file ID, path ID).
    class Resolver : public InstanceIDResolver
    {
    public:
        // This test writes and never reads, so this direction needs no mapping.
        int32_t LocalToInstanceID(int32_t, int32_t) override { return 0; }
        void InstanceIDToLocal(int32_t instanceID, int32_t& fileID, int32_t& pathID) override
        {
            fileID = 0;
            // Undoes StandIn: -3000001 becomes path ID 1. It is meaningful just for IDs that
            // StandIn made.
            pathID = -3000000 - instanceID;
        }
    } resolver;
    dynamic_array<uint8_t> bytes(kMemSerialization);
    {
        InstanceIDResolver* previous = SetInstanceIDResolver(&resolver);
        MemoryCacheWriter sink(bytes);
        DirectWriter writer(TransferInstructionFlags::kReadWriteFromSerializedFile, 2);
        writer.GetCachedWriter().InitWrite(sink);
        manager->TransferEntry(writer);
        ASSERT_TRUE(writer.GetCachedWriter().CompleteWriting());
        // The resolver is a local of this test, so the earlier one is put back before it goes out
        // of scope; otherwise a later transfer would call a destroyed object.
        SetInstanceIDResolver(previous);
    }
    // Two resources: length 1, 'a', file 0, path 1, then length 1, 'b', file 0, path 2. Then one
    // dependency record: object (0, 1), a count of 1 and the need (0, 2). That makes 15 words. A
    // padded one-letter string equals its character code when read as a little-endian word.
    const int32_t expected[] = {2, 1, 'a', 0, 1, 1, 'b', 0, 2, 1, 0, 1, 1, 0, 2};
    std::vector<int32_t> words(bytes.size() / 4);
    memcpy(words.data(), bytes.data(), words.size() * 4);
    // Strings are one length word and one padded word of bytes here.
    ASSERT_EQ(words.size(), sizeof(expected) / sizeof(expected[0]));
    for (size_t i = 0; i < words.size(); ++i)
        EXPECT_EQ(words[i], expected[i]) << "word " << i;
    DeleteObjectInternal(manager);
}

// Writes a manager whose keys and records are deliberately out of order, reads it back through the
// asset file manager and checks the order of both lists, then the lookups that depend on the key
// order.
TEST(ResourceManager, ReadingOrdersKeysByteWiseAndDependenciesByInstanceID)
{
    ScopedDataFiles data;
    const std::string path = data.Path("resources.assets");
    {
        SerializedFileWriter writer;
        AddTexts(writer, 1, 6);
        RawResourceManager raw;
        // Covers the awkward keys: an empty one, one that differs from another just in case, a
        // non-ASCII one, one that is a prefix of others, and "prefabs/enemy" twice with targets 3
        // and 5.
        const char* keys[] = {"z", "\xC3\xA9t\xC3\xA9", "prefabs/enemy", "Prefabs/Enemy", "prefabs/enemy", "prefabs", ""};
        const int32_t targets[] = {1, 2, 3, 4, 5, 6, 1};
        for (size_t i = 0; i < sizeof(keys) / sizeof(keys[0]); ++i)
        {
            // The mapping has to exist before the manager is added, so that -3000003 can be stored
            // as file 0, path 3. Targets 1 to 6 all occur here, which also covers the dependency
            // records below.
            writer.MapReference(StandIn(targets[i]), 0, targets[i]);
            raw.container.push_back({keys[i], RawResourceManager::Reference{StandIn(targets[i])}});
        }
        // Records stored against the instance-ID order the reader hands out.
        for (int32_t pathID : {6, 2, 4})
            raw.dependentAssets.push_back({RawResourceManager::Reference{StandIn(pathID)}, {}});
        ASSERT_TRUE(writer.AddObject(100, ClassID_ResourceManager, raw));
        ASSERT_TRUE(writer.WriteToFile(path));
    }
    // Instance IDs handed out in another order than the file's.
    for (int32_t pathID : {4, 6, 2})
        data.manager->GetInstanceIDFromPathAndFileID(path, pathID);
    // The cast gives null both when nothing was loaded and when the object is of another class, so
    // the one check below covers both.
    ResourceManager* manager =
        dynamic_cast<ResourceManager*>(Object::IDToPointer(data.manager->GetInstanceIDFromPathAndFileID(path, 100)));
    ASSERT_NE(manager, nullptr);

    // Unsigned bytes: capitals before small letters, the accented key last; the shorter key first;
    // equal keys in file order.
    EXPECT_EQ(Names(manager->AllEntries()),
              (std::vector<std::string>{"=text1", "Prefabs/Enemy=text4", "prefabs=text6", "prefabs/enemy=text3",
                                        "prefabs/enemy=text5", "z=text1", "\xC3\xA9t\xC3\xA9=text2"}));
    // The file holds the records as 6, 2, 4, but the IDs were requested in the order 4, 6, 2.
    // Whether IDs rise or fall from one request to the next, file order is not ascending, so the
    // check passes only if reading sorts.
    const std::vector<ResourceManager_Dependency>& records = manager->GetDependentAssets();
    ASSERT_EQ(records.size(), 3u);
    for (size_t i = 1; i < records.size(); ++i)
        EXPECT_LT(records[i - 1].m_Object.GetInstanceID(), records[i].m_Object.GetInstanceID());

    struct Case
    {
        const char* path;
        std::vector<std::string> expected;
    };
    // The lookup lowers the path it is given but not the stored keys: "Prefabs/Enemy" finds text3
    // and text5, not text4, whose key has capitals. It matches whole keys, so "prefabs/" finds
    // nothing although two keys begin with it.
    const Case cases[] = {
        {"prefabs/enemy", {"prefabs/enemy=text3", "prefabs/enemy=text5"}},
        {"Prefabs/Enemy", {"prefabs/enemy=text3", "prefabs/enemy=text5"}},
        {"PREFABS", {"prefabs=text6"}},
        // Only A to Z are lowered: the accented capital stays.
        {"\xC3\x89T\xC3\x89", {}},
        {"\xC3\xA9T\xC3\xA9", {"\xC3\xA9t\xC3\xA9=text2"}},
        {"", {"=text1"}},
        {"prefabs/", {}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Names(manager->FindEntriesByPath(c.path)), c.expected) << c.path;
    DeleteLoadedObjects(data, path);
}

TEST(ResourceManager, FolderRuleOfLoadAll)
{
    struct Case
    {
        const char* key;
        const char* folder;
        bool inside;
    };
    // A key is inside when it equals the folder or continues it after a slash: "a/bc" is not in
    // "a/b", because a c follows the prefix. A folder that ends in a slash needs just the prefix,
    // and an empty folder holds every key. Case counts here, so "A/b" is not in "a".
    const Case cases[] = {
        {"a/b", "a/b", true},   {"a/b/c", "a/b", true}, {"a/bc", "a/b", false}, {"a/bc", "a/", true},
        {"anything", "", true}, {"a", "a/b", false},     {"A/b", "a", false},   {"ab/c", "a", false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(IsResourceInFolder(c.key, c.folder), c.inside) << c.key << " in " << c.folder;
    // '@' and '[' are the ASCII neighbours of 'A' and 'Z', so they catch a range that is off by
    // one at either end. The bytes of the accented capital must pass through unchanged.
    EXPECT_EQ(ToLowerResourcePath("Prefabs/\xC3\x89nemy_AZ@["), "prefabs/\xC3\x89nemy_az@[");
}

// Needs are known by instance ID alone, so the test can tell what the walk loaded by asking for
// each object without loading it.
TEST(ResourceManager, LoadDependenciesOfLoadsDepthFirstOnceAndEndsOnCycles)
{
    ScopedDataFiles data;
    const std::string path = data.Path("dependencies.assets");
    {
        SerializedFileWriter writer;
        AddTexts(writer, 1, 6);
        ASSERT_TRUE(writer.WriteToFile(path));
    }
    // Indexed by path ID; element 0 stays unused.
    int32_t id[7] = {};
    for (int32_t pathID = 1; pathID <= 6; ++pathID)
        id[pathID] = data.manager->GetInstanceIDFromPathAndFileID(path, pathID);
    ResourceManager* manager = Produce<ResourceManager>(ClassID_ResourceManager);
    // 1 needs 2, 2 needs 1 (a cycle) and 3; 3 is already in memory and needs 4; 5 needs nothing listed.
    manager->AddDependencies(id[1], {id[2]});
    manager->AddDependencies(id[2], {id[1], id[3]});
    // Object 4 can be reached only through 3, so it shows whether the walk goes on past an object
    // that is already loaded.
    manager->AddDependencies(id[3], {id[4]});
    Object* third = Object::IDToPointer(id[3]);
    ASSERT_NE(third, nullptr);
    // Handing out an instance ID loads nothing. This has to hold before the walk, or finding the
    // objects afterwards would prove nothing.
    for (int32_t pathID : {1, 2, 4, 5, 6})
        ASSERT_EQ(Object::IDToPointerNoLoad(id[pathID]), nullptr) << pathID;

    // Reaches 2 from 1, then 1 and 3 from 2, then 4 from 3. Without a record of what was visited,
    // 1 and 2 would lead to each other for ever.
    manager->LoadDependenciesOf(id[1]);
    EXPECT_NE(Object::IDToPointerNoLoad(id[2]), nullptr);
    // The object already there is not read again, but its own needs are.
    EXPECT_EQ(Object::IDToPointerNoLoad(id[3]), third);
    EXPECT_NE(Object::IDToPointerNoLoad(id[4]), nullptr);
    // Through the cycle the resource itself is a need of its need.
    EXPECT_NE(Object::IDToPointerNoLoad(id[1]), nullptr);
    // The call loads the needs of a resource, not the resource itself, so 5 stays unloaded. An ID
    // of 0 has no needs and must be accepted. Object 6 is in no record and serves as the control.
    manager->LoadDependenciesOf(id[5]);
    manager->LoadDependenciesOf(0);
    EXPECT_EQ(Object::IDToPointerNoLoad(id[5]), nullptr);
    EXPECT_EQ(Object::IDToPointerNoLoad(id[6]), nullptr);
    // This manager was produced in memory and not read from the file, so it is deleted separately
    // from the texts.
    DeleteObjectInternal(manager);
    DeleteLoadedObjects(data, path);
}

TEST(BuiltinResources, FoundByClassAndNameInTheFilesTheGeneratorWrites)
{
    TempFolder folder;
    ASSERT_TRUE(WriteBuiltinResourceFiles(folder.Path("Contents"), folder.Path("Contents/Data")));
    EXPECT_TRUE(IsFileCreated(folder.Path("Contents/Data/Resources/kavra_builtin_extra")));

    ScopedDataFiles data;
    // The key is in small letters while the table's file name starts with a capital L, so the two
    // meet only if case is ignored on the way. The remap has to be in place before the first
    // successful lookup opens the file.
    data.manager->SetPathRemap("library/kavra default resources",
                               folder.Path("Contents/Resources/kavra default resources"));
    BuiltinResourceManager& builtins = GetBuiltinResourceManager();
    // The built-in manager is shared, so rows registered earlier would spoil the check below that
    // nothing is found yet.
    builtins.ClearResources();
    {
        // Before the table is registered nothing is found, silently.
        LogCapture log(LogCapture::kQuietConsole);
        EXPECT_EQ(builtins.GetResource(ClassID_Mesh, "Cube.fbx"), nullptr);
        EXPECT_TRUE(log.Texts(LogType::Error).empty());
    }
    RegisterBuiltinResourceTable();
    EXPECT_TRUE(AreBuiltinResourcesRegistered());
    // Adding or removing a row of the table has to change this number too.
    EXPECT_EQ(builtins.GetResourceCount(), 69u);
    EXPECT_EQ(builtins.GetResourceFile(), "Library/kavra default resources");

    struct Case
    {
        int32_t classID;
        const char* name;
        const char* objectName; // null: no object
        bool logged;
    };
    // The lookup name is the table's key, extension included, and need not match the object's own
    // name: "Arial.ttf" gives "Arial" as a texture and as a font, but "Font Material" as a
    // material. Class and name both have to match exactly, so "cube.fbx" finds no mesh. A miss
    // must be as silent as a hit.
    const Case cases[] = {
        {ClassID_Mesh, "Cube.fbx", "Cube", false},
        {ClassID_Mesh, "New-Capsule.fbx", "New-Capsule", false},
        {ClassID_Mesh, "pyramid.fbx", "pyramid", false},
        {ClassID_Texture2D, "Arial.ttf", "Arial", false},
        {ClassID_Texture2D, "GameSkin/slidert humb hover.png", "slidert humb hover", false},
        {ClassID_MonoScript, "Terrain", "Terrain", false},
        // Exact classes only: a base class finds no row.
        {ClassID_Texture, "Arial.ttf", nullptr, false},
        {ClassID_Texture2D, "Cube.fbx", nullptr, false},
        {ClassID_Mesh, "cube.fbx", nullptr, false},
        {ClassID_Material, "Arial.ttf", "Font Material", false},
        {ClassID_Material, "Sprites-Default.mat", "Sprites-Default", false},
        {ClassID_Font, "Arial.ttf", "Arial", false},
    };
    for (const Case& c : cases)
    {
        // A new capture for each row, so an error logged by one lookup is not counted against the
        // next.
        LogCapture log(LogCapture::kQuietConsole);
        Object* object = builtins.GetResource(c.classID, c.name);
        if (c.objectName != nullptr)
        {
            // The checks below call through the pointer, so a null has to end the test here.
            ASSERT_NE(object, nullptr) << c.name;
            EXPECT_EQ(object->GetClassID(), c.classID) << c.name;
            EXPECT_STREQ(object->GetName(), c.objectName);
            EXPECT_TRUE(object->IsPersistent()) << c.name;
        }
        else
            EXPECT_EQ(object, nullptr) << c.name;
        const std::vector<std::string> errors = log.Texts(LogType::Error);
        if (c.logged)
        {
            ASSERT_FALSE(errors.empty()) << c.name;
            EXPECT_NE(errors.back().find("The resource " + std::string(c.name) + " could not be loaded from the resource file!"),
                      std::string::npos)
                << errors.back();
        }
        else
            EXPECT_TRUE(errors.empty()) << c.name << ": " << (errors.empty() ? "" : errors[0]);
    }
    // One object per row: the same one again, and another for each class.
    Object* cube = builtins.GetResource(ClassID_Mesh, "Cube.fbx");
    // The same pointer has to come back, not just an equal mesh: a repeated lookup may not create
    // a second copy.
    EXPECT_EQ(builtins.GetResource(ClassID_Mesh, "Cube.fbx"), cube);
    EXPECT_NE(static_cast<Object*>(builtins.GetResource(ClassID_Mesh, "Quad.fbx")), cube);
    // Emptied before the objects are deleted, so that the shared manager does not keep rows for
    // objects that are gone.
    builtins.ClearResources();
    DeleteLoadedObjects(data, kBuiltinResourceFile);
}
