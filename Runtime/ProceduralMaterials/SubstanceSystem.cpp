/*
 * Moves materials through mutex-guarded stages: m_LinkQueue for those without a kit handle,
 * m_Pending for input values with no generation request yet, m_Queue for requested generations,
 * m_CurrentJob for the running one and m_Finished for results awaiting upload. Update wakes the
 * worker, which links first and then takes jobs from m_Queue; kit callbacks fill the running job's
 * outputs, and a later Update uploads them and deletes the job. A job stays findable while the
 * worker hands it on, so the status queries search the stages in travel order. Update has to keep
 * being called, or queued work and uploads stand still.
 */
#include "Runtime/ProceduralMaterials/SubstanceSystem.h"

#include <algorithm>
#include <cstring>

#include "Platform/Linux/SystemInfo.h"
#include "Runtime/Foundation/LogAssert.h"
#include "Runtime/Foundation/MemoryManager.h"
#include "Runtime/Objects/ManagerContext.h"
#include "Runtime/Objects/TimeManager.h"
#include "Runtime/ProceduralMaterials/ProceduralTexture.h"
#include "Runtime/ProceduralMaterials/SubstanceArchive.h"

namespace
{
SubstanceSystem* s_System = nullptr;

// Returns the first match or null. The caller holds the mutex of the list, both for the search and
// for as long as it uses the returned job, since another thread may delete the job once the lock
// is gone.
template<class List, class Match>
SubstanceJob* FindJob(List& list, Match match)
{
    for (SubstanceJob* job : list)
        if (match(job))
            return job;
    return nullptr;
}
} // namespace

SubstanceSystem* GetSubstanceSystem()
{
    return s_System;
}

void CreateSubstanceSystem()
{
    if (s_System == nullptr)
        s_System = new SubstanceSystem();
}

void DestroySubstanceSystem()
{
    // The global is cleared before the delete, so GetSubstanceSystem returns null while the
    // destructor is still waiting for the worker.
    SubstanceSystem* system = s_System;
    s_System = nullptr;
    delete system;
}

SubstanceSystem::SubstanceSystem()
{
    // Passing this as user data is what lets the static callbacks find the system again through
    // substanceContextGetUserData. The context and its callbacks are set up before the worker
    // starts, because the worker's jobs depend on both.
    substanceContextInit(&m_Context, this, kSubstanceEngineAPIVersion, 0);
    substanceContextSetCallback(m_Context, kSubstanceCallbackMalloc, (void*)&OnMalloc);
    substanceContextSetCallback(m_Context, kSubstanceCallbackFree, (void*)&OnFree);
    substanceContextSetCallback(m_Context, kSubstanceCallbackInputImage, (void*)&OnInputImageRequest);
    substanceContextSetCallback(m_Context, kSubstanceCallbackEmpty, nullptr);
    substanceContextSetCallback(m_Context, kSubstanceCallbackRaiseBudget, (void*)&OnRaiseBudget);
    substanceContextSetCallback(m_Context, kSubstanceCallbackOutputCompleted, (void*)&OnOutputCompleted);
    m_OutputCallback = &OnOutputCompleted;
    m_Worker.SetName("KavraSubstanceThread");
    m_Worker.Run(&WorkerLoop, this);
    m_ProcessorUsage = 1;
    m_Worker.SetPriority(kLowPriority);
}

SubstanceSystem::~SubstanceSystem()
{
    // The order matters: the flag is set before the signal, so a worker that wakes sees it and
    // leaves. The context is released after the worker has exited, as a running job may still be
    // using it, and the lists can then be emptied without locks.
    m_Quit = true;
    m_WakeSemaphore.Signal();
    m_Worker.WaitForExit();
    if (m_Context != nullptr)
        substanceContextRelease(m_Context);
    m_Context = nullptr;
    for (auto* list : {&m_Pending, &m_Queue, &m_Finished})
    {
        for (SubstanceJob* job : *list)
            DeleteJob(job);
        list->clear();
    }
    m_LinkQueue.clear();
    m_CurrentOutputs.clear();
}

