// The build, player and quality settings: written with the data writer, read back through the
// asset files and the global-manager loader, their stored layouts byte for byte, older stored
// layouts through the converting reader, and the look-ups and setters.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "Runtime/Foundation/LogAssert.h"
#include "Runtime/Foundation/PlayerPrefs.h"
#include "Runtime/Foundation/StringUtilities.h"
#include "Runtime/Objects/ApplicationServices.h"
#include "Runtime/Objects/EngineInitialization.h"
#include "Runtime/Objects/ManagerContext.h"
#include "Runtime/Objects/ObjectSerializeDefines.h"
#include "Runtime/Player/BuildSettings.h"
#include "Runtime/Player/PlayerSettings.h"
#include "Runtime/Player/QualitySettings.h"
#include "Runtime/Player/SettingsModule.h"
#include "Runtime/Serialization/AssetFileManager.h"
#include "Runtime/Serialization/MemoryCacheWriter.h"
#include "Player/Fuzz/StoredSettings.h"
#include "Support/ConsoleOnStandardOutput.h"
#include "Support/EnvironmentOverride.h"
#include "Support/LogCapture.h"
#include "Support/TempFiles.h"
#include "Tools/SerializedFileWriter/SerializedFileWriter.h"

namespace
{
// Runs once, before the first test of the program, so the tests can create, write and load
// settings objects without setting up the object model themselves.
class SettingsEnvironment : public testing::Environment
{
public:
    void SetUp() override
    {
        RegisterModule_Settings();
        InitializeObjectModel();
        // The test output stays on standard output whatever settings the tests load.
        KeepConsoleOnStandardOutput();
    }
};
// The test framework owns the environment and deletes it at the end. The pointer is kept so that
// the registration runs during static initialization, before main starts the tests, and must not
// be deleted here.
testing::Environment* const s_SettingsEnvironment = testing::AddGlobalTestEnvironment(new SettingsEnvironment);

template<class T>
T* NewManager()
{
    // The cast is unchecked, so T must be the class that its own Factory makes. The object has its
    // constructor defaults only: a QualitySettings made here holds no levels until Reset or
    // CheckConsistency fills them. The caller deletes it with DeleteObjectInternal.
    return static_cast<T*>(Object::AllocateAndAssignInstanceID(T::Factory(kMemBaseObject, kCreateObjectDefault)));
}

// The bytes DirectWriter gives for an object.
template<class T>
std::vector<uint8_t> WriteDirect(T& object)
{
    // The temporary buffer lives only within this call. Its content is copied into a std::vector
    // at the end, which the caller can keep and compare with Bytes::data.
    dynamic_array<uint8_t> bytes(kMemTempAlloc);
    {
        // The inner scope ends the writer and its sink before the buffer is read. CompleteWriting
        // has to come first, since the writer is cached and the buffer counts as finished only
        // after it.
        MemoryCacheWriter sink(bytes);
        DirectWriter writer(0);
        writer.GetCachedWriter().InitWrite(sink);
        object.TransferEntry(writer);
        EXPECT_TRUE(writer.GetCachedWriter().CompleteWriting());
    }
    return std::vector<uint8_t>(bytes.begin(), bytes.end());
}

// Stored bytes written by hand, little-endian.
struct Bytes
{
    // The calls below append here and return the object itself, so a stored layout can be written
    // as one chain in field order.
    std::vector<uint8_t> data;

    // Appends the lowest byte first whatever the byte order of the machine: 0xAABBCCDD becomes DD
    // CC BB AA.
    Bytes& U32(uint32_t v)
    {
        for (int i = 0; i < 4; ++i)
            data.push_back((uint8_t)(v >> (8 * i)));
        return *this;
    }
    // The cast keeps the two's complement bits, so -1 is stored as four FF bytes.
    Bytes& I32(int32_t v) { return U32((uint32_t)v); }
    Bytes& F32(float v)
    {
        uint32_t bits;
        // Copying the bits keeps the exact float pattern. A numeric cast would turn 0.3f into 0.
        memcpy(&bits, &v, 4);
        return U32(bits);
    }
    Bytes& Bool(bool v)
    {
        data.push_back(v ? 1 : 0);
        return *this;
    }
    // Pads with zeros to a multiple of four counted from the start of data, not from the last
    // field. After 14 bools that began on a boundary it adds two bytes, and on an aligned position
    // it adds none.
    Bytes& Align()
    {
        while (data.size() % 4 != 0)
            data.push_back(0);
        return *this;
    }
    // The length counts the characters without the padding. "Co" gives 02 00 00 00, the two
    // letters and two zeros, while an empty string is just the four length bytes.
    Bytes& Str(const std::string& s)
    {
        U32((uint32_t)s.size());
        data.insert(data.end(), s.begin(), s.end());
        return Align();
    }
};

// Looks at direct children only and returns the first one with the name, or null. The result
// points into the given tree, so it is valid only as long as that tree is.
const TypeTree* Child(const TypeTree& node, const char* name)
{
    for (const TypeTree& child : node.m_Children)
    {
        if (child.m_Name == name)
            return &child;
    }
    return nullptr;
}

// Sends the object through the same TransferEntry as WriteDirect, but with a builder that records
// names, types, versions and flags instead of values. The tree is returned by value and stays
// usable after the object is deleted.
template<class T>
TypeTree BuildTree(T& object)
{
    TypeTree tree;
    TypeTreeBuilder builder(tree, 0, &object, (int32_t)sizeof(T));
    object.TransferEntry(builder);
    return tree;
}

// Writes "mainData" with the given objects, then loads the settings slots from it the way the
// player does. Preferences live in the folder too.
class SettingsFileFixture : public testing::Test
{
protected:
    // Saves the global state that the tests change and replaces it with a private one, which the
    // destructor undoes. The folder variable is set before the first PlayerPrefs call, so that the
    // DeleteAll below clears the temporary preferences and not those of the user running the
    // tests.
    SettingsFileFixture()
    {
        m_Environment.Set("XDG_CONFIG_HOME", m_Folder.Path().c_str());
        // LoadSettings overwrites these class IDs for the whole process, so they are copied before
        // any test can load.
        memcpy(m_SavedSlotIDs, GetManagerContext().m_ManagerClassIDs, sizeof(m_SavedSlotIDs));
        for (int32_t slot = 0; slot < ManagerContext::kManagerCount; ++slot)
            m_SavedManagers[slot] = GetManagerFromContext(slot);
        // The asset file manager lives as long as the fixture, so files opened by one test are not
        // carried over into the next.
        CreateAssetFileManager();
        // A product record for the preference store while no settings are loaded.
        m_SavedProduct = GetProductInfoPtr();
        m_Product.companyName = "KavraTests";
        m_Product.productName = "Settings";
        SetProductInfoPtr(&m_Product);
        PlayerPrefs::ResetForTests();
        PlayerPrefs::DeleteAll();
    }
    // Takes the fixture down in an order that matters: the loaded objects go while the asset file
    // manager still exists, and the global pointers are put back afterwards.
    ~SettingsFileFixture() override
    {
        for (Object* object : m_Loaded)
            DeleteObjectInternal(object);
        // A loaded PlayerSettings is itself the product record, and without a load the record is
        // m_Product. Both end with the fixture, so the global pointer has to leave them here.
        SetProductInfoPtr(m_SavedProduct);
        CleanupAssetFileManager();
        memcpy(GetManagerContext().m_ManagerClassIDs, m_SavedSlotIDs, sizeof(m_SavedSlotIDs));
        // The slots may still name objects deleted above. Writing the saved pointers back keeps
        // later tests from reaching them.
        for (int32_t slot = 0; slot < ManagerContext::kManagerCount; ++slot)
            SetManagerPtrInContext(slot, m_SavedManagers[slot]);
        PlayerPrefs::ResetForTests();
    }

