/*
 * Holds the player options: stores and reads them, clamps a few values and answers questions about
 * colour space, screen ratios and orientations. Loading makes the object the product record for
 * the foundation services, and the destructor withdraws it again. Everything that depends on the
 * graphics layer goes through one shared hook record, whose entries may be unset. The current
 * settings live in a manager slot that the free functions at the end read and fill; PostLoad sets
 * the product record but not that slot.
 */
#include "Runtime/Player/PlayerSettings.h"

#include <cmath>

#include "Runtime/Foundation/LogAssert.h"
#include "Runtime/Objects/ManagerContext.h"
#include "Runtime/Objects/ObjectSerializeDefines.h"
#include "Runtime/Serialization/ConvertingReader.h"

namespace
{
// The entries start as null, so each use in this code tests its hook before calling it.
PlayerSettingsHooks s_PlayerSettingsHooks;

// Gives the address of the flag, so that the getter and the setter share one mapping.
// kAutoRotation (4) is a mode and not an orientation, so it ends in the null case.
bool* AutoRotationFlag(PlayerSettings& settings, int32_t orientation)
{
    switch (orientation)
    {
        case PlayerSettings::kPortrait: return &settings.allowedAutorotateToPortrait;
        case PlayerSettings::kPortraitUpsideDown: return &settings.allowedAutorotateToPortraitUpsideDown;
        case PlayerSettings::kLandscapeRight: return &settings.allowedAutorotateToLandscapeRight;
        case PlayerSettings::kLandscapeLeft: return &settings.allowedAutorotateToLandscapeLeft;
        default: return nullptr;
    }
}
}

KAVRA_IMPLEMENT_SERIALIZE(PlayerSettings)

template<class TransferFunction>
void PlayerSettings::Transfer(TransferFunction& transfer)
{
    // The order of the calls is the stored order; moving one changes the data layout.
    Super::Transfer(transfer);
    transfer.SetVersion(2);
    transfer.Transfer(AndroidProfiler, "AndroidProfiler");
    // Pads after the lone flag so that the integers following it start aligned. The later Align
    // calls close runs of flags in the same way.
    transfer.Align();
    transfer.Transfer(defaultScreenOrientation, "defaultScreenOrientation");
    transfer.Transfer(targetDevice, "targetDevice");
    transfer.Transfer(targetGlesGraphics, "targetGlesGraphics");
    transfer.Transfer(targetResolution, "targetResolution");
    // Old resolution codes. Converted only on the way in: writing leaves the object as it is, so
    // writing twice gives the same bytes.
    if (transfer.IsReading())
    {
        // Code 1 becomes 6 and 2 becomes 0; others stay. Neither result is itself an old code, so
        // data saved after the conversion reads back unchanged.
        if (targetResolution == 1)
            targetResolution = 6;
        else if (targetResolution == 2)
            targetResolution = 0;
    }
    transfer.Transfer(accelerometerFrequency, "accelerometerFrequency");
    transfer.Transfer(companyName, "companyName");
    transfer.Transfer(productName, "productName");
    transfer.Transfer(defaultCursor, "defaultCursor");
    transfer.Transfer(cursorHotspot, "cursorHotspot");
    transfer.Transfer(defaultScreenWidth, "defaultScreenWidth");
    transfer.Transfer(defaultScreenHeight, "defaultScreenHeight");
    transfer.Transfer(defaultScreenWidthWeb, "defaultScreenWidthWeb");
    transfer.Transfer(defaultScreenHeightWeb, "defaultScreenHeightWeb");
    transfer.Transfer(m_RenderingPath, "m_RenderingPath");
    transfer.Transfer(m_MobileRenderingPath, "m_MobileRenderingPath");
    transfer.Transfer(m_ActiveColorSpace, "m_ActiveColorSpace");
    transfer.Transfer(m_MTRendering, "m_MTRendering");
    transfer.Transfer(m_MobileMTRendering, "m_MobileMTRendering");
    transfer.Transfer(m_UseDX11, "m_UseDX11");
    transfer.Align();
    transfer.Transfer(iosShowActivityIndicatorOnLoading, "iosShowActivityIndicatorOnLoading");
    transfer.Transfer(androidShowActivityIndicatorOnLoading, "androidShowActivityIndicatorOnLoading");
    transfer.Transfer(displayResolutionDialog, "displayResolutionDialog");
    transfer.Transfer(allowedAutorotateToPortrait, "allowedAutorotateToPortrait");
    transfer.Transfer(allowedAutorotateToPortraitUpsideDown, "allowedAutorotateToPortraitUpsideDown");
    transfer.Transfer(allowedAutorotateToLandscapeRight, "allowedAutorotateToLandscapeRight");
    transfer.Transfer(allowedAutorotateToLandscapeLeft, "allowedAutorotateToLandscapeLeft");
    transfer.Transfer(useOSAutorotation, "useOSAutorotation");
    transfer.Transfer(use32BitDisplayBuffer, "use32BitDisplayBuffer");
    transfer.Transfer(use24BitDepthBuffer, "use24BitDepthBuffer");
    transfer.Align();
    transfer.Transfer(defaultIsFullScreen, "defaultIsFullScreen");
    transfer.Transfer(defaultIsNativeResolution, "defaultIsNativeResolution");
    transfer.Transfer(runInBackground, "runInBackground");
    transfer.Transfer(captureSingleScreen, "captureSingleScreen");
    // The string is the stored name and need not match the member. It has to stay as it is when a
    // member is renamed, or a rename has to be registered as in InitializeClass.
    transfer.Transfer(overrideIPodMusic, "Override IPod Music");
    transfer.Transfer(prepareIOSForRecording, "Prepare IOS For Recording");
    transfer.Transfer(enableHWStatistics, "enableHWStatistics");
    transfer.Transfer(usePlayerLog, "usePlayerLog");
    transfer.Transfer(stripPhysics, "stripPhysics");
    transfer.Transfer(forceSingleInstance, "forceSingleInstance");
    transfer.Transfer(resizableWindow, "resizableWindow");
    transfer.Transfer(reservedFlag, "m_Reserved0");
    transfer.Transfer(gpuSkinning, "gpuSkinning");
    transfer.Transfer(xboxPIXTextureCapture, "xboxPIXTextureCapture");
    transfer.Transfer(xboxEnableAvatar, "xboxEnableAvatar");
    transfer.Transfer(xboxEnableKinect, "xboxEnableKinect");
    transfer.Transfer(xboxEnableKinectAutoTracking, "xboxEnableKinectAutoTracking");
    transfer.Transfer(xboxEnableFitness, "xboxEnableFitness");
    transfer.Align();
    transfer.Transfer(macFullscreenMode, "macFullscreenMode");
    transfer.Transfer(xboxSpeechDB, "xboxSpeechDB");
    transfer.Transfer(xboxEnableHeadOrientation, "xboxEnableHeadOrientation");
    transfer.Transfer(xboxEnableGuest, "xboxEnableGuest");
    transfer.Align();
    transfer.Transfer(wiiHio2Usage, "wiiHio2Usage");
    transfer.Transfer(wiiLoadingScreenRectPlacement, "wiiLoadingScreenRectPlacement");
    transfer.Transfer(wiiLoadingScreenBackground, "wiiLoadingScreenBackground");
    transfer.Transfer(wiiLoadingScreenPeriod, "wiiLoadingScreenPeriod");
    transfer.Transfer(wiiLoadingScreenFileName, "wiiLoadingScreenFileName");
    transfer.Transfer(wiiLoadingScreenRect, "wiiLoadingScreenRect");
    // This record ends with its own Align, so none is needed before the string that follows.
    transfer.Transfer(m_SupportedAspectRatios, "m_SupportedAspectRatios");
    transfer.Transfer(iPhoneBundleIdentifier, "iPhoneBundleIdentifier");
    transfer.Transfer(metroEnableIndependentInputSource, "metroEnableIndependentInputSource");
    transfer.Transfer(metroEnableLowLatencyPresentationAPI, "metroEnableLowLatencyPresentationAPI");
    transfer.Align();
}

