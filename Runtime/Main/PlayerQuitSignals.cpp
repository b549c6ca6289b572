/*
 * Turns the first SIGINT or SIGTERM into a value that ordinary code polls, and a second into
 * immediate process exit. The start-up snapshot must come before installation, which reads it to
 * choose the signals to leave alone. Handler and poller share just the pending signal number.
 */
#include "Runtime/Main/PlayerQuitSignals.h"

#include <signal.h>
#include <unistd.h>

#include <atomic>
#include <cstring>

namespace
{
const int kQuitSignals[] = {SIGINT, SIGTERM};

// Handlers may only touch lock-free atomics.
static_assert(std::atomic<int>::is_always_lock_free);
std::atomic<int> s_QuitSignalsReceived{0};
std::atomic<int> s_PendingQuitSignal{0};
bool s_QuitSignalIgnoredAtStart[sizeof(kQuitSignals) / sizeof(kQuitSignals[0])] = {};
bool s_QuitSignalHandlersInstalled = false;

void WriteQuitSignalText(const char* text)
{
    // Stdio is not async-signal-safe; write is.
    const ssize_t ignored = write(STDERR_FILENO, text, strlen(text));
    (void)ignored;
}

void HandleQuitSignal(int signal)
{
    // The count spans both signals and is never reset: SIGINT followed by SIGTERM already takes
    // the exit path.
    if (s_QuitSignalsReceived.fetch_add(1) == 0)
    {
        s_PendingQuitSignal.store(signal);
        return;
    }
    // Asked twice: nothing here may wait for the engine, which is what did not finish.
    WriteQuitSignalText(signal == SIGINT ? "\nSecond SIGINT: the player ends at once.\n"
                                         : "\nSecond SIGTERM: the player ends at once.\n");
    // Skips exit handlers and stdio flushing, which could deadlock inside a handler. SIGINT gives
    // 130, SIGTERM 143.
    _exit(128 + signal);
}
} // namespace

void RememberInitialQuitSignalActions()
{
    for (size_t i = 0; i < sizeof(kQuitSignals) / sizeof(kQuitSignals[0]); ++i)
    {
        struct sigaction action;
        // A null new action only queries; a failed query counts as not ignored.
        s_QuitSignalIgnoredAtStart[i] =
            sigaction(kQuitSignals[i], nullptr, &action) == 0 && action.sa_handler == SIG_IGN;
    }
}

void InstallQuitSignalHandlers()
{
    if (s_QuitSignalHandlersInstalled)
        return;
    s_QuitSignalHandlersInstalled = true;
    for (size_t i = 0; i < sizeof(kQuitSignals) / sizeof(kQuitSignals[0]); ++i)
    {
        if (s_QuitSignalIgnoredAtStart[i])
            continue;
        struct sigaction action;
        memset(&action, 0, sizeof(action));
        action.sa_handler = &HandleQuitSignal;
        sigemptyset(&action.sa_mask);
        // Interrupted calls of the runtime and the drivers go on as if nothing happened.
        action.sa_flags = SA_RESTART;
        sigaction(kQuitSignals[i], &action, nullptr);
    }
}

int TakeQuitSignal()
{
    // Reading and clearing in one step reports the signal once.
    return s_PendingQuitSignal.exchange(0);
}
