// The player run as a process on the sample game in batch mode, as scripts/run runs it: exit status,
// the log's start-up, script, level-change and shutdown lines in order, the crate level's landing, and the run counter that the
// preferences keep between runs. Each test has its own configuration folder (XDG_CONFIG_HOME), so
// the preferences start empty.
#include <gtest/gtest.h>

#include <algorithm>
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
        "Level 0 started: 0 of 7 levels, 1 child (Spinner)",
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
        // script), then quits once the filter heard it again: the scripts' quit notice, then the
        // shutdown in its order.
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
        " frames in level 6",
        "OnApplicationQuit in level 6",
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
    // the quit notice went out once; seven level changes (the audio level's reload among them).
    EXPECT_EQ(CountOf(run.log, "Tick "), 3u) << run.log;
    EXPECT_EQ(CountOf(run.log, "OnLevelWasLoaded"), 1u) << run.log;
    EXPECT_EQ(CountOf(run.log, "UnloadTime:"), 7u) << run.log;
    EXPECT_EQ(CountOf(run.log, "Door event "), 2u) << run.log;
    // The door level's characters, played by Animators: the animator's first pass (OnAnimatorMove)
    // follows Update for a frame animator and FixedUpdate for one that animates with physics; the
    // upper bone's rotation about z after 1/30 s (3 degrees, or 1.8 for the one fixed step of
    // 0.02 s) and after one second of the first state (90 degrees).
    for (const char* label : {"Character", "Physics Character"})
    {
        const std::string name = label;
        const bool physics = name == "Physics Character";
        EXPECT_TRUE(PlayerProcess::HoldsInOrder(run.log, {
            "Door level: Door is animated",
            "\n" + name + (physics ? " order in frame 1: FixedUpdate OnAnimatorMove Update LateUpdate\n"
                                    : " order in frame 1: FixedUpdate Update OnAnimatorMove LateUpdate\n"),
            "\n" + name + (physics ? " bone Upper at frame 1: (0.000, 0.000, 0.016, 1.000)\n"
                                    : " bone Upper at frame 1: (0.000, 0.000, 0.026, 1.000)\n"),
            "\n" + name + " bone Upper at frame 30: (0.000, 0.000, 0.707, 0.707)\n",
            "Loading level 6 after 2 door events in level 5",
        })) << label;
    }
    EXPECT_EQ(CountOf(run.log, "Character bone Upper at frame "), 4u) << run.log;
    EXPECT_EQ(CountOf(run.log, "OnApplicationQuit"), 1u) << run.log;
    // The spinner reads the game's own axis from the stored input settings each frame: at rest (no
    // keys in batch mode), logged once.
    EXPECT_TRUE(PlayerProcess::HoldsInOrder(run.log, {"Level 0 started", "Spin axis: 0\n", "Tick 1"}));
    EXPECT_EQ(CountOf(run.log, "Spin axis: "), 1u) << run.log;
    // No script or engine error on the way.
    EXPECT_EQ(run.log.find("Exception"), std::string::npos) << run.log;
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
        "OnApplicationQuit in level 6",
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

// The audio level under SDL2's disk driver, which writes what the device plays into a file: the
// speaker's WAV clip (sample i = round(16383.5 cos(2 pi 440 i / 48000)), 16-bit mono at 48 kHz) plays
// on awake through its script's filter; the file holds silence, then the clip on both speakers
// sample for sample, and the script logs the RMS of the first block of sound the filter got. The
// level then loads itself again while the device's thread is attached to the script runtime (the
// load's full collection must not wait for it), plays the clip once more and quits.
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
        "OnApplicationQuit in level 6",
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
    for (size_t i = from; i < written.size(); ++i)
        ASSERT_EQ(0.0f, written[i]) << "after the last play, at " << i;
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
