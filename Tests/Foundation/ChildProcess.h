#pragma once
// Runs a piece of a test in a forked child, for code that changes process-wide state (standard
// output, the console file, the environment) that must not leak into other tests. The child's
// standard output and error go to files the parent reads back.
#include <fcntl.h>
#include <functional>
#include <string>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>

struct ChildResult
{
    int exitCode = -1; // -1 when the child did not exit normally
    std::string out;
    std::string err;
};

inline std::string ReadWholeFile(const std::string& path)
{
    std::string data;
    FILE* file = fopen(path.c_str(), "rb");
    if (!file)
        return data;
    char buffer[4096];
    size_t n;
    while ((n = fread(buffer, 1, sizeof(buffer), file)) > 0)
        data.append(buffer, n);
    fclose(file);
    return data;
}

inline bool PathExists(const std::string& path)
{
    return access(path.c_str(), F_OK) == 0;
}

inline ChildResult RunInChild(const std::function<int()>& body)
{
    ChildResult result;
    char outPath[] = "/tmp/kavra-child-out-XXXXXX";
    char errPath[] = "/tmp/kavra-child-err-XXXXXX";
    int outFd = mkstemp(outPath);
    int errFd = mkstemp(errPath);
    if (outFd < 0 || errFd < 0)
        return result;
    fflush(stdout);
    fflush(stderr);
    pid_t pid = fork();
    if (pid == 0)
    {
        dup2(outFd, STDOUT_FILENO);
        dup2(errFd, STDERR_FILENO);
        close(outFd);
        close(errFd);
        int code = body();
        fflush(stdout);
        fflush(stderr);
        _exit(code);
    }
    close(outFd);
    close(errFd);
    int status = 0;
    if (pid > 0 && waitpid(pid, &status, 0) == pid && WIFEXITED(status))
        result.exitCode = WEXITSTATUS(status);
    result.out = ReadWholeFile(outPath);
    result.err = ReadWholeFile(errPath);
    unlink(outPath);
    unlink(errPath);
    return result;
}
