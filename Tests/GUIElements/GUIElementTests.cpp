// GUI elements on the null device: the layer's hit test over the registry (including an element
// destroyed since the last draw), GUITexture placement, and the geometry DrawGUITexture writes
// into the dynamic buffer (pixel snapping, nine slices).
#include <gtest/gtest.h>

#include <cstring>

#include "Runtime/Gfx/DynamicVBO.h"
#include "Runtime/Gfx/GfxDeviceNull.h"
#include "Runtime/GUIElements/DrawGUITexture.h"
#include "Runtime/GUIElements/GUIElement.h"
#include "Runtime/GUIElements/GUIElementsModule.h"
#include "Runtime/GUIElements/GUITexture.h"
#include "Runtime/Lighting/LightingModule.h"
#include "Runtime/Objects/EngineInitialization.h"
#include "Runtime/Objects/GameObjectUtility.h"
#include "Runtime/Objects/GameObjectUtilityDestroy.h"
#include "Runtime/Rendering/Camera.h"
#include "Runtime/Rendering/RenderManager.h"
#include "Runtime/Rendering/RenderingModule.h"
#include "Runtime/Shaders/ShadersModule.h"
#include "Runtime/Text/TextModule.h"
#include "Runtime/Textures/Texture2D.h"
#include "Runtime/Textures/TexturesModule.h"
#include "Support/LogCapture.h"
#include "Support/TestGameObjects.h"
#include "Support/ObjectModelShutdown.h"

namespace
{
// Starts the object model once, before the first test runs, and shuts it down after the last. The
// fixture below therefore changes just the device and the objects it made.
class GUIElementEnvironment : public testing::Environment
{
public:
    void SetUp() override
    {
        // The modules are registered before InitializeObjectModel, so that start-up runs with them
        // already in place.
        RegisterModule_Shaders();
        RegisterModule_Textures();
        RegisterModule_Rendering();
        RegisterModule_Lighting();
        RegisterModule_Text();
        RegisterModule_GUIElements();
        // The capture lives until SetUp returns, so it spans both start-up calls.
        LogCapture startup(LogCapture::kQuietConsole);
        InitializeObjectModel();
        FinishObjectModelInitialization();
    }
    void TearDown() override { ShutDownObjectModel(); }
};

// GoogleTest takes ownership of the environment, so nothing here deletes it. Registration happens
// during static initialisation, ahead of the test run.
testing::Environment* const s_GUIElementEnvironment = testing::AddGlobalTestEnvironment(new GUIElementEnvironment);

// Mirrors the vertex layout in the dynamic buffer, because the tests copy raw bytes into it: 12
// bytes of position, 4 of colour and 8 of texture coordinates give the stride of 24 checked below.
// A change to the drawn layout must be made here too.
struct GUIVertex
{
    float x, y, z;
    ColorRGBA32 color;
    float u, v;
};

// Gives a test its own null device with a 640 x 480 target and a matching window, so viewport
// positions turn into round pixel numbers and the dynamic buffer holds just that test's geometry.
class GUIElements : public testing::Test
{
protected:
    void SetUp() override
    {
        SetGfxDevice(&m_Device);
        m_Device.SetCurrentTargetSize(640, 480);
        ASSERT_NE(nullptr, GetRenderManagerPtr());
        GetRenderManager().SetWindowRect(Rectf(0, 0, 640, 480));
    }
    void TearDown() override
    {
        // The objects go while the device is still set. A test that destroys one of them itself
        // must first take it out of m_Objects, or it would be destroyed twice.
        for (GameObject* go : m_Objects)
            DestroyObjectHighLevel(go);
        SetGfxDevice(nullptr);
    }

    // The object is recorded for TearDown before its components are added, so it is cleaned up
    // even when adding one fails.
    GameObject* NewCameraWithLayer()
    {
        GameObject* go = NewGameObject("Camera");
        m_Objects.push_back(go);
        Camera* camera = AddComponent<Camera>(*go);
        EXPECT_NE(nullptr, camera);
        EXPECT_NE(nullptr, AddComponent(*go, ClassID_GUILayer));
        return go;
    }

