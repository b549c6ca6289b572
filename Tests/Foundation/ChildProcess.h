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

#include "Support/TempFiles.h"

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
    TempFolder folder;
    const std::string outPath = folder.Path("out");
    const std::string errPath = folder.Path("err");
    int outFd = open(outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    int errFd = open(errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    if (outFd < 0 || errFd < 0)
    {
        if (outFd >= 0)
            close(outFd);
        if (errFd >= 0)
            close(errFd);
        return result;
    }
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
    return result;
}
