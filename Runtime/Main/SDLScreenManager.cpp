/*
 * Runs the player's window on SDL: it creates and resizes it, pairs it with an OpenGL context,
 * scales smaller full-screen sizes up, and handles the cursor and the close button. A resolution
 * change goes from SwitchResolution, which fits the size, to SwitchWindowAndContext, which
 * replaces the context and, where needed, builds an offscreen framebuffer. At present time the
 * backend's hook calls BlitOffscreenToScreen, possibly on a worker thread, so the drawable size
 * reaches it through atomics. Window events come in through HandleWindowEvent, which ignores size
 * changes while m_Switching is set. The constructor registers both callbacks and the destructor
 * withdraws them.
 */
#include "Runtime/Main/SDLScreenManager.h"

#include <SDL.h>

#include <algorithm>
#include <cstdlib>
#include <thread>

#include "Platform/Linux/Clipboard.h"
#include "Platform/Linux/PlatformThread.h"
#include "Platform/Linux/SDLEventPump.h"
#include "Runtime/Foundation/LogAssert.h"
#include "Runtime/Foundation/PlayerPrefs.h"
#include "Runtime/Gfx/GL/GLContext.h"
#include "Runtime/Gfx/GL/GLEntryPoints.h"
#include "Runtime/Gfx/GfxDevice.h"
#include "Runtime/Gfx/GfxDeviceSetup.h"
#include "Runtime/Input/InputManager.h"
#include "Runtime/Math/ColorSpace.h"
#include "Runtime/Objects/ApplicationServices.h"
#include "Runtime/Main/PlayerMain.h"
#include "Runtime/Main/SDLGLContextBackend.h"
#include "Runtime/Player/PlayerSettings.h"
#include "Runtime/Player/QualitySettings.h"
#include "Runtime/Rendering/RenderManager.h"

namespace
{
// Larger than any display or texture the device can make: the bound for sizes when the display
// lists no modes.
constexpr int32_t kLargestScreenSize = 16384;

// Reads one field of the current quality level through a member pointer. Without settings, or with
// the index outside the levels, the answer is 0, which callers pass on as the swap interval or the
// antialiasing request.
int32_t CurrentQualityValue(int32_t QualitySetting::*field)
{
    const QualitySettings* quality = GetQualitySettingsPtr();
    if (quality == nullptr || quality->GetCurrentIndex() < 0 || quality->GetCurrentIndex() >= quality->GetQualityLevelCount())
        return 0;
    return quality->GetCurrent().*field;
}

// Compares addresses: the installed backend has to be the one SDL instance. With another backend
// installed there is no SDL window to manage, and SwitchResolution falls back to the base class.
bool SDLIsTheBackend()
{
    return &GetGLContextBackend() == static_cast<GLContextBackend*>(&GetSDLGLContextBackend());
}

void PresentHook(GLContextRecord&, void* userData)
{
    static_cast<SDLScreenManager*>(userData)->BlitOffscreenToScreen();
}

bool WindowEventHandler(const SDL_Event& event, void* userData)
{
    return static_cast<SDLScreenManager*>(userData)->HandleWindowEvent(event);
}

// The default quit question: a message box on a thread of its own (it has its own connection to
// the display), so the game keeps running behind it; the answer comes back as an event.
void AskWithMessageBox(SDLScreenManager& screen)
{
    // The event type and the function are fetched here and captured by value, so the detached
    // thread never touches the screen manager, which may be gone before the question is answered.
    const uint32_t type = SDLScreenManager::GetQuitAnswerEventType();
    const SDLScreenManager::ShowMessageBoxFunction show = screen.GetShowMessageBox();
    std::thread([type, show]() {
        const SDL_MessageBoxButtonData buttons[] = {
            {SDL_MESSAGEBOX_BUTTON_ESCAPEKEY_DEFAULT, 0, "Cancel"},
            {SDL_MESSAGEBOX_BUTTON_RETURNKEY_DEFAULT, 1, "Quit"},
        };
        SDL_MessageBoxData data;
        SDL_zero(data);
        data.flags = SDL_MESSAGEBOX_WARNING;
        data.title = "Do you really want to quit?";
        data.message = " ";
        data.numbuttons = 2;
        data.buttons = buttons;
        // The ids are 0 for Cancel and 1 for Quit. HandleWindowEvent takes 1 alone as a yes, so a
        // box closed without a button counts as Cancel.
        int answer = 0;
        if (show(&data, &answer) != 0)
        {
            // Dropping the close request would leave a window that cannot be closed.
            ConsolePrintf("The quit question could not be shown: %s; quitting as the close button asked\n",
                          SDL_GetError());
            answer = 1;
        }
        // SDL lets any thread push events. The answer is acted on when the event reaches
        // HandleWindowEvent, not here.
        SDL_Event event;
        SDL_zero(event);
        event.type = type;
        event.user.code = answer;
        SDL_PushEvent(&event);
        ReleaseSDLThreadStorage();
    }).detach();
}
} // namespace

// Cameras map their viewports into the window's rectangle.
static void TellRenderManagerWindowSize(int32_t width, int32_t height)
{
    if (RenderManager* manager = GetRenderManagerPtr())
        manager->SetWindowRect(Rectf(0.0f, 0.0f, (float)width, (float)height));
}

