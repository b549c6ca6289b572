// Grab passes on the OpenGL device (llvmpipe): inside a camera's render scope a grab pass copies
// the screen into a pooled render texture, a later pass samples the copy through "_GrabTexture"
// (or the grab's name) with eye-linear coordinates and the slot's matrix, and the scope's end gives
// every grab texture back to the pool.
#include "Gfx/GL/GLTestSupport.h"

#include <string>

#include "Runtime/Foundation/MemoryManager.h"
#include "Runtime/Objects/Object.h"
#include "Runtime/Rendering/CameraRenderScope.h"
#include "Runtime/Shaders/FastPropertyName.h"
#include "Runtime/Shaders/ShaderLang/ParsedShader.h"
#include "Runtime/Shaders/ShaderLang/PropertySheet.h"
#include "Runtime/Shaders/ShaderLang/ShaderGrabPass.h"
#include "Runtime/Shaders/ShaderLang/ShaderLangGlobals.h"
#include "Runtime/Shaders/ShaderLang/ShaderParseDriver.h"
#include "Runtime/Shaders/ShaderLang/ShaderPass.h"
#include "Runtime/Textures/RenderTexture.h"
#include "Runtime/Textures/TemporaryRenderTexturePool.h"
#include "Support/TextureSamplePass.h"

