// Terrain data change notices reaching C# receivers on the real script runtime: a behaviour's
// "OnTerrainChanged(TerrainChangedFlags)" hears height edits (immediate and delayed), size and
// resolution changes and the data's destruction; removed users hear nothing more.
#include <gtest/gtest.h>

#include <vector>

#include "MonoBehaviour/BehaviourTestSupport.h"
#include "Runtime/Terrain/TerrainData.h"
#include "Runtime/Terrain/TerrainModule.h"
#include "Support/LogCapture.h"
#include "Support/TestGameObjects.h"

namespace
{
const bool s_TerrainModuleAdded = AddBehaviourTestModule(&RegisterModule_Terrain);

class TerrainScripts : public BehaviourTest
{
};
} // namespace

TEST_F(TerrainScripts, UsersHearEveryChangeWithItsFlags)
{
    ASSERT_TRUE(s_TerrainModuleAdded);
    LogCapture log(LogCapture::kQuietConsole);
    TerrainData* data = NewObject<TerrainData>();
    data->GetHeightmap().SetResolution(0);
    GameObject* user = NewGameObject("User");
    ASSERT_NE(nullptr, AddBehaviour(*user, "TerrainListener"));
    GameObject* other = NewGameObject("Other");
    ASSERT_NE(nullptr, AddBehaviour(*other, "TerrainListener"));
    TakeEvents();
    data->AddUser(user);
    data->AddUser(user);
    const float half = 0.5f;
    data->GetHeightmap().SetHeights(1, 1, 1, 1, &half, false);
    data->GetHeightmap().SetHeights(1, 1, 1, 1, &half, true);
    data->GetHeightmap().SetSize(Vector3f(10, 10, 10));
    data->GetHeightmap().SetResolution(65);
    data->UpdateUsers(kFlushAll | kDetailsDirty);
    EXPECT_EQ("1 4 1 1 24", TakeEvents());
    data->AddUser(other);
    data->RemoveUser(user);
    EXPECT_FALSE(data->HasUser(user));
    DeleteObjectInternal(data);
    EXPECT_EQ("256 destroyed", TakeEvents());
    EXPECT_EQ(0, log.Count(LogType::Error)) << log.Text();
    DestroyGameObject(user);
    DestroyGameObject(other);
}
