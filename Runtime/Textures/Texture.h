#pragma once
// The base of every texture kind: the device texture's ID, the sampler settings and how they reach
// the device, the process-wide anisotropy and master-texture-limit policies, and (through
// TexEnvTexture) the UV scale, texel size and the texture slots that show the texture.
#include <cstddef>
#include <cstdint>

#include "Runtime/Gfx/GfxDeviceTypes.h"
#include "Runtime/Objects/NamedObject.h"
#include "Runtime/Shaders/ShaderLang/TexEnvTexture.h"

class ImageView;

// A texture's sampler settings, serialized by the texture kinds as "m_TextureSettings".
struct GLTextureSettings
{
    int32_t m_FilterMode; // 0 point, 1 bilinear, 2 trilinear
    int32_t m_Aniso; // 0 and 1: none
    float m_MipBias; // reaches shaders through the texture slots, never the device
    int32_t m_WrapMode; // 0 repeat, 1 clamp

    GLTextureSettings() { Reset(); }
    void Reset();
    // Filter and wrap modes back into their ranges after loading; aniso and bias are kept.
    void CheckConsistency();
    // SetTextureParams with the anisotropy level the effective limits allow.
    void Apply(TextureID texture, int32_t dimension, bool mipmapped, int32_t colorSpace) const;
    // The level Apply sends: 1 for point filtering or no anisotropy, else m_Aniso within the limits.
    int32_t GetEffectiveAnisoLevel() const;

    static const char* GetTypeString() { return "GLTextureSettings"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(m_FilterMode, "m_FilterMode");
        transfer.Transfer(m_Aniso, "m_Aniso");
        transfer.Transfer(m_MipBias, "m_MipBias");
        transfer.Transfer(m_WrapMode, "m_WrapMode");
    }
};

// The clamping value of GLTextureSettings::m_WrapMode.
constexpr int kWrapClamp = 1;

// Type-tree meta flags of the texture kinds' stored fields.
constexpr uint32_t kHideInEditorMetaFlag = 0x1;
constexpr uint32_t kNotEditableMetaFlag = 0x10;

class Texture : public NamedObject, public ShaderLang::TexEnvTexture
{
    KAVRA_DECLARE_OBJECT_CLASS(Texture, NamedObject)

public:
    // Anisotropic filtering modes of the quality settings.
    enum AnisoMode
    {
        kAnisoDisable = 0,
        kAnisoPerTexture = 1,
        kAnisoForceEnable = 2,
    };

    // Takes a TextureID from the device; nothing reaches the device before the first upload.
    Texture(MemoryLabel label, ObjectCreationMode mode);
    ~Texture() override;

    // The release step before destruction: ReleaseTextureID (subclasses free their device textures first).
    bool UnloadRuntimeData() override { return ReleaseTextureID(); }
    void CheckConsistency() override { m_TextureSettings.CheckConsistency(); }
    void Reset() override;

    // Registry entries of the ID erased, ID given back and 0, every slot showing the texture
    // detached. Harmless twice.
    bool ReleaseTextureID();

    // 2 two-dimensional, 3 volume, 4 cube map.
    int GetTextureDimension() const override = 0;
    // One stored image scaled into the view; false when the texture keeps no pixels.
    virtual bool ExtractImageInto(ImageView& view, int imageIndex) const = 0;
    // The ID of the padded device texture where one exists, else m_TextureID.
    virtual TextureID GetPaddedTextureID() const { return m_TextureID; }
    virtual int GetImageWidth() const = 0;
    virtual int GetImageHeight() const = 0;
    int GetGLWidth() const override { return GetImageWidth(); }
    int GetGLHeight() const override { return GetImageHeight(); }
    virtual bool IsMipmapped() const = 0;
    virtual int GetGLMipCount() const = 0;
    // Pushes the sampler settings to the device, then the mip bias to the slots.
    virtual void ApplySamplerSettings();
    // force: also textures that would otherwise keep their device texture.
    virtual void ReleaseDeviceTexture(bool force) = 0;
    virtual void ReuploadDeviceTexture() = 0;

