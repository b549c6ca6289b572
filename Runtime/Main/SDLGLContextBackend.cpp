/*
 * Makes, binds, presents and destroys OpenGL contexts through SDL, handing them to the engine as
 * opaque pointers. ChooseFormat has to run first: it brings video up and makes the hidden window
 * that contexts fall back to while no target window is set. CreateNativeContext then returns a
 * heap record pairing a context with its window, and the other calls cast the pointer back to that
 * record until DestroyNativeContext frees it. Shutdown comes last, since contexts refer to the
 * window it destroys.
 */
#include "Runtime/Main/SDLGLContextBackend.h"

#include <SDL.h>

#include "Platform/Linux/SDLEventPump.h"

namespace
{
// SDL needs the window as well as the context to make a context current, so the two travel
// together. The window is borrowed: deleting the record leaves it alone.
struct SDLNativeContext
{
    SDL_GLContext context = nullptr;
    SDL_Window* window = nullptr;
};
} // namespace

void SDLGLContextBackend::ApplyWindowPixelFormat()
{
    // 8-bit RGB with 24-bit depth and 8-bit stencil, double buffered, no multisampling: every
    // window gets the same visual, so any context can be made current with any of them.
    SDL_GL_SetAttribute(SDL_GL_RED_SIZE, 8);
    SDL_GL_SetAttribute(SDL_GL_GREEN_SIZE, 8);
    SDL_GL_SetAttribute(SDL_GL_BLUE_SIZE, 8);
    SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 24);
    SDL_GL_SetAttribute(SDL_GL_STENCIL_SIZE, 8);
    SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
    SDL_GL_SetAttribute(SDL_GL_MULTISAMPLEBUFFERS, 0);
    SDL_GL_SetAttribute(SDL_GL_MULTISAMPLESAMPLES, 0);
    // The compatibility profile: the device uses the fixed-function pipeline too.
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_COMPATIBILITY);
}

bool SDLGLContextBackend::ChooseFormat(const GLContextParams&, std::string& error)
{
    // A repeated call keeps the window, which existing contexts may be bound to.
    if (m_HiddenWindow != nullptr)
        return true;
    if (!SDLEventPump::InitializeVideo(error))
        return false;
    ApplyWindowPixelFormat();
    m_HiddenWindow = SDL_CreateWindow("", 0, 0, 1, 1, SDL_WINDOW_OPENGL | SDL_WINDOW_HIDDEN);
    if (m_HiddenWindow == nullptr)
    {
        error = std::string("no OpenGL window: ") + SDL_GetError();
        return false;
    }
    return true;
}

void* SDLGLContextBackend::CreateNativeContext(void* share, const GLContextParams&, std::string& error)
{
    SDL_Window* window = m_TargetWindow != nullptr ? m_TargetWindow : m_HiddenWindow;
    // Counts down before the window is looked at: a count of 2 fails the next two calls, and the
    // third goes through.
    if (m_FailCreations > 0)
    {
        --m_FailCreations;
        error = "the driver refused the context";
        return nullptr;
    }
    if (window == nullptr)
    {
        error = "no window to make an OpenGL context for";
        return nullptr;
    }
    // SDL makes the new context current: whatever was current comes back afterwards.
    SDL_Window* previousWindow = SDL_GL_GetCurrentWindow();
    SDL_GLContext previousContext = SDL_GL_GetCurrentContext();
    SDLNativeContext* shareWith = static_cast<SDLNativeContext*>(share);
    // SDL can share objects only with the context that is current, so the share partner is bound
    // before the creation.
    if (shareWith != nullptr && SDL_GL_MakeCurrent(shareWith->window, shareWith->context) != 0)
    {
        error = std::string("the shared context could not be made current: ") + SDL_GetError();
        return nullptr;
    }
    ApplyWindowPixelFormat();
    SDL_GL_SetAttribute(SDL_GL_SHARE_WITH_CURRENT_CONTEXT, shareWith != nullptr ? 1 : 0);
    SDL_GLContext context = SDL_GL_CreateContext(window);
    // The text is taken now because the SDL calls below could replace it.
    if (context == nullptr)
        error = std::string("SDL_GL_CreateContext failed: ") + SDL_GetError();
    // The attribute is global to SDL: left at 1, a context created elsewhere would share with
    // whatever was current.
    SDL_GL_SetAttribute(SDL_GL_SHARE_WITH_CURRENT_CONTEXT, 0);
    SDL_GL_MakeCurrent(previousWindow, previousContext);
    if (context == nullptr)
        return nullptr;
    SDLNativeContext* native = new SDLNativeContext();
    native->context = context;
    native->window = window;
    return native;
}

// A null pointer is a request too: it leaves the thread without a current context.
bool SDLGLContextBackend::MakeNativeCurrent(void* nativePointer, std::string& error)
{
    SDLNativeContext* native = static_cast<SDLNativeContext*>(nativePointer);
    const int result = native != nullptr ? SDL_GL_MakeCurrent(native->window, native->context)
                                         : SDL_GL_MakeCurrent(nullptr, nullptr);
    if (result != 0)
    {
        error = SDL_GetError();
        return false;
    }
    return true;
}

bool SDLGLContextBackend::DestroyNativeContext(void* nativePointer, std::string&)
{
    SDLNativeContext* native = static_cast<SDLNativeContext*>(nativePointer);
    if (native == nullptr)
        return true;
    // Afterwards the thread has no current context until the caller binds another.
    if (SDL_GL_GetCurrentContext() == native->context)
        SDL_GL_MakeCurrent(nullptr, nullptr);
    SDL_GL_DeleteContext(native->context);
    delete native;
    return true;
}

void* SDLGLContextBackend::GetProcAddress(const char* name)
{
    return SDL_GL_GetProcAddress(name);
}

void SDLGLContextBackend::PresentNative(GLContextRecord& context)
{
    SDLNativeContext* native = static_cast<SDLNativeContext*>(context.native);
    // The hidden window shows nothing, so its contexts skip both the hook and the swap.
    if (native == nullptr || native->window == m_HiddenWindow)
        return;
    if (m_PresentHook != nullptr)
        m_PresentHook(context, m_PresentHookData);
    SDL_GL_SwapWindow(native->window);
}

bool SDLGLContextBackend::SetNativeSwapInterval(void* nativePointer, int32_t interval)
{
    SDLNativeContext* native = static_cast<SDLNativeContext*>(nativePointer);
    // The interval belongs to the context current on this thread.
    if (native == nullptr || SDL_GL_GetCurrentContext() != native->context)
        return false;
    return SDL_GL_SetSwapInterval(interval) == 0;
}

SDL_Window* SDLGLContextBackend::GetContextWindow(GraphicsContextHandle context)
{
    if (context == nullptr || context->native == nullptr)
        return nullptr;
    return static_cast<SDLNativeContext*>(context->native)->window;
}

void SDLGLContextBackend::Shutdown()
{
    if (m_HiddenWindow != nullptr)
    {
        SDL_DestroyWindow(m_HiddenWindow);
        m_HiddenWindow = nullptr;
    }
    // The target window belongs to the caller and is merely forgotten.
    m_TargetWindow = nullptr;
}

SDLGLContextBackend& GetSDLGLContextBackend()
{
    static SDLGLContextBackend s_Backend;
    return s_Backend;
}
