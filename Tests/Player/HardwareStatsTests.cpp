/*
 * Checks the hardware statistics report from the gathered facts to the HTTP request that carries
 * it. The first tests feed fixed facts, replaced sources or settings text straight to the
 * functions that build the form, digest and flags. The HardwareStatsSend tests then run the
 * one-time send against TestStatsServer, which answers on its own thread, and the last test drives
 * WWW directly. Sources, settings, arguments and batch mode are shared by the whole process, so
 * tests that change them set them back for the next one.
 */
#include <gtest/gtest.h>

#include <vector>

#include <chrono>
#include <cstdio>
#include <string>
#include <thread>
#include <unistd.h>

#include "Runtime/Foundation/CommandLine.h"
#include "Runtime/Player/HardwareStats.h"
#include "Runtime/Foundation/NetStream.h"
#include "Runtime/Foundation/ApplicationPreferences.h"
#include "Runtime/Foundation/TcpListenSocket.h"
#include "Runtime/Player/CPUFeatures.h"
#include "Runtime/Player/PlayerSettings.h"
#include "Runtime/Player/WWW.h"
#include "Support/EnvironmentOverride.h"
#include "Support/TempFiles.h"

namespace
{
// 28 characters, the same length as the built-in integrity text that the settings test measures.
const char* const kIntegrity = "0123456789abcdefghijklmnopqr";

// The values hold the characters the form has to escape: spaces, a slash in gfxVendor and a colon
// in appId. The flags value 0xC2 appears in the form as decimal 194.
HardwareStatsFacts SampleFacts()
{
    HardwareStatsFacts f;
    f.os = "Linux 6.1.0";
    f.cpu = "Some CPU";
    f.gfxName = "GeForce";
    f.gfxVendor = "ATI Technologies/Inc";
    f.gfxVersion = "4.5 Mesa";
    f.gfxDriver = "drv 1";
    f.cpuCount = 8;
    f.ramMB = 16384;
    f.vramMB = 512;
    f.screenWidth = 1920;
    f.screenHeight = 1080;
    f.flags = 0xC2;
    f.appId = "Acme Co.Game: One";
    f.engineVersion = "4.3.4f1";
    f.buildVersion = "1.2";
    return f;
}
}

TEST(HardwareStats, FormHasTheFixedFieldOrderAndEscaping)
{
    HardwareStatsFacts f = SampleFacts();
    std::string form = BuildHardwareStatsForm(f, "00112233445566778899aabbccddeeff");
    // A space becomes a plus sign, and other reserved characters become a percent sign with
    // lower-case hex digits, so the slash is %2f and the colon %3a. The two screen sizes are
    // joined as "1920 x 1080" before escaping, which gives 1920+x+1080.
    EXPECT_EQ(form,
              "os=Linux+6.1.0&cpu=Some+CPU&gfxname=GeForce&gfxvendor=ATI+Technologies%2fInc"
              "&gfxversion=4.5+Mesa&gfxdriver=drv+1&cpucount=8&ram=16384&vram=512&screen=1920+x+1080"
              "&platform=1&flags=194&hash=00112233445566778899aabbccddeeff&appId=Acme+Co.Game%3a+One"
              "&kavra=4.3.4f1&build=1.2");
}

TEST(HardwareStats, BuildVersionFromDataCannotBreakTheFormApart)
{
    HardwareStatsFacts f = SampleFacts();
    f.buildVersion = "1.0&hash=x";
    std::string form = BuildHardwareStatsForm(f, "h");
    // The search runs from the end. An unescaped ampersand in the version would start a field of
    // its own called hash; escaped, the whole text stays the value of build, the last field of the
    // form.
    EXPECT_EQ(form.substr(form.rfind("&build=")), "&build=1.0%26hash%3dx");
}