// Keeps one entry per size. With no preferred rate the highest wins: 60, 144 and 75 Hz leave 144.
// With 60 preferred, 144, 60 and 75 leave 60; if the preferred rate never turns up, the first rate
// seen stays.
void AddResolution(std::vector<ScreenManager::Resolution>& modes, int32_t width, int32_t height, int32_t refreshRate,
                   int32_t preferredRefreshRate)
{
    bool found = false;
    for (ScreenManager::Resolution& mode : modes)
    {
        if (mode.width != width || mode.height != height)
            continue;
        found = true;
        if (preferredRefreshRate != 0)
        {
            if (refreshRate == preferredRefreshRate)
                mode.refreshRate = refreshRate;
        }
        else
            mode.refreshRate = std::max(mode.refreshRate, refreshRate);
    }
    if (!found)
        modes.push_back(ScreenManager::Resolution{width, height, refreshRate});
}

bool SDLScreenManager::IsAvailable()
{
    return SDLEventPump::IsVideoInitialized() && SDLIsTheBackend();
}

SDLScreenManager::SDLScreenManager()
{
    // Remembered as the upper limit that GetResolutionList applies when it is told to stay within
    // the desktop.
    m_DesktopMode = GetCurrentResolution();
    SDLEventPump::AddHandler(&WindowEventHandler, this, SDLEventPump::kOrderWindow);
    if (SDLIsTheBackend())
        GetSDLGLContextBackend().SetPresentHook(&PresentHook, this);
}

SDLScreenManager::~SDLScreenManager()
{
    // The window and its context go on this thread: a worker thread drawing into them (or
    // presenting through the hook) is stopped first.
    ScopedGfxDeviceOwnership ownership;
    // Both callbacks carry this object's pointer, so they are withdrawn before anything they use
    // is torn down.
    SDLEventPump::RemoveHandler(&WindowEventHandler, this);
    if (SDLIsTheBackend())
    {
        GetSDLGLContextBackend().SetPresentHook(nullptr, nullptr);
        // Contexts made from now on go to the hidden window instead of the one destroyed below.
        GetSDLGLContextBackend().SetTargetWindow(nullptr);
    }
    // Needs the window's context still current, because that context owns the framebuffer objects.
    Release();
    if (m_CursorLocked)
        SDL_SetRelativeMouseMode(SDL_FALSE);
    if (!m_CursorVisible && SDLEventPump::IsVideoInitialized())
        SDL_ShowCursor(SDL_ENABLE);
    if (m_Window != nullptr)
    {
        // The window's context goes first (the master takes over), then the window.
        GraphicsContextHandle current = GetCurrentGraphicsContext();
        if (current != nullptr && SDLIsTheBackend() && SDLGLContextBackend::GetContextWindow(current) == m_Window)
            ResetToMasterGraphicsContext();
        // Without a window SDL has no clipboard to serve: the in-process one takes over.
        SetClipboardBackend(nullptr);
        SDL_DestroyWindow(m_Window);
        m_Window = nullptr;
    }
}

std::string SDLScreenManager::GetWindowTitle()
{
    PlayerSettings* settings = GetPlayerSettingsPtr();
    if (settings == nullptr || settings->productName.empty())
        return "Kavra Player";
    return settings->productName;
}

// This is the desktop's mode, not the window's size. Full screen here is a desktop-sized window,
// so the player's own switches do not change it. Without video, or when SDL fails, a
// default-constructed Resolution comes back.
ScreenManager::Resolution SDLScreenManager::GetCurrentResolution() const
{
    Resolution result;
    if (!SDLEventPump::IsVideoInitialized())
        return result;
    SDL_DisplayMode mode;
    if (SDL_GetDesktopDisplayMode(m_Display, &mode) != 0)
        return result;
    result.width = mode.w;
    result.height = mode.h;
    result.refreshRate = mode.refresh_rate;
    return result;
}

std::vector<ScreenManager::Resolution> SDLScreenManager::GetResolutionList() const
{
    return GetResolutionList(0, true);
}

// Filters the display's modes, merges them by size and sorts them by width, then height: 1280 x
// 720, 1280 x 1024, 1920 x 1080. The desktop limit covers the refresh rate too, so on a 60 Hz
// desktop a 144 Hz mode is dropped before the merge and cannot raise an entry's rate.
std::vector<ScreenManager::Resolution> SDLScreenManager::GetResolutionList(int32_t preferredRefreshRate,
                                                                         bool limitToDesktop) const
{
    std::vector<Resolution> modes;
    if (!SDLEventPump::IsVideoInitialized())
        return modes;
    const PlayerSettings* settings = GetPlayerSettingsPtr();
    const int count = SDL_GetNumDisplayModes(m_Display);
    for (int i = 0; i < count; ++i)
    {
        SDL_DisplayMode mode;
        if (SDL_GetDisplayMode(m_Display, i, &mode) != 0 || mode.w < 1 || mode.h < 1)
            continue;
        // True-colour modes only.
        if (SDL_BITSPERPIXEL(mode.format) < 24)
            continue;
        if (settings != nullptr && !settings->IsAspectRatioSupported(mode.w, mode.h))
            continue;
        if (limitToDesktop && (mode.w > m_DesktopMode.width || mode.h > m_DesktopMode.height ||
                               mode.refresh_rate > m_DesktopMode.refreshRate))
            continue;
        AddResolution(modes, mode.w, mode.h, mode.refresh_rate, preferredRefreshRate);
    }
    // The display's current mode is always there when its aspect ratio is accepted.
    const Resolution current = GetCurrentResolution();
    // An empty list takes the current mode whatever its aspect ratio, so there is a size to offer.
    // Passing the current rate twice makes it win over the merged one: an entry at 144 Hz becomes
    // 60 on a desktop running at 60.
    if (current.width > 0 && current.height > 0 &&
        (modes.empty() || settings == nullptr || settings->IsAspectRatioSupported(current.width, current.height)))
        AddResolution(modes, current.width, current.height, current.refreshRate, current.refreshRate);
    std::stable_sort(modes.begin(), modes.end(), [](const Resolution& a, const Resolution& b) {
        return a.width != b.width ? a.width < b.width : a.height < b.height;
    });
    return modes;
}