PlayerSettings::PlayerSettings(MemoryLabel label, ObjectCreationMode mode) : GlobalGameManager(label, mode)
{
    // The member belongs to the ProductInfo base, so its default cannot be given in this class's
    // field list.
    usePlayerLog = true;
}

// Compares as ProductInfo*, because that base may lie at another address than the object itself.
// If other settings have become the record since, they stay installed.
PlayerSettings::~PlayerSettings()
{
    // The product record must not outlive the object it points into.
    if (GetProductInfoPtr() == static_cast<ProductInfo*>(this))
        SetProductInfoPtr(nullptr);
}

// Lets data stored under the two old names fill the current members, so it has to run before such
// data is read.
void PlayerSettings::InitializeClass()
{
    RegisterFieldRename("PlayerSettings", "defaultWebScreenWidth", "defaultScreenWidthWeb");
    RegisterFieldRename("PlayerSettings", "defaultWebScreenHeight", "defaultScreenHeightWeb");
}

// Does nothing when no settings are loaded. Unlike PostLoad it does not ask isGfxDevice; only the
// cursor hook has to be set.
void PlayerSettings::PostInitializeClass()
{
    if (PlayerSettings* settings = GetPlayerSettingsPtr())
        settings->ApplyDefaultCursor();
}

void PlayerSettings::PostLoad(int32_t mode)
{
    // The loaded settings tell the foundation services whose game this is.
    SetProductInfoPtr(this);
    // A missing isGfxDevice hook counts as no device. The product record above is set in either
    // case and for every mode.
    if ((mode == 1 || mode == 2) && s_PlayerSettingsHooks.isGfxDevice != nullptr && s_PlayerSettingsHooks.isGfxDevice())
        ApplyDefaultCursor();
}

