// A material of the shipped "Diffuse" shader (a texture and a colour) on a quad under one directional
// light and no ambient light, drawn on the OpenGL device (llvmpipe) through Material::SetPass and
// read back: each pixel is texel x colour x light colour x the light's cosine. In linear colour
// space the colour reaches the device converted.
#include <cmath>

#include "Runtime/Math/ColorSpace.h"
#include "Runtime/Objects/ManagerContext.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/ScriptMapper.h"
#include "Runtime/Shaders/Shader.h"
#include "Runtime/Textures/Texture2D.h"
#include "Shaders/GL/ShaderDrawTestSupport.h"
#include "Support/LogCapture.h"
#include "Support/ShaderAssetFixture.h"
#include "Tools/SampleGame/BuiltinResourceFiles.h"

namespace
{

int32_t s_Space = kGammaColorSpace;
int32_t ActiveSpace()
{
    return s_Space;
}

template<class T>
T* Make(int32_t classID)
{
    T* object = static_cast<T*>(Object::Produce(classID, 0, kMemBaseObject, kCreateObjectDefault));
    object->Reset();
    return object;
}

class MaterialDrawTest : public ShaderAssetFixture
{
protected:
    void TearDown() override
    {
        SetValidatedColorSpaceQuery(nullptr);
        ResetTestDeviceState();
        ShaderAssetFixture::TearDown();
    }
};
} // namespace

TEST_F(MaterialDrawTest, DiffuseQuadIsTexelTimesColourTimesLight)
{
    GfxDeviceGL& device = TestGLDevice();
    LogCapture log(LogCapture::kQuietConsole);
    // The shader is found by name, as the default diffuse material finds it.
    // The shipped "Diffuse", as the data writer stores it.
    std::string text;
    ASSERT_TRUE(ReadBuiltinShaderText("Normal-Diffuse.shader", text));
    Shader* shader = NewMappedShader(text);
    ASSERT_TRUE(shader->IsSupported());
    ASSERT_EQ(GetScriptMapperPtr()->FindShader("Diffuse"), shader);

    Texture2D* texture = Make<Texture2D>(ClassID_Texture2D);
    ASSERT_TRUE(texture->CreateImage(1, 1, kTexFormatRGBA32));
    const ColorRGBA32 texel(204, 153, 102, 255);
    texture->SetPixels32(0, &texel, 1);
    texture->Apply(false, false);
    const float t[3] = {204 / 255.0f, 153 / 255.0f, 102 / 255.0f};
    const float color[4] = {0.5f, 1.0f, 0.75f, 1.0f};
    const float lightColor[3] = {1.0f, 0.8f, 0.6f};
    const float cosine = 0.8f;

    for (const int32_t space : {kGammaColorSpace, kLinearColorSpace})
    {
        SCOPED_TRACE(space == kLinearColorSpace ? "linear" : "gamma");
        s_Space = space;
        SetValidatedColorSpaceQuery(&ActiveSpace);
        Material* material = Material::CreateMaterial(*GetScriptMapperPtr()->FindShader("Diffuse"), 0);
        material->SetTexture(FastPropertyName("_MainTex"), texture);
        material->SetColor(FastPropertyName("_Color"), ColorRGBAf(color[0], color[1], color[2], color[3]));

        ResetTestDeviceState();
        const float black[4] = {0, 0, 0, 1};
        device.Clear(kGfxClearAll, black, 1.0f, 0);
        const float none[4] = {0, 0, 0, 0};
        device.SetAmbient(none);
        VertexLightDesc light;
        light.type = 1;
        light.position[0] = 0.6f; // the quad faces +z; the light's cosine with it is 0.8
        light.position[2] = -cosine;
        light.position[3] = 0.0f;
        light.color[0] = lightColor[0];
        light.color[1] = lightColor[1];
        light.color[2] = lightColor[2];
        light.color[3] = 1.0f;
        device.SetLight(0, light);
        device.DisableLights(1);
        ASSERT_NE(material->SetPass(0, 0), nullptr);
        device.ImmediateBegin(kPrimitiveQuads);
        const float corners[4][2] = {{-1, -1}, {-1, 1}, {1, 1}, {1, -1}};
        for (const float* c : corners)
        {
            device.ImmediateNormal(0, 0, 1);
            device.ImmediateTexCoord(0, 0.5f, 0.5f);
            device.ImmediateVertex(c[0], c[1], 0);
        }
        device.ImmediateEnd();
        const Pixel p = ReadPixel(device.GetCurrentTargetWidth() / 2, device.GetCurrentTargetHeight() / 2);
        int expected[3];
        for (int i = 0; i < 3; ++i)
        {
            const float c = space == kLinearColorSpace ? GammaToLinearSpace(color[i]) : color[i];
            expected[i] = Byte(t[i] * c * lightColor[i] * cosine);
        }
        EXPECT_TRUE(PixelNear(p, expected[0], expected[1], expected[2], 255, 3));
        device.SetFFLighting(false, false, 0);
        device.DisableLights(0);
        DeleteObjectInternal(material);
    }
    EXPECT_EQ(log.Count(LogType::Error), 0) << log.Text();
    DeleteObjectInternal(texture);
}