TEST(HardwareStats, DigestCoversTheIntegrityTextAndTheFirstFiveFieldsOnly)
{
    HardwareStatsFacts f = SampleFacts();
    const std::string base = ComputeHardwareStatsHash(f, kIntegrity);
    // MD5 of the integrity text followed by os, cpu, gfxname, gfxvendor, gfxversion, raw.
    EXPECT_EQ(base, "ba2f7316258847dadd62e7513435eada");
    EXPECT_NE(ComputeHardwareStatsHash(f, "1123456789abcdefghijklmnopqr"), base);

    // Pointers to members let one loop change each covered field in turn on a fresh copy of the
    // facts, so a digest that skipped one of the five would fail for that field alone.
    std::string HardwareStatsFacts::*covered[] = {&HardwareStatsFacts::os, &HardwareStatsFacts::cpu, &HardwareStatsFacts::gfxName,
                                                  &HardwareStatsFacts::gfxVendor, &HardwareStatsFacts::gfxVersion};
    for (auto field : covered)
    {
        HardwareStatsFacts g = SampleFacts();
        g.*field += "x";
        EXPECT_NE(ComputeHardwareStatsHash(g, kIntegrity), base);
    }
    // The opposite check: these fields travel in the form but are not part of the digest, so
    // changing them all together must leave it equal to the base value.
    HardwareStatsFacts g = SampleFacts();
    g.gfxDriver = "other";
    g.ramMB = 1;
    g.vramMB = 2;
    g.screenWidth = 3;
    g.flags = 0;
    g.appId = "x.y";
    g.buildVersion = "9";
    EXPECT_EQ(ComputeHardwareStatsHash(g, kIntegrity), base);
}

TEST(HardwareStats, FlagBits)
{
    struct Case
    {
        CPUFeatures cpu;
        bool build;
        bool depth;
        bool shadow;
        int expected;
    };
    CPUFeatures none = {};
    CPUFeatures all = {true, true, true, true, true, true, true, true, true, true, true};
    // 0xC0 is present in every row. A known build version adds 0x2, native depth textures add bit
    // 24 and native shadow maps bit 25. With all CPU features on, the feature bits come to 0x3F700
    // and the whole value to 0x3F7C0; bit 0x800 stays clear.
    const Case cases[] = {
        {none, false, false, false, 0xC0},
        {none, true, false, false, 0xC2},
        {none, false, true, true, 0xC0 | (1 << 24) | (1 << 25)},
        {all, false, false, false, 0xC0 | 0x300 | 0x400 | 0x1000 | 0x2000 | 0x4000 | 0x8000 | 0x10000 | 0x20000},
    };
    for (const Case& c : cases)
    {
        HardwareStatsGraphics caps;
        caps.hasNativeDepthTexture = c.depth;
        caps.hasNativeShadowMap = c.shadow;
        EXPECT_EQ(ComputeHardwareStatsFlags(c.cpu, c.build, caps), c.expected);
    }
}

TEST(HardwareStats, GatheredFactsFollowTheSources)
{
    // Both the sources and the player settings are replaced below, so the current ones are kept
    // here and put back at the end.
    HardwareStatsSources saved = GetHardwareStatsSources();
    SetHardwareStatsSources({nullptr, nullptr});
    PlayerSettings* savedPlayer = GetPlayerSettingsPtr();
    SetPlayerSettingsPtr(nullptr);
    HardwareStatsFacts f;
    GatherHardwareStatsFacts(f);
    EXPECT_EQ(f.screenWidth, 0);
    EXPECT_EQ(f.screenHeight, 0);
    // With no source to ask, the version falls back to "0.0.0" and the low four flag bits stay
    // clear, while 0xC0 is set regardless.
    EXPECT_EQ(f.buildVersion, "0.0.0");
    EXPECT_EQ(f.flags & 0xF, 0);
    EXPECT_EQ(f.flags & 0xC0, 0xC0);
    // The ID is the company name, a dot and the product name; with no player settings both names
    // are empty and the dot is left.
    EXPECT_EQ(f.appId, ".");
    EXPECT_GT(f.cpuCount, 0);
    EXPECT_GT(f.ramMB, 0);
    EXPECT_FALSE(f.cpu.empty());
    EXPECT_EQ(f.os.rfind("Linux ", 0), 0u);

    PlayerSettings player(kMemBaseObject, kCreateObjectDefault);
    player.companyName = "Acme";
    player.productName = "Game";
    SetPlayerSettingsPtr(&player);
    SetHardwareStatsSources({
        [](std::string& version) { version = "2.0"; return true; },
        [](int& w, int& h) { w = 800; h = 600; return true; },
    });
    // The same facts object is filled a second time, so values from the first gathering have to be
    // overwritten, not kept.
    GatherHardwareStatsFacts(f);
    EXPECT_EQ(f.appId, "Acme.Game");
    EXPECT_EQ(f.buildVersion, "2.0");
    EXPECT_EQ(f.flags & 0x2, 0x2);
    EXPECT_EQ(f.screenWidth, 800);
    SetHardwareStatsSources(saved);
    // The player object lives on this test's stack, so the global pointer must stop referring to
    // it before the function returns.
    SetPlayerSettingsPtr(savedPlayer);
}

