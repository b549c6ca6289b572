/*
 * Carries releases from any thread to the main thread: ReleaseOnMainThread appends to a
 * mutex-guarded vector and mirrors its size in an atomic count, and DrainMainThreadReleases swaps
 * the vector out and runs its entries in order.
 */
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
} // namespace

// Read without the lock to keep the drain free when nothing is queued.
std::atomic<size_t> gQueuedMainThreadReleaseCount{0};

void ReleaseOnMainThread(MainThreadReleaseFunction* release, void* data)
{
    if (release == nullptr)
        return;
    if (Thread::CurrentThreadIsMainThread())
    {
        // Earlier requests from other threads run first, so this release does not overtake them.
        DrainMainThreadReleases();
        release(data);
        return;
    }
    std::lock_guard<std::mutex> lock(s_Mutex);
    s_Queue.push_back({release, data});
    // Stored while the lock is held, so the count and the vector change together.
    gQueuedMainThreadReleaseCount.store(s_Queue.size(), std::memory_order_release);
}

void DrainMainThreadReleases()
{
    if (gQueuedMainThreadReleaseCount.load(std::memory_order_acquire) == 0 || !Thread::CurrentThreadIsMainThread())
        return;
    std::vector<QueuedRelease> taken;
    {
        std::lock_guard<std::mutex> lock(s_Mutex);
        // Leaves s_Queue empty, so a release queued during the run below waits for a later drain.
        taken.swap(s_Queue);
        gQueuedMainThreadReleaseCount.store(0, std::memory_order_release);
    }
    // Outside the lock: a release may queue further releases.
    for (const QueuedRelease& entry : taken)
        entry.release(entry.data);
}
