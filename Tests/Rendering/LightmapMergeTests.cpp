// An additive level's lightmaps merged into the current level's: the loaded renderers' indices move
// past the current lightmaps (never wrapping onto 254/255 or another lightmap), the lightmaps are
// appended up to the limit, a different mode is warned about and the current one kept, and the
// loaded LightmapSettings goes.
#include <gtest/gtest.h>

#include "Objects/GameObjectTestSupport.h"
#include "Objects/ObjectTestSupport.h"
#include "Runtime/Objects/ManagerContext.h"
#include "Runtime/Player/LevelLoading.h"
#include "Runtime/Rendering/MeshRenderer.h"
#include "Runtime/Rendering/RenderingModule.h"
#include "Runtime/Serialization/PostLoadAwakeQueue.h"
#include "Runtime/Textures/LightmapSettings.h"
#include "Support/LogCapture.h"

namespace
{
// Fills entry i with the ID firstID + 2 * i, so Lightmaps(3, 1000) holds 1000, 1002 and 1004. No
// texture is created; the tests compare entry counts and IDs only.
std::vector<LightmapData> Lightmaps(int count, int32_t firstID)
{
    std::vector<LightmapData> lightmaps((size_t)count);
    for (int i = 0; i < count; ++i)
        lightmaps[(size_t)i].m_Lightmap = PPtr<Texture2D>(firstID + 2 * i);
    return lightmaps;
}

// Sets up one merge: current settings registered as the manager, loaded settings, and one loaded
// renderer for each given index. It owns the current settings and the renderers. The loaded
// settings are destroyed by the merge itself, so each test calls Run exactly once.
struct Merge
{
    LightmapSettings* current;
    LightmapSettings* loaded;
    std::vector<MeshRenderer*> renderers;

    Merge(int currentCount, int32_t currentMode, int loadedCount, int32_t loadedMode, std::vector<int> indices)
    {
        current = NewObject<LightmapSettings>();
        current->SetLightmaps(Lightmaps(currentCount, 1000));
        current->SetLightmapsMode(currentMode);
        // Registered before Run because MergeAdditiveLevelLightmaps gets only the queue and takes
        // the current settings from the manager context.
        SetManagerPtrInContext(ManagerContext::kLightmapSettings, current);
        loaded = NewObject<LightmapSettings>();
        // Loaded IDs start at 3000, above the highest current ID used here (1000 + 2 * 252 =
        // 1504), so an entry's ID tells which side it came from.
        loaded->SetLightmaps(Lightmaps(loadedCount, 3000));
        loaded->SetLightmapsMode(loadedMode);
        for (int index : indices)
        {
            renderers.push_back(NewObject<MeshRenderer>());
            // Indices are stored in eight bits, so test values must stay within 0 to 255.
            renderers.back()->SetLightmapIndex((uint8_t)index);
        }
    }
    // The manager pointer is cleared first, so the context never refers to deleted settings. The
    // loaded settings are not deleted here, since the merge has already done so.
    ~Merge()
    {
        SetManagerPtrInContext(ManagerContext::kLightmapSettings, nullptr);
        for (MeshRenderer* renderer : renderers)
            DeleteObjectInternal(renderer);
        DeleteObjectInternal(current);
    }
    // Queues the loaded objects as a level load would, then merges. The pointer in loaded is
    // dangling afterwards.
    void Run()
    {
        PostLoadAwakeQueue queue(kMemTempAlloc);
        for (MeshRenderer* renderer : renderers)
            queue.Add(*renderer);
        queue.Add(*loaded);
        MergeAdditiveLevelLightmaps(queue);
    }
    std::vector<int> Indices() const
    {
        std::vector<int> indices;
        for (MeshRenderer* renderer : renderers)
            indices.push_back(renderer->GetLightmapIndex());
        return indices;
    }
};

class LightmapMerge : public testing::Test
{
protected:
    static void SetUpTestSuite() { RegisterModule_Rendering(); }
};
} // namespace

TEST_F(LightmapMerge, LoadedIndicesMovePastTheCurrentLightmaps)
{
    struct Case
    {
        int currentCount;
        int loadedCount;
        std::vector<int> before;
        std::vector<int> after;
        size_t lightmapsAfter;
    };
    // Shifted indices are the old index plus currentCount: with 3 current lightmaps, 0 and 1
    // become 3 and 4, while 254 and 255 stay as they are.
    const Case cases[] = {
        {3, 2, {0, 1, 254, 255}, {3, 4, 254, 255}, 5},
        // No current lightmap: nothing shifts; the loaded ones are appended.
        {0, 2, {0, 1, 255}, {0, 1, 255}, 2},
        // 253 + 1 would be 254 ("no lightmap"); 200 + 60 would wrap to 4: both become 255.
        {1, 2, {252, 253, 254}, {253, 255, 254}, 3},
        {60, 2, {200, 193, 194}, {255, 253, 255}, 62},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.currentCount);
        Merge merge(c.currentCount, 1, c.loadedCount, 1, c.before);
        // The ID is read before Run because the object is gone afterwards; the lookup by ID then
        // proves the deletion without touching the old pointer.
        const int32_t loadedID = merge.loaded->GetInstanceID();
        LogCapture log(LogCapture::kQuietConsole);
        merge.Run();
        EXPECT_EQ(merge.Indices(), c.after);
        EXPECT_EQ(merge.current->GetLightmaps().size(), c.lightmapsAfter);
        EXPECT_EQ(Object::IDToPointerNoLoad(loadedID), nullptr);
        EXPECT_TRUE(log.Texts().empty());
    }
}

TEST_F(LightmapMerge, ADifferentModeIsWarnedAboutAndTheCurrentOneKept)
{
    // Two current lightmaps in mode 1 meet one loaded lightmap in mode 2. The mismatch doesn't
    // stop the merge: index 0 still becomes 2 and the loaded entry is still appended.
    Merge merge(2, 1, 1, 2, {0});
    LogCapture log(LogCapture::kQuietConsole);
    merge.Run();
    EXPECT_EQ(log.Texts(LogType::Warning),
              std::vector<std::string>{"The loaded level has a different lightmaps mode than the current one. Current: "
                                       "Dual Lightmaps. Loaded: Directional Lightmaps. Will use: Dual Lightmaps."});
    EXPECT_EQ(merge.current->GetLightmapsMode(), 1);
    EXPECT_EQ(merge.Indices(), std::vector<int>{2});
    ASSERT_EQ(merge.current->GetLightmaps().size(), 3u);
    // The appended entry sits at slot 2, exactly where the shifted index points.
    EXPECT_EQ(merge.current->GetLightmaps()[2].m_Lightmap.GetInstanceID(), 3000);
}

TEST_F(LightmapMerge, AppendingStopsAtTheLimit)
{
    // With 253 current lightmaps only one slot is left below 254, so one of the three loaded
    // entries is appended. Index 0 becomes 253, the last valid slot; 252 would become 505 and
    // turns into 255.
    Merge merge(253, 1, 3, 1, {0, 252});
    LogCapture log(LogCapture::kQuietConsole);
    merge.Run();
    EXPECT_EQ(merge.current->GetLightmaps().size(), 254u);
    EXPECT_EQ(merge.Indices(), (std::vector<int>{253, 255}));
    EXPECT_EQ(log.Texts(LogType::Error),
              std::vector<std::string>{"Can't append 3 lightmaps, since that would exceed the 254 lightmaps limit. "
                                       "Appending only 1 lightmaps. Objects that use lightmaps past that limit won't "
                                       "get proper lightmaps."});
}
