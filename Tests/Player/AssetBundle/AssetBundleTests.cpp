// Asset bundles through the path real packages take: files written by the data writer (the bundle
// object through its own transfer), packed by the web-stream writer into uncompressed bundle files,
// loaded by the player's loader into the asset-file manager, then looked up and unloaded. Also the
// object's stored layouts (current, byte-swapped, older versions) and damaged packages.
#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <string>
#include <vector>

#include <unistd.h>

#include "AssetBundleFixture.h"
#include "Runtime/Foundation/FileSystem.h"
#include "Runtime/Foundation/LogAssert.h"
#include "Runtime/Objects/EngineInitialization.h"
#include "Runtime/Objects/ManagerContext.h"
#include "Runtime/Objects/ObjectSerializeDefines.h"
#include "Runtime/Player/AssetBundleLoading.h"
#include "Runtime/Player/BuildSettings.h"
#include "Runtime/Player/LevelLoadOperation.h"
#include "Runtime/Player/PreloadManager.h"
#include "Runtime/Player/SettingsModule.h"
#include "Runtime/Serialization/AssetFileManager.h"
#include "Support/LogCapture.h"
#include "Support/TempFiles.h"

using namespace AssetBundleTestData;

namespace
{
class AssetBundleEnvironment : public testing::Environment
{
public:
    void SetUp() override
    {
        RegisterModule_Settings();
        InitializeObjectModel();
        if (GetAssetFileManagerPtr() == nullptr)
            CreateAssetFileManager();
    }
};
testing::Environment* const s_AssetBundleEnvironment = testing::AddGlobalTestEnvironment(new AssetBundleEnvironment);

// --- The stored object ---

// The layout read back in every reader the files need: native order with and without type trees,
// big-endian (byte-swapping reader), and type trees that differ from the running class (the
// converting reader).
TEST_F(AssetBundles, StoredLayoutReadsBackInEveryReader)
{
    struct Case
    {
        bool typeTrees;
        bool bigEndian;
    };
    const Case cases[] = {{true, false}, {false, false}, {true, true}, {false, true}};
    int index = 0;
    for (const Case& c : cases)
    {
        SCOPED_TRACE(std::to_string(c.typeTrees) + " " + std::to_string(c.bigEndian));
        SerializedFileWriterOptions options;
        options.typeTrees = c.typeTrees;
        options.bigEndian = c.bigEndian;
        const std::string name = "CAB-layout" + std::to_string(index++);
        FixtureFile file;
        file.name = name;
        file.write = [](SerializedFileWriter& writer) {
            return AddBundle(writer, 1, [](AssetBundle& bundle, SerializedFileWriter& w) {
                bundle.SetName("layout");
                bundle.m_PreloadTable = {PPtr<Object>(Ref(w, 0, 7)), PPtr<Object>(Ref(w, 0, 8))};
                bundle.AddEntry("b", Info(1, 1, Ref(w, 0, 8)));
                bundle.AddEntry("a", Info(0, 2, Ref(w, 0, 7)));
                bundle.AddEntry("a", Info(0, 0, Ref(w, 0, 8)));
                bundle.m_MainAsset = Info(0, 1, Ref(w, 0, 7));
                bundle.m_ScriptCompatibility = {{"Hero", "Game", "Assembly-CSharp.dll", 0x1234}};
                bundle.m_ClassCompatibility = {{1, 0xabcdef01u}, {4, 7u}};
                bundle.m_RuntimeCompatibility = 5;
            }) && AddAsset(writer, 7, "seven") && AddAsset(writer, 8, "eight");
        };
        const std::string path = WriteBundle(name + ".bundle", {file}, options);
        AssetBundle* bundle = Load(path);
        ASSERT_NE(bundle, nullptr);
        EXPECT_STREQ(bundle->GetName(), "layout");
        EXPECT_EQ(bundle->GetHideFlags(), kDontSave);
        AssetFileManager& files = GetAssetFileManager();
        const int32_t seven = files.GetInstanceIDFromPathAndFileID(name, 7);
        const int32_t eight = files.GetInstanceIDFromPathAndFileID(name, 8);
        ASSERT_EQ(bundle->m_PreloadTable.size(), 2u);
        EXPECT_EQ(bundle->m_PreloadTable[0].GetInstanceID(), seven);
        EXPECT_EQ(bundle->m_PreloadTable[1].GetInstanceID(), eight);
        std::string container;
        for (const AssetBundle::Entry& e : std::vector<AssetBundle::Entry>(bundle->AllEntries().first,
                                                                           bundle->AllEntries().second))
            container += e.first + "=" + std::to_string(e.second.preloadIndex) + "," +
                         std::to_string(e.second.preloadSize) + "," +
                         (e.second.asset.GetInstanceID() == seven ? "7" : "8") + " ";
        EXPECT_EQ(container, "a=0,2,7 a=0,0,8 b=1,1,8 ");
        EXPECT_EQ(bundle->m_MainAsset.asset.GetInstanceID(), seven);
        EXPECT_EQ(bundle->m_MainAsset.preloadSize, 1);
        ASSERT_EQ(bundle->m_ScriptCompatibility.size(), 1u);
        EXPECT_EQ(bundle->m_ScriptCompatibility[0].className, "Hero");
        EXPECT_EQ(bundle->m_ScriptCompatibility[0].nameSpace, "Game");
        EXPECT_EQ(bundle->m_ScriptCompatibility[0].assemblyName, "Assembly-CSharp.dll");
        EXPECT_EQ(bundle->m_ScriptCompatibility[0].hash, 0x1234u);
        EXPECT_EQ(bundle->m_ClassCompatibility,
                  (std::vector<std::pair<int32_t, uint32_t>>{{1, 0xabcdef01u}, {4, 7u}}));
        EXPECT_EQ(bundle->m_RuntimeCompatibility, 5u);
    }
}

std::string DumpTree(const TypeTree& node, int depth = 0)
{
    std::string text = std::string(size_t(depth) * 2, ' ') + std::string(node.m_Name.c_str()) + " " +
                       node.m_Type.c_str() + " " + std::to_string(node.m_ByteSize) + " " +
                       std::to_string(node.m_MetaFlag) + "\n";
    for (const TypeTree& child : node.m_Children)
        text += DumpTree(child, depth + 1);
    return text;
}

TEST_F(AssetBundles, TypeTreeNamesEveryFieldInStreamOrder)
{
    AssetBundle* bundle = static_cast<AssetBundle*>(
        Object::AllocateAndAssignInstanceID(AssetBundle::Factory(kMemBaseObject, kCreateObjectDefault)));
    TypeTree tree;
    {
        TypeTreeBuilder builder(tree, 0, bundle, int32_t(sizeof(AssetBundle)));
        bundle->TransferEntry(builder);
    }
    DeleteObjectInternal(bundle);
    const TypeTree& base = tree;
    EXPECT_STREQ(base.m_Name.c_str(), "Base");
    EXPECT_STREQ(base.m_Type.c_str(), "AssetBundle");
    EXPECT_EQ(base.m_Version, 3);
    std::vector<std::string> fields;
    for (const TypeTree& child : base.m_Children)
        fields.push_back(std::string(child.m_Name.c_str()) + ":" + child.m_Type.c_str());
    EXPECT_EQ(fields, (std::vector<std::string>{"m_Name:string", "m_PreloadTable:vector", "m_Container:map",
                                                "m_MainAsset:AssetInfo", "m_ScriptCompatibility:vector",
                                                "m_ClassCompatibility:vector", "m_RuntimeCompatibility:unsigned int"}));
    const std::string dump = DumpTree(base);
    // Strings are arrays of chars with meta flag 1 and the align flag; references carry flag 1.
    EXPECT_NE(dump.find("  m_Name string -1 "), std::string::npos) << dump;
    EXPECT_NE(dump.find("    Array Array -1 16385\n"), std::string::npos) << dump;
    EXPECT_NE(dump.find("m_FileID int 4 1\n"), std::string::npos) << dump;
    EXPECT_NE(dump.find("m_PathID int 4 1\n"), std::string::npos) << dump;
    EXPECT_NE(dump.find("      first string"), std::string::npos) << dump;
    EXPECT_NE(dump.find("      second AssetInfo"), std::string::npos) << dump;
    EXPECT_NE(dump.find("hash unsigned int 4 0\n"), std::string::npos) << dump;
}

TEST_F(AssetBundles, OlderStoredVersionsReadThroughTheTypeTree)
{
    for (int version : {1, 2})
    {
        SCOPED_TRACE(version);
        const std::string name = "CAB-v" + std::to_string(version);
        FixtureFile file;
        file.name = name;
        file.write = [version](SerializedFileWriter& writer) {
            OldBundleLayout old;
            old.version = version;
            old.container = {{"b", PPtr<Object>(Ref(writer, 0, 3))}, {"a", PPtr<Object>(Ref(writer, 0, 2))}};
            old.mainAsset = PPtr<Object>(Ref(writer, 0, 3));
            old.preloadTable = {PPtr<Object>(Ref(writer, 0, 3))};
            old.fullContainer = {{"a", Info(0, 1, Ref(writer, 0, 2))}};
            old.fullMainAsset = Info(0, 1, Ref(writer, 0, 2));
            return writer.AddObject(1, ClassID_AssetBundle, old) && AddAsset(writer, 2, "two") &&
                   AddAsset(writer, 3, "three");
        };
        const std::string path = WriteBundle(name + ".bundle", {file});
        // A stored older version fails the check: its runtime flag reads as 0.
        {
            LogCapture log(LogCapture::kQuietConsole);
            EXPECT_EQ(Load(path), nullptr);
            EXPECT_EQ(log.Texts(LogType::Error),
                      std::vector<std::string>{"The asset bundle '" + path +
                                               "' could not be loaded because it is not compatible with this newer "
                                               "version of the Kavra runtime. Rebuild the AssetBundle to fix this error."});
            EXPECT_FALSE(GetAssetFileManager().IsStreamLoaded(name));
        }
        // Read directly: what each version keeps.
        AssetFileManager& files = GetAssetFileManager();
        ASSERT_TRUE(files.LoadExternalStreamAt(name, path, SerializedFileOptions::kSerializedFileRead,
                                               FileOffsetOfFirst(path)));
        AssetBundle* bundle = InstanceIDToAssetBundle(files.GetInstanceIDFromPathAndFileID(name, 1));
        ASSERT_NE(bundle, nullptr);
        const int32_t two = files.GetInstanceIDFromPathAndFileID(name, 2);
        const int32_t three = files.GetInstanceIDFromPathAndFileID(name, 3);
        EXPECT_EQ(bundle->m_RuntimeCompatibility, 0u);
        EXPECT_STREQ(bundle->GetName(), "old");
        if (version == 1)
        {
            std::vector<int32_t> assets;
            for (auto it = bundle->AllEntries().first; it != bundle->AllEntries().second; ++it)
            {
                assets.push_back(it->second.asset.GetInstanceID());
                EXPECT_EQ(it->second.preloadIndex, 0);
                EXPECT_EQ(it->second.preloadSize, 0);
            }
            EXPECT_EQ(assets, (std::vector<int32_t>{two, three}));
            EXPECT_EQ(bundle->m_MainAsset.asset.GetInstanceID(), three);
            EXPECT_EQ(bundle->m_MainAsset.preloadSize, 0);
            EXPECT_TRUE(bundle->m_PreloadTable.empty());
            EXPECT_TRUE(bundle->m_ScriptCompatibility.empty());
        }
        else
        {
            EXPECT_EQ(bundle->m_PreloadTable.size(), 1u);
            EXPECT_EQ(bundle->m_MainAsset.asset.GetInstanceID(), two);
            EXPECT_EQ(bundle->m_MainAsset.preloadSize, 1);
            ASSERT_EQ(bundle->m_ScriptCompatibility.size(), 1u);
            EXPECT_EQ(bundle->m_ScriptCompatibility[0].className, "S");
            EXPECT_EQ(bundle->m_ClassCompatibility, (std::vector<std::pair<int32_t, uint32_t>>{{4, 9}}));
        }
        std::set<int32_t> ids;
        files.CollectObjectsOfStream(name, ids);
        for (int32_t id : ids)
            if (Object* object = Object::IDToPointerNoLoad(id))
                DeleteObjectInternal(object);
        files.UnloadStream(name);
    }
}

// The reference walk visits the preload table, the container's assets, then the main asset, and
// stores what the remapper answers.
TEST_F(AssetBundles, ReferenceRemappingVisitsEveryReferenceInOrder)
{
    AssetBundle* bundle = static_cast<AssetBundle*>(
        Object::AllocateAndAssignInstanceID(AssetBundle::Factory(kMemBaseObject, kCreateObjectDefault)));
    bundle->m_PreloadTable = {PPtr<Object>(11), PPtr<Object>(12)};
    bundle->AddEntry("b", Info(0, 0, 22));
    bundle->AddEntry("a", Info(0, 0, 21));
    bundle->m_MainAsset = Info(0, 0, 31);
    struct Recorder : ReferenceRemapFunctor
    {
        std::vector<int32_t> seen;
        int32_t Remap(int32_t id, uint32_t) override
        {
            seen.push_back(id);
            return id + 1000;
        }
    } recorder;
    ReferenceRemapTransfer transfer(0, true, &recorder);
    bundle->TransferEntry(transfer);
    EXPECT_EQ(recorder.seen, (std::vector<int32_t>{11, 12, 21, 22, 31}));
    EXPECT_EQ(bundle->m_PreloadTable[1].GetInstanceID(), 1012);
    EXPECT_EQ(bundle->AllEntries().first->second.asset.GetInstanceID(), 1021);
    EXPECT_EQ(bundle->m_MainAsset.asset.GetInstanceID(), 1031);
    DeleteObjectInternal(bundle);
}
} // namespace
