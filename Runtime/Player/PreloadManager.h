#pragma once
// The background loading queue: operations are read one at a time on the "KavraPreload" thread and
// their objects integrated on the main thread within a time budget per frame.
#include <atomic>
#include <cstdint>
#include <deque>
#include <string>
#include <vector>

#include "Runtime/Foundation/Mutex.h"
#include "Runtime/Foundation/Semaphore.h"
#include "Runtime/Foundation/Thread.h"
#include "Runtime/Player/AsyncOperation.h"

class PreloadManagerOperation : public AsyncOperation
{
public:
    bool IsDone() const override { return m_Done.load(std::memory_order_acquire); }
    float GetProgress() const override { return m_Progress.load(std::memory_order_relaxed); }

    // Loading thread: reads the objects and waits until the main thread has taken them all.
    virtual void Perform() = 0;
    // Main thread, once Perform has returned.
    virtual void IntegrateMainThread() {}
    // True when the frame after the request must not end before this operation has completed (a
    // synchronous level load): the frame step then finishes the whole queue.
    virtual bool MakesMainThreadWait() const { return false; }

    void SetDone()
    {
        m_Progress.store(1.0f, std::memory_order_relaxed);
        m_Done.store(true, std::memory_order_release);
    }

protected:
    std::atomic<float> m_Progress{0.0f};

private:
    std::atomic<bool> m_Done{false};
};

// Loads stored objects by instance ID (resource loads).
class LoadObjectsOperation : public PreloadManagerOperation
{
public:
    explicit LoadObjectsOperation(const std::vector<int32_t>& instanceIDs) : m_InstanceIDs(instanceIDs) {}
    void Perform() override;

private:
    std::vector<int32_t> m_InstanceIDs;
};

// Loads every object of one serialized file (levels and asset bundles).
class LoadFileOperation : public PreloadManagerOperation
{
public:
    LoadFileOperation(const std::string& path, bool preallocate) : m_Path(path), m_Preallocate(preallocate) {}
    void Perform() override;
    // 0 when the file was read, 1 when it could not be opened; valid once done.
    int GetResult() const { return m_Result; }

private:
    std::string m_Path;
    bool m_Preallocate;
    int m_Result = 0;
};

class PreloadManager
{
public:
    PreloadManager();
    ~PreloadManager();

    // Queues the operation (the queue holds a reference) and starts the thread when needed.
    void AddToQueue(PreloadManagerOperation* operation);
    // Main thread, once per frame: integrates within the budget and finishes completed operations;
    // when a queued or running operation makes the main thread wait, completes every operation.
    void UpdatePreloading();
    void CompleteAllOperations();
    bool IsLoadingAnything();
    // Whether a queued or running operation makes the main thread wait.
    bool HasOperationThatMakesMainThreadWait();
    void Stop();

    void SetThreadPriority(int32_t priority);
    int32_t GetThreadPriority() const { return m_Priority.load(std::memory_order_relaxed); }
    // Seconds of integration per frame for a background loading priority.
    static float GetIntegrationTimeBudget(int32_t priority);

private:
    static void* ThreadEntry(void* self);
    void Run();
    // One integration step without the synchronous-operation check.
    void UpdatePreloadingStep();

    Thread m_Thread;
    Semaphore m_Wake;
    Mutex m_QueueMutex;
    std::deque<PreloadManagerOperation*> m_Queue;
    std::deque<PreloadManagerOperation*> m_Finished;
    PreloadManagerOperation* m_Current = nullptr; // under the queue mutex
    std::atomic<bool> m_Quit{false};
    std::atomic<int32_t> m_Priority{kBelowNormalPriority};
};

PreloadManager& GetPreloadManager();
void StopPreloadManager();
