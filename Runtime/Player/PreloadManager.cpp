#include "Runtime/Player/PreloadManager.h"

#include <algorithm>
#include <chrono>

#include "Runtime/Foundation/LogAssert.h"
#include "Runtime/Foundation/MemoryManager.h"
#include "Runtime/Serialization/AssetFileManager.h"
#include "Runtime/Serialization/LoadProgress.h"

namespace
{
PreloadManager* s_PreloadManager = nullptr;
UnusedAssetUnloadFunction* s_UnusedAssetUnload = nullptr;

constexpr uint32_t kPreloadThreadStackSize = 0x80000;
constexpr int32_t kPreloadThreadProcessor = 1;
// The longest pause of the main thread while it waits for the loading thread to produce more.
constexpr double kLoadingTickSleep = 0.02;
constexpr double kIdlePollSeconds = 0.1;
} // namespace

// --- Object and file loads ---

void LoadObjectsOperation::RunOnPreloadThread()
{
    AssetFileManager& files = GetAssetFileManager();
    float progress = 0.0f;
    LoadProgress steps(&progress, 0.9f, (float)m_InstanceIDs.size());
    files.LoadObjectsThreaded(m_InstanceIDs.data(), (int32_t)m_InstanceIDs.size(), &steps);
    SetProgress(progress);
    files.WaitUntilIntegrated();
    Complete(1.0f);
}

void LoadFileOperation::RunOnPreloadThread()
{
    AssetFileManager& files = GetAssetFileManager();
    float progress = 0.0f;
    LoadProgress steps(&progress, 0.9f, 0.0f);
    m_Result = files.LoadFileCompletelyThreaded(m_Path, nullptr, nullptr, -1, m_Preallocate, &steps);
    SetProgress(progress);
    files.WaitUntilIntegrated();
    Complete(1.0f);
}

// --- Unloading unused assets ---

void UnusedAssetUnloadOperation::FinishOnMainThread()
{
    if (s_UnusedAssetUnload != nullptr)
        s_UnusedAssetUnload();
    Complete(1.0f);
}

void SetUnusedAssetUnloadFunction(UnusedAssetUnloadFunction* function)
{
    s_UnusedAssetUnload = function;
}

UnusedAssetUnloadOperation* QueueUnusedAssetUnload()
{
    UnusedAssetUnloadOperation* operation = KAVRA_NEW(UnusedAssetUnloadOperation, kMemManager)();
    GetPreloadManager().QueueOperation(operation);
    return operation;
}

// --- The manager ---

namespace
{
// The loading thread waits for the main thread to integrate what it read.
void WakeMainThreadForIntegration()
{
    if (PreloadManager* manager = GetPreloadManagerPtr())
        manager->SignalLoadingProgress();
}
} // namespace

PreloadManager::PreloadManager()
{
    m_Thread.SetName("KavraPreload");
    AssetFileManager::SetIntegrationRequestHook(&WakeMainThreadForIntegration);
}

PreloadManager::~PreloadManager()
{
    StopThread();
    AssetFileManager::SetIntegrationRequestHook(nullptr);
}

float PreloadManager::GetIntegrationTimeBudget(int32_t priority)
{
    switch (priority)
    {
    case 0:
        return 0.002f;
    case 1:
        return 0.004f;
    case 2:
        return 0.01f;
    case 4:
        return 0.05f;
    default:
        return 0.004f;
    }
}

void PreloadManager::SetBackgroundLoadingPriority(int32_t priority)
{
    m_BackgroundPriority.store(priority, std::memory_order_relaxed);
    // The thread's own priority changes only while it runs; a start applies the stored value.
    if (m_Thread.IsRunning() && priority >= kLowPriority && priority <= kHighPriority)
        m_Thread.SetPriority((ThreadPriority)priority);
}

void PreloadManager::QueueOperation(PreloadOperation* operation)
{
    operation->Retain();
    {
        MutexAutoLock lock(m_QueueMutex);
        m_Pending.push_back(operation);
    }
    {
        std::lock_guard<std::mutex> lock(m_WakeMutex);
        m_WakeSignal = true;
    }
    m_Wake.notify_one();
}

size_t PreloadManager::GetPendingCount()
{
    MutexAutoLock lock(m_QueueMutex);
    return m_Pending.size();
}

void* PreloadManager::ThreadEntry(void* self)
{
    static_cast<PreloadManager*>(self)->ThreadMain();
    return nullptr;
}