// Returns true with the size untouched when it fits, false when it had to be replaced. A size need
// not match a mode: 1000 x 700 passes on a 1920 x 1080 display, as a window can have that size. A
// zero or negative side is replaced as well.
bool SDLScreenManager::FitResolution(int32_t& width, int32_t& height) const
{
    const std::vector<Resolution> modes = GetResolutionList(0, false);
    int32_t largestWidth = kLargestScreenSize;
    int32_t largestHeight = kLargestScreenSize;
    if (!modes.empty())
    {
        largestWidth = largestHeight = 0;
        for (const Resolution& mode : modes)
        {
            // The two maxima are independent: modes of 2560 x 1080 and 1920 x 1200 together let
            // 2560 x 1200 through.
            largestWidth = std::max(largestWidth, mode.width);
            largestHeight = std::max(largestHeight, mode.height);
        }
    }
    if (width >= 1 && height >= 1 && width <= largestWidth && height <= largestHeight)
        return true;
    const int32_t index = FindClosestResolution(modes, width, height);
    if (index < 0)
    {
        // With no mode to choose from, each side is clamped by itself: 0 x 20000 becomes 1 x 16384
        // when the list is empty.
        width = std::clamp(width, 1, largestWidth);
        height = std::clamp(height, 1, largestHeight);
        return false;
    }
    width = modes[(size_t)index].width;
    height = modes[(size_t)index].height;
    return false;
}

// Records the choice without moving an existing window; CreateOrUpdateWindow reads the new
// display's bounds the next time it runs. Without video there are zero displays, so each index is
// refused and the old one kept.
bool SDLScreenManager::SetDisplayIndex(int32_t index)
{
    const int displays = SDLEventPump::IsVideoInitialized() ? SDL_GetNumVideoDisplays() : 0;
    if (index < 0 || index >= displays)
    {
        WarningStringFormat("Display %d does not exist (%d displays); the window stays on display %d", index, displays,
                            m_Display);
        return false;
    }
    m_Display = index;
    // The desktop limit has to follow the display, or GetResolutionList would measure its modes
    // against the previous one.
    m_DesktopMode = GetCurrentResolution();
    return true;
}

// Factors that turn window coordinates into render pixels: rendering 1280 x 720 in a 1920 x 1080
// window gives about 0.667 on both axes. Both stay 1 when there is no window or a size is not
// positive.
void SDLScreenManager::GetRenderToWindowScale(float& x, float& y) const
{
    x = y = 1.0f;
    if (m_Window == nullptr)
        return;
    int32_t width = 0, height = 0;
    SDL_GetWindowSize(m_Window, &width, &height);
    if (width > 0 && height > 0 && GetWidth() > 0 && GetHeight() > 0)
    {
        x = (float)GetWidth() / (float)width;
        y = (float)GetHeight() / (float)height;
    }
}

// In pixels, which can exceed SDL_GetWindowSize's units because the window is created with high
// DPI allowed.
void SDLScreenManager::GetDrawableSize(int32_t& width, int32_t& height) const
{
    width = height = 0;
    if (m_Window != nullptr)
        SDL_GL_GetDrawableSize(m_Window, &width, &height);
}

// Copies the size to where BlitOffscreenToScreen can read it from the presenting thread. No other
// data is published along with the two values, so relaxed order is enough.
void SDLScreenManager::UpdateDrawableSize()
{
    int32_t width = 0, height = 0;
    GetDrawableSize(width, height);
    m_PresentWidth.store(width, std::memory_order_relaxed);
    m_PresentHeight.store(height, std::memory_order_relaxed);
}

