#pragma once
// The device worker: owns the real device behind a device client and replays the client's command
// stream on it, on a thread of its own ("KavraGfxDeviceWorker") or, for a client without a worker
// thread, only the display lists, on the calling thread. A command it does not know, or one cut
// short, stops it: the error is logged once, nothing after it is read as commands, and every wait
// of the client returns from then on.
#include <atomic>
#include <cstdint>
#include <vector>

#include "Runtime/Foundation/Mutex.h"
#include "Runtime/Foundation/Semaphore.h"
#include "Runtime/Foundation/ThreadedCommandBuffer.h"
#include "Runtime/Gfx/GfxDevice.h"

class Thread;
class ThreadedDisplayList;

class GfxDeviceWorker
{
public:
    GfxDeviceWorker(int32_t maxDepth, ThreadedCommandBuffer* mainQueue);
    // Stops the thread (the client sent Quit first) and destroys the real device.
    ~GfxDeviceWorker();
    GfxDeviceWorker(const GfxDeviceWorker&) = delete;
    GfxDeviceWorker& operator=(const GfxDeviceWorker&) = delete;

    // Creates the real device of the kind and, when threaded, the thread; null when no device.
    GfxWorkerCapableDevice* Start(int32_t rendererKind, bool threaded);
    // The same over a device the caller made (the worker owns it from now on).
    GfxWorkerCapableDevice* Start(GfxWorkerCapableDevice* device, bool threaded);

    // Runs one command of the current queue; false when the worker stopped.
    bool ExecuteCommand();
    // Plays a display list to its end on the calling thread.
    void RunDisplayList(ThreadedDisplayList* list);

    void WaitForReply();
    void WaitForPresentEvent();
    void WaitForCPUFence(uint32_t fence);
    bool IsPresentedFrame(uint32_t frameNumber) const;
    void GetFrameStatsCopy(DeviceFrameStats& out);

    GfxWorkerCapableDevice* GetRealDevice() const { return m_Device; }
    uint32_t GetCompletedFenceCount() const { return m_CompletedFences.load(std::memory_order_acquire); }
    bool HasStopped() const { return m_Stopped.load(std::memory_order_acquire); }
    bool IsThreaded() const { return m_Thread != nullptr; }
    int32_t GetDisplayListDepth() const { return m_Depth; }
    // The code of the last command handled or rejected (process-wide).
    static int32_t GetLastCommand();

private:
    static void* ThreadMain(void* worker);
    bool Stop(const char* reason, uint32_t code);
    void DrainAfterStop();
    // Data blocks: streamed when larger than half the main queue outside display lists, else inline.
    const uint8_t* ReadDataBlock(uint32_t size);
    template <class T> bool Read(T& out);
    bool ReadPointer(void*& out);
    const uint8_t* ReadRaw(uint32_t size, uint32_t alignment);
    bool EnterDisplayList(ThreadedDisplayList* list);
    void LeaveDisplayList();
    void ReleaseDisplayLists();

    int32_t m_Depth = 0;
    int32_t m_MaxDepth;
    Thread* m_Thread = nullptr;
    ThreadedCommandBuffer* m_Queue;
    ThreadedCommandBuffer* m_MainQueue;
    std::vector<ThreadedCommandBuffer*> m_ListQueues;
    std::vector<ThreadedDisplayList*> m_ListStack;
    std::vector<uint8_t> m_Scratch;
    // The skinning jobs between 10046 and 10048, skinned on the job scheduler.
    SkinningJobTable m_SkinningJobs;
    std::vector<uint8_t> m_ShaderValues[6];
    Semaphore m_PresentSemaphore;
    Semaphore m_ReplySemaphore;
    std::atomic<uint32_t> m_CompletedFences{0};
    std::atomic<uint32_t> m_PresentedFrame{0};
    Mutex m_StatsLock;
    DeviceFrameStats m_StatsCopy;
    double m_ReadWaitAtFrameStart = 0.0;
    GfxWorkerCapableDevice* m_Device = nullptr;
    bool m_OwnsDevice = true;
    bool m_Quit = false;
    std::atomic<bool> m_Stopped{false};
    std::atomic<bool> m_EndDrain{false};

    friend class GfxDeviceClient;
};