void PreloadManager::ThreadMain()
{
    // Not attached to the script runtime for its whole life: a thread attached while it waits here
    // would hold up every collection the main thread runs meanwhile (a level's clean-up collects
    // while this thread waits on the semaphore). Script instances of loaded objects are made on the
    // main thread; a managed call from here attaches for its own duration (BeginScriptingThreadCall).
    while (!m_Quit.load(std::memory_order_acquire))
    {
        PreloadOperation* operation = nullptr;
        {
            MutexAutoLock lock(m_QueueMutex);
            // Highest priority first; the earliest queued wins a tie.
            size_t best = m_Pending.size();
            for (size_t i = 0; i < m_Pending.size(); ++i)
                if (best == m_Pending.size() || m_Pending[i]->GetPriority() > m_Pending[best]->GetPriority())
                    best = i;
            if (best != m_Pending.size())
            {
                operation = m_Pending[best];
                m_Pending.erase(m_Pending.begin() + (ptrdiff_t)best);
                m_Current = operation;
            }
        }
        if (operation == nullptr)
        {
            std::unique_lock<std::mutex> lock(m_WakeMutex);
            m_Wake.wait_for(lock, std::chrono::duration<double>(kIdlePollSeconds),
                            [this] { return m_WakeSignal || m_Quit.load(std::memory_order_acquire); });
            m_WakeSignal = false;
            continue;
        }

        m_IntegrationMutex.Lock();
        operation->RunOnPreloadThread();
        if (operation->WantsMainThreadFinish())
        {
            // The main thread finishes it (when scene activation allows) and signals back.
            m_Awaiting.store(operation, std::memory_order_release);
            m_IntegrationMutex.Unlock();
            SignalLoadingProgress();
            m_IntegrationDone.Wait();
            m_IntegrationMutex.Lock();
        }
        {
            MutexAutoLock lock(m_QueueMutex);
            m_Finished.push_back(operation);
            m_Current = nullptr;
        }
        m_IntegrationMutex.Unlock();
        SignalLoadingProgress();
    }

}

void PreloadManager::StartThreadIfNeeded()
{
    if (m_Thread.IsRunning() || m_Quit.load(std::memory_order_acquire))
        return;
    {
        MutexAutoLock lock(m_QueueMutex);
        if (m_Pending.empty())
            return;
    }
    if (!m_Thread.Run(&PreloadManager::ThreadEntry, this, kPreloadThreadStackSize, kPreloadThreadProcessor))
        return;
    const int32_t priority = m_BackgroundPriority.load(std::memory_order_relaxed);
    if (priority >= kLowPriority && priority <= kHighPriority)
        m_Thread.SetPriority((ThreadPriority)priority);
}

void PreloadManager::CompleteFinishedOperations()
{
    std::vector<PreloadOperation*> finished;
    {
        MutexAutoLock lock(m_QueueMutex);
        finished.swap(m_Finished);
    }
    // Outside the lock: a resumed coroutine may queue or query operations.
    for (PreloadOperation* operation : finished)
    {
        operation->InvokeCompletionCallback();
        operation->Release();
    }
}

void PreloadManager::RunSingleStep(bool stopping)
{
    StartThreadIfNeeded();

    if (AssetFileManager* files = GetAssetFileManagerPtr())
        files->IntegrateThreadedObjects(GetIntegrationTimeBudget(GetBackgroundLoadingPriority()));

    PreloadOperation* awaiting = m_Awaiting.load(std::memory_order_acquire);
    if (awaiting != nullptr && (stopping || awaiting->GetAllowSceneActivation()))
    {
        m_Awaiting.store(nullptr, std::memory_order_relaxed);
        awaiting->FinishOnMainThread();
        // The semaphore orders what the finish wrote before the loading thread goes on.
        m_IntegrationDone.Signal();
    }

    CompleteFinishedOperations();
}

bool PreloadManager::MustFinishAtNextStep()
{
    MutexAutoLock lock(m_QueueMutex);
    if (m_Current != nullptr && m_Current->MakesMainThreadWait())
        return true;
    for (const PreloadOperation* operation : m_Pending)
        if (operation->MakesMainThreadWait())
            return true;
    return false;
}

void PreloadManager::RunFrameStep()
{
    if (MustFinishAtNextStep())
        FinishAllOperations();
    else
        RunSingleStep(false);
}

void PreloadManager::WaitServingLoads(double seconds)
{
    using Clock = std::chrono::steady_clock;
    const Clock::time_point end = Clock::now() + std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(seconds));
    // The step after the wait would start it: the read may as well begin now.
    StartThreadIfNeeded();
    for (;;)
    {
        // Taken before the look, so a request made after it ends the wait below.
        const uint64_t progressSeen = GetLoadingProgressSerial();
        if (AssetFileManager* files = GetAssetFileManagerPtr())
            files->IntegrateThreadedObjects((float)seconds, ClassID_MonoBehaviour);
        const double left = std::chrono::duration<double>(end - Clock::now()).count();
        if (left <= 0.0)
            return;
        WaitForLoadingProgress(progressSeen, left);
    }
}

uint64_t PreloadManager::GetLoadingProgressSerial()
{
    std::lock_guard<std::mutex> lock(m_ProgressMutex);
    return m_ProgressSerial;
}