// Makes the window on the first call and adjusts it in place later. False means that SDL could not
// create it; a window that refuses full screen gets a warning and still returns true.
bool SDLScreenManager::CreateOrUpdateWindow(int32_t width, int32_t height, bool fullScreen)
{
    SDL_Rect bounds;
    // With unknown bounds the display is taken to be as big as the window, which places a new
    // window at 0, 0.
    if (SDL_GetDisplayBounds(m_Display, &bounds) != 0)
        bounds = SDL_Rect{0, 0, width, height};
    const PlayerSettings* settings = GetPlayerSettingsPtr();
    const bool resizable = settings != nullptr && settings->resizableWindow;
    if (m_Window == nullptr)
    {
        // SDL reads the attributes at creation, so they have to be set before the window exists.
        SDLGLContextBackend::ApplyWindowPixelFormat();
        uint32_t flags = SDL_WINDOW_OPENGL | SDL_WINDOW_HIDDEN | SDL_WINDOW_ALLOW_HIGHDPI;
        if (resizable)
            flags |= SDL_WINDOW_RESIZABLE;
        if (IsPopupWindowRequested())
            flags |= SDL_WINDOW_BORDERLESS;
        // Centred horizontally, near the top of the display.
        const int32_t x = bounds.x + (bounds.w - width) / 2;
        const int32_t slack = bounds.h - height;
        // On a 1920 x 1080 display a 1280 x 720 window leaves 360 rows spare and goes to y = 50. A
        // height of 1040 leaves 40 and goes to 20, and a window taller than the display starts at
        // the top edge.
        const int32_t y = bounds.y + (slack > 60 ? std::min(50, slack) : std::max(slack, 0) / 2);
        m_Window = SDL_CreateWindow(GetWindowTitle().c_str(), x, y, width, height, flags);
        if (m_Window == nullptr)
        {
            ErrorStringFormat("Could not create the player window: %s", SDL_GetError());
            return false;
        }
        // With a window, the GUI's copy buffer is the display's clipboard, shared with other programs.
        SetClipboardBackend(&GetSDLClipboardBackend());
    }
    SDL_SetWindowTitle(m_Window, GetWindowTitle().c_str());
    // SDL's desktop full-screen flag contains the plain full-screen bit, so the whole mask is
    // compared and not just tested for a non-zero result.
    const bool wasFullScreen = (SDL_GetWindowFlags(m_Window) & SDL_WINDOW_FULLSCREEN_DESKTOP) == SDL_WINDOW_FULLSCREEN_DESKTOP;
    // The requested size is not used in this branch: the window covers the display, and
    // SwitchWindowAndContext renders a differing size offscreen.
    if (fullScreen)
    {
        if (!wasFullScreen)
        {
            // A borderless window over the whole display first (what a full-screen window is
            // without a window manager), then the window manager's own full screen.
            SDL_SetWindowBordered(m_Window, SDL_FALSE);
            SDL_SetWindowPosition(m_Window, bounds.x, bounds.y);
            SDL_SetWindowSize(m_Window, bounds.w, bounds.h);
            SDL_ShowWindow(m_Window);
            if (SDL_SetWindowFullscreen(m_Window, SDL_WINDOW_FULLSCREEN_DESKTOP) != 0)
                WarningStringFormat("The window could not go full screen: %s", SDL_GetError());
        }
        SDL_ShowWindow(m_Window);
        return true;
    }
    if (wasFullScreen)
    {
        SDL_SetWindowFullscreen(m_Window, 0);
        // Going full screen took the border away, so it has to be put back here, except for a
        // popup window.
        SDL_SetWindowBordered(m_Window, IsPopupWindowRequested() ? SDL_FALSE : SDL_TRUE);
    }
    int32_t currentWidth = 0, currentHeight = 0;
    SDL_GetWindowSize(m_Window, &currentWidth, &currentHeight);
    // The same size neither moves nor resizes the window.
    if (currentWidth != width || currentHeight != height)
        SDL_SetWindowSize(m_Window, width, height);
    // Positioned again only on the way out of full screen; a plain resize leaves the window where
    // the user put it.
    if (wasFullScreen)
        SDL_SetWindowPosition(m_Window, bounds.x + (bounds.w - width) / 2,
                              bounds.y + (bounds.h - height > 60 ? std::min(50, bounds.h - height) : 0));
    SDL_ShowWindow(m_Window);
    return true;
}

// Without SDL's video or backend, the base class records the size and the cameras are told, with
// no window involved. Otherwise the size is fitted first, so the window, the stored preferences
// and the cameras all get the fitted one.
bool SDLScreenManager::SwitchResolution(int32_t width, int32_t height, bool fullScreen, int32_t refreshRate)
{
    if (!SDLEventPump::IsVideoInitialized() || !SDLIsTheBackend())
    {
        if (!ScreenManager::SwitchResolution(width, height, fullScreen, refreshRate))
            return false;
        TellRenderManagerWindowSize(GetWidth(), GetHeight());
        return true;
    }
    const int32_t askedWidth = width, askedHeight = height;
    if (!FitResolution(width, height))
        WarningStringFormat("The display cannot show %d x %d; using %d x %d", askedWidth, askedHeight, width, height);
    // Comes before the switch, which deletes the framebuffer and the context that earlier drawing
    // used.
    if (IsGfxDevice())
        GetGfxDevice().FinishRendering();
    if (!SwitchWindowAndContext(width, height, fullScreen, refreshRate))
        return false;
    // Called last, when the new size and context are in place, and not after a failed switch.
    if (DisplayChangeCallback callback = GetDisplayChangeCallback())
        callback();
    return true;
}

