/*
 * Plays a stream of graphics commands on a real device, on a thread of its own or on the caller's.
 * ExecuteCommand reads one code and its arguments from m_Queue and calls the device; m_Queue is
 * the main ring or, while a display list plays, the read-only queue of that nesting level. Results
 * go back through pointers carried in the commands, and a semaphore tells the waiting side when to
 * look. Start must come before the first command. A command that cannot be read or recognised ends
 * in Stop, after which nothing more is executed and the waits return at once.
 */
#include "Runtime/Gfx/GfxDeviceWorker.h"

#include <cstring>

#include "Platform/Linux/TimeSinceStartup.h"
#include "Runtime/Foundation/LogAssert.h"
#include "Runtime/Foundation/MemoryManager.h"
#include "Runtime/Foundation/Thread.h"
#include "Runtime/Gfx/GfxCommands.h"
#include "Runtime/Gfx/GfxDeviceClient.h"
#include "Runtime/Gfx/GfxDeviceSetup.h"
#include "Runtime/Gfx/ThreadedDisplayList.h"

namespace
{
// One value for the whole process, shared by all workers. It is used only for messages, so relaxed
// access is enough and it orders no other data.
std::atomic<int32_t> s_LastCommand{0};

// Rounds up to a multiple of four: 5 gives 8, and 8 stays 8. The sum is made in 64 bits, so adding
// three cannot wrap before the mask.
inline uint32_t AlignUp4(uint64_t v)
{
    return (uint32_t)((v + 3) & ~(uint64_t)3);
}

// Bytes a stream of size bytes occupies: the length word, then per chunk the padded chunk and its
// end word.
uint64_t StreamedBytes(uint32_t size)
{
    // The chunk count rounds up. A size of 10 that fits in one chunk takes 4 + 12 + 4 = 20 bytes;
    // a size of 0 has no chunk and takes only the length word.
    const uint64_t chunks = ((uint64_t)size + kGfxStreamChunkSize - 1) / kGfxStreamChunkSize;
    return 4 + (uint64_t)AlignUp4(size) + chunks * 4;
}
} // namespace

// The code of the last command that finished or, after a stop, the code that caused the stop.
int32_t GfxDeviceWorker::GetLastCommand()
{
    return s_LastCommand.load(std::memory_order_relaxed);
}

// Makes one read-only queue per nesting level up front, so entering a list only has to point the
// queue of its level at the list's bytes. Reading starts on the main queue, which the worker uses
// but does not delete.
GfxDeviceWorker::GfxDeviceWorker(int32_t maxDepth, ThreadedCommandBuffer* mainQueue)
    : m_MaxDepth(maxDepth), m_Queue(mainQueue), m_MainQueue(mainQueue)
{
    for (int32_t i = 0; i < maxDepth; ++i)
        m_ListQueues.push_back(new ThreadedCommandBuffer());
    m_ListStack.assign((size_t)maxDepth, nullptr);
}

GfxDeviceWorker::~GfxDeviceWorker()
{
    if (m_Thread != nullptr)
    {
        // The thread leaves its loop only after a quit command or a stop, so one of these must
        // have reached it or this wait does not end.
        m_Thread->WaitForExit(false);
        delete m_Thread;
        m_Thread = nullptr;
        // The device is deleted on this thread below, so this thread has to own it first.
        if (m_Device != nullptr)
            m_Device->AcquireThreadOwnership();
    }
    // Lists still being played hold a reference each; this drops them when the stream ended in the
    // middle of a list.
    ReleaseDisplayLists();
    if (m_Device != nullptr)
    {
        SetRealGfxDeviceThread();
        // The global pointer is cleared only if it still names this device, so a device installed
        // by someone else stays in place.
        if (&GetRealGfxDevice() == m_Device)
            SetRealGfxDevice(nullptr);
        KAVRA_DELETE(m_Device, kMemGfxDevice);
    }
    for (ThreadedCommandBuffer* q : m_ListQueues)
        delete q;
}

// Makes the direct device for the kind and hands it to the other Start. The cast relies on
// CreateDirectGfxDevice returning a device that is a GfxWorkerCapableDevice. Null when no device
// could be made.
GfxWorkerCapableDevice* GfxDeviceWorker::Start(int32_t rendererKind, bool threaded)
{
    GfxDevice* device = CreateDirectGfxDevice(rendererKind);
    if (device == nullptr)
        return nullptr;
    return Start(static_cast<GfxWorkerCapableDevice*>(device), threaded);
}

// Takes over the device and returns it, or null. A null device or a second start is refused before
// anything is changed; when the thread cannot be started, the device has already been deleted by
// the time null comes back.
GfxWorkerCapableDevice* GfxDeviceWorker::Start(GfxWorkerCapableDevice* device, bool threaded)
{
    if (device == nullptr || m_Device != nullptr)
        return nullptr;
    // Set before the thread runs, because ThreadMain uses m_Device from its first line.
    m_Device = device;
    SetRealGfxDevice(device);
    // Without a thread the ownership stays where it is, and the commands are executed by whoever
    // calls ExecuteCommand or RunDisplayList.
    if (!threaded)
        return device;
    device->SetRunsBehindClient(true);
    // Given up before the thread starts: an OpenGL context can be current on only one thread at a
    // time, and ThreadMain takes it at once.
    device->ReleaseThreadOwnership();
    m_Thread = new Thread();
    m_Thread->SetName("KavraGfxDeviceWorker");
    if (!m_Thread->Run(&GfxDeviceWorker::ThreadMain, this))
    {
        // Undoes the steps above in a workable order: this thread takes the device back and
        // becomes the device thread, and only then is the device deleted. m_Device is cleared so
        // that the destructor does not delete it a second time.
        delete m_Thread;
        m_Thread = nullptr;
        device->AcquireThreadOwnership();
        SetRealGfxDeviceThread();
        m_Device = nullptr;
        SetRealGfxDevice(nullptr);
        KAVRA_DELETE(device, kMemGfxDevice);
        return nullptr;
    }
    return device;
}

// The worker thread's body. It takes the device, then executes commands until a quit command sets
// m_Quit or ExecuteCommand reports a stop. A quit command itself returns true, so the loop ends at
// its condition and no drain follows.
void* GfxDeviceWorker::ThreadMain(void* data)
{
    GfxDeviceWorker& worker = *static_cast<GfxDeviceWorker*>(data);
    worker.m_Device->AcquireThreadOwnership();
    SetRealGfxDeviceThread();
    worker.m_Device->AcquireWorkerContext(1);
    while (!worker.m_Quit)
    {
        if (!worker.ExecuteCommand())
        {
            worker.DrainAfterStop();
            break;
        }
    }
    // The context goes back to whoever destroys the device.
    if (worker.m_OwnsDevice)
        worker.m_Device->ReleaseThreadOwnership();
    return nullptr;
}

// Ends command execution for good. The reason is a format with two numbers, first the failing code
// and then the last finished command. It returns false so that ExecuteCommand can report and leave
// in one statement.
bool GfxDeviceWorker::Stop(const char* reason, uint32_t code)
{
    const int32_t last = s_LastCommand.load(std::memory_order_relaxed);
    ErrorStringFormat(reason, (int)code, (int)last);
    s_LastCommand.store((int32_t)code, std::memory_order_relaxed);
    // The lists are dropped while their depth is still known; m_Queue then has to go back to the
    // main queue, since ReleaseDisplayLists does not change it.
    ReleaseDisplayLists();
    m_Queue = m_MainQueue;
    // Set before the semaphores are signalled. A waiter that checked HasStopped just before this
    // is woken by the signal, and one that checks later does not wait; in the other order a waiter
    // could wake without seeing the stop.
    m_Stopped.store(true, std::memory_order_release);
    // Whoever waits for an answer gets none: wake it; every later wait returns at once.
    m_ReplySemaphore.Signal();
    m_PresentSemaphore.Signal();
    return false;
}

// After a stop nothing is read as commands; the ring is still emptied so the client never blocks
// on a full ring, until the client ends the drain.
void GfxDeviceWorker::DrainAfterStop()
{
    if (m_Thread == nullptr)
        return;
    while (!m_EndDrain.load(std::memory_order_acquire))
    {
        // Takes the ring four bytes at a time, which needs no knowledge of where commands begin or
        // how long they are. A null pointer ends the drain as well.
        if (m_MainQueue->GetReadDataPointer(4, 4) == nullptr)
            break;
        // Gives the bytes just read back to the writer; without it the ring would fill up although
        // it is being read.
        m_MainQueue->SubmitReads();
    }
}

