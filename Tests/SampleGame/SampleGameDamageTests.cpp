// The player as a process in batch mode on damaged copies of the sample game's bundle, one damaged
// file each (truncated, zeroed, of random bytes or removed): every run ends by itself within the
// time limit, without a signal, with the status the damage calls for and a message that names the
// file, said before what the damage leads to. scripts/damage-sweep runs every file in every way.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "Support/PlayerProcess.h"
#include "Support/TempFiles.h"

namespace fs = std::filesystem;

namespace
{
using PlayerProcess::CountOf;
using PlayerProcess::HoldsInOrder;

enum class Damage
{
    kTruncatedTo200,
    kHalved,
    kZeroed,
    kRandom,
    kRemoved,
};

void DamageFile(const std::string& path, Damage damage)
{
    const uintmax_t size = fs::file_size(path);
    switch (damage)
    {
    case Damage::kTruncatedTo200:
        fs::resize_file(path, 200);
        break;
    case Damage::kHalved:
        fs::resize_file(path, size / 2);
        break;
    case Damage::kZeroed:
        std::ofstream(path, std::ios::binary | std::ios::trunc) << std::string((size_t)size, '\0');
        break;
    case Damage::kRandom:
    {
        // The same bytes on every run.
        std::string bytes((size_t)size, '\0');
        uint32_t state = 98;
        for (char& byte : bytes)
        {
            state = state * 1664525u + 1013904223u;
            byte = (char)(state >> 24);
        }
        std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
        break;
    }
    case Damage::kRemoved:
        fs::remove(path);
        break;
    }
}

// The sample game's bundle: the data folder and the built-in resources beside it.
const fs::path kBundle = fs::path(KAVRA_SAMPLE_GAME_DATA).parent_path().parent_path();
} // namespace

TEST(SampleGameDamage, EveryDamagedCopyEndsByItselfAndNamesTheFile)
{
    struct Case
    {
        const char* file; // under the bundle's Contents
        Damage damage;
        int status;
        // In order: the message naming the file, what follows from it, the end of the run.
        std::vector<std::string> expected;
        // The file's own report, once however many objects needed it (a level file that is not
        // there is never opened).
        size_t fileReports = 1;
    };
    const std::string kStartupFailure = "Aborting batchmode due to failure";
    const std::string kQuitByTheGame = "Player exits with status 0";
    const Case cases[] = {
        // The level after the first: the current level stays, and the sample game quits after a
        // few seconds of frames when the level it asked for does not arrive.
        {"Data/level0", Damage::kTruncatedTo200, 0,
         {"/Contents/Data/level0' could not be read: the header's file size ",
          "Level 1 ('Level1') could not be read from 'level0': ", "Level 1 did not load", kQuitByTheGame}},
        {"Data/level0", Damage::kZeroed, 0,
         {"/Contents/Data/level0' could not be read: the metadata size is 0",
          "Level 1 ('Level1') could not be read from 'level0'", "Level 1 did not load", kQuitByTheGame}},
        {"Data/level0", Damage::kRemoved, 0,
         {"Level 1 ('Level1') couldn't be loaded: its file 'level0' is missing from the data folder.",
          "Level 'Level1' (1) couldn't be loaded because it has not been added", "Level 1 did not load",
          kQuitByTheGame},
         0},
        // A later level, reached after three level changes.
        {"Data/level3", Damage::kRandom, 0,
         {"Loading level 4 after", "/Contents/Data/level3' could not be read: ",
          "Level 4 ('Procedural') could not be read from 'level3'", "Level 4 did not load", kQuitByTheGame}},
        // A later level whose script cannot be read: it loads without it.
        {"Data/sharedassets2.assets", Damage::kHalved, 0,
         {"/Contents/Data/sharedassets2.assets' could not be read: ",
          "Level 2 ('Crate') needs 'sharedassets2.assets', which could not be read",
          "The referenced script on this Behaviour is missing!", "Level 2 loaded, but its script never ran",
          kQuitByTheGame}},
        // The first level's shared assets hold its scripts: the start fails.
        {"Data/sharedassets0.assets", Damage::kHalved, 1,
         {"/Contents/Data/sharedassets0.assets' could not be read: ",
          "Level 0 ('Level0') needs 'sharedassets0.assets', which could not be read",
          "The referenced script on this Behaviour is missing!", "Failed to load the first level", kStartupFailure}},
        {"Data/sharedassets0.assets", Damage::kRemoved, 1,
         {"/Contents/Data/sharedassets0.assets' could not be read: the file does not exist",
          "Failed to load the first level", kStartupFailure}},
        // The built-in resources: the game plays without what they hold.
        {"Data/Resources/kavra_builtin_extra", Damage::kRemoved, 0,
         {"/Contents/Data/Resources/kavra_builtin_extra' could not be read: the file does not exist",
          "Quitting after the movie in level 8", kQuitByTheGame}},
        {"Resources/kavra default resources", Damage::kZeroed, 0,
         {"/Contents/Resources/kavra default resources' could not be read: the metadata size is 0",
          "The resource Arial.ttf could not be loaded", "Quitting after the movie in level 8", kQuitByTheGame}},
        {"Data/mainData", Damage::kTruncatedTo200, 1,
         {"/Contents/Data/mainData' could not be read: ", "Failed to initialize engine", kStartupFailure}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(std::string(c.file) + " damaged in way " + std::to_string((int)c.damage));
        TempFolder work;
        const fs::path bundle = fs::path(work.Path("Kavra Sample"));
        fs::copy(kBundle, bundle, fs::copy_options::recursive);
        DamageFile((bundle / "Contents" / c.file).string(), c.damage);
        const std::string log = work.Path("Player.log");
        const PlayerProcess::Run run = PlayerProcess::Spawn(
            KAVRA_PLAYER_PATH, {"-batchmode", "-dataFolder", (bundle / "Contents/Data").string(), "-logFile", log},
            work.Path("config"), work.Path("output.txt"), log);
        EXPECT_EQ(run.status, c.status) << run.log << run.output;
        EXPECT_TRUE(HoldsInOrder(run.log, c.expected));
        EXPECT_EQ(CountOf(run.log, "' could not be read: "), c.fileReports) << run.log;
        // The caller of a failed batch run reads why on standard output too.
        EXPECT_EQ(run.output.find(kStartupFailure) != std::string::npos, c.status != 0) << run.output;
    }
}