    // A texture element covering the inset around the viewport position (scale 0).
    GUITexture* NewElement(const char* name, float x, float y, float z, const Rectf& inset, int layer = 0)
    {
        GameObject* go = NewGameObject(name);
        m_Objects.push_back(go);
        go->SetLayer(layer);
        GetTransform(*go)->SetLocalPosition(Vector3f(x, y, z));
        // With x and y scale 0 the element has no size of its own, so the inset alone sets its
        // width and height.
        GetTransform(*go)->SetLocalScale(Vector3f(0, 0, 1));
        GUITexture* element = AddComponent<GUITexture>(*go);
        EXPECT_NE(nullptr, element);
        // EXPECT_NE does not stop the function, so the pointer is tested again before use. Callers
        // get null on failure and must assert on it.
        if (element != nullptr)
            element->SetPixelInset(inset);
        return element;
    }

    // The cast relies on the class ID for the type; a null result stays null, so the caller checks
    // it.
    static GUILayer* LayerOf(GameObject& go) { return static_cast<GUILayer*>(go.QueryComponent(ClassID_GUILayer)); }

    GfxNullDevice m_Device;
    std::vector<GameObject*> m_Objects;
};
} // namespace

// The corner is the viewport position in pixels plus the inset's offset: 0.5 * 640 - 16 = 304 and
// 0.5 * 480 - 16 = 224. The left and bottom edges belong to the element, while the right edge, 304
// + 32 = 336, and the top edge, 224 + 32 = 256, do not.
TEST_F(GUIElements, ATextureWithScaleZeroCoversItsInsetAroundThePosition)
{
    GUITexture* element = NewElement("Inset", 0.5f, 0.5f, 0.0f, Rectf(-16, -16, 32, 32));
    ASSERT_NE(nullptr, element);
    const Rectf r = element->GetScreenRect(Rectf(0, 0, 640, 480));
    EXPECT_FLOAT_EQ(r.x, 304.0f);
    EXPECT_FLOAT_EQ(r.y, 224.0f);
    EXPECT_FLOAT_EQ(r.width, 32.0f);
    EXPECT_FLOAT_EQ(r.height, 32.0f);
    EXPECT_TRUE(element->HitTest(Vector2f(304, 224), Rectf(0, 0, 640, 480)));
    EXPECT_FALSE(element->HitTest(Vector2f(336, 240), Rectf(0, 0, 640, 480))); // right edge
    EXPECT_FALSE(element->HitTest(Vector2f(320, 256), Rectf(0, 0, 640, 480))); // top edge
}

