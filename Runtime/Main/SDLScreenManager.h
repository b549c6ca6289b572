#pragma once
// The screen manager of the interactive player on SDL2: the player window with its OpenGL context,
// windowed and full-screen switches, the display modes a player may choose, the cursor's
// visibility and lock, and the offscreen framebuffer that a full-screen size other than the
// display's renders into (stretched over the display when the frame is presented).
//
// Full screen is the window system's own (the window covers the display; the display mode is
// never changed), so any requested size works: the frame is drawn at that size and stretched.
#include <atomic>
#include <cstdint>
#include <string>
#include <vector>

#include <SDL_messagebox.h>

#include "Runtime/Textures/ScreenManager.h"

struct SDL_Window;
union SDL_Event;
struct GLContextRecord;

class SDLScreenManager : public ScreenManager
{
public:
    SDLScreenManager();
    ~SDLScreenManager() override;
    // Whether the window screen can serve: SDL's video is up and its OpenGL contexts are in use.
    static bool IsAvailable();

    // Creates a context for the size, makes and sizes the window, switches to the context and
    // writes the size to the player preferences. The previous context keeps drawing when the new
    // one cannot be made (false). Sizes the display cannot show are replaced by the closest mode.
    bool SwitchResolution(int32_t width, int32_t height, bool fullScreen, int32_t refreshRate) override;

    Resolution GetCurrentResolution() const override;
    std::vector<Resolution> GetResolutionList() const override;
    // The list for a preferred refresh rate (0: none), limited to the desktop mode's size and rate.
    std::vector<Resolution> GetResolutionList(int32_t preferredRefreshRate, bool limitToDesktop) const;
    // A requested size checked against the display: true when it can be used as is; otherwise
    // width and height become the closest listed mode (false for sizes below 1 with no mode).
    bool FitResolution(int32_t& width, int32_t& height) const;

    // The display the window goes to: an index into the system's display list; an index that names
    // no display is refused (false) and the current one stays.
    bool SetDisplayIndex(int32_t index);
    int32_t GetDisplayIndex() const { return m_Display; }

    void SetShowCursor(bool show) override;
    void SetLockCursor(bool lock) override;
    void SetAllowCursorLock(bool allow) override;
    bool IsCursorVisible() const { return m_CursorVisible; }
    bool IsCursorLocked() const { return m_CursorLocked; }
    // While the quit question is open the cursor stays visible in a window.
    void SetWindowCursorHideAllowed(bool allowed);
    bool GetWindowCursorHideAllowed() const { return m_WindowCursorHide; }

    SDL_Window* GetWindow() const { return m_Window; }
    void GetRenderToWindowScale(float& x, float& y) const override;
    // The window's drawable size in pixels (0 x 0 without a window).
    void GetDrawableSize(int32_t& width, int32_t& height) const;

    // The offscreen framebuffer (0 when the frame goes straight to the window).
    uint32_t GetOffscreenFramebuffer() const { return m_OffscreenFramebuffer; }
    uint32_t GetMultisampleFramebuffer() const { return m_MultisampleFramebuffer; }
    uint32_t GetOffscreenTextureName() const { return m_OffscreenTextureName; }
    int32_t GetOffscreenSamples() const { return m_OffscreenSamples; }
    // Drops the offscreen framebuffer (the frame goes to the window again).
    void Release();
    // Copies the offscreen frame over the whole window; nothing without one. Runs where the device
    // presents (its worker thread, if any).
    void BlitOffscreenToScreen();

    // Window events: close (asks before quitting), size changes by the user, full screen. Used
    // up when they concern the player window.
    bool HandleWindowEvent(const SDL_Event& event);
    // The close button's question; the default shows a message box on its own thread and, on
    // "Quit", sets the game's quit flag from the event loop. Tests replace it (null: the default).
    typedef void (*QuitQuestion)(SDLScreenManager& screen);
    void SetQuitQuestion(QuitQuestion question) { m_QuitQuestion = question; }
    // What the default question shows its message box with (null: SDL_ShowMessageBox). A box that
    // cannot be shown is taken as "Quit": the player was asked to close and cannot ask back.
    typedef int (*ShowMessageBoxFunction)(const SDL_MessageBoxData* data, int* buttonID);
    void SetShowMessageBox(ShowMessageBoxFunction show) { m_ShowMessageBox = show; }
    ShowMessageBoxFunction GetShowMessageBox() const
    {
        return m_ShowMessageBox != nullptr ? m_ShowMessageBox : &SDL_ShowMessageBox;
    }
    // The answer to the quit question (true: "Quit"); delivered on the main thread.
    void AnswerQuitQuestion(bool quit);
    bool IsQuitQuestionOpen() const { return m_QuitQuestionOpen; }
    // The user event type that carries the question's answer to the main thread.
    static uint32_t GetQuitAnswerEventType();

    // The window title: the product name, "Kavra Player" without one.
    static std::string GetWindowTitle();

private:
    bool SwitchWindowAndContext(int32_t width, int32_t height, bool fullScreen, int32_t refreshRate);
    bool CreateOrUpdateWindow(int32_t width, int32_t height, bool fullScreen);
    // Keeps the window's drawable size for the offscreen blit.
    void UpdateDrawableSize();
    void CreateOffscreenFramebuffer(int32_t width, int32_t height);
    void FinishResolutionSwitch(int32_t width, int32_t height, bool fullScreen, GLContextRecord* context);
    void ApplyCursorVisibility();
    void ApplyCursorLock();

    SDL_Window* m_Window = nullptr;
    int32_t m_Display = 0;
    Resolution m_DesktopMode;
    bool m_ShowCursorRequest = true;
    bool m_CursorVisible = true;
    bool m_CursorLocked = false;
    bool m_WindowCursorHide = true;
    // Size changes the player made itself, not to be taken as the user's resize.
    bool m_Switching = false;

    uint32_t m_OffscreenTexture = 0; // the engine's texture ID
    uint32_t m_OffscreenTextureName = 0;
    uint32_t m_OffscreenFramebuffer = 0;
    uint32_t m_MultisampleColor = 0;
    uint32_t m_MultisampleFramebuffer = 0;
    uint32_t m_DepthBuffer = 0;
    int32_t m_OffscreenWidth = 0;
    int32_t m_OffscreenHeight = 0;
    int32_t m_OffscreenSamples = 0;
    bool m_OffscreenLinear = false;
    // The drawable size the offscreen frame is stretched over, read where the device presents.
    std::atomic<int32_t> m_PresentWidth{0};
    std::atomic<int32_t> m_PresentHeight{0};

    QuitQuestion m_QuitQuestion = nullptr;
    ShowMessageBoxFunction m_ShowMessageBox = nullptr;
    bool m_QuitQuestionOpen = false;
};

// Adds a mode to a list the way the display list is built: a size already listed is not added
// again; its rate becomes refreshRate when that equals the preferred rate (non-zero), else, with no
// preferred rate, the higher of the two.
void AddResolution(std::vector<ScreenManager::Resolution>& modes, int32_t width, int32_t height, int32_t refreshRate,
                   int32_t preferredRefreshRate);