// The steps depend on their order. Whatever can refuse the switch, a first window or the new
// context, comes before Release, so a failure leaves the old context and framebuffer working. Only
// then is the old state taken down and the new one put in its place.
bool SDLScreenManager::SwitchWindowAndContext(int32_t width, int32_t height, bool fullScreen, int32_t refreshRate)
{
    // Windows and contexts are made, resized and switched here on the main thread: a worker
    // thread that drives the device gives it up for the switch and takes the new context over
    // when it gets the device back.
    ScopedGfxDeviceOwnership ownership;
    // Makes HandleWindowEvent ignore the size events this switch causes, which would otherwise
    // start another switch. Each way out has to clear it.
    m_Switching = true;
    SDLGLContextBackend& backend = GetSDLGLContextBackend();
    // The window first: the context is made for it.
    const bool hadWindow = m_Window != nullptr;
    // An existing window is not resized yet: that waits until the context has been made, so a
    // refusal leaves the window at its old size.
    if (!hadWindow && !CreateOrUpdateWindow(width, height, fullScreen))
    {
        m_Switching = false;
        return false;
    }
    backend.SetTargetWindow(m_Window);
    int32_t samples = 0;
    GraphicsContextHandle context = CreateGraphicsContext(width, height, fullScreen, true, false, false, 2, samples);
    if (context == nullptr)
    {
        // The old context still draws into the window: the game goes on at its old size.
        ConsolePrintf("Switching to %d x%d failed!\n", width, height);
        m_Switching = false;
        return false;
    }
    // The offscreen framebuffer belongs to the old context: it goes while that one is current.
    Release();
    CreateOrUpdateWindow(width, height, fullScreen);
    ScreenManager::SwitchResolution(width, height, fullScreen, refreshRate);
    TellRenderManagerWindowSize(width, height);
    // The master comes back (the previous context goes), then the new one takes over.
    ResetToMasterGraphicsContext();
    // Stored after the context was created, so a size that was refused does not replace the last
    // working one.
    PlayerPrefs::SetInt("Screenmanager Resolution Width", width);
    PlayerPrefs::SetInt("Screenmanager Resolution Height", height);
    PlayerPrefs::SetInt("Screenmanager Is Fullscreen mode", fullScreen ? 1 : 0);
    FinishResolutionSwitch(width, height, fullScreen, context);
    // The SDL backend accepts an interval only for the context current on this thread, hence after
    // FinishResolutionSwitch has activated it.
    SetSwapInterval(context, CurrentQualityValue(&QualitySetting::vSyncCount));

    const Resolution display = GetCurrentResolution();
    // 1280 x 720 on a 1920 x 1080 desktop is drawn offscreen and stretched at present time. At
    // 1920 x 1080, or in a window of any size, the engine draws into the window directly.
    if (fullScreen && (display.width != width || display.height != height))
        CreateOffscreenFramebuffer(width, height);
    // The events of the switch's own size changes are not the user's (taken now, while the
    // switch is still marked as under way).
    SDLEventPump::PumpEvents(0.0);
    // Read explicitly after the pump, because a switch that keeps the window's size need not
    // produce a size event.
    UpdateDrawableSize();
    m_Switching = false;
    return true;
}

// Makes the new context current, then brings the cursor and the device in line with the new size.
// The base class must already hold that size and the full-screen state, since the cursor rule and
// the viewport are read from it.
void SDLScreenManager::FinishResolutionSwitch(int32_t width, int32_t height, bool fullScreen, GLContextRecord* context)
{
    ActivateGraphicsContext(context, false, 0);
    SetCurrentGraphicsContext(context);
    // Moving between window and full screen can change whether a hidden cursor is allowed.
    ApplyCursorVisibility();
    // A switch may come before there is a device; the context is active by now, and there is
    // nothing more to tell.
    if (!IsGfxDevice())
        return;
    // The device is ours for the switch (see SwitchWindowAndContext): the real device and the
    // client in front of it (when there is one) learn the new screen size alike.
    for (GfxDevice* device : {&GetRealGfxDevice(), &GetGfxDevice()})
    {
        device->SetCurrentTargetSize(width, height);
        device->GetFrameStats().SetScreenParams(width, height, 4, 4, 4, 0);
    }
    GfxDevice& device = GetGfxDevice();
    device.SetViewport(0, 0, GetWidth(), GetHeight());
    const float white[4] = {1.0f, 1.0f, 1.0f, 1.0f};
    device.Clear(kGfxClearAll, white, 1.0f, 0);
    // The driver takes a window's new size on its next present: one blank frame now, so the
    // game's first frame covers the whole window.
    device.PresentFrame();
    // Swapping leaves the back buffer's contents undefined, so it is cleared again.
    device.Clear(kGfxClearAll, white, 1.0f, 0);
}

