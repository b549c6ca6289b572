/*
 * Checks how the application's data, cache, temporary and bundle folders are derived from product
 * names, environment variables and the disk. Tests put temporary values in place through scope
 * objects, call the path getters, and compare the result with a path built by hand. The names and
 * the environment must be set before a getter is called. Some getters also create the folder they
 * return, so the state of the disk is part of what is tested.
 */
#include <gtest/gtest.h>

#include <cstdlib>

#include "Platform/Linux/BundlePaths.h"
#include "Runtime/Foundation/ApplicationFolders.h"
#include "Runtime/Foundation/ProductInfo.h"
#include "Runtime/Foundation/FileSystem.h"
#include "Support/EnvironmentOverride.h"
#include "Support/TempFiles.h"

namespace
{
// Installs product names and a bundle identifier for one scope. The global pointer refers to
// m_Settings inside this object, so it has to be cleared before the object goes away.
struct NamesScope
{
    NamesScope(const char* company, const char* product, const char* identifier)
    {
        m_Settings.companyName = company;
        m_Settings.productName = product;
        SetProductInfoPtr(&m_Settings);
        SetMainBundleIdentifier(identifier);
    }
    ~NamesScope()
    {
        // The destructor body runs before members are destroyed, so the global never points at a
        // dead m_Settings.
        SetProductInfoPtr(nullptr);
        SetMainBundleIdentifier("");
    }
    ProductInfo m_Settings;
};
}

TEST(ApplicationFolders, FolderName)
{
    NamesScope names("My Co.", "Game: One", "com.example.game");
    // The space in the product name becomes an underscore, while its colon and the space in the
    // company name are kept.
    EXPECT_EQ(GetApplicationFolderName(true), "My Co./Game:_One");
    EXPECT_EQ(GetApplicationFolderName(false), "com.example.game");
}

TEST(ApplicationFolders, PersistentDataFindsTheCompanyFolderOfEarlierRuns)
{
    TempFolder folder;
    EnvironmentOverride cache("XDG_CACHE_HOME", folder.Path("cache").c_str());
    NamesScope names("Acme", "Rocket", "com.acme.rocket");
    const std::string root = folder.Path("cache/kavra");
    EXPECT_EQ(GetUserCachesFolder(), root);

    // Nothing there yet: the bundle-identifier folder is made.
    EXPECT_EQ(GetPersistentDataPath(), root + "/com.acme.rocket");
    EXPECT_TRUE(IsDirectoryCreated(root + "/com.acme.rocket"));

    // A folder named after company and product wins once it exists.
    ASSERT_TRUE(CreateDirectoryRecursive(root + "/Acme/Rocket"));
    // The same call now gives another answer, so the choice is made again on each call and not
    // remembered from the first.
    EXPECT_EQ(GetPersistentDataPath(), root + "/Acme/Rocket");
}

TEST(ApplicationFolders, TemporaryCacheUnderTMPDIR)
{
    TempFolder folder;
    NamesScope names("Acme", "Rocket", "com.acme.rocket");
    {
        EnvironmentOverride tmp("TMPDIR", folder.Path("tmp").c_str());
        EXPECT_EQ(GetTemporaryCachePath(), folder.Path("tmp/com.acme.rocket"));
        EXPECT_TRUE(IsDirectoryCreated(folder.Path("tmp/com.acme.rocket")));
    }
    {
        // Set but empty is expected to act like unset, the case after this one.
        EnvironmentOverride tmp("TMPDIR", "");
        EXPECT_EQ(GetUserTemporaryFolder(), "/tmp");
    }
    {
        EnvironmentOverride tmp("TMPDIR", nullptr);
        EXPECT_EQ(GetUserTemporaryFolder(), "/tmp");
    }
}