namespace
{

// Quadrant colours: bottom-left, bottom-right, top-left, top-right.
const ColorRGBAf kQuadrants[4] = {ColorRGBAf(1, 0, 0, 1), ColorRGBAf(0, 1, 0, 1), ColorRGBAf(0, 0, 1, 1),
                                  ColorRGBAf(1, 1, 1, 1)};

// Fixture for the grab tests. SetUp creates a fresh temporary texture pool, so the in-use and free
// counts a test reads start from its own grabs, and TearDown destroys the pool again. Passes made
// by Grab and Sample are kept in m_Passes and released there, so a test must not release them
// itself.
class GrabPassDraw : public ::testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        // Class registration outlives a test suite, so a suite that ran earlier in the same
        // process may already have done it. The bit sets are built after the class is registered,
        // so that they include it.
        if (!Object::IsClassRegistered(ClassID_RenderTexture))
        {
            RenderTexture::RegisterClass();
            Object::BuildClassBitSets();
        }
    }
    void SetUp() override
    {
        ASSERT_TRUE(RenderTexture::IsEnabled());
        CreateTemporaryRenderTexturePool();
        ShaderLang::InstallDeviceValueLookups();
        InstallGrabPassPoolHooks();
        InstallCameraRenderHooks();
        ResetTestDeviceState();
        // The target size is taken from the device, and the tests derive their sample points from
        // it as fractions instead of fixed pixels.
        m_Width = TestGLDevice().GetCurrentTargetWidth();
        m_Height = TestGLDevice().GetCurrentTargetHeight();
    }
    void TearDown() override
    {
        for (ShaderLang::Pass* pass : m_Passes)
            pass->Release();
        // The remembered grab ids are dropped and the active target is cleared before the pool
        // destroys its textures, so neither is left naming a destroyed one.
        ShaderLang::ForgetGrabTextures();
        RenderTexture::SetActive(nullptr);
        GetTemporaryRenderTexturePool()->DestroyAll();
        DestroyTemporaryRenderTexturePool();
        ShaderLang::CleanupShaderLang();
        TestGLDevice().InvalidateState();
        ResetTestDeviceState();
        // An OpenGL error raised during the test stays pending until it is read, so this one check
        // at the end also catches errors from draws that looked right.
        EXPECT_EQ(gGL.glGetError(), (GLenum)GL_NO_ERROR);
    }

    // Describes a camera that covers the whole current target: elements 2 and 3 of both rectangles
    // are the width and height, and everything else keeps its default. Tests that need a
    // projection or another target size change their returned copy before opening the scope.
    CameraRenderState Camera() const
    {
        CameraRenderState camera;
        camera.screenViewportRect[2] = camera.currentTargetRect[2] = (float)m_Width;
        camera.screenViewportRect[3] = camera.currentTargetRect[3] = (float)m_Height;
        return camera;
    }

    ShaderLang::Pass* Grab(const char* name)
    {
        ShaderLang::Pass* pass = KAVRA_NEW(ShaderLang::Pass, kMemShader)(ShaderLang::kPassGrab);
        // An index of -1 marks the grab as unnamed. Its copy is then found through
        // GetDefaultGrabTexture, while a named grab is found through GetNamedGrabTexture with the
        // name's index.
        pass->SetGrabName(name != nullptr ? FastPropertyName(name).index : -1);
        m_Passes.push_back(pass);
        EXPECT_TRUE(pass->IsSupported(nullptr));
        return pass;
    }

    // A pass that shows the texture property as it is (the quads here are wound counter-clockwise).
    ShaderLang::Pass* Sample(const char* property)
    {
        ShaderLang::Pass* pass = NewTextureSamplePass(property);
        // TearDown calls Release on each stored pass without a check, so a null result is kept out
        // of the list.
        if (pass != nullptr)
            m_Passes.push_back(pass);
        return pass;
    }

    // Corners run counter-clockwise from (x0, y0) at z 0, and the one colour set first holds for
    // all four. The callers pass clip-space coordinates, so -1..1 fills the target as long as the
    // device's matrices leave positions unchanged.
    static void DrawQuad(float x0, float y0, float x1, float y1, const ColorRGBAf& color)
    {
        GfxDeviceGL& device = TestGLDevice();
        device.ImmediateBegin(kPrimitiveQuads);
        device.ImmediateColor(color);
        device.ImmediateVertex(x0, y0, 0);
        device.ImmediateVertex(x1, y0, 0);
        device.ImmediateVertex(x1, y1, 0);
        device.ImmediateVertex(x0, y1, 0);
        device.ImmediateEnd();
    }

    // Untextured: the device keeps the last sampled texture's unit enabled otherwise.
    void Fill(const ColorRGBAf& color)
    {
        GfxDeviceGL& device = TestGLDevice();
        device.DisableTextureUnit(0);
        device.Clear(kGfxClearColor | kGfxClearDepth, kBlack, 1.0f, 0);
        DrawQuad(-1, -1, 1, 1, color);
    }

    // The four quads meet at the centre of the target. In the index into kQuadrants, q % 2 picks
    // left or right and q / 2 picks bottom or top; the tests look up their sample points the same
    // way.
    void DrawQuadrants()
    {
        GfxDeviceGL& device = TestGLDevice();
        device.DisableTextureUnit(0);
        device.Clear(kGfxClearColor | kGfxClearDepth, kBlack, 1.0f, 0);
        DrawQuad(-1, -1, 0, 0, kQuadrants[0]);
        DrawQuad(0, -1, 1, 0, kQuadrants[1]);
        DrawQuad(-1, 0, 0, 1, kQuadrants[2]);
        DrawQuad(0, 0, 1, 1, kQuadrants[3]);
    }

    // Clears to black and draws a full-screen quad through the sampling pass.
    void DrawSampled(ShaderLang::Pass* sample)
    {
        // Black is none of the quadrant colours, so a quad that fails to draw, or draws without
        // its texture, cannot pass by leaving the earlier screen visible.
        TestGLDevice().Clear(kGfxClearColor | kGfxClearDepth, kBlack, 1.0f, 0);
        sample->ApplyPass(0, nullptr);
        DrawQuad(-1, -1, 1, 1, ColorRGBAf(1, 1, 1, 1));
    }

    ::testing::AssertionResult Shows(const ColorRGBAf& color, int x, int y)
    {
        // The cast truncates, which is exact for the 0 and 1 components used here. Alpha is
        // expected to be 255 whatever the colour's own alpha is.
        return PixelNear(ReadPixel(x, y), (int)(color.r * 255), (int)(color.g * 255), (int)(color.b * 255), 255);
    }
    ::testing::AssertionResult ShowsEverywhere(const ColorRGBAf& color)
    {
        // Four points, the centres of the quadrants, stand for the whole screen. That is enough
        // for the uniform colours of Fill, and the first mismatch is returned with its position.
        for (int y : {m_Height / 4, m_Height * 3 / 4})
            for (int x : {m_Width / 4, m_Width * 3 / 4})
                if (::testing::AssertionResult r = Shows(color, x, y); !r)
                    return r << " at " << x << ", " << y;
        return ::testing::AssertionSuccess();
    }

    int m_Width = 0;
    int m_Height = 0;
    std::vector<ShaderLang::Pass*> m_Passes;
};

