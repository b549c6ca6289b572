// Downloads against the test's own HTTP server on 127.0.0.1: bodies with and without a length,
// chunked bodies, error statuses, redirects, slow bodies, cancel, POST, large bodies, lying
// lengths, proxies, local files. Proxy variables are cleared so that nothing else is contacted.
#include <gtest/gtest.h>

#include <sys/socket.h>
#include <netinet/in.h>
#include <arpa/inet.h>
#include <fcntl.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "Runtime/Player/WWW.h"
#include "Tests/Support/EnvironmentOverride.h"
#include "Tests/Support/LogCapture.h"
#include "Tests/Support/LoopbackHttpServer.h"
#include "Tests/Support/TempFiles.h"

namespace
{
typedef LoopbackHttpServer::Response Response;
typedef LoopbackHttpServer::Request Request;

// Polls the condition for at most ten seconds.
bool WaitFor(const std::function<bool()>& condition)
{
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (!condition())
    {
        if (std::chrono::steady_clock::now() > deadline)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
}

struct Held
{
    explicit Held(WWW* www) : www(www) {}
    ~Held()
    {
        if (www != nullptr)
            www->Release();
    }
    WWW* operator->() const { return www; }
    WWW* www;
};

std::string Data(WWW& www)
{
    const uint8_t* data = www.GetData();
    return data == nullptr ? std::string() : std::string((const char*)data, www.GetSize());
}

std::shared_ptr<std::string> Pattern(size_t size)
{
    auto body = std::make_shared<std::string>(size, '\0');
    uint32_t state = 12345;
    for (size_t i = 0; i < size; ++i)
    {
        state = state * 1103515245u + 12345u;
        (*body)[i] = (char)(state >> 24);
    }
    return body;
}

class WWWTest : public testing::Test
{
protected:
    void SetUp() override
    {
        for (const char* name : {"http_proxy", "HTTP_PROXY", "https_proxy", "HTTPS_PROXY", "all_proxy", "ALL_PROXY",
                                 "no_proxy", "NO_PROXY", "KAVRA_PROXYSERVER"})
            m_Environment.Unset(name);
        m_Saved = GetWWWSettings();
    }
    void TearDown() override { SetWWWSettings(m_Saved); }

    WWW* Get(const std::string& url) { return WWW::Create(url.c_str(), nullptr, -1, WWW::Headers()); }

    EnvironmentOverride m_Environment;
    WWWSettings m_Saved;
};
}

TEST_F(WWWTest, BodiesArriveWhole)
{
    struct Case
    {
        const char* name;
        bool contentLength;
        bool chunked;
        size_t size;
    };
    const Case cases[] = {
        {"with length", true, false, 100000},
        {"without length", false, false, 100000},
        {"chunked", false, true, 300000},
        {"empty", true, false, 0},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        auto body = Pattern(c.size);
        LoopbackHttpServer server;
        ASSERT_TRUE(server.Start([&](const Request&) {
            Response response;
            response.body = body;
            response.sendContentLength = c.contentLength;
            response.chunked = c.chunked;
            response.writeSize = 7000;
            response.headers.push_back({"Content-Type", "application/octet-stream"});
            return response;
        }));
        Held www(Get(server.Url("/file")));
        EXPECT_EQ(Data(*www.www), *body);
        EXPECT_TRUE(www->IsDone());
        EXPECT_EQ(www->GetError(), "");
        EXPECT_EQ(www->GetResponseCode(), 200);
        EXPECT_FLOAT_EQ(www->GetProgress(), 1.0f);
        EXPECT_EQ(www->GetTimeLeft(), 0.0);
        std::string headers = www->GetResponseHeaders();
        EXPECT_EQ(headers.rfind("HTTP/1.1 200 OK\r\n", 0), 0u) << headers;
        EXPECT_NE(headers.find("Content-Type: application/octet-stream\r\n"), std::string::npos);
        EXPECT_TRUE(www->CanReadData());
        ASSERT_EQ(server.RequestCount(), 1);
        Request request = server.Requests()[0];
        EXPECT_EQ(request.method, "GET");
        EXPECT_EQ(request.Header("User-Agent").rfind("KavraPlayer/4.3.4f1 (", 0), 0u);
        EXPECT_EQ(request.Header("User-Agent").back(), ')');
    }
}

TEST_F(WWWTest, ErrorStatusesBecomeTheErrorAndKeepTheBody)
{
    struct Case
    {
        int status;
        const char* expected;
    };
    const Case cases[] = {{404, "404 Not Found\r"}, {500, "500 Internal Server Error\r"}, {403, "403 Forbidden\r"}};
    for (const Case& c : cases)
    {
        LoopbackHttpServer server;
        ASSERT_TRUE(server.Start([&](const Request&) { return Response::Text(c.status, "page", c.status == 403 ? "Forbidden" : nullptr); }));
        Held www(Get(server.Url("/missing")));
        www->WaitUntilDone();
        EXPECT_EQ(www->GetError(), c.expected);
        EXPECT_EQ(www->GetResponseCode(), c.status);
        EXPECT_EQ(Data(*www.www), "page");
        LogCapture log(LogCapture::kQuietConsole);
        EXPECT_FALSE(www->CanReadData());
        EXPECT_EQ(log.Count("which had the following error when downloading.\n" + std::string(c.expected)), 1);
    }
}

TEST_F(WWWTest, RedirectsAreFollowedAndTheLastStatusCounts)
{
    LoopbackHttpServer server;
    ASSERT_TRUE(server.Start([&](const Request& request) {
        if (request.target == "/a")
            return Response::Redirect(301, server.Url("/b"));
        if (request.target == "/b")
            return Response::Redirect(302, "/c");
        if (request.target == "/c")
            return Response::Text(200, "the end");
        if (request.target == "/to-missing")
            return Response::Redirect(301, "/missing");
        if (request.target == "/loop")
            return Response::Redirect(302, "/loop");
        if (request.target == "/to-file")
            return Response::Redirect(302, "file:///etc/hostname");
        return Response::Text(404, "no");
    }));
    {
        Held www(Get(server.Url("/a")));
        EXPECT_EQ(Data(*www.www), "the end");
        EXPECT_EQ(www->GetError(), "");
        EXPECT_EQ(www->GetResponseCode(), 200);
        EXPECT_EQ(server.RequestCount(), 3);
        std::string headers = www->GetResponseHeaders();
        EXPECT_NE(headers.find("HTTP/1.1 301"), std::string::npos);
        EXPECT_NE(headers.find("HTTP/1.1 200 OK"), std::string::npos);
    }
    {
        // Redirected to a missing page: the final answer is the error.
        Held www(Get(server.Url("/to-missing")));
        www->WaitUntilDone();
        EXPECT_EQ(www->GetError(), "404 Not Found\r");
    }
    {
        // An endless chain stops at the limit.
        WWWSettings settings = GetWWWSettings();
        settings.maxRedirects = 3;
        SetWWWSettings(settings);
        int before = server.RequestCount();
        Held www(Get(server.Url("/loop")));
        www->WaitUntilDone();
        EXPECT_NE(www->GetError(), "");
        EXPECT_EQ(server.RequestCount() - before, 4);
    }
    {
        // A server cannot send the player to its local files.
        Held www(Get(server.Url("/to-file")));
        www->WaitUntilDone();
        EXPECT_NE(www->GetError(), "");
        EXPECT_EQ(www->GetResponseCode(), 302);
    }
}

TEST_F(WWWTest, ASlowBodyShowsRisingProgressAndCanBeCancelled)
{
    auto body = Pattern(200000);
    auto firstGate = std::make_shared<LoopbackHttpServer::Gate>();
    auto secondGate = std::make_shared<LoopbackHttpServer::Gate>();
    LoopbackHttpServer server;
    ASSERT_TRUE(server.Start([&](const Request& request) {
        Response response;
        response.body = body;
        response.writeSize = 10000;
        response.gate = request.target == "/slow" ? firstGate : secondGate;
        response.gateAfter = 50000;
        return response;
    }));

    Held slow(Get(server.Url("/slow")));
    // The download thread stores the bytes before it updates the progress: wait for both.
    ASSERT_TRUE(WaitFor([&] { return slow->PeekSize() == 50000 && slow->GetProgress() == 0.25f; }));
    EXPECT_FALSE(slow->IsDone());
    EXPECT_FLOAT_EQ(slow->GetProgress(), 0.25f);
    EXPECT_GT(slow->GetTimeLeft(), 0.0);
    slow->LockData();
    EXPECT_EQ(memcmp(slow->PeekData(), body->data(), 50000), 0);
    slow->UnlockData();
    firstGate->Open();
    EXPECT_EQ(Data(*slow.www), *body);
    EXPECT_FLOAT_EQ(slow->GetProgress(), 1.0f);

    Held cancelled(Get(server.Url("/cancel")));
    ASSERT_TRUE(WaitFor([&] { return cancelled->PeekSize() == 50000; }));
    cancelled->Cancel();
    EXPECT_TRUE(WaitFor([&] { return cancelled->IsDone(); }));
    EXPECT_EQ(cancelled->GetError(), "WWW request was cancelled");
    EXPECT_EQ(cancelled->GetSize(), 50000u);
    secondGate->Open();
}

TEST_F(WWWTest, ReleasingARunningDownloadStopsIt)
{
    auto gate = std::make_shared<LoopbackHttpServer::Gate>();
    LoopbackHttpServer server;
    ASSERT_TRUE(server.Start([&](const Request&) {
        Response response = Response::Text(200, std::string(1000, 'x'));
        response.gate = gate;
        response.gateAfter = 10;
        return response;
    }));
    WWW* www = Get(server.Url("/held"));
    ASSERT_TRUE(WaitFor([&] { return gate->Reached() && www->PeekSize() == 10; }));
    www->Release(); // joins the transfer thread; must not wait for the server
    gate->Open();
}

TEST_F(WWWTest, PostSendsBodyAndHeaders)
{
    LoopbackHttpServer server;
    ASSERT_TRUE(server.Start([&](const Request& request) { return Response::Text(200, "got " + request.body); }));
    WWW::Headers headers;
    headers["X-Kavra-Test"] = "yes";
    headers["Content-Type"] = "text/plain";
    headers["content-length"] = "999"; // replaced by the real size
    const std::string body = "a=1&b=two";
    Held www(WWW::Create(server.Url("/form").c_str(), body.data(), (int64_t)body.size(), headers));
    EXPECT_EQ(Data(*www.www), "got " + body);
    EXPECT_EQ(www->GetError(), "");
    EXPECT_FLOAT_EQ(www->GetUploadProgress(), 1.0f);
    ASSERT_EQ(server.RequestCount(), 1);
    Request request = server.Requests()[0];
    EXPECT_EQ(request.method, "POST");
    EXPECT_EQ(request.body, body);
    EXPECT_EQ(request.Header("X-Kavra-Test"), "yes");
    EXPECT_EQ(request.Header("Content-Type"), "text/plain");
    EXPECT_EQ(request.Header("Content-Length"), std::to_string(body.size()));

    // A large POST goes out whole too (the client may ask to continue first).
    auto large = Pattern(3 << 20);
    Held big(WWW::Create(server.Url("/big").c_str(), large->data(), (int64_t)large->size(), WWW::Headers()));
    EXPECT_EQ(Data(*big.www), "got " + *large);
}

TEST_F(WWWTest, InvalidPostArgumentsAreRefusedWithoutATransfer)
{
    struct Case
    {
        const char* data;
        int64_t size;
        const char* error; // null: a GET is made
    };
    const Case cases[] = {
        {nullptr, 5, "Internal error when creating request. Post data is NULL but length is larger than 0"},
        {"abc", 0, "Error when creating request. POST request with a zero-sized post buffer is not supported."},
        {nullptr, 0, nullptr},
        {"abc", -1, nullptr},
    };
    LoopbackHttpServer server;
    ASSERT_TRUE(server.Start([&](const Request& request) { return Response::Text(200, request.method); }));
    for (const Case& c : cases)
    {
        Held www(WWW::Create(server.Url("/p").c_str(), c.data, c.size, WWW::Headers()));
        if (c.error != nullptr)
        {
            EXPECT_TRUE(www->IsDone());
            EXPECT_EQ(www->GetError(), c.error);
            EXPECT_FLOAT_EQ(www->GetProgress(), 1.0f);
            EXPECT_EQ(www->GetSize(), 0u);
        }
        else
        {
            EXPECT_EQ(Data(*www.www), "GET");
        }
    }
    EXPECT_EQ(server.RequestCount(), 2);
}

TEST_F(WWWTest, LargeBodiesGrowWithoutRepeatedCopies)
{
    auto body = Pattern(64u << 20);
    for (bool contentLength : {true, false})
    {
        SCOPED_TRACE(contentLength ? "with length" : "without length");
        LoopbackHttpServer server;
        ASSERT_TRUE(server.Start([&](const Request&) {
            Response response;
            response.body = body;
            response.sendContentLength = contentLength;
            return response;
        }));
        ResetWWWDataStatistics();
        Held www(Get(server.Url("/large")));
        ASSERT_EQ(www->GetSize(), body->size());
        EXPECT_EQ(memcmp(www->GetData(), body->data(), body->size()), 0);
        WWWDataStatistics statistics = GetWWWDataStatistics();
        EXPECT_EQ(statistics.bytesReceived, body->size());
        // Geometric growth, and a large buffer grows without copying: only the first megabyte or so
        // was ever copied to grow.
        EXPECT_LT(statistics.reallocations, 40u);
        EXPECT_LE(statistics.bytesMovedByGrowth, 4u << 20);
        // The buffer never grew far past the data.
        EXPECT_LE(statistics.largestCapacity, body->size() + body->size() / 2);
    }
}

TEST_F(WWWTest, AnnouncedLengthsAreCheckedAndReserveOnlySoMuch)
{
    auto gate = std::make_shared<LoopbackHttpServer::Gate>();
    LoopbackHttpServer server;
    ASSERT_TRUE(server.Start([&](const Request& request) {
        Response response = Response::Text(200, std::string(1000, 'x'));
        if (request.target == "/huge")
        {
            response.contentLengthOverride = 2000000000;
            response.gate = gate;
            response.gateAfter = 1000;
        }
        else
            response.contentLengthOverride = 5000; // promises more than it sends
        return response;
    }));
    ResetWWWDataStatistics();
    Held huge(Get(server.Url("/huge")));
    ASSERT_TRUE(WaitFor([&] { return gate->Reached() && huge->PeekSize() == 1000; }));
    EXPECT_LE(GetWWWDataStatistics().largestCapacity, GetWWWSettings().maxPreallocation);
    EXPECT_LT(GetWWWDataStatistics().largestCapacity, 2000000000u);
    gate->Open();
    huge->WaitUntilDone();
    EXPECT_NE(huge->GetError(), "");

    Held short_(Get(server.Url("/short")));
    short_->WaitUntilDone();
    EXPECT_NE(short_->GetError(), "");
    EXPECT_EQ(short_->GetSize(), 1000u);
}

TEST_F(WWWTest, DownloadsLargerThanTheLimitFail)
{
    WWWSettings settings = GetWWWSettings();
    settings.maxDownloadSize = 4096;
    SetWWWSettings(settings);
    LoopbackHttpServer server;
    ASSERT_TRUE(server.Start([&](const Request& request) {
        Response response = Response::Text(200, std::string(request.target == "/small" ? 4096 : 5000, 'y'));
        response.sendContentLength = request.target != "/unannounced";
        return response;
    }));
    for (const char* path : {"/announced", "/unannounced"})
    {
        SCOPED_TRACE(path);
        Held www(Get(server.Url(path)));
        www->WaitUntilDone();
        EXPECT_EQ(www->GetError(), "WWW: the download is larger than the limit of 4096 bytes");
        EXPECT_LE(www->GetSize(), 4096u);
    }
    Held fits(Get(server.Url("/small")));
    EXPECT_EQ(fits->GetSize(), 4096u);
    EXPECT_EQ(fits->GetError(), "");
}

TEST_F(WWWTest, ConnectionsThatNeverOpenTimeOut)
{
    // A listener whose queue is full drops further connection requests: the connect never ends.
    int listener = socket(AF_INET, SOCK_STREAM, 0);
    ASSERT_GE(listener, 0);
    sockaddr_in address = {};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof(address);
    ASSERT_EQ(bind(listener, (sockaddr*)&address, sizeof(address)), 0);
    ASSERT_EQ(listen(listener, 0), 0);
    ASSERT_EQ(getsockname(listener, (sockaddr*)&address, &length), 0);
    std::vector<int> fillers;
    for (int i = 0; i < 4; ++i)
    {
        int filler = socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK, 0);
        connect(filler, (sockaddr*)&address, sizeof(address));
        fillers.push_back(filler);
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(50));

