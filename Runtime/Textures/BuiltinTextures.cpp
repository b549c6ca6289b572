/*
 * Generates the engine's small utility textures on the CPU, keeps them in one static table and
 * binds them to the shaders' built-in texture slots. Installing the hooks makes Create run after
 * engine start-up; it builds each texture through a fill function called once per texel, then
 * calls RegisterWithDevice. Before the device is torn down, render textures are released and
 * device-only pixels read back, and then the textures are unloaded. After a restore they are
 * uploaded if needed and bound again, not generated a second time.
 */
#include "Runtime/Textures/BuiltinTextures.h"

#include <cmath>

#include "Runtime/Foundation/GlobalCallbacks.h"
#include "Runtime/Foundation/LogAssert.h"
#include "Runtime/Gfx/GfxDevice.h"
#include "Runtime/Gfx/GfxDeviceSetup.h"
#include "Runtime/Gfx/GfxTextureTypes.h"
#include "Runtime/Gfx/GraphicsCaps.h"
#include "Runtime/Gfx/TextureFormat.h"
#include "Runtime/Math/Vector3f.h"
#include "Runtime/Math/Xorshift128.h"
#include "Runtime/Objects/GameObjectUtilityDestroy.h"
#include "Runtime/Shaders/ShaderLang/ShaderLangGlobals.h"
#include "Runtime/Shaders/ShaderLang/TexEnv.h"
#include "Runtime/Textures/Cubemap.h"
#include "Runtime/Textures/RenderTexture.h"
#include "Runtime/Textures/Texture.h"
#include "Runtime/Textures/Texture2D.h"
#include "Runtime/Textures/Texture3D.h"

