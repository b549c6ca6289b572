#pragma once
// CPU time of a whole process and of one thread, for benchmarks that compare against a peer by CPU
// rather than wall time (a batch frame cheaper than the frame limiter's step reads as the step).
// The scheduler's own run times (/proc/<pid>/task/*/schedstat, nanoseconds) are read, so threads
// that have already ended are not counted: sample while the threads live.
#include <cstdio>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <string>
#include <sys/types.h>

namespace benchcpu
{
// Nanoseconds the scheduler has run the task whose folder is given.
inline unsigned long long TaskRunNanoseconds(const std::filesystem::path& task)
{
    unsigned long long ns = 0;
    if (FILE* f = fopen((task / "schedstat").c_str(), "r"))
    {
        if (fscanf(f, "%llu", &ns) != 1)
            ns = 0;
        fclose(f);
    }
    return ns;
}

struct ProcessSample
{
    double allThreadsSeconds = 0.0; // every live thread of the process
    double mainThreadSeconds = 0.0; // the thread whose ID is the process's
    int threads = 0;
};

// A sample of the process `pid` (0: this process).
inline ProcessSample SampleProcess(pid_t pid = 0)
{
    namespace fs = std::filesystem;
    const std::string root = pid == 0 ? std::string("/proc/self") : "/proc/" + std::to_string(pid);
    std::string mainTask = pid == 0 ? std::string() : std::to_string(pid);
    if (pid == 0)
    {
        std::error_code error;
        mainTask = fs::read_symlink("/proc/self", error).filename().string();
    }
    ProcessSample sample;
    std::error_code error;
    for (const auto& task : fs::directory_iterator(root + "/task", error))
    {
        const double seconds = (double)TaskRunNanoseconds(task.path()) * 1e-9;
        sample.allThreadsSeconds += seconds;
        if (task.path().filename() == mainTask)
            sample.mainThreadSeconds = seconds;
        ++sample.threads;
    }
    return sample;
}

// CPU seconds of the calling thread.
inline double CallingThreadSeconds()
{
    timespec t = {};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return (double)t.tv_sec + (double)t.tv_nsec * 1e-9;
}
} // namespace benchcpu