    // Loads the three settings slots from the file; only they are in use.
    std::string LoadSettings(SerializedFileWriter& writer)
    {
        // The name is the same for each load, so a test that loads more than once must first
        // unload the stream of the previous file.
        const std::string path = m_Folder.Path("mainData");
        // EXPECT is used because the function returns a value, and the ASSERT macros work only in
        // functions returning void.
        EXPECT_TRUE(writer.WriteToFile(path));
        // Clears each slot before the three below are set, so that the loader looks for no manager
        // that these small files do not hold.
        for (int32_t& id : GetManagerContext().m_ManagerClassIDs)
            id = -1;
        GetManagerContext().m_ManagerClassIDs[ManagerContext::kPlayerSettings] = ClassID_PlayerSettings;
        GetManagerContext().m_ManagerClassIDs[ManagerContext::kBuildSettings] = ClassID_BuildSettings;
        GetManagerContext().m_ManagerClassIDs[ManagerContext::kQualitySettings] = ClassID_QualitySettings;
        // Returns the loader's report, which the callers compare with the empty string to tell
        // that the load succeeded.
        const std::string errors = PlayerLoadGlobalManagers(path);
        for (int32_t slot : {ManagerContext::kPlayerSettings, ManagerContext::kBuildSettings,
                             ManagerContext::kQualitySettings})
        {
            // A file may hold fewer than three managers, so an empty slot is skipped. The ones
            // found are noted for deletion, which is then the fixture's duty.
            if (Object* manager = GetManagerFromContext(slot))
                m_Loaded.push_back(manager);
        }
        return errors;
    }

    // Writes an object made in code and deletes it.
    template<class T>
    void AddMade(SerializedFileWriter& writer, int32_t pathID, T* object)
    {
        // The object is written into the file data first and deleted right after, so the caller's
        // pointer is dead when this returns. What a test reads later can therefore come only from
        // the file, not from the object made in code. Each object in one file needs its own
        // pathID.
        EXPECT_TRUE(writer.AddObject(pathID, T::GetClassIDStatic(), *object));
        DeleteObjectInternal(object);
    }

    TempFolder m_Folder;
    // Declared after the folder, so it is destroyed first, while the folder that its value names
    // still exists.
    EnvironmentOverride m_Environment;
    int32_t m_SavedSlotIDs[ManagerContext::kManagerCount];
    Object* m_SavedManagers[ManagerContext::kManagerCount];
    ProductInfo m_Product;
    ProductInfo* m_SavedProduct = nullptr;
    // The destructor deletes what is listed here. A test that deletes loaded managers itself must
    // also clear the list, or they would be deleted twice.
    std::vector<Object*> m_Loaded;
};
} // namespace

// --- The real path: writer -> file -> asset files -> global managers ---

TEST_F(SettingsFileFixture, ManagersWrittenByTheDataWriterLoadWithEveryField)
{
    // The values set below differ from the constructor defaults, so a field that was lost or
    // swapped on the way shows up after loading. Some fields are left alone to check that defaults
    // survive the trip too.
    SerializedFileWriter writer;
    PlayerSettings* player = NewManager<PlayerSettings>();
    player->companyName = "Acme";
    player->productName = "Rocket Game";
    player->defaultScreenWidth = 640;
    player->defaultScreenHeight = 480;
    player->defaultIsFullScreen = false;
    player->runInBackground = true;
    player->usePlayerLog = false;
    // The value 1 is chosen because reading converts it: it is stored as 1 and comes back as 6.
    player->targetResolution = 1;
    player->m_SupportedAspectRatios.ratio5x4 = false;
    player->wiiLoadingScreenRect = Rectf(1, 2, 3, 4);
    player->wiiLoadingScreenBackground.g = 0.5f;
    player->cursorHotspot.x = 3.0f;
    player->cursorHotspot.y = 7.0f;
    player->xboxSpeechDB = 0x12345678u;
    player->iPhoneBundleIdentifier = "com.acme.rocket";
    AddMade(writer, 1, player);

    BuildSettings* build = NewManager<BuildSettings>();
    build->levels = {"Assets/Scenes/Main.scene", "Assets/Scenes/Second Level.scene", "Assets/End.scene"};
    build->m_Version = "4.3.4f1";
    build->isDebugBuild = false;
    build->usesOnMouseEvents = false;
    build->hasSoftShadows = false;
    // The entries are in ascending class ID order, which the look-up needs.
    build->runtimeClassHashes = {{1, 0x11111111u}, {4, 0x44444444u}, {141, 0xDEADBEEFu}};
    AddMade(writer, 2, build);

    QualitySettings* quality = NewManager<QualitySettings>();
    quality->Reset();
    // Reset has filled in the six standard levels, so index 4 exists. It is "Beautiful" until this
    // line renames it.
    quality->GetQualityLevelsMutable()[4].name = "Very Nice";
    quality->GetQualityLevelsMutable()[4].shadowDistance = 123.5f;
    quality->SetStrippedMaximumLODLevel(1);
    // Besides selecting level 4 in the object, this stores 4 as the user's preference, which would
    // win over the file when loading.
    quality->SetCurrentIndex(4, false);
    PlayerPrefs::DeleteAll(); // the stored index is the only source
    AddMade(writer, 3, quality);

    ASSERT_EQ(LoadSettings(writer), "");

    PlayerSettings* p = GetPlayerSettingsPtr();
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(p->companyName, "Acme");
    EXPECT_EQ(p->productName, "Rocket Game");
    EXPECT_EQ(p->defaultScreenWidth, 640);
    EXPECT_EQ(p->defaultScreenHeight, 480);
    EXPECT_FALSE(p->defaultIsFullScreen);
    EXPECT_TRUE(p->runInBackground);
    EXPECT_FALSE(p->usePlayerLog);
    EXPECT_EQ(p->targetResolution, 6); // converted on the way in
    EXPECT_FALSE(p->m_SupportedAspectRatios.ratio5x4);
    EXPECT_TRUE(p->m_SupportedAspectRatios.others);
    EXPECT_EQ(p->wiiLoadingScreenRect, Rectf(1, 2, 3, 4));
    EXPECT_EQ(p->wiiLoadingScreenBackground.g, 0.5f);
    EXPECT_EQ(p->cursorHotspot.x, 3.0f);
    EXPECT_EQ(p->cursorHotspot.y, 7.0f);
    EXPECT_EQ(p->xboxSpeechDB, 0x12345678u);
    EXPECT_EQ(p->iPhoneBundleIdentifier, "com.acme.rocket");
    // This and the web width below were never set above, so they show the constructor defaults
    // coming back through the file.
    EXPECT_EQ(p->macFullscreenMode, 2);
    EXPECT_EQ(p->defaultScreenWidthWeb, 960);
    // The loaded settings are the product record of the foundation services.
    EXPECT_EQ(GetProductInfoPtr(), static_cast<ProductInfo*>(p));

    BuildSettings* b = GetBuildSettingsPtr();
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(b->levels.size(), 3u);
    // The file names are not stored by the test but derived on loading: the first scene lives in
    // "mainData", and scene i after it in "level" followed by i - 1. Three scenes give "mainData",
    // "level0" and "level1".
    EXPECT_EQ(b->levelFileNames, (std::vector<std::string>{"mainData", "level0", "level1"}));
    EXPECT_EQ(b->m_Version, "4.3.4f1");
    // The packed number is worked out from the version text when loading, so the two must agree.
    EXPECT_EQ(b->packedVersion, GetNumericVersion("4.3.4f1"));
    EXPECT_FALSE(b->isDebugBuild);
    EXPECT_FALSE(b->usesOnMouseEvents);
    EXPECT_FALSE(b->hasSoftShadows);
    EXPECT_TRUE(b->hasShadows);
    EXPECT_EQ(b->GetRuntimeClassHash(141), 0xDEADBEEFu);
    // The scene is found by its file name without folder and extension, and case does not matter:
    // "Assets/Scenes/Second Level.scene" answers to "second level".
    EXPECT_EQ(b->GetLevelIndex("second level"), 1);

    QualitySettings* q = GetQualitySettingsPtr();
    ASSERT_NE(q, nullptr);
    EXPECT_EQ(q->GetQualityLevelCount(), 6);
    EXPECT_EQ(q->GetCurrentIndex(), 4);
    EXPECT_EQ(q->GetCurrent().name, "Very Nice");
    EXPECT_EQ(q->GetCurrentShadowDistance(), 123.5f);
    EXPECT_EQ(q->GetStrippedMaximumLODLevel(), 1);
    // Only level 4 was edited, so the last level still has its standard value.
    EXPECT_EQ(q->GetQualityLevels()[5].particleRaycastBudget, 4096);
}