TEST_F(GrabPassDraw, PassAfterAGrabSamplesTheCopyTheRightWayUp)
{
    ShaderLang::Pass* grab = Grab(nullptr);
    ShaderLang::Pass* sample = Sample("_GrabTexture");
    TemporaryRenderTexturePool& pool = *GetTemporaryRenderTexturePool();
    {
        // The inner block matters: the camera's render ends when this object is destroyed at the
        // closing brace, and the checks after the brace see the state that leaves behind.
        CameraRenderScope camera(Camera());
        DrawQuadrants();
        // ApplyPass returns the vertex channel bindings to draw with. A grab has nothing to draw,
        // so it returns null.
        EXPECT_EQ(grab->ApplyPass(0, nullptr), nullptr);
        ASSERT_NE(ShaderLang::GetDefaultGrabTexture(), 0);
        const RenderTexture* copy = static_cast<RenderTexture*>(Object::IDToPointer(ShaderLang::GetDefaultGrabTexture()));
        ASSERT_NE(copy, nullptr);
        EXPECT_EQ(copy->GetWidth(), m_Width);
        EXPECT_EQ(copy->GetHeight(), m_Height);
        EXPECT_EQ(copy->GetFilterMode(), 1);
        EXPECT_EQ(pool.GetInUseCount(), 1);
        // The global slot samples it in eye-linear coordinates.
        const ShaderLang::TexEnv* slot = ShaderLang::GetGlobalPropertySheet().FindTexEnv(FastPropertyName("_GrabTexture").index);
        ASSERT_NE(slot, nullptr);
        EXPECT_EQ(slot->GetTexGen(), 3);
        EXPECT_EQ(slot->GetTextureID(), copy->GetTextureID());

        DrawSampled(sample);
        // Sample points at the quadrant centres, away from the seams. For q = 2 the point is
        // xs[0], ys[1], the top left, which must be blue; a copy sampled upside down would show
        // red there.
        const int xs[2] = {m_Width / 4, m_Width * 3 / 4};
        const int ys[2] = {m_Height / 4, m_Height * 3 / 4};
        for (int q = 0; q < 4; ++q)
            EXPECT_TRUE(Shows(kQuadrants[q], xs[q % 2], ys[q / 2])) << "quadrant " << q;
    }
    // The camera is done: the copy is back in the pool.
    EXPECT_EQ(ShaderLang::GetDefaultGrabTexture(), 0);
    EXPECT_EQ(pool.GetInUseCount(), 0);
    // The texture is returned, not destroyed: the pool keeps it as a free entry that a later grab
    // can be given.
    EXPECT_EQ(pool.GetFreeCount(), 1);
}

