#include "Runtime/Mono/MainThreadReleaseQueue.h"

#include <atomic>
#include <mutex>
#include <utility>
#include <vector>

#include "Runtime/Foundation/Thread.h"

namespace
{
struct QueuedRelease
{
    MainThreadReleaseFunction* release;
    void* data;
};

std::mutex s_Mutex;
std::vector<QueuedRelease> s_Queue;
// Read without the lock to keep the drain free when nothing is queued.
std::atomic<size_t> s_QueuedCount{0};
} // namespace

void ReleaseOnMainThread(MainThreadReleaseFunction* release, void* data)
{
    if (release == nullptr)
        return;
    if (Thread::CurrentThreadIsMainThread())
    {
        DrainMainThreadReleases();
        release(data);
        return;
    }
    std::lock_guard<std::mutex> lock(s_Mutex);
    s_Queue.push_back({release, data});
    s_QueuedCount.store(s_Queue.size(), std::memory_order_release);
}

void DrainMainThreadReleases()
{
    if (s_QueuedCount.load(std::memory_order_acquire) == 0 || !Thread::CurrentThreadIsMainThread())
        return;
    std::vector<QueuedRelease> taken;
    {
        std::lock_guard<std::mutex> lock(s_Mutex);
        taken.swap(s_Queue);
        s_QueuedCount.store(0, std::memory_order_release);
    }
    // Outside the lock: a release may queue further releases.
    for (const QueuedRelease& entry : taken)
        entry.release(entry.data);
}

size_t GetQueuedMainThreadReleaseCount()
{
    return s_QueuedCount.load(std::memory_order_acquire);
}
