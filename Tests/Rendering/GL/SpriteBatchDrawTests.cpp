// Sprite renderers drawn through the draw-call batcher on the OpenGL device (llvmpipe): 340 sprites
// of 200 vertices (6 indices each, 2040 in all, one run by indices) hold 68,000 vertices, more than
// 16-bit indices reach, so the batch splits by vertices as well and every sprite is drawn.
#include <gtest/gtest.h>

#include <vector>

#include "Gfx/GL/GLTestSupport.h"
#include "Runtime/Rendering/DrawCallBatcher.h"
#include "Runtime/Rendering/SpriteRenderer.h"
#include "Runtime/Textures/Sprite.h"
#include "Support/LogCapture.h"
#include "Support/TestGameObjects.h"

namespace
{
constexpr int kSpriteWidth = 640, kSpriteHeight = 480;
// The grid holds 20 * 17 = 340 sprites. Cells are 32 x 28 pixels, so it takes 640 x 476 of the 640
// x 480 target.
constexpr int kColumns = 20, kRows = 17;
constexpr int kHalf = 8; // each sprite covers 16 x 16 pixels around its cell's centre

// A quad of half edge kHalf pixels in its first four vertices, 196 more vertices its indices never name.
Sprite* MakeWideSprite()
{
    Sprite* sprite = NewObject<Sprite>();
    // This call supplies the six indices. Only the vertex list is replaced below, so the corners
    // must keep the order those indices expect.
    sprite->InitializeQuad(PPtr<Texture2D>(), 64, 64, Rectf(0, 0, 64, 64), Vector2f(0.5f, 0.5f), 100.0f);
    SpriteStoredRenderData& data = const_cast<SpriteStoredRenderData&>(sprite->GetRenderData());
    const float h = (float)kHalf;
    const SpriteVertex corners[4] = {{-h, h, 0, 0, 1}, {h, h, 0, 1, 1}, {-h, -h, 0, 0, 0}, {h, -h, 0, 1, 0}};
    data.vertices.clear();
    // Vertices 4 to 199 repeat corner 0 and only use up index range: 327 sprites take 65,400
    // vertices, and the sprite after the next would start at 65,600, past the 16-bit limit of
    // 65,535.
    for (int i = 0; i < 200; ++i)
        data.vertices.push_back(corners[i < 4 ? i : 0]);
    return sprite;
}

int CellCentreX(int column)
{
    // Centres run from 16 to 624, so 16 dark pixels separate neighbours in a row and the last
    // sprite ends at x = 632, inside the target.
    return 16 + 32 * column;
}

int CellCentreY(int row)
{
    // Centres run from 14 to 462, which leaves 12 dark pixels between rows.
    return 14 + 28 * row;
}
} // namespace

TEST(SpriteBatchDraw, SpritesBeyondWhatSixteenBitIndicesReachStartANewRun)
{
    GfxDeviceGL& device = TestGLDevice();
    ASSERT_GE(device.GetCurrentTargetWidth(), kSpriteWidth);
    ASSERT_GE(device.GetCurrentTargetHeight(), kSpriteHeight);
    ResetTestDeviceState();
    device.SetViewport(0, 0, kSpriteWidth, kSpriteHeight);
    Matrix4x4f projection;
    // One world unit is one pixel here, so the sprite's corners and the cell centres can be given
    // directly in pixels.
    projection.SetOrtho(0, (float)kSpriteWidth, 0, (float)kSpriteHeight, -100.0f, 100.0f);
    device.SetProjectionMatrix(projection);
    const float black[4] = {0, 0, 0, 1};
    device.Clear(kGfxClearAll, black, 1.0f, 0);

    Sprite* sprite = MakeWideSprite();
    ASSERT_EQ(sprite->GetVertexCount(), 200u);
    ASSERT_EQ(sprite->GetIndexCount(), 6u);
    VertexChannelBindings bindings;
    bindings.Bind(kVertexChannelVertex, kVertexTargetVertex);
    bindings.Bind(kVertexChannelColor, kVertexTargetColor);
    std::vector<GameObject*> objects;
    // Capturing starts before the batcher exists, so errors logged while adding or flushing are
    // counted at the end.
    LogCapture log(LogCapture::kQuietConsole);
    {
        DrawCallBatcher batcher;
        for (int row = 0; row < kRows; ++row)
            for (int column = 0; column < kColumns; ++column)
            {
                GameObject* object = NewGameObject("Sprite");
                SpriteRenderer* renderer = NewObject<SpriteRenderer>(kMemRenderer);
                object->AttachComponent(*renderer);
                renderer->SetSprite(PPtr<Sprite>(sprite));
                renderer->SetColor(ColorRGBAf(1, 0, 0, 1));
                objects.push_back(object);
                Matrix4x4f world;
                // The position reaches the batcher only through this matrix; the game object's own
                // transform is not moved.
                world.SetTranslate(Vector3f((float)CellCentreX(column), (float)CellCentreY(row), 0.0f));
                batcher.Add(*renderer, 0, &bindings, world, kNonUniformScale);
            }
        // Flushed before the read-back, so that sprites still queued are in the captured pixels.
        batcher.Flush();
    }
    std::vector<uint8_t> rgba((size_t)kSpriteWidth * kSpriteHeight * 4);
    ASSERT_TRUE(device.CaptureScreenshot(0, 0, kSpriteWidth, kSpriteHeight, rgba.data()));
    int missing = 0, wrong = 0;
    for (int row = 0; row < kRows; ++row)
        for (int column = 0; column < kColumns; ++column)
        {
            const int cx = CellCentreX(column), cy = CellCentreY(row);
            const uint8_t* centre = &rgba[((size_t)cy * kSpriteWidth + cx) * 4];
            // A sprite covers cx - 8 to cx + 7, so cx + 9 lies in the gap: for column 0 it covers
            // 8 to 23 and the sample is at 25.
            const uint8_t* outside = &rgba[((size_t)cy * kSpriteWidth + cx + kHalf + 1) * 4];
            missing += !(centre[0] == 255 && centre[1] == 0 && centre[2] == 0);
            wrong += outside[0] != 0;
        }
    EXPECT_EQ(missing, 0);
    EXPECT_EQ(wrong, 0);
    int red = 0;
    for (size_t p = 0; p < rgba.size(); p += 4)
        red += rgba[p] == 255;
    // 340 sprites of 256 pixels give 87,040. The total also catches partly drawn sprites and stray
    // red that the two samples per cell miss.
    EXPECT_EQ(red, kRows * kColumns * (2 * kHalf) * (2 * kHalf));
    EXPECT_EQ(log.Count(LogType::Error), 0) << log.Text();

    // The renderers refer to the shared sprite, so their objects go first.
    for (GameObject* object : objects)
        DeleteGameObjectTree(object);
    DeleteObjectInternal(sprite);
    Renderer::ProcessPendingSceneUpdates();
    ResetTestDeviceState();
}
