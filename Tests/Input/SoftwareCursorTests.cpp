// The software cursor overlay: what it draws (through the device's immediate-mode calls) for a
// cursor texture, hot spot and mouse position, and when it draws nothing.
#include <gtest/gtest.h>

#include <vector>

#include "Objects/GameObjectTestSupport.h"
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
// Records the drawing calls and the device state they were made in.
class RecordingDevice : public GfxNullDevice
{
public:
    struct Vertex
    {
        float x, y, u, v;
        ColorRGBAf color;
    };
    struct Draw
    {
        GfxPrimitiveType type;
        TextureID texture;
        RectInt viewport;
        Matrix4x4f projection;
        Matrix4x4f view;
        std::vector<Vertex> vertices;
    };

    void SetTextureByID(int32_t shaderType, int32_t unit, TextureID texture, int32_t dimension, float bias) override
    {
        if (unit == 0)
            m_Texture = texture;
    }
    void ImmediateBegin(GfxPrimitiveType type) override
    {
        draws.push_back(Draw{type, m_Texture, GetViewport(), GetProjectionMatrix(), GetViewMatrix(), {}});
    }
    void ImmediateTexCoord(int32_t unit, float u, float v) override
    {
        m_U = u;
        m_V = v;
    }
    void ImmediateColor(const ColorRGBAf& color) override { m_Color = color; }
    void ImmediateVertex(float x, float y, float z) override { draws.back().vertices.push_back({x, y, m_U, m_V, m_Color}); }

    std::vector<Draw> draws;

private:
    TextureID m_Texture = 0;
    float m_U = 0, m_V = 0;
    ColorRGBAf m_Color{0, 0, 0, 0};
};

class SoftwareCursorTest : public testing::Test
{
protected:
    void SetUp() override
    {
        SetGfxDevice(&device);
        device.SetCurrentTargetSize(640, 480);
        device.SetViewport(RectInt(10, 20, 30, 40));
        world.SetIdentity();
        world.Get(0, 3) = 5.0f; // a translation the overlay must leave behind as it found it
        device.SetWorldMatrix(world);

        input = NewObject<InputManager>(kMemBaseObject);
        previousInput = GetManagerContext().m_Managers[ManagerContext::kInputManager];
        GetManagerContext().m_Managers[ManagerContext::kInputManager] = input;

        texture = NewObject<Texture2D>(kMemTexture);
        ASSERT_TRUE(texture->CreateImage(32, 32, kTexFormatARGB32));
        GetScreenManager().SetShowCursor(true);
    }

    void TearDown() override
    {
        GetCursorManager().SetCursor(nullptr, Vector2f(0, 0), kCursorModeAuto);
        GetManagerContext().m_Managers[ManagerContext::kInputManager] = previousInput;
        DeleteObjectInternal(input);
        if (texture != nullptr)
            DeleteObjectInternal(texture);
        GetScreenManager().SetShowCursor(true);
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
        float left, top;
    };
    const Case cases[] = {
        {{100.7f, 200.2f}, {0, 0}, 100, 200},
        {{10.0f, 20.0f}, {4, 6}, 6, 26},
        {{2.5f, 470.9f}, {7.5f, 0.5f}, -5, 471}, // truncated toward zero, also below 0
    };
    for (const Case& c : cases)
    {
        device.draws.clear();
        input->SetMousePosition(c.mouse);
        GetCursorManager().SetCursor(texture, c.hotspot, kCursorModeForceSoftware);
        DrawSoftwareCursor();

        ASSERT_EQ(device.draws.size(), 1u);
        const RecordingDevice::Draw& draw = device.draws[0];
        EXPECT_EQ(draw.type, kPrimitiveQuads);
        EXPECT_EQ(draw.texture, texture->GetTextureID());
        ASSERT_EQ(draw.vertices.size(), 4u);
        const float right = c.left + 32, bottom = c.top - 32;
        const float expected[4][4] = {{c.left, c.top, 0, 1}, {right, c.top, 1, 1}, {right, bottom, 1, 0}, {c.left, bottom, 0, 0}};
        for (int i = 0; i < 4; ++i)
        {
            EXPECT_FLOAT_EQ(draw.vertices[i].x, expected[i][0]) << i;
            EXPECT_FLOAT_EQ(draw.vertices[i].y, expected[i][1]) << i;
            EXPECT_FLOAT_EQ(draw.vertices[i].u, expected[i][2]) << i;
            EXPECT_FLOAT_EQ(draw.vertices[i].v, expected[i][3]) << i;
            EXPECT_FLOAT_EQ(draw.vertices[i].color.r, 128.0f / 255.0f);
            EXPECT_FLOAT_EQ(draw.vertices[i].color.a, 128.0f / 255.0f);
        }
    }
}

TEST_F(SoftwareCursorTest, DrawsInWindowPixelsAndRestoresTheMatrices)
{
    Matrix4x4f view, projection;
    view.SetIdentity();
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
    pixels.SetOrtho(0, 640, 0, 480, -1, 100);
    for (int i = 0; i < 16; ++i)
    {
        EXPECT_FLOAT_EQ(draw.projection.GetPtr()[i], pixels.GetPtr()[i]) << i;
        EXPECT_FLOAT_EQ(draw.view.GetPtr()[i], (i % 5 == 0) ? 1.0f : 0.0f) << i;
    }
    for (int i = 0; i < 16; ++i)
    {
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
    DeleteObjectInternal(texture);
    texture = nullptr;
    EXPECT_EQ(GetSoftwareCursorTexture(), nullptr);
    DrawSoftwareCursor();
    EXPECT_TRUE(device.draws.empty());

    // Back to the default cursor.
    GetCursorManager().SetCursor(nullptr, Vector2f(3, 3), kCursorModeForceSoftware);
    EXPECT_EQ(GetSoftwareCursorTexture(), nullptr);
    EXPECT_EQ(GetCursorHotspot().x, 0.0f);
}

TEST_F(SoftwareCursorTest, GUITextureWithoutTextureIsReported)
{
    LogCapture log(LogCapture::kQuietConsole);
    DrawGUITexture(Rectf(0, 0, 4, 4), nullptr, ColorRGBA32(128, 128, 128, 128));
    EXPECT_EQ(log.Count("DrawGUITexture: texture is null"), 1);
    EXPECT_TRUE(device.draws.empty());
}
}
