// The player run as a process on the sample game in batch mode, as scripts/run runs it: exit status,
// the log's start-up, script, level-change and shutdown lines in order, the crate level's landing, and the run counter that the
// preferences keep between runs. Each test has its own configuration folder (XDG_CONFIG_HOME), so
// the preferences start empty.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "Support/EnvironmentOverride.h"
#include "Support/PlayerProcess.h"
#include "Support/TempFiles.h"

namespace
{
using PlayerProcess::CountOf;

PlayerProcess::Run RunPlayer(const TempFolder& folder, const std::string& logPath, const char* extraArgument = nullptr)
{
    std::vector<std::string> arguments = {"-batchmode", "-dataFolder", KAVRA_SAMPLE_GAME_DATA, "-logFile", logPath};
    if (extraArgument != nullptr)
        arguments.push_back(extraArgument);
    return PlayerProcess::Spawn(KAVRA_PLAYER_PATH, arguments, folder.Path("config"), folder.Path("output.txt"), logPath);
}

TEST(SampleGameProcess, RunsBothLevelsAndQuitsWithStatusZero)
{
    TempFolder folder;
    const PlayerProcess::Run run = RunPlayer(folder, folder.Path("Player.log"));
    EXPECT_EQ(run.status, 0) << run.log;
    EXPECT_TRUE(PlayerProcess::HoldsInOrder(run.log, {
        // Start-up: the data folder, the engine, the game's assemblies.
        "Data folder: " KAVRA_SAMPLE_GAME_DATA "\n",
        "Initialize engine version: 4.3.4f1 (",
        "Managed/KavraEngine.dll into",
        "Managed/SampleGame.dll into",
        "- Completed reload",
        // Level 0's scripts: Awake (run counter), Start, the first Update, the repeating invoke, the
        // coroutine's wait, the load of level 1.
        "Run count: 1",
        "Hello from the Kavra sample game",
        "Level 0 started: 0 of 9 levels, 1 child (Spinner)",
        "First Update in level 0",
        "Tick 1",
        "Tick 2",
        "Tick 3",
        "Waited 0.05 s (at least True)",
        "Loading level 1",
        // The level change: level 0 unloaded, level 1 woken and told.
        "UnloadTime:",
        "OnLevelWasLoaded 1 (Level1)",
        // Level 1 loads the crate level, whose script loads the particle level once the crate has
        // landed; that level's script loads the procedural level, which loads the door level, whose
        // door's clip event loads the audio level the second time it fires; that one loads itself
        // once more after its filter heard the clip (a level load after the mixer thread ran the
        // script), then loads the terrain level once the filter heard it again; that one loads the
        // movie level when its agent has arrived, which plays its movie with its sound to the end and
        // quits: the scripts' quit notice, then the shutdown in its order.
        "Loading level 2 after 5 frames in level 1",
        "Crate OnCollisionEnter: hit Floor",
        "Loading level 3 after the crate landed in level 2",
        "Loading level 4 after 39 frames in level 3",
        // The procedural level: its checker regenerated green from script and read back.
        "Procedural level: 64 texels, (0, 0) 0,255,0,255, (6, 1) 0,0,255,255, generated True",
        "Loading level 5 after 6 frames in level 4",
        // The door level: the door's clip event, seen twice by its script with the door's pose.
        "Door level: Door is animated",
        "Door event 1: creak at (1.00, 0.00, 0.00)",
        "Door event 2: creak at (1.00, 0.00, 0.00)",
        "Loading level 6 after 2 door events in level 5",
        "Audio level: the first block of sound has RMS ",
        "Audio level: loading level 6 again after ",
        "UnloadTime:",
        "Audio level: Speaker plays its clip",
        "Audio level: the first block of sound has RMS ",
        "Loading level 7 after ",
        " frames in level 6",
        // The terrain level: its agent walks over the hill and the game quits.
        "Terrain level: Terrain shows Hill, 129 x 129 heights",
        "Terrain level: agent arrived at ",
        "Loading level 8 after ",
        " frames in level 7",
        "Movie level: Screen shows Movie (duration 1.50 s, ready True, sound Movie Sound, echo 100 ms)",
        "Movie level: playing True, sound playing True",
        "Movie level: the movie ended after ",
        " frames: duration 1.50, isPlaying False, its sound played True, sound playing now False",
        "Quitting after the movie in level 8",
        "OnApplicationQuit in level 8",
        "Player quitting",
        "Engine shut down",
        "Script runtime shut down",
        "Player exits with status 0",
    }));
    // Level 1 reads the game's resources by path and renders a cube map before its first frame ends.
    EXPECT_TRUE(PlayerProcess::HoldsInOrder(run.log, {
        "UnloadTime:",
        "Resource texts/greeting: Hello from a resource file",
        "Resources in texts: 2",
        "Missing resource is null: True",
        "Resource textures/checker: checker",
        "Resource textures/sky: sky",
        "Resource textures/volume: volume",
        "Resource clips: walk, spin",
        // Its camera renders the surroundings into a cube map resource.
        "Rendered to cubemap reflection: True",
        "Loading level 2 after 5 frames in level 1",
    }));
    // Each step once: the repeating invoke was cancelled after its third call, the level loaded once,
    // the quit notice went out once; eight level changes (the audio level's reload among them).
    EXPECT_EQ(CountOf(run.log, "Tick "), 3u) << run.log;
    EXPECT_EQ(CountOf(run.log, "OnLevelWasLoaded"), 1u) << run.log;
    EXPECT_EQ(CountOf(run.log, "UnloadTime:"), 9u) << run.log;
    EXPECT_EQ(CountOf(run.log, "Movie level: the movie "), 1u) << run.log;
    EXPECT_EQ(CountOf(run.log, "Door event "), 2u) << run.log;
    // The door level's characters, played by Animators: the animator's first pass (OnAnimatorMove)
    // follows Update for a frame animator and each FixedUpdate for one that animates with physics;
    // the upper bone turns 90 degrees a second about z, so after the first frame of 1/30 s it is at
    // 3 degrees, or at 1.8 degrees for each fixed step of 0.02 s the physics one took in that frame
    // (one or two, as the fixed clock carries over from the earlier levels), and after one second
    // of the first state at 90 degrees.
    for (const char* label : {"Character", "Physics Character"})
    {
        const std::string name = label;
        const bool physics = name == "Physics Character";
        const std::string orderLine = "\n" + name + " order in frame 1: ";
        const size_t at = run.log.find(orderLine);
        ASSERT_NE(at, std::string::npos) << label << run.log;
        const size_t from = at + orderLine.size();
        const std::string order = run.log.substr(from, run.log.find('\n', from) - from);
        const std::string step = physics ? "FixedUpdate OnAnimatorMove " : "FixedUpdate ";
        int fixedSteps = 0;
        size_t rest = 0;
        while (order.compare(rest, step.size(), step) == 0)
        {
            ++fixedSteps;
            rest += step.size();
        }
        EXPECT_GE(fixedSteps, 1) << order;
        EXPECT_LE(fixedSteps, 2) << order;
        EXPECT_EQ(order.substr(rest), physics ? "Update LateUpdate" : "Update OnAnimatorMove LateUpdate") << order;
        const double degrees = physics ? 1.8 * fixedSteps : 3.0;
        char frame1[64];
        std::snprintf(frame1, sizeof frame1, "(0.000, 0.000, %.3f, 1.000)", std::sin(degrees * 3.14159265358979 / 360.0));
        EXPECT_TRUE(PlayerProcess::HoldsInOrder(run.log, {
            "Door level: Door is animated",
            orderLine,
            "\n" + name + " bone Upper at frame 1: " + frame1 + "\n",
            "\n" + name + " bone Upper at frame 30: (0.000, 0.000, 0.707, 0.707)\n",
            "Loading level 6 after 2 door events in level 5",
        })) << label;
    }
    EXPECT_EQ(CountOf(run.log, "Character bone Upper at frame "), 4u) << run.log;
    // The steered character: its script pulls the Jump trigger in frame 5; the state it reads
    // goes Idle, Jump (as the quarter-second transition ends), and Idle again after Jump's exit time.
    EXPECT_TRUE(PlayerProcess::HoldsInOrder(run.log, {
        "Steered Character HumanTrait: 54 bones, 92 muscles, first bone Hips\n",
        "Steered Character state 2081823275 (Idle) at frame 1\n",
        "Steered Character state 125937960 (Jump) at frame ",
        "Steered Character state 2081823275 (Idle) at frame ",
        "Loading level 6 after 2 door events in level 5",
    })) << run.log;
    EXPECT_EQ(CountOf(run.log, "Steered Character state "), 3u) << run.log;
    EXPECT_EQ(CountOf(run.log, "OnApplicationQuit"), 1u) << run.log;
    // The spinner reads the game's own axis from the stored input settings each frame: at rest (no
    // keys in batch mode), logged once.
    EXPECT_TRUE(PlayerProcess::HoldsInOrder(run.log, {"Level 0 started", "Spin axis: 0\n", "Tick 1"}));
    EXPECT_EQ(CountOf(run.log, "Spin axis: "), 1u) << run.log;
    // No script or engine error on the way; the door's and the pillar's carved tiles fit their
    // meshes (room for the polygons they are cut into).
    EXPECT_EQ(run.log.find("Exception"), std::string::npos) << run.log;
    EXPECT_EQ(run.log.find("refused a cut tile"), std::string::npos) << run.log;
    EXPECT_EQ(run.log.find("Navigation mesh tile refused"), std::string::npos) << run.log;
    EXPECT_EQ(run.log.find("Aborting batchmode"), std::string::npos) << run.log;
}

TEST(SampleGameProcess, TheRunCounterGrowsFromRunToRun)
{
    TempFolder folder;
    for (int expected = 1; expected <= 2; ++expected)
    {
        const std::string log = folder.Path("Player" + std::to_string(expected) + ".log");
        const PlayerProcess::Run run = RunPlayer(folder, log);
        EXPECT_EQ(run.status, 0) << run.log;
        EXPECT_NE(run.log.find("Run count: " + std::to_string(expected) + "\n"), std::string::npos) << run.log;
    }
}

// The device behind its client, with the worker thread and without: the game runs the same, and
// the first frame's screenshot comes back through the client.
TEST(SampleGameProcess, RunsWithTheThreadedDevice)
{
    const struct
    {
        const char* argument;
        const char* message;
    } cases[] = {
        {"-force-gfx-mt", "GfxDevice: creating device client; threaded=1"},
        {"-force-gfx-st", "GfxDevice: creating device client; threaded=0"},
    };
    for (const auto& c : cases)
    {
        TempFolder folder;
        const std::string shot = folder.Path("first-frame.png");
        EnvironmentOverride environment("KAVRA_SAMPLE_SCREENSHOT", shot.c_str());
        const PlayerProcess::Run run = RunPlayer(folder, folder.Path("Player.log"), c.argument);
        EXPECT_EQ(run.status, 0) << run.log;
        EXPECT_TRUE(PlayerProcess::HoldsInOrder(run.log, {
            c.message,
            "Run count: 1",
            "First Update in level 0",
            "Screenshot requested: " + shot,
            "OnLevelWasLoaded 1 (Level1)",
            "Loading level 3 after the crate landed in level 2",
            "Engine shut down",
            "Player exits with status 0",
        })) << run.log;
        EXPECT_EQ(run.log.find("Gfx command"), std::string::npos) << run.log;
        EXPECT_EQ(run.log.find("using the direct device"), std::string::npos) << run.log;
        const std::string png = PlayerProcess::ReadText(shot);
        ASSERT_GE(png.size(), 24u) << run.log;
        EXPECT_EQ(png.substr(0, 8), std::string("\x89PNG\r\n\x1a\n", 8));
    }
}

// scripts/run --screenshot: the first frame written as a PNG of the batch screen's size.
TEST(SampleGameProcess, TheFirstFrameCanBeWrittenAsAScreenshot)
{
    TempFolder folder;
    const std::string shot = folder.Path("first-frame.png");
    EnvironmentOverride environment("KAVRA_SAMPLE_SCREENSHOT", shot.c_str());
    const PlayerProcess::Run run = RunPlayer(folder, folder.Path("Player.log"));
    EXPECT_EQ(run.status, 0) << run.log;
    EXPECT_TRUE(PlayerProcess::HoldsInOrder(run.log, {"First Update in level 0", "Screenshot requested: " + shot}));
    const std::string png = PlayerProcess::ReadText(shot);
    ASSERT_GE(png.size(), 24u) << run.log;
    EXPECT_EQ(png.substr(0, 8), std::string("\x89PNG\r\n\x1a\n", 8));
    EXPECT_EQ(png.substr(12, 4), "IHDR");
    auto word = [&](size_t at) {
        return (uint32_t(uint8_t(png[at])) << 24) | (uint32_t(uint8_t(png[at + 1])) << 16) |
               (uint32_t(uint8_t(png[at + 2])) << 8) | uint32_t(uint8_t(png[at + 3]));
    };
    EXPECT_EQ(word(16), 640u);
    EXPECT_EQ(word(20), 480u);
}

// The crate level, reached from level 1: the crate's script finds the floor 1.5 below it with a
// raycast at its start; the crate falls in the physics step and its script hears of the landing
// once, with the floor's collider and an upward normal.
TEST(SampleGameProcess, TheCrateLandsOnTheFloorInTheLastLevel)
{
    TempFolder folder;
    const PlayerProcess::Run run = RunPlayer(folder, folder.Path("Player.log"));
    EXPECT_EQ(run.status, 0) << run.log;
    EXPECT_TRUE(PlayerProcess::HoldsInOrder(run.log, {
        "Loading level 2 after 5 frames in level 1",
        "UnloadTime:",
        "Crate level: the crate drops from (0.0, 2.5, 0.0)",
        "Crate raycast down: Floor is 1.50 below the crate",
        "Crate OnCollisionEnter: hit Floor, contact normal (0.0, 1.0, 0.0)\n",
        "Loading level 3 after the crate landed in level 2",
        "Player exits with status 0",
    })) << run.log;
    EXPECT_EQ(CountOf(run.log, "Crate OnCollisionEnter"), 1u) << run.log;
    EXPECT_EQ(run.log.find("the crate never landed"), std::string::npos) << run.log;
}

// The terrain level, before the movie level: a 129 x 129 terrain written by the data writer over 40 x 40 metres
// centred on the origin, its hill 3.2 (1 - r^2 / 225) metres high within 15 m of the middle. Its
// script logs the active terrain, a ray cast down onto its collider, the path's corners from the
// agent's start (-8, z -6) over the hill to (8, z 6), around the pillar that carves the hilltop,
// then each second the agent's position with the terrain height under it. The agent stands on the terrain all the way (its heights come from the
// heightmap, not from the flat navigation polygon under it), and arrives within the time its speed
// and acceleration allow for the path's length.
double HillHeight(double x, double z)
{
    return 3.2 * std::max(0.0, 1.0 - (x * x + z * z) / 225.0);
}

TEST(SampleGameProcess, TheTerrainLevelsAgentWalksOverTheRenderedHill)
{
    TempFolder folder;
    const PlayerProcess::Run run = RunPlayer(folder, folder.Path("Player.log"));
    EXPECT_EQ(run.status, 0) << run.log;
    ASSERT_TRUE(PlayerProcess::HoldsInOrder(run.log, {
        "Loading level 7 after ",
        "Terrain level: Terrain shows Hill, 129 x 129 heights over (40.000, 8.000, 40.000), 2 splats, at (-20.000, 0.000, -20.000)",
        "Terrain level: height at the hilltop 3.200",
        "Terrain level: a ray down onto the hilltop hits Terrain at 3.2",
        "Terrain level: path found, ",
        "Terrain level: agent at ",
        "Terrain level: agent arrived at ",
        "Loading level 8 after ",
        "OnApplicationQuit in level 8",
    })) << run.log;
    // Around the pillar: its 3 x 3 metre box on the hilltop, grown by the agent's radius of 0.5,
    // is carved out of the square polygon, so the path turns at corners of that 4 x 4 hole (on the
    // flat polygon, height 0) between the agent's start and the target.
    std::vector<std::array<float, 3>> corners;
    const size_t pathAt = run.log.find("Terrain level: path found, ");
    const char* cursor = strstr(run.log.c_str() + pathAt, "corners: ");
    ASSERT_NE(nullptr, cursor) << run.log.substr(pathAt, 200);
    cursor += strlen("corners: ");
    for (;;)
    {
        std::array<float, 3> c;
        int used = 0;
        ASSERT_EQ(3, sscanf(cursor, "(%f, %f, %f)%n", &c[0], &c[1], &c[2], &used)) << cursor;
        corners.push_back(c);
        cursor += used;
        if (strncmp(cursor, ", (", 3) != 0)
            break;
        cursor += 2;
    }
    float length = 0.0f, speed = 0.0f;
    ASSERT_EQ(2, sscanf(cursor, "; length %f, speed %f", &length, &speed)) << cursor;
    ASSERT_GE(corners.size(), 3u);
    EXPECT_NEAR(-8.0f, corners.front()[0], 0.01f);
    EXPECT_NEAR(-6.0f, corners.front()[2], 0.01f);
    EXPECT_NEAR(HillHeight(-8, -6), corners.front()[1], 0.01);
    EXPECT_NEAR(8.0f, corners.back()[0], 0.01f);
    EXPECT_NEAR(6.0f, corners.back()[2], 0.01f);
    EXPECT_NEAR(HillHeight(8, 6), corners.back()[1], 0.01);
    for (size_t i = 1; i + 1 < corners.size(); ++i)
    {
        EXPECT_NEAR(2.0f, std::max(std::fabs(corners[i][0]), std::fabs(corners[i][2])), 0.01f) << i;
        EXPECT_NEAR(0.0f, corners[i][1], 0.01f) << i;
    }
    float sum = 0.0f;
    for (size_t i = 1; i < corners.size(); ++i)
        sum += std::sqrt((corners[i][0] - corners[i - 1][0]) * (corners[i][0] - corners[i - 1][0]) +
                         (corners[i][1] - corners[i - 1][1]) * (corners[i][1] - corners[i - 1][1]) +
                         (corners[i][2] - corners[i - 1][2]) * (corners[i][2] - corners[i - 1][2]));
    EXPECT_NEAR(sum, length, 0.01f);
    EXPECT_GT(length, 20.0f);
    EXPECT_EQ(8.0f, speed);

    // Every report: the agent's height is the terrain's under it, which is the hill's formula there.
    size_t reports = 0;
    for (size_t at = run.log.find("Terrain level: agent "); at != std::string::npos; at = run.log.find("Terrain level: agent ", at + 1))
    {
        float x, y, z, ground;
        const char* line = run.log.c_str() + at;
        const bool arrived = strncmp(line, "Terrain level: agent arrived", 28) == 0;
        ASSERT_EQ(4, sscanf(line, arrived ? "Terrain level: agent arrived at (%f, %f, %f), terrain height %f"
                                          : "Terrain level: agent at (%f, %f, %f), terrain height %f",
                            &x, &y, &z, &ground))
            << run.log.substr(at, 120);
        EXPECT_NEAR(ground, y, 0.01f) << run.log.substr(at, 120);
        EXPECT_NEAR(HillHeight(x, z), ground, 0.01) << run.log.substr(at, 120);
        // Never inside the pillar's hole.
        EXPECT_GT(std::max(std::fabs(x), std::fabs(z)), 1.9f) << run.log.substr(at, 120);
        if (arrived)
        {
            EXPECT_NEAR(8.0f, x, 0.1f);
            EXPECT_NEAR(6.0f, z, 0.1f);
            float seconds = 0.0f;
            const size_t after = run.log.find(", after ", at);
            ASSERT_EQ(1, sscanf(run.log.c_str() + after, ", after %f s", &seconds));
            // Accelerating at 40 to the speed of 8 loses a fifth of a second at each end; one more
            // second for the path request and the frames around it.
            EXPECT_LE(seconds, length / speed + 2.0f * 8.0f / 40.0f + 1.0f);
        }
        ++reports;
    }
    EXPECT_GE(reports, 2u) << run.log;
    EXPECT_EQ(run.log.find("the agent did not arrive"), std::string::npos) << run.log;
}

// The particle level, reached from the crate level: its cone system (seed 7, ten particles a second,
// each living two seconds, start speed 1) plays on load; after 30 frames of 1/30 s its script reads
// the count and the first particle back. Nothing has died yet, so the count is the rate times the
// time the system ran (the level's first frame may not count); the first particle left the cone's
// unit-radius base with speed 1 at most a second ago, heading forward (+z) within the cone.
TEST(SampleGameProcess, TheParticleLevelPlaysItsConeSystemInTheFrames)
{
    TempFolder folder;
    const PlayerProcess::Run run = RunPlayer(folder, folder.Path("Player.log"));
    EXPECT_EQ(run.status, 0) << run.log;
    EXPECT_TRUE(PlayerProcess::HoldsInOrder(run.log, {
        "Loading level 3 after the crate landed in level 2",
        "UnloadTime:",
        "Particle level: Sparks is playing",
        " particles after 30 frames",
        "Loading level 4 after 39 frames in level 3",
        "OnApplicationQuit in level 8",
        "Player exits with status 0",
    })) << run.log;
    int count = -1;
    const size_t countAt = run.log.rfind("Particle level: ", run.log.find(" particles after 30 frames"));
    ASSERT_NE(countAt, std::string::npos) << run.log;
    ASSERT_EQ(1, sscanf(run.log.c_str() + countAt, "Particle level: %d particles after 30 frames", &count)) << run.log;
    EXPECT_GE(count, 9);
    EXPECT_LE(count, 10);
    float x = 0.0f, y = 0.0f, z = 0.0f;
    const size_t positionAt = run.log.find("Particle level: the first particle is at (");
    ASSERT_NE(positionAt, std::string::npos) << run.log;
    ASSERT_EQ(3, sscanf(run.log.c_str() + positionAt, "Particle level: the first particle is at (%f, %f, %f)", &x, &y, &z))
        << run.log;
    const float distance = std::sqrt(x * x + y * y + z * z);
    EXPECT_GT(z, 0.0f);
    EXPECT_LE(distance, 1.0f + 1.0f * 1.0f + 0.01f);
    EXPECT_GT(distance, 0.5f);
}

// The particle level's smoke puff is a one-shot legacy ellipsoid emitter: its burst of twenty
// particles living 1.2 s appears in the first frame and stays whole until they die together (frame
// 38 of 1/30 s: 1.2 s plus the frame they were born in); then its animator destroys the game object
// through the delayed calls instead of letting the emitter burst again, and the level quits.
TEST(SampleGameProcess, TheSmokePuffBurstsOnceAndDestroysItself)
{
    TempFolder folder;
    const PlayerProcess::Run run = RunPlayer(folder, folder.Path("Player.log"));
    EXPECT_EQ(run.status, 0) << run.log;
    EXPECT_TRUE(PlayerProcess::HoldsInOrder(run.log, {
        "Particle level: Sparks is playing",
        "Smoke puff: 20 particles in frame 1\n",
        "Smoke puff: 20 particles in frame 37\n",
        "Smoke puff: 0 particles in frame 38\n",
        "Smoke puff: gone after 38 frames",
        "Loading level 4 after 39 frames in level 3",
    })) << run.log;
    EXPECT_EQ(CountOf(run.log, "Smoke puff: 20 particles"), 37u) << run.log;
    EXPECT_EQ(CountOf(run.log, "Smoke puff: gone"), 1u) << run.log;
}

// The movie level's sound in the device file from frame from on (interleaved stereo): its tones
// (0.4 sin(2 pi 330 t) left, 0.4 sin(2 pi 440 t) right) through the echo filter, 100 ms at 48 kHz
// (d = 4800 frames) with decay 0.5: y = x + w[n - d], w = x + 0.5 w[n - d]. Both tones repeat
// exactly every 100 ms, so the first 100 ms of sound are the tone alone, the next twice it and the
// third 2.5 times it: the RMS of each 100 ms against the first.
void ExpectTheMovieSoundWithItsEcho(const std::vector<float>& written, size_t from)
{
    size_t first = from;
    while (first < written.size() && written[first] == 0.0f)
        ++first;
    first -= first % 2;
    constexpr size_t kDelay = 4800;
    ASSERT_GE(written.size(), first + 2 * 3 * kDelay) << "the device file holds no movie sound after frame " << from / 2;
    double rms[3][2] = {};
    for (int window = 0; window < 3; ++window)
        for (int channel = 0; channel < 2; ++channel)
        {
            double sum = 0.0;
            for (size_t i = 0; i < kDelay; ++i)
            {
                const double v = written[first + 2 * (window * kDelay + i) + channel];
                sum += v * v;
            }
            rms[window][channel] = std::sqrt(sum / kDelay);
        }
    for (int channel = 0; channel < 2; ++channel)
    {
        SCOPED_TRACE(channel);
        // The tone's own RMS, 0.4 / sqrt(2), less what the encoder loses.
        EXPECT_NEAR(0.4 / std::sqrt(2.0), rms[0][channel], 0.03);
        EXPECT_NEAR(2.0, rms[1][channel] / rms[0][channel], 0.1);
        EXPECT_NEAR(2.5, rms[2][channel] / rms[0][channel], 0.12);
    }
}

// The audio level under SDL2's disk driver, which writes what the device plays into a file: the
// speaker's WAV clip (sample i = round(16383.5 cos(2 pi 440 i / 48000)), 16-bit mono at 48 kHz) plays
// on awake through its script's filter; the file holds silence, then the clip on both speakers
// sample for sample, and the script logs the RMS of the first block of sound the filter got. The
// level then loads itself again while the device's thread is attached to the script runtime (the
// load's full collection must not wait for it), plays the clip once more and loads the movie
// level, whose movie sound follows in the file with its echo.
TEST(SampleGameProcess, TheAudioLevelPlaysItsClipThroughTheSoundDevice)
{
    TempFolder folder;
    const std::string output = folder.Path("device.raw");
    EnvironmentOverride environment("SDL_AUDIODRIVER", "disk");
    environment.Set("SDL_DISKAUDIOFILE", output.c_str());
    const PlayerProcess::Run run = RunPlayer(folder, folder.Path("Player.log"));
    EXPECT_EQ(run.status, 0) << run.log;
    EXPECT_TRUE(PlayerProcess::HoldsInOrder(run.log, {
        "Loading level 4 after 39 frames in level 3",
        "Audio level: Speaker plays its clip",
        "Audio level: the first block of sound has RMS ",
        "Audio level: loading level 6 again after ",
        "Audio level: Speaker plays its clip",
        "Audio level: the first block of sound has RMS ",
        "Movie level: the movie ended after ",
        "OnApplicationQuit in level 8",
        "Player exits with status 0",
    })) << run.log;
    std::vector<float> clip(48000);
    for (size_t i = 0; i < clip.size(); ++i)
        clip[i] = (float)std::lround(0.5 * 32767.0 * std::cos(2.0 * 3.14159265358979323846 * 440.0 * (double)i / 48000.0)) /
                  32768.0f;
    double rms = 0.0;
    int frames = 0, channels = 0;
    const size_t at = run.log.find("Audio level: the first block of sound has RMS ");
    ASSERT_NE(at, std::string::npos) << run.log;
    ASSERT_EQ(3, sscanf(run.log.c_str() + at, "Audio level: the first block of sound has RMS %lf over %d frames of %d channels",
                        &rms, &frames, &channels))
        << run.log;
    EXPECT_EQ(2, channels);
    ASSERT_GT(frames, 0);
    ASSERT_LE(frames, 48000);
    double sum = 0.0;
    for (int i = 0; i < frames; ++i)
        sum += (double)clip[(size_t)i] * clip[(size_t)i];
    EXPECT_NEAR(std::sqrt(sum / frames), rms, 1e-6);

    const std::string bytes = PlayerProcess::ReadText(output);
    std::vector<float> written(bytes.size() / sizeof(float));
    std::memcpy(written.data(), bytes.data(), written.size() * sizeof(float));
    // Each play: silence, then the clip from its first sample on both speakers, until its sound is
    // let go by the level's reload (the next play may follow at once) or the quit; then silence.
    size_t from = 0;
    for (int play = 0; play < 2; ++play)
    {
        SCOPED_TRACE(play);
        size_t first = from;
        while (first < written.size() && written[first] == 0.0f)
            ++first;
        ASSERT_LT(first, written.size()) << "the device file holds no play " << play;
        EXPECT_EQ(0u, first % 2);
        size_t heard = 0;
        while (heard < clip.size() && first + 2 * heard + 1 < written.size() &&
               written[first + 2 * heard] == clip[heard] && written[first + 2 * heard + 1] == clip[heard])
            ++heard;
        EXPECT_GE(heard, (size_t)frames);
        from = first + 2 * heard;
    }
    ExpectTheMovieSoundWithItsEcho(written, from);
}

// The skinned arm's script bends its elbow from level 0's first frame on; the arm's stored mesh,
// bind poses and bone weights load without complaint.
TEST(SampleGameProcess, TheArmScriptRunsOnTheSkinnedArm)
{
    TempFolder folder;
    const PlayerProcess::Run run = RunPlayer(folder, folder.Path("Player.log"));
    EXPECT_EQ(run.status, 0) << run.log;
    EXPECT_TRUE(PlayerProcess::HoldsInOrder(run.log, {"Arm bending up to 90 degrees", "First Update in level 0", "Loading level 1"}))
        << run.log;
    EXPECT_EQ(CountOf(run.log, "Arm bending"), 1u) << run.log;
    EXPECT_EQ(run.log.find("Bone influences do not match bones."), std::string::npos) << run.log;
    EXPECT_EQ(run.log.find("SkinnedMeshRenderer requires"), std::string::npos) << run.log;
}
} // namespace