    WWWSettings settings = GetWWWSettings();
    settings.connectTimeoutSeconds = 1;
    SetWWWSettings(settings);
    Held www(Get("http://127.0.0.1:" + std::to_string(ntohs(address.sin_port)) + "/"));
    EXPECT_TRUE(WaitFor([&] { return www->IsDone(); }));
    EXPECT_NE(www->GetError().find("Timeout was reached"), std::string::npos) << www->GetError();
    for (int filler : fillers)
        close(filler);
    close(listener);
}

TEST_F(WWWTest, TextIsNeverMistakenForAWebStreamAndLongHeadersAreNotReparsed)
{
    // A stored web stream's start whose header claims to be far longer than the body.
    std::string header("KavraRaw\0", 9);
    auto word = [&](uint32_t value) {
        for (int shift = 24; shift >= 0; shift -= 8)
            header.push_back((char)(value >> shift));
    };
    word(3);
    header += std::string("3.x.x\0", 6) + std::string("4.3.4f1\0", 8);
    word(0);
    word(0x10000000);
    auto longHeader = std::make_shared<std::string>(header + std::string(2 << 20, 'z'));
    auto text = std::make_shared<std::string>(std::string(2 << 20, 'a'));
    // A signature and version, then a text that never ends.
    auto endlessText = std::make_shared<std::string>(header.substr(0, 13) + std::string(2 << 20, 'v'));

    LoopbackHttpServer server;
    ASSERT_TRUE(server.Start([&](const Request& request) {
        Response response;
        response.body = request.target == "/text" ? text : request.target == "/endless-text" ? endlessText : longHeader;
        response.writeSize = 4096;
        return response;
    }));
    const std::pair<const char*, uint64_t> cases[] = {{"/text", 3}, {"/long-header", 3}, {"/endless-text", 20}};
    for (const auto& [path, checks] : cases)
    {
        SCOPED_TRACE(path);
        ResetWWWDataStatistics();
        Held www(Get(server.Url(path)));
        www->WaitUntilDone();
        EXPECT_EQ(www->GetError(), "");
        EXPECT_EQ(www->GetWebStream(), nullptr);
        EXPECT_TRUE(www->IsDone());
        EXPECT_LE(GetWWWDataStatistics().headerChecks, checks);
    }
}

