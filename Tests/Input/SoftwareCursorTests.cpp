// The software cursor overlay: what it draws (the GUI texture geometry in the dynamic buffer) for a
// cursor texture, hot spot and mouse position, and when it draws nothing.
#include <gtest/gtest.h>

#include <vector>

#include "Objects/GameObjectTestSupport.h"
#include "Runtime/Gfx/DynamicVBO.h"
#include "Runtime/Gfx/GfxDeviceNull.h"
#include "Runtime/Gfx/TextureFormat.h"
#include "Runtime/GUIElements/DrawGUITexture.h"
#include "Runtime/Input/CursorManager.h"
#include "Runtime/Input/DrawSoftwareCursor.h"
#include "Runtime/Input/InputManager.h"
#include "Runtime/Objects/ManagerContext.h"
#include "Runtime/Textures/ScreenManager.h"
#include "Runtime/Textures/Texture2D.h"

namespace
{
// Records each chunk of GUI geometry committed to the dynamic buffer and the device state then.
struct RecordedVertex
{
    // CommitChunk casts raw vertex memory to this type, so field order and sizes must match the
    // vertices the GUI draw writes: position, colour, then texture coordinates. A reordered field
    // would still compile but record wrong numbers.
    float x, y, z;
    ColorRGBA32 color;
    float u, v;
};

// Takes the place of the real device. GetDynamicVBO hands out m_VBO, so whatever the overlay
// commits passes through RecordingVBO::CommitChunk, which appends one Draw per chunk to draws.
class RecordingDevice : public GfxNullDevice
{
public:
    struct Vertex
    {
        float x, y, u, v;
        ColorRGBA32 color;
    };
    struct Draw
    {
        // The viewport and matrices are copied at commit time. The overlay restores the matrices
        // before it returns, so a test could not read them from the device afterwards.
        RectInt viewport;
        Matrix4x4f projection;
        Matrix4x4f view;
        std::vector<Vertex> vertices;
        std::vector<uint16_t> indices;
    };

    class RecordingVBO : public DynamicVBO
    {
    public:
        explicit RecordingVBO(RecordingDevice& device) : m_Device(device) {}
        void CommitChunk(uint32_t vertexCount, uint32_t indexCount) override
        {
            // The base commit runs before anything is read, so the getters below describe the
            // chunk as committed.
            DynamicVBO::CommitChunk(vertexCount, indexCount);
            Draw draw{m_Device.GetViewport(), m_Device.GetProjectionMatrix(), m_Device.GetViewMatrix(), {}, {}};
            const RecordedVertex* v = reinterpret_cast<const RecordedVertex*>(GetVertexMemory());
            for (uint32_t i = 0; i < GetVertexCount(); ++i)
                draw.vertices.push_back({v[i].x, v[i].y, v[i].u, v[i].v, v[i].color});
            draw.indices.assign(GetIndexMemory(), GetIndexMemory() + GetIndexCount());
            m_Device.draws.push_back(draw);
        }

    private:
        RecordingDevice& m_Device;
    };

    DynamicVBO& GetDynamicVBO() override { return m_VBO; }

    std::vector<Draw> draws;

private:
    // The buffer only stores the reference while it is built, so passing a device still under
    // construction is fine. As the last member it is also destroyed before draws.
    RecordingVBO m_VBO{*this};
};

class SoftwareCursorTest : public testing::Test
{
protected:
    void SetUp() override
    {
        SetGfxDevice(&device);
        device.SetCurrentTargetSize(640, 480);
        // Differs from the full 640 by 480 target, so a draw recorded with the viewport (0, 0,
        // 640, 480) shows that the overlay set its own.
        device.SetViewport(RectInt(10, 20, 30, 40));
        world.SetIdentity();
        world.Get(0, 3) = 5.0f; // a translation the overlay must leave behind as it found it
        device.SetWorldMatrix(world);

        input = NewObject<InputManager>(kMemBaseObject);
        // The manager slot is global. Its former occupant is kept so that TearDown can put it back
        // for later tests.
        previousInput = GetManagerContext().m_Managers[ManagerContext::kInputManager];
        GetManagerContext().m_Managers[ManagerContext::kInputManager] = input;

        texture = NewObject<Texture2D>(kMemTexture);
        ASSERT_TRUE(texture->CreateImage(32, 32, kTexFormatARGB32));
        GetScreenManager().SetShowCursor(true);
    }