// Walks one layer through draws and changes in order; each step depends on what the last Render
// registered, so the steps cannot be rearranged freely.
TEST_F(GUIElements, TheLayerHitsTheFrontMostRegisteredElementItsCameraSees)
{
    GameObject* cameraObject = NewCameraWithLayer();
    GUILayer* layer = LayerOf(*cameraObject);
    ASSERT_NE(nullptr, layer);
    // Back and front overlap around the centre; the ignore-raycast one sits to the left.
    GUITexture* back = NewElement("Back", 0.5f, 0.5f, 1.0f, Rectf(-50, -50, 100, 100));
    // Front covers x 320 to 360 and y 240 to 280, inside Back's 270 to 370 and 190 to 290, so a
    // point in Front lies in both and z must decide.
    GUITexture* front = NewElement("Front", 0.5f, 0.5f, 2.0f, Rectf(0, 0, 40, 40));
    // Centred on (160, 240), away from the others, so a hit there could come from this element
    // alone.
    GUITexture* ignored = NewElement("Ignored", 0.25f, 0.5f, 5.0f, Rectf(-10, -10, 20, 20), 2);
    GUITexture* doomed = NewElement("Doomed", 0.75f, 0.5f, 0.0f, Rectf(-10, -10, 20, 20));
    ASSERT_TRUE(back && front && ignored && doomed);

    // Not drawn yet: nothing is registered.
    EXPECT_EQ(nullptr, layer->HitTest(Vector2f(320, 240)));
    // Drawing takes the queued elements into the registry, which is what the hit test searches.
    layer->Render();

    struct Case
    {
        Vector2f point;
        GUIElement* expected;
    };
    const Case cases[] = {
        {{300, 230}, back},      // back alone
        {{330, 250}, front},     // both: the larger z
        {{359.9f, 279}, front},  // inside the front's right and top edges
        {{360, 250}, back},      // the front's right edge excluded
        {{160, 240}, nullptr},   // on layer 2 only
        {{480, 240}, doomed},
        {{-1, 240}, nullptr},    // outside the viewport
        {{640, 240}, nullptr},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.expected, layer->HitTest(c.point)) << c.point.x << "," << c.point.y;

    // Destroyed after the draw: its removal is only queued, and the hit test must not touch it.
    GameObject* doomedObject = doomed->GetGameObjectPtr();
    DestroyObjectHighLevel(doomedObject);
    // Keeps TearDown from destroying the object a second time.
    m_Objects.erase(std::find(m_Objects.begin(), m_Objects.end(), doomedObject));
    // The same point hit this element in the table above, so the null result comes from the
    // destruction.
    EXPECT_EQ(nullptr, layer->HitTest(Vector2f(480, 240)));
    // Disabled after the draw: not hit either; enabled again before the next draw, it never left.
    front->SetEnabled(false);
    EXPECT_EQ(back, layer->HitTest(Vector2f(330, 250)));
    front->SetEnabled(true);
    EXPECT_EQ(front, layer->HitTest(Vector2f(330, 250)));
    layer->Render();
    EXPECT_EQ(front, layer->HitTest(Vector2f(330, 250)));
    // Enabled after the last draw: not hit until a layer has drawn.
    GUITexture* late = NewElement("Late", 0.5f, 0.1f, 0.0f, Rectf(-10, -10, 20, 20));
    ASSERT_NE(nullptr, late);
    // The point is the new element's centre: 0.5 * 640 = 320 and 0.1 * 480 = 48.
    EXPECT_EQ(nullptr, layer->HitTest(Vector2f(320, 48)));
    layer->Render();
    EXPECT_EQ(late, layer->HitTest(Vector2f(320, 48)));
    ASSERT_NE(nullptr, GetGUIElementRegistry());
    // The last Render has emptied the queue of additions and removals.
    EXPECT_EQ(0u, GetGUIElementRegistry()->GetPendingCount());
}

// The edges are rounded, not the size: x runs from 10.4 to 110.6 and becomes 10 to 111, and y runs
// from 20.6 to 71.1 and becomes 21 to 71. Rounding the width of 100.2 by itself would put the
// right edge at 110.
TEST_F(GUIElements, DrawGUITextureSnapsTheRectangleToWholePixels)
{
    Texture2D* texture = NewObject<Texture2D>(kMemTexture);
    ASSERT_TRUE(texture->CreateImage(32, 32, kTexFormatARGB32));
    // With all four borders 0 there is a single quad. The source rectangle spans 0.25 to 0.75
    // across and 0.5 to 0.75 upward.
    DrawGUITexture(Rectf(10.4f, 20.6f, 100.2f, 50.5f), texture, Rectf(0.25f, 0.5f, 0.5f, 0.25f), 0, 0, 0, 0,
                   ColorRGBA32(128, 64, 32, 255), nullptr);
    const DynamicVBO& vbo = m_Device.GetDynamicVBO();
    ASSERT_EQ(4u, vbo.GetVertexCount());
    ASSERT_EQ(6u, vbo.GetIndexCount());
    EXPECT_EQ(24u, vbo.GetStride());
    GUIVertex v[4];
    memcpy(v, vbo.GetVertexMemory(), sizeof(v));
    // (x0, y1, s0, t0), (x1, y1, s1, t0), (x0, y0, s0, t1), (x1, y0, s1, t1)
    const float expected[4][4] = {{10, 71, 0.25f, 0.5f}, {111, 71, 0.75f, 0.5f}, {10, 21, 0.25f, 0.75f}, {111, 21, 0.75f, 0.75f}};
    for (int i = 0; i < 4; ++i)
    {
        EXPECT_FLOAT_EQ(expected[i][0], v[i].x) << i;
        EXPECT_FLOAT_EQ(expected[i][1], v[i].y) << i;
        EXPECT_FLOAT_EQ(expected[i][2], v[i].u) << i;
        EXPECT_FLOAT_EQ(expected[i][3], v[i].v) << i;
        // Red and blue differ in the colour passed in, so swapped channels would show here.
        EXPECT_EQ(128, v[i].color.r);
        EXPECT_EQ(32, v[i].color.b);
    }
    // Two triangles that share the edge between vertices 1 and 2.
    const uint16_t quad[6] = {0, 2, 1, 1, 2, 3};
    EXPECT_EQ(0, memcmp(quad, vbo.GetIndexMemory(), sizeof(quad)));
    // The texture is not in m_Objects, so the test deletes it itself.
    DeleteObjectInternal(texture);
}