TEST_F(SettingsFileFixture, TheStoredQualityPreferenceWinsOverTheStoredIndexAndIsClamped)
{
    struct Case
    {
        // A separate flag is needed because 0 is itself a valid preference and could not stand for
        // "none stored".
        bool hasPreference;
        int32_t preference;
        int32_t expected;
    };
    // With six levels the valid indices are 0 to 5. No preference leaves the stored 2, 5 is taken
    // as it is, 40 is cut to 5 and -7 is raised to 0.
    const Case cases[] = {{false, 0, 2}, {true, 5, 5}, {true, 40, 5}, {true, -7, 0}};
    for (const Case& c : cases)
    {
        SerializedFileWriter writer;
        QualitySettings* quality = NewManager<QualitySettings>();
        quality->Reset();
        quality->SetCurrentIndex(2, false);
        AddMade(writer, 1, quality);
        // SetCurrentIndex above has stored 2 as a preference. It is removed so that the first case
        // really reads the index from the file.
        PlayerPrefs::DeleteAll();
        if (c.hasPreference)
            PlayerPrefs::SetInt("KavraGraphicsQuality", c.preference);
        ASSERT_EQ(LoadSettings(writer), "");
        ASSERT_NE(GetQualitySettingsPtr(), nullptr);
        EXPECT_EQ(GetQualitySettings().GetCurrentIndex(), c.expected) << c.preference;
        // Each pass ends by undoing its load. The managers are deleted and the list is cleared,
        // since the fixture would otherwise delete them a second time.
        for (Object* object : m_Loaded)
            DeleteObjectInternal(object);
        m_Loaded.clear();
        // The next pass writes another file under the same path, so the stream opened for this one
        // must be let go first.
        GetAssetFileManager().UnloadStream(m_Folder.Path("mainData"));
    }
}

// The load itself succeeds: the empty list is reported in the log, not in the returned error text.
// One level is kept because the current level must exist for GetCurrent and the setters to work.
TEST_F(SettingsFileFixture, AnEmptyStoredQualityListIsRefusedAndOneDefaultLevelKept)
{
    SerializedFileWriter writer;
    QualitySettings* quality = NewManager<QualitySettings>(); // no levels
    AddMade(writer, 1, quality);
    // Index 3 would be valid among six levels but lies past the end of the single one that
    // remains, so the current index must come out as 0.
    PlayerPrefs::SetInt("KavraGraphicsQuality", 3);
    // The capture starts before loading because the report is written during it.
    LogCapture log(LogCapture::kQuietConsole);
    ASSERT_EQ(LoadSettings(writer), "");
    QualitySettings* q = GetQualitySettingsPtr();
    ASSERT_NE(q, nullptr);
    EXPECT_TRUE(log.Contains("the stored list of quality levels is empty"));
    ASSERT_EQ(q->GetQualityLevelCount(), 1);
    EXPECT_EQ(q->GetCurrentIndex(), 0);
    EXPECT_EQ(q->GetCurrent().name, "Fastest");
    // Selecting and setting keep working on the one level.
    q->SetCurrentIndex(-5, true);
    // With one level, 0 is the only valid index, so -5 is clamped to it.
    EXPECT_EQ(q->GetCurrentIndex(), 0);
    q->SetShadowCascades(3);
    EXPECT_EQ(q->GetCurrent().shadowCascades, 2);
}

TEST_F(SettingsFileFixture, ABuildWithoutScenesHasTheMainDataFileAsItsOneLevel)
{
    SerializedFileWriter writer;
    // The object is written exactly as constructed, with an empty scene list and no version set by
    // the test.
    AddMade(writer, 1, NewManager<BuildSettings>());
    ASSERT_EQ(LoadSettings(writer), "");
    BuildSettings* b = GetBuildSettingsPtr();
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(b->GetLevelCount(), 1);
    // Loading adds one level with an empty path, so level 0 exists and maps to "mainData" even
    // when no scene was listed.
    EXPECT_EQ(b->levels, std::vector<std::string>{""});
    EXPECT_EQ(b->GetLevelFileName(0), "mainData");
    EXPECT_EQ(b->m_Version, "1.6.0");
    EXPECT_EQ(b->packedVersion, GetNumericVersion("1.6.0"));
}

// A damaged "mainData" may hold the class hashes out of order; the look-up searches by halves and
// then answered 0 for classes the table holds.
TEST_F(SettingsFileFixture, ClassHashesStoredOutOfOrderAreReportedAndSorted)
{
    SerializedFileWriter writer;
    BuildSettings* build = NewManager<BuildSettings>();
    // Holds a negative ID, a class stored twice and no useful order, so that sorting, the
    // treatment of duplicates and the look-up are tested together.
    build->runtimeClassHashes = {{141, 0x141u}, {1, 0x1u}, {20, 0x20u}, {4, 0x4u}, {20, 0x2020u}, {-3, 0x3u}};
    AddMade(writer, 1, build);
    LogCapture log(LogCapture::kQuietConsole);
    ASSERT_EQ(LoadSettings(writer), "");
    BuildSettings* b = GetBuildSettingsPtr();
    ASSERT_NE(b, nullptr);
    EXPECT_TRUE(log.Contains("the stored class hashes are not in class ID order"));
    // Equal IDs keep their stored order: 0x20 came before 0x2020 for class 20 and still does after
    // sorting. A sort that is not stable could swap them and change what the look-up answers.
    const std::vector<BuildSettings::ClassHash> sorted = {{-3, 0x3u}, {1, 0x1u},       {4, 0x4u},
                                                          {20, 0x20u}, {20, 0x2020u}, {141, 0x141u}};
    EXPECT_EQ(b->runtimeClassHashes, sorted);
    // For class 20 the first of the two entries must be found. Class 2 is not in the table, so its
    // answer is 0.
    for (const BuildSettings::ClassHash& entry : {BuildSettings::ClassHash{141, 0x141u}, {1, 0x1u}, {20, 0x20u},
                                                  {4, 0x4u}, {-3, 0x3u}, {2, 0u}})
        EXPECT_EQ(b->GetRuntimeClassHash(entry.first), entry.second) << entry.first;
}

TEST_F(SettingsFileFixture, ClassHashesStoredInOrderLoadWithoutAReport)
{
    SerializedFileWriter writer;
    BuildSettings* build = NewManager<BuildSettings>();
    // The two entries for class 4 are neighbours, and equal IDs count as being in order, so no
    // report is expected.
    build->runtimeClassHashes = {{1, 0x1u}, {4, 0x4u}, {4, 0x44u}, {141, 0x141u}};
    AddMade(writer, 1, build);
    LogCapture log(LogCapture::kQuietConsole);
    ASSERT_EQ(LoadSettings(writer), "");
    ASSERT_NE(GetBuildSettingsPtr(), nullptr);
    EXPECT_FALSE(log.Contains("class ID order"));
    // Of the duplicates 0x4 and 0x44 the first one wins, as it does in a table that had to be
    // sorted.
    EXPECT_EQ(GetBuildSettingsPtr()->GetRuntimeClassHash(4), 0x4u);
}

// --- Stored layouts, byte for byte ---