TEST(HardwareStatsSettings, DefaultsComeFromTheSettingsTextAndFilesOverrideThem)
{
    HardwareStatsSettings defaults;
    ASSERT_TRUE(ParseHardwareStatsSettings(GetDefaultHardwareStatsSettingsText(), defaults));
    EXPECT_EQ(defaults.integrityText.size(), 28u);
    // "/HWStats.cgi" has 12 characters. This has to be an ASSERT, because on a shorter endpoint
    // the subtraction in the next line would wrap around.
    ASSERT_GE(defaults.endpoint.size(), 12u);
    EXPECT_EQ(defaults.endpoint.substr(defaults.endpoint.size() - 12), "/HWStats.cgi");
    EXPECT_EQ(defaults.endpoint.rfind("https://", 0), 0u);

    HardwareStatsSettings s = defaults;
    // Four separate refusals: an integrity text of the wrong length, a scheme other than HTTP, a
    // line without an equals sign, and an unknown key.
    EXPECT_FALSE(ParseHardwareStatsSettings("integrity=short\n", s));
    EXPECT_FALSE(ParseHardwareStatsSettings("endpoint=ftp://x/HWStats.cgi\n", s));
    EXPECT_FALSE(ParseHardwareStatsSettings("no equals sign\n", s));
    EXPECT_FALSE(ParseHardwareStatsSettings("colour=blue\n", s));
    EXPECT_EQ(s.endpoint, defaults.endpoint); // failures change nothing
    // Comment lines and blank lines are skipped and the spaces around the equals sign are dropped.
    // A key that the text does not mention keeps its earlier value, as the integrity text shows.
    ASSERT_TRUE(ParseHardwareStatsSettings("# comment\n\nendpoint = http://127.0.0.1:1/HWStats.cgi\n", s));
    EXPECT_EQ(s.endpoint, "http://127.0.0.1:1/HWStats.cgi");
    EXPECT_EQ(s.integrityText, defaults.integrityText);

    HardwareStatsSettings saved = GetHardwareStatsSettings();
    TempFile file("endpoint=http://127.0.0.1:2/HWStats.cgi\nintegrity=abcdefghijklmnopqrstuvwxyz01\n");
    const char* path = file.Path().c_str();
    EXPECT_TRUE(LoadHardwareStatsSettingsFile(path));
    EXPECT_EQ(GetHardwareStatsSettings().endpoint, "http://127.0.0.1:2/HWStats.cgi");
    EXPECT_EQ(GetHardwareStatsSettings().integrityText, "abcdefghijklmnopqrstuvwxyz01");
    unlink(path);
    EXPECT_FALSE(LoadHardwareStatsSettingsFile(path));
    SetHardwareStatsSettings(saved);
}

namespace
{
// A one-request HTTP server of the test's own on 127.0.0.1.
struct TestStatsServer
{
    // Members are destroyed only after the destructor body has joined the thread, so the listener
    // outlives the Serve() call that uses it.
    TcpListenSocket listener;
    std::thread thread;
    // Written by the server thread without a lock. A test may read it, directly or through Body(),
    // only after joining the thread.
    std::string request;
    int port = -1;

    // Port 0 lets the system choose a free port, which is read back for PointAt(). The socket
    // already listens before the thread starts, so a client may connect at once and wait in the
    // backlog until Serve() accepts it.
    bool Start()
    {
        if (!listener.StartListening("127.0.0.1", 0, false))
            return false;
        port = listener.GetPort();
        thread = std::thread([this] { Serve(); });
        return true;
    }

