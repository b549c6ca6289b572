// A property block on the OpenGL device (llvmpipe): of three draws with one pass and one material,
// the one given a block shows the block's values; the draws before and after keep the material's.
// A pass applied again sends only the values that changed since: each draw still shows its own.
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

TEST_F(PropertyBlockDrawTest, APassAppliedAgainDrawsWithEachChangeOfItsValues)
{
    GfxDeviceGL& device = TestGLDevice();
    ShaderLang::ShaderErrors errors;
    ShaderLang::RuntimeShader* shader = ParseRuntimeShader(kPropertyBlockShader, nullptr, errors, kGfxRendererOpenGL);
    ASSERT_NE(shader, nullptr);
    ShaderLang::Pass* pass = shader->GetActiveSubShader().GetPass(0);
    ShaderLang::PropertySheet* material = ShaderLang::PropertySheet::Create();
    const FastPropertyName tint("_BlockTint"), scale("_BlockScale");
    struct Step
    {
        float r, g, b, scale;
        int expected[4];
    };
    // The same values twice, one value changed, the other changed, back to the first values.
    const Step steps[] = {
        {1, 0, 0, 1.0f, {255, 0, 0, 255}},
        {1, 0, 0, 1.0f, {255, 0, 0, 255}},
        {0, 0, 1, 1.0f, {0, 0, 255, 255}},
        {0, 0, 1, 0.5f, {0, 0, Byte(0.5f), Byte(0.5f)}},
        {1, 0, 0, 1.0f, {255, 0, 0, 255}},
    };
    const int count = (int)(sizeof(steps) / sizeof(steps[0]));
    for (int i = 0; i < count; ++i)
    {
        material->SetVectorProp(tint.index, steps[i].r, steps[i].g, steps[i].b, 1);
        material->SetFloatProp(scale.index, steps[i].scale);
        pass->ApplyPass(0, material);
        DrawClipSpaceStrip(device, -1.0f + 2.0f * i / count, -1.0f + 2.0f * (i + 1) / count);
    }
    const int w = device.GetCurrentTargetWidth(), y = device.GetCurrentTargetHeight() / 2;
    for (int i = 0; i < count; ++i)
    {
        const int* e = steps[i].expected;
        EXPECT_TRUE(PixelNear(ReadPixel(w * (2 * i + 1) / (2 * count), y), e[0], e[1], e[2], e[3])) << "draw " << i;
    }
    material->Release();
    DestroyRuntimeShader(shader);
    EXPECT_TRUE(errors.IsEmpty());
}
