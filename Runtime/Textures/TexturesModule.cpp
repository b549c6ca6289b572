/*
 * Connects the texture layer to the rest of the runtime by handing function pointers to the
 * engine's registries. RegisterModule_Textures sets the device-info hook, the class callbacks, the
 * quality-settings hooks and the installers' hooks on every call, but adds the script-call
 * registrations only on the first. Data then flows back through those pointers, as when
 * ScriptDeviceInfoFromGraphicsCaps copies the device's capabilities into a static record.
 */
#include "Runtime/Textures/TexturesModule.h"

#include "Runtime/Gfx/GfxDevice.h"
#include "Runtime/Gfx/GfxTextureTypes.h"
#include "Runtime/Gfx/GraphicsCaps.h"
#include "Runtime/Objects/CoreClassRoster.h"
#include "Runtime/Objects/ModuleClassRegistration.h"
#include "Runtime/Player/GraphicsPixelFillrate.h"
#include "Runtime/Player/PlayerScriptContentServices.h"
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

namespace
{
// SystemInfo's answers: the probed capabilities of the device, with this layer's render-texture
// switch; nothing before a device exists.
const ScriptDeviceInfo* ScriptDeviceInfoFromGraphicsCaps()
{
    if (!IsGfxDevice())
        return nullptr;
    // One record is shared by all callers: the returned pointer stays valid, but every call
    // refills what it points to. Callers that need a stable snapshot have to copy it.
    static ScriptDeviceInfo s_Info;
    const GraphicsCaps& caps = GetGraphicsCaps();
    s_Info.rendererName = caps.graphicsDeviceName;
    s_Info.vendorName = caps.graphicsDeviceVendor;
    s_Info.versionString = caps.graphicsDeviceVersion;
    s_Info.vendorID = caps.graphicsDeviceVendorID;
    s_Info.deviceID = caps.graphicsDeviceID;
    s_Info.shaderLevel = caps.graphicsShaderLevel;
    s_Info.videoMemoryMB = caps.graphicsMemorySize;
    s_Info.maxTextureSize = caps.maxTextureSize;
    s_Info.maxRenderTargets = caps.supportedRenderTargetCount;
    // assign replaces the former contents, so repeated calls do not make the list grow. The end
    // pointer relies on the caps array having at least kGraphicsCapsRenderTextureFormatCount
    // entries.
    s_Info.renderTextureFormats.assign(caps.renderTextureFormatSupported,
                                       caps.renderTextureFormatSupported + kGraphicsCapsRenderTextureFormatCount);
    s_Info.has3DTextures = caps.supports3DTextures;
    s_Info.npotTextures = caps.npotSupport;
    s_Info.npotRenderTextures = caps.npotRenderTextureSupport;
    s_Info.hasComputeShaders = caps.supportsComputeShaders;
    s_Info.hasInstancing = caps.supportsInstancing;
    s_Info.hasRenderToTexture = caps.supportsRenderTextures;
    s_Info.hasRenderToCubemap = caps.supportsRenderToCubemap;
    s_Info.hasStencil = caps.supportsStencil;
    // This value comes from the RenderTexture switch, not from the caps, so it can differ from
    // hasRenderToTexture above.
    s_Info.renderTexturesEnabled = RenderTexture::IsEnabled();
    // The fill rate is looked up from the vendor and device numbers rather than read from the
    // caps.
    s_Info.pixelFillrate = GetGraphicsPixelFillrate(caps.graphicsDeviceVendorID, caps.graphicsDeviceID);
    return &s_Info;
}
} // namespace

void RegisterModule_Textures()
{
    // The function itself is handed over, not its result, so registration can run before a device
    // exists; the capabilities are read when the hook is called.
    SetScriptDeviceInfoHook(&ScriptDeviceInfoFromGraphicsCaps);
    // Each class supplies just its RegisterClass function; the other three callback slots are
    // passed as null.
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
    // The flag is a function static and lasts for the life of the process. Without it, a second
    // registration would pass the same four functions to AddModuleICallRegistration again.
    if (!s_CallsAdded)
    {
        AddModuleICallRegistration(&RegisterTextureBindings);
        AddModuleICallRegistration(&RegisterLightmapSettingsBindings);
        AddModuleICallRegistration(&RegisterScreenBindings);
        AddModuleICallRegistration(&RegisterMaterialPropertyBlockBindings);
    }
    s_CallsAdded = true;
}

// Called from RegisterModule_Textures. DecodeBlockImage's parameter list has to keep matching the
// hook's function type, and its false result for formats it cannot decode is part of what the
// hook's caller receives.
void InstallTextureDeviceHooks()
{
    // The device decodes block-compressed levels its driver cannot take with this layer's decoder.
    SetTextureLevelDecompressor(&DecodeBlockImage);
}