// A job owns the output buffers in its map, so they go back through OnFree before the job itself.
// Null buffers are accepted. The caller must have unlinked the job, or hold the lock that keeps
// others from reaching it.
void SubstanceSystem::DeleteJob(SubstanceJob* job)
{
    for (auto& output : job->outputs)
        OnFree(output.second.buffer);
    delete job;
}

void* SubstanceSystem::WorkerLoop(void* self)
{
    SubstanceSystem* system = static_cast<SubstanceSystem*>(self);
    while (!system->m_Quit.load())
    {
        system->m_WakeSemaphore.Wait();
        // Signals that piled up while the worker was busy are merged into one wake-up. No work is
        // lost by this, since Update signals again for as long as a stage holds something.
        system->m_WakeSemaphore.Drain();
        if (system->m_Quit.load())
            break;
        // One wake-up handles up to kSubstanceJobsPerWake jobs, and a pass with an empty queue
        // returns at once. m_Quit is not read between passes, so shutdown waits for the rest of
        // the batch.
        for (int i = 0; i < kSubstanceJobsPerWake; ++i)
            system->ProcessNextJob();
    }
    return nullptr;
}

void SubstanceSystem::LinkPass()
{
    {
        MutexAutoLock lock(m_LinkLock);
        if (m_LinkQueue.empty())
            return;
    }
    // Held for the whole pass because the batch is a copy of raw material pointers. ForgetMatching
    // takes the same lock, so it cannot finish while a pass still uses a material that is about to
    // go. It comes before m_LinkLock in both places.
    MutexAutoLock pass(m_LinkPassLock);
    std::vector<ProceduralMaterial*> batch;
    {
        MutexAutoLock lock(m_LinkLock);
        // The materials are copied, not moved out: they stay in m_LinkQueue until handled below,
        // so IsMaterialPending keeps reporting them during linking.
        batch = m_LinkQueue;
    }
    PackSubstances(batch);
    for (ProceduralMaterial* material : batch)
    {
        // During play, a kProceduralLoadNothing material is linked without being generated, unless
        // QueueGeneration has set kProceduralGenerateAfterLinking on it. Outside play, or with
        // another loading behavior, generation follows directly.
        if (!material->IsUnusable() &&
            ((material->GetFlags() & kProceduralGenerateAfterLinking) != 0 || !IsWorldPlaying() ||
             material->GetLoadingBehavior() != kProceduralLoadNothing))
        {
            QueueGeneration(material);
            m_BudgetMaterial = material;
        }
        // Removal comes after QueueGeneration, so a waiting thread finds the material either here
        // or in m_Queue. The lock is taken for the erase alone, leaving QueueGeneration free to
        // take m_LinkLock through QueueLink.
        MutexAutoLock lock(m_LinkLock);
        m_LinkQueue.erase(std::remove(m_LinkQueue.begin(), m_LinkQueue.end(), material), m_LinkQueue.end());
    }
}

// Runs one link pass and at most one generation. Linking goes first so that a material linked in
// this pass can be generated in the same call.
void SubstanceSystem::ProcessNextJob()
{
    LinkPass();
    SubstanceJob* job = nullptr;
    {
        MutexAutoLock lock(m_QueueLock);
        if (m_Queue.empty())
            return;
        job = m_Queue.front();
        {
            // The job becomes current before it leaves m_Queue, with both locks held. Popping it
            // first would leave a gap in which IsMaterialPending finds it nowhere. The lock order,
            // queue before current, matches Update.
            MutexAutoLock current(m_CurrentLock);
            m_CurrentJob = job;
        }
        m_Queue.pop_front();
    }
    ProceduralMaterial* material = job->material;
    // Values collected in the job reach the material here, on the worker, so a value set during an
    // earlier generation of the material waits for this one.
    for (const auto& value : job->inputValues)
        material->SetSubstanceInputValue(value.first, value.second);
    if (m_BudgetMaterial.load() == material)
    {
        ApplyHardwareResources(material, false, false);
        m_BudgetMaterial = nullptr;
    }
    // Ids left from the previous job must not stay, or OnOutputCompleted could file an output
    // under a texture that this job does not generate.
    m_CurrentOutputs.clear();
    const bool integrate = material->StartGeneration(job->outputs);
    if (integrate)
    {
        {
            // The job enters m_Finished before m_CurrentJob is cleared, so the two stages overlap
            // and a waiter that checks current and then finished cannot miss it.
            MutexAutoLock lock(m_FinishedLock);
            m_Finished.push_back(job);
        }
        MutexAutoLock current(m_CurrentLock);
        m_CurrentJob = nullptr;
    }
    else
    {
        // With nothing to integrate, the job is deleted under m_CurrentLock, because readers such
        // as GetCurrentJobMaterial dereference m_CurrentJob under that lock.
        MutexAutoLock current(m_CurrentLock);
        DeleteJob(job);
        m_CurrentJob = nullptr;
    }
}