TEST(SettingsLayout, BuildSettingsBytes)
{
    BuildSettings* b = NewManager<BuildSettings>();
    b->levels = {"Assets/Main.scene"};
    b->m_Version = "4.3.4f1";
    b->hasLocalLightShadows = false;
    b->runtimeClassHashes = {{1, 0xAABBCCDDu}};
    Bytes expected;
    // A list of strings is stored as its count followed by the strings. This one has 17
    // characters, so three zeros follow it and the flags start at offset 28.
    expected.U32(1).Str("Assets/Main.scene");
    // The 14 flags take one byte each with no padding in between. They end at offset 42, and the
    // Align below brings the version text to 44.
    for (bool flag : {true, true, false, false, false, false, true, true, true, false, true, true, true, true})
        expected.Bool(flag);
    // The last three numbers are the class hash map: the entry count 1, then the key 1 and its
    // value.
    expected.Align().Str("4.3.4f1").Str("").U32(1).I32(1).U32(0xAABBCCDDu);
    EXPECT_EQ(WriteDirect(*b), expected.data);
    DeleteObjectInternal(b);
}

// Only the two names are set, so the expected bytes pin down the remaining constructor defaults as
// well as the field order. Changing a default, or adding or moving a field, changes these bytes.
TEST(SettingsLayout, PlayerSettingsBytesAreTheConstructorDefaults)
{
    PlayerSettings* p = NewManager<PlayerSettings>();
    p->companyName = "Co";
    p->productName = "Prod";
    Bytes e;
    // A single bool takes one byte but is aligned afterwards, so the next field starts at offset
    // 4.
    e.Bool(false).Align();
    // The fourth of these numbers is targetResolution, at offset 16: four bytes for the padded
    // bool and twelve for the three numbers before it.
    e.I32(0).I32(2).I32(1).I32(0).I32(60);
    e.Str("Co").Str("Prod");
    e.I32(0).I32(0);          // defaultCursor
    e.F32(0).F32(0);          // cursorHotspot
    // The first pair is the default screen size, and the second the size used for the web player.
    e.I32(1024).I32(768).I32(960).I32(600);
    e.I32(1).I32(1).I32(0);
    e.Bool(true).Bool(false).Bool(false).Align();
    e.I32(-1).I32(-1).I32(1);
    // Seven flags and one byte of padding make eight.
    for (int i = 0; i < 7; ++i)
        e.Bool(true);
    e.Align();
    // defaultIsFullScreen .. xboxEnableFitness
    for (bool flag : {true, true, false, false, false, false, true, true, false, false, false, false, false, false,
                      false, false, false, false})
        e.Bool(flag);
    // The 18 flags above take two bytes of padding.
    e.Align();
    e.I32(2).U32(0).Bool(false).Bool(false).Align();
    e.I32(-1).I32(0).F32(1).F32(1).F32(1).F32(1).I32(1000).Str("");
    e.F32(0).F32(0).F32(0).F32(0);
    // The five aspect ratio flags take three bytes of padding.
    for (int i = 0; i < 5; ++i)
        e.Bool(true);
    e.Align();
    e.Str("com.Company.ProductName").Bool(false).Bool(false).Align();
    EXPECT_EQ(WriteDirect(*p), e.data);
    DeleteObjectInternal(p);
}

TEST(SettingsLayout, QualitySettingsBytes)
{
    QualitySettings* q = NewManager<QualitySettings>();
    // One level is added by hand instead of calling Reset, which would put six levels into the
    // expected bytes.
    q->GetQualityLevelsMutable().push_back(QualitySetting());
    q->GetQualityLevelsMutable()[0].name = "Low";
    q->GetQualityLevelsMutable()[0].softVegetation = true;
    q->SetStrippedMaximumLODLevel(2);
    Bytes e;
    // The current index comes first, then the number of levels.
    e.I32(0).U32(1);
    e.Str("Low").I32(0).I32(0).I32(0).I32(1).I32(1).F32(15.0f).I32(1).I32(1).I32(0).I32(0);
    // The two bools share one aligned group, and the second is softVegetation, set above. With the
    // name, ten values before them and four after, they make up the 17 fields that the type tree
    // test counts for a level.
    e.Bool(false).Bool(true).Align();
    e.I32(0).F32(0.3f).I32(0).I32(4);
    // The stripped LOD level is stored once, after the list, and not within a level.
    e.I32(2);
    EXPECT_EQ(WriteDirect(*q), e.data);
    DeleteObjectInternal(q);
}

TEST(SettingsLayout, TypeTreesCarryTheNamesVersionsAndFlags)
{
    BuildSettings* b = NewManager<BuildSettings>();
    const TypeTree build = BuildTree(*b);
    EXPECT_EQ(build.m_Name, "Base");
    EXPECT_EQ(build.m_Type, "BuildSettings");
    EXPECT_EQ(build.m_Version, 2);
    // The scene list, 14 flags, two strings and the class hash map make 18 fields.
    ASSERT_EQ(build.m_Children.size(), 18u);
    const TypeTree* flag = Child(build, "usesOnMouseEvents");
    ASSERT_NE(flag, nullptr);
    EXPECT_EQ(flag->m_MetaFlag, 0x4000u); // the bools end aligned
    const TypeTree* hashes = Child(build, "runtimeClassHashes");
    ASSERT_NE(hashes, nullptr);
    EXPECT_EQ(hashes->m_Type, "map");
    // The map's single entry type sits two steps down: the map's first child is the array, whose
    // second child describes an element. The same steps lead from the quality list to its level
    // type further below.
    const TypeTree& pair = *std::next(hashes->m_Children.front().m_Children.begin());
    EXPECT_EQ(pair.m_Type, "pair");
    EXPECT_EQ(pair.m_Children.front().m_Type, "int");
    EXPECT_EQ(pair.m_Children.back().m_Type, "unsigned int");
    DeleteObjectInternal(b);

    PlayerSettings* p = NewManager<PlayerSettings>();
    const TypeTree player = BuildTree(*p);
    EXPECT_EQ(player.m_Type, "PlayerSettings");
    EXPECT_EQ(player.m_Version, 2);
    EXPECT_EQ(player.m_Children.size(), 62u);
    const TypeTree* hotspot = Child(player, "cursorHotspot");
    ASSERT_NE(hotspot, nullptr);
    EXPECT_EQ(hotspot->m_Type, "Vector2f");
    EXPECT_EQ(hotspot->m_MetaFlag, 0x200000u);
    // The flag given for the hotspot must appear on the vector and also on its two components.
    EXPECT_EQ(hotspot->m_Children.front().m_MetaFlag, 0x200000u);
    EXPECT_EQ(hotspot->m_Children.back().m_MetaFlag, 0x200000u);
    const TypeTree* cursor = Child(player, "defaultCursor");
    ASSERT_NE(cursor, nullptr);
    EXPECT_EQ(cursor->m_Type, "PPtr<Texture2D>");
    const TypeTree* colour = Child(player, "wiiLoadingScreenBackground");
    ASSERT_NE(colour, nullptr);
    EXPECT_EQ(colour->m_Type, "ColorRGBA");
    EXPECT_EQ(colour->m_MetaFlag, 0u);
    const TypeTree* rect = Child(player, "wiiLoadingScreenRect");
    ASSERT_NE(rect, nullptr);
    EXPECT_EQ(rect->m_Version, 2);
    const TypeTree* ratios = Child(player, "m_SupportedAspectRatios");
    ASSERT_NE(ratios, nullptr);
    EXPECT_EQ(ratios->m_Type, "AspectRatios");
    // The stored name starts with a capital although the member is called others. Stored fields
    // are matched by name, so the spelling is part of the format.
    EXPECT_EQ(ratios->m_Children.back().m_Name, "Others");
    EXPECT_EQ(ratios->m_Children.back().m_MetaFlag, 0x4000u);
    EXPECT_EQ(Child(player, "AndroidProfiler")->m_MetaFlag, 0x4000u);
    EXPECT_EQ(Child(player, "defaultScreenWidth")->m_MetaFlag, 0u);
    DeleteObjectInternal(p);

    QualitySettings* q = NewManager<QualitySettings>();
    const TypeTree quality = BuildTree(*q);
    EXPECT_EQ(quality.m_Type, "QualitySettings");
    EXPECT_EQ(quality.m_Version, 5);
    ASSERT_EQ(quality.m_Children.size(), 3u);
    // The flag 0x800 is on the current index and on the level list, but not on the stripped LOD
    // level.
    EXPECT_EQ(Child(quality, "m_CurrentQuality")->m_MetaFlag, 0x800u);
    EXPECT_EQ(Child(quality, "m_StrippedMaximumLODLevel")->m_MetaFlag, 0u);
    const TypeTree* levels = Child(quality, "m_QualitySettings");
    ASSERT_NE(levels, nullptr);
    // The bit 0x8000 is masked out because it results from the alignment inside a level, not from
    // the flags given for the list itself.
    EXPECT_EQ(levels->m_MetaFlag & ~0x8000u, 0x800u); // 0x8000: a child aligns
    const TypeTree& level = *std::next(levels->m_Children.front().m_Children.begin());
    EXPECT_EQ(level.m_Type, "QualitySetting");
    EXPECT_EQ(level.m_Version, 2);
    ASSERT_EQ(level.m_Children.size(), 17u);
    // This is the last bool of its group, so the alignment bit 0x4000 is added to its own flags.
    EXPECT_EQ(Child(level, "softVegetation")->m_MetaFlag, 0x801u | 0x4000u);
    EXPECT_EQ(Child(level, "lodBias")->m_MetaFlag, 0x800u);
    DeleteObjectInternal(q);
}

