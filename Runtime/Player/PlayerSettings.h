#pragma once
// The player options chosen in the editor (manager slot 0): company and product names, the default
// window size and full-screen choice, the resolution dialog, the rendering path, the colour space,
// the default cursor, running in the background, the offered screen ratios, and options of other
// target platforms that are read and kept. The product facts the foundation services read are its
// ProductInfo base: a loaded PlayerSettings installs itself as the product record.
#include <cstdint>
#include <string>

#include "Runtime/Foundation/ProductInfo.h"
#include "Runtime/Math/Rectf.h"
#include "Runtime/Objects/GlobalGameManager.h"
#include "Runtime/Objects/PPtr.h"

// The reference target of the default cursor: the texture class lives in a higher layer.
struct PlayerCursorTexture
{
    static const char* GetClassStringStatic() { return "Texture2D"; }
};

// A colour stored as "ColorRGBA" without the meta flags of the shared colour record.
struct PlayerSettingsColor
{
    float r = 1.0f, g = 1.0f, b = 1.0f, a = 1.0f;

    static const char* GetTypeString() { return "ColorRGBA"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(r, "r");
        transfer.Transfer(g, "g");
        transfer.Transfer(b, "b");
        transfer.Transfer(a, "a");
    }
};

// The default cursor's hot spot: a "Vector2f" whose node and fields all carry the vector flag.
struct PlayerCursorHotspot
{
    float x = 0.0f;
    float y = 0.0f;

    static const char* GetTypeString() { return "Vector2f"; }
    static constexpr uint32_t kTypeMetaFlags = 0x200000u;
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(x, "x", kTypeMetaFlags);
        transfer.Transfer(y, "y", kTypeMetaFlags);
    }
};

// The screen ratios the resolution dialog offers.
struct AspectRatios
{
    bool ratio4x3 = true;
    bool ratio5x4 = true;
    bool ratio16x10 = true;
    bool ratio16x9 = true;
    bool others = true;

    static const char* GetTypeString() { return "AspectRatios"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(ratio4x3, "4:3");
        transfer.Transfer(ratio5x4, "5:4");
        transfer.Transfer(ratio16x10, "16:10");
        transfer.Transfer(ratio16x9, "16:9");
        transfer.Transfer(others, "Others");
        transfer.Align();
    }
};

class PlayerSettings : public GlobalGameManager, public ProductInfo
{
    KAVRA_DECLARE_OBJECT_CLASS(PlayerSettings, GlobalGameManager)
    KAVRA_DECLARE_SERIALIZE(PlayerSettings)

public:
    enum { kAutoRotation = 4 };
    enum Orientation { kPortrait = 0, kPortraitUpsideDown = 1, kLandscapeRight = 2, kLandscapeLeft = 3 };

    PlayerSettings(MemoryLabel label, ObjectCreationMode mode);
    ~PlayerSettings() override;

    // Applies the default cursor for load modes 1 and 2 when a graphics device exists.
    void PostLoad(int32_t mode) override;
    // Rendering path 0..2, colour space 0..1.
    void CheckConsistency() override;

    // The old web-player size names read into the current ones (class initialise callback).
    static void InitializeClass();
    // Applies the default cursor of the loaded settings (class post-initialise callback).
    static void PostInitializeClass();

    int32_t GetRenderingPath() const { return m_RenderingPath; }
    void SetRenderingPath(int32_t path) { m_RenderingPath = path; }
    bool GetMTRendering() const { return m_MTRendering; }
    void SetMTRendering(bool on) { m_MTRendering = on; }
    // m_ActiveColorSpace when the framebuffer can write sRGB, else 0 (gamma).
    int32_t GetValidatedColorSpace() const;
    // The colour space the game asks for (0 gamma, 1 linear), whatever the device supports.
    int32_t GetDesiredColorSpace() const { return m_ActiveColorSpace; }
    bool IsAspectRatioSupported(int32_t width, int32_t height) const;
    // Orientations 0..3; others are reported and answer false / change nothing.
    bool GetAutoRotationAllowed(int32_t orientation) const;
    void SetAutoRotationAllowed(int32_t orientation, bool allowed);
    void ApplyDefaultCursor();