// Queues a material that has no kit handle yet. Unusable, already linked and already queued
// materials are left alone, so repeated calls are harmless.
void SubstanceSystem::QueueLink(ProceduralMaterial* material)
{
    if (material->IsUnusable() || material->GetKitHandle() != nullptr)
        return;
    {
        MutexAutoLock lock(m_PendingLock);
        auto it = std::find_if(m_Pending.begin(), m_Pending.end(), [&](SubstanceJob* j) { return j->material == material; });
        if (it != m_Pending.end())
        {
            // A pending job dates from a time when the material had a kit handle. Its values are
            // written straight into the material so that they survive, and the job is then
            // dropped.
            for (const auto& value : (*it)->inputValues)
                material->SetSubstanceInputValue(value.first, value.second);
            DeleteJob(*it);
            m_Pending.erase(it);
        }
    }
    MutexAutoLock lock(m_LinkLock);
    if (std::find(m_LinkQueue.begin(), m_LinkQueue.end(), material) == m_LinkQueue.end())
        m_LinkQueue.push_back(material);
}

// Requests one generation, going through linking first if the material has no kit handle. Requests
// are merged while a job waits in m_Queue; a job that is already running does not count, so a
// request made during it queues another.
void SubstanceSystem::QueueGeneration(ProceduralMaterial* material)
{
    if (material->IsUnusable())
        return;
    if (material->GetKitHandle() == nullptr)
    {
        // LinkPass would skip generation for this combination, so the flag records that it was
        // asked for. In the other cases LinkPass generates anyway.
        if (IsWorldPlaying() && material->GetLoadingBehavior() == kProceduralLoadNothing)
            material->SetFlags(material->GetFlags() | kProceduralGenerateAfterLinking);
        QueueLink(material);
        return;
    }
    auto ofMaterial = [&](SubstanceJob* j) { return j->material == material; };
    {
        MutexAutoLock lock(m_QueueLock);
        if (FindJob(m_Queue, ofMaterial) != nullptr)
            return;
    }
    {
        MutexAutoLock lock(m_PendingLock);
        auto it = std::find_if(m_Pending.begin(), m_Pending.end(), ofMaterial);
        if (it != m_Pending.end())
        {
            SubstanceJob* job = *it;
            // The pending job itself moves over, carrying its input values along. m_PendingLock
            // stays held until the job is in m_Queue, so IsLoadBatchFinished, which looks at
            // pending before queue, cannot see it in neither.
            m_Pending.erase(it);
            MutexAutoLock queue(m_QueueLock);
            m_Queue.push_back(job);
            return;
        }
    }
    SubstanceJob* job = new SubstanceJob();
    job->material = material;
    MutexAutoLock lock(m_QueueLock);
    m_Queue.push_back(job);
}

// The mark is set before the job is queued, otherwise the worker could take the job first and miss
// it. There is one slot, so a later request replaces an unserved one.
void SubstanceSystem::QueueGenerationWithBudget(ProceduralMaterial* material)
{
    m_BudgetMaterial = material;
    QueueGeneration(material);
}