// A perspective camera: the copy is looked up through the projection of each pixel's eye position,
// so a plane far behind the near plane shows the screen as it was, pixel for pixel.
TEST_F(GrabPassDraw, PerspectiveCameraSamplesTheCopyWhereEachPixelLies)
{
    ShaderLang::Pass* grab = Grab(nullptr);
    ShaderLang::Pass* sample = Sample("_GrabTexture");
    const float n = 0.5f, f = 10.0f;
    const float aspect = (float)m_Width / (float)m_Height;
    // Stored column by column, with a 90 degree vertical field of view. The -1 makes clip w equal
    // to -z, so at z = -3 the view reaches 3 units up and down and 3 * aspect to each side.
    const float perspective[16] = {1.0f / aspect, 0, 0, 0, 0, 1, 0, 0, 0, 0, (f + n) / (n - f), -1,
                                   0, 0, 2 * f * n / (n - f), 0};
    CameraRenderState state = Camera();
    state.projection = Matrix4x4f(perspective);
    // No inner block is needed here. The scope ends when the test body returns, which is before
    // TearDown destroys the pool.
    CameraRenderScope camera(state);
    DrawQuadrants();
    grab->ApplyPass(0, nullptr);

    GfxDeviceGL& device = TestGLDevice();
    device.Clear(kGfxClearColor | kGfxClearDepth, kBlack, 1.0f, 0);
    // The device gets the projection after the quadrants are drawn, because their vertices at z =
    // 0 would end up with w = 0 under it.
    device.SetProjectionMatrix(Matrix4x4f(perspective));
    sample->ApplyPass(0, nullptr);
    // The extra unit pushes the quad's sides past the visible half-width of 3 * aspect, so its
    // edges stay out of the picture.
    const float z = -3.0f, e = 3.0f * aspect + 1.0f;
    device.ImmediateBegin(kPrimitiveQuads);
    device.ImmediateColor(ColorRGBAf(1, 1, 1, 1));
    device.ImmediateVertex(-e, -e, z);
    device.ImmediateVertex(e, -e, z);
    device.ImmediateVertex(e, e, z);
    device.ImmediateVertex(-e, e, z);
    device.ImmediateEnd();
    // Points nearer the corners test the divide by w harder. The pixel at width / 8 lies at -0.75
    // in normalized coordinates, which is eye x = -2.25 * aspect on this plane; projecting gives
    // -2.25 / 3 = -0.75 again, so the lookup must land on the same pixel.
    const int xs[2] = {m_Width / 8, m_Width * 7 / 8};
    const int ys[2] = {m_Height / 8, m_Height * 7 / 8};
    for (int q = 0; q < 4; ++q)
        EXPECT_TRUE(Shows(kQuadrants[q], xs[q % 2], ys[q / 2])) << "quadrant " << q;
}

TEST_F(GrabPassDraw, NamedGrabsOncePerCameraUnnamedGrabsEveryTime)
{
    ShaderLang::Pass* named = Grab("_Backdrop");
    // A separate pass object with the same name, which shows that the copy is shared by name and
    // not tied to the pass that made it.
    ShaderLang::Pass* sameName = Grab("_Backdrop");
    ShaderLang::Pass* unnamed = Grab(nullptr);
    ShaderLang::Pass* showNamed = Sample("_Backdrop");
    ShaderLang::Pass* showUnnamed = Sample("_GrabTexture");
    TemporaryRenderTexturePool& pool = *GetTemporaryRenderTexturePool();
    const int32_t backdrop = FastPropertyName("_Backdrop").index;
    {
        CameraRenderScope camera(Camera());
        Fill(kQuadrants[0]);
        named->ApplyPass(0, nullptr);
        unnamed->ApplyPass(0, nullptr);
        const int32_t firstUnnamed = ShaderLang::GetDefaultGrabTexture();
        const int32_t firstNamed = ShaderLang::GetNamedGrabTexture(backdrop);
        ASSERT_NE(firstNamed, 0);
        // One texture for the name and one for the unnamed grab, both taken from the same red
        // screen.
        EXPECT_EQ(pool.GetInUseCount(), 2);

        // The screen changes; the second pass of the same name reuses the first copy.
        Fill(kQuadrants[1]);
        sameName->ApplyPass(0, nullptr);
        named->ApplyPass(0, nullptr);
        EXPECT_EQ(ShaderLang::GetNamedGrabTexture(backdrop), firstNamed);
        EXPECT_EQ(ShaderLang::GetNamedGrabTextureCount(), 1);
        // The unnamed grab copies again, giving its previous texture back first (the pool lends the
        // same one out again).
        unnamed->ApplyPass(0, nullptr);
        EXPECT_EQ(ShaderLang::GetDefaultGrabTexture(), firstUnnamed);
        EXPECT_EQ(pool.GetInUseCount(), 2);

        // Both copies are shown while the camera is still rendering, since its end returns them.
        // The named one must still be red from the first fill, and the unnamed one green from the
        // second. Drawing the first result over the screen does not touch the other copy.
        DrawSampled(showNamed);
        EXPECT_TRUE(ShowsEverywhere(kQuadrants[0]));
        DrawSampled(showUnnamed);
        EXPECT_TRUE(ShowsEverywhere(kQuadrants[1]));
    }
    EXPECT_EQ(ShaderLang::GetNamedGrabTextureCount(), 0);
    EXPECT_EQ(pool.GetInUseCount(), 0);

    // The next camera grabs afresh.
    {
        CameraRenderScope camera(Camera());
        Fill(kQuadrants[2]);
        // This time the other pass of that name makes the copy. Blue on the screen proves a new
        // copy was made, even if the pool lent out a texture still holding an earlier one.
        sameName->ApplyPass(0, nullptr);
        DrawSampled(showNamed);
        EXPECT_TRUE(ShowsEverywhere(kQuadrants[2]));
        EXPECT_EQ(pool.GetInUseCount(), 1);
    }
    EXPECT_EQ(pool.GetInUseCount(), 0);
}