TEST(SettingsLayout, WritingPlayerSettingsLeavesTheObjectAsItIs)
{
    PlayerSettings* p = NewManager<PlayerSettings>();
    // Reading turns 1 into 6, so this value would reveal a conversion that ran while writing as
    // well, either in the object or in the second set of bytes.
    p->targetResolution = 1;
    const std::vector<uint8_t> first = WriteDirect(*p);
    EXPECT_EQ(p->targetResolution, 1);
    const std::vector<uint8_t> second = WriteDirect(*p);
    EXPECT_EQ(first, second);
    // Field 5 holds the value as it is in memory.
    int32_t stored = 0;
    // Offset 16 is past the padded bool and three four-byte numbers. Copying avoids reading an int
    // through a byte pointer that need not be aligned for it.
    memcpy(&stored, first.data() + 16, 4);
    EXPECT_EQ(stored, 1);

    // Whole files written twice by the data writer are the same.
    dynamic_array<uint8_t> files[2] = {dynamic_array<uint8_t>(kMemTempAlloc), dynamic_array<uint8_t>(kMemTempAlloc)};
    for (dynamic_array<uint8_t>& file : files)
    {
        SerializedFileWriter writer;
        // The object is written directly and not through AddMade, which would delete it, because
        // it is needed for the second file and for the checks after the loop.
        ASSERT_TRUE(writer.AddObject(1, ClassID_PlayerSettings, *p));
        ASSERT_TRUE(writer.Write(file));
    }
    EXPECT_EQ(std::vector<uint8_t>(files[0].begin(), files[0].end()), std::vector<uint8_t>(files[1].begin(), files[1].end()));
    EXPECT_EQ(p->targetResolution, 1);
    DeleteObjectInternal(p);
}

// --- Older stored layouts through the converting reader ---

namespace
{
// PlayerSettings under the old web-player size names, with a few current fields.
struct StoredOldPlayerSettings : StoredSettings::StoredRecord<StoredOldPlayerSettings>
{
    // The record goes by the name of the live class, so the reader takes its fields as an older
    // layout of that class.
    static constexpr const char* kClassName = "PlayerSettings";

    int32_t webWidth = 800;
    int32_t webHeight = 450;
    // The old value 2 is expected to come back as 0.
    int32_t targetResolution = 2;
    std::string productName = "Old Game";

    template<class TransferFunction>
    void Fields(TransferFunction& transfer)
    {
        // The live class writes version 2, so the lower number makes this an older layout for the
        // reader to convert.
        transfer.SetVersion(1);
        // The order here differs from the live class, where targetResolution comes before the
        // product name but after other fields. The converting reader finds fields by name, so the
        // gaps do not matter.
        transfer.Transfer(targetResolution, "targetResolution");
        transfer.Transfer(productName, "productName");
        transfer.Transfer(webWidth, "defaultWebScreenWidth");
        transfer.Transfer(webHeight, "defaultWebScreenHeight");
    }
};

// BuildSettings without a version text.
struct StoredBuildWithoutVersion : StoredSettings::StoredRecord<StoredBuildWithoutVersion>
{
    static constexpr const char* kClassName = "BuildSettings";

    // Two scenes are enough to show that the derived file names are filled in for an old record
    // too.
    std::vector<std::string> levels{"A.scene", "B.scene"};

    template<class TransferFunction>
    void Fields(TransferFunction& transfer)
    {
        transfer.SetVersion(1);
        transfer.Transfer(levels, "levels");
    }
};
} // namespace

TEST_F(SettingsFileFixture, QualityOfVersionFourTakesTheStandaloneLevelAndTheStandardNames)
{
    // Both counts are needed because the naming rule depends on them: exactly six levels take the
    // six standard names, while five keep the names they were stored with.
    for (size_t count : {6u, 5u})
    {
        StoredSettings::StoredQualityV4 stored;
        for (size_t i = 0; i < count; ++i)
        {
            stored.levels.push_back(QualitySetting());
            stored.levels.back().name = "Level " + std::to_string(i);
        }
        SerializedFileWriter writer;
        // The old record is written under the class ID of the live class, so that the loader
        // creates a QualitySettings and fills it from the old fields.
        ASSERT_TRUE(writer.AddObject(1, ClassID_QualitySettings, stored));
        ASSERT_EQ(LoadSettings(writer), "");
        QualitySettings* q = GetQualitySettingsPtr();
        ASSERT_NE(q, nullptr);
        // The test sets no index, and 4 is still inside the list when only five levels are stored.
        EXPECT_EQ(q->GetCurrentIndex(), 4);
        const std::vector<std::string> names = q->GetQualityLevelNames();
        if (count == 6)
            EXPECT_EQ(names, (std::vector<std::string>{"Fastest", "Fast", "Simple", "Good", "Beautiful", "Fantastic"}));
        else
            EXPECT_EQ(names[0], "Level 0");
        // Deletes the managers of this pass and closes the file, since the second count is written
        // under the same path.
        for (Object* object : m_Loaded)
            DeleteObjectInternal(object);
        m_Loaded.clear();
        GetAssetFileManager().UnloadStream(m_Folder.Path("mainData"));
    }
}

