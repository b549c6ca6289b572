#include "Runtime/Textures/BuiltinTextures.h"

#include <cmath>
#include <cstring>

#include "Runtime/Foundation/GlobalCallbacks.h"
#include "Runtime/Foundation/LogAssert.h"
#include "Runtime/Foundation/MemoryManager.h"
#include "Runtime/Gfx/GfxDevice.h"
#include "Runtime/Gfx/GfxDeviceSetup.h"
#include "Runtime/Gfx/GfxTextureTypes.h"
#include "Runtime/Gfx/GraphicsCaps.h"
#include "Runtime/Gfx/TextureFormat.h"
#include "Runtime/Math/Xorshift128.h"
#include "Runtime/Objects/GameObjectUtilityDestroy.h"
#include "Runtime/Shaders/ShaderLang/ShaderLangGlobals.h"
#include "Runtime/Shaders/ShaderLang/TexEnv.h"
#include "Runtime/Textures/Texture.h"
#include "Runtime/Textures/Texture2D.h"

namespace
{
constexpr int kWrapRepeat = 0;
constexpr int kWrapClamp = 1;

// A cube map or volume texture generated here, its texels kept so that it uploads itself again
// after a device reset; the slots see it like any texture.
class GeneratedDeviceTexture : public ShaderLang::TexEnvTexture
{
public:
    GeneratedDeviceTexture(int dimension, int width, int height, int depth, int format)
        : m_Dimension(dimension), m_Width(width), m_Height(height), m_Depth(depth), m_Format(format)
    {
        m_TextureID = GetGfxDevice().CreateTextureID();
        m_TexelSizeX = 1.0f / (float)width;
        m_TexelSizeY = 1.0f / (float)height;
        m_Texels.resize_initialized(GetByteSize(), 0);
    }

    uint8_t* GetTexels() { return m_Texels.data(); }
    size_t GetFaceSize() const { return (size_t)CalculateImageSize(m_Width, m_Height, m_Format); }
    size_t GetByteSize() const { return GetFaceSize() * (m_Dimension == kTexDimensionCube ? 6u : (size_t)m_Depth); }
    GLTextureSettings& GetSettings() { return m_Settings; }

    void Upload()
    {
        GfxDevice& device = GetGfxDevice();
        if (m_Dimension == kTexDimensionCube)
            device.UploadTextureCube(m_TextureID, m_Texels.data(), m_Texels.size(), GetFaceSize(), m_Width, m_Format,
                                     1, 1, 0);
        else
            device.UploadTexture3D(m_TextureID, m_Texels.data(), m_Texels.size(), m_Width, m_Height, m_Depth, m_Format,
                                   1, 1);
        m_Settings.Apply(m_TextureID, m_Dimension, false, 0);
    }

