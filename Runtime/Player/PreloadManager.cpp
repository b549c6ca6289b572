#include "Runtime/Player/PreloadManager.h"

#include "Runtime/Foundation/MemoryManager.h"
#include "Runtime/Serialization/AssetFileManager.h"
#include "Runtime/Serialization/LoadProgress.h"

namespace
{
PreloadManager* s_PreloadManager = nullptr;
}

void LoadObjectsOperation::Perform()
{
    AssetFileManager& manager = GetAssetFileManager();
    float progress = 0.0f;
    LoadProgress steps(&progress, 0.9f, (float)m_InstanceIDs.size());
    manager.LoadObjectsThreaded(m_InstanceIDs.data(), (int32_t)m_InstanceIDs.size(), &steps);
    m_Progress.store(progress, std::memory_order_relaxed);
    manager.WaitUntilIntegrated();
}

void LoadFileOperation::Perform()
{
    AssetFileManager& manager = GetAssetFileManager();
    float progress = 0.0f;
    LoadProgress steps(&progress, 0.9f, 0.0f);
    m_Result = manager.LoadFileCompletelyThreaded(m_Path, nullptr, nullptr, -1, m_Preallocate, &steps);
    m_Progress.store(progress, std::memory_order_relaxed);
    manager.WaitUntilIntegrated();
}

PreloadManager::PreloadManager()
{
    m_Thread.SetName("KavraPreload");
}

PreloadManager::~PreloadManager()
{
    Stop();
}

float PreloadManager::GetIntegrationTimeBudget(int32_t priority)
{
    switch (priority)
    {
    case 0:
        return 0.002f;
    case 2:
        return 0.01f;
    case 4:
        return 0.05f;
    default:
        return 0.004f;
    }
}

void PreloadManager::SetThreadPriority(int32_t priority)
{
    if (m_Priority.exchange(priority) != priority && m_Thread.IsRunning())
        m_Thread.SetPriority((ThreadPriority)priority);
}

void PreloadManager::AddToQueue(PreloadManagerOperation* operation)
{
    operation->Retain();
    {
        MutexAutoLock lock(m_QueueMutex);
        m_Queue.push_back(operation);
    }
    if (!m_Thread.IsRunning())
    {
        m_Quit = false;
        m_Thread.Run(ThreadEntry, this);
        m_Thread.SetPriority((ThreadPriority)m_Priority.load());
    }
    m_Wake.Signal();
}

void* PreloadManager::ThreadEntry(void* self)
{
    static_cast<PreloadManager*>(self)->Run();
    return nullptr;
}

void PreloadManager::Run()
{
    while (!m_Quit.load())
    {
        m_Wake.Wait();
        for (;;)
        {
            PreloadManagerOperation* operation;
            {
                MutexAutoLock lock(m_QueueMutex);
                if (m_Quit.load() || m_Queue.empty())
                    break;
                operation = m_Queue.front();
                m_Queue.pop_front();
                m_Current = operation;
            }
            operation->Perform();
            MutexAutoLock lock(m_QueueMutex);
            m_Current = nullptr;
            m_Finished.push_back(operation);
        }
    }
}

void PreloadManager::UpdatePreloading()
{
    if (HasOperationThatMakesMainThreadWait())
        CompleteAllOperations();
    else
        UpdatePreloadingStep();
}

bool PreloadManager::HasOperationThatMakesMainThreadWait()
{
    MutexAutoLock lock(m_QueueMutex);
    if (m_Current != nullptr && m_Current->MakesMainThreadWait())
        return true;
    for (PreloadManagerOperation* operation : m_Queue)
        if (operation->MakesMainThreadWait())
            return true;
    for (PreloadManagerOperation* operation : m_Finished)
        if (operation->MakesMainThreadWait())
            return true;
    return false;
}

void PreloadManager::UpdatePreloadingStep()
{
    if (AssetFileManager* manager = GetAssetFileManagerPtr())
        manager->IntegrateThreadedObjects(GetIntegrationTimeBudget(m_Priority.load()));
    std::deque<PreloadManagerOperation*> finished;
    {
        MutexAutoLock lock(m_QueueMutex);
        finished.swap(m_Finished);
    }
    for (PreloadManagerOperation* operation : finished)
    {
        operation->IntegrateMainThread();
        operation->SetDone();
        operation->Release();
    }
}

bool PreloadManager::IsLoadingAnything()
{
    MutexAutoLock lock(m_QueueMutex);
    return m_Current != nullptr || !m_Queue.empty() || !m_Finished.empty();
}

void PreloadManager::CompleteAllOperations()
{
    while (IsLoadingAnything())
    {
        UpdatePreloadingStep();
        if (IsLoadingAnything())
            Thread::Sleep(0.001);
    }
}

void PreloadManager::Stop()
{
    if (m_Thread.IsRunning())
    {
        {
            MutexAutoLock lock(m_QueueMutex);
            m_Quit = true;
        }
        m_Wake.Signal();
        m_Thread.WaitForExit();
    }
    std::deque<PreloadManagerOperation*> left;
    {
        MutexAutoLock lock(m_QueueMutex);
        left.swap(m_Queue);
        for (PreloadManagerOperation* operation : m_Finished)
            left.push_back(operation);
        m_Finished.clear();
    }
    for (PreloadManagerOperation* operation : left)
        operation->Release();
}

PreloadManager& GetPreloadManager()
{
    if (s_PreloadManager == nullptr)
        s_PreloadManager = KAVRA_NEW(PreloadManager, kMemManager)();
    return *s_PreloadManager;
}

void StopPreloadManager()
{
    if (s_PreloadManager == nullptr)
        return;
    s_PreloadManager->Stop();
    KAVRA_DELETE(s_PreloadManager, kMemManager);
    s_PreloadManager = nullptr;
}
