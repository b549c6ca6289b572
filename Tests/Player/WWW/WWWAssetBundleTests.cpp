// Downloads that are web streams: bundles written by the data writer and packed by the web-stream
// writer, served by the test's HTTP server on 127.0.0.1, decoded while they arrive, and turned into
// their AssetBundle; a stream cut short reports the stream's error with the (masked) URL.
#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "AssetBundle/AssetBundleFixture.h"
#include "Runtime/Objects/EngineInitialization.h"
#include "Runtime/Player/SettingsModule.h"
#include "Runtime/Player/WWW.h"
#include "Runtime/Player/WWWAssetBundle.h"
#include "Runtime/Player/WebStream.h"
#include "Support/EnvironmentOverride.h"
#include "Support/LoopbackHttpServer.h"

using namespace AssetBundleTestData;

namespace
{
class WWWBundleEnvironment : public testing::Environment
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
testing::Environment* const s_WWWBundleEnvironment = testing::AddGlobalTestEnvironment(new WWWBundleEnvironment);

// Runs the per-frame web-stream step, as the player loop does, until the download is done.
bool WaitUntilDone(WWW& www)
{
    for (int i = 0; i < 10000; ++i)
    {
        UpdateAllWebStreams();
        if (www.IsDone())
            return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return false;
}

class DownloadedBundles : public AssetBundles
{
protected:
    void SetUp() override
    {
        AssetBundles::SetUp();
        for (const char* name : {"http_proxy", "HTTP_PROXY", "all_proxy", "ALL_PROXY", "KAVRA_PROXYSERVER"})
            m_Environment.Unset(name);
    }
    EnvironmentOverride m_Environment;
};
}

TEST_F(DownloadedBundles, AWebStreamDownloadIsDoneWithItsBundle)
{
    for (bool compressed : {true, false})
    {
        SCOPED_TRACE(compressed ? "compressed" : "stored");
        auto bytes = std::make_shared<std::string>();
        {
            std::vector<uint8_t> packed;
            ASSERT_TRUE(Pack(StandardFiles(), WebStreamOptions(compressed), false, packed));
            bytes->assign(packed.begin(), packed.end());
        }
        LoopbackHttpServer server;
        ASSERT_TRUE(server.Start([&](const LoopbackHttpServer::Request&) {
            LoopbackHttpServer::Response response;
            response.body = bytes;
            response.writeSize = 1000; // many small pieces: the header arrives split
            return response;
        }));
        WWW* www = WWW::Create(server.Url("/standard.kavra3d").c_str(), nullptr, -1, WWW::Headers());
        ASSERT_TRUE(WaitUntilDone(*www));
        EXPECT_EQ(www->GetError(), "");
        ASSERT_NE(www->GetWebStream(), nullptr);
        EXPECT_EQ(www->GetSize(), bytes->size());

        LogCapture log(LogCapture::kQuietConsole);
        AssetBundle* bundle = dynamic_cast<AssetBundle*>(GetAssetBundleFromDownload(*www));
        ASSERT_NE(bundle, nullptr) << log.Text();
        EXPECT_STREQ(bundle->GetName(), "standard");
        EXPECT_TRUE(GetAssetFileManager().IsStreamLoaded("CAB-extra"));
        int32_t transform = ClassID_Transform;
        EXPECT_EQ(Names({bundle->LoadNamed("HERO", &MatchClass, &transform)}), "hero:Transform");
        // Asked again: the living bundle.
        EXPECT_EQ(GetAssetBundleFromDownload(*www), bundle);
        // The bundle keeps the stream when the download goes.
        www->Release();
        EXPECT_EQ(Names({bundle->LoadNamed("HERO", &MatchClass, &transform)}), "hero:Transform");
        AssetBundle::Unload(*bundle, true);
        EXPECT_FALSE(GetAssetFileManager().IsStreamLoaded("CAB-extra"));
    }
}

TEST_F(DownloadedBundles, AStreamCutShortReportsItsErrorWithTheURL)
{
    std::vector<uint8_t> packed;
    ASSERT_TRUE(Pack(StandardFiles(), WebStreamOptions(false), false, packed));
    // The server sends only half, and says so: the transfer succeeds, the stream does not.
    auto half = std::make_shared<std::string>(packed.begin(), packed.begin() + packed.size() / 2);
    LoopbackHttpServer server;
    ASSERT_TRUE(server.Start([&](const LoopbackHttpServer::Request&) {
        LoopbackHttpServer::Response response;
        response.body = half;
        return response;
    }));
    WWW* www = WWW::Create(server.Url("/cut?token=secret").c_str(), nullptr, -1, WWW::Headers());
    ASSERT_TRUE(WaitUntilDone(*www));
    ASSERT_NE(www->GetWebStream(), nullptr);
    std::string error = www->GetError();
    const std::string suffix = " URL: " + server.Url("/cut?***");
    ASSERT_GT(error.size(), suffix.size());
    EXPECT_EQ(error.substr(error.size() - suffix.size()), suffix) << error;
    EXPECT_EQ(www->GetError(), error); // kept
    LogCapture log(LogCapture::kQuietConsole);
    EXPECT_EQ(GetAssetBundleFromDownload(*www), nullptr);
    EXPECT_EQ(log.Text().find("secret"), std::string::npos);
    www->Release();
}

TEST_F(DownloadedBundles, AnExpectedCRCIsCheckedBeforeTheDownloadIsDone)
{
    std::vector<uint8_t> packed;
    ASSERT_TRUE(Pack(StandardFiles(), WebStreamOptions(true), false, packed));
    auto bytes = std::make_shared<std::string>(packed.begin(), packed.end());
    LoopbackHttpServer server;
    ASSERT_TRUE(server.Start([&](const LoopbackHttpServer::Request&) {
        LoopbackHttpServer::Response response;
        response.body = bytes;
        return response;
    }));
    // No CRC can match 1 for this stream: the decoded data is checked, and the download reports it.
    WWW* www = WWW::Create(server.Url("/crc").c_str(), nullptr, -1, WWW::Headers(), false, 0, 1);
    ASSERT_TRUE(WaitUntilDone(*www));
    ASSERT_NE(www->GetWebStream(), nullptr);
    EXPECT_TRUE(www->GetWebStream()->IsFinished() || www->GetWebStream()->HasError());
    std::string error = www->GetError();
    EXPECT_NE(error.find(" URL: " + server.Url("/crc")), std::string::npos) << error;
    LogCapture log(LogCapture::kQuietConsole);
    EXPECT_EQ(GetAssetBundleFromDownload(*www), nullptr);
    www->Release();
}