// Borders cut the rectangle into nine cells: 4 x 4 = 16 vertices, and 9 cells of 6 indices = 54. A
// border of 8 texels stays 8 pixels wide on screen and takes 8 / 32 = 0.25 of the texture.
TEST_F(GUIElements, DrawGUITextureKeepsTheBordersInTexelsOfTheWholeTexture)
{
    Texture2D* texture = NewObject<Texture2D>(kMemTexture);
    ASSERT_TRUE(texture->CreateImage(32, 32, kTexFormatARGB32));
    DrawGUITexture(Rectf(0, 0, 100, 40), texture, 8, 8, 8, 8, ColorRGBA32(128, 128, 128, 128));
    const DynamicVBO& vbo = m_Device.GetDynamicVBO();
    ASSERT_EQ(16u, vbo.GetVertexCount());
    ASSERT_EQ(54u, vbo.GetIndexCount());
    GUIVertex v[16];
    memcpy(v, vbo.GetVertexMemory(), sizeof(v));
    // The inner columns lie one border in from the sides: 0 + 8 = 8 and 100 - 8 = 92.
    const float xs[4] = {0, 8, 92, 100}, ss[4] = {0, 0.25f, 0.75f, 1};
    // Rows start at the top of the rectangle, so y falls from 40 to 0 while t rises from 0 to 1.
    const float ys[4] = {40, 32, 8, 0}, ts[4] = {0, 0.25f, 0.75f, 1};
    for (int row = 0; row < 4; ++row)
        for (int column = 0; column < 4; ++column)
        {
            const GUIVertex& p = v[row * 4 + column];
            EXPECT_FLOAT_EQ(xs[column], p.x) << row << "," << column;
            EXPECT_FLOAT_EQ(ys[row], p.y) << row << "," << column;
            EXPECT_FLOAT_EQ(ss[column], p.u) << row << "," << column;
            EXPECT_FLOAT_EQ(ts[row], p.v) << row << "," << column;
        }
    const uint16_t* indices = vbo.GetIndexMemory();
    // Cell (row 1, column 2): k = 6.
    const uint16_t cell[6] = {6, 10, 7, 7, 10, 11};
    // Cells are stored row by row, three to a row, so this one is number 1 * 3 + 2 = 5 and starts
    // at index 30. Its first vertex is 1 * 4 + 2 = 6, and the vertex in the next row is 4 further
    // on.
    EXPECT_EQ(0, memcmp(cell, indices + 6 * 5, sizeof(cell)));
    // The last index names the last vertex, so the cells reach the far corner of the grid.
    EXPECT_EQ(15, indices[53]);

    LogCapture log(LogCapture::kQuietConsole);
    // A null texture is reported once in the log and the call returns normally.
    DrawGUITexture(Rectf(0, 0, 4, 4), nullptr, ColorRGBA32(128, 128, 128, 128));
    EXPECT_EQ(1, log.Count("DrawGUITexture: texture is null"));
    DeleteObjectInternal(texture);
}