    int GetTextureDimension() const override { return m_Dimension; }
    int GetGLWidth() const override { return m_Width; }
    int GetGLHeight() const override { return m_Height; }
    float GetTexEnvMipBias() const override { return m_Settings.m_MipBias; }

private:
    int m_Dimension;
    int m_Width;
    int m_Height;
    int m_Depth;
    int m_Format;
    GLTextureSettings m_Settings;
    dynamic_array<uint8_t> m_Texels{kMemTexture};
};

// The process-wide record: instance IDs of the kept textures and the default texture by dimension.
struct BuiltinTextureTable
{
    int32_t white = 0, black = 0, attenuation = 0, halo = 0, red = 0, grey = 0, greyRamp = 0, bump = 0,
            randomRotation = 0;
    GeneratedDeviceTexture* ditherMask = nullptr;
    GeneratedDeviceTexture* defaultVolume = nullptr;
    GeneratedDeviceTexture* defaultCube = nullptr;
    TextureID byDimension[ShaderLang::kTexDimCount] = {};
    bool created = false;
};
BuiltinTextureTable s_Table;

// The random-rotation texture's generator: seed 0, so every process makes the same texture.
Xorshift128 MakeRotationGenerator()
{
    Xorshift128 generator;
    generator.Seed(0);
    return generator;
}
Xorshift128 s_RotationGenerator = MakeRotationGenerator();

Texture2D* ResolveTexture2D(int32_t instanceID)
{
    return instanceID != 0 ? dynamic_cast<Texture2D*>(Object::IDToPointer(instanceID)) : nullptr;
}

int32_t InstanceIDOf(const Texture2D* texture)
{
    return texture != nullptr ? texture->GetInstanceID() : 0;
}

uint8_t ToByte(float v)
{
    v = v < 0.0f ? 0.0f : (v > 1.0f ? 1.0f : v);
    return (uint8_t)(int)(v * 255.0f + 0.5f);
}

void FillRGBA(uint8_t* texel, uint8_t r, uint8_t g, uint8_t b, uint8_t a)
{
    texel[0] = r;
    texel[1] = g;
    texel[2] = b;
    texel[3] = a;
}

void FillWhite(Texture2D&, uint8_t* texel, int, int, int, int)
{
    FillRGBA(texel, 255, 255, 255, 255);
}
void FillBlack(Texture2D&, uint8_t* texel, int, int, int, int)
{
    FillRGBA(texel, 0, 0, 0, 0);
}
void FillRed(Texture2D&, uint8_t* texel, int, int, int, int)
{
    FillRGBA(texel, 255, 0, 0, 0);
}
void FillGrey(Texture2D&, uint8_t* texel, int, int, int, int)
{
    FillRGBA(texel, 127, 127, 127, 127);
}
void FillBump(Texture2D&, uint8_t* texel, int, int, int, int)
{
    FillRGBA(texel, 127, 127, 255, 127);
}
void FillDefault(Texture2D&, uint8_t* texel, int, int, int, int)
{
    FillRGBA(texel, 128, 128, 128, 128);
}
void FillGreyRamp(Texture2D&, uint8_t* texel, int x, int, int, int)
{
    FillRGBA(texel, (uint8_t)x, (uint8_t)x, (uint8_t)x, (uint8_t)x);
}

void FillRandomRotation(Texture2D&, uint8_t* texel, int, int, int, int)
{
    const uint32_t w = s_RotationGenerator.Draw();
    const float angle = (float)(w & 0x7FFFFFu) * 1.1920930e-7f * 6.2831855f;
    const float c = std::cos(angle);
    const float s = std::sin(angle);
    FillRGBA(texel, ToByte(0.5f * c + 0.5f), ToByte(0.5f - 0.5f * s), ToByte(0.5f * s + 0.5f), ToByte(0.5f * c + 0.5f));
}

void FillHalo(Texture2D&, uint8_t* texel, int x, int y, int width, int height)
{
    const int halfWidth = width / 2;
    const int halfHeight = height / 2;
    const float dx = (float)(x - halfWidth) / (float)halfWidth;
    const float dy = (float)(y - halfHeight) / (float)halfHeight;
    const float r = dx * dx + dy * dy;
    *texel = (uint8_t)std::floor((1.0f - (r < 1.0f ? r : 1.0f)) * 255.0f + 0.5f);
}

void FillAttenuation8(Texture2D&, uint8_t* texel, int x, int, int width, int)
{
    *texel = (uint8_t)(int)(LightAttenuationCurve((float)x / (float)width) * 255.0f + 0.5f);
}

void FillAttenuation16(Texture2D&, uint16_t* texel, int x, int, int width, int)
{
    *texel = (uint16_t)(int)(LightAttenuationCurve((float)x / (float)width) * 65535.0f + 0.5f);
}

// Step 1 of every generated texture: an engine object made at run time, hidden and never saved.
Texture2D* NewGeneratedTexture2D()
{
    Texture2D* texture = static_cast<Texture2D*>(
        Object::AllocateAndAssignInstanceID(Texture2D::Factory(kMemBaseObject, kCreateObjectDefault)));
    texture->Reset();
    texture->PostLoad(kPostLoadCreated);
    texture->SetHideFlags(kHideAndDontSave);
    return texture;
}

template<class Texel, class Fill>
Texture2D* CreateGenerated(int width, int height, int format, Fill* fill, bool mipChain, int step)
{
    Texture2D* texture = NewGeneratedTexture2D();
    if (!texture->CreateImage(width, height, format, mipChain ? Texture2D::kMipmapMask : 0, 1))
    {
        ErrorStringFormat("Could not create the generated %d x %d texture of format %d", width, height, format);
        DestroyObjectHighLevel(texture, true);
        return nullptr;
    }
    texture->GetSettings().m_Aniso = 0;
    // Level 0 holds exactly the data size (the device size may be larger on devices without
    // non-power-of-two textures): rows are that many texels long.
    const int w = texture->GetDataWidth();
    const int h = texture->GetDataHeight();
    uint8_t* level0 = texture->GetRawImageData();
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            fill(*texture, reinterpret_cast<Texel*>(level0 + ((size_t)y * (size_t)w + (size_t)x) * (size_t)step), x, y,
                 w, h);
    if (mipChain)
        texture->ApplyWithMipmaps();
    else
        texture->ApplyWithoutMipmaps();
    return texture;
}

GeneratedDeviceTexture* CreateDefaultDeviceTexture(int dimension)
{
    GeneratedDeviceTexture* texture =
        KAVRA_NEW(GeneratedDeviceTexture, kMemTexture)(dimension, 1, 1, 1, kTexFormatRGBA32);
    uint8_t* texels = texture->GetTexels();
    for (size_t i = 0; i < texture->GetByteSize(); i += 4)
        FillRGBA(texels + i, 128, 128, 128, 128);
    if (dimension == kTexDimensionCube)
        texture->GetSettings().m_WrapMode = kWrapClamp;
    texture->Upload();
    return texture;
}

// 16 slices of 4 x 4: slice s has s opaque texels up to 7, slices 15 - s the complement.
GeneratedDeviceTexture* CreateDitherMask()
{
    static const uint8_t kPattern[16] = {0, 9, 3, 9, 9, 4, 9, 7, 2, 9, 1, 9, 9, 6, 9, 5};
    GeneratedDeviceTexture* texture =
        KAVRA_NEW(GeneratedDeviceTexture, kMemTexture)(kTexDimension3D, 4, 4, 16, kTexFormatAlpha8);
    GLTextureSettings& settings = texture->GetSettings();
    settings.m_FilterMode = 0;
    settings.m_Aniso = 0;
    settings.m_WrapMode = kWrapRepeat;
    uint8_t* texels = texture->GetTexels();
    for (int s = 0; s < 8; ++s)
        for (int j = 0; j < 16; ++j)
        {
            const uint8_t opaque = kPattern[j] < s ? 255 : 0;
            texels[s * 16 + j] = opaque;
            texels[(15 - s) * 16 + j] = (uint8_t)(255 - opaque);
        }
    texture->Upload();
    return texture;
}

bool DeviceSupportsVolumeTextures()
{
    return GetGraphicsCaps().supports3DTextures;
}
} // namespace