// Stores a value at the earliest stage that will still read it: directly in an unlinked material,
// else in its waiting job, else in a new pending job. Setting a value does not start a generation;
// QueueGeneration does. Within a job, a second value for the same name overwrites the first.
void SubstanceSystem::SetInputValue(ProceduralMaterial* material, const std::string& name, const SubstanceValue& value)
{
    if (material->IsUnusable())
        return;
    if (material->GetKitHandle() == nullptr)
    {
        material->SetSubstanceInputValue(name, value);
        return;
    }
    auto ofMaterial = [&](SubstanceJob* j) { return j->material == material; };
    {
        MutexAutoLock lock(m_QueueLock);
        if (SubstanceJob* job = FindJob(m_Queue, ofMaterial))
        {
            job->inputValues[name] = value;
            return;
        }
    }
    {
        MutexAutoLock lock(m_PendingLock);
        if (SubstanceJob* job = FindJob(m_Pending, ofMaterial))
        {
            job->inputValues[name] = value;
            return;
        }
    }
    {
        MutexAutoLock lock(m_LinkLock);
        // QueueLink accepts just materials without a handle, so one found here with a handle has
        // received it in the running link pass and still awaits its generation. The value can go
        // straight into the material.
        if (std::find(m_LinkQueue.begin(), m_LinkQueue.end(), material) != m_LinkQueue.end())
        {
            material->SetSubstanceInputValue(name, value);
            return;
        }
    }
    SubstanceJob* job = new SubstanceJob();
    job->material = material;
    job->inputValues[name] = value;
    MutexAutoLock lock(m_PendingLock);
    m_Pending.push_back(job);
}

void SubstanceSystem::Update()
{
    bool work;
    {
        // The five locks are held together to get one consistent picture of the stages. Their
        // order agrees with the nested locking in QueueGeneration (pending, queue) and
        // ProcessNextJob (queue, current); changing it risks a deadlock.
        MutexAutoLock link(m_LinkLock);
        MutexAutoLock pending(m_PendingLock);
        MutexAutoLock queue(m_QueueLock);
        MutexAutoLock current(m_CurrentLock);
        MutexAutoLock finished(m_FinishedLock);
        work = !m_LinkQueue.empty() || !m_Pending.empty() || !m_Queue.empty() || !m_Finished.empty() || m_CurrentJob != nullptr;
    }
    if (work)
        m_WakeSemaphore.Signal();
    {
        MutexAutoLock lock(m_PendingLock);
        // What is left here holds values for which no generation was requested before this Update,
        // and those values are discarded with their jobs.
        while (!m_Pending.empty())
        {
            DeleteJob(m_Pending.back());
            m_Pending.pop_back();
        }
    }
    // While a thread waits for a material or a load batch, animation pauses, so the repeated
    // Update calls of the wait do not advance it.
    if (!m_Waiting)
    {
        const float time = GetTimeManagerPtr() != nullptr ? (float)GetTimeManager().GetCurrentTime() : 0.0f;
        MutexAutoLock lock(m_AnimationLock);
        for (size_t i = 0; i < m_AnimatedMaterials.size(); ++i)
            m_AnimatedMaterials[i]->UpdateAnimation(time);
    }
    // Uploads at most kSubstanceJobsPerUpdate jobs per call: with 100 finished jobs, three calls
    // take 40, 40 and 20. The lock covers the removal alone, so the worker can add results during
    // an upload.
    for (int i = 0; i < kSubstanceJobsPerUpdate; ++i)
    {
        SubstanceJob* job = nullptr;
        {
            MutexAutoLock lock(m_FinishedLock);
            if (m_Finished.empty())
                break;
            job = m_Finished.front();
            m_Finished.pop_front();
        }
        for (auto& output : job->outputs)
            if (output.first != nullptr)
                output.first->UploadGeneratedOutput(output.second);
        DeleteJob(job);
    }
}