// Builds the screen the engine draws into when its size differs from the display's: a texture with
// a framebuffer, a multisampled framebuffer in front of it when antialiasing asks for one, and a
// depth buffer. It overwrites the member names, so Release has to have run before. Without
// framebuffer support it does nothing and the engine keeps drawing into the window.
void SDLScreenManager::CreateOffscreenFramebuffer(int32_t width, int32_t height)
{
    GraphicsContextHandle context = GetCurrentGraphicsContext();
    if (context == nullptr || !AreGLEntryPointsLoaded() || gGL.glGenFramebuffersEXT == nullptr)
        return;
    const int32_t samples = FitAntiAliasingToVideoMemory(width, height, 4, 4, 1, CurrentQualityValue(&QualitySetting::antiAliasing));
    // Linear colour gets an sRGB texture, and BlitOffscreenToScreen turns on the matching
    // conversion for its copy to the window.
    m_OffscreenLinear = GetActiveColorSpace() == 1;
    m_OffscreenTexture = IsGfxDevice() ? GetGfxDevice().CreateTextureID() : 0;
    gGL.glGenTextures(1, &m_OffscreenTextureName);
    gGL.glBindTexture(GL_TEXTURE_2D, m_OffscreenTextureName);
    gGL.glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    gGL.glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    gGL.glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    gGL.glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    gGL.glTexImage2D(GL_TEXTURE_2D, 0, m_OffscreenLinear ? GL_SRGB8_ALPHA8 : GL_RGBA8, width, height, 0, GL_RGBA,
                     GL_UNSIGNED_BYTE, nullptr);
    gGL.glBindTexture(GL_TEXTURE_2D, 0);
    // Ties the engine's texture ID to the GL name, so that engine code can refer to the offscreen
    // image by its own ID.
    if (IsGfxDevice() && m_OffscreenTexture != 0)
        GetGfxDevice().RegisterNativeTexture(m_OffscreenTexture, (intptr_t)m_OffscreenTextureName);

    gGL.glGenFramebuffersEXT(1, &m_OffscreenFramebuffer);
    gGL.glBindFramebufferEXT(GL_FRAMEBUFFER_EXT, m_OffscreenFramebuffer);
    gGL.glFramebufferTexture2DEXT(GL_FRAMEBUFFER_EXT, GL_COLOR_ATTACHMENT0_EXT, GL_TEXTURE_2D, m_OffscreenTextureName, 0);
    // The framebuffer that the engine will be given: with 4 samples it becomes the multisampled
    // one, resolved into the texture at present time; with 1 or fewer it stays the texture's own.
    uint32_t screen = m_OffscreenFramebuffer;
    if (samples > 1 && gGL.glRenderbufferStorageMultisampleEXT != nullptr)
    {
        gGL.glGenRenderbuffersEXT(1, &m_MultisampleColor);
        gGL.glBindRenderbufferEXT(GL_RENDERBUFFER_EXT, m_MultisampleColor);
        gGL.glRenderbufferStorageMultisampleEXT(GL_RENDERBUFFER_EXT, samples, GL_RGBA8, width, height);
        gGL.glGenFramebuffersEXT(1, &m_MultisampleFramebuffer);
        gGL.glBindFramebufferEXT(GL_FRAMEBUFFER_EXT, m_MultisampleFramebuffer);
        gGL.glFramebufferRenderbufferEXT(GL_FRAMEBUFFER_EXT, GL_COLOR_ATTACHMENT0_EXT, GL_RENDERBUFFER_EXT,
                                         m_MultisampleColor);
        screen = m_MultisampleFramebuffer;
        m_OffscreenSamples = samples;
    }
    else
        m_OffscreenSamples = 0;
    // Depth (with stencil) on the framebuffer the engine draws into.
    gGL.glGenRenderbuffersEXT(1, &m_DepthBuffer);
    gGL.glBindRenderbufferEXT(GL_RENDERBUFFER_EXT, m_DepthBuffer);
    // Attachments of one framebuffer must agree in sample count, so depth follows the colour
    // buffer. It is attached to whichever framebuffer was bound last above, the one held in
    // screen.
    if (m_OffscreenSamples > 1)
        gGL.glRenderbufferStorageMultisampleEXT(GL_RENDERBUFFER_EXT, m_OffscreenSamples, GL_DEPTH24_STENCIL8_EXT, width,
                                                height);
    else
        gGL.glRenderbufferStorageEXT(GL_RENDERBUFFER_EXT, GL_DEPTH24_STENCIL8_EXT, width, height);
    gGL.glFramebufferRenderbufferEXT(GL_FRAMEBUFFER_EXT, GL_DEPTH_ATTACHMENT_EXT, GL_RENDERBUFFER_EXT, m_DepthBuffer);
    gGL.glFramebufferRenderbufferEXT(GL_FRAMEBUFFER_EXT, GL_STENCIL_ATTACHMENT_EXT, GL_RENDERBUFFER_EXT, m_DepthBuffer);
    gGL.glBindRenderbufferEXT(GL_RENDERBUFFER_EXT, 0);
    const GLenum status = gGL.glCheckFramebufferStatusEXT(GL_FRAMEBUFFER_EXT);
    if (status != GL_FRAMEBUFFER_COMPLETE_EXT)
        ConsolePrintf("The offscreen framebuffer is incomplete (0x%x)\n", (unsigned)status);
    m_OffscreenWidth = width;
    m_OffscreenHeight = height;
    // The engine's screen is now this framebuffer.
    context->screenFramebuffer = screen;
    context->screenWidth = width;
    context->screenHeight = height;
    // Has to follow the three assignments above, as it binds the screen recorded in the context.
    BindCurrentScreenFramebuffer();
    // New storage starts with undefined contents, so the first frame begins from opaque black and
    // not from leftovers.
    gGL.glClearColor(0, 0, 0, 1);
    gGL.glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT | GL_STENCIL_BUFFER_BIT);
}

