#pragma once
// What the terrain's pixel tests share: the texture and rendering modules, the render manager and
// a 640 x 480 window on the test GL device (llvmpipe) with a fresh device state for each test.
#include <gtest/gtest.h>

#include "Gfx/GL/GLTestSupport.h"
#include "Runtime/Rendering/RenderManager.h"
#include "Runtime/Rendering/RenderingModule.h"
#include "Runtime/Textures/TexturesModule.h"

class TerrainGLTest : public ::testing::Test
{
protected:
    static constexpr int kScreenWidth = 640, kScreenHeight = 480;

    static void SetUpTestSuite()
    {
        RegisterModule_Textures();
        RegisterModule_Rendering();
        InitializeRenderManager();
    }
    void SetUp() override
    {
        GfxDeviceGL& device = TestGLDevice();
        ResetTestDeviceState();
        GetRenderManager().SetWindowRect(Rectf(0, 0, kScreenWidth, kScreenHeight));
        device.SetViewport(0, 0, device.GetCurrentTargetWidth(), device.GetCurrentTargetHeight());
    }
};