float LightAttenuationCurve(float d)
{
    // The fade's ends as the engine has always had them in single precision.
    const float kFadeStart = 0.64000005f;
    const float kFadeSpan = -0.35999995f;
    const float attenuation = 1.0f / (1.0f + 25.0f * d);
    if (d < kFadeStart)
        return attenuation;
    if (d > 1.0f)
        return 0.0f;
    return attenuation * (1.0f + (d - kFadeStart) / kFadeSpan);
}

Texture2D* CreateGeneratedTexture2D(int width, int height, int format, GeneratedTexelFill* fill, bool mipChain)
{
    return CreateGenerated<uint8_t>(width, height, format, fill, mipChain, GetBytesFromTextureFormat(format));
}

Texture2D* CreateGeneratedTexture2D16(int width, int height, int format, GeneratedTexelFill16* fill, bool mipChain)
{
    const int step = GetBytesFromTextureFormat(format) & ~1;
    if (step < 2)
    {
        ErrorStringFormat("A texture of 16-bit texels cannot have format %d (%d bytes a texel)", format,
                          GetBytesFromTextureFormat(format));
        return nullptr;
    }
    return CreateGenerated<uint16_t>(width, height, format, fill, mipChain, step);
}

Texture2D* CreateLightAttenuationTexture()
{
    // Alpha8 texels take the 8-bit fill: the 16-bit form would step by no bytes at all.
    Texture2D* attenuation = GetGraphicsCaps().textureFormatSupported[kTexFormatAlpha16]
                                 ? CreateGeneratedTexture2D16(1024, 1, kTexFormatAlpha16, &FillAttenuation16, false)
                                 : CreateGeneratedTexture2D(1024, 1, kTexFormatAlpha8, &FillAttenuation8, false);
    if (attenuation != nullptr)
        attenuation->SetWrapMode(kWrapClamp);
    return attenuation;
}