// Takes the offscreen screen down and zeroes the names, so a second call returns at once. It has
// to run while the context that made the objects is current; in another context the same numbers
// could name other objects.
void SDLScreenManager::Release()
{
    if (m_OffscreenFramebuffer == 0 && m_MultisampleFramebuffer == 0 && m_OffscreenTextureName == 0 && m_DepthBuffer == 0)
        return;
    GraphicsContextHandle context = GetCurrentGraphicsContext();
    if (context != nullptr)
    {
        // Framebuffer 0 is the window's own, so the engine's screen no longer points at an object
        // about to be deleted.
        context->screenFramebuffer = 0;
        context->screenWidth = context->screenHeight = 0;
    }
    // Without a context on this thread (the device is gone) the objects went with their context.
    if (AreGLEntryPointsLoaded() && gGL.glBindFramebufferEXT != nullptr && GetGraphicsContextOnThisThread() != nullptr)
    {
        gGL.glBindFramebufferEXT(GL_FRAMEBUFFER_EXT, 0);
        if (m_OffscreenFramebuffer != 0)
            gGL.glDeleteFramebuffersEXT(1, &m_OffscreenFramebuffer);
        if (m_MultisampleFramebuffer != 0)
            gGL.glDeleteFramebuffersEXT(1, &m_MultisampleFramebuffer);
        if (m_MultisampleColor != 0)
            gGL.glDeleteRenderbuffersEXT(1, &m_MultisampleColor);
        if (m_DepthBuffer != 0)
            gGL.glDeleteRenderbuffersEXT(1, &m_DepthBuffer);
        if (m_OffscreenTextureName != 0)
            gGL.glDeleteTextures(1, &m_OffscreenTextureName);
    }
    // GL may hand the deleted name out again, so the engine's ID must stop referring to it.
    if (IsGfxDevice() && m_OffscreenTexture != 0)
        GetGfxDevice().RegisterNativeTexture(m_OffscreenTexture, 0);
    m_OffscreenFramebuffer = m_MultisampleFramebuffer = m_MultisampleColor = m_DepthBuffer = 0;
    m_OffscreenTexture = m_OffscreenTextureName = 0;
    m_OffscreenWidth = m_OffscreenHeight = m_OffscreenSamples = 0;
}

void SDLScreenManager::BlitOffscreenToScreen()
{
    if (m_OffscreenFramebuffer == 0 || !AreGLEntryPointsLoaded() || gGL.glBlitFramebufferEXT == nullptr)
        return;
    // The scissor rectangle clips blits too, so it is turned off for the copies and restored
    // afterwards.
    const GLboolean scissor = gGL.glIsEnabled(GL_SCISSOR_TEST);
    if (scissor)
        gGL.glDisable(GL_SCISSOR_TEST);
    // GL does not stretch a multisampled source in a blit, so the samples are first resolved at
    // equal size into the texture's framebuffer.
    if (m_MultisampleFramebuffer != 0)
    {
        gGL.glBindFramebufferEXT(GL_READ_FRAMEBUFFER_EXT, m_MultisampleFramebuffer);
        gGL.glBindFramebufferEXT(GL_DRAW_FRAMEBUFFER_EXT, m_OffscreenFramebuffer);
        gGL.glBlitFramebufferEXT(0, 0, m_OffscreenWidth, m_OffscreenHeight, 0, 0, m_OffscreenWidth, m_OffscreenHeight,
                                 GL_COLOR_BUFFER_BIT, GL_NEAREST);
    }
    // This runs where the device presents (its worker thread, if any): the window's size comes
    // from what the main thread last saw, not from the window system.
    const int32_t drawableWidth = m_PresentWidth.load(std::memory_order_relaxed);
    const int32_t drawableHeight = m_PresentHeight.load(std::memory_order_relaxed);
    if (m_OffscreenLinear)
        gGL.glEnable(GL_FRAMEBUFFER_SRGB_EXT);
    // One stretched copy over the whole window, on the GPU.
    gGL.glBindFramebufferEXT(GL_READ_FRAMEBUFFER_EXT, m_OffscreenFramebuffer);
    gGL.glBindFramebufferEXT(GL_DRAW_FRAMEBUFFER_EXT, 0);
    gGL.glBlitFramebufferEXT(0, 0, m_OffscreenWidth, m_OffscreenHeight, 0, 0, drawableWidth, drawableHeight,
                             GL_COLOR_BUFFER_BIT, GL_LINEAR);
    if (m_OffscreenLinear)
        gGL.glDisable(GL_FRAMEBUFFER_SRGB_EXT);
    if (scissor)
        gGL.glEnable(GL_SCISSOR_TEST);
    // The window's framebuffer stays bound on return, not the one the engine draws into.
    gGL.glBindFramebufferEXT(GL_FRAMEBUFFER_EXT, 0);
}

// --- Cursor ---

void SDLScreenManager::ApplyCursorVisibility()
{
    // The cursor is hidden when the game asked for it and the player is either full screen or
    // allowed to hide it in a window. A request to hide in a window without that permission leaves
    // it visible.
    bool visible = m_ShowCursorRequest;
    if (!GetFullScreen() && !m_WindowCursorHide)
        visible = true;
    // SDL is called on changes alone, so m_CursorVisible must match what was last applied.
    if (visible == m_CursorVisible)
        return;
    m_CursorVisible = visible;
    if (SDLEventPump::IsVideoInitialized())
        SDL_ShowCursor(visible ? SDL_ENABLE : SDL_DISABLE);
}

void SDLScreenManager::SetShowCursor(bool show)
{
    ScreenManager::SetShowCursor(show);
    // The wish is kept apart from the result, so it can be weighed again when full screen or the
    // window permission changes.
    m_ShowCursorRequest = show;
    ApplyCursorVisibility();
}

