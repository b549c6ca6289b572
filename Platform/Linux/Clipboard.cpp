#include "Platform/Linux/Clipboard.h"

#include <SDL.h>

#include <cstring>
#include <mutex>

namespace
{
class InProcessClipboard : public ClipboardBackend
{
public:
    std::string GetText() override { return m_Text; }
    void SetText(const std::string& text) override { m_Text = text; }

private:
    std::string m_Text;
};

// The lock also covers the backend's calls: scripts and the GUI may use the clipboard from
// different threads, and the system clipboards are not safe to use concurrently.
std::mutex& ClipboardMutex()
{
    static std::mutex mutex;
    return mutex;
}

// The X server's (or Wayland compositor's) clipboard: other programs see what is set and give
// what they hold. SDL answers owned text at once and asks another owner through the display.
class SDLClipboard : public ClipboardBackend
{
public:
    std::string GetText() override
    {
        if (SDL_WasInit(SDL_INIT_VIDEO) == 0)
            return std::string();
        char* text = SDL_GetClipboardText();
        std::string result = text != nullptr ? text : "";
        if (text != nullptr)
            SDL_free(text);
        return result;
    }
    void SetText(const std::string& text) override
    {
        if (SDL_WasInit(SDL_INIT_VIDEO) != 0)
            SDL_SetClipboardText(text.c_str());
    }
};

InProcessClipboard s_InProcess;
SDLClipboard s_SDLClipboard;
ClipboardBackend* s_Backend = &s_InProcess; // under ClipboardMutex()
} // namespace

ClipboardBackend& GetSDLClipboardBackend()
{
    return s_SDLClipboard;
}

ClipboardBackend* SetClipboardBackend(ClipboardBackend* backend)
{
    std::lock_guard<std::mutex> lock(ClipboardMutex());
    ClipboardBackend* previous = s_Backend;
    s_Backend = backend != nullptr ? backend : &s_InProcess;
    return previous;
}

std::string GetClipboardText()
{
    std::lock_guard<std::mutex> lock(ClipboardMutex());
    return s_Backend->GetText();
}

void SetClipboardText(const std::string& text)
{
    std::lock_guard<std::mutex> lock(ClipboardMutex());
    s_Backend->SetText(std::string(text.c_str(), strnlen(text.c_str(), text.size())));
}