// Clamps to the nearest valid value: a rendering path of 7 becomes 2 and -3 becomes 0.
// SetRenderingPath stores its argument unchecked, so the range holds only after this has run.
void PlayerSettings::CheckConsistency()
{
    if (m_RenderingPath < 0)
        m_RenderingPath = 0;
    else if (m_RenderingPath > 2)
        m_RenderingPath = 2;
    if (m_ActiveColorSpace < 0)
        m_ActiveColorSpace = 0;
    else if (m_ActiveColorSpace > 1)
        m_ActiveColorSpace = 1;
}

int32_t PlayerSettings::GetValidatedColorSpace() const
{
    // Without the hook the framebuffer counts as unable to write sRGB, so a stored 1 is answered
    // as 0.
    const bool srgb = s_PlayerSettingsHooks.hasSRGBFramebuffer != nullptr && s_PlayerSettingsHooks.hasSRGBFramebuffer();
    return srgb ? m_ActiveColorSpace : 0;
}

bool PlayerSettings::IsAspectRatioSupported(int32_t width, int32_t height) const
{
    // Keeps a zero height out of the division; a size without a ratio is judged as "others".
    if (width == 0 || height == 0)
        return m_SupportedAspectRatios.others;
    // The casts matter: in integers 1920 / 1080 would be 1.
    const float ratio = (float)width / (float)height;
    const float known[4] = {4.0f / 3.0f, 5.0f / 4.0f, 16.0f / 10.0f, 16.0f / 9.0f};
    const bool allowed[4] = {m_SupportedAspectRatios.ratio4x3, m_SupportedAspectRatios.ratio5x4,
                             m_SupportedAspectRatios.ratio16x10, m_SupportedAspectRatios.ratio16x9};
    bool matchedKnown = false;
    for (int i = 0; i < 4; ++i)
    {
        // The tolerance lets near sizes pass: 1366x768 is about 1.779, against 1.778 for 16:9. The
        // 4:3 and 5:4 bands overlap, so 1290x1000 (1.29) matches both. That is why a disabled
        // match does not end the loop: the other ratio may still allow the size.
        if (std::fabs(ratio - known[i]) < 0.05f)
        {
            if (allowed[i])
                return true;
            matchedKnown = true;
        }
    }
    // A size near a known ratio never falls back to "others": with 16:9 off, 1920x1080 is refused
    // even if others is on. 2560x1080 (about 2.37) matches no known ratio, so others decides.
    return matchedKnown ? false : m_SupportedAspectRatios.others;
}

bool PlayerSettings::GetAutoRotationAllowed(int32_t orientation) const
{
    // The const_cast only lets the shared helper accept this object; the flag is read and not
    // written.
    const bool* flag = AutoRotationFlag(const_cast<PlayerSettings&>(*this), orientation);
    if (flag == nullptr)
    {
        ErrorString("orientation out of range");
        return false;
    }
    return *flag;
}

void PlayerSettings::SetAutoRotationAllowed(int32_t orientation, bool allowed)
{
    if (bool* flag = AutoRotationFlag(*this, orientation))
        *flag = allowed;
    else
        ErrorString("orientation out of range, ignoring");

    // Auto-rotation needs at least one allowed orientation. If only portrait was on and is
    // switched off here, it comes back on at once. With a fixed default orientation all four flags
    // may be off.
    if (!allowedAutorotateToPortrait && !allowedAutorotateToPortraitUpsideDown && !allowedAutorotateToLandscapeRight &&
        !allowedAutorotateToLandscapeLeft && defaultScreenOrientation == kAutoRotation)
    {
        ErrorString("all orientations are disabled for auto-rotation. Enabling Portrait");
        allowedAutorotateToPortrait = true;
    }
}

void PlayerSettings::ApplyDefaultCursor()
{
    // The hook is also called when no cursor is chosen, with instance ID 0, so a cursor set
    // earlier can be replaced by none.
    if (s_PlayerSettingsHooks.setHardwareCursor != nullptr)
        s_PlayerSettingsHooks.setHardwareCursor(defaultCursor.GetInstanceID(), cursorHotspot.x, cursorHotspot.y);
}

void SetPlayerSettingsHooks(const PlayerSettingsHooks& hooks)
{
    // Replaces the whole record. A layer that adds one hook should start from a copy of
    // GetPlayerSettingsHooks, or it clears the others.
    s_PlayerSettingsHooks = hooks;
}

const PlayerSettingsHooks& GetPlayerSettingsHooks()
{
    return s_PlayerSettingsHooks;
}

PlayerSettings* GetPlayerSettingsPtr()
{
    // The cast is unchecked: the slot must hold a PlayerSettings or null, and null stays null.
    return static_cast<PlayerSettings*>(GetManagerPtrFromContext(ManagerContext::kPlayerSettings));
}

PlayerSettings& GetPlayerSettings()
{
    return *GetPlayerSettingsPtr();
}

void SetPlayerSettingsPtr(PlayerSettings* settings)
{
    SetManagerPtrInContext(ManagerContext::kPlayerSettings, settings);
    // A null argument converts to a null ProductInfo*, so emptying the slot also clears the
    // product record. The former settings object is not deleted here.
    SetProductInfoPtr(settings);
}