// Searches in the direction a job travels, so one that moves on during the search is met at a
// later stage. Reversing the order could miss it. Values waiting in m_Pending do not count, as no
// generation has been requested for them.
bool SubstanceSystem::IsMaterialPending(ProceduralMaterial* material)
{
    auto ofMaterial = [&](SubstanceJob* j) { return j->material == material; };
    {
        MutexAutoLock lock(m_LinkLock);
        if (std::find(m_LinkQueue.begin(), m_LinkQueue.end(), material) != m_LinkQueue.end())
            return true;
    }
    {
        MutexAutoLock lock(m_QueueLock);
        if (FindJob(m_Queue, ofMaterial) != nullptr)
            return true;
    }
    {
        MutexAutoLock lock(m_CurrentLock);
        if (m_CurrentJob != nullptr && m_CurrentJob->material == material)
            return true;
    }
    MutexAutoLock lock(m_FinishedLock);
    return FindJob(m_Finished, ofMaterial) != nullptr;
}

// Same forward search as IsMaterialPending, but by load batch and including m_Pending. Materials
// of other batches do not delay the answer.
bool SubstanceSystem::IsLoadBatchFinished()
{
    const int32_t batch = m_LoadBatch.load();
    auto ofBatch = [&](SubstanceJob* j) { return j->material->GetLoadBatch() == batch; };
    {
        MutexAutoLock lock(m_LinkLock);
        for (ProceduralMaterial* material : m_LinkQueue)
            if (material->GetLoadBatch() == batch)
                return false;
    }
    {
        MutexAutoLock lock(m_PendingLock);
        if (FindJob(m_Pending, ofBatch) != nullptr)
            return false;
    }
    {
        MutexAutoLock lock(m_QueueLock);
        if (FindJob(m_Queue, ofBatch) != nullptr)
            return false;
    }
    {
        MutexAutoLock lock(m_CurrentLock);
        if (m_CurrentJob != nullptr && ofBatch(m_CurrentJob))
            return false;
    }
    MutexAutoLock lock(m_FinishedLock);
    return FindJob(m_Finished, ofBatch) == nullptr;
}

bool SubstanceSystem::IsIdle() const
{
    return m_LinkQueue.empty() && m_Pending.empty() && m_Queue.empty() && m_Finished.empty() && m_CurrentJob == nullptr;
}

// Blocks until the material has left the stages. The main thread must run Update itself here,
// since that is what wakes the worker and empties m_Finished. On another thread the wait relies on
// the main thread still updating, so the main thread must not be blocked on the caller.
bool SubstanceSystem::WaitForMaterial(ProceduralMaterial* material)
{
    m_Waiting = true;
    while (IsMaterialPending(material))
    {
        if (Thread::CurrentThreadIsMainThread())
            Update();
        Thread::Sleep(0.001);
    }
    m_Waiting = false;
    return true;
}

void SubstanceSystem::WaitForLoadBatch(LoadProgressRecord* progress)
{
    m_Waiting = true;
    size_t c = GetLinkQueueSize();
    // Adding to the total, not replacing it, lets one record span several waits.
    if (progress != nullptr)
        progress->total += (float)c;
    while (!IsLoadBatchFinished())
    {
        if (Thread::CurrentThreadIsMainThread())
            Update();
        const size_t now = GetLinkQueueSize();
        if (progress != nullptr)
        {
            // Progress is the drop in link-queue size since the last look: with total 10 and the
            // queue going from 10 to 7, done becomes 3 and the reported value 0.3 at scale 1. The
            // subtraction is signed because the queue can grow meanwhile; from 3 to 5 gives -2,
            // not a huge unsigned number.
            progress->done = std::min(progress->done + (float)((int64_t)c - (int64_t)now), progress->total);
            if (progress->progress != nullptr)
                *progress->progress = progress->total == 0.0f ? 1.0f : progress->done * progress->scale / progress->total;
        }
        c = now;
        Thread::Sleep(0.001);
    }
    m_Waiting = false;
}

size_t SubstanceSystem::GetLinkQueueSize()
{
    MutexAutoLock lock(m_LinkLock);
    return m_LinkQueue.size();
}

size_t SubstanceSystem::GetFinishedCount()
{
    MutexAutoLock lock(m_FinishedLock);
    return m_Finished.size();
}

ProceduralMaterial* SubstanceSystem::GetCurrentJobMaterial()
{
    MutexAutoLock lock(m_CurrentLock);
    return m_CurrentJob != nullptr ? m_CurrentJob->material : nullptr;
}