    float GetTexEnvMipBias() const override { return m_TextureSettings.m_MipBias; }

    // Setters store and apply only on a change (a NaN bias always counts as one).
    void SetFilterMode(int mode);
    void SetWrapMode(int mode);
    void SetAnisoLevel(int level);
    void SetMipMapBias(float bias);
    void SetLightmapFormat(int format);
    void SetColorSpace(int colorSpace);
    // Before the first upload: no device call.
    void SetColorSpaceNoApply(int colorSpace) { m_ColorSpace = colorSpace; }

    const GLTextureSettings& GetSettings() const { return m_TextureSettings; }
    GLTextureSettings& GetSettings() { return m_TextureSettings; }
    int GetFilterMode() const { return m_TextureSettings.m_FilterMode; }
    int GetWrapMode() const { return m_TextureSettings.m_WrapMode; }
    int GetAnisoLevel() const { return m_TextureSettings.m_Aniso; }
    float GetMipMapBias() const { return m_TextureSettings.m_MipBias; }
    int GetLightmapFormat() const { return m_LightmapFormat; }
    int GetColorSpace() const { return m_ColorSpace; }
    // The colour-space flag uploads and SetTextureParams take: m_ColorSpace when the player renders
    // in linear space, else 0.
    int GetActiveSRGBFlag() const;

    // What the device reports for m_TextureID.
    intptr_t GetNativeTexturePtr() const;
    intptr_t GetNativeTextureID() const;

    // The anisotropic filtering mode (kAnisoDisable, kAnisoPerTexture, kAnisoForceEnable).
    static int GetAnisoLimit();
    static void SetAnisoLimit(int mode) { ApplyAnisoLimit(mode, false); }
    // Nothing when the mode is unchanged and force is false; else the effective limits follow the
    // mode and every live texture applies its sampler settings again.
    static void ApplyAnisoLimit(int mode, bool force);
    // The script call: -1 means 9 for min and 16 for max; re-applies the mode when either changed.
    static void SetGlobalAnisotropicFilteringLimits(int minLevel, int maxLevel);
    static void GetUserAnisoLimits(int& minLevel, int& maxLevel);

    // Top mip levels that uploads skip. A negative limit is stored as 0. With reloadAll, every live
    // texture is released and uploaded again (ascending instance ID), then the procedural ones.
    static int GetMasterTextureLimit();
    static void SetMasterTextureLimit(int limit, bool reloadAll);
    // Device loss: every live texture released (when unload) and uploaded again (when reload).
    static void ReloadAll(bool unload, bool reload, bool forceRelease);

protected:
    GLTextureSettings m_TextureSettings;
    int32_t m_LightmapFormat = 0; // 2: RGBM-encoded texels
    int32_t m_ColorSpace = 0; // 0 linear, 1 sRGB
};

// The limits GLTextureSettings::Apply clamps to. Out-of-range values are reported and kept.
void SetEffectiveAnisoLimits(int minLevel, int maxLevel);
void GetEffectiveAnisoLimits(int& minLevel, int& maxLevel);

// Whether a texture of non-power-of-two size may go to the device as it is.
bool IsNPOTTextureAllowed(bool mipmapped);

// The procedural textures (a higher layer) reload with the others; that layer installs the call.
typedef void ProceduralTextureReloadFunction(bool unload, bool reload);
void SetProceduralTextureReloadHook(ProceduralTextureReloadFunction* reload);

// TextureID -> the texture that uploaded it, filled by the uploads of every texture kind.
class TextureIDRegistry
{
public:
    // Keeps an existing entry; whether the entry is new.
    static bool Insert(TextureID texture, Texture* owner);
    static void Erase(TextureID texture);
    // Null when no texture uploaded under the ID.
    static Texture* Find(TextureID texture);
    static size_t GetCount();
};