void PreloadManager::SignalLoadingProgress()
{
    {
        std::lock_guard<std::mutex> lock(m_ProgressMutex);
        ++m_ProgressSerial;
    }
    m_ProgressCondition.notify_all();
}

void PreloadManager::WaitForLoadingProgress(uint64_t seen, double maximumSeconds)
{
    std::unique_lock<std::mutex> lock(m_ProgressMutex);
    m_ProgressCondition.wait_for(lock, std::chrono::duration<double>(maximumSeconds),
                                 [&] { return m_ProgressSerial != seen; });
}

void PreloadManager::FinishAllOperations()
{
    for (;;)
    {
        // Taken before looking at the queue, so a hand-over after the look is not missed.
        const uint64_t progressSeen = GetLoadingProgressSerial();
        if (m_IntegrationMutex.TryLock())
        {
            bool idle;
            {
                MutexAutoLock lock(m_QueueMutex);
                idle = m_Current == nullptr && m_Pending.empty();
            }
            m_IntegrationMutex.Unlock();
            if (idle)
            {
                // What finished since the last step still gets its completion.
                CompleteFinishedOperations();
                return;
            }
        }
        RunSingleStep(false);

        // Held scene activation: the loading thread waits for it, so nothing after it can run.
        // Waiting here would never end; the operation stays for the frames after.
        PreloadOperation* held = m_Awaiting.load(std::memory_order_acquire);
        if (held != nullptr && !held->GetAllowSceneActivation())
        {
            // Once per held operation: a frame step that must wait comes back here every frame.
            if (held == m_HeldLogged)
                return;
            m_HeldLogged = held;
            const size_t pending = GetPendingCount();
            LogStringFormat("Finishing the loading queue stopped at an operation whose scene activation is held "
                            "(progress %.2f; %u more queued behind it); it completes once activation is allowed.",
                            held->GetProgress(), (unsigned)pending);
            return;
        }

        // Nothing to integrate yet: wait for the loading thread's next hand-over, finish or
        // integration request, at most one loading tick. Objects read while integration is off
        // (a level waiting for its finish) cannot be taken yet: spinning on them would only fight
        // the loading thread for the pending list's lock.
        AssetFileManager* files = GetAssetFileManagerPtr();
        if (files == nullptr || !files->HasThreadLoadedObjects() || !files->IsIntegrationAllowed())
            WaitForLoadingProgress(progressSeen, kLoadingTickSleep);
    }
}

void PreloadManager::AcquireLoadingLock()
{
    while (!m_IntegrationMutex.TryLock())
    {
        RunSingleStep(false);
        Thread::Sleep(0.004);
    }
}

void PreloadManager::ReleaseLoadingLock()
{
    m_IntegrationMutex.Unlock();
}

bool PreloadManager::HasPendingWork()
{
    if (!m_IntegrationMutex.TryLock())
        return true;
    m_IntegrationMutex.Unlock();
    MutexAutoLock lock(m_QueueMutex);
    return m_Current != nullptr || !m_Pending.empty();
}

void PreloadManager::StopThread()
{
    if (m_Thread.IsRunning())
    {
        m_Quit.store(true, std::memory_order_release);
        {
            std::lock_guard<std::mutex> lock(m_WakeMutex);
            m_WakeSignal = true;
        }
        m_Wake.notify_one();
        // The running operation ends; one waiting for scene activation is finished anyway. An idle
        // thread ends as soon as it wakes: the first checks come early, then every 10 ms.
        double pause = 0.0002;
        while (m_Thread.IsRunning())
        {
            RunSingleStep(true);
            Thread::Sleep(pause);
            pause = std::min(pause * 2.0, 0.01);
        }
        m_Thread.WaitForExit();
    }
    CompleteFinishedOperations();

    std::vector<PreloadOperation*> cancelled;
    {
        MutexAutoLock lock(m_QueueMutex);
        cancelled.swap(m_Pending);
        m_Current = nullptr;
    }
    // Never run: whoever waited on them is still let go.
    for (PreloadOperation* operation : cancelled)
    {
        operation->CancelCompletionCallback();
        operation->Release();
    }
    m_Quit.store(false, std::memory_order_release);
}

PreloadManager& GetPreloadManager()
{
    if (s_PreloadManager == nullptr)
        s_PreloadManager = KAVRA_NEW(PreloadManager, kMemManager)();
    return *s_PreloadManager;
}

PreloadManager* GetPreloadManagerPtr()
{
    return s_PreloadManager;
}

void ShutdownPreloadManager()
{
    if (s_PreloadManager == nullptr)
        return;
    s_PreloadManager->StopThread();
    KAVRA_DELETE(s_PreloadManager, kMemManager);
    s_PreloadManager = nullptr;
}
