// The player run as a process on the 2D physics game in batch mode: the settings come from
// "mainData", the level's box falls in the 2D fixed step (its script reads the Transform the step
// writes) and comes to rest on the floor's top, then the game quits with status 0.
#include <gtest/gtest.h>

#include <string>

#include "Support/PlayerProcess.h"
#include "Support/TempFiles.h"

namespace
{
PlayerProcess::Run RunPlayer(const TempFolder& folder, const std::string& logPath)
{
    const std::vector<std::string> arguments = {"-batchmode", "-dataFolder", KAVRA_PHYSICS2D_GAME_DATA, "-logFile",
                                                logPath};
    return PlayerProcess::Spawn(KAVRA_PLAYER_PATH, arguments, folder.Path("config"), folder.Path("output.txt"), logPath);
}
} // namespace

// Floor: 10 x 1 at the origin (top at 0.5); box: unit size from y 2.5. At rest the box's centre is
// half a unit above the floor's top (plus Box2D's polygon skin), and it never sinks into the floor.
// Once the contact messages are in, the script's OnCollisionEnter2D line joins this sequence.
TEST(Physics2DGameProcess, TheBoxFallsAndRestsOnTheFloor)
{
    TempFolder folder;
    const PlayerProcess::Run run = RunPlayer(folder, folder.Path("Player.log"));
    EXPECT_EQ(run.status, 0) << run.log;
    EXPECT_TRUE(PlayerProcess::HoldsInOrder(run.log, {
        "Managed/SampleGame.dll into",
        "Box2D box drops from (0.0, 2.5, 0.0)",
        "Box2D box is falling",
        "Box2D box rests at (0.0, 1.0, 0.0), lowest 1.0",
        "Player exits with status 0",
    })) << run.log;
    EXPECT_EQ(run.log.find("never came to rest"), std::string::npos) << run.log;
}
