#include <gtest/gtest.h>

#include "Runtime/Player/LevelLoading.h"
#include "Runtime/Rendering/CameraRenderScope.h"
#include "Runtime/Shaders/ShaderLang/ShaderGrabPass.h"

// The whole engine's module list gives grab passes their camera, their pooled textures and the
// level unload that forgets them; a render scope's end with nothing grabbed releases nothing.
TEST(GrabPassWiring, ModulesInstallCameraPoolAndLevelUnloadHooks)
{
    const ShaderLang::GrabPassHooks& hooks = ShaderLang::GetGrabPassHooks();
    EXPECT_NE(hooks.getCurrentCamera, nullptr);
    EXPECT_NE(hooks.getActiveRenderTextureSize, nullptr);
    EXPECT_NE(hooks.getTempBuffer, nullptr);
    EXPECT_NE(hooks.releaseTempBuffer, nullptr);
    EXPECT_NE(hooks.grabPixels, nullptr);
    EXPECT_NE(hooks.prepareForSampling, nullptr);
    EXPECT_EQ(GetLevelLoadingHooks().forgetGrabTextures, &ShaderLang::ForgetGrabTextures);

    ShaderLang::GrabCamera camera;
    EXPECT_FALSE(hooks.getCurrentCamera(camera));
    {
        CameraRenderState state;
        state.screenViewportRect[2] = 320;
        state.screenViewportRect[3] = 200;
        state.hdr = true;
        CameraRenderScope scope(state);
        ASSERT_TRUE(hooks.getCurrentCamera(camera));
        EXPECT_EQ(camera.viewportWidth, 320);
        EXPECT_EQ(camera.viewportHeight, 200);
        EXPECT_TRUE(camera.hdr);
        EXPECT_EQ(GetCurrentCameraRenderState()->screenViewportRect[2], 320);
    }
    EXPECT_EQ(GetCurrentCameraRenderState(), nullptr);
    EXPECT_EQ(ShaderLang::GetDefaultGrabTexture(), 0);
}
