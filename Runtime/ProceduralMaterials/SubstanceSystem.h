#pragma once
// The process-wide service that turns procedural materials into textures: it links and generates
// them on its worker thread ("KavraSubstanceThread"), holds input values until a generation
// starts, uploads the finished results on the main thread and drives animated materials. It owns
// the kit context and the callbacks through which the kit hands results back.
#include <atomic>
#include <cstdint>
#include <list>
#include <map>
#include <string>
#include <vector>

#include "ProceduralKit/ProceduralKit.h"
#include "Runtime/Foundation/Mutex.h"
#include "Runtime/Foundation/Semaphore.h"
#include "Runtime/Foundation/Thread.h"
#include "Runtime/ProceduralMaterials/ProceduralMaterial.h"

class ProceduralTexture;
class SubstanceArchive;

struct SubstanceJob
{
    ProceduralMaterial* material = nullptr;
    std::map<std::string, SubstanceValue> inputValues;
    std::map<ProceduralTexture*, SubstanceTexture> outputs;
};

// The caller's progress record of WaitForLoadBatch.
struct LoadProgressRecord
{
    float* progress = nullptr;
    float scale = 1.0f;
    float total = 0.0f;
    float done = 0.0f;
};

constexpr int kSubstanceJobsPerWake = 40;
constexpr int kSubstanceJobsPerUpdate = 40;

class SubstanceSystem
{
public:
    typedef void OutputCallback(SubstanceHandle*, uint32_t);

    SubstanceSystem();
    ~SubstanceSystem();
    SubstanceSystem(const SubstanceSystem&) = delete;
    SubstanceSystem& operator=(const SubstanceSystem&) = delete;

    void QueueLink(ProceduralMaterial* material);
    void QueueGeneration(ProceduralMaterial* material);
    void QueueGenerationWithBudget(ProceduralMaterial* material);
    void SetInputValue(ProceduralMaterial* material, const std::string& name, const SubstanceValue& value);
    void Update();
    bool WaitForMaterial(ProceduralMaterial* material);
    void WaitForLoadBatch(LoadProgressRecord* progress);
    bool IsMaterialPending(ProceduralMaterial* material);
    bool IsLoadBatchFinished();
    bool IsIdle() const;
    void CancelQueuedJobs();
    void RegisterAnimatedMaterial(ProceduralMaterial* material);
    void SetProcessorUsage(int32_t usage);
    int32_t GetProcessorUsage() const { return m_ProcessorUsage.load(); }
    void ExchangeProcessorUsage(int32_t& previous, int32_t usage);
    void ApplyHardwareResources(ProceduralMaterial* material, bool generating, bool raise);
    void ApplyBudgetForCurrentJob();
    void AdoptCachedOutputs(const std::map<ProceduralTexture*, SubstanceTexture>& outputs);
    void ForgetMaterial(ProceduralMaterial* material);
    void ForgetTexture(ProceduralTexture* texture);
    void ForgetPackage(SubstanceArchive* archive);
    void SetOutputCallback(OutputCallback* function);

    // The worker's steps (public for the worker loop and the tests).
    void ProcessNextJob();
    void LinkPass();

    SubstanceContext* GetKitContext() const { return m_Context; }
    int32_t GetLoadBatch() const { return m_LoadBatch.load(); }
    // The level loading's start of a new load batch.
    void NextLoadBatch() { m_LoadBatch.fetch_add(1); }
    // The textures expected from the job being generated (worker).
    std::map<uint32_t, ProceduralTexture*>& GetCurrentOutputs() { return m_CurrentOutputs; }
    ProceduralMaterial* GetCurrentJobMaterial();
    // Counts for tests: link-queue size and finished jobs waiting.
    size_t GetLinkQueueSize();
    size_t GetFinishedCount();

    // Kit callbacks.
    static void OnOutputCompleted(SubstanceHandle* handle, uint32_t outputIndex);
    static void OnRaiseBudget(SubstanceHandle* handle);
    static void* OnMalloc(size_t size, size_t alignment);
    static void OnFree(void* pointer);
    static void OnInputImageRequest(SubstanceHandle* handle, void* b, uint32_t inputIndex, void* d,
                                    const SubstanceTextureInputRequest* request);

private:
    static void* WorkerLoop(void* self);
    void DeleteJob(SubstanceJob* job);
    template<class Match>
    void ForgetMatching(Match match, bool waitOnPackage, SubstanceArchive* archive, ProceduralMaterial* material);

    SubstanceContext* m_Context = nullptr;
    std::map<uint32_t, ProceduralTexture*> m_CurrentOutputs;
    std::atomic<int32_t> m_LoadBatch{0};
    std::list<SubstanceJob*> m_Pending;
    std::list<SubstanceJob*> m_Queue;
    std::list<SubstanceJob*> m_Finished;
    std::vector<ProceduralMaterial*> m_LinkQueue;
    Thread m_Worker;
    std::atomic<bool> m_Quit{false};
    Mutex m_QueueLock, m_FinishedLock, m_CurrentLock, m_LinkLock, m_PendingLock;
    SubstanceJob* m_CurrentJob = nullptr;
    OutputCallback* m_OutputCallback = nullptr;
    Mutex m_BudgetHolderLock;
    ProceduralMaterial* m_BudgetHolder = nullptr;
    std::vector<ProceduralMaterial*> m_AnimatedMaterials;
    std::atomic<int32_t> m_ProcessorUsage{1};
    std::atomic<ProceduralMaterial*> m_BudgetMaterial{nullptr};
    Mutex m_LinkPassLock;
    Mutex m_AnimationLock;
    std::atomic<bool> m_Waiting{false};
    Semaphore m_WakeSemaphore;
};

// The one instance, or null before the package class's post-initialise and after its cleanup.
SubstanceSystem* GetSubstanceSystem();
void CreateSubstanceSystem();
void DestroySubstanceSystem();

// Linking (the worker's link pass, or one material whose fixed reserved input changed).
void PackSubstances(std::vector<ProceduralMaterial*>& batch);
bool ShuffleOutputs(SubstanceLinkerHandle* handle, const std::vector<ProceduralTexture*>& textures,
                    std::vector<SubstanceInput>& inputs);
constexpr uint32_t GetSubstanceLinkerPlatform()
{
    return 19;
}
