// Two engine processes on 127.0.0.1, each one network manager with the C# receiver: the test and
// its own program spawned as the other end (NetworkPeerProcess.Run, which only runs when the
// environment names its role). Each process ends within 30 s.
#include "Network/NetworkTestSupport.h"

#include <chrono>
#include <fstream>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

#include "Support/LogCapture.h"
#include "Support/PlayerProcess.h"
#include "Support/TempFiles.h"

namespace
{
constexpr uint32_t kPeerLifeMs = 20000;

std::string EnvironmentText(const char* name)
{
    const char* value = getenv(name);
    return value != nullptr ? value : "";
}

void WriteText(const std::string& path, const std::string& text)
{
    // Written beside, then renamed: the reader never sees half a file.
    std::ofstream(path + ".part") << text;
    rename((path + ".part").c_str(), path.c_str());
}

// The other end: a server that runs until its client has left, or a client that connects and then
// waits to be killed. Its script log goes to the file the test named.
TEST_F(NetworkManagerTest, NetworkPeerProcessRun)
{
    const std::string role = EnvironmentText("KAVRA_NETWORK_PEER_ROLE");
    const std::string file = EnvironmentText("KAVRA_NETWORK_PEER_FILE");
    if (role.empty() || file.empty())
        GTEST_SKIP() << "runs as the other end of the two-process tests only";
    LogCapture quiet(LogCapture::kQuietConsole);
    std::string log;
    if (role == "server")
    {
        manager->SetConnectionTimeout(1000);
        ASSERT_EQ(0, manager->InitializeServer(4, 0, false));
        WriteText(file + ".port", std::to_string(manager->GetLocalPort()));
        log = WaitEvents("OnPlayerDisconnected", kPeerLifeMs);
    }
    else
    {
        const int port = atoi(EnvironmentText("KAVRA_NETWORK_PEER_PORT").c_str());
        ASSERT_EQ(0, manager->ConnectToSingleAddress("127.0.0.1", port, 0, ""));
        log = WaitEvents("OnConnectedToServer", kPeerLifeMs);
        WriteText(file + ".connected", log);
        log += " " + WaitEvents("OnDisconnectedFromServer", kPeerLifeMs);
    }
    WriteText(file, log);
}

// The program again as the other end; killed if it outlives the test.
class PeerProcess
{
public:
    PeerProcess(const std::string& role, const std::string& file, int port)
    {
        std::vector<std::string> arguments = {"/proc/self/exe", "--gtest_filter=NetworkManagerTest.NetworkPeerProcessRun"};
        std::vector<std::string> environment = PlayerProcess::Environment(m_Config.Path());
        environment.push_back("KAVRA_NETWORK_PEER_ROLE=" + role);
        environment.push_back("KAVRA_NETWORK_PEER_FILE=" + file);
        environment.push_back("KAVRA_NETWORK_PEER_PORT=" + std::to_string(port));
        std::vector<char*> argv = PlayerProcess::Pointers(arguments);
        std::vector<char*> envp = PlayerProcess::Pointers(environment);
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        const std::string output = file + ".out";
        posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, output.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        posix_spawn_file_actions_adddup2(&actions, STDOUT_FILENO, STDERR_FILENO);
        char self[4096] = {};
        const ssize_t length = readlink("/proc/self/exe", self, sizeof(self) - 1);
        EXPECT_GT(length, 0);
        EXPECT_EQ(0, posix_spawn(&m_Pid, self, &actions, nullptr, argv.data(), envp.data()));
        posix_spawn_file_actions_destroy(&actions);
    }
    ~PeerProcess()
    {
        if (m_Pid > 0)
        {
            kill(m_Pid, SIGKILL);
            waitpid(m_Pid, nullptr, 0);
        }
    }
    void Kill()
    {
        kill(m_Pid, SIGKILL);
        waitpid(m_Pid, nullptr, 0);
        m_Pid = 0;
    }
    // The exit status, -1 after the limit (the process is killed then).
    int Wait(uint32_t limitMs)
    {
        const uint64_t end = NetKit::GetTimeMS() + limitMs;
        int status = 0;
        while (NetKit::GetTimeMS() < end)
        {
            if (waitpid(m_Pid, &status, WNOHANG) == m_Pid)
            {
                m_Pid = 0;
                return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        return -1;
    }

private:
    TempFolder m_Config;
    pid_t m_Pid = 0;
};

// The file's text once it exists (pumping the manager meanwhile), or empty after the limit.
std::string WaitForFile(NetworkManagerTest* test, const std::string& path, uint32_t limitMs,
                        const std::function<void()>& pump)
{
    const uint64_t end = NetKit::GetTimeMS() + limitMs;
    while (NetKit::GetTimeMS() < end)
    {
        if (access(path.c_str(), F_OK) == 0)
            return PlayerProcess::ReadText(path);
        pump();
    }
    return "";
}

TEST_F(NetworkManagerTest, TwoProcessesConnectAndDisconnectWithTheirCallbacks)
{
    TempFolder folder;
    const std::string file = folder.Path("server");
    PeerProcess server("server", file, 0);
    const std::string port = WaitForFile(this, file + ".port", 15000, [this] { Pump(5); });
    ASSERT_FALSE(port.empty()) << PlayerProcess::ReadText(file + ".out");

    ASSERT_EQ(0, manager->ConnectToSingleAddress("127.0.0.1", atoi(port.c_str()), 0, ""));
    ASSERT_EQ("OnConnectedToServer", WaitEvents("OnConnectedToServer"));
    EXPECT_EQ(0, manager->GetPlayerIndices().at(0));
    EXPECT_EQ(1, manager->GetLocalPlayerIndex());
    manager->Disconnect(200, false);
    EXPECT_EQ("OnDisconnectedFromServer(19)", TakeAllEvents());

    EXPECT_EQ(0, server.Wait(25000)) << PlayerProcess::ReadText(file + ".out");
    EXPECT_EQ("OnServerInitialized(0) OnPlayerConnected(1) OnPlayerDisconnected(1)",
              PlayerProcess::ReadText(file));
}

TEST_F(NetworkManagerTest, AKilledClientProcessIsLostAfterTheTimeout)
{
    manager->SetConnectionTimeout(1000);
    ASSERT_EQ(0, manager->InitializeServer(4, 0, false));
    ASSERT_EQ("OnServerInitialized(0)", TakeAllEvents());
    TempFolder folder;
    const std::string file = folder.Path("client");
    PeerProcess client("client", file, manager->GetLocalPort());
    const std::string connected = WaitForFile(this, file + ".connected", 20000, [this] { Pump(5); });
    EXPECT_EQ("OnConnectedToServer", connected) << PlayerProcess::ReadText(file + ".out");
    EXPECT_NE(std::string::npos, events.find("OnPlayerConnected(1)")) << events;
    events.clear();
    client.Kill();
    LogCapture log(LogCapture::kQuietConsole);
    manager->SetDebugLevel(1);
    EXPECT_EQ("OnPlayerDisconnected(1)", WaitEvents("OnPlayerDisconnected"));
    EXPECT_TRUE(manager->GetPlayerIndices().empty());
}
} // namespace