TEST_F(WWWTest, LocalFilesAreRead)
{
    const std::string content = "local bytes\nsecond line";
    TempFile file(content.data(), content.size());
    Held www(Get("file://" + file.Path()));
    EXPECT_TRUE(www->CanReadData()); // file URLs may be read while they load
    EXPECT_EQ(Data(*www.www), content);
    EXPECT_EQ(www->GetError(), "");

    Held missing(Get("file://" + file.Path() + ".missing"));
    missing->WaitUntilDone();
    EXPECT_NE(missing->GetError(), "");
}

TEST_F(WWWTest, ProxiesComeFromTheEngineVariableElseTheSystem)
{
    // The test server plays the proxy: the request names the origin, which is never contacted.
    LoopbackHttpServer proxy;
    ASSERT_TRUE(proxy.Start([&](const Request& request) { return Response::Text(200, "via proxy " + request.target); }));
    const std::string origin = "http://origin.kavra.invalid/asset?token=secret";
    {
        EnvironmentOverride environment("KAVRA_PROXYSERVER",
                                        ("http://user:hunter2@127.0.0.1:" + std::to_string(proxy.Port())).c_str());
        LogCapture log(LogCapture::kQuietConsole);
        Held www(Get(origin));
        EXPECT_EQ(Data(*www.www), "via proxy " + origin);
        std::string console;
        for (const ConsoleLine& line : log.ConsoleLines())
            console += line.text;
        EXPECT_NE(console.find("Setting up proxyserver from KAVRA_PROXYSERVER environment variable. Setting to: "
                               "http://***@127.0.0.1:" + std::to_string(proxy.Port()) + "\n"),
                  std::string::npos)
            << console;
        EXPECT_EQ(console.find("hunter2"), std::string::npos);
    }
    {
        EnvironmentOverride environment("http_proxy", ("http://name:pw@127.0.0.1:" + std::to_string(proxy.Port())).c_str());
        Held www(Get(origin));
        EXPECT_EQ(Data(*www.www), "via proxy " + origin);
        Request request = proxy.Requests().back();
        EXPECT_EQ(request.Header("Proxy-Authorization"), "Basic bmFtZTpwdw=="); // name:pw
    }
    {
        // Excluded hosts go direct (here: to the test server itself, not through the proxy).
        LoopbackHttpServer direct;
        ASSERT_TRUE(direct.Start([&](const Request&) { return Response::Text(200, "direct"); }));
        EnvironmentOverride environment("http_proxy", "http://127.0.0.1:1");
        environment.Set("no_proxy", "127.0.0.1");
        Held www(Get(direct.Url("/x")));
        EXPECT_EQ(Data(*www.www), "direct");
    }
}

TEST(WWWMasking, UserInformationAndQueriesAreHidden)
{
    struct Case
    {
        const char* url;
        const char* masked;
    };
    const Case cases[] = {
        {"http://example.invalid/a/b", "http://example.invalid/a/b"},
        {"https://user:pass@example.invalid/x?token=abc&b=1", "https://***@example.invalid/x?***"},
        {"http://host.invalid/p?q=1#frag", "http://host.invalid/p?***#frag"},
        {"user:pw@proxy.invalid:8080", "***@proxy.invalid:8080"},
        {"proxy.invalid:8080", "proxy.invalid:8080"},
        {"http://host.invalid/path@odd", "http://host.invalid/path@odd"},
        {"", ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(MaskURLForLog(c.url), c.masked) << c.url;
}