TEST_F(SettingsFileFixture, QualityOfVersionThreeAndTwoReadsTheNamedLevels)
{
    struct Case
    {
        int version;
        int32_t expectedProjection;
    };
    // The two versions differ in what is expected for the shadow projection: 1 after reading
    // version 3 and 0 after version 2.
    for (const Case& c : {Case{3, 1}, Case{2, 0}})
    {
        StoredSettings::StoredQualityV3 stored;
        stored.version = c.version;
        for (int i = 0; i < 6; ++i)
        {
            stored.levels[i].name = "stored";
            // The values differ from level to level, so levels read in the wrong order would be
            // noticed.
            stored.levels[i].pixelLightCount = 10 + i;
            // The old layout has a bool where the current one has a count. Levels 1, 3 and 5 are
            // on and must come back with vSyncCount 1, the others with 0.
            stored.levels[i].syncToVBL = i % 2 == 1;
            stored.levels[i].antiAliasing = 4;
        }
        SerializedFileWriter writer;
        ASSERT_TRUE(writer.AddObject(1, ClassID_QualitySettings, stored));
        ASSERT_EQ(LoadSettings(writer), "");
        QualitySettings* q = GetQualitySettingsPtr();
        ASSERT_NE(q, nullptr);
        ASSERT_EQ(q->GetQualityLevelCount(), 6);
        EXPECT_EQ(q->GetCurrentIndex(), 4);
        // The standard levels are built anew for comparison, since the reader lays the stored
        // fields over them.
        const std::vector<QualitySetting> defaults = QualitySettings::CreateDefaultQualityLevels();
        for (int i = 0; i < 6; ++i)
        {
            const QualitySetting& level = q->GetQualityLevels()[(size_t)i];
            // Unlike six levels of version 4, these keep the name they were stored with.
            EXPECT_EQ(level.name, "stored");
            EXPECT_EQ(level.pixelLightCount, 10 + i);
            EXPECT_EQ(level.antiAliasing, 4);
            EXPECT_EQ(level.vSyncCount, i % 2 == 1 ? 1 : 0) << i;
            EXPECT_EQ(level.shadowProjection, c.expectedProjection);
            // What the old record did not store keeps the default level's value.
            EXPECT_EQ(level.particleRaycastBudget, defaults[(size_t)i].particleRaycastBudget);
        }
        for (Object* object : m_Loaded)
            DeleteObjectInternal(object);
        m_Loaded.clear();
        GetAssetFileManager().UnloadStream(m_Folder.Path("mainData"));
    }
}

TEST_F(SettingsFileFixture, OldPlayerAndBuildSettingsAreReadUnderTheirOldNamesAndDefaults)
{
    SerializedFileWriter writer;
    StoredOldPlayerSettings player;
    ASSERT_TRUE(writer.AddObject(1, ClassID_PlayerSettings, player));
    StoredBuildWithoutVersion build;
    ASSERT_TRUE(writer.AddObject(2, ClassID_BuildSettings, build));
    ASSERT_EQ(LoadSettings(writer), "");

    PlayerSettings* p = GetPlayerSettingsPtr();
    ASSERT_NE(p, nullptr);
    // The stored names defaultWebScreenWidth and defaultWebScreenHeight lead to these members. 800
    // and 450 differ from the defaults 960 and 600, so a name that was not recognised would show.
    EXPECT_EQ(p->defaultScreenWidthWeb, 800);
    EXPECT_EQ(p->defaultScreenHeightWeb, 450);
    EXPECT_EQ(p->targetResolution, 0);
    EXPECT_EQ(p->productName, "Old Game");
    EXPECT_EQ(p->defaultScreenWidth, 1024); // absent: the default
    EXPECT_TRUE(p->usePlayerLog);

    BuildSettings* b = GetBuildSettingsPtr();
    ASSERT_NE(b, nullptr);
    // Without a stored version text the default "1.6.0" is used, and the packed number is derived
    // from it.
    EXPECT_EQ(b->m_Version, "1.6.0");
    EXPECT_EQ(b->packedVersion, GetNumericVersion("1.6.0"));
    EXPECT_EQ(b->GetLevelFileName(1), "level0");
}

// --- Look-ups and setters ---

TEST(BuildSettingsLookups, LevelNamesFilesAndIndices)
{
    BuildSettings* b = NewManager<BuildSettings>();
    b->levels = {"Assets/Main.scene", "Assets/Sub/Second.scene", "Other/main.scene"};
    // Called by hand because the object was filled in code and not loaded, which is when this step
    // would otherwise follow.
    b->PostLoad(0);
    struct FileCase
    {
        int32_t index;
        const char* file;
        const char* name;
    };
    // The index 3 is one past the last scene. Like -1 it gives empty strings instead of an error.
    for (const FileCase& c : {FileCase{0, "mainData", "Main"}, FileCase{1, "level0", "Second"},
                              FileCase{2, "level1", "main"}, FileCase{3, "", ""}, FileCase{-1, "", ""}})
    {
        EXPECT_EQ(b->GetLevelFileName(c.index), c.file) << c.index;
        EXPECT_EQ(b->GetLevelName(c.index), c.name) << c.index;
    }
    struct IndexCase
    {
        const char* name;
        int32_t index;
    };
    // "main" fits scenes 0 and 2, and the first one wins. Case is ignored, but the name must be
    // the bare file name: with a folder or an extension it finds nothing, and neither does an
    // empty name.
    for (const IndexCase& c : {IndexCase{"main", 0}, IndexCase{"MAIN", 0}, IndexCase{"Second", 1},
                               IndexCase{"Main.scene", -1}, IndexCase{"Assets/Main", -1}, IndexCase{"Sub/Second", -1},
                               IndexCase{"", -1}, IndexCase{"Third", -1}})
        EXPECT_EQ(b->GetLevelIndex(c.name), c.index) << c.name;
    EXPECT_EQ(b->GetLevelFileNameByName("second"), "level0");
    EXPECT_EQ(b->GetLevelFileNameByName("nothing"), "");

    LogCapture log(LogCapture::kQuietConsole);
    // Returns -1 like GetLevelIndex for an unknown scene, but also logs a message meant for the
    // user, whose exact text is checked.
    EXPECT_EQ(b->GetLevelIndexOrError("Missing"), -1);
    EXPECT_TRUE(log.Contains("Level Missing couldn't be found because it has not been added to the build settings.\n"
                             "To add a level to the build settings use the menu File->Build Settings..."));
    DeleteObjectInternal(b);
}

TEST(BuildSettingsLookups, ClassHashes)
{
    BuildSettings* b = NewManager<BuildSettings>();
    EXPECT_EQ(b->GetRuntimeClassHash(1), 0u);
    // Set directly, so no loading step sorts it. The list must be in ascending order here, because
    // the look-up searches by halves.
    b->runtimeClassHashes = {{-5, 0x5u}, {1, 0x1u}, {20, 0x20u}, {141, 0x141u}};
    struct Case
    {
        int32_t classID;
        uint32_t hash;
    };
    // The known classes include both ends of the table. The unknown ones lie in a gap (2), below
    // the first entry (-6) and above the last (500), and give 0.
    for (const Case& c : {Case{-5, 0x5u}, Case{1, 0x1u}, Case{20, 0x20u}, Case{141, 0x141u}, Case{2, 0u},
                          Case{-6, 0u}, Case{500, 0u}})
        EXPECT_EQ(b->GetRuntimeClassHash(c.classID), c.hash) << c.classID;
    DeleteObjectInternal(b);
}

TEST(PlayerSettingsRules, AspectRatios)
{
    PlayerSettings* p = NewManager<PlayerSettings>();
    struct Case
    {
        AspectRatios flags;
        int32_t width, height;
        bool supported;
    };
    // Starts with the five flags off, so that each set below allows exactly one kind of ratio.
    AspectRatios none{false, false, false, false, false};
    AspectRatios only4x3 = none;
    only4x3.ratio4x3 = true;
    AspectRatios only16x10 = none;
    only16x10.ratio16x10 = true;
    AspectRatios only16x9 = none;
    only16x9.ratio16x9 = true;
    AspectRatios onlyOthers = none;
    onlyOthers.others = true;
    // The comparison allows some rounding: 1366x768 is about 1.7786 and not exactly 16:9, which is
    // about 1.7778, yet it counts as 16:9. A width or height of 0 matches no known ratio, so only
    // the "others" flag can allow it.
    const Case cases[] = {
        {only4x3, 1024, 768, true},    {none, 1024, 768, false},     {only16x10, 1280, 800, true},
        {only4x3, 1280, 800, false},   {only16x9, 1366, 768, true},  {onlyOthers, 1000, 1000, true},
        {only4x3, 1000, 1000, false},  {onlyOthers, 0, 768, true},   {only4x3, 1024, 0, false},
        {onlyOthers, 1024, 768, false}, // a known ratio that is off is not an "other"
    };
    for (const Case& c : cases)
    {
        p->m_SupportedAspectRatios = c.flags;
        EXPECT_EQ(p->IsAspectRatioSupported(c.width, c.height), c.supported) << c.width << "x" << c.height;
    }
    DeleteObjectInternal(p);
}

