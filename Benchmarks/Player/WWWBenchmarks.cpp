// A 256 MB body from a loopback HTTP server in this process, downloaded by the engine's WWW into
// memory, against the `curl` command on the same URL in the same iteration (writing to /dev/null).
// Counters: "www_MBps", "curl_MBps", "ratio_pct" (goal: at least 80), and "copies_per_byte": bytes
// written into the download buffer plus bytes moved when it was reallocated elsewhere, per byte of
// body (1.0 = every byte copied once, out of the transport's buffer). The time is the WWW's.
#include <benchmark/benchmark.h>

#include <spawn.h>
#include <sys/wait.h>

#include <chrono>
#include <cstdlib>
#include <memory>
#include <string>

#include "Runtime/Player/WWW.h"
#include "Tests/Support/LoopbackHttpServer.h"

extern char** environ;

namespace
{
constexpr size_t kBodySize = 256u << 20;

double Seconds(std::chrono::steady_clock::duration duration)
{
    return std::chrono::duration<double>(duration).count();
}

// The curl command's wall time for the URL; negative when it could not run or failed.
double RunCurlCommand(const std::string& url)
{
    const char* argv[] = {"curl", "-s", "-f", "--noproxy", "*", "-o", "/dev/null", url.c_str(), nullptr};
    auto start = std::chrono::steady_clock::now();
    pid_t child = 0;
    if (posix_spawnp(&child, "curl", nullptr, nullptr, const_cast<char**>(argv), environ) != 0)
        return -1.0;
    int status = 0;
    if (waitpid(child, &status, 0) != child || !WIFEXITED(status) || WEXITSTATUS(status) != 0)
        return -1.0;
    return Seconds(std::chrono::steady_clock::now() - start);
}

void BM_WWWDownload256MBAgainstCurl(benchmark::State& state)
{
    for (const char* name : {"http_proxy", "HTTP_PROXY", "all_proxy", "ALL_PROXY", "KAVRA_PROXYSERVER"})
        unsetenv(name);
    const bool withLength = state.range(0) != 0;
    auto body = std::make_shared<std::string>(kBodySize, 'k');
    for (size_t i = 0; i < kBodySize; i += 4096)
        (*body)[i] = (char)(i >> 12);
    LoopbackHttpServer server;
    if (!server.Start([&](const LoopbackHttpServer::Request&) {
            LoopbackHttpServer::Response response;
            response.body = body;
            response.sendContentLength = withLength;
            response.writeSize = 1u << 20;
            return response;
        }))
    {
        state.SkipWithError("no loopback server");
        return;
    }
    const std::string url = server.Url("/large");

    double wwwSeconds = 0.0, curlSeconds = 0.0, copies = 0.0;
    int iterations = 0;
    for (auto _ : state)
    {
        ResetWWWDataStatistics();
        auto start = std::chrono::steady_clock::now();
        WWW* www = WWW::Create(url.c_str(), nullptr, -1, WWW::Headers());
        size_t size = www->GetSize();
        double elapsed = Seconds(std::chrono::steady_clock::now() - start);
        bool ok = size == kBodySize && www->GetError().empty();
        www->Release();
        if (!ok)
        {
            state.SkipWithError("the download failed");
            return;
        }
        state.SetIterationTime(elapsed);
        WWWDataStatistics statistics = GetWWWDataStatistics();
        copies += double(statistics.bytesReceived + statistics.bytesMovedByGrowth) / double(kBodySize);
        wwwSeconds += elapsed;

        double curl = RunCurlCommand(url);
        if (curl < 0.0)
        {
            state.SkipWithError("the curl command could not download the URL");
            return;
        }
        curlSeconds += curl;
        ++iterations;
    }
    const double megabytes = double(kBodySize) / (1024.0 * 1024.0) * iterations;
    state.SetBytesProcessed(int64_t(kBodySize) * iterations);
    state.counters["www_MBps"] = megabytes / wwwSeconds;
    state.counters["curl_MBps"] = megabytes / curlSeconds;
    state.counters["ratio_pct"] = 100.0 * curlSeconds / wwwSeconds;
    state.counters["copies_per_byte"] = copies / iterations;
}
BENCHMARK(BM_WWWDownload256MBAgainstCurl)
    ->ArgName("content_length")
    ->Arg(1)
    ->Arg(0)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(5);
}
