#pragma once
// SDL2 as the application services: its video and event subsystems started once per process, and
// the event pump that hands every event the window system delivers to the subscribed handlers (the
// player window for window events, the input layer for keys, mouse, text and joysticks). Everything
// here runs on the main thread.
#include <string>

union SDL_Event;

namespace SDLEventPump
{
// Starts SDL's video and event subsystems; later calls answer at once. False with the reason in
// error when no display can be opened (no X server, or neither DISPLAY nor a Wayland socket, when
// SDL is not even asked); SDL is then left stopped.
bool InitializeVideo(std::string& error);
bool IsVideoInitialized();
// Stops SDL entirely (every subsystem anyone started); the next InitializeVideo starts it again.
void Shutdown();

// A handler answers true when it used the event up: handlers after it do not see it.
typedef bool (*Handler)(const SDL_Event& event, void* userData);

// The order in which handlers see an event: lower first, equal ones in subscription order.
enum HandlerOrder
{
    kOrderInput = 0,    // keyboard, mouse, text input, joysticks
    kOrderWindow = 100, // the player window: close, resize, full screen, focus
};

// Subscribes handler (with its userData); subscribing the same pair twice keeps one entry.
void AddHandler(Handler handler, void* userData, int order);
void RemoveHandler(Handler handler, void* userData);
// Hands one event to the handlers; true when one used it up.
bool Dispatch(const SDL_Event& event);
// Dispatches every queued event. When the queue is empty it waits up to waitSeconds (0: not at all)
// for one. The number of events dispatched; 0 without video.
int PumpEvents(double waitSeconds);
} // namespace SDLEventPump