    void Serve()
    {
        // One deadline covers both accepting and reading, so a client that never comes or never
        // finishes cannot keep the join in the destructor waiting for good.
        auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        int fd = -1;
        while (fd < 0 && std::chrono::steady_clock::now() < deadline)
        {
            fd = listener.Accept();
            if (fd < 0)
                std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
        if (fd < 0)
            return;
        NetStream stream(fd, true);
        char chunk[4096];
        size_t bodyStart = std::string::npos, contentLength = 0;
        while (std::chrono::steady_clock::now() < deadline)
        {
            // Waits in slices of 100 ms, so that the deadline is looked at again even when no data
            // arrives.
            if (!stream.WaitForAvailableRecvData(100))
                continue;
            int n = stream.Recv(chunk, sizeof(chunk));
            if (n <= 0)
                break;
            request.append(chunk, (size_t)n);
            // The blank line that ends the headers can be split between two receives, so the whole
            // text gathered so far is searched until it is found. From then on bodyStart is set
            // and the headers are not parsed again.
            if (bodyStart == std::string::npos && (bodyStart = request.find("\r\n\r\n")) != std::string::npos)
            {
                bodyStart += 4;
                size_t at = request.find("Content-Length: ");
                // "Content-Length: " is 16 characters long and strtoul stops at the line end. With
                // 200 bytes up to the body and a length of 300, reading ends at 500 bytes; without
                // the header the length is 0 and reading ends with the headers.
                if (at != std::string::npos)
                    contentLength = strtoul(request.c_str() + at + 16, nullptr, 10);
            }
            if (bodyStart != std::string::npos && request.size() >= bodyStart + contentLength)
                break;
        }
        const char reply[] = "HTTP/1.1 200 OK\r\nContent-Length: 0\r\nConnection: close\r\n\r\n";
        // The size of the array counts its terminating zero byte, which is not part of the reply.
        stream.SendAll(reply, sizeof(reply) - 1);
    }

    std::string Body() const
    {
        size_t at = request.find("\r\n\r\n");
        return at == std::string::npos ? std::string() : request.substr(at + 4);
    }

    // Destroying a std::thread that is still joinable ends the process, so a test that fails
    // before its own join relies on this one. After such a join, or when Start() failed, there is
    // nothing left to join.
    ~TestStatsServer()
    {
        if (thread.joinable())
            thread.join();
    }
};

bool WaitForRequest(WWW* request, int ms)
{
    auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    while (!request->IsDone() && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    // Asks once more instead of returning false, because the request may have completed between
    // the last poll and the deadline.
    return request->IsDone();
}

class HardwareStatsSend : public testing::Test
{
protected:
    // The preference store goes to a fresh folder; requests to the test's server go direct.
    void SetUp() override
    {
        m_SavedSettings = GetHardwareStatsSettings();
        m_Environment.Set("XDG_CONFIG_HOME", m_Folder.Path().c_str());
        for (const char* proxy : {"http_proxy", "HTTP_PROXY", "https_proxy", "HTTPS_PROXY", "all_proxy", "ALL_PROXY"})
            m_Environment.Unset(proxy);
        // Batch runs send nothing, so the tests that expect a request need this off whatever an
        // earlier test left behind.
        SetIsBatchmode(false);
    }
    void TearDown() override
    {
        SetHardwareStatsSettings(m_SavedSettings);
        SetIsBatchmode(false);
    }
    // Declared before m_Environment and therefore destroyed after it, so the folder outlasts the
    // override that names it.
    TempFolder m_Folder;
    EnvironmentOverride m_Environment;
    // Call it after Start(), when the port is known. The integrity text is set to kIntegrity as
    // well, so that a test can compute the expected digest itself.
    void PointAt(int port)
    {
        HardwareStatsSettings s = m_SavedSettings;
        s.endpoint = "http://127.0.0.1:" + std::to_string(port) + "/HWStats.cgi";
        s.integrityText = kIntegrity;
        SetHardwareStatsSettings(s);
    }
    HardwareStatsSettings m_SavedSettings;
};
}

TEST_F(HardwareStatsSend, SendsOnceToTheConfiguredEndpoint)
{
    TestStatsServer server;
    ASSERT_TRUE(server.Start());
    PointAt(server.port);

    WWW* holder = nullptr;
    SendHardwareStatistics(&holder);
    ASSERT_NE(holder, nullptr);
    // The flag is already set when the call returns, before the answer has been waited for.
    EXPECT_TRUE(GetPreferenceBool("StandaloneStatsDone", false));
    EXPECT_TRUE(WaitForRequest(holder, 10000));
    EXPECT_EQ(holder->GetError(), "");
    EXPECT_EQ(holder->GetResponseCode(), 200);
    // The join makes the server thread's writes to request visible here, so it must come before
    // the checks below.
    server.thread.join();

    EXPECT_EQ(server.request.rfind("POST /HWStats.cgi HTTP/1.1\r\n", 0), 0u);
    EXPECT_NE(server.request.find("Content-Type: application/x-www-form-urlencoded\r\n"), std::string::npos);
    HardwareStatsFacts facts;
    GatherHardwareStatsFacts(facts);
    // The facts are gathered again and run through the same two functions, so the body must match
    // byte for byte, digest included.
    EXPECT_EQ(server.Body(), BuildHardwareStatsForm(facts, ComputeHardwareStatsHash(facts, kIntegrity)));

    // A second start on the same machine sends nothing.
    WWW* second = nullptr;
    SendHardwareStatistics(&second);
    EXPECT_EQ(second, nullptr);

    ReleaseHardwareStatisticsRequest(&holder);
    EXPECT_EQ(holder, nullptr);
    ReleaseHardwareStatisticsRequest(&holder); // nothing held: nothing happens
}

TEST_F(HardwareStatsSend, BatchOrAutomatedRunsSendNothingAndLeaveTheFlagUnset)
{
    PointAt(1); // would fail at once if anything were sent
    static const char* batch[] = {"player", "-batchmode"};
    static const char* automated[] = {"player", "-Automated"};
    for (const char** argv : {batch, automated})
    {
        SetupArguments(2, argv);
        WWW* holder = nullptr;
        SendHardwareStatistics(&holder);
        EXPECT_EQ(holder, nullptr);
        // A run that sent nothing must not use up the one send that the flag stands for.
        EXPECT_FALSE(GetPreferenceBool("StandaloneStatsDone", false));
    }
    // Takes the -Automated argument away again, so that later tests do not run as automated ones.
    SetupArguments(0, (const char**)nullptr);
}

TEST_F(HardwareStatsSend, FlagIsWrittenEvenWhenTheSendFails)
{
    // The probe socket is opened only to learn a free port number and is closed at the end of its
    // scope, so connecting to that port should be refused quickly.
    int port;
    {
        TcpListenSocket probe;
        ASSERT_TRUE(probe.StartListening("127.0.0.1", 0, false));
        port = probe.GetPort();
    } // nothing listens there any more
    PointAt(port);
    WWW* holder = nullptr;
    SendHardwareStatistics(&holder);
    ASSERT_NE(holder, nullptr);
    EXPECT_TRUE(GetPreferenceBool("StandaloneStatsDone", false));
    EXPECT_TRUE(WaitForRequest(holder, 10000));
    EXPECT_NE(holder->GetError(), "");
    ReleaseHardwareStatisticsRequest(&holder);

    WWW* again = nullptr;
    SendHardwareStatistics(&again);
    EXPECT_EQ(again, nullptr); // never retried
}

TEST(WWW, EmptyPostIsRefusedAndARunningTransferCanBeAbandoned)
{
    WWW* empty = WWW::Create("http://127.0.0.1:1/", "", 0, WWW::Headers());
    // A body of length 0 is turned down without any transfer: the request is done from the start
    // and carries an error.
    EXPECT_TRUE(empty->IsDone());
    EXPECT_NE(empty->GetError(), "");
    empty->Release();

    // A listener that never answers: releasing the request ends the transfer promptly.
    TcpListenSocket silent;
    // The system completes the connection from the backlog although Accept() is never called, so
    // the client is left waiting for a reply.
    ASSERT_TRUE(silent.StartListening("127.0.0.1", 0, false));
    std::string url = "http://127.0.0.1:" + std::to_string(silent.GetPort()) + "/";
    WWW* request = WWW::Create(url.c_str(), "a=1", 3, WWW::Headers());
    // Create() hands over one reference. The extra pair shows that a release which is not the last
    // leaves the transfer running; the later Release() drops the final reference and has to end
    // it.
    request->Retain();
    request->Release();
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    EXPECT_FALSE(request->IsDone());
    auto start = std::chrono::steady_clock::now();
    request->Release();
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(5));
}
