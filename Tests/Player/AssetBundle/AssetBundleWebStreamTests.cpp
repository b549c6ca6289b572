// Bundles made from memory blocks holding web streams (compressed and stored payloads): the
// request's life, the accepted first and second names, the check switched off, damaged and cut
// blocks, a second request for the same stream, and unloading the stream's files.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "AssetBundleFixture.h"
#include "Runtime/Player/WebStream.h"

using namespace AssetBundleTestData;

namespace
{
class WebStreamBundles : public AssetBundles
{
protected:
    std::vector<uint8_t> Stream(const std::vector<FixtureFile>& files, bool compressed = true)
    {
        std::vector<uint8_t> bytes;
        EXPECT_TRUE(Pack(files, WebStreamOptions(compressed), false, bytes));
        return bytes;
    }

    // Creates the request and runs the loading queue until it is done; the bundle or null.
    AssetBundle* Create(const std::vector<uint8_t>& bytes, bool check = true, std::string* errors = nullptr)
    {
        LogCapture log(LogCapture::kQuietConsole);
        AssetBundleCreateRequest* request = AssetBundleCreateRequest::Create(bytes.data(), bytes.size());
        if (!check)
            request->DisableCompatibilityChecks();
        GetPreloadManager().FinishAllOperations();
        EXPECT_TRUE(request->IsDone());
        EXPECT_EQ(request->GetProgress(), 1.0f);
        AssetBundle* bundle = InstanceIDToAssetBundle(request->GetAssetBundleInstanceID());
        request->Release();
        if (bundle != nullptr)
            m_Bundles.push_back(bundle->GetInstanceID());
        if (errors != nullptr)
            for (const std::string& text : log.Texts(LogType::Error))
                *errors += text + "|";
        return bundle;
    }
};

TEST_F(WebStreamBundles, CompressedAndStoredStreamsGiveTheirBundle)
{
    for (bool compressed : {true, false})
    {
        SCOPED_TRACE(compressed);
        std::string errors;
        AssetBundle* bundle = Create(Stream(StandardFiles(), compressed), true, &errors);
        ASSERT_NE(bundle, nullptr) << errors;
        EXPECT_EQ(errors, "");
        EXPECT_STREQ(bundle->GetName(), "standard");
        ASSERT_NE(bundle->GetWebStream(), nullptr);
        EXPECT_EQ(bundle->GetWebStream()->GetAssetBundleInstanceID(), bundle->GetInstanceID());
        EXPECT_TRUE(GetAssetFileManager().IsStreamLoaded("CAB-extra"));
        int32_t any = ClassID_Object;
        int32_t transform = ClassID_Transform;
        EXPECT_EQ(Names({bundle->LoadNamed("far", &MatchClass, &any)}), "far:PreloadData");
        EXPECT_EQ(Names({bundle->LoadNamed("HERO", &MatchClass, &transform)}), "hero:Transform");
        EXPECT_STREQ(bundle->GetMainAsset()->GetName(), "wood");

        // The same stream asked again: the living bundle, nothing registered twice.
        WebStream* stream = bundle->GetWebStream();
        EXPECT_EQ(LoadAssetBundleFromWebStream("again", stream, true), bundle);

        // Unloading closes the files; the stream lives while someone holds it.
        stream->Retain();
        AssetBundle::Unload(*bundle, true);
        EXPECT_FALSE(GetAssetFileManager().IsStreamLoaded("CAB-main"));
        EXPECT_FALSE(GetAssetFileManager().IsExplicitlyLoadedStream("CAB-extra"));
        // Its bundle is gone: the stream would register its files again.
        EXPECT_EQ(InstanceIDToAssetBundle(stream->GetAssetBundleInstanceID()), nullptr);
        stream->Release();
    }
}

TEST_F(WebStreamBundles, FirstAndSecondNamesDecide)
{
    const std::string notValid = "The kavra3d file is not a valid asset bundle.|";
    auto asset = [](const char* name) {
        FixtureFile file;
        file.name = name;
        file.write = [](SerializedFileWriter& writer) { return AddAsset(writer, 1, "x"); };
        return file;
    };
    struct Case
    {
        std::vector<const char*> names;
        bool accepted;
    };
    const Case cases[] = {
        {{"CAB-1"}, true},
        {{"CustomAssetBundle-1"}, true},
        {{"BuildPlayer-Bonus"}, true},
        {{"Bonus.shared", "BuildPlayer-Bonus"}, true},
        {{"Bonus.shared", "CAB-1"}, false},
        {{"Bonus.shared", "x", "BuildPlayer-Bonus"}, false},
        {{"level0"}, false},
        {{"other"}, false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.names[0]);
        std::vector<FixtureFile> files;
        for (const char* name : c.names)
            files.push_back(asset(name));
        std::string errors;
        AssetBundle* bundle = Create(Stream(files), false, &errors);
        EXPECT_EQ(bundle != nullptr, c.accepted) << errors;
        EXPECT_EQ(errors, c.accepted ? "" : notValid);
        if (bundle != nullptr)
        {
            // No bundle object in the files: a new one with an empty container.
            EXPECT_FALSE(bundle->IsPersistent());
            EXPECT_EQ(bundle->AllEntries().first, bundle->AllEntries().second);
            AssetBundle::Unload(*bundle, true);
        }
        for (const char* name : c.names)
            EXPECT_FALSE(GetAssetFileManager().IsStreamLoaded(name)) << name;
    }
}

// The check on: a package without its bundle object, or of an older stored version, is refused
// and its files go; with the check off both give a bundle.
TEST_F(WebStreamBundles, CompatibilityChecksCanBeSwitchedOff)
{
    FixtureFile plain;
    plain.name = "CAB-plain";
    plain.write = [](SerializedFileWriter& writer) { return AddAsset(writer, 1, "x"); };
    const std::vector<uint8_t> plainStream = Stream({plain});
    const std::vector<uint8_t> oldStream = Stream(StandardFiles("CAB-main", "CAB-extra", 0));
    const std::string refused = "The asset bundle '<unknown>' could not be loaded because it is not compatible with "
                                "this newer version of the Kavra runtime. Rebuild the AssetBundle to fix this error.|";
    for (const std::vector<uint8_t>* bytes : {&plainStream, &oldStream})
    {
        std::string errors;
        EXPECT_EQ(Create(*bytes, true, &errors), nullptr);
        EXPECT_EQ(errors, refused);
        EXPECT_FALSE(GetAssetFileManager().IsStreamLoaded("CAB-plain"));
        EXPECT_FALSE(GetAssetFileManager().IsStreamLoaded("CAB-main"));
        AssetBundle* bundle = Create(*bytes, false, &errors);
        ASSERT_NE(bundle, nullptr);
        EXPECT_EQ(bundle->m_RuntimeCompatibility, 0u);
        AssetBundle::Unload(*bundle, true);
    }
}

// A bundle stored by the first layout (name -> asset, main asset) loads only with the check off;
// its assets have no preload ranges.
TEST_F(WebStreamBundles, FirstLayoutLoadsWithTheCheckOff)
{
    FixtureFile file;
    file.name = "CAB-first";
    file.write = [](SerializedFileWriter& writer) {
        OldBundleLayout old;
        old.version = 1;
        old.container = {{"b", PPtr<Object>(Ref(writer, 0, 3))}, {"a", PPtr<Object>(Ref(writer, 0, 2))}};
        old.mainAsset = PPtr<Object>(Ref(writer, 0, 3));
        return writer.AddObject(1, ClassID_AssetBundle, old) && AddAsset(writer, 2, "two") &&
               AddAsset(writer, 3, "three");
    };
    const std::vector<uint8_t> bytes = Stream({file});
    std::string errors;
    EXPECT_EQ(Create(bytes, true, &errors), nullptr);
    EXPECT_NE(errors.find("not compatible with this newer version"), std::string::npos) << errors;
    AssetBundle* bundle = Create(bytes, false);
    ASSERT_NE(bundle, nullptr);
    EXPECT_TRUE(bundle->IsPersistent());
    EXPECT_STREQ(bundle->GetName(), "old");
    int32_t any = ClassID_Object;
    EXPECT_EQ(Names({bundle->LoadNamed("A", &MatchClass, &any)}), "two:PreloadData");
    EXPECT_EQ(Names({bundle->GetMainAsset()}), "three:PreloadData");
    std::vector<Object*> all;
    bundle->LoadAllOfType(&MatchClass, &any, all);
    EXPECT_EQ(Names(all), "two:PreloadData three:PreloadData");
}

// Files of a loaded package (here a bundle file) refuse a stream with the same names.
TEST_F(WebStreamBundles, SameNamesAsALoadedPackageAreRefused)
{
    ASSERT_NE(Load(WriteBundle("standard.bundle", StandardFiles())), nullptr);
    std::string errors;
    EXPECT_EQ(Create(Stream(StandardFiles()), true, &errors), nullptr);
    EXPECT_EQ(errors, "The asset bundle '<unknown>' can't be loaded because another asset bundle with the same files "
                      "are already loaded|");
    // Its own names still work for the loaded one.
    EXPECT_TRUE(GetAssetFileManager().IsStreamLoaded("CAB-main"));
}

// Blocks that are no web stream, cut inside the header, or shorter than the header declares: the
// request is done at once with no bundle; a payload that does not decode reports the stream's error.
TEST_F(WebStreamBundles, DamagedBlocksFinishAtOnce)
{
    const std::vector<uint8_t> good = Stream(StandardFiles());
    std::vector<uint8_t> random(300);
    for (size_t i = 0; i < random.size(); ++i)
        random[i] = uint8_t(i * 131 + 7);
    std::vector<uint8_t> damagedPayload = good;
    for (size_t i = 80; i < damagedPayload.size(); i += 3)
        damagedPayload[i] ^= 0x5a;
    struct Case
    {
        const char* what;
        std::vector<uint8_t> bytes;
        std::string error;
        bool atOnce;
    };
    const Case cases[] = {
        {"random", random, "Error parsing asset bundle", true},
        {"empty", {}, "Asset bundle is incomplete", true},
        {"header cut", std::vector<uint8_t>(good.begin(), good.begin() + 30), "Asset bundle is incomplete", true},
        {"payload cut", std::vector<uint8_t>(good.begin(), good.end() - 40), "Asset bundle is incomplete", true},
        {"payload damaged", damagedPayload, "", false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        LogCapture log(LogCapture::kQuietConsole);
        AssetBundleCreateRequest* request = AssetBundleCreateRequest::Create(c.bytes.data(), c.bytes.size());
        EXPECT_EQ(request->IsDone(), c.atOnce);
        GetPreloadManager().FinishAllOperations();
        EXPECT_TRUE(request->IsDone());
        EXPECT_EQ(request->GetAssetBundleInstanceID(), 0);
        EXPECT_EQ(request->GetProgress(), 1.0f);
        const std::vector<std::string> errors = log.Texts(LogType::Error);
        ASSERT_FALSE(errors.empty());
        if (!c.error.empty())
        {
            EXPECT_EQ(errors, std::vector<std::string>{c.error});
        }
        request->Release();
        EXPECT_FALSE(GetAssetFileManager().IsStreamLoaded("CAB-main"));
        EXPECT_FALSE(GetAssetFileManager().IsStreamLoaded("CAB-extra"));
    }
}
} // namespace
