// Cameras written by the data writer and read back through the asset-file manager in the whole
// engine, in every byte order, with and without type trees: every stored field comes back, the
// target texture reference resolves to the file's object ID, and the consistency check holds.
#include <gtest/gtest.h>

#include <set>
#include <string>

#include "Objects/GameObjectTestSupport.h"
#include "Rendering/Fuzz/CameraSeeds.h"
#include "Runtime/Rendering/Camera.h"
#include "Runtime/Serialization/AssetFileManager.h"
#include "Support/LogCapture.h"

TEST(CameraFile, WrittenCamerasReadBackWithEveryReader)
{
    for (const CameraSeeds::Seed& seed : CameraSeeds::AllSeeds())
    {
        SCOPED_TRACE(seed.name);
        ScopedDataFiles data;
        const std::string path = data.Path(seed.name);
        ASSERT_TRUE(CameraSeeds::WriteSeed(path, seed));
        LogCapture log(LogCapture::kQuietConsole);
        Camera* camera =
            dynamic_cast<Camera*>(Object::IDToPointer(data.manager->GetInstanceIDFromPathAndFileID(path, 1)));
        ASSERT_NE(nullptr, camera);
        Camera expected(kMemBaseObject, kCreateObjectDefault);
        CameraSeeds::Configure(expected, seed);
        EXPECT_EQ(expected.GetClearFlags(), camera->GetClearFlags());
        EXPECT_EQ(expected.GetBackgroundColor(), camera->GetBackgroundColor());
        EXPECT_EQ(expected.GetNormalizedViewportRect(), camera->GetNormalizedViewportRect());
        EXPECT_EQ(0.5f, camera->GetNear());
        EXPECT_EQ(250.0f, camera->GetFar());
        EXPECT_EQ(45.0f, camera->GetFov());
        EXPECT_EQ(seed.orthographic, camera->GetOrthographic());
        EXPECT_EQ(3.5f, camera->GetOrthographicSize());
        EXPECT_EQ(-2.0f, camera->GetDepth());
        EXPECT_EQ(0x00FF00F0u, camera->GetCullingMask());
        EXPECT_EQ(seed.renderingPath, camera->GetRenderingPath());
        EXPECT_EQ(seed.bigEndian, camera->GetHDR());
        EXPECT_EQ(!seed.typeTrees, camera->GetOcclusionCulling());
        const int32_t target =
            seed.targetPathID == 0 ? 0 : data.manager->GetInstanceIDFromPathAndFileID(path, seed.targetPathID);
        EXPECT_EQ(target, camera->GetTargetTextureID());
        EXPECT_TRUE(camera->IsValidToRender());
        EXPECT_TRUE(log.Texts(LogType::Error).empty());
        std::set<int32_t> loaded;
        data.manager->GetLoadedInstanceIDsAtPath(path, loaded);
        for (int32_t id : loaded)
            DeleteObjectInternal(Object::IDToPointerNoLoad(id));
    }
}
