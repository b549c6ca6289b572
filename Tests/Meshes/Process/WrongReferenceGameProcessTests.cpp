// The player run as a process on the wrong-class reference game in batch mode: a mesh filter whose
// stored mesh is a texture. From C#, the filter's mesh is null, a texture typed as a mesh is refused
// by the mesh calls (NullReferenceException, nothing read or written) and as the filter's new mesh,
// a combine record naming the texture has no mesh, the texture is unchanged and the game quits with
// status 0.
#include <gtest/gtest.h>

#include <string>

#include "Support/PlayerProcess.h"
#include "Support/TempFiles.h"

TEST(WrongReferenceGameProcess, ReferencesToATextureAsAMeshResolveToNullFromScripts)
{
    TempFolder folder;
    const std::string logPath = folder.Path("Player.log");
    const std::vector<std::string> arguments = {"-batchmode", "-dataFolder", KAVRA_WRONG_REFERENCE_GAME_DATA,
                                                "-logFile", logPath};
    const PlayerProcess::Run run =
        PlayerProcess::Spawn(KAVRA_PLAYER_PATH, arguments, folder.Path("config"), folder.Path("output.txt"), logPath);
    EXPECT_EQ(run.status, 0) << run.log << run.output;
    EXPECT_TRUE(PlayerProcess::HoldsInOrder(run.log, {
        "Managed/SampleGame.dll into",
        "Stored sharedMesh: none",
        "Texture as a mesh: vertexCount NullReferenceException, bounds NullReferenceException, subMeshCount "
        "NullReferenceException, Clear NullReferenceException",
        "Script-set sharedMesh: none",
        "Combine record's mesh: none",
        "Texture after: 4 x 4, pixel kept",
        "Player exits with status 0",
    })) << run.log;
}