namespace DefaultTextures
{
void Create()
{
    if (s_Table.created || !IsGfxDevice())
        return;
    s_Table.created = true;

    BuiltinTextureTable& t = s_Table;
    t.bump = InstanceIDOf(CreateGeneratedTexture2D(4, 4, kTexFormatRGBA32, &FillBump, false));
    t.white = InstanceIDOf(CreateGeneratedTexture2D(4, 4, kTexFormatRGBA32, &FillWhite, false));
    t.black = InstanceIDOf(CreateGeneratedTexture2D(4, 4, kTexFormatRGBA32, &FillBlack, false));
    t.randomRotation = InstanceIDOf(CreateGeneratedTexture2D(16, 16, kTexFormatRGBA32, &FillRandomRotation, false));
    t.red = InstanceIDOf(CreateGeneratedTexture2D(4, 4, kTexFormatRGBA32, &FillRed, true));
    t.grey = InstanceIDOf(CreateGeneratedTexture2D(4, 4, kTexFormatRGBA32, &FillGrey, false));
    if (Texture2D* ramp = CreateGeneratedTexture2D(256, 2, kTexFormatRGBA32, &FillGreyRamp, false))
    {
        ramp->SetWrapMode(kWrapClamp);
        t.greyRamp = ramp->GetInstanceID();
    }
    if (Texture2D* halo = CreateGeneratedTexture2D(64, 64, kTexFormatAlpha8, &FillHalo, false))
    {
        halo->SetWrapMode(kWrapClamp);
        t.halo = halo->GetInstanceID();
    }
    t.attenuation = InstanceIDOf(CreateLightAttenuationTexture());
    if (Texture2D* default2D = CreateGeneratedTexture2D(16, 16, kTexFormatRGBA32, &FillDefault, false))
        t.byDimension[ShaderLang::kTexDim2D] = default2D->GetTextureID();

    if (DeviceSupportsVolumeTextures())
    {
        t.defaultVolume = CreateDefaultDeviceTexture(kTexDimension3D);
        t.byDimension[ShaderLang::kTexDim3D] = t.defaultVolume->GetTextureID();
    }
    t.defaultCube = CreateDefaultDeviceTexture(kTexDimensionCube);
    t.byDimension[ShaderLang::kTexDimCube] = t.defaultCube->GetTextureID();
    if (DeviceSupportsVolumeTextures())
        t.ditherMask = CreateDitherMask();
    t.byDimension[ShaderLang::kTexDimAny] = t.byDimension[ShaderLang::kTexDim2D];
    RegisterWithDevice();
}

void RegisterWithDevice()
{
    if (!s_Table.created)
        return;
    struct Slot
    {
        int32_t builtin;
        int32_t BuiltinTextureTable::*texture;
        int32_t texelSizeVector;
    };
    static const Slot kSlots[] = {
        {0, &BuiltinTextureTable::white, 85},      {1, &BuiltinTextureTable::black, 86},
        {2, &BuiltinTextureTable::red, 87},        {3, &BuiltinTextureTable::grey, 88},
        {4, &BuiltinTextureTable::grey, 89},       {5, &BuiltinTextureTable::greyRamp, 90},
        {6, &BuiltinTextureTable::greyRamp, 91},   {7, &BuiltinTextureTable::bump, 92},
        {8, &BuiltinTextureTable::black, 93},      {9, &BuiltinTextureTable::black, 94},
        {10, &BuiltinTextureTable::black, 95},     {11, &BuiltinTextureTable::black, 96},
        {13, &BuiltinTextureTable::randomRotation, 100},
    };
    for (const Slot& slot : kSlots)
        if (ShaderLang::TexEnv* env = ShaderLang::GetBuiltinTexEnv((uint32_t)slot.builtin))
            env->AssignTexture(ResolveTexture2D(s_Table.*slot.texture), nullptr, slot.texelSizeVector);
    if (ShaderLang::TexEnv* dither = ShaderLang::GetBuiltinTexEnv(12))
        dither->AssignTexture(s_Table.ditherMask, nullptr, 99);
}

TextureID ForDimension(int32_t dimension)
{
    if (dimension < 0 || dimension >= ShaderLang::kTexDimCount)
        return 0;
    return s_Table.byDimension[dimension];
}

Texture2D* White()
{
    return ResolveTexture2D(s_Table.white);
}

Texture2D* Black()
{
    return ResolveTexture2D(s_Table.black);
}

TextureID BlackTextureID()
{
    const Texture2D* black = Black();
    return black != nullptr ? black->GetTextureID() : 0;
}

Texture2D* Attenuation()
{
    return ResolveTexture2D(s_Table.attenuation);
}

Texture2D* HaloFalloff()
{
    return ResolveTexture2D(s_Table.halo);
}

ShaderLang::TexEnvTexture* DitherMask()
{
    return s_Table.ditherMask;
}
} // namespace DefaultTextures

void RestoreTexturesAfterDeviceReset(uint32_t restoreFlags)
{
    if (restoreFlags & kGfxRestoreTextures)
    {
        Texture::ReloadAll(true, true, false);
        for (GeneratedDeviceTexture* texture : {s_Table.defaultVolume, s_Table.defaultCube, s_Table.ditherMask})
            if (texture != nullptr)
                texture->Upload();
    }
    DefaultTextures::RegisterWithDevice();
}

void InstallBuiltinTextureHooks()
{
    ShaderLang::SetDefaultTextureForDimensionHook(&DefaultTextures::ForDimension);
    // Right after the graphics device is made (the engine's graphics start-up).
    GetGlobalCallbacks().afterEngineInit.Unregister(&DefaultTextures::Create);
    GetGlobalCallbacks().afterEngineInit.Register(&DefaultTextures::Create);
    AddGfxDeviceRestoreCallback(&RestoreTexturesAfterDeviceReset);
}