TEST(PlayerSettingsRules, AutoRotationFlags)
{
    PlayerSettings* p = NewManager<PlayerSettings>();
    {
        LogCapture log(LogCapture::kQuietConsole);
        // An orientation that does not exist changes nothing, which the loop below confirms: the
        // four real ones are still allowed. Reading one gives false.
        p->SetAutoRotationAllowed(5, false);
        EXPECT_TRUE(log.Contains("orientation out of range, ignoring"));
        EXPECT_FALSE(p->GetAutoRotationAllowed(-1));
        EXPECT_TRUE(log.Contains("orientation out of range"));
    }
    for (int32_t o = 0; o < 4; ++o)
        EXPECT_TRUE(p->GetAutoRotationAllowed(o));

    struct Case
    {
        int32_t defaultOrientation;
        bool portraitBack;
    };
    // Portrait is forced back on only when the default orientation is auto-rotation. With a fixed
    // orientation the four flags may all be off.
    for (const Case& c : {Case{PlayerSettings::kAutoRotation, true}, Case{PlayerSettings::kLandscapeLeft, false}})
    {
        p->defaultScreenOrientation = c.defaultOrientation;
        LogCapture log(LogCapture::kQuietConsole);
        // Only the last call leaves no orientation allowed, so the rule can act only at that
        // point.
        for (int32_t o = 3; o >= 0; --o)
            p->SetAutoRotationAllowed(o, false);
        EXPECT_EQ(p->GetAutoRotationAllowed(PlayerSettings::kPortrait), c.portraitBack);
        EXPECT_FALSE(p->GetAutoRotationAllowed(PlayerSettings::kLandscapeLeft));
        EXPECT_EQ(log.Contains("all orientations are disabled for auto-rotation. Enabling Portrait"), c.portraitBack);
        // Allows the four orientations again so that the next case starts from the same state.
        for (int32_t o = 0; o < 4; ++o)
            p->SetAutoRotationAllowed(o, true);
    }
    DeleteObjectInternal(p);
}

TEST(PlayerSettingsRules, ConsistencyClampsPathAndColourSpace)
{
    PlayerSettings* p = NewManager<PlayerSettings>();
    struct Case
    {
        int32_t path, colour, expectedPath, expectedColour;
    };
    // The path is limited to 0 to 2 and the colour space to 0 or 1, so path -1 with colour 5
    // becomes 0 and 1. The valid pair 2 and 1 stays as it is, and comes last because the colour
    // space checks after the loop need an active value of 1.
    for (const Case& c : {Case{-1, 5, 0, 1}, Case{7, -3, 2, 0}, Case{2, 1, 2, 1}})
    {
        p->m_RenderingPath = c.path;
        p->m_ActiveColorSpace = c.colour;
        p->CheckConsistency();
        EXPECT_EQ(p->m_RenderingPath, c.expectedPath);
        EXPECT_EQ(p->m_ActiveColorSpace, c.expectedColour);
    }
    // Without a framebuffer that writes sRGB the colour space is gamma.
    EXPECT_EQ(p->GetValidatedColorSpace(), 0);
    // The stored colour space is still 1. Once the hook reports an sRGB framebuffer, it is passed
    // on instead of being replaced by 0.
    PlayerSettingsHooks hooks;
    hooks.hasSRGBFramebuffer = [] { return true; };
    SetPlayerSettingsHooks(hooks);
    EXPECT_EQ(p->GetValidatedColorSpace(), 1);
    // The hooks are shared by the whole process, so the empty set is put back for later tests.
    SetPlayerSettingsHooks(PlayerSettingsHooks());
    DeleteObjectInternal(p);
}

namespace
{
// What the quality level pushed to the higher layers.
struct Pushed
{
    // The start values mark settings that have not been pushed. The levels used here push 0 or
    // more, so -1 cannot be mistaken for a real value.
    int aniso = -1, textureLimit = -1, maximumLOD = -1, resolutions = 0;
    float lodBias = -1.0f;
};
// Has static storage so that the hook functions can reach it without capturing anything. The
// fixture resets it for each test.
Pushed s_Pushed;

// Adds a QualitySettings with the six standard levels and hooks that record what it pushes. The
// base class is constructed first, so the preferences this object writes already go to the
// temporary folder.
class QualityFixture : public SettingsFileFixture
{
protected:
    QualityFixture()
    {
        s_Pushed = Pushed();
        QualitySettingsHooks hooks;
        hooks.setAnisoLimit = [](int32_t v) { s_Pushed.aniso = v; };
        hooks.setMasterTextureLimit = [](int32_t v, bool) { s_Pushed.textureLimit = v; };
        hooks.setLODBias = [](float v) { s_Pushed.lodBias = v; };
        hooks.setMaximumLODLevel = [](int32_t v) { s_Pushed.maximumLOD = v; };
        hooks.reapplyCurrentResolution = [] { ++s_Pushed.resolutions; };
        // The current hooks must be read before they are replaced, or the destructor would put the
        // recording ones back.
        m_SavedHooks = GetQualitySettingsHooks();
        SetQualitySettingsHooks(hooks);
        quality = NewManager<QualitySettings>();
        quality->Reset();
    }
    ~QualityFixture() override
    {
        DeleteObjectInternal(quality);
        SetQualitySettingsHooks(m_SavedHooks);
        // One of the tests turns world playing off, so it is switched on again after each test.
        SetIsWorldPlaying(true);
    }
    // Owned by the fixture. It never enters a manager slot or m_Loaded, so the destructor here has
    // to delete it.
    QualitySettings* quality;
    QualitySettingsHooks m_SavedHooks;
};
} // namespace

TEST_F(QualityFixture, ResetGivesTheSixLevelsAndGood)
{
    EXPECT_EQ(quality->GetQualityLevelNames(),
              (std::vector<std::string>{"Fastest", "Fast", "Simple", "Good", "Beautiful", "Fantastic"}));
    // Index 3 is "Good", counted from 0 in the names above.
    EXPECT_EQ(quality->GetCurrentIndex(), 3);
    EXPECT_EQ(quality->GetCurrent().shadowDistance, 40.0f);
    EXPECT_EQ(quality->GetQualityLevels()[0].textureQuality, 1);
    EXPECT_EQ(quality->GetQualityLevels()[4].antiAliasing, 2);
}

TEST_F(QualityFixture, SetCurrentIndexClampsStoresThePreferenceAndApplies)
{
    struct Case
    {
        int32_t requested, selected;
    };
    for (const Case& c : {Case{-3, 0}, Case{99, 5}, Case{2, 2}})
    {
        quality->SetCurrentIndex(c.requested, false);
        EXPECT_EQ(quality->GetCurrentIndex(), c.selected);
        // The preference holds the clamped index, not the requested one: a request for 99 stores
        // 5. The fallback of -100 is no possible index, so a missing preference would fail the
        // check.
        EXPECT_EQ(PlayerPrefs::GetInt("KavraGraphicsQuality", -100), c.selected);
        const QualitySetting& level = quality->GetCurrent();
        EXPECT_EQ(s_Pushed.aniso, level.anisotropicTextures);
        EXPECT_EQ(s_Pushed.textureLimit, level.textureQuality);
        EXPECT_EQ(s_Pushed.lodBias, level.lodBias);
    }
    EXPECT_TRUE(quality->SetCurrentIndexByName("Beautiful", false));
    EXPECT_EQ(quality->GetCurrentIndex(), 4);
    // Quality names must match exactly, including case, unlike the scene names in BuildSettings. A
    // name that is not found returns false and leaves the selection at 4.
    EXPECT_FALSE(quality->SetCurrentIndexByName("beautiful", false));
    EXPECT_FALSE(quality->SetCurrentIndexByName("Beautifu", false));
    EXPECT_EQ(quality->GetCurrentIndex(), 4);
}

