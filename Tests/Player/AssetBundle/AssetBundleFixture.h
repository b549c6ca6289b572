#pragma once
// The fixture of the bundle tests: a data folder holding the game's own files (a level file and
// one other), build settings naming two levels, and packages written outside the data folder.
// Every bundle a test loads is unloaded (with its objects) at the end.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "AssetBundleTestSupport.h"
#include "Runtime/Foundation/File.h"
#include "Runtime/Foundation/FileSystem.h"
#include "Runtime/Objects/ManagerContext.h"
#include "Runtime/Objects/ObjectSerializeDefines.h"
#include "Runtime/Player/AssetBundleLoading.h"
#include "Runtime/Player/BuildSettings.h"
#include "Runtime/Player/PreloadManager.h"
#include "Runtime/Serialization/AssetFileManager.h"
#include "Support/LogCapture.h"
#include "Support/TempFiles.h"

namespace AssetBundleTestData
{
// Matches assets by engine class; a game object asked for a component class gives that component.
inline Object* MatchClass(Object& asset, void* context)
{
    const int32_t classID = *static_cast<int32_t*>(context);
    if (Object::IsDerivedFromClassID(asset.GetClassID(), classID))
        return &asset;
    if (asset.GetClassID() == ClassID_GameObject)
        return static_cast<GameObject&>(asset).QueryComponent(classID);
    return nullptr;
}

inline std::string Names(const std::vector<Object*>& objects)
{
    std::string text;
    for (Object* object : objects)
        text += std::string(text.empty() ? "" : " ") + (object != nullptr ? object->GetName() : "null") + ":" +
                Object::ClassIDToString(object != nullptr ? object->GetClassID() : 0);
    return text;
}

inline bool IsLoaded(int32_t instanceID)
{
    return Object::IDToPointerNoLoad(instanceID) != nullptr;
}

class AssetBundles : public testing::Test
{
protected:
    void SetUp() override
    {
        m_PreviousFolder = GetCurrentDirectory();
        SetCurrentDirectory(m_Data.Path());
        // The game's own files: a level and a file of the data folder.
        ASSERT_TRUE(WriteBytesToFile("x", 1, m_Data.Path("level0")));
        ASSERT_TRUE(WriteBytesToFile("x", 1, m_Data.Path("Extra.Data")));
        m_Build = static_cast<BuildSettings*>(
            Object::AllocateAndAssignInstanceID(BuildSettings::Factory(kMemBaseObject, kCreateObjectDefault)));
        m_Build->levels = {"Assets/Start.scene", "Assets/Scenes/LevelA.scene"};
        m_Build->PostLoad(0);
        SetManagerPtrInContext(ManagerContext::kBuildSettings, m_Build);
    }
    void TearDown() override
    {
        GetPreloadManager().FinishAllOperations();
        for (int32_t id : m_Bundles)
            if (AssetBundle* bundle = dynamic_cast<AssetBundle*>(Object::IDToPointerNoLoad(id)))
            {
                LogCapture quiet(LogCapture::kQuietConsole);
                AssetBundle::Unload(*bundle, true);
            }
        SetManagerPtrInContext(ManagerContext::kBuildSettings, nullptr);
        DeleteObjectInternal(m_Build);
        SetCurrentDirectory(m_PreviousFolder);
    }

    // Writes the package as an uncompressed bundle file outside the data folder.
    std::string WriteBundle(const std::string& fileName, const std::vector<FixtureFile>& files,
                            SerializedFileWriterOptions base = SerializedFileWriterOptions())
    {
        std::vector<uint8_t> bytes;
        EXPECT_TRUE(Pack(files, RawBundleOptions(), true, bytes, base));
        const std::string path = m_Packages.Path(fileName);
        EXPECT_TRUE(WriteBytesToFile(bytes.data(), int64_t(bytes.size()), path));
        return path;
    }
    std::string WriteBytes(const std::string& fileName, const std::vector<uint8_t>& bytes)
    {
        const std::string path = m_Packages.Path(fileName);
        EXPECT_TRUE(WriteBytesToFile(bytes.data(), int64_t(bytes.size()), path));
        return path;
    }

    AssetBundle* Load(const std::string& path)
    {
        AssetBundle* bundle = LoadAssetBundleFromFile(path);
        if (bundle != nullptr)
            m_Bundles.push_back(bundle->GetInstanceID());
        return bundle;
    }

    TempFolder m_Data;
    TempFolder m_Packages;
    std::string m_PreviousFolder;
    BuildSettings* m_Build = nullptr;
    std::vector<int32_t> m_Bundles;
};


// The layouts of older builds, as those builds stored them: version 1 (name -> reference, main
// reference) and version 2 (everything but the runtime flag).
struct OldBundleLayout
{
    int version = 3;
    std::string name = "old";
    std::vector<std::pair<std::string, PPtr<Object>>> container;
    PPtr<Object> mainAsset;
    std::vector<PPtr<Object>> preloadTable;
    std::vector<std::pair<std::string, AssetInfo>> fullContainer;
    AssetInfo fullMainAsset;

    template<class T>
    void Fields(T& transfer)
    {
        transfer.SetVersion(version);
        transfer.Transfer(name, "m_Name", 1);
        if (version == 1)
        {
            transfer.TransferWithTypeString(container, "m_Container", "map");
            transfer.Transfer(mainAsset, "m_MainAsset");
            return;
        }
        transfer.Transfer(preloadTable, "m_PreloadTable");
        transfer.TransferWithTypeString(fullContainer, "m_Container", "map");
        transfer.Transfer(fullMainAsset, "m_MainAsset");
        std::vector<AssetBundleScriptInfo> scripts(1);
        scripts[0].className = "S";
        transfer.Transfer(scripts, "m_ScriptCompatibility");
        std::vector<std::pair<int32_t, uint32_t>> classes = {{4, 9}};
        transfer.Transfer(classes, "m_ClassCompatibility");
    }
    void TransferEntry(DirectWriter& transfer) { Fields(transfer); }
    void TransferEntry(TypeTreeBuilder& transfer)
    {
        transfer.BeginTransfer("Base", "AssetBundle", nullptr, 0);
        Fields(transfer);
        transfer.EndTransfer();
    }
};

// Where the first file of a bundle file starts.
inline uint32_t FileOffsetOfFirst(const std::string& path)
{
    std::string text;
    if (!ReadStringFromFile(text, path))
        return 0;
    std::vector<uint8_t> bytes(text.begin(), text.end());
    std::vector<uint32_t> places;
    return FilePlaces(bytes, true, places) && !places.empty() ? places[0] : 0;
}
} // namespace AssetBundleTestData