TEST(ApplicationFolders, MissingRootsGiveEmptyPaths)
{
    NamesScope names("Acme", "Rocket", "com.acme.rocket");
    EnvironmentOverride cache("XDG_CACHE_HOME", nullptr);
    EnvironmentOverride home("HOME", "");
    // With neither variable giving a root, the result is an empty path, and the persistent path
    // built on it is empty too.
    EXPECT_EQ(GetUserCachesFolder(), "");
    EXPECT_EQ(GetPersistentDataPath(), "");
}

TEST(ApplicationFolders, CacheRootFallsBackToHome)
{
    EnvironmentOverride home("HOME", "/home/someone");
    // A relative value is passed over, and the root comes from HOME with .cache added.
    EnvironmentOverride cache("XDG_CACHE_HOME", "relative/is/ignored");
    EXPECT_EQ(GetUserCachesFolder(), "/home/someone/.cache/kavra");
}

TEST(ApplicationFolders, NamesFromDataStayInsideTheRoot)
{
    TempFolder folder;
    EnvironmentOverride cache("XDG_CACHE_HOME", folder.Path("cache").c_str());
    const std::string root = folder.Path("cache/kavra");
    ASSERT_TRUE(CreateDirectoryRecursive(root));
    struct Case
    {
        const char* company;
        const char* product;
        const char* identifier;
        const char* expected; // relative to root, "" for no folder
    };
    const Case cases[] = {
        {"", "", "com.x", "com.x"},          // empty names: never the root itself
        {"/", "", "com.x", "com.x"},
        {"..", "..", "com.x", "com.x"},      // sanitized to "._" twice, stays inside
        {"Acme", "Rocket", "..", ""},        // unusable identifier: no folder
        {"Acme", "Rocket", "/abs", ""},
    };
    for (const Case& c : cases)
    {
        // Scoped to one iteration, so the names are withdrawn before the next case installs its
        // own.
        NamesScope names(c.company, c.product, c.identifier);
        std::string path = GetPersistentDataPath();
        // Refusal needs its own branch: joining root, a slash and an empty string would give the
        // root with a trailing slash, not an empty path.
        if (c.expected[0] == 0)
            EXPECT_EQ(path, "") << c.company << "|" << c.product << "|" << c.identifier;
        else
            EXPECT_EQ(path, root + "/" + c.expected) << c.company << "|" << c.product << "|" << c.identifier;
    }
    // "._/._" was never created, so ".." names fell through to the identifier.
    NamesScope names("..", "..", "com.x");
    // Once the sanitized folder exists it is chosen over com.x, and the result still lies below
    // root.
    ASSERT_TRUE(CreateDirectoryRecursive(root + "/._/._"));
    EXPECT_EQ(GetPersistentDataPath(), root + "/._/._");
}

TEST(ApplicationFolders, BundleAndDataFolders)
{
    TempFolder folder;
    const std::string bundle = folder.Path("Game.app");
    ASSERT_TRUE(CreateDirectoryRecursive(bundle + "/Contents/Data"));
    // Puts a one-byte mainData in the data folder before the first lookup.
    ASSERT_TRUE(WriteBytesToFile("x", 1, bundle + "/Contents/Data/mainData"));
    SetBundlePath(bundle);
    EXPECT_EQ(GetBundlePath(), bundle);
    // The application folder is the one that holds the bundle, not the bundle itself.
    EXPECT_EQ(GetApplicationFolder(), folder.Path());
    EXPECT_EQ(GetAppContentsPath(), bundle + "/Contents");
    // No identifier is given in this test; the expected one ends in the bundle's folder name
    // without .app.
    EXPECT_EQ(GetMainBundleIdentifier(), "com.kavra.Game");
    EXPECT_EQ(FindDataFolder(), bundle + "/Contents/Data");
    // StreamingAssets is not created here, so the path is returned without the folder having to
    // exist.
    EXPECT_EQ(GetStreamingAssetsPath(), bundle + "/Contents/Data/StreamingAssets");
    // Computed once: removing the file later changes nothing.
    ASSERT_TRUE(DeleteFile(bundle + "/Contents/Data/mainData"));
    EXPECT_EQ(FindDataFolder(), bundle + "/Contents/Data");
}