    // Fields, in stored order; read directly by their users. companyName, productName and
    // usePlayerLog are the ProductInfo base's.
    bool AndroidProfiler = false;
    int32_t defaultScreenOrientation = 0;
    int32_t targetDevice = 2;
    int32_t targetGlesGraphics = 1;
    int32_t targetResolution = 0;
    int32_t accelerometerFrequency = 60;
    PPtr<PlayerCursorTexture> defaultCursor;
    PlayerCursorHotspot cursorHotspot;
    int32_t defaultScreenWidth = 1024;
    int32_t defaultScreenHeight = 768;
    int32_t defaultScreenWidthWeb = 960;
    int32_t defaultScreenHeightWeb = 600;
    int32_t m_RenderingPath = 1;
    int32_t m_MobileRenderingPath = 1;
    int32_t m_ActiveColorSpace = 0;
    bool m_MTRendering = true;
    bool m_MobileMTRendering = false;
    bool m_UseDX11 = false;
    int32_t iosShowActivityIndicatorOnLoading = -1;
    int32_t androidShowActivityIndicatorOnLoading = -1;
    int32_t displayResolutionDialog = 1;
    bool allowedAutorotateToPortrait = true;
    bool allowedAutorotateToPortraitUpsideDown = true;
    bool allowedAutorotateToLandscapeRight = true;
    bool allowedAutorotateToLandscapeLeft = true;
    bool useOSAutorotation = true;
    bool use32BitDisplayBuffer = true;
    bool use24BitDepthBuffer = true;
    bool defaultIsFullScreen = true;
    bool defaultIsNativeResolution = true;
    bool runInBackground = false;
    bool captureSingleScreen = false;
    bool overrideIPodMusic = false;
    bool prepareIOSForRecording = false;
    bool enableHWStatistics = true;
    bool stripPhysics = false;
    bool forceSingleInstance = false;
    bool resizableWindow = false;
    bool reservedFlag = false;
    bool gpuSkinning = false;
    bool xboxPIXTextureCapture = false;
    bool xboxEnableAvatar = false;
    bool xboxEnableKinect = false;
    bool xboxEnableKinectAutoTracking = false;
    bool xboxEnableFitness = false;
    int32_t macFullscreenMode = 2;
    uint32_t xboxSpeechDB = 0;
    bool xboxEnableHeadOrientation = false;
    bool xboxEnableGuest = false;
    int32_t wiiHio2Usage = -1;
    int32_t wiiLoadingScreenRectPlacement = 0;
    PlayerSettingsColor wiiLoadingScreenBackground;
    int32_t wiiLoadingScreenPeriod = 1000;
    std::string wiiLoadingScreenFileName;
    Rectf wiiLoadingScreenRect{0.0f, 0.0f, 0.0f, 0.0f};
    AspectRatios m_SupportedAspectRatios;
    std::string iPhoneBundleIdentifier = "com.Company.ProductName";
    bool metroEnableIndependentInputSource = false;
    bool metroEnableLowLatencyPresentationAPI = false;

    // Not stored; nothing in this player sets them.
    std::string absoluteURL;
    std::string srcValue;
};

// What the settings need from higher layers; installed by them, unset entries are skipped.
struct PlayerSettingsHooks
{
    // A graphics device exists.
    bool (*isGfxDevice)() = nullptr;
    // The framebuffer can write sRGB (none: false).
    bool (*hasSRGBFramebuffer)() = nullptr;
    // Sets the hardware cursor to the texture of that instance ID (0: none) and hot spot.
    void (*setHardwareCursor)(int32_t textureInstanceID, float hotspotX, float hotspotY) = nullptr;
};
void SetPlayerSettingsHooks(const PlayerSettingsHooks& hooks);
const PlayerSettingsHooks& GetPlayerSettingsHooks();

// The settings of manager slot 0; null while the global managers are not loaded. Any thread may ask.
PlayerSettings* GetPlayerSettingsPtr();
// Where the settings are known to exist.
PlayerSettings& GetPlayerSettings();
// Puts settings in manager slot 0 (null empties it) and installs them as the foundation's product
// record; for code that makes its own settings (tests, tools).
void SetPlayerSettingsPtr(PlayerSettings* settings);