// Drops the generations that have not started. The running job, finished results, pending values
// and the link queue are untouched.
void SubstanceSystem::CancelQueuedJobs()
{
    MutexAutoLock lock(m_QueueLock);
    for (SubstanceJob* job : m_Queue)
        DeleteJob(job);
    m_Queue.clear();
}

// Adds a material once, and just if it carries kProceduralAnimated. ForgetMaterial tests the same
// flag before searching this list, so the flag has to stay set for as long as the material is
// registered.
void SubstanceSystem::RegisterAnimatedMaterial(ProceduralMaterial* material)
{
    if ((material->GetFlags() & kProceduralAnimated) == 0)
        return;
    if (std::find(m_AnimatedMaterials.begin(), m_AnimatedMaterials.end(), material) == m_AnimatedMaterials.end())
        m_AnimatedMaterials.push_back(material);
}

// Usage 2 and 3 run the worker at normal priority, other values at low. The processor selection
// for a kit handle follows at its next ApplyHardwareResources.
void SubstanceSystem::SetProcessorUsage(int32_t usage)
{
    m_ProcessorUsage = usage;
    m_Worker.SetPriority(usage == 2 || usage == 3 ? kNormalPriority : kLowPriority);
}

void SubstanceSystem::ExchangeProcessorUsage(int32_t& previous, int32_t usage)
{
    previous = m_ProcessorUsage;
    SetProcessorUsage(usage);
}

// Sets processors and memory budget on the material's kit handle; without a handle it does
// nothing. While generating, the budget follows workingBudgetLevel, otherwise requestedCacheSize.
// A material with a handle must also have linked data, which is read without a test.
void SubstanceSystem::ApplyHardwareResources(ProceduralMaterial* material, bool generating, bool raise)
{
    SubstanceHandle* handle = material->GetKitHandle();
    if (handle == nullptr)
        return;
    SubstanceHardResources resources;
    std::memset(&resources, 0, sizeof(resources));
    const int n = std::max(1, GetProcessorCount());
    // With 8 processors, usage 2 selects entries 0 to 3 and usage 1 entry 0 alone; other values
    // select the whole array. The lower bound of 1 keeps one entry selected on a single-processor
    // machine.
    const int half = std::max(1, n / 2);
    const int32_t usage = m_ProcessorUsage;
    for (int i = 0; i < 32; ++i)
    {
        bool use = true;
        if (usage == 1)
            use = i == 0;
        else if (usage == 2)
            use = i < half;
        resources.processors[i] = use ? 9 : 1;
    }
    LinkedSubstanceData* data = material->GetLinkedData();
    // The raised level is stored in the linked data, so it persists for later generations. From
    // level 0 a raise gives level 1, which is 268435456 bytes; level 3 is the ceiling.
    if (raise && data->workingBudgetLevel != 3)
        ++data->workingBudgetLevel;
    static const uint32_t kBudgets[4] = {134217728u, 268435456u, 536870912u, 0u};
    const int32_t level = generating ? data->workingBudgetLevel : data->requestedCacheSize;
    resources.memoryBudget = level >= 0 && level < 4 ? kBudgets[level] : (generating ? 134217728u : 1u);
    if (substanceHandleSetHardResources(handle, 0, &resources, nullptr, nullptr) != 0)
        ErrorStringObject("Failed to set substance memory budget", material->GetInstanceID());
    // A raise arrives from OnRaiseBudget, inside a kit callback, so no further compute is started
    // for it.
    if (!raise && substanceHandleCompute(handle, 0) != 0)
        ErrorStringObject("Failed to update substance memory budget", material->GetInstanceID());
}

// Gives the running job's material its generating budget and puts the previous holder back on its
// idle one. Two materials with the same kit handle skip that step, as the call at the end sets the
// shared handle anyway.
void SubstanceSystem::ApplyBudgetForCurrentJob()
{
    MutexAutoLock lock(m_BudgetHolderLock);
    ProceduralMaterial* material = GetCurrentJobMaterial();
    if (material == nullptr)
        return;
    if (m_BudgetHolder != nullptr && m_BudgetHolder->GetKitHandle() != material->GetKitHandle())
        ApplyHardwareResources(m_BudgetHolder, false, false);
    m_BudgetHolder = material;
    ApplyHardwareResources(material, true, false);
}

