// KavraEngine.WWW from real C#: a coroutine that yields a download, text decoding, errors, POST
// with headers, disposal, reading too early, local files and the log writer, against the test's
// own HTTP server on 127.0.0.1.
#include <gtest/gtest.h>

#include <mono/metadata/appdomain.h>
#include <mono/metadata/object.h>

#include <chrono>
#include <memory>
#include <string>
#include <thread>

#include "MonoBehaviour/BehaviourTestSupport.h"
#include "Runtime/Mono/ScriptingUtility.h"
#include "Runtime/Player/PlayerScriptContentServices.h"
#include "Runtime/Player/WWWModule.h"
#include "Support/EnvironmentOverride.h"
#include "Support/LoopbackHttpServer.h"
#include "Support/TempFiles.h"

namespace
{
const bool s_WWWModuleAdded = AddBehaviourTestModule(&RegisterModule_WWW);

typedef LoopbackHttpServer::Response Response;
typedef LoopbackHttpServer::Request Request;

std::string Call(const char* method, const std::string& argument)
{
    void* arguments[] = {mono_string_new(mono_domain_get(), argument.c_str())};
    return ScriptingStringToUTF8(reinterpret_cast<MonoString*>(CallStatic("DownloadProbe", method, arguments)));
}

std::string Seen()
{
    return ScriptingStringToUTF8(reinterpret_cast<MonoString*>(CallStatic("DownloadProbe", "Seen")));
}

class DownloadsFromScripts : public testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(s_WWWModuleAdded);
        InstallPlayerScriptContentServices();
        for (const char* name : {"http_proxy", "HTTP_PROXY", "all_proxy", "ALL_PROXY", "KAVRA_PROXYSERVER"})
            m_Environment.Unset(name);
        m_Gate = std::make_shared<LoopbackHttpServer::Gate>();
        ASSERT_TRUE(m_Server.Start([this](const Request& request) {
            if (request.target == "/utf8")
                return Response::Text(200, "\xEF\xBB\xBFgr\xC3\xBC\xC3\x9F \xF0\x9F\x98\x80");
            if (request.target == "/illegal")
                return Response::Text(200, "ab\xC0\x80");
            if (request.target == "/missing")
                return Response::Text(404, "gone");
            if (request.target == "/echo")
                return Response::Text(200, request.method + " " + request.body + " " + request.Header("X-Kavra-Probe") +
                                               " " + request.Header("Content-Type"));
            Response response = Response::Text(200, "held body");
            response.headers.push_back({"Content-Type", "text/plain"});
            if (request.target == "/held")
            {
                response.gate = m_Gate;
                response.gateAfter = 4;
            }
            return response;
        }));
    }
    void TearDown() override
    {
        m_Gate->Open();
        DestroyAllGameObjects();
    }

    EnvironmentOverride m_Environment;
    std::shared_ptr<LoopbackHttpServer::Gate> m_Gate;
    LoopbackHttpServer m_Server;
};
}

TEST_F(DownloadsFromScripts, ACoroutineWaitsForTheDownload)
{
    SetStaticString("DownloadWaiter", "url", m_Server.Url("/held").c_str());
    SetStaticString("DownloadWaiter", "seen", "");
    GameObject* holder = NewGameObject("waiter");
    AddBehaviour(*holder, "DownloadWaiter");
    // The server holds the body back: frames pass, the coroutine keeps waiting.
    for (int i = 0; i < 5 || !m_Gate->Reached(); ++i)
    {
        RunFrame();
        ASSERT_LT(i, 5000);
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    EXPECT_EQ(Seen(), "");
    m_Gate->Open();
    std::string seen;
    for (int i = 0; i < 10000 && seen.empty(); ++i)
    {
        RunFrame();
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
        seen = Seen();
    }
    EXPECT_EQ(seen, "True|held body|null|9|text/plain|1");
}

TEST_F(DownloadsFromScripts, TextErrorsAndPosts)
{
    // UTF-8 with a byte-order mark and a character beyond the first plane (a surrogate pair).
    EXPECT_EQ(Call("Text", m_Server.Url("/utf8")), "7:gr\xC3\xBC\xC3\x9F \xF0\x9F\x98\x80");
    EXPECT_EQ(Call("Text", m_Server.Url("/illegal")), "0:");
    LogCapture log(LogCapture::kQuietConsole);
    EXPECT_EQ(Call("Error", m_Server.Url("/missing")), "404 Not Found\r|0|0");
    EXPECT_EQ(log.Count("which had the following error when downloading.\n404 Not Found"), 2);
    EXPECT_EQ(Call("Post", m_Server.Url("/echo")), "POST posted body 42 text/plain|1|" + m_Server.Url("/echo"));
}

TEST_F(DownloadsFromScripts, DisposedAndUnfinishedDownloads)
{
    EXPECT_EQ(Call("Disposed", m_Server.Url("/plain")),
              "System.NullReferenceException|WWW class has already been disposed.");
    LogCapture log(LogCapture::kQuietConsole);
    EXPECT_EQ(Call("TooEarly", m_Server.Url("/held")), "False|0|0|True");
    EXPECT_EQ(log.Count("which has not completed the download yet."), 3);
    EXPECT_EQ(Call("Priority", m_Server.Url("/plain")), "Low");
}

TEST_F(DownloadsFromScripts, LocalFilesAndTheLogWriter)
{
    const std::string content = "file text";
    TempFile file(content.data(), content.size());
    EXPECT_EQ(Call("LocalFile", "file://" + file.Path()), content);
    LogCapture log(LogCapture::kQuietConsole);
    EXPECT_EQ(Call("Log", "written by a script\n"), "ok");
    std::string console;
    for (const ConsoleLine& line : log.ConsoleLines())
        console += line.text;
    EXPECT_NE(console.find("written by a script\n"), std::string::npos);
}