    void TearDown() override
    {
        // The cursor is reset while the texture still exists, so no later test inherits a cursor
        // that names a deleted texture.
        GetCursorManager().SetCursor(nullptr, Vector2f(0, 0), kCursorModeAuto);
        GetManagerContext().m_Managers[ManagerContext::kInputManager] = previousInput;
        DeleteObjectInternal(input);
        // Null when the test has destroyed the texture itself; deleting it again here would be a
        // double delete.
        if (texture != nullptr)
            DeleteObjectInternal(texture);
        GetScreenManager().SetShowCursor(true);
        // The device is a fixture member, so the global pointer is cleared before the fixture
        // dies. This comes last, after the objects above are deleted.
        SetGfxDevice(nullptr);
    }

    RecordingDevice device;
    Matrix4x4f world;
    InputManager* input = nullptr;
    Object* previousInput = nullptr;
    Texture2D* texture = nullptr;
};

TEST_F(SoftwareCursorTest, DrawsTheTextureHangingDownFromTheMouse)
{
    struct Case
    {
        Vector2f mouse;
        Vector2f hotspot;
        // Expected edges in window pixels with y growing upward, so top is the larger y and the
        // quad extends down to top - 32.
        float left, top;
    };
    // The hot spot is subtracted in x and added in y. Mouse (10, 20) with hot spot (4, 6) gives
    // left 10 - 4 = 6 and top 20 + 6 = 26, so the bottom lies at -6, below the window. In the last
    // case 470.9 + 0.5 = 471.4 becomes 471.
    const Case cases[] = {
        {{100.7f, 200.2f}, {0, 0}, 100, 200},
        {{10.0f, 20.0f}, {4, 6}, 6, 26},
        {{2.5f, 470.9f}, {7.5f, 0.5f}, -5, 471}, // truncated toward zero, also below 0
    };
    for (const Case& c : cases)
    {
        // Draws accumulate on the device; without the clear the second case would find two of
        // them.
        device.draws.clear();
        input->SetMousePosition(c.mouse);
        GetCursorManager().SetCursor(texture, c.hotspot, kCursorModeForceSoftware);
        DrawSoftwareCursor();

        ASSERT_EQ(device.draws.size(), 1u);
        const RecordingDevice::Draw& draw = device.draws[0];
        ASSERT_EQ(draw.vertices.size(), 4u);
        // Two triangles over the corners (left, bottom), (right, bottom), (left, top), (right, top).
        const std::vector<uint16_t> quad = {0, 2, 1, 1, 2, 3};
        EXPECT_EQ(draw.indices, quad);
        const float right = c.left + 32, bottom = c.top - 32;
        // One row per vertex as x, y, u, v. The v coordinate is 0 at the bottom edge and 1 at the
        // top, in step with the upward y axis.
        const float expected[4][4] = {{c.left, bottom, 0, 0}, {right, bottom, 1, 0}, {c.left, c.top, 0, 1}, {right, c.top, 1, 1}};
        for (int i = 0; i < 4; ++i)
        {
            EXPECT_FLOAT_EQ(draw.vertices[i].x, expected[i][0]) << i;
            EXPECT_FLOAT_EQ(draw.vertices[i].y, expected[i][1]) << i;
            EXPECT_FLOAT_EQ(draw.vertices[i].u, expected[i][2]) << i;
            EXPECT_FLOAT_EQ(draw.vertices[i].v, expected[i][3]) << i;
            EXPECT_EQ(draw.vertices[i].color.r, 128);
            EXPECT_EQ(draw.vertices[i].color.a, 128);
        }
    }
}

TEST_F(SoftwareCursorTest, DrawsInWindowPixelsAndRestoresTheMatrices)
{
    Matrix4x4f view, projection;
    view.SetIdentity();
    // Neither view nor projection is an identity or a pixel matrix, so a matrix the overlay failed
    // to restore would show up in the last loop.
    view.Get(1, 3) = -2.0f;
    projection.SetOrtho(-1, 1, -1, 1, 0.1f, 10.0f);
    device.SetViewMatrix(view);
    device.SetProjectionMatrix(projection);
    GetCursorManager().SetCursor(texture, Vector2f(0, 0), kCursorModeForceSoftware);
    DrawSoftwareCursor();

    ASSERT_EQ(device.draws.size(), 1u);
    const RecordingDevice::Draw& draw = device.draws[0];
    EXPECT_EQ(draw.viewport, RectInt(0, 0, 640, 480));
    Matrix4x4f pixels;
    // One unit equals one pixel here, with the origin at the bottom left of the 640 by 480 target.
    pixels.SetOrtho(0, 640, 0, 480, -1, 100);
    for (int i = 0; i < 16; ++i)
    {
        EXPECT_FLOAT_EQ(draw.projection.GetPtr()[i], pixels.GetPtr()[i]) << i;
        // Indices 0, 5, 10 and 15 are the diagonal of a 4 by 4 matrix, so this expects an identity
        // view.
        EXPECT_FLOAT_EQ(draw.view.GetPtr()[i], (i % 5 == 0) ? 1.0f : 0.0f) << i;
    }
    for (int i = 0; i < 16; ++i)
    {
        // Compared exactly, unlike the matrices above: a saved and restored matrix must come back
        // without rounding.
        EXPECT_EQ(device.GetWorldMatrix().GetPtr()[i], world.GetPtr()[i]) << i;
        EXPECT_EQ(device.GetViewMatrix().GetPtr()[i], view.GetPtr()[i]) << i;
        EXPECT_EQ(device.GetProjectionMatrix().GetPtr()[i], projection.GetPtr()[i]) << i;
    }
}

TEST_F(SoftwareCursorTest, DrawsNothingWithoutAVisibleSoftwareCursor)
{
    // Hidden cursor.
    GetCursorManager().SetCursor(texture, Vector2f(0, 0), kCursorModeForceSoftware);
    GetScreenManager().SetShowCursor(false);
    DrawSoftwareCursor();
    EXPECT_TRUE(device.draws.empty());
    GetScreenManager().SetShowCursor(true);

    // A hardware cursor is the window system's business.
    GetCursorManager().SetCursor(texture, Vector2f(0, 0), kCursorModeAuto);
    EXPECT_EQ(GetSoftwareCursorTexture(), nullptr);
    DrawSoftwareCursor();
    EXPECT_TRUE(device.draws.empty());

    // The texture is looked up by instance ID every frame: once destroyed it is no longer drawn.
    GetCursorManager().SetCursor(texture, Vector2f(0, 0), kCursorModeForceSoftware);
    // The cursor still refers to the texture at this point. Clearing the fixture's pointer on the
    // next line keeps TearDown from deleting it twice.
    DeleteObjectInternal(texture);
    texture = nullptr;
    EXPECT_EQ(GetSoftwareCursorTexture(), nullptr);
    DrawSoftwareCursor();
    EXPECT_TRUE(device.draws.empty());

    // Back to the default cursor.
    GetCursorManager().SetCursor(nullptr, Vector2f(3, 3), kCursorModeForceSoftware);
    // Without a texture the given hot spot (3, 3) is dropped as well and reads back as 0.
    EXPECT_EQ(GetSoftwareCursorTexture(), nullptr);
    EXPECT_EQ(GetCursorHotspot().x, 0.0f);
}

TEST_F(SoftwareCursorTest, GUITextureWithoutTextureIsReported)
{
    LogCapture log(LogCapture::kQuietConsole);
    // A null texture must cost one log message and commit no geometry.
    DrawGUITexture(Rectf(0, 0, 4, 4), nullptr, ColorRGBA32(128, 128, 128, 128));
    EXPECT_EQ(log.Count("DrawGUITexture: texture is null"), 1);
    EXPECT_TRUE(device.draws.empty());
}
}
