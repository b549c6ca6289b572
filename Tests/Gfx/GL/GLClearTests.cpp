#include "Gfx/GL/GLTestSupport.h"

TEST(GLDeviceClear, ClearsTheScreenToAColourAndReadsItBack)
{
    GfxDeviceGL& device = TestGLDevice();
    device.DisableScissor();
    device.SetViewport(0, 0, device.GetCurrentTargetWidth(), device.GetCurrentTargetHeight());
    const float color[4] = {1.0f, 0.5f, 0.25f, 1.0f};
    device.Clear(kGfxClearAll, color, 1.0f, 0);
    EXPECT_TRUE(PixelNear(ReadPixel(0, 0), 255, 128, 64, 255));
    EXPECT_TRUE(PixelNear(ReadPixel(device.GetCurrentTargetWidth() - 1, device.GetCurrentTargetHeight() - 1), 255, 128,
                          64, 255));
}