// Replaces the running job's outputs. The buffers then belong to the job, and DeleteJob will free
// them, so the caller must not free them too.
void SubstanceSystem::AdoptCachedOutputs(const std::map<ProceduralTexture*, SubstanceTexture>& outputs)
{
    MutexAutoLock lock(m_CurrentLock);
    if (m_CurrentJob != nullptr)
    {
        // Entries with no counterpart in the new map would lose their buffer pointer in the
        // assignment, so those buffers are freed first.
        for (auto& output : m_CurrentJob->outputs)
            if (outputs.count(output.first) == 0)
                OnFree(output.second.buffer);
        m_CurrentJob->outputs = outputs;
    }
}

// Removes the matching materials from the stages so that they can be destroyed afterwards. It
// waits for a matching running job to end, so calling it on the worker from within such a job
// would wait forever.
template<class Match>
void SubstanceSystem::ForgetMatching(Match match, bool animated, SubstanceArchive*, ProceduralMaterial*)
{
    if (animated)
    {
        MutexAutoLock lock(m_AnimationLock);
        m_AnimatedMaterials.erase(std::remove_if(m_AnimatedMaterials.begin(), m_AnimatedMaterials.end(), match),
                                  m_AnimatedMaterials.end());
    }
    {
        MutexAutoLock animation(m_AnimationLock);
        // Waiting for a running link pass comes before the job lists are cleaned, because a pass
        // can still push generations into m_Queue.
        MutexAutoLock pass(m_LinkPassLock);
        MutexAutoLock link(m_LinkLock);
        m_LinkQueue.erase(std::remove_if(m_LinkQueue.begin(), m_LinkQueue.end(), match), m_LinkQueue.end());
    }
    auto dropJobs = [&](std::list<SubstanceJob*>& list) {
        for (auto it = list.begin(); it != list.end();)
        {
            if (match((*it)->material))
            {
                DeleteJob(*it);
                it = list.erase(it);
            }
            else
                ++it;
        }
    };
    {
        MutexAutoLock lock(m_QueueLock);
        dropJobs(m_Queue);
    }
    {
        MutexAutoLock lock(m_PendingLock);
        dropJobs(m_Pending);
    }
    // A running job cannot be dropped, so this polls until it is done. m_Finished is cleaned
    // afterwards because the job may have just landed there.
    for (;;)
    {
        {
            MutexAutoLock lock(m_CurrentLock);
            if (m_CurrentJob == nullptr || !match(m_CurrentJob->material))
                break;
        }
        Thread::Sleep(0.001);
    }
    {
        MutexAutoLock lock(m_FinishedLock);
        dropJobs(m_Finished);
    }
    // The budget pointers are plain addresses and would otherwise outlive the material.
    MutexAutoLock lock(m_BudgetHolderLock);
    if (m_BudgetHolder != nullptr && match(m_BudgetHolder))
        m_BudgetHolder = nullptr;
    if (ProceduralMaterial* budget = m_BudgetMaterial.load(); budget != nullptr && match(budget))
        m_BudgetMaterial = nullptr;
}

void SubstanceSystem::ForgetMaterial(ProceduralMaterial* material)
{
    // The current job counts when it shares the material's generation data (or is the material).
    LinkedSubstanceData* data = material->GetLinkedData();
    ForgetMatching([&](ProceduralMaterial* m) { return m == material; }, (material->GetFlags() & kProceduralAnimated) != 0,
                   nullptr, material);
    // The material's own job is gone by now, so what can still match is a job of another material
    // with the same linked data. Without linked data there is nothing to wait for.
    for (;;)
    {
        {
            MutexAutoLock lock(m_CurrentLock);
            if (m_CurrentJob == nullptr || data == nullptr || m_CurrentJob->material->GetLinkedData() != data)
                break;
        }
        Thread::Sleep(0.001);
    }
}

void SubstanceSystem::ForgetTexture(ProceduralTexture* texture)
{
    if (ProceduralMaterial* material = texture->GetMaterial())
        ForgetMaterial(material);
}