TEST_F(QualityFixture, ExpensiveChangesReapplyTheResolutionOnlyWhenSamplesOrSyncChange)
{
    struct Case
    {
        int32_t from, to;
        bool expensive;
        int resolutions;
    };
    // Going from 3 to 4 needs the screen set up again, but this is done only if the caller allows
    // expensive changes. Levels 4 and 5 have the same sample and sync settings, so nothing is
    // requested even when it is allowed.
    const Case cases[] = {{3, 4, true, 1}, {3, 4, false, 0}, {4, 5, true, 0}, {0, 3, true, 1}};
    for (const Case& c : cases)
    {
        quality->SetCurrentIndex(c.from, false);
        // Moving to the starting level may itself count something, so the counter is cleared just
        // before the change that is measured.
        s_Pushed.resolutions = 0;
        quality->SetCurrentIndex(c.to, c.expensive);
        EXPECT_EQ(s_Pushed.resolutions, c.resolutions) << c.from << " -> " << c.to;
    }
}

TEST_F(QualityFixture, WithoutAScreenHookTheResolutionRequestIsMadeAgain)
{
    // Copies the recording hooks and removes just one of them. The fixture's destructor restores
    // the hooks that were there before the test.
    QualitySettingsHooks hooks = GetQualitySettingsHooks();
    hooks.reapplyCurrentResolution = nullptr;
    SetQualitySettingsHooks(hooks);
    // Leaves a last request behind, which the anti-aliasing change has to repeat with the same
    // size and refresh rate.
    RequestResolutionService(800, 600, false, 60);
    quality->SetAntiAliasing(8);
    const ResolutionRequest request = GetLastResolutionRequest();
    EXPECT_EQ(request.width, 800);
    EXPECT_EQ(request.height, 600);
    EXPECT_EQ(request.refreshRate, 60);
}

TEST_F(QualityFixture, StrippedLODLevelIsTheFloorOnlyWhilePlaying)
{
    quality->SetStrippedMaximumLODLevel(2);
    SetIsWorldPlaying(true);
    quality->ApplySettings(-1, false);
    // The level itself asks for LOD 0, but levels below 2 were stripped from the build, so 2 is
    // pushed while playing. Outside play mode the level's own 0 is used.
    EXPECT_EQ(s_Pushed.maximumLOD, 2);
    SetIsWorldPlaying(false);
    quality->ApplySettings(-1, false);
    EXPECT_EQ(s_Pushed.maximumLOD, 0);
}

TEST_F(QualityFixture, SettersStoreClampAndCompareAsTheirRulesSay)
{
    struct CascadeCase
    {
        int32_t value, stored;
    };
    // The stored value is the largest of 1, 2 and 4 that does not exceed the request, and at least
    // 1. So 3 becomes 2, and 9 becomes 4.
    for (const CascadeCase& c : {CascadeCase{3, 2}, CascadeCase{0, 1}, CascadeCase{-2, 1}, CascadeCase{9, 4},
                                 CascadeCase{4, 4}, CascadeCase{1, 1}, CascadeCase{2, 2}})
    {
        quality->SetShadowCascades(c.value);
        EXPECT_EQ(quality->GetCurrent().shadowCascades, c.stored) << c.value;
    }
    quality->SetShadowDistance(-4.0f);
    EXPECT_EQ(quality->GetCurrent().shadowDistance, 0.0f);
    quality->SetShadowProjection(7);
    EXPECT_EQ(quality->GetCurrent().shadowProjection, 1);
    quality->SetShadowProjection(-1);
    EXPECT_EQ(quality->GetCurrent().shadowProjection, 0);

    // Anti-aliasing settles through the consistency pass, and re-requests the screen once per change.
    struct SampleCase
    {
        int32_t value, stored;
        int resolutions;
    };
    // The samples settle on 0, 2, 4 or 8, rounding down: 6 gives 4, 1 gives 0 and 12 gives 8. The
    // order of the cases matters, since the second one asks for the 4 that the first one left
    // behind and so must not request the screen again.
    for (const SampleCase& c : {SampleCase{6, 4, 1}, SampleCase{4, 4, 0}, SampleCase{1, 0, 1}, SampleCase{3, 2, 1},
                                SampleCase{12, 8, 1}})
    {
        s_Pushed.resolutions = 0;
        quality->SetAntiAliasing(c.value);
        EXPECT_EQ(quality->GetCurrent().antiAliasing, c.stored) << c.value;
        EXPECT_EQ(s_Pushed.resolutions, c.resolutions) << c.value;
    }

    // The apply-settings setters push the level again only on a change.
    s_Pushed.textureLimit = -1;
    // Sets the value the level already has. The marker -1 staying in place proves that nothing was
    // pushed.
    quality->SetMasterTextureLimit(quality->GetCurrent().textureQuality);
    EXPECT_EQ(s_Pushed.textureLimit, -1);
    quality->SetMasterTextureLimit(3);
    EXPECT_EQ(s_Pushed.textureLimit, 3);
    quality->SetLODBias(2.5f);
    EXPECT_EQ(s_Pushed.lodBias, 2.5f);
    // A request for 3 settles on 2 here, just as the cascades do.
    quality->SetBlendWeights(3);
    EXPECT_EQ(quality->GetCurrent().blendWeights, 2);
    quality->SetVSyncCount(5);
    EXPECT_EQ(quality->GetCurrent().vSyncCount, 2);
    // The maximum LOD level is limited to 7.
    quality->SetMaximumLODLevel(9);
    EXPECT_EQ(quality->GetCurrent().maximumLODLevel, 7);
    quality->SetAnisotropicTextures(2);
    EXPECT_EQ(s_Pushed.aniso, 2);
    quality->SetParticleRaycastBudget(77);
    EXPECT_EQ(quality->GetCurrent().particleRaycastBudget, 77);
    quality->SetPixelLightCount(-3); // stored as given; the next consistency pass clamps it
    EXPECT_EQ(quality->GetCurrent().pixelLightCount, -3);
    quality->CheckConsistency();
    EXPECT_EQ(quality->GetCurrent().pixelLightCount, 0);
}

TEST_F(QualityFixture, ConsistencyFillsAnEmptyListAndClampsEveryLevel)
{
    // This object was never given its levels by Reset. The consistency check adds the same number,
    // but leaves the current index at 0, where Reset selects 3.
    QualitySettings* empty = NewManager<QualitySettings>();
    empty->CheckConsistency();
    EXPECT_EQ(empty->GetQualityLevelCount(), 6);
    EXPECT_EQ(empty->GetCurrentIndex(), 0);
    DeleteObjectInternal(empty);

    // Level 1 is not the current one, which is 3, so its changes show that the check goes beyond
    // the selected level. The reference stays valid because the list is not empty and no levels
    // are added.
    QualitySetting& odd = quality->GetQualityLevelsMutable()[1];
    odd.shadows = 9;
    odd.shadowResolution = -1;
    odd.blendWeights = 0;
    odd.textureQuality = 11;
    odd.anisotropicTextures = 4;
    odd.lodBias = -1.0f;
    // The raycast budget has no limit in the consistency check, so -5 is expected to remain, while
    // the other odd values are brought into range.
    odd.particleRaycastBudget = -5;
    quality->CheckConsistency();
    EXPECT_EQ(odd.shadows, 2);
    EXPECT_EQ(odd.shadowResolution, 0);
    EXPECT_EQ(odd.blendWeights, 1);
    EXPECT_EQ(odd.textureQuality, 10);
    EXPECT_EQ(odd.anisotropicTextures, 3);
    EXPECT_EQ(odd.lodBias, 0.0f);
    EXPECT_EQ(odd.particleRaycastBudget, -5);
}
