#pragma once
// The background loading queue: operations are performed one at a time on the "KavraPreload" thread
// (highest priority first, queue order on ties) and finished on the main thread, whose frame step
// integrates loaded objects within a time budget set by the background-loading priority.
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <string>
#include <vector>

#include "Runtime/Foundation/Mutex.h"
#include "Runtime/Foundation/Semaphore.h"
#include "Runtime/Foundation/Thread.h"
#include "Runtime/Player/AsyncOperation.h"

class PreloadOperation : public AsyncOperation
{
public:
    bool IsDone() const override { return m_Done.load(std::memory_order_acquire); }
    float GetProgress() const override { return m_Progress.load(std::memory_order_relaxed); }
    int32_t GetPriority() const override { return m_Priority.load(std::memory_order_relaxed); }
    void SetPriority(int32_t priority) override { m_Priority.store(priority, std::memory_order_relaxed); }

    // Loading thread, with the integration lock held.
    virtual void RunOnPreloadThread() = 0;
    // Main thread, once RunOnPreloadThread has returned (when WantsMainThreadFinish) and scene
    // activation allows it; the loading thread waits meanwhile.
    virtual void FinishOnMainThread() {}
    virtual bool WantsMainThreadFinish() const { return false; }
    // True when the next frame must not end before the whole queue has completed (synchronous loads).
    virtual bool MakesMainThreadWait() const { return false; }

    void SetProgress(float progress) { m_Progress.store(progress, std::memory_order_relaxed); }
    // The final progress is written first, so a thread that sees done also sees it.
    void SetDone() { m_Done.store(true, std::memory_order_release); }
    void Complete(float progress = 1.0f)
    {
        SetProgress(progress);
        SetDone();
    }

private:
    std::atomic<float> m_Progress{0.0f};
    std::atomic<bool> m_Done{false};
    std::atomic<int32_t> m_Priority{0};
};

// Loads stored objects by instance ID, integrated within the frame budget.
class LoadObjectsOperation : public PreloadOperation
{
public:
    explicit LoadObjectsOperation(const std::vector<int32_t>& instanceIDs) : m_InstanceIDs(instanceIDs) {}
    void RunOnPreloadThread() override;

private:
    std::vector<int32_t> m_InstanceIDs;
};

// Loads every object of one serialized file, integrated within the frame budget.
class LoadFileOperation : public PreloadOperation
{
public:
    LoadFileOperation(const std::string& path, bool preallocate) : m_Path(path), m_Preallocate(preallocate) {}
    void RunOnPreloadThread() override;
    // 0 when the file was read, 1 when it could not be opened; valid once done.
    int GetResult() const { return m_Result; }

private:
    std::string m_Path;
    bool m_Preallocate;
    int m_Result = 0;
};

// Unloading unused assets as a queued operation: the work runs on the main thread, in queue order
// with the loads around it.
class UnusedAssetUnloadOperation : public PreloadOperation
{
public:
    void RunOnPreloadThread() override {}
    bool WantsMainThreadFinish() const override { return true; }
    void FinishOnMainThread() override;
};
// The sweep that the operation runs; installed by the code that owns unloading (nothing runs until then).
typedef void UnusedAssetUnloadFunction();
void SetUnusedAssetUnloadFunction(UnusedAssetUnloadFunction* function);
// Queues an unload: the operation (one reference for the caller; the queue holds another).
UnusedAssetUnloadOperation* QueueUnusedAssetUnload();

class PreloadManager
{
public:
    PreloadManager();
    ~PreloadManager();
    PreloadManager(const PreloadManager&) = delete;
    PreloadManager& operator=(const PreloadManager&) = delete;

    // Retains the operation and appends it; the thread starts at the next main-thread step.
    void QueueOperation(PreloadOperation* operation);

    // Main thread, once per frame: finishes the whole queue when an operation makes the main thread
    // wait, else one single step.
    void RunFrameStep();
    // Main thread: whether an operation queued or running makes the main thread wait for it, so
    // that the next frame step finishes the whole queue.
    bool MustFinishAtNextStep();
    // Main thread, the frame limiter's wait before such a step: the seconds pass while the loading
    // thread's requests to integrate what it has read are served, so its load goes on beside the
    // wait instead of after it. It stops before the first script component: scripts still wake in
    // the frame step, after the frame's clock has moved on.
    void WaitServingLoads(double seconds);
    // Main thread: starts the thread when needed, integrates loaded objects within the budget,
    // finishes the operation awaiting integration (held back by scene activation unless stopping)
    // and completes the finished ones.
    void RunSingleStep(bool stopping);
    // Main thread: steps until nothing is pending or running. An operation whose scene activation
    // is held cannot finish: the call then returns with it still pending (and says so in the log).
    void FinishAllOperations();
    // Main thread: excludes the loading thread (stepping the queue while waiting for it).
    void AcquireLoadingLock();
    void ReleaseLoadingLock();
    // True from the moment an operation is queued until it has been performed and integrated.
    bool HasPendingWork();

    int32_t GetBackgroundLoadingPriority() const { return m_BackgroundPriority.load(std::memory_order_relaxed); }
    void SetBackgroundLoadingPriority(int32_t priority);
    // Seconds of integration per frame for a background-loading priority.
    static float GetIntegrationTimeBudget(int32_t priority);

    // At quit: lets the running operation finish (held activation integrated anyway), joins the
    // thread, completes the finished operations and cancels the pending ones (their completion
    // clean-up runs; they never run). A later queued operation starts the thread again.
    void StopThread();

    bool IsThreadRunning() const { return m_Thread.IsRunning(); }
    size_t GetPendingCount();
    // The operation the loading thread waits on for its main-thread finish, or null.
    PreloadOperation* GetOperationAwaitingIntegration() const { return m_Awaiting.load(std::memory_order_acquire); }
    // The loading thread announces progress the main thread can act on (an operation handed over
    // for its finish, finished, or objects read and waiting for integration); a main thread
    // finishing the queue waits for that (at most the loading tick) instead of sleeping.
    void SignalLoadingProgress();

private:
    static void* ThreadEntry(void* self);
    void ThreadMain();
    void StartThreadIfNeeded();
    void CompleteFinishedOperations();
    uint64_t GetLoadingProgressSerial();
    void WaitForLoadingProgress(uint64_t seen, double maximumSeconds);

    Thread m_Thread;
    Semaphore m_IntegrationDone;
    Mutex m_QueueMutex;
    Mutex m_IntegrationMutex;
    // Guarded by the queue mutex.
    std::vector<PreloadOperation*> m_Pending;
    std::vector<PreloadOperation*> m_Finished;
    PreloadOperation* m_Current = nullptr;

    std::atomic<PreloadOperation*> m_Awaiting{nullptr};
    // The held operation FinishAllOperations last reported (main thread only).
    PreloadOperation* m_HeldLogged = nullptr;
    std::atomic<bool> m_Quit{false};
    std::atomic<int32_t> m_BackgroundPriority{kNormalPriority};

    // Wakes an idle thread when an operation is queued (it polls every 0.1 s regardless).
    std::mutex m_WakeMutex;
    std::condition_variable m_Wake;
    bool m_WakeSignal = false;

    std::mutex m_ProgressMutex;
    std::condition_variable m_ProgressCondition;
    uint64_t m_ProgressSerial = 0;
};

PreloadManager& GetPreloadManager();
PreloadManager* GetPreloadManagerPtr();
// Stops the thread and deletes the manager (the next GetPreloadManager makes a new one).
void ShutdownPreloadManager();
