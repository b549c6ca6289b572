// A property block on the OpenGL device (llvmpipe): of three draws with one pass and one material,
// the one given a block shows the block's values; the draws before and after keep the material's.
#include "Shaders/GL/ShaderDrawTestSupport.h"
#include "Shaders/PropertyBlockDrawScene.h"

namespace
{
class PropertyBlockDrawTest : public ShaderDrawTest
{
protected:
    void SetUp() override
    {
        ShaderLang::InstallDeviceValueLookups();
        ResetTestDeviceState();
        const float black[4] = {0, 0, 0, 0};
        TestGLDevice().Clear(kGfxClearAll, black, 1.0f, 0);
    }
    void TearDown() override
    {
        ShaderLang::SubProgram* none[kShaderTypeCount] = {};
        TestGLDevice().SetShadersMainThread(none, nullptr);
        ShaderDrawTest::TearDown();
    }
};
} // namespace

TEST_F(PropertyBlockDrawTest, TheBlockChangesOnlyItsOwnDraw)
{
    GfxDeviceGL& device = TestGLDevice();
    ASSERT_TRUE(DrawPropertyBlockStrips(device));
    const int w = device.GetCurrentTargetWidth(), y = device.GetCurrentTargetHeight() / 2;
    // Material: red x 1; block: green x 0.5, alpha too.
    EXPECT_TRUE(PixelNear(ReadPixel(w / 6, y), 255, 0, 0, 255));
    EXPECT_TRUE(PixelNear(ReadPixel(w / 2, y), 0, Byte(0.5f), 0, Byte(0.5f)));
    EXPECT_TRUE(PixelNear(ReadPixel(w * 5 / 6, y), 255, 0, 0, 255));
}
