// Graphics settings written by the data writer and read back through the asset-file manager in the
// whole engine: the list keeps its entries (missing shaders too) in every byte order, with and
// without type trees; the class hooks of the engine's start-up made the render manager.
#include <gtest/gtest.h>

#include <set>
#include <string>

#include "Objects/GameObjectTestSupport.h"
#include "Rendering/Fuzz/GraphicsSettingsSeeds.h"
#include "Runtime/Rendering/GraphicsSettings.h"
#include "Runtime/Rendering/RenderManager.h"
#include "Runtime/Serialization/AssetFileManager.h"
#include "Support/LogCapture.h"

TEST(GraphicsSettingsFile, TheEngineStartUpMadeTheRenderManager)
{
    ASSERT_NE(nullptr, GetRenderManagerPtr());
    EXPECT_EQ(Rectf(0, 0, 128, 128), GetRenderManager().GetWindowRect());
    ASSERT_NE(nullptr, Object::ClassIDToClassRecord(ClassID_GraphicsSettings));
    EXPECT_STREQ("GraphicsSettings", Object::ClassIDToString(ClassID_GraphicsSettings));
    // The class is made by its factory, as the global-manager loader does.
    Object* made = Object::Produce(ClassID_GraphicsSettings, 0, kMemBaseObject, kCreateObjectDefault);
    ASSERT_NE(nullptr, dynamic_cast<GraphicsSettings*>(made));
    DeleteObjectInternal(made);
}

TEST(GraphicsSettingsFile, WrittenListsReadBackWithEveryReader)
{
    for (const GraphicsSettingsSeeds::Seed& seed : GraphicsSettingsSeeds::AllSeeds())
    {
        SCOPED_TRACE(seed.name);
        ScopedDataFiles data;
        const std::string path = data.Path(seed.name);
        ASSERT_TRUE(GraphicsSettingsSeeds::WriteSeed(path, seed));
        LogCapture log(LogCapture::kQuietConsole);
        GraphicsSettings* settings = dynamic_cast<GraphicsSettings*>(
            Object::IDToPointer(data.manager->GetInstanceIDFromPathAndFileID(path, 1)));
        ASSERT_NE(nullptr, settings);
        const dynamic_array<ShaderReference>& shaders = settings->GetAlwaysIncludedShaders();
        ASSERT_EQ(seed.pathIDs.size(), shaders.size());
        for (size_t i = 0; i < seed.pathIDs.size(); ++i)
        {
            const int32_t pathID = seed.pathIDs[i];
            const int32_t expected = pathID == 0 ? 0 : data.manager->GetInstanceIDFromPathAndFileID(path, pathID);
            EXPECT_EQ(expected, shaders[i].GetInstanceID()) << i;
            // No shader lies there: the entry keeps its ID, answers as listed and resolves to null.
            EXPECT_TRUE(settings->IsAlwaysIncludedShader(expected));
            EXPECT_EQ(nullptr, settings->GetAlwaysIncludedShader(i));
        }
        EXPECT_TRUE(log.Texts(LogType::Error).empty());
        std::set<int32_t> loaded;
        data.manager->GetLoadedInstanceIDsAtPath(path, loaded);
        for (int32_t id : loaded)
            DeleteObjectInternal(Object::IDToPointerNoLoad(id));
    }
}