void SDLScreenManager::SetWindowCursorHideAllowed(bool allowed)
{
    // No hidden cursor over the quit question.
    m_WindowCursorHide = allowed && !m_QuitQuestionOpen;
    ApplyCursorVisibility();
}

// Brings SDL in line with the base class's answer and does nothing when that has not changed.
// Locking leaves m_CursorVisible alone, because unlocking needs it to restore the cursor.
void SDLScreenManager::ApplyCursorLock()
{
    const bool lock = GetLockCursor();
    if (lock == m_CursorLocked)
        return;
    m_CursorLocked = lock;
    if (!SDLEventPump::IsVideoInitialized())
        return;
    if (lock)
    {
        // Parked in the middle of the window (of the display without one), hidden, and detached
        // from the pointer's movement: only relative motion arrives.
        if (m_Window != nullptr)
        {
            int32_t width = 0, height = 0;
            SDL_GetWindowSize(m_Window, &width, &height);
            SDL_WarpMouseInWindow(m_Window, width / 2, height / 2);
        }
        else
        {
            SDL_Rect bounds;
            if (SDL_GetDisplayBounds(m_Display, &bounds) == 0)
                SDL_WarpMouseGlobal(bounds.x + bounds.w / 2, bounds.y + bounds.h / 2);
        }
        // Where relative mode is not available, the pointer is confined to the window and hidden
        // instead.
        if (SDL_SetRelativeMouseMode(SDL_TRUE) != 0)
        {
            if (m_Window != nullptr)
                SDL_SetWindowGrab(m_Window, SDL_TRUE);
            SDL_ShowCursor(SDL_DISABLE);
        }
    }
    else
    {
        SDL_SetRelativeMouseMode(SDL_FALSE);
        if (m_Window != nullptr)
            SDL_SetWindowGrab(m_Window, SDL_FALSE);
        // Goes back to the visibility the game had before the lock, which may well be hidden.
        SDL_ShowCursor(m_CursorVisible ? SDL_ENABLE : SDL_DISABLE);
    }
}

void SDLScreenManager::SetLockCursor(bool lock)
{
    // The base class goes first, since ApplyCursorLock reads the resulting state from it.
    ScreenManager::SetLockCursor(lock);
    ApplyCursorLock();
}

void SDLScreenManager::SetAllowCursorLock(bool allow)
{
    ScreenManager::SetAllowCursorLock(allow);
    ApplyCursorLock();
}

// --- Window events ---

uint32_t SDLScreenManager::GetQuitAnswerEventType()
{
    // Registered on the first call and constant afterwards. SDL answers with (uint32_t)-1 when it
    // has no types left, a value HandleWindowEvent does not accept as an answer.
    static const uint32_t type = SDL_RegisterEvents(1);
    return type;
}

// The flag is cleared before the cursor call, which would otherwise still refuse to allow hiding.
// Quit merely raises the request here; nothing is shut down inside the event handler.
void SDLScreenManager::AnswerQuitQuestion(bool quit)
{
    ConsolePrintf("Quit question answered: %s\n", quit ? "Quit" : "Cancel");
    m_QuitQuestionOpen = false;
    SetWindowCursorHideAllowed(true);
    if (quit)
        SetApplicationQuitRequested(true);
}

bool SDLScreenManager::HandleWindowEvent(const SDL_Event& event)
{
    if (event.type == GetQuitAnswerEventType() && event.type != (uint32_t)-1)
    {
        AnswerQuitQuestion(event.user.code == 1);
        return true;
    }
    // Events of other windows are reported as not handled, and so is everything while there is no
    // player window.
    if (event.type != SDL_WINDOWEVENT || m_Window == nullptr || event.window.windowID != SDL_GetWindowID(m_Window))
        return false;
    // Done ahead of the checks below, because the stretched copy needs the real size in full
    // screen and during the player's own switches too.
    if (event.window.event == SDL_WINDOWEVENT_SIZE_CHANGED)
        UpdateDrawableSize();
    switch (event.window.event)
    {
    case SDL_WINDOWEVENT_CLOSE:
        // Held keys are let go: nothing stays pressed behind the question.
        if (InputManager* input = GetInputManagerPtr())
            input->ResetInputAxes();
        // Closing again while the question is open only resets the input; no second box appears.
        if (!m_QuitQuestionOpen)
        {
            ConsolePrintf("The window was asked to close: asking before quitting\n");
            // Set before the cursor call and the question, both of which rely on the question
            // counting as open.
            m_QuitQuestionOpen = true;
            SetWindowCursorHideAllowed(false);
            (m_QuitQuestion != nullptr ? m_QuitQuestion : &AskWithMessageBox)(*this);
        }
        return true;
    case SDL_WINDOWEVENT_SIZE_CHANGED:
    {
        // The user's resize of a window; full screen and the player's own switches are not.
        if (m_Switching || GetFullScreen())
            return true;
        int32_t width = 0, height = 0;
        SDL_GetWindowSize(m_Window, &width, &height);
        // Comparing with the recorded size ends the cycle: the switch resizes the window, and an
        // event that reports the size already in use starts nothing. Dragging from 1024 x 768 to
        // 1100 x 800 switches once to 1100 x 800.
        if (width > 0 && height > 0 && (width != GetWidth() || height != GetHeight()))
            SwitchResolution(width, height, false, 0);
        return true;
    }
    default:
        return false;
    }
}