void SubstanceSystem::ForgetPackage(SubstanceArchive* archive)
{
    // The animated list is searched unconditionally, since the materials of a package may differ
    // in their flags.
    ForgetMatching([&](ProceduralMaterial* m) { return m->GetPackage() == archive; }, true, archive, nullptr);
}

// Null restores the built-in handler. A replacement is called by the kit in place of
// OnOutputCompleted, so it takes over collecting the outputs.
void SubstanceSystem::SetOutputCallback(OutputCallback* function)
{
    m_OutputCallback = function != nullptr ? function : &OnOutputCompleted;
    substanceContextSetCallback(m_Context, kSubstanceCallbackOutputCompleted, (void*)m_OutputCallback);
}

// ---- kit callbacks (worker)

void SubstanceSystem::OnOutputCompleted(SubstanceHandle* handle, uint32_t outputIndex)
{
    SubstanceSystem* system = static_cast<SubstanceSystem*>(substanceContextGetUserData(substanceHandleGetContext(handle)));
    if (system == nullptr)
        return;
    SubstanceOutputDesc desc;
    if (substanceHandleGetOutputDesc(handle, outputIndex, &desc) != 0)
        return;
    // m_CurrentOutputs maps output ids to the textures expected from this job; an output that is
    // not listed is ignored.
    auto it = system->m_CurrentOutputs.find(desc.uid);
    if (it == system->m_CurrentOutputs.end())
        return;
    ProceduralTexture* texture = it->second;
    SubstanceJob* job = system->m_CurrentJob;
    if (job == nullptr)
        return;
    SubstanceTexture& record = job->outputs[texture];
    // An output can complete more than once within a job. The earlier buffer is freed before the
    // record is overwritten, as nothing else would free it.
    if (record.buffer != nullptr)
    {
        OnFree(record.buffer);
        record = SubstanceTexture();
    }
    if (substanceHandleGetOutputs(job->material->GetKitHandle(), kSubstanceFlagByUID, texture->GetOutputUID(), 1, &record) != 0)
        ErrorStringObject("Failed to retrieve substance texture data", job->material->GetInstanceID());
}

void SubstanceSystem::OnRaiseBudget(SubstanceHandle* handle)
{
    SubstanceSystem* system = static_cast<SubstanceSystem*>(substanceContextGetUserData(substanceHandleGetContext(handle)));
    if (system == nullptr || system->m_CurrentJob == nullptr)
        return;
    ProceduralMaterial* material = system->m_CurrentJob->material;
    // At level 3 a raise would change nothing, so the kit call is saved.
    if (material->GetLinkedData() != nullptr && material->GetLinkedData()->workingBudgetLevel != 3)
        system->ApplyHardwareResources(material, true, true);
}

void* SubstanceSystem::OnMalloc(size_t size, size_t alignment)
{
    // Alignment is raised to at least 16: a request for 8 gets 16, one for 64 keeps 64. On
    // exhaustion the kit receives null after the error is logged.
    void* p = MallocWithLabel(size, std::max<size_t>(alignment, 16), kMemSubstance, kAllocateOptionReturnNullIfOutOfMemory,
                              __FILE__, __LINE__);
    if (p == nullptr)
        ErrorString("Could not allocate memory in OnMalloc (SubstanceSystem)");
    return p;
}

void SubstanceSystem::OnFree(void* pointer)
{
    if (pointer != nullptr)
        KAVRA_FREE(kMemSubstance, pointer);
}

void SubstanceSystem::OnInputImageRequest(SubstanceHandle* handle, void*, uint32_t inputIndex, void*,
                                          const SubstanceTextureInputRequest* request)
{
    SubstanceSystem* system = static_cast<SubstanceSystem*>(substanceContextGetUserData(substanceHandleGetContext(handle)));
    if (system == nullptr || system->m_CurrentJob == nullptr || request == nullptr)
        return;
    // The pixels come from the material of the running job, which fills in the kit's request for
    // the given input.
    system->m_CurrentJob->material->ApplyTextureInput(inputIndex, *request);
}
