#include <gtest/gtest.h>

#include <SDL.h>

#include <string>
#include <vector>

#include "Platform/Linux/SDLEventPump.h"
#include "Support/EnvironmentOverride.h"
#include "Support/TempFiles.h"

namespace
{
struct Recorder
{
    std::string name;
    bool useUp = false;
    std::vector<std::string>* seen = nullptr;
};

bool Record(const SDL_Event& event, void* userData)
{
    Recorder* recorder = static_cast<Recorder*>(userData);
    recorder->seen->push_back(recorder->name + ":" + std::to_string(event.user.code));
    return recorder->useUp;
}

SDL_Event UserEvent(int code)
{
    SDL_Event event;
    SDL_zero(event);
    event.type = SDL_USEREVENT;
    event.user.code = code;
    return event;
}

struct Subscriptions
{
    std::vector<Recorder*> recorders;
    ~Subscriptions()
    {
        for (Recorder* r : recorders)
            SDLEventPump::RemoveHandler(&Record, r);
    }
    void Add(Recorder& r, int order)
    {
        recorders.push_back(&r);
        SDLEventPump::AddHandler(&Record, &r, order);
    }
};
} // namespace

TEST(SDLEventPump, HandlersSeeEventsByOrderThenSubscriptionUntilOneUsesItUp)
{
    std::vector<std::string> seen;
    Recorder window{"window", false, &seen};
    Recorder input{"input", false, &seen};
    Recorder late{"late input", false, &seen};
    Subscriptions subscriptions;
    subscriptions.Add(window, SDLEventPump::kOrderWindow);
    subscriptions.Add(input, SDLEventPump::kOrderInput);
    subscriptions.Add(late, SDLEventPump::kOrderInput);
    // The same pair again keeps one entry (now last among its order).
    subscriptions.Add(input, SDLEventPump::kOrderInput);

    EXPECT_FALSE(SDLEventPump::Dispatch(UserEvent(1)));
    EXPECT_EQ(seen, (std::vector<std::string>{"late input:1", "input:1", "window:1"}));

    seen.clear();
    input.useUp = true;
    EXPECT_TRUE(SDLEventPump::Dispatch(UserEvent(2)));
    EXPECT_EQ(seen, (std::vector<std::string>{"late input:2", "input:2"}));

    seen.clear();
    SDLEventPump::RemoveHandler(&Record, &input);
    EXPECT_FALSE(SDLEventPump::Dispatch(UserEvent(3)));
    EXPECT_EQ(seen, (std::vector<std::string>{"late input:3", "window:3"}));
}

TEST(SDLEventPump, PumpHandsEveryQueuedEventOverInOrder)
{
    // SDL's dummy video driver needs no display.
    EnvironmentOverride driver("SDL_VIDEODRIVER", "dummy");
    std::string error;
    ASSERT_TRUE(SDLEventPump::InitializeVideo(error)) << error;
    EXPECT_TRUE(SDLEventPump::IsVideoInitialized());
    SDL_FlushEvents(SDL_FIRSTEVENT, SDL_LASTEVENT);

    std::vector<std::string> seen;
    Recorder input{"input", false, &seen};
    Subscriptions subscriptions;
    subscriptions.Add(input, SDLEventPump::kOrderInput);
    for (int code = 1; code <= 3; ++code)
    {
        SDL_Event event = UserEvent(code);
        ASSERT_EQ(SDL_PushEvent(&event), 1);
    }
    EXPECT_EQ(SDLEventPump::PumpEvents(0.0), 3);
    EXPECT_EQ(seen, (std::vector<std::string>{"input:1", "input:2", "input:3"}));
    // An empty queue with a wait returns after it.
    EXPECT_EQ(SDLEventPump::PumpEvents(0.01), 0);

    SDLEventPump::Shutdown();
    EXPECT_FALSE(SDLEventPump::IsVideoInitialized());
    EXPECT_EQ(SDLEventPump::PumpEvents(0.0), 0);
}

TEST(SDLEventPump, NoDisplayIsAReportedFailure)
{
    EnvironmentOverride driver("SDL_VIDEODRIVER", "x11");
    driver.Set("DISPLAY", ":65000");
    std::string error;
    EXPECT_FALSE(SDLEventPump::InitializeVideo(error));
    EXPECT_FALSE(error.empty());
    EXPECT_FALSE(SDLEventPump::IsVideoInitialized());
}

TEST(SDLEventPump, WithNeitherDisplayNorWaylandSocketNothingIsProbed)
{
    // SDL's Wayland probe would print libwayland's complaint about XDG_RUNTIME_DIR on standard
    // error: without DISPLAY and without a compositor's socket SDL is not asked at all.
    TempFolder runtime;
    EnvironmentOverride environment("SDL_VIDEODRIVER", nullptr);
    environment.Unset("DISPLAY");
    environment.Unset("WAYLAND_DISPLAY");
    environment.Unset("WAYLAND_SOCKET");
    for (const char* runtimeFolder : {static_cast<const char*>(nullptr), runtime.Path().c_str()})
    {
        SCOPED_TRACE(runtimeFolder != nullptr ? runtimeFolder : "XDG_RUNTIME_DIR unset");
        // Set: a runtime folder without "wayland-0" in it.
        environment.Set("XDG_RUNTIME_DIR", runtimeFolder);
        testing::internal::CaptureStderr();
        std::string error;
        const bool opened = SDLEventPump::InitializeVideo(error);
        const std::string printed = testing::internal::GetCapturedStderr();
        EXPECT_FALSE(opened);
        EXPECT_EQ(error, "DISPLAY is not set and there is no Wayland socket");
        EXPECT_EQ(printed, "");
        EXPECT_FALSE(SDLEventPump::IsVideoInitialized());
        EXPECT_EQ(SDL_WasInit(SDL_INIT_VIDEO), 0u);
    }
}