// Drops the references from the innermost list outwards and leaves the depth at 0. Each slot is
// emptied before its release, so no list can be released twice.
void GfxDeviceWorker::ReleaseDisplayLists()
{
    while (m_Depth > 0)
    {
        --m_Depth;
        ThreadedDisplayList* list = m_ListStack[(size_t)m_Depth];
        m_ListStack[(size_t)m_Depth] = nullptr;
        if (list != nullptr)
            list->Release();
    }
}

// Copies one plain value out of the current queue, or returns false and leaves out unchanged when
// the queue cannot supply it. The copy matters: the stream aligns to 4 bytes only, which is too
// little for 8-byte members, and its bytes may be reused after SubmitReads.
template <class T> bool GfxDeviceWorker::Read(T& out)
{
    const void* p = m_Queue->GetReadDataPointer((uint32_t)sizeof(T), 4);
    if (p == nullptr)
        return false;
    memcpy(&out, p, sizeof(T));
    return true;
}

// Pointers travel through the stream as raw addresses, so what they point to must stay alive until
// the command has run.
bool GfxDeviceWorker::ReadPointer(void*& out)
{
    return Read(out);
}

// Returns a view into the queue, not a copy. It must not be used after the next SubmitReads, which
// lets the writer overwrite those bytes.
const uint8_t* GfxDeviceWorker::ReadRaw(uint32_t size, uint32_t alignment)
{
    return (const uint8_t*)m_Queue->GetReadDataPointer(size, alignment);
}

// Fetches a block by one of two routes, and the writer must have chosen the same one. On the main
// stream a block larger than half the ring comes in chunks into m_Scratch; otherwise it lies in
// one piece in the queue. With a ring of 0x800000 bytes, a block of 0x400000 is read in place and
// one byte more is streamed. The result is valid until the next SubmitReads or the next use of
// m_Scratch. Null for a block over the limit or one the queue cannot supply.
const uint8_t* GfxDeviceWorker::ReadDataBlock(uint32_t size)
{
    if (size > kGfxMaxDataBlockSize)
        return nullptr;
    if ((int32_t)(m_MainQueue->GetBufferSize() >> 1) < (int32_t)size && m_Depth <= 0)
    {
        m_Scratch.resize(size);
        m_Queue->ReadStreamingData(m_Scratch.data(), size, kGfxStreamAlignment, kGfxStreamChunkSize);
        return m_Scratch.data();
    }
    // Hands back what has been read so far, so that the writer has room for the whole block in one
    // piece. Callers must therefore have copied their header out before calling.
    m_Queue->SubmitReads();
    return ReadRaw(AlignUp4(size), 4);
}

// Takes over one reference to the list, which LeaveDisplayList drops later. A list beyond the
// depth limit is released here and skipped: with a limit of 2, a third nested list finds m_Depth
// at 2 and is refused, while the calling stream goes on.
bool GfxDeviceWorker::EnterDisplayList(ThreadedDisplayList* list)
{
    if (m_Depth >= m_MaxDepth)
    {
        ErrorStringFormat("Display list nested deeper than %d levels is not played", (int)m_MaxDepth);
        list->Release();
        return false;
    }
    m_ListStack[(size_t)m_Depth] = list;
    // Each level has its own queue, so the calling list's read position is kept and it can go on
    // after the call.
    ThreadedCommandBuffer* queue = m_ListQueues[(size_t)m_Depth];
    queue->CreateReadOnly(list->GetBytes(), list->GetSize());
    m_Queue = queue;
    ++m_Depth;
    return true;
}

// Pops the innermost list, drops its reference and returns to its caller's queue: from depth 2 to
// the queue at index 0, from depth 1 to the main queue.
void GfxDeviceWorker::LeaveDisplayList()
{
    --m_Depth;
    ThreadedDisplayList* list = m_ListStack[(size_t)m_Depth];
    m_ListStack[(size_t)m_Depth] = nullptr;
    if (list != nullptr)
        list->Release();
    m_Queue = m_Depth > 0 ? m_ListQueues[(size_t)m_Depth - 1] : m_MainQueue;
}

// Plays one list to its end on the calling thread, nested lists included. It must be used on the
// thread that executes this worker's commands, since m_Queue and the list stack are not locked.
void GfxDeviceWorker::RunDisplayList(ThreadedDisplayList* list)
{
    if (list == nullptr || HasStopped())
        return;
    // EnterDisplayList uses up a reference whether it succeeds or not; this one is added for it,
    // so the caller keeps its own.
    list->AddRef();
    // Remembering the starting depth lets this run while another list is playing: it returns once
    // its own list has ended and leaves the outer ones alone. After a stop the depth is 0 and
    // ExecuteCommand has returned false.
    const int32_t base = m_Depth;
    if (!EnterDisplayList(list))
        return;
    while (m_Depth > base)
    {
        if (!ExecuteCommand())
            break;
    }
}

// Waits for the one signal that an answering command gives. Call it once for each such command: an
// extra wait would block, and a missed one would leave a signal that ends the next wait too early.
// After a stop it returns without an answer.
void GfxDeviceWorker::WaitForReply()
{
    if (HasStopped())
        return;
    m_ReplySemaphore.Wait();
}

// The counterpart of a present command that was sent with its signal field set; other presents do
// not wake it.
void GfxDeviceWorker::WaitForPresentEvent()
{
    if (HasStopped())
        return;
    m_PresentSemaphore.Wait();
}

// Sleeps and looks again until the fence count has reached the given number. The signed difference
// keeps this right when the count wraps: waiting for 2 with 0xFFFFFFFF completed gives 3, so it
// waits, while 5 against 7 gives -2 and returns. A stop ends the wait as well, so returning does
// not prove that the fence was reached.
void GfxDeviceWorker::WaitForCPUFence(uint32_t fence)
{
    while ((int32_t)(fence - m_CompletedFences.load(std::memory_order_acquire)) > 0 && !HasStopped())
        Thread::Sleep(0.001);
}

// True only while that frame is the latest one presented; once a later frame is out the answer is
// false again.
bool GfxDeviceWorker::IsPresentedFrame(uint32_t frameNumber) const
{
    return m_PresentedFrame.load(std::memory_order_acquire) == frameNumber;
}

// Gives the record as it was at the last UpdateFrameStats command, not the device's live counters,
// which the worker may be changing.
void GfxDeviceWorker::GetFrameStatsCopy(DeviceFrameStats& out)
{
    MutexAutoLock lock(m_StatsLock);
    out = m_StatsCopy;
}

// These macros work only inside ExecuteCommand, since they use its code variable and return from
// it. READ and CHECK are bare if statements, so an else right after one would bind to the wrong
// if.
#define READ(value)                                                                                  \
    if (!Read(value))                                                                                \
        return Stop("Gfx command truncated: %d (Last command: %d)", code);
// Declares the named pointer as well as reading it, so it needs a block around it and cannot be
// the body of an if or for without braces.
#define READ_POINTER(type, name)                                                                     \
    type name = nullptr;                                                                             \
    {                                                                                                \
        void* p_ = nullptr;                                                                          \
        if (!ReadPointer(p_))                                                                        \
            return Stop("Gfx command truncated: %d (Last command: %d)", code);                       \
        name = (type)p_;                                                                             \
    }
// For values that were read in full but are out of range. It has to come before the value is used
// as a size, count or index.
#define CHECK(condition)                                                                             \
    if (!(condition))                                                                                \
        return Stop("Gfx command malformed: %d (Last command: %d)", code);

