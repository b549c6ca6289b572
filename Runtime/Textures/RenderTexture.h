#pragma once
// A texture the graphics device renders into. Its colour, resolve and depth surfaces are made
// from its settings on first use and the settings are frozen while they exist; it is what cameras,
// image filters, grab passes and scripts make current as the render target.
#include <cstdint>

#include "Runtime/Gfx/GfxDeviceTypes.h"
#include "Runtime/Gfx/GfxTextureTypes.h"
#include "Runtime/Textures/Texture.h"

// RenderTextureFormat: codes 0 to 20; 7 and 9 ask for the device's default and default HDR formats.
enum
{
    kRTFormatARGB32 = 0,
    kRTFormatDepth = 1,
    kRTFormatARGBHalf = 2,
    kRTFormatShadowMap = 3,
    kRTFormatDefault = 7,
    kRTFormatDefaultHDR = 9,
    kRTFormatCount = 21,
};
// Depth formats: 0 none, 1 16-bit, 2 24-bit with stencil.
enum { kRTDepthFormatCount = 3 };

class RenderTexture : public Texture
{
    KAVRA_DECLARE_OBJECT_CLASS(RenderTexture, Texture)
    KAVRA_DECLARE_SERIALIZE(RenderTexture)

public:
    // SetActiveSurfaces flags.
    enum
    {
        kKeepViewport = 0x1,
        kResolvePrevious = 0x2,
    };

    RenderTexture(MemoryLabel label, ObjectCreationMode mode);
    ~RenderTexture() override;

    // Clamps the settings, links the texture into the list of all render textures; makes no surface.
    void PostLoad(int32_t mode) override;
    bool UnloadRuntimeData() override;
    // The true size (64-bit); the object-level query saturates at 2 GB.
    int64_t GetMemorySizeBytes() const;
    int32_t GetRuntimeMemorySize() const override;
    static constexpr int64_t kMaxRenderTextureBytes = 2147483647;

    int GetTextureDimension() const override { return m_Dimension; }
    bool ExtractImageInto(ImageView&, int) const override { return false; }
    int GetImageWidth() const override { return m_Width; }
    int GetImageHeight() const override { return m_Height; }
    int GetGLWidth() const override { return m_Width; }
    int GetGLHeight() const override { return m_Height; }
    bool IsMipmapped() const override { return m_MipMap; }
    int GetGLMipCount() const override { return 1; }
    void ApplySamplerSettings() override;
    void ReleaseDeviceTexture(bool) override {}
    void ReuploadDeviceTexture() override {}

    // Settings. Refused (logged, old value kept) while the texture is created.
    void SetWidth(int width);
    void SetHeight(int height);
    void SetColorFormat(int format);
    void SetDepthFormat(int format);
    void SetAntiAliasing(int samples);
    void SetVolumeDepth(int depth);
    void SetDimension(int dimension);
    void SetMipMap(bool mipmap);
    void SetGenerateMips(bool generate);
    void SetSRGBReadWrite(bool sRGB);
    void SetEnableRandomWrite(bool enable);
    void SetUserCreated(bool user) { m_UserCreated = user; }
    void SetDepthOption(bool option) { m_DepthOption = option; }
    void UpdateTexelSize();
    // A negative texel height marks a texture whose rows are stored upside down.
    void SetTexelHeightFlipped(bool flipped);

    int GetWidth() const { return m_Width; }
    int GetHeight() const { return m_Height; }
    int GetColorFormat() const { return m_ColorFormat; }
    int GetDepthFormat() const { return m_DepthFormat; }
    int GetAntiAliasing() const { return m_AntiAliasing; }
    int GetVolumeDepth() const { return m_VolumeDepth; }
    bool GetMipMap() const { return m_MipMap; }
    bool GetGenerateMips() const { return m_GenerateMips; }
    bool GetSRGBReadWrite() const { return m_SRGB; }
    bool GetEnableRandomWrite() const { return m_EnableRandomWrite; }
    bool GetUserCreated() const { return m_UserCreated; }
    bool GetDepthOption() const { return m_DepthOption; }
    TextureID GetSecondaryTextureID() const { return m_SecondaryTextureID; }
    bool IsDepthSampled() const { return m_DepthIsSampled; }
    // A file gave a colour or depth format code outside its table: the texture cannot be created
    // until a valid format is set.
    bool HasInvalidStoredFormat() const { return m_InvalidStoredColorFormat || m_InvalidStoredDepthFormat; }