namespace
{
// The process-wide record: instance IDs of the kept textures and the default texture by dimension.
struct BuiltinTextureTable
{
    // IDs, not pointers: a texture destroyed elsewhere then resolves to null instead of dangling.
    // 0 means the texture was not made.
    int32_t white = 0, black = 0, attenuation = 0, halo = 0, red = 0, grey = 0, greyRamp = 0, bump = 0,
            randomRotation = 0;
    int32_t ditherMask = 0;
    // Unlike the fields above, these are the textures' TextureIDs, ready to hand to the shader
    // code; 0 means there is no default for that dimension.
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
// Its state runs on from texel to texel, so the texture also depends on the row-by-row order of
// the fill and on nothing else drawing from this generator first.
Xorshift128 s_RotationGenerator = MakeRotationGenerator();

Texture2D* ResolveTexture2D(int32_t instanceID)
{
    // The dynamic_cast also gives null when the ID belongs to an object of another type.
    return instanceID != 0 ? dynamic_cast<Texture2D*>(Object::IDToPointer(instanceID)) : nullptr;
}

int32_t InstanceIDOf(const Texture2D* texture)
{
    return texture != nullptr ? texture->GetInstanceID() : 0;
}

uint8_t ToByte(float v)
{
    // Clamped first, so the rounded result fits a byte: 0.5 gives 128, and 1.2 gives 255.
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
    // Alpha is 0 as well, so sampling this texture gives zero in all four channels; red below has
    // zero alpha too.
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
    // A normal pointing straight out: 127 unpacks as 127 / 255 x 2 - 1, about -0.004, and 255 as
    // 1. Alpha repeats red, so a shader that takes x from alpha and y from green reads the same
    // normal.
    FillRGBA(texel, 127, 127, 255, 127);
}
void FillDefault(Texture2D&, uint8_t* texel, int, int, int, int)
{
    // The cube map and volume defaults use this same 128, one step above the 127 of the grey
    // texture.
    FillRGBA(texel, 128, 128, 128, 128);
}
void FillGreyRamp(Texture2D&, uint8_t* texel, int x, int, int, int)
{
    // Column x holds the value x, which needs a width of at most 256 to fit the byte.
    FillRGBA(texel, (uint8_t)x, (uint8_t)x, (uint8_t)x, (uint8_t)x);
}

void FillRandomRotation(Texture2D&, uint8_t* texel, int, int, int, int)
{
    const uint32_t w = s_RotationGenerator.Draw();
    // The low 23 bits are scaled by about 2^-23 to a fraction between 0 and 1, then by two pi to
    // an angle in radians.
    const float angle = (float)(w & 0x7FFFFFu) * 1.1920930e-7f * 6.2831855f;
    const float c = std::cos(angle);
    const float s = std::sin(angle);
    // The four channels are the rotation matrix (cos, -sin, sin, cos), moved from -1..1 to 0..1 so
    // that bytes can hold it; a shader undoes this with x 2 - 1. Angle 0 gives (255, 128, 128,
    // 255).
    FillRGBA(texel, ToByte(0.5f * c + 0.5f), ToByte(0.5f - 0.5f * s), ToByte(0.5f * s + 0.5f), ToByte(0.5f * c + 0.5f));
}

void FillHalo(Texture2D&, uint8_t* texel, int x, int y, int width, int height)
{
    const int halfWidth = width / 2;
    const int halfHeight = height / 2;
    const float dx = (float)(x - halfWidth) / (float)halfWidth;
    const float dy = (float)(y - halfHeight) / (float)halfHeight;
    // The squared distance from the centre, not the distance, so the falloff is flat in the middle
    // and steeper outside. In a 64 x 64 texture, texel (32, 32) gives 255, (48, 32) has r = 0.25
    // and gives 191, and (0, 32) gives 0. The corners lie beyond 1 and are clamped to 0.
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
template<class T>
T* NewGeneratedTexture()
{
    T* texture = static_cast<T*>(Object::AllocateAndAssignInstanceID(T::Factory(kMemBaseObject, kCreateObjectDefault)));
    texture->Reset();
    texture->PostLoad(kPostLoadCreated);
    texture->SetHideFlags(kHideAndDontSave);
    return texture;
}

// Shared by the 8-bit and 16-bit forms: Texel is only the pointer type the fill receives, while
// step is the distance in bytes from one texel to the next. The fill must write a whole texel and
// no more. Returns null if the image cannot be created.
template<class Texel, class Fill>
Texture2D* CreateGenerated(int width, int height, int format, Fill* fill, bool mipChain, int step)
{
    Texture2D* texture = NewGeneratedTexture<Texture2D>();
    if (!texture->CreateImage(width, height, format, mipChain ? Texture2D::kMipmapMask : 0, 1))
    {
        ErrorStringFormat("Could not create the generated %d x %d texture of format %d", width, height, format);
        // The object already has an instance ID and hide flags, so it must be destroyed here or it
        // would stay behind with nobody holding it.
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
    // The loop wrote level 0 only; the smaller levels are left to ApplyWithMipmaps.
    if (mipChain)
        texture->ApplyWithMipmaps();
    else
        texture->ApplyWithoutMipmaps();
    return texture;
}

void FillDefaultCubemap(Cubemap&, uint8_t* texel, const Vector3f&)
{
    FillRGBA(texel, 128, 128, 128, 128);
}

void FillDefaultVolume(Texture3D&, uint8_t* texel, int, int, int, int, int, int)
{
    FillRGBA(texel, 128, 128, 128, 128);
}

Texture3D* CreateDefaultVolume()
{
    Texture3D* texture = NewGeneratedTexture<Texture3D>();
    if (!texture->InitVolume(1, 1, 1, kTexFormatRGBA32, false))
    {
        DestroyObjectHighLevel(texture, true);
        return nullptr;
    }
    FillVolume(*texture, &FillDefaultVolume);
    texture->Apply(false);
    return texture;
}

// 16 slices of 4 x 4: slice s has s opaque texels up to 7, slice 15 - s the complement.
Texture3D* CreateDitherMask()
{
    // Thresholds: each of 0 to 7 appears once, so every step of s adds one opaque texel and keeps
    // the earlier ones. The eight 9s are never below s and become opaque only in the mirrored
    // slices.
    static const uint8_t kPattern[16] = {0, 9, 3, 9, 9, 4, 9, 7, 2, 9, 1, 9, 9, 6, 9, 5};
    Texture3D* texture = NewGeneratedTexture<Texture3D>();
    if (!texture->InitVolume(4, 4, 16, kTexFormatAlpha8, false))
    {
        DestroyObjectHighLevel(texture, true);
        return nullptr;
    }
    GLTextureSettings& settings = texture->GetSettings();
    settings.m_FilterMode = 0;
    settings.m_Aniso = 0;
    texture->ApplySamplerSettings();
    uint8_t* texels = texture->GetVolumeData();
    for (int s = 0; s < 8; ++s)
        for (int j = 0; j < 16; ++j)
        {
            const uint8_t opaque = kPattern[j] < s ? 255 : 0;
            texels[s * 16 + j] = opaque;
            // For s = 3, thresholds 0, 1 and 2 are opaque in slice 3, and the other 13 texels are
            // opaque in slice 12. Coverage thus runs 0 to 7 and then 9 to 16; no slice has exactly
            // 8.
            texels[(15 - s) * 16 + j] = (uint8_t)(255 - opaque);
        }
    texture->Apply(false);
    return texture;
}

bool DeviceSupportsVolumeTextures()
{
    return GetGraphicsCaps().supports3DTextures;
}
} // namespace

// Brightness over a normalised, non-negative distance d: 1 / (1 + 25d), multiplied from 0.64 on by
// a linear fade that reaches zero at 1. So d = 0 gives 1, d = 0.2 gives 1/6, and d = 0.82 gives
// 1/21.5 x 0.5, about 0.023.
float LightAttenuationCurve(float d)
{
    // The fade's ends as the engine has always had them in single precision.
    const float kFadeStart = 0.64000005f;
    // Negative, being the fade's start minus its end, so the factor below falls from 1 to 0 as d
    // rises.
    const float kFadeSpan = -0.35999995f;
    const float attenuation = 1.0f / (1.0f + 25.0f * d);
    if (d < kFadeStart)
        return attenuation;
    // Past the end the fade factor would turn negative.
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
    // Rounded down to an even number so that the uint16_t pointers stay aligned. A one-byte format
    // gives 0, which would put every texel at the same address, so it is refused below.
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
    // The first texel is full brightness and the last nearly dark (7 of 65535 in the 16-bit form).
    // Repeating would blend the two at the far end and light up the edge of the range.
    if (attenuation != nullptr)
        attenuation->SetWrapMode(kWrapClamp);
    return attenuation;
}

// Calls the fill once per texel of each face with the direction that texel looks in. Returns null,
// with the half-made object destroyed, if the image cannot be created.
Cubemap* CreateGeneratedCubemap(int size, int format, GeneratedCubemapFill* fill)
{
    Cubemap* cubemap = NewGeneratedTexture<Cubemap>();
    if (!cubemap->CreateCubeImage(size, size, format, 0))
    {
        ErrorStringFormat("Could not create the generated %d x %d cube map of format %d", size, size, format);
        DestroyObjectHighLevel(cubemap, true);
        return nullptr;
    }
    // Face f's texel (x, y) looks along the face's axis; a and b run across the face as the cube
    // map faces are laid out (+X, -X, +Y, -Y, +Z, -Z).
    const int bpp = GetBytesFromTextureFormat(format);
    for (int face = 0; face < Cubemap::kFaceCount; ++face)
    {
        uint8_t* image = cubemap->GetRawImageData(face);
        for (int y = 0; y < size; ++y)
            for (int x = 0; x < size; ++x)
            {
                // Measured at the texel's lower edge, not its centre: size 4 gives -1, -0.5, 0 and
                // 0.5, and size 1 gives just -1.
                const float a = 2.0f * (float)x / (float)size - 1.0f;
                const float b = 2.0f * (float)y / (float)size - 1.0f;
                Vector3f direction(0.0f, 0.0f, 0.0f);
                // The component along the face's axis stays at 1 or -1 and the vector is not
                // normalised, so its length varies from 1 to about 1.73; a fill that needs a unit
                // vector must normalise it.
                switch (face)
                {
                    case 0: direction = Vector3f(1.0f, -b, -a); break;
                    case 1: direction = Vector3f(-1.0f, -b, a); break;
                    case 2: direction = Vector3f(a, 1.0f, b); break;
                    case 3: direction = Vector3f(a, -1.0f, -b); break;
                    case 4: direction = Vector3f(a, -b, 1.0f); break;
                    default: direction = Vector3f(-a, -b, -1.0f); break;
                }
                fill(*cubemap, image + ((size_t)y * (size_t)size + (size_t)x) * (size_t)bpp, direction);
            }
    }
    cubemap->ApplyWithoutMipmaps();
    cubemap->SetWrapMode(kWrapClamp);
    cubemap->ApplySamplerSettings();
    return cubemap;
}

// Runs x fastest, then y, then z, matching the memory layout: in a 4 x 4 x 16 volume with one byte
// per texel, (1, 2, 3) lies at (3 x 4 + 2) x 4 + 1 = 57. Does nothing if the texture has no data.
void FillVolume(Texture3D& texture, GeneratedVolumeFill* fill)
{
    uint8_t* texels = texture.GetVolumeData();
    if (texels == nullptr)
        return;
    const int w = texture.GetImageWidth(), h = texture.GetImageHeight(), d = texture.GetDepth();
    const size_t bpp = (size_t)GetBytesFromTextureFormat(texture.GetFormat());
    for (int z = 0; z < d; ++z)
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x)
                fill(texture, texels + (((size_t)z * (size_t)h + (size_t)y) * (size_t)w + (size_t)x) * bpp, x, y, z, w,
                     h, d);
}

namespace DefaultTextures
{
void Create()
{
    // Without a device nothing is marked as done, so a later call can still create the textures.
    // Once created, they are not made again in this process.
    if (s_Table.created || !IsGfxDevice())
        return;
    // Must be set before the end of this function, since RegisterWithDevice returns at once while
    // it is false.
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
        // Clamped so that filtering at either end does not mix 255 with 0.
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

    // Without volume support the 3D default and the dither mask stay 0, and lookups for them give
    // 0 or null.
    if (DeviceSupportsVolumeTextures())
        if (Texture3D* volume = CreateDefaultVolume())
            t.byDimension[ShaderLang::kTexDim3D] = volume->GetTextureID();
    if (Cubemap* cube = CreateGeneratedCubemap(1, kTexFormatRGBA32, &FillDefaultCubemap))
        t.byDimension[ShaderLang::kTexDimCube] = cube->GetTextureID();
    if (DeviceSupportsVolumeTextures())
        if (Texture3D* dither = CreateDitherMask())
            t.ditherMask = dither->GetInstanceID();
    // Has to follow the creation of the 2D default, whose ID it copies.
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
        // A pointer to a table field, not an ID: the slot list is built once, while the IDs are
        // read afresh on each call.
        int32_t BuiltinTextureTable::*texture;
        int32_t texelSizeVector;
    };
    // Several slots share a texture, such as grey for 3 and 4 and black for 1 and 8 to 11. Slot 12
    // is absent because the dither mask is a Texture3D, which ResolveTexture2D cannot return; it
    // is assigned after the loop.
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
        dither->AssignTexture(DitherMask(), nullptr, 99);
}

TextureID ForDimension(int32_t dimension)
{
    // Shader code calls this through a hook, so an unknown dimension is answered with 0 instead of
    // reading outside the array. Before Create has run, every dimension gives 0.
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

Texture3D* DitherMask()
{
    return s_Table.ditherMask != 0 ? dynamic_cast<Texture3D*>(Object::IDToPointer(s_Table.ditherMask)) : nullptr;
}
} // namespace DefaultTextures

void RestoreTexturesAfterDeviceReset(uint32_t restoreFlags)
{
    // The generated textures upload themselves again with every other texture.
    if (restoreFlags & kGfxRestoreTextures)
        Texture::ReloadAll(true, true, false);
    // Runs whatever the flags say, and after the reload, so the slots are assigned once the
    // textures have been uploaded.
    DefaultTextures::RegisterWithDevice();
}

void ReleaseTexturesBeforeDeviceTearDown()
{
    // Render surfaces are the device's: none may outlive it. The other textures give theirs back
    // too and upload again once the new device exists.
    RenderTexture::ReleaseAll();
    // Pixels that exist only on the device are read back first, or they would go with it.
    dynamic_array<Object*> textures(kMemTempAlloc);
    Object::FindObjectsOfType(ClassID_Texture2D, &textures, false);
    for (Object* object : textures)
    {
        Texture2D* texture = static_cast<Texture2D*>(object);
        // This has to finish before the ReloadAll below, which unloads the textures and with them
        // the only copy of these pixels.
        if (texture->IsUnreloadable())
            texture->ReadPixelsBackFromDevice();
    }
    // Unloads without uploading, as the device is about to go; the upload follows in
    // RestoreTexturesAfterDeviceReset.
    Texture::ReloadAll(true, false, true);
}

void InstallBuiltinTextureHooks()
{
    ShaderLang::SetDefaultTextureForDimensionHook(&DefaultTextures::ForDimension);
    // Right after the graphics device is made (the engine's graphics start-up).
    GetGlobalCallbacks().afterEngineInit.Unregister(&DefaultTextures::Create);
    // The Unregister just before keeps Create registered only once if the hooks are installed
    // again.
    GetGlobalCallbacks().afterEngineInit.Register(&DefaultTextures::Create);
    AddGfxDeviceTearDownCallback(&ReleaseTexturesBeforeDeviceTearDown);
    AddGfxDeviceRestoreCallback(&RestoreTexturesAfterDeviceReset);
    GfxDeviceReloadHooks& reload = GetGfxDeviceReloadHooks();
    reload.reloadAllTextures = [](bool unload, bool upload) { Texture::ReloadAll(unload, upload, false); };
    reload.releaseAllRenderTextures = &RenderTexture::ReleaseAll;
}
