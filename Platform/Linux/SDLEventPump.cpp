#include "Platform/Linux/SDLEventPump.h"

#include <SDL.h>

#include <sys/stat.h>

#include <algorithm>
#include <cstdlib>
#include <vector>

#include "Platform/Linux/OnDemandLibrary.h"

namespace
{
struct Subscription
{
    SDLEventPump::Handler handler;
    void* userData;
    int order;
};

std::vector<Subscription> s_Handlers;
bool s_VideoInitialized = false;

bool IsSet(const char* variable)
{
    const char* value = getenv(variable);
    return value != nullptr && value[0] != '\0';
}

// Where libwayland would connect: WAYLAND_SOCKET (a connected descriptor), else WAYLAND_DISPLAY
// (default "wayland-0"), an absolute path or a name in XDG_RUNTIME_DIR.
bool WaylandSocketExists()
{
    if (IsSet("WAYLAND_SOCKET"))
        return true;
    const char* name = IsSet("WAYLAND_DISPLAY") ? getenv("WAYLAND_DISPLAY") : "wayland-0";
    std::string path;
    if (name[0] == '/')
        path = name;
    else if (IsSet("XDG_RUNTIME_DIR"))
        path = std::string(getenv("XDG_RUNTIME_DIR")) + "/" + name;
    else
        return false;
    struct stat info;
    return stat(path.c_str(), &info) == 0 && S_ISSOCK(info.st_mode);
}

// The desktop window systems there is a way to: X11 with DISPLAY, Wayland with a compositor's
// socket. Without either nothing is probed: SDL's Wayland probe prints libwayland's complaint
// about XDG_RUNTIME_DIR on standard error, and no window would open anyway.
std::string ReachableVideoDrivers()
{
    std::string drivers;
    if (IsSet("DISPLAY"))
        drivers = "x11";
    if (WaylandSocketExists())
        drivers += drivers.empty() ? "wayland" : ",wayland";
    return drivers;
}
} // namespace

namespace SDLEventPump
{
bool InitializeVideo(std::string& error)
{
    if (s_VideoInitialized)
        return true;
    // The player takes over no signals: quitting goes through the game's own quit sequence.
    SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
    // A compositor must not be switched off by a windowed game.
    SDL_SetHint(SDL_HINT_VIDEO_X11_NET_WM_BYPASS_COMPOSITOR, "0");
    // A desktop's window system only, of those reachable; a console without one (KMS) gets no
    // window (SDL_VIDEODRIVER still picks any driver).
    if (getenv("SDL_VIDEODRIVER") == nullptr)
    {
        const std::string drivers = ReachableVideoDrivers();
        if (drivers.empty())
        {
            error = "DISPLAY is not set and there is no Wayland socket";
            return false;
        }
        SDL_SetHint(SDL_HINT_VIDEODRIVER, drivers.c_str());
    }
    if (SDL_InitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS) != 0)
    {
        error = SDL_GetError();
        KeepLoadedLibrariesMapped();
        SDL_QuitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS);
        return false;
    }
    s_VideoInitialized = true;
    return true;
}

bool IsVideoInitialized()
{
    return s_VideoInitialized;
}

void Shutdown()
{
    // SDL unloads the GL library and what it brought in.
    KeepLoadedLibrariesMapped();
    SDL_Quit();
    s_VideoInitialized = false;
}

void AddHandler(Handler handler, void* userData, int order)
{
    if (handler == nullptr)
        return;
    RemoveHandler(handler, userData);
    const auto position = std::find_if(s_Handlers.begin(), s_Handlers.end(),
                                       [order](const Subscription& s) { return s.order > order; });
    s_Handlers.insert(position, Subscription{handler, userData, order});
}

void RemoveHandler(Handler handler, void* userData)
{
    s_Handlers.erase(std::remove_if(s_Handlers.begin(), s_Handlers.end(),
                                    [&](const Subscription& s) { return s.handler == handler && s.userData == userData; }),
                     s_Handlers.end());
}

bool Dispatch(const SDL_Event& event)
{
    // A handler may subscribe or unsubscribe while it runs: walk a copy.
    const std::vector<Subscription> handlers = s_Handlers;
    for (const Subscription& s : handlers)
    {
        if (s.handler(event, s.userData))
            return true;
    }
    return false;
}

int PumpEvents(double waitSeconds)
{
    if (!s_VideoInitialized)
        return 0;
    int count = 0;
    SDL_Event event;
    if (waitSeconds > 0.0)
    {
        const double milliseconds = std::min(waitSeconds * 1000.0, 1000.0 * 60.0);
        if (SDL_WaitEventTimeout(&event, (int)milliseconds) == 0)
            return 0;
        Dispatch(event);
        ++count;
    }
    while (SDL_PollEvent(&event) != 0)
    {
        Dispatch(event);
        ++count;
    }
    return count;
}
} // namespace SDLEventPump
