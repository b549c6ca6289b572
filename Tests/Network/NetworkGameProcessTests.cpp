// The network sample game run as two player processes on 127.0.0.1, a server and a client, each
// taking its role from the environment: the client connects, Network.Instantiate makes the cube on
// both, the moving cube's position reaches the client, the server's RPC reaches the client's script
// and the client's answer the server's; both quit with status 0.
#include <gtest/gtest.h>

#include <unistd.h>

#include <string>
#include <thread>

#include "Support/PlayerProcess.h"
#include "Support/TempFiles.h"

namespace
{
PlayerProcess::Run RunPlayer(const TempFolder& folder, const std::string& role, int port)
{
    const std::string log = folder.Path(role + ".log");
    const std::vector<std::string> arguments = {"-batchmode", "-dataFolder", KAVRA_NETWORK_GAME_DATA, "-logFile", log};
    return PlayerProcess::Spawn(KAVRA_PLAYER_PATH, arguments, folder.Path("config-" + role),
                                folder.Path(role + "-output.txt"), log,
                                {"KAVRA_NET_ROLE=" + role, "KAVRA_NET_PORT=" + std::to_string(port)});
}

TEST(NetworkGameProcess, AClientSeesTheServersCubeMoveAndAnswersItsCall)
{
    TempFolder folder;
    const int port = 20000 + (int)(getpid() % 20000);
    PlayerProcess::Run server;
    std::thread serverThread([&] { server = RunPlayer(folder, "server", port); });
    // The server listens within a moment; the client's connect retries for several seconds anyway.
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    const PlayerProcess::Run client = RunPlayer(folder, "client", port);
    serverThread.join();

    EXPECT_EQ(server.status, 0) << server.log;
    EXPECT_EQ(client.status, 0) << client.log;
    EXPECT_TRUE(PlayerProcess::HoldsInOrder(server.log, {
        "Net server listens on " + std::to_string(port) + ": NoError",
        "Net server: player 1 connected",
        "Net server: cube instantiated by player 0 at (0.00, 1.00, 0.00)",
        "Net server instantiated NetCube(Clone) with AllocatedID: 1",
        "Net server: RPC Answer(\"at (0.00, ",
        "Net server quits",
    })) << server.log;
    EXPECT_TRUE(PlayerProcess::HoldsInOrder(client.log, {
        "Net client connected to the server",
        "Net client: cube instantiated by player 0 at (0.00, 1.00, 0.00)",
        "Net client: synchronised cube position (0.00, 1.00, 0.00)",
        "Net client: synchronised cube position (0.00, 1.",
        "Net client: RPC Report(\"where are you?\", 3) from player 0",
        "Net client quits",
    })) << client.log;
    EXPECT_EQ(server.log.find("gives up"), std::string::npos) << server.log;
    EXPECT_EQ(client.log.find("gives up"), std::string::npos) << client.log;
}
} // namespace