// The fountain of the particle level shoots its particles up under gravity onto the floor's box
// collider: the world collision (rays within the frame's budget against the physics world) stops
// them on the floor's top, the fountain's script hears "OnParticleCollision" with the floor and
// reads the event's upward normal, and every death there starts the death sub-emitter's burst of ten.
TEST(SampleGameProcess, TheFountainsParticlesHitTheFloorAndSplash)
{
    TempFolder folder;
    const PlayerProcess::Run run = RunPlayer(folder, folder.Path("Player.log"));
    EXPECT_EQ(run.status, 0) << run.log;
    EXPECT_TRUE(PlayerProcess::HoldsInOrder(run.log, {
        "Particle level: Sparks is playing",
        "Particle level: Fountain's particles hit Floor (",
        "events, normal (0.0, 1.0, 0.0))",
        "Particle level: the splashes hold ",
        "Loading level 4 after 39 frames in level 3",
    })) << run.log;
    EXPECT_EQ(CountOf(run.log, "Fountain's particles hit"), 1u) << run.log;
    int splashes = -1;
    const size_t at = run.log.find("Particle level: the splashes hold ");
    ASSERT_NE(at, std::string::npos) << run.log;
    ASSERT_EQ(1, sscanf(run.log.c_str() + at, "Particle level: the splashes hold %d particles", &splashes)) << run.log;
    EXPECT_GT(splashes, 0);
    EXPECT_EQ(0, splashes % 10) << splashes;
}