// Executes one command and returns true, or returns false after a stop. A command must read
// exactly the bytes its writer wrote, even when it ignores them, because the next code is expected
// right behind them. Bytes read by a command without its own SubmitReads are given back by a later
// one.
bool GfxDeviceWorker::ExecuteCommand()
{
    if (HasStopped())
        return false;
    uint32_t code = 0;
    if (!Read(code))
        return Stop("Gfx command stream ends inside a command: %d (Last command: %d)", 0);
    // The queue is bound once here: when a command enters or leaves a display list, m_Queue
    // changes but this reference still names the queue the command came from.
    GfxWorkerCapableDevice& device = *m_Device;
    ThreadedCommandBuffer& queue = *m_Queue;
    // Streams are bounded on a read-only queue (display lists): a short one stops the worker.
    auto streamFits = [&](uint32_t size) {
        // On the ring the rest of a stream may not have been written yet, so there is nothing to
        // compare against.
        if (queue.GetMode() != ThreadedCommandBuffer::kModeReadOnly)
            return true;
        // For example, a position of 10 is rounded to 12, and a one-chunk stream of 10 bytes needs
        // 20 more, so the list must be at least 32 bytes long.
        return (uint64_t)AlignUp4(queue.GetReadPosition()) + StreamedBytes(size) <= (uint64_t)queue.GetBufferSize();
    };
    switch (code)
    {
    case kGfxCmd_InvalidateState:
        device.InvalidateState();
        break;
    case kGfxCmd_SetMaxQueuedFrames:
    {
        int32_t frames;
        READ(frames);
        device.SetMaxQueuedFrames(frames);
        break;
    }
    case kGfxCmd_Clear:
    {
        GfxCmdClear c;
        READ(c);
        device.Clear(c.flags, c.color, c.depth, c.stencil);
        queue.SubmitReads();
        break;
    }
    // These four carry the same single word, and any value other than 0 counts as true.
    case kGfxCmd_SetFlipFrontFace:
    case kGfxCmd_SetProjectionFlip:
    case kGfxCmd_SetSRGBWrite:
    case kGfxCmd_SetWireframe:
    {
        uint32_t flag;
        READ(flag);
        if (code == kGfxCmd_SetFlipFrontFace)
            device.SetFlipFrontFace(flag != 0);
        else if (code == kGfxCmd_SetProjectionFlip)
            device.SetProjectionFlip(flag != 0);
        else if (code == kGfxCmd_SetSRGBWrite)
            device.SetSRGBWrite(flag != 0);
        else
            device.SetWireframe(flag != 0);
        break;
    }
    case kGfxCmd_CreateBlendState:
    {
        READ_POINTER(ClientBlendState*, record);
        // The device's object is stored in the client's record, where the set commands below look
        // it up. No answer is signalled, so the record must outlive this command, and a create
        // must stand before its first set in the stream.
        record->device = device.CreateBlendState(record->sourceState);
        queue.SubmitReads();
        break;
    }
    case kGfxCmd_CreateDepthState:
    {
        READ_POINTER(ClientDepthState*, record);
        record->device = device.CreateDepthState(record->sourceState);
        queue.SubmitReads();
        break;
    }
    case kGfxCmd_CreateStencilState:
    {
        READ_POINTER(ClientStencilState*, record);
        record->device = device.CreateStencilState(record->sourceState);
        queue.SubmitReads();
        break;
    }
    case kGfxCmd_CreateRasterState:
    {
        READ_POINTER(ClientRasterState*, record);
        record->device = device.CreateRasterState(record->sourceState);
        queue.SubmitReads();
        break;
    }
    case kGfxCmd_SetBlendState:
    {
        READ_POINTER(const ClientBlendState*, record);
        float alphaRef;
        READ(alphaRef);
        // A null record is passed on as a null state.
        device.SetBlendState(record != nullptr ? record->device : nullptr, alphaRef);
        break;
    }
    case kGfxCmd_SetDepthState:
    {
        READ_POINTER(const ClientDepthState*, record);
        device.SetDepthState(record != nullptr ? record->device : nullptr);
        break;
    }
    case kGfxCmd_SetStencilState:
    {
        READ_POINTER(const ClientStencilState*, record);
        int32_t ref;
        READ(ref);
        device.SetStencilState(record != nullptr ? record->device : nullptr, ref);
        break;
    }
    case kGfxCmd_SetRasterState:
    {
        READ_POINTER(const ClientRasterState*, record);
        device.SetRasterState(record != nullptr ? record->device : nullptr);
        break;
    }
    // The three matrix commands have the same arguments and differ only in the device call.
    case kGfxCmd_SetWorldMatrix:
    case kGfxCmd_SetViewMatrix:
    case kGfxCmd_SetProjectionMatrix:
    {
        Matrix4x4f m;
        READ(m);
        if (code == kGfxCmd_SetWorldMatrix)
            device.SetWorldMatrix(m);
        else if (code == kGfxCmd_SetViewMatrix)
            device.SetViewMatrix(m);
        else
            device.SetProjectionMatrix(m);
        break;
    }
    case kGfxCmd_SetScaleParam:
    {
        float scale;
        READ(scale);
        device.SetScaleParam(scale);
        break;
    }
    case kGfxCmd_SetNormalizationBackface:
    {
        GfxCmdNormalizationBackface r;
        READ(r);
        device.SetNormalizationBackface(r.mode, r.backface != 0);
        break;
    }
    case kGfxCmd_SetFFLighting:
    {
        GfxCmdFFLighting r;
        READ(r);
        device.SetFFLighting(r.lighting != 0, r.separateSpecular != 0, r.colorMaterialMode);
        break;
    }
    case kGfxCmd_SetMaterial:
    {
        GfxCmdMaterial m;
        READ(m);
        device.SetMaterial(m.ambient, m.diffuse, m.specular, m.emissive, m.shininess);
        break;
    }
    case kGfxCmd_SetColor:
    case kGfxCmd_SetAmbient:
    {
        float color[4];
        READ(color);
        if (code == kGfxCmd_SetColor)
            device.SetColor(color);
        else
            device.SetAmbient(color);
        break;
    }
    case kGfxCmd_SetViewport:
    case kGfxCmd_SetScissorRect:
    {
        GfxCmdRect r;
        READ(r);
        if (code == kGfxCmd_SetViewport)
            device.SetViewport(r.x, r.y, r.width, r.height);
        else
            device.SetScissorRect(r.x, r.y, r.width, r.height);
        break;
    }
    case kGfxCmd_DisableScissor:
        device.DisableScissor();
        break;
    case kGfxCmd_SetTexture:
    {
        GfxCmdTextureByID r;
        READ(r);
        device.SetTextureByID(r.shaderType, r.unit, r.texture, r.dimension, r.bias);
        break;
    }
    case kGfxCmd_SetMaterialProperties:
    {
        uint32_t recordCount, valueCount;
        READ(recordCount);
        READ(valueCount);
        // Checked before the byte sizes are computed, so the products below work on bounded
        // counts.
        CHECK(recordCount <= kGfxMaxMaterialPropertyRecords && valueCount <= kGfxMaxMaterialPropertyValues);
        // The records come first and the floats directly behind them, in one block: the values
        // begin recordBytes after its start.
        const uint32_t recordBytes = recordCount * (uint32_t)sizeof(MaterialPropertyRecord);
        const uint32_t size = recordBytes + valueCount * (uint32_t)sizeof(float);
        // Inside a list the block lies in one piece, without length and end words, so the streamed
        // size does not apply there; a list that is too short shows up as a null block instead.
        CHECK(streamFits(size) || m_Depth > 0);
        const uint8_t* data = ReadDataBlock(size);
        CHECK(data != nullptr || size == 0);
        // Views over the stream's bytes: the device copies what it keeps during the call.
        device.SetMaterialProperties(reinterpret_cast<const MaterialPropertyRecord*>(data), recordCount,
                                     reinterpret_cast<const float*>(data + recordBytes), valueCount);
        // Comes after the device call because data may point into the ring, whose bytes can be
        // overwritten from here on.
        queue.SubmitReads();
        break;
    }
    case kGfxCmd_SetPendingMaterialValues:
    {
        uint32_t count;
        READ(count);
        CHECK(count <= 65536);
        // Each value goes to the device as it is read, so when the stream breaks off, the values
        // before the break have already been set.
        for (uint32_t i = 0; i < count; ++i)
        {
            PendingMaterialValue value;
            READ(value);
            device.SetPendingMaterialValue(value);
        }
        break;
    }
    case kGfxCmd_CreateGpuProgram:
    {
        // Source, output and result are the sender's own objects, used directly and not copied.
        // They must stay valid until the reply is signalled.
        GfxCmdCreateGpuProgram c;
        READ(c);
        *c.result = device.CreateGpuProgram(*static_cast<const std::string*>(c.source),
                                            *static_cast<GpuProgramCreationResult*>(c.output));
        queue.SubmitReads();
        // Keeps the writes to the result and output ahead of the signal, so the waiting thread
        // finds them complete when it wakes.
        std::atomic_thread_fence(std::memory_order_release);
        m_ReplySemaphore.Signal();
        break;
    }
    case kGfxCmd_SetShaders:
    {
        GfxCmdShaders c;
        READ(c);
        GpuProgram* programs[kShaderTypeCount];
        GpuProgramParamTable* params[kShaderTypeCount];
        const uint8_t* buffers[kShaderTypeCount] = {};
        // The values are copied out of the stream: they start at any byte and are read as floats.
        for (int t = 0; t < kShaderTypeCount; ++t)
        {
            programs[t] = static_cast<GpuProgram*>(c.programs[t]);
            params[t] = static_cast<GpuProgramParamTable*>(c.params[t]);
            // Checked for each stage before its bytes are read. A stage with size 0 has no bytes
            // in the stream and keeps a null buffer.
            CHECK(c.sizes[t] <= kGfxMaxDataBlockSize);
            if (c.sizes[t] == 0)
                continue;
            const uint8_t* raw = ReadRaw(c.sizes[t], 1);
            CHECK(raw != nullptr);
            // One buffer per stage, because the pointers of all stages must be valid together in
            // the call below; a single shared buffer would be overwritten by the next stage.
            m_ShaderValues[t].assign(raw, raw + c.sizes[t]);
            buffers[t] = m_ShaderValues[t].data();
        }
        device.SetShadersThreadable(programs, params, buffers);
        break;
    }
    case kGfxCmd_CreateShaderParameters:
    {
        GfxCmdCreateShaderParameters c;
        READ(c);
        // The result is kept in the sub-program itself, so the reply only tells the sender that it
        // may use it now.
        device.CreateShaderParameters(static_cast<ShaderLang::SubProgram*>(c.subProgram), c.fogMode);
        std::atomic_thread_fence(std::memory_order_release);
        m_ReplySemaphore.Signal();
        break;
    }
    case kGfxCmd_DestroySubProgram:
    {
        READ_POINTER(ShaderLang::SubProgram*, sub);
        device.DestroySubProgram(sub);
        break;
    }
    case kGfxCmd_CreateTextureCombiners:
    {
        GfxCmdCreateCombiners c;
        READ(c);
        ClientTextureCombiners* record = static_cast<ClientTextureCombiners*>(c.record);
        // The stage descriptions are read from the client's record, not from the stream, so the
        // record must not change until this has run.
        record->device = device.CreateTextureCombiners(c.count, record->stages, nullptr);
        break;
    }
    case kGfxCmd_DeleteTextureCombiners:
    {
        READ_POINTER(ClientTextureCombiners*, record);
        if (record->device != nullptr)
            device.DeleteTextureCombiners(record->device);
        // The record ends its life here, after the commands sent before this one have used it; the
        // sender must not touch it once the delete is sent.
        delete record;
        break;
    }
    case kGfxCmd_SetTextureCombiners:
    {
        READ_POINTER(ClientTextureCombiners*, record);
        int32_t count;
        READ(count);
        // Protects both fixed arrays below and makes the cast to unsigned correct for the byte
        // count.
        CHECK(count >= 0 && count <= kGfxMaxCombinerStages);
        TexEnvBinding bindings[kGfxMaxCombinerStages];
        float colors[kGfxMaxCombinerStages * 4];
        for (int32_t i = 0; i < count; ++i)
            READ(bindings[i]);
        // Four floats a stage, 16 bytes: three stages take 48. They follow all the bindings as one
        // block.
        const uint8_t* raw = ReadRaw((uint32_t)count * 16, 4);
        CHECK(raw != nullptr);
        if (count > 0)
            memcpy(colors, raw, (size_t)count * 16);
        // Tested only after everything has been read, so that skipping a missing combiner still
        // leaves the stream at the next command.
        if (record != nullptr && record->device != nullptr)
            device.SetTextureCombinersThreadable(record->device, bindings, colors);
        queue.SubmitReads();
        break;
    }
    case kGfxCmd_UploadTexture2D:
    {
        GfxCmdUpload2D h;
        READ(h);
        // The limit is tested first, so the stream check works on a bounded size. The other
        // texture uploads use the same test, and each submits its reads only after the device has
        // taken the data.
        CHECK(h.dataSize <= kGfxMaxDataBlockSize && (streamFits(h.dataSize) || m_Depth > 0));
        const uint8_t* data = ReadDataBlock(h.dataSize);
        CHECK(data != nullptr);
        device.UploadTexture2D(h.texture, h.dimension, data, h.dataSize, h.width, h.height, h.format, h.mipCount,
                               h.uploadFlags, h.skipMipLevels, h.usageMode, h.colorSpace);
        queue.SubmitReads();
        break;
    }
    case kGfxCmd_UploadTextureRegion2D:
    {
        GfxCmdUploadRegion h;
        READ(h);
        CHECK(h.dataSize <= kGfxMaxDataBlockSize && (streamFits(h.dataSize) || m_Depth > 0));
        const uint8_t* data = ReadDataBlock(h.dataSize);
        CHECK(data != nullptr);
        device.UploadTextureRegion2D(h.texture, data, h.dataSize, h.mipLevel, h.x, h.y, h.width, h.height, h.format,
                                     h.colorSpace);
        queue.SubmitReads();
        break;
    }
    case kGfxCmd_UploadTextureCube:
    {
        GfxCmdUploadCube h;
        READ(h);
        CHECK(h.dataSize <= kGfxMaxDataBlockSize && (streamFits(h.dataSize) || m_Depth > 0));
        const uint8_t* data = ReadDataBlock(h.dataSize);
        CHECK(data != nullptr);
        device.UploadTextureCube(h.texture, data, h.dataSize, h.faceDataSize, h.size, h.format, h.mipCount,
                                 h.uploadFlags, h.colorSpace);
        queue.SubmitReads();
        break;
    }
    case kGfxCmd_UploadTexture3D:
    {
        GfxCmdUpload3D h;
        READ(h);
        CHECK(h.dataSize <= kGfxMaxDataBlockSize && (streamFits(h.dataSize) || m_Depth > 0));
        const uint8_t* data = ReadDataBlock(h.dataSize);
        CHECK(data != nullptr);
        device.UploadTexture3D(h.texture, data, h.dataSize, h.width, h.height, h.depth, h.format, h.mipCount,
                               h.uploadFlags);
        queue.SubmitReads();
        break;
    }
    case kGfxCmd_CreateRenderColorSurface:
    {
        GfxCmdCreateColorSurface c;
        READ(c);
        // The surface is stored in the client's record, which stands for it in later commands. If
        // it stays invalid, SetRenderTargets uses the back buffer in its place.
        static_cast<ClientRenderSurface*>(c.record)->device = device.CreateRenderColorSurface(
            c.texture, c.width, c.height, c.samples, c.volumeDepth, c.dimension, c.format, c.flags);
        queue.SubmitReads();
        break;
    }
    case kGfxCmd_CreateRenderDepthSurface:
    {
        GfxCmdCreateDepthSurface c;
        READ(c);
        static_cast<ClientRenderSurface*>(c.record)->device =
            device.CreateRenderDepthSurface(c.texture, c.width, c.height, c.samples, c.dimension, c.depthFormat, c.flags);
        queue.SubmitReads();
        break;
    }
    case kGfxCmd_DestroyRenderSurface:
    {
        READ_POINTER(ClientRenderSurface*, record);
        // The device surface goes first and the record after it. The record is deleted on this
        // side, because earlier commands in the stream may still have needed it.
        SurfaceHandle handle = record->device;
        device.DestroyRenderSurface(handle);
        delete record;
        queue.SubmitReads();
        break;
    }
    case kGfxCmd_SetRenderTargets:
    case kGfxCmd_SetRenderTargetsWithFlags:
    {
        GfxCmdRenderTargets c;
        READ(c);
        // Zero colour targets are allowed; the upper limit protects the array below.
        CHECK(c.count >= 0 && c.count <= kGfxMaxRenderTargets);
        SurfaceHandle colors[kGfxMaxRenderTargets];
        for (int32_t i = 0; i < c.count; ++i)
        {
            const ClientRenderSurface* record = static_cast<const ClientRenderSurface*>(c.colors[i]);
            // A missing record and a surface that could not be created both become the back
            // buffer. With a count of 2 and a null second record, the targets are the first
            // surface and the back buffer.
            colors[i] = record != nullptr && record->device.IsValid() ? record->device : device.GetBackBufferColorSurface();
        }
        const ClientRenderSurface* depthRecord = static_cast<const ClientRenderSurface*>(c.depth);
        const SurfaceHandle depth = depthRecord != nullptr && depthRecord->device.IsValid()
                                        ? depthRecord->device
                                        : device.GetBackBufferDepthSurface();
        if (code == kGfxCmd_SetRenderTargets)
            device.SetRenderTargets(c.count, colors, depth, c.mipLevel, c.cubeFace);
        else
            device.SetRenderTargetsWithFlags(c.count, colors, depth, c.mipLevel, c.cubeFace, c.flags);
        queue.SubmitReads();
        break;
    }
    case kGfxCmd_ResolveColorSurface:
    case kGfxCmd_ResolveDepthIntoTexture:
    {
        GfxCmdSurfacePair c;
        READ(c);
        // Unlike SetRenderTargets, a null record here becomes an empty handle and not the back
        // buffer, so the device gets to see that there is no surface.
        const SurfaceHandle a = c.first != nullptr ? static_cast<ClientRenderSurface*>(c.first)->device : SurfaceHandle();
        const SurfaceHandle b = c.second != nullptr ? static_cast<ClientRenderSurface*>(c.second)->device : SurfaceHandle();
        if (code == kGfxCmd_ResolveColorSurface)
            device.ResolveColorSurface(a, b);
        else
            device.ResolveDepthIntoTexture(a, b);
        queue.SubmitReads();
        break;
    }
    case kGfxCmd_GrabPixelsToSurface:
    {
        GfxCmdGrab c;
        READ(c);
        const SurfaceHandle color = c.color != nullptr ? static_cast<ClientRenderSurface*>(c.color)->device : SurfaceHandle();
        const SurfaceHandle depth = c.depth != nullptr ? static_cast<ClientRenderSurface*>(c.depth)->device : SurfaceHandle();
        device.GrabPixelsToSurface(color, depth, c.x, c.y, c.width, c.height);
        queue.SubmitReads();
        break;
    }
    case kGfxCmd_ReadPixelsToImage:
    {
        GfxCmdReadPixels c;
        READ(c);
        // The pixels go straight into the sender's image, so the sender must leave it alone until
        // the reply. The result is 1 for success and 0 for failure.
        const bool ok = device.ReadPixelsToImage(*static_cast<const GfxImageTarget*>(c.image), c.left, c.bottom,
                                                 c.width, c.height, c.destX, c.destY);
        *c.result = ok ? 1 : 0;
        queue.SubmitReads();
        std::atomic_thread_fence(std::memory_order_release);
        m_ReplySemaphore.Signal();
        break;
    }
    case kGfxCmd_SetTextureParams:
    {
        GfxCmdTextureParams r;
        READ(r);
        device.SetTextureParams(r.texture, r.dimension, r.filterMode, r.wrapMode, r.anisoLevel, r.hasMipMaps != 0,
                                r.colorSpace);
        queue.SubmitReads();
        break;
    }
    case kGfxCmd_SetTextureTransform:
    {
        GfxCmdTextureTransform r;
        READ(r);
        device.SetTextureTransform(r.unit, r.dimension, r.texGenMode, r.identity != 0, r.matrix);
        break;
    }
    case kGfxCmd_SetTextureName:
    {
        GfxCmdTextureName r;
        READ(r);
        // The length includes the closing zero, so it is at least 1: "abc" has a length of 4 and
        // text[3] is the zero. Testing that last byte makes sure the name ends inside the bytes
        // read.
        CHECK(r.length >= 1 && r.length <= kGfxMaxDataBlockSize);
        const uint8_t* text = ReadRaw(r.length, 1);
        CHECK(text != nullptr && text[r.length - 1] == 0);
        device.SetTextureName(r.texture, (const char*)text);
        break;
    }
    case kGfxCmd_DisableLights:
    {
        int32_t first;
        READ(first);
        device.DisableLights(first);
        break;
    }
    case kGfxCmd_SetLight:
    {
        int32_t index;
        VertexLightDesc light;
        READ(index);
        READ(light);
        device.SetLight(index, light);
        break;
    }
    case kGfxCmd_EnableFog:
    {
        GfxFogParams fog;
        READ(fog);
        device.EnableFog(fog);
        break;
    }
    case kGfxCmd_DisableFog:
        device.DisableFog();
        break;
    case kGfxCmd_AddBatchingStats:
    {
        GfxCmdBatchingStats s;
        READ(s);
        device.AddBatchingStats(s.triangles, s.vertices, s.calls);
        queue.SubmitReads();
        break;
    }
    case kGfxCmd_DiscardContents:
    {
        READ_POINTER(ClientRenderSurface*, record);
        // The device gets a copy of the handle, so the record keeps its own whatever the call does
        // with its argument.
        SurfaceHandle handle = record->device;
        device.DiscardContents(handle);
        queue.SubmitReads();
        break;
    }
    case kGfxCmd_SetSurfaceFlags:
    {
        GfxCmdSurfaceFlags r;
        READ(r);
        device.SetSurfaceFlags(static_cast<ClientRenderSurface*>(r.surface)->device, r.flags, r.keepMask);
        queue.SubmitReads();
        break;
    }
    case kGfxCmd_DeleteTexture:
    {
        uint32_t texture;
        READ(texture);
        device.DeleteTexture(texture);
        queue.SubmitReads();
        break;
    }
    case kGfxCmd_BeginFrame:
        device.BeginFrame();
        break;
    case kGfxCmd_EndFrame:
        device.EndFrame();
        break;
    case kGfxCmd_PresentFrame:
    {
        GfxCmdPresent p;
        READ(p);
        // Presented first, so that neither the semaphore nor the frame number reports a frame that
        // is not out yet. The semaphore is signalled only on request, while the number is stored
        // for each present.
        device.PresentFrame();
        if (p.signal != 0)
            m_PresentSemaphore.Signal();
        m_PresentedFrame.store(p.frameNumber, std::memory_order_release);
        break;
    }
    case kGfxCmd_FinishRendering:
        // The reply is sent after the device call has returned, so the waiting side knows that
        // this call and the commands before it have been executed.
        device.FinishRendering();
        m_ReplySemaphore.Signal();
        break;
    case kGfxCmd_InsertCpuFence:
        // The ring space is handed back before the fence counts as passed.
        queue.SubmitReads();
        // Each fence command adds one, so the sender has to number its fences without gaps in
        // stream order: with 7 completed, the next command releases a wait for 8.
        m_CompletedFences.fetch_add(1, std::memory_order_acq_rel);
        break;
    // All three carry three floats and differ only in the device call.
    case kGfxCmd_ImmediateVertex:
    case kGfxCmd_ImmediateNormal:
    case kGfxCmd_ImmediateTexCoordAll:
    {
        float v[3];
        READ(v);
        if (code == kGfxCmd_ImmediateVertex)
            device.ImmediateVertex(v[0], v[1], v[2]);
        else if (code == kGfxCmd_ImmediateNormal)
            device.ImmediateNormal(v[0], v[1], v[2]);
        else
            device.ImmediateTexCoordAll(v[0], v[1], v[2]);
        queue.SubmitReads();
        break;
    }
    case kGfxCmd_ImmediateColor:
    {
        float c[4];
        READ(c);
        device.ImmediateColor(ColorRGBAf(c[0], c[1], c[2], c[3]));
        queue.SubmitReads();
        break;
    }
    case kGfxCmd_ImmediateTexCoord:
    {
        GfxCmdImmediateTexCoord t;
        READ(t);
        device.ImmediateTexCoord(t.unit, t.u, t.v);
        queue.SubmitReads();
        break;
    }
    case kGfxCmd_ImmediateBegin:
    {
        int32_t type;
        READ(type);
        device.ImmediateBegin((GfxPrimitiveType)type);
        break;
    }
    case kGfxCmd_ImmediateEnd:
        device.ImmediateEnd();
        queue.SubmitReads();
        break;
    case kGfxCmd_CaptureScreenshot:
    {
        GfxCmdScreenshot s;
        READ(s);
        // Writes into the sender's memory and then reports 1 or 0, in the same way as
        // ReadPixelsToImage.
        const bool ok = device.CaptureScreenshot(s.left, s.bottom, s.width, s.height, s.destination);
        *s.result = ok ? 1 : 0;
        queue.SubmitReads();
        std::atomic_thread_fence(std::memory_order_release);
        m_ReplySemaphore.Signal();
        break;
    }
    case kGfxCmd_SetActiveContext:
    {
        READ_POINTER(void*, context);
        device.SetActiveContext(context);
        m_ReplySemaphore.Signal();
        break;
    }
    case kGfxCmd_ResetFrameStats:
        device.ResetFrameStats();
        break;
    case kGfxCmd_BeginFrameStats:
    {
        DeviceFrameStats& stats = device.GetFrameStats();
        stats.collecting = true;
        stats.frameStart = GetTimeSinceStartup();
        // Remembers how long the reader has waited for data in total so far, so that EndFrameStats
        // can take out the part that falls into this frame.
        m_ReadWaitAtFrameStart = m_MainQueue->GetReaderWaitTime();
        break;
    }
    case kGfxCmd_EndFrameStats:
    {
        DeviceFrameStats& stats = device.GetFrameStats();
        stats.collecting = false;
        // Only working time is counted: with 16 ms between begin and end and 6 ms of waiting for
        // commands, 10 ms are added. The time is summed up, so several begin and end pairs add
        // together.
        const double waited = m_MainQueue->GetReaderWaitTime() - m_ReadWaitAtFrameStart;
        stats.workerFrameTime += (float)(GetTimeSinceStartup() - stats.frameStart - waited);
        break;
    }
    case kGfxCmd_SaveStats:
        device.SaveStats();
        break;
    case kGfxCmd_RestoreStats:
        device.RestoreStats();
        break;
    case kGfxCmd_UpdateFrameStats:
    {
        // Publishes the counters for GetFrameStatsCopy; the lock keeps the other thread from
        // copying a half-written record.
        MutexAutoLock lock(m_StatsLock);
        m_StatsCopy = device.GetFrameStats();
        break;
    }
    case kGfxCmd_Quit:
        // Ends the loop in ThreadMain once this command has returned. The reply is signalled
        // before the thread gives up the device, so whoever wants the device must still wait for
        // the thread to exit, as the destructor does.
        m_Quit = true;
        m_ReplySemaphore.Signal();
        break;
    case kGfxCmd_WorkerTakeDevice:
        // Moves the device to this thread, whose counterpart is the release below. The other side
        // must have given the device up before sending this. m_OwnsDevice records who has it, so
        // that ThreadMain gives up only what it owns.
        device.AcquireThreadOwnership();
        SetRealGfxDeviceThread();
        m_OwnsDevice = true;
        m_ReplySemaphore.Signal();
        break;
    case kGfxCmd_WorkerReleaseDevice:
        // Released before the reply, so the waiting thread can take the device as soon as it
        // wakes.
        device.ReleaseThreadOwnership();
        m_OwnsDevice = false;
        m_ReplySemaphore.Signal();
        break;
    case kGfxCmd_CreateVBO:
    {
        // The cell is a slot shared with the client, which holds its address before the buffer
        // exists. The buffer commands look into the cell when they are executed, so they must
        // stand after this one in the stream.
        READ_POINTER(VBO**, cell);
        *cell = device.CreateVBO();
        break;
    }
    case kGfxCmd_DeleteVBO:
    {
        READ_POINTER(VBO**, cell);
        device.DeleteVBO(*cell);
        // The cell goes together with its buffer, so no command sent after this one may name it.
        delete cell;
        break;
    }
    case kGfxCmd_VBO_UpdateVertexData:
    {
        READ_POINTER(VBO**, cell);
        VertexUploadData data;
        READ(data);
        // In the stream this pointer only tells whether vertex bytes follow. If it is not null, it
        // is replaced by the address where the bytes are on this side; if it is null, nothing more
        // is read.
        if (data.buffer != nullptr)
        {
            CHECK(data.bufferSize <= kGfxMaxDataBlockSize);
            CHECK(streamFits(data.bufferSize) || m_Depth > 0);
            data.buffer = ReadDataBlock(data.bufferSize);
            CHECK(data.buffer != nullptr);
        }
        (*cell)->UpdateVertexData(data);
        queue.SubmitReads();
        break;
    }
    case kGfxCmd_VBO_UpdateIndexData:
    {
        GfxCmdVBOIndexHeader h;
        READ(h);
        // The indices are 16 bits wide. The product is made in 64 bits because in 32 bits a count
        // of 0x80000001 would wrap to 2 bytes and pass the test.
        CHECK((uint64_t)h.indexCount * 2 <= kGfxMaxDataBlockSize);
        const uint8_t* indices = ReadDataBlock(h.indexCount * 2);
        CHECK(indices != nullptr);
        IndexUploadData data;
        // No indices are passed on as a null pointer, not as the address of an empty block.
        data.indices = h.indexCount != 0 ? (const uint16_t*)indices : nullptr;
        data.indexCount = h.indexCount;
        data.primitiveKindMask = h.primitiveKindMask;
        (*h.cell)->UpdateIndexData(data);
        queue.SubmitReads();
        break;
    }
    case kGfxCmd_VBO_Draw:
    {
        GfxCmdVBODraw d;
        READ(d);
        (*d.cell)->DrawVBO(d.bindings, d.firstIndexByte, d.indexCount, d.primitive, d.firstVertex, d.vertexCount);
        queue.SubmitReads();
        break;
    }
    case kGfxCmd_VBO_DrawClientIndices:
    {
        GfxCmdVBODrawClientIndices d;
        READ(d);
        // These indices are streamed whatever their size, inside a list too, so the stream must
        // fit without the exception that the block commands make for lists.
        CHECK((uint64_t)d.indexCount * 2 <= kGfxMaxDataBlockSize && streamFits(d.indexCount * 2));
        // Copied to m_Scratch and used only during the draw below; the next command that needs the
        // buffer overwrites it.
        m_Scratch.resize((size_t)d.indexCount * 2);
        queue.ReadStreamingData(m_Scratch.data(), d.indexCount * 2, kGfxStreamAlignment, kGfxStreamChunkSize);
        (*d.cell)->DrawWithClientIndices(d.bindings, (const uint16_t*)m_Scratch.data(), d.indexCount, d.primitive,
                                         d.vertexRangeBegin, d.vertexRangeEnd, d.vertexCount);
        break;
    }
    case kGfxCmd_VBO_Reserved:
    case kGfxCmd_VBO_Hint:
    {
        // Nothing is done with the buffer; the pointer is read only to step over it to the next
        // command.
        READ_POINTER(VBO**, cell);
        (void)cell;
        break;
    }
    case kGfxCmd_VBO_FillStream:
    {
        queue.SubmitReads();
        GfxCmdVBOFillStream f;
        READ(f);
        CHECK(f.size <= kGfxMaxDataBlockSize && streamFits(f.size));
        VertexStreamMapping mapping;
        bool mapped = false;
        if (device.IsValidState())
        {
            // The stream is read straight into the mapped vertex memory, without a copy in
            // between.
            mapped = (*f.cell)->MapVertexStream(mapping, (int32_t)f.stream);
            if (!mapped)
                ErrorString("Failed to map vertex stream!");
            else if ((uint64_t)mapping.stride * mapping.vertexCount < f.size)
            {
                // The mapping must hold the whole stream: a stride of 16 and 100 vertices take up
                // to 1600 bytes, and 1601 are refused. The mapping is undone here, because the
                // code below then treats the stream as never mapped.
                ErrorString("Failed to map vertex stream!");
                (*f.cell)->UnmapVertexStream((int32_t)f.stream);
                mapped = false;
            }
        }
        // Read even without a mapping, with a null destination, since its bytes lie between this
        // command and the next one.
        queue.ReadStreamingData(mapped ? mapping.buffer : nullptr, f.size, kGfxStreamAlignment, kGfxStreamChunkSize);
        if (mapped && mapping.buffer != nullptr)
            (*f.cell)->UnmapVertexStream((int32_t)f.stream);
        break;
    }
    case kGfxCmd_VBO_SetStreamUsage:
    {
        GfxCmdVBOStreamUsage u;
        READ(u);
        (*u.cell)->SetStreamUsage(u.stream, u.mode);
        break;
    }
    case kGfxCmd_VBO_SetIndexUsageDynamic:
    {
        GfxCmdVBOIndexUsage u;
        READ(u);
        (*u.cell)->SetIndexUsageDynamic(u.dynamic != 0);
        break;
    }
    case kGfxCmd_DynamicVBO_Chunk:
    {
        GfxCmdDynamicChunk c;
        READ(c);
        // Both sizes are computed in 64 bits, so that a large stride and count cannot wrap to a
        // small size that passes the test below.
        const uint64_t vertexBytes = (uint64_t)c.vertexStride * c.vertexCount;
        const uint64_t indexBytes = (uint64_t)c.indexCount * 2;
        CHECK(vertexBytes <= kGfxMaxDataBlockSize && indexBytes <= kGfxMaxDataBlockSize);
        // ReserveChunk is given only the channel mask and the counts, not the stride. A stride
        // that differs from the one for that mask would make the vertex stream larger or smaller
        // than the memory reserved.
        CHECK(c.vertexStride == DynamicVBO::GetDefaultStride(c.channelMask));
        CHECK(streamFits((uint32_t)vertexBytes) && (c.indexCount == 0 || streamFits((uint32_t)indexBytes)));
        DynamicVBO& vbo = device.GetDynamicVBO();
        void* vertices = nullptr;
        void* indices = nullptr;
        const bool ok = vbo.ReserveChunk(c.channelMask, c.vertexCount, c.indexCount, c.renderMode, &vertices,
                                         c.indexCount != 0 ? &indices : nullptr);
        // When nothing could be reserved, both streams are still read, with no destination, to
        // reach the next command. The index stream exists only when there are indices.
        queue.ReadStreamingData(ok ? vertices : nullptr, (uint32_t)vertexBytes, kGfxStreamAlignment, kGfxStreamChunkSize);
        if (c.indexCount != 0)
            queue.ReadStreamingData(ok ? indices : nullptr, (uint32_t)indexBytes, kGfxStreamAlignment, kGfxStreamChunkSize);
        // Only a reserved chunk is committed; the DrawChunk command comes separately and draws
        // from the same dynamic buffer.
        if (ok)
            vbo.CommitChunk(c.vertexCount, c.indexCount);
        queue.SubmitReads();
        break;
    }
    case kGfxCmd_DynamicVBO_DrawChunk:
    {
        VertexChannelBindings b;
        READ(b);
        device.GetDynamicVBO().DrawChunk(b);
        queue.SubmitReads();
        break;
    }
    case kGfxCmd_CallDisplayList:
    {
        READ_POINTER(ThreadedDisplayList*, list);
        CHECK(list != nullptr);
        // The patch values follow the list pointer in the calling stream, so they must be read
        // before EnterDisplayList moves m_Queue to the list.
        if (!list->GetPatchSet().ReadPatchValues(queue))
        {
            list->Release();
            return Stop("Gfx command truncated: %d (Last command: %d)", code);
        }
        // Inside a list the call was recorded once and may play many times: each play holds its
        // own reference; from the main stream the caller's reference is the one dropped at the end.
        if (m_Depth > 0)
            list->AddRef();
        // Only switches the source: the list's own commands are executed by the following calls of
        // ExecuteCommand. The result is not needed, because a list that is nested too deep is
        // skipped and the calling stream goes on.
        EnterDisplayList(list);
        break;
    }
    case kGfxCmd_EndDisplayList:
        // The end of a list has no meaning on the main stream, where there is nothing to return
        // to, so it stops the worker like an unknown code.
        if (m_Depth <= 0)
            return Stop("Gfx command not handled: %d (Last command: %d)", code);
        LeaveDisplayList();
        break;
    case kGfxCmd_IssuePluginEvent:
    {
        int32_t id;
        READ(id);
        device.IssuePluginEvent(id);
        break;
    }
    // Both carry a size and a streamed block and differ in what stands before them: a buffer
    // number for the data, a result cell for the program.
    case kGfxCmd_SetComputeBufferData:
    case kGfxCmd_CreateComputeProgram:
    {
        int32_t id = 0;
        void** cell = nullptr;
        if (code == kGfxCmd_SetComputeBufferData)
        {
            READ(id);
        }
        else
        {
            READ_POINTER(void**, c);
            cell = c;
        }
        uint32_t size;
        READ(size);
        CHECK(size <= kGfxMaxDataBlockSize && streamFits(size));
        m_Scratch.resize(size);
        queue.ReadStreamingData(m_Scratch.data(), size, kGfxStreamAlignment, kGfxStreamChunkSize);
        // The bytes in m_Scratch last only until the next command that uses it. The cell is filled
        // without a reply, so only later commands in the stream may rely on it.
        if (cell != nullptr)
            *cell = device.CreateComputeProgram(m_Scratch.data(), size);
        else
            device.SetComputeBufferData(id, m_Scratch.data(), size);
        break;
    }
    case kGfxCmd_GetComputeBufferData:
    {
        int32_t id;
        uint32_t size;
        READ(id);
        READ(size);
        READ_POINTER(void*, dest);
        // Copies straight into the sender's memory, which must stay valid until the reply.
        device.GetComputeBufferData(id, dest, size);
        queue.SubmitReads();
        m_ReplySemaphore.Signal();
        break;
    }
    case kGfxCmd_CopyComputeBufferCount:
    {
        GfxCmdComputeCopyCount c;
        READ(c);
        device.CopyComputeBufferCount(c.source, c.destination, c.offset);
        break;
    }
    case kGfxCmd_SetRandomWriteTargetTexture:
    case kGfxCmd_SetRandomWriteTargetBuffer:
    {
        int32_t index;
        uint32_t value;
        READ(index);
        READ(value);
        if (code == kGfxCmd_SetRandomWriteTargetTexture)
            device.SetRandomWriteTargetTexture(index, value);
        else
            device.SetRandomWriteTargetBuffer(index, (int32_t)value);
        break;
    }
    case kGfxCmd_ClearRandomWriteTargets:
        device.ClearRandomWriteTargets();
        break;
    case kGfxCmd_DestroyComputeProgram:
    {
        READ_POINTER(void**, cell);
        device.DestroyComputeProgram(*cell);
        // As with vertex buffers, the cell is deleted with its program and must not be named by a
        // later command.
        delete cell;
        break;
    }
    case kGfxCmd_CreateComputeParamBuffers:
    case kGfxCmd_DestroyComputeParamBuffers:
    {
        uint32_t count;
        READ(count);
        // The arrays below hold 16: a larger count is a broken stream, never copied.
        CHECK(count <= kGfxMaxComputeBuffers);
        ClientComputeParamBuffer* cells[kGfxMaxComputeBuffers] = {};
        for (uint32_t i = 0; i < count; ++i)
        {
            READ_POINTER(ClientComputeParamBuffer*, c);
            cells[i] = c;
        }
        if (code == kGfxCmd_CreateComputeParamBuffers)
        {
            uint32_t sizes[kGfxMaxComputeBuffers] = {};
            intptr_t results[kGfxMaxComputeBuffers] = {};
            for (uint32_t i = 0; i < count; ++i)
                sizes[i] = cells[i] != nullptr ? cells[i]->size : 0;
            device.CreateComputeParamBuffers(count, sizes, results);
            for (uint32_t i = 0; i < count; ++i)
                if (cells[i] != nullptr)
                    cells[i]->device = results[i];
        }
        else
        {
            intptr_t handles[kGfxMaxComputeBuffers] = {};
            for (uint32_t i = 0; i < count; ++i)
            {
                // The handles are collected first because the cells are deleted in this loop,
                // before the device call that needs the handles.
                handles[i] = cells[i] != nullptr ? cells[i]->device : 0;
                delete cells[i];
            }
            device.DestroyComputeParamBuffers(count, handles);
        }
        queue.SubmitReads();
        break;
    }
    case kGfxCmd_CreateComputeBuffer:
    {
        GfxCmdComputeBuffer b;
        READ(b);
        device.CreateComputeBuffer(b.id, b.count, b.stride, b.flags);
        break;
    }
    case kGfxCmd_DestroyComputeBuffer:
    {
        int32_t id;
        READ(id);
        device.DestroyComputeBuffer(id);
        break;
    }
    case kGfxCmd_UploadComputeParamBuffers:
    {
        uint32_t count, dirtyMask;
        READ(count);
        CHECK(count <= kGfxMaxComputeBuffers);
        READ(dirtyMask);
        intptr_t handles[kGfxMaxComputeBuffers] = {};
        uint32_t sizes[kGfxMaxComputeBuffers] = {};
        uint32_t offsets[kGfxMaxComputeBuffers] = {};
        int32_t bindPoints[kGfxMaxComputeBuffers] = {};
        // Each entry is a cell, a size, an offset and a bind point in that order. The data for all
        // entries follows as one streamed block after the last of them.
        for (uint32_t i = 0; i < count; ++i)
        {
            READ_POINTER(const ClientComputeParamBuffer*, cell);
            handles[i] = cell != nullptr ? cell->device : 0;
            READ(sizes[i]);
            READ(offsets[i]);
            READ(bindPoints[i]);
        }
        uint32_t dataSize;
        READ(dataSize);
        CHECK(dataSize <= kGfxMaxDataBlockSize && streamFits(dataSize));
        m_Scratch.resize(dataSize);
        queue.ReadStreamingData(m_Scratch.data(), dataSize, kGfxStreamAlignment, kGfxStreamChunkSize);
        device.UploadComputeParamBuffers(count, handles, dirtyMask, dataSize, m_Scratch.data(), sizes, offsets,
                                         bindPoints);
        queue.SubmitReads();
        break;
    }
    // Four lists follow one another, each with its own count in front. A count has to be checked
    // before its loop, because the loop writes into fixed arrays.
    case kGfxCmd_BindComputeResources:
    {
        // Each list holds at most 16: a larger count is a broken stream.
        TextureID textures[kGfxMaxComputeBuffers] = {};
        int32_t textureBindPoints[kGfxMaxComputeBuffers] = {};
        uint32_t samplers[kGfxMaxComputeBuffers] = {};
        int32_t inBuffers[kGfxMaxComputeBuffers] = {};
        int32_t inBindPoints[kGfxMaxComputeBuffers] = {};
        int32_t outBuffers[kGfxMaxComputeBuffers] = {};
        TextureID outTextures[kGfxMaxComputeBuffers] = {};
        uint32_t outBindPoints[kGfxMaxComputeBuffers] = {};
        uint32_t textureCount, samplerCount, inCount, outCount;
        READ(textureCount);
        CHECK(textureCount <= kGfxMaxComputeBuffers);
        for (uint32_t i = 0; i < textureCount; ++i)
        {
            READ(textures[i]);
            READ(textureBindPoints[i]);
        }
        READ(samplerCount);
        CHECK(samplerCount <= kGfxMaxComputeBuffers);
        for (uint32_t i = 0; i < samplerCount; ++i)
            READ(samplers[i]);
        READ(inCount);
        CHECK(inCount <= kGfxMaxComputeBuffers);
        for (uint32_t i = 0; i < inCount; ++i)
        {
            READ(inBuffers[i]);
            READ(inBindPoints[i]);
        }
        READ(outCount);
        CHECK(outCount <= kGfxMaxComputeBuffers);
        for (uint32_t i = 0; i < outCount; ++i)
        {
            // Each output has a place for a buffer and one for a texture, and both are passed on
            // to the device.
            READ(outBuffers[i]);
            READ(outTextures[i]);
            READ(outBindPoints[i]);
        }
        device.BindComputeResources(textureCount, textures, textureBindPoints, samplerCount, samplers, inCount,
                                    inBuffers, inBindPoints, outCount, outBuffers, outTextures, outBindPoints);
        break;
    }
    case kGfxCmd_DispatchCompute:
    {
        GfxCmdDispatch d;
        READ(d);
        // The program is taken from the cell that CreateComputeProgram filled, so that command
        // must stand earlier in the stream.
        device.DispatchCompute(*d.cell, d.x, d.y, d.z);
        break;
    }
    case kGfxCmd_DrawProcedural:
    case kGfxCmd_DrawProceduralIndirect:
    {
        GfxCmdProcedural p;
        READ(p);
        if (code == kGfxCmd_DrawProcedural)
            device.DrawProcedural(p.primitive, p.a, (int32_t)p.b);
        else
            device.DrawProceduralIndirect(p.primitive, p.a, p.b);
        break;
    }
    case kGfxCmd_DeleteGpuSkinningData:
    {
        READ_POINTER(GpuSkinningData*, data);
        device.DeleteGpuSkinningData(data);
        break;
    }
    case kGfxCmd_BeginSkinning:
    {
        int32_t maxCount = 0;
        READ(maxCount);
        // Opens a batch: the SkinMesh commands that follow add their jobs to it, and EndSkinning
        // closes it.
        m_SkinningJobs.Begin(maxCount);
        break;
    }
    case kGfxCmd_SkinMesh:
    {
        SkinningJob job;
        READ(job);
        READ_POINTER(VBO**, cell);
        // The job and the cell pointer have been copied out, so their ring space can be given back
        // before the work starts.
        queue.SubmitReads();
        VBO* vbo = cell != nullptr ? *cell : nullptr;
        if (vbo == nullptr)
        {
            // Without a buffer the job is not handed on to m_SkinningJobs, so what it holds has to
            // be released here.
            job.Release();
            break;
        }
        // A buffer that cannot be mapped leaves that mesh unskinned this frame.
        m_SkinningJobs.Add(job, vbo);
        break;
    }
    case kGfxCmd_EndSkinning:
        m_SkinningJobs.End();
        break;
    case kGfxCmd_RunGpuSkinning:
    {
        READ_POINTER(GpuSkinningData*, data);
        READ_POINTER(VBO**, cell);
        // The flag is a single byte, read in place without alignment. It is used below before any
        // SubmitReads could give its byte back.
        const uint8_t* flag = ReadRaw(1, 1);
        CHECK(data != nullptr && flag != nullptr);
        data->SetDestinationBuffer(cell != nullptr ? *cell : nullptr);
        device.RunGpuSkinning(data, *flag != 0);
        break;
    }
    case kGfxCmd_UpdateGpuSkinSource:
    {
        READ_POINTER(GpuSkinningData*, data);
        READ_POINTER(const void*, vertices);
        READ_POINTER(const void*, influences);
        const uint8_t* flag = ReadRaw(1, 1);
        CHECK(data != nullptr && flag != nullptr);
        // The vertices and influences are not in the stream, only their addresses, so both arrays
        // must stay alive until this command has run.
        device.UpdateGpuSkinSource(data, vertices, influences, *flag != 0);
        break;
    }
    case kGfxCmd_UpdateGpuSkinBones:
    {
        READ_POINTER(GpuSkinningData*, data);
        int32_t count = 0;
        READ(count);
        // Rejects a negative count before it is cast to an unsigned size, and bounds the product
        // in 64 bits before the smaller one below is formed.
        CHECK(data != nullptr && count >= 0 && (uint64_t)count * sizeof(Matrix4x4f) <= kGfxMaxDataBlockSize);
        m_Scratch.resize((size_t)count * sizeof(Matrix4x4f));
        if (count > 0)
        {
            const uint8_t* poses = ReadRaw((uint32_t)count * (uint32_t)sizeof(Matrix4x4f), 1);
            CHECK(poses != nullptr);
            // The matrices start at any byte in the stream, so they are copied before they are
            // read as floats. With a count of 0 nothing is read and the device is still called.
            memcpy(m_Scratch.data(), poses, m_Scratch.size());
        }
        device.UpdateGpuSkinBones(data, count, reinterpret_cast<const Matrix4x4f*>(m_Scratch.data()));
        break;
    }
    default:
        // The length of an unknown command cannot be known, so the start of the next one cannot be
        // found either; going on would read arguments as codes.
        return Stop("Gfx command not handled: %d (Last command: %d)", code);
    }
    // Stored only after a command has finished, so the message of a later stop names both the
    // failing command and the last one that worked.
    s_LastCommand.store((int32_t)code, std::memory_order_relaxed);
    return true;
}

#undef READ
#undef READ_POINTER
#undef CHECK
