// The data-writer tools run as processes: asked for help they list every mode and exit 0; a wrong
// call gets the same list on standard error and exit status 2; the sample games' writer writes every
// kind of game without a word (a warning while writing, such as an agent's "no valid NavMesh",
// means the writer built its objects in the wrong order). scripts/run --help lists its options
// before it would install or build anything.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Support/PlayerProcess.h"
#include "Support/TempFiles.h"

namespace
{
const std::vector<std::string> kGameKinds = {"sample",    "empty",  "levelload", "physics2d",
                                             "wrongrefs", "movers", "network"};

struct ToolCall
{
    std::string tool;
    std::vector<std::string> arguments;
    int status;
    std::vector<std::string> texts; // each in the output
};

TEST(SampleGameTools, HelpListsEveryModeAndAWrongCallIsRefused)
{
    std::vector<std::string> writerModes;
    for (const std::string& kind : kGameKinds)
        writerModes.push_back("  " + kind + " ");
    const std::vector<std::string> dumpModes = {"  dump ", "--offset N", "--no-trees", "--no-objects", "--elements N"};
    const std::vector<ToolCall> calls = {
        {KAVRA_SAMPLE_GAME_WRITER_PATH, {"--help"}, 0, writerModes},
        {KAVRA_SAMPLE_GAME_WRITER_PATH, {"-h"}, 0, writerModes},
        {KAVRA_SAMPLE_GAME_WRITER_PATH, {}, 2, writerModes},
        {KAVRA_SAMPLE_GAME_WRITER_PATH, {"folder", "nosuchkind"}, 2, writerModes},
        {KAVRA_SERIALIZED_FILE_TOOL_PATH, {"--help"}, 0, dumpModes},
        {KAVRA_SERIALIZED_FILE_TOOL_PATH, {"-h"}, 0, dumpModes},
        {KAVRA_SERIALIZED_FILE_TOOL_PATH, {}, 2, dumpModes},
        {KAVRA_SERIALIZED_FILE_TOOL_PATH, {"print", "file"}, 2, dumpModes},
        {KAVRA_SCRIPTS_RUN_PATH, {"--help"}, 0, {"--screenshot FILE", "--window", "--net", "--help"}},
    };
    for (const ToolCall& call : calls)
    {
        TempFolder folder;
        std::string line = call.tool;
        for (const std::string& argument : call.arguments)
            line += " " + argument;
        const PlayerProcess::Run run =
            PlayerProcess::Spawn(call.tool, call.arguments, folder.Path("config"), folder.Path("output.txt"));
        EXPECT_EQ(run.status, call.status) << line << "\n" << run.output;
        // Nothing comes first: no build, no other message.
        EXPECT_EQ(run.output.rfind("usage: ", 0), 0u) << line << "\n" << run.output;
        for (const std::string& text : call.texts)
            EXPECT_NE(run.output.find(text), std::string::npos) << line << ": \"" << text << "\" in\n" << run.output;
    }
}

TEST(SampleGameTools, TheWriterWritesEveryKindOfGameWithoutAWord)
{
    for (const std::string& kind : kGameKinds)
    {
        TempFolder folder;
        const std::string data = folder.Path("Game/Contents/Data");
        const PlayerProcess::Run run = PlayerProcess::Spawn(KAVRA_SAMPLE_GAME_WRITER_PATH, {data, kind},
                                                            folder.Path("config"), folder.Path("output.txt"));
        EXPECT_EQ(run.status, 0) << kind << "\n" << run.output;
        EXPECT_EQ(run.output, "") << kind;
        for (const std::string& name : {std::string("mainData"), std::string("sharedassets0.assets"),
                                        std::string("Resources/kavra_builtin_extra")})
            EXPECT_FALSE(PlayerProcess::ReadText(data + "/" + name).empty()) << kind << ": " << name;
        EXPECT_FALSE(PlayerProcess::ReadText(folder.Path("Game/Contents/Resources/kavra default resources")).empty())
            << kind;
    }
}
} // namespace
