#pragma once
// OpenGL contexts on SDL2 windows (GLX under X11) for the interactive player. The master context
// lives on a hidden window of its own; every other context is made for the player window once
// the screen manager has one (before that, for the hidden window too). Presenting swaps the
// window's buffers after the screen manager's hook has copied an offscreen frame onto it.
#include <cstdint>

#include "Runtime/Gfx/GL/GLContext.h"

struct SDL_Window;

class SDLGLContextBackend : public GLContextBackend
{
public:
    // Runs right before a context's window buffers are swapped (the offscreen frame's blit).
    typedef void (*PresentHook)(GLContextRecord& context, void* userData);

    // SDL may be gone at process exit: the hidden window goes with Shutdown only.
    ~SDLGLContextBackend() override {}

    bool ChooseFormat(const GLContextParams& params, std::string& error) override;
    void* CreateNativeContext(void* share, const GLContextParams& params, std::string& error) override;
    bool MakeNativeCurrent(void* native, std::string& error) override;
    bool DestroyNativeContext(void* native, std::string& error) override;
    void* GetProcAddress(const char* name) override;
    bool UsesOffscreenScreen() const override { return false; }
    void PresentNative(GLContextRecord& context) override;
    bool SetNativeSwapInterval(void* native, int32_t interval) override;
    int32_t GetMaxSwapInterval() const override { return 1; }

    // The window new contexts are made for (null: the hidden window).
    void SetTargetWindow(SDL_Window* window) { m_TargetWindow = window; }
    SDL_Window* GetTargetWindow() const { return m_TargetWindow; }
    // The window a context draws into (null for none).
    static SDL_Window* GetContextWindow(GraphicsContextHandle context);
    void SetPresentHook(PresentHook hook, void* userData)
    {
        m_PresentHook = hook;
        m_PresentHookData = userData;
    }
    // The pixel format every window of the player must be made with (SDL's GL attributes).
    static void ApplyWindowPixelFormat();
    // The next count context creations fail, as a driver that refuses them would (tests of the
    // failure paths).
    void FailContextCreations(int count) { m_FailCreations = count; }
    // Destroys the hidden window (after every context is gone).
    void Shutdown();

private:
    SDL_Window* m_HiddenWindow = nullptr;
    SDL_Window* m_TargetWindow = nullptr;
    PresentHook m_PresentHook = nullptr;
    void* m_PresentHookData = nullptr;
    int m_FailCreations = 0;
};

// The process's backend, installed by the interactive player once SDL's video is up.
SDLGLContextBackend& GetSDLGLContextBackend();
