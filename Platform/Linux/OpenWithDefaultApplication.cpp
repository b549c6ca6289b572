#include "Platform/Linux/OpenWithDefaultApplication.h"

#include <cerrno>
#include <cstring>
#include <spawn.h>
#include <sys/wait.h>
#include <thread>

#include "Runtime/Foundation/LogAssert.h"

extern char** environ;

bool OpenWithDefaultApplication(const std::string& path)
{
    char program[] = "xdg-open";
    char* argv[] = {program, const_cast<char*>(path.c_str()), nullptr};
    pid_t pid = 0;
    const int error = posix_spawnp(&pid, program, nullptr, nullptr, argv, environ);
    if (error != 0)
    {
        ErrorStringFormat("Could not open %s: xdg-open did not start (%s)", path.c_str(), strerror(error));
        return false;
    }
    // The opener may keep running; reap it when it ends without holding up the caller.
    std::thread([pid]() {
        int status = 0;
        while (waitpid(pid, &status, 0) == -1 && errno == EINTR)
        {
        }
    }).detach();
    return true;
}