TEST_F(GrabPassDraw, GrabSizeCameraLessAndForgetting)
{
    ShaderLang::Pass* grab = Grab(nullptr);
    TemporaryRenderTexturePool& pool = *GetTemporaryRenderTexturePool();
    // No camera renders: nothing happens.
    grab->ApplyPass(0, nullptr);
    EXPECT_EQ(ShaderLang::GetDefaultGrabTexture(), 0);
    EXPECT_EQ(pool.GetInUseCount(), 0);

    // With a render texture active the copy has its size, whatever the camera's viewport.
    RenderTexture* target = static_cast<RenderTexture*>(
        Object::AllocateAndAssignInstanceID(RenderTexture::Factory(kMemBaseObject, kCreateObjectDefault)));
    // The size is set between Reset and PostLoad, before the texture becomes the active target.
    target->Reset();
    target->SetWidth(32);
    target->SetHeight(16);
    target->PostLoad(kPostLoadCreated);
    ASSERT_TRUE(RenderTexture::SetActive(target));
    {
        CameraRenderState state = Camera();
        // Only the target rectangle is reduced. The viewport rectangle keeps the window's size, so
        // a copy sized from it would not come out as 32 x 16.
        state.currentTargetRect[2] = 32;
        state.currentTargetRect[3] = 16;
        state.hdr = true;
        CameraRenderScope camera(state);
        grab->ApplyPass(0, nullptr);
        const RenderTexture* copy = static_cast<RenderTexture*>(Object::IDToPointer(ShaderLang::GetDefaultGrabTexture()));
        ASSERT_NE(copy, nullptr);
        EXPECT_EQ(copy->GetWidth(), 32);
        EXPECT_EQ(copy->GetHeight(), 16);
        // A level unload forgets the grab without giving it back.
        ShaderLang::ForgetGrabTextures();
        EXPECT_EQ(ShaderLang::GetDefaultGrabTexture(), 0);
        EXPECT_EQ(pool.GetInUseCount(), 1);
    }
    // The end of the scope returns the grabs that are still remembered. This one was forgotten, so
    // the pool goes on counting it as in use.
    EXPECT_EQ(pool.GetInUseCount(), 1);
    // The target is deactivated before it is deleted, so the active render texture never refers to
    // a deleted object. The fixture does not track it, so the test deletes it itself.
    RenderTexture::SetActive(nullptr);
    DeleteObjectInternal(target);
}

TEST_F(GrabPassDraw, GrabPassSupportFollowsTheRenderTextureCaps)
{
    ShaderLang::Pass* grab = Grab(nullptr);
    GraphicsCaps& caps = GetGraphicsCaps();
    // The caps are shared by the whole process. They are restored after each change, so that each
    // refusal comes from one cap alone, and once more at the end for the tests that follow. The
    // same pass object gives different answers, so support is worked out on each call.
    const GraphicsCaps saved = caps;
    EXPECT_TRUE(grab->IsSupported(nullptr));
    caps.npotRenderTextureSupport = 0;
    EXPECT_FALSE(grab->IsSupported(nullptr));
    caps = saved;
    caps.hasGrabPass = false;
    EXPECT_FALSE(grab->IsSupported(nullptr));
    caps = saved;
    caps.supportsRenderTextures = false;
    EXPECT_FALSE(grab->IsSupported(nullptr));
    caps = saved;
}
} // namespace
