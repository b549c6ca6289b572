#include "Runtime/Textures/TexturesModule.h"

#include "Runtime/Gfx/GfxTextureTypes.h"
#include "Runtime/Objects/CoreClassRoster.h"
#include "Runtime/Objects/ModuleClassRegistration.h"
#include "Runtime/Player/QualitySettings.h"
#include "Runtime/Textures/BuiltinTextures.h"
#include "Runtime/Textures/Cubemap.h"
#include "Runtime/Textures/ImageCoding.h"
#include "Runtime/Textures/LightmapSettings.h"
#include "Runtime/Textures/RenderTexture.h"
#include "Runtime/Textures/Screenshot.h"
#include "Runtime/Textures/Sprite.h"
#include "Runtime/Textures/TemporaryRenderTexturePool.h"
#include "Runtime/Textures/MaterialPropertyBlockBindings.h"
#include "Runtime/Textures/Texture.h"
#include "Runtime/Textures/Texture2D.h"
#include "Runtime/Textures/Texture3D.h"
#include "Runtime/Textures/TextureBlockCodec.h"

void RegisterLightmapSettingsBindings();
void RegisterScreenBindings();
void RegisterTextureBindings();

void RegisterModule_Textures()
{
    SetCoreClassCallbacks(ClassID_Texture, &Texture::RegisterClass, nullptr, nullptr, nullptr);
    SetCoreClassCallbacks(ClassID_Texture2D, &Texture2D::RegisterClass, nullptr, nullptr, nullptr);
    SetCoreClassCallbacks(ClassID_Cubemap, &Cubemap::RegisterClass, nullptr, nullptr, nullptr);
    SetCoreClassCallbacks(ClassID_Texture3D, &Texture3D::RegisterClass, nullptr, nullptr, nullptr);
    SetCoreClassCallbacks(ClassID_RenderTexture, &RenderTexture::RegisterClass, nullptr, nullptr, nullptr);
    SetCoreClassCallbacks(ClassID_Sprite, &Sprite::RegisterClass, nullptr, nullptr, nullptr);
    SetCoreClassCallbacks(ClassID_LightmapSettings, &LightmapSettings::RegisterClass, nullptr, nullptr, nullptr);
    SetCoreClassCallbacks(ClassID_LightProbeGroup, &LightProbeGroup::RegisterClass, nullptr, nullptr, nullptr);
    // The quality level's texture settings land here.
    SetQualitySettingsTextureHooks([](int32_t limit) { Texture::SetAnisoLimit(limit); },
                                   [](int32_t limit, bool reload) { Texture::SetMasterTextureLimit(limit, reload); });
    InstallScreenshotSteps();
    InstallTemporaryRenderTexturePoolHooks();
    InstallGrabPassPoolHooks();
    InstallImageDecodingHooks();
    InstallTextureDeviceHooks();
    InstallBuiltinTextureHooks();
    // The script calls are added once, however often the module is registered.
    static bool s_CallsAdded = false;
    if (!s_CallsAdded)
    {
        AddModuleICallRegistration(&RegisterTextureBindings);
        AddModuleICallRegistration(&RegisterLightmapSettingsBindings);
        AddModuleICallRegistration(&RegisterScreenBindings);
        AddModuleICallRegistration(&RegisterMaterialPropertyBlockBindings);
    }
    s_CallsAdded = true;
}

void InstallTextureDeviceHooks()
{
    // The device decodes block-compressed levels its driver cannot take with this layer's decoder.
    SetTextureLevelDecompressor(&DecodeBlockImage);
}
