#pragma once
// An X server of the test's own: Xvfb started on a display number it picks itself (-displayfd),
// with a screen of the asked size, DISPLAY pointed at it while the session lives, stopped at the
// end. When the Xvfb program is not installed the session is not available and SkipReason() says
// why (tests then skip); any other failure to start is reported as a failure reason too.
#include <errno.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <string>
#include <vector>

#include "Support/EnvironmentOverride.h"

extern char** environ;

class XvfbSession
{
public:
    XvfbSession(int width = 1024, int height = 768)
    {
        const std::string program = FindProgram("Xvfb");
        if (program.empty())
        {
            m_SkipReason = "Xvfb is not installed (package xvfb): the window tests are skipped";
            return;
        }
        int pipeEnds[2];
        if (pipe(pipeEnds) != 0)
        {
            m_Error = "no pipe for Xvfb's display number";
            return;
        }
        fcntl(pipeEnds[0], F_SETFD, FD_CLOEXEC);
        std::vector<std::string> arguments = {program, "-displayfd", std::to_string(pipeEnds[1]), "-screen", "0",
                                              std::to_string(width) + "x" + std::to_string(height) + "x24",
                                              "-nolisten", "tcp", "-noreset"};
        std::vector<char*> argv;
        for (std::string& a : arguments)
            argv.push_back(a.data());
        argv.push_back(nullptr);
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        // Its chatter stays out of the test's output.
        posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
        posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
        const int spawned = posix_spawn(&m_Pid, program.c_str(), &actions, nullptr, argv.data(), environ);
        posix_spawn_file_actions_destroy(&actions);
        close(pipeEnds[1]);
        if (spawned != 0)
        {
            close(pipeEnds[0]);
            m_Pid = -1;
            m_Error = "Xvfb could not be started";
            return;
        }
        // The number arrives once the server accepts connections (bounded wait).
        std::string number;
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        while (std::chrono::steady_clock::now() < deadline)
        {
            pollfd p{pipeEnds[0], POLLIN, 0};
            if (poll(&p, 1, 100) <= 0)
                continue;
            char c = 0;
            const ssize_t got = read(pipeEnds[0], &c, 1);
            if (got <= 0 || c == '\n')
                break;
            number.push_back(c);
        }
        close(pipeEnds[0]);
        if (number.empty())
        {
            m_Error = "Xvfb did not report a display number";
            Stop();
            return;
        }
        m_Display = ":" + number;
        // A test program that ends through exit() (an X error, a failed assertion in a helper) does
        // not leave its server behind.
        Running().push_back(m_Pid);
        static const int s_Registered = atexit(&StopAllAtExit);
        (void)s_Registered;
        m_Environment.Set("DISPLAY", m_Display.c_str());
        // SDL must use the X server, not a driver left in the environment.
        m_Environment.Set("SDL_VIDEODRIVER", "x11");
        m_Environment.Unset("WAYLAND_DISPLAY");
    }
    ~XvfbSession() { Stop(); }
    XvfbSession(const XvfbSession&) = delete;
    XvfbSession& operator=(const XvfbSession&) = delete;

    bool IsRunning() const { return m_Pid > 0 && !m_Display.empty(); }
    // Non-empty when Xvfb is not installed.
    const std::string& SkipReason() const { return m_SkipReason; }
    // Non-empty when Xvfb is installed but did not come up.
    const std::string& Error() const { return m_Error; }
    // ":<n>"
    const std::string& Display() const { return m_Display; }

    void Stop()
    {
        if (m_Pid <= 0)
            return;
        kill(m_Pid, SIGTERM);
        int status = 0;
        while (waitpid(m_Pid, &status, 0) == -1 && errno == EINTR)
        {
        }
        std::vector<pid_t>& running = Running();
        for (size_t i = 0; i < running.size(); ++i)
        {
            if (running[i] == m_Pid)
            {
                running.erase(running.begin() + (long)i);
                break;
            }
        }
        m_Pid = -1;
    }

    // A program found on PATH, empty when none.
    static std::string FindProgram(const std::string& name)
    {
        const char* path = getenv("PATH");
        std::string list = path != nullptr ? path : "/usr/bin:/bin";
        size_t start = 0;
        while (start <= list.size())
        {
            const size_t end = list.find(':', start);
            const std::string folder = list.substr(start, end == std::string::npos ? std::string::npos : end - start);
            const std::string candidate = (folder.empty() ? std::string(".") : folder) + "/" + name;
            if (access(candidate.c_str(), X_OK) == 0)
                return candidate;
            if (end == std::string::npos)
                break;
            start = end + 1;
        }
        return std::string();
    }

private:
    static std::vector<pid_t>& Running()
    {
        static std::vector<pid_t> s_Running;
        return s_Running;
    }
    static void StopAllAtExit()
    {
        for (pid_t pid : Running())
            kill(pid, SIGTERM);
        Running().clear();
    }

    pid_t m_Pid = -1;
    std::string m_Display;
    std::string m_SkipReason;
    std::string m_Error;
    EnvironmentOverride m_Environment;
};
