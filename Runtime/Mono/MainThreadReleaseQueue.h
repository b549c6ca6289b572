#pragma once
// Releases that managed finalizers trigger. Finalizers run on the runtime's finalizer thread, which
// must never touch engine records owned by the main thread: a release asked for there is queued
// (mutex-guarded) and run on the main thread when the queue is drained (at the next wrapper
// operation on the main thread, and once per frame by the player loop).
#include <atomic>
#include <cstddef>

typedef void MainThreadReleaseFunction(void* data);

// On the main thread the release runs at once (after the queued ones); on any other thread it is
// queued.
void ReleaseOnMainThread(MainThreadReleaseFunction* release, void* data);
// Runs every queued release in the order queued; main thread only (elsewhere nothing happens).
void DrainMainThreadReleases();
// Read without the lock (every wrapper request asks, so the read stays inline).
extern std::atomic<size_t> gQueuedMainThreadReleaseCount;
inline size_t GetQueuedMainThreadReleaseCount()
{
    return gQueuedMainThreadReleaseCount.load(std::memory_order_acquire);
}