    SurfaceHandle GetColorSurface() const { return m_ColorSurface; }
    SurfaceHandle GetResolveSurface() const { return m_ResolveSurface; }
    SurfaceHandle GetDepthSurface() const { return m_DepthSurface; }
    bool IsCreated() const { return m_ColorSurface.IsValid() || m_DepthSurface.IsValid(); }
    int64_t GetAccountedBytes() const { return m_AccountedBytes; }

    // Makes the surfaces; each failure is logged and leaves the texture not created.
    bool Create();
    // Creates when needed; null when the texture has no surface afterwards.
    RenderTexture* EnsureCreated();
    void DestroySurfaces();
    // The surfaces go (the object stays); releasing the active texture is reported and clears it.
    void Release();
    void ResolveAntiAliasedSurface();
    void DiscardContents(bool color, bool depth);
    void MarkRestoreExpected();
    // Copies (left, top, width, height) of the current target into the colour (or resolve) surface.
    void GrabPixels(int left, int top, int width, int height);

    // Shows the texture to every shader under the property (the global sheet), with a plain slot:
    // identity matrix, scale 1, offset 0.
    void SetGlobalShaderProperty(int32_t propertyID);

    // Render textures exist on the device and are switched on.
    static bool IsEnabled();
    static void SetEnabled(bool enable);
    // The active target back to the back buffer, then every render texture released.
    static void ReleaseAll();
    // texture null: the back buffer. face -1: no cube face. flags as SetActiveSurfaces.
    static bool SetActive(RenderTexture* texture, int mipLevel = 0, int face = -1, uint32_t flags = 0);
    // false when the targets were already current (the active texture untouched).
    static bool SetActiveSurfaces(int count, const SurfaceHandle* colors, SurfaceHandle depth, RenderTexture* texture,
                                  int mipLevel, int face, uint32_t flags);
    static RenderTexture* GetActive();
    static void SetSRGBWrite(RenderTexture* texture);
    static bool SupportsStencil(const RenderTexture* texture);
    // Textures in the list of all render textures (newest first), for statistics and tests.
    static int GetLiveCount();

private:
    friend class RenderTextureList;
    void LinkIntoList();
    void UnlinkFromList();
    bool IsNativeDepth() const;

    int32_t m_Width = 256;
    int32_t m_Height = 256;
    int32_t m_AntiAliasing = 1;
    int32_t m_VolumeDepth = 1;
    int32_t m_ColorFormat = kRTFormatARGB32;
    int32_t m_DepthFormat = 2;
    int32_t m_Dimension = kTexDimension2D;
    bool m_MipMap = false;
    bool m_GenerateMips = true;
    bool m_SRGB = false;
    bool m_EnableRandomWrite = false;
    bool m_UserCreated = false;
    bool m_DepthOption = false;
    bool m_DepthIsSampled = false;
    bool m_InvalidStoredColorFormat = false;
    bool m_InvalidStoredDepthFormat = false;
    TextureID m_SecondaryTextureID = 0;
    SurfaceHandle m_ColorSurface;
    SurfaceHandle m_ResolveSurface;
    SurfaceHandle m_DepthSurface;
    int64_t m_AccountedBytes = 0;
    RenderTexture* m_PrevInList = nullptr;
    RenderTexture* m_NextInList = nullptr;
    bool m_InList = false;
};

// Bytes per pixel of a RenderTextureFormat (0 for codes outside the table).
int GetRenderTextureFormatBytes(int format);
// Colour plus depth bytes of a texture with these settings, without the sample factor.
int EstimateRenderTextureMemorySize(int width, int height, int volumeDepth, int colorFormat, int depthFormat,
                                    int dimension, bool mipMap);
// Script depth bits to depth format (<= 0: 0, 1-16: 1, more: 2) and back (0, 16, 24).
int DepthBitsToFormat(int bits);
int DepthFormatToBits(int format);

// flip true: the texture counts as upright. false: upside down where the device flips its
// projection for render textures (never on OpenGL).
void ApplyRenderTextureProjectionFlip(RenderTexture* texture, bool flip);
