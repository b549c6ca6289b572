// The Animator's recorder calls: snapshots of its runtime memory, their playback and the rewind.
#include <cstring>

#include "Runtime/Animation/Animator.h"
#include "Runtime/Animation/Core/AnimatorMemoryBlob.h"
#include "Runtime/Animation/Core/StateMachine.h"

// Moves the Animator between normal running, recording and playback through one mode field, and
// copies its evaluation state to and from the recorder. Recording and playback exclude each other:
// the running one must be stopped before the other starts. The state is first packed into one
// relocatable blob, so that a frame can be saved or restored as plain bytes. A nonzero
// m_MemoryBlobSize marks the packed layout, in which m_ControllerMemory points inside the avatar
// memory and must not be freed by itself.
bool Animator::MakeMemoryBlob()
{
    if (m_MemoryBlobSize != 0)
        return true;
    if (m_Set.m_AvatarMemory == nullptr)
        return false;
    // The machines' memory moves: the packed frame points into it.
    LeavePackedFrame();
    size_t size = 0;
    AvatarRuntimeMemory* blob = CopyAnimatorMemoryBlob(*m_Set.m_AvatarMemory, m_Allocator, size);
    if (blob == nullptr)
        return false;
    // The separate parts go only after the copy exists, so a failed allocation leaves the animator
    // running on its old memory. The controller memory goes first, as its own allocation.
    DestroyControllerMemory(m_Set.m_ControllerMemory, m_Allocator);
    m_Allocator.Deallocate(m_Set.m_AvatarMemory);
    m_Set.m_AvatarMemory = blob;
    // Has to be taken again from the new blob: the old pointer names memory that was just freed.
    m_Set.m_ControllerMemory = blob->m_ControllerMemory.Get();
    m_MemoryBlobSize = size;
    return true;
}

// The blob holds the controller memory too: both go with it, before the rest of the set.
void Animator::ReleaseMemoryBlob()
{
    // Memory still in separate parts is left alone here.
    if (m_MemoryBlobSize == 0)
        return;
    // The packed frame points into this memory, so it is dropped before the memory is freed.
    DropPackedFrame();
    AnimationAllocator::DeallocateIfNotNull(m_Set.m_AvatarMemory, m_Allocator);
    m_Set.m_AvatarMemory = nullptr;
    // Cleared without a free of its own, since it lay inside the block released above.
    m_Set.m_ControllerMemory = nullptr;
    m_MemoryBlobSize = 0;
}

void Animator::StartRecording(int32_t frameCount)
{
    // The result can be ignored: without a blob the size stays 0, and RecordFrame then has the
    // recorder pack its own copy of each frame.
    MakeMemoryBlob();
    if (m_RecorderMode == kRecorderPlayback)
    {
        LogWarning("Can't call StartRecording while in playback mode. You must call StopPlayback.");
        return;
    }
    // Frames of an earlier recording are discarded here. A count of 0 asks for a row that grows,
    // 300 for a ring of 300 frames.
    m_Recorder.Allocate(frameCount);
    m_RecorderMode = kRecorderRecord;
    NoteFrameSettingChanged();
}

void Animator::StopRecording()
{
    // The frames stay in the recorder, so StartPlayback can follow.
    m_RecorderMode = kRecorderNone;
    NoteFrameSettingChanged();
}

void Animator::StartPlayback()
{
    if (m_RecorderMode == kRecorderRecord)
    {
        LogWarning("Can't call StartPlayback while in record mode. You must call StopRecording.");
        return;
    }
    // Starts even with nothing recorded; the lack shows at the first SetPlaybackTime, which logs a
    // warning.
    m_RecorderMode = kRecorderPlayback;
    NoteFrameSettingChanged();
}

void Animator::StopPlayback()
{
    m_RecorderMode = kRecorderNone;
    NoteFrameSettingChanged();
}

float Animator::GetPlaybackTime() const
{
    // This is the time that was asked for, not the time of the frame found for it.
    if (m_RecorderMode == kRecorderPlayback)
        return m_PlaybackTime;
    LogWarning("Can't call GetPlaybackTime while not in playback mode. You must call StartPlayback before.");
    return -1.0f;
}

void Animator::SetPlaybackTime(float time)
{
    if (m_RecorderMode == kRecorderPlayback)
        PlaybackRecordedFrame(time);
    else
        LogWarning("Can't call SetPlaybackTime while not in playback mode. You must call StartPlayback before.");
}

void Animator::RecordFrame(float deltaTime)
{
    // Before the evaluation memory exists there is nothing to save, and the call does nothing.
    if (m_Set.m_AvatarMemory != nullptr)
        m_Recorder.RecordFrame(deltaTime, *m_Set.m_AvatarMemory, m_MemoryBlobSize);
}

void Animator::PlaybackRecordedFrame(float time)
{
    float frameTime = 0.0f;
    // FindFrame also makes the found frame the current one, so a recording that goes on in a
    // growing row continues from there.
    const RecordedFrame* frame = m_Recorder.FindFrame(time, frameTime);
    // Frames are dropped with the evaluation data, so frames and a set come together.
    if (frame == nullptr || m_Set.m_AvatarMemory == nullptr)
    {
        LogWarning("Can't playback from recorder, no recorded data found");
        m_PlaybackDelta = m_PlaybackTime = 0.0f;
        return;
    }
    // The frame found is clamped to the ends of the record, so a time beyond them only warns and
    // still plays the nearest end. A time before the found frame means a time before the oldest
    // one.
    if (time >= frameTime && time > m_Recorder.GetLastFrameTime())
        LogWarning("Animator Recorder does not have recorded data at given time, Animator will update based on current AnimatorParameters");
    else if (time < frameTime && IsRewinding())
        LogWarning("Cannot rewind Animator Recorder anymore. No more recorded data");
    else if (time < frameTime)
        LogWarning("Animator Recorder does not have recorded data at given time");

    const bool blob = MakeMemoryBlob();
    m_PlaybackTime = time;
    // A smaller frame fits in the present blob, whose size is kept: a frame of 4000 bytes goes
    // into a blob of 4096, and m_MemoryBlobSize stays 4096.
    if (blob && frame->size <= m_MemoryBlobSize)
        memcpy((void*)m_Set.m_AvatarMemory, frame->snapshot, frame->size);
    else
    {
        // The new blob is made before the old one goes, so a failure leaves the animator as it was.
        void* bigger = m_Allocator.Allocate(frame->size, 16);
        if (bigger == nullptr)
        {
            LogWarning("Can't playback from recorder, cannot allocate memory for recorded data.");
            m_PlaybackDelta = m_PlaybackTime = 0.0f;
            return;
        }
        memcpy(bigger, frame->snapshot, frame->size);
        if (blob)
            m_Allocator.Deallocate(m_Set.m_AvatarMemory);
        else
        {
            // Packing failed above, so the memory is still in separate parts and the controller
            // memory needs its own teardown.
            DestroyControllerMemory(m_Set.m_ControllerMemory, m_Allocator);
            m_Allocator.Deallocate(m_Set.m_AvatarMemory);
        }
        m_Set.m_AvatarMemory = static_cast<AvatarRuntimeMemory*>(bigger);
        m_MemoryBlobSize = frame->size;
    }
    // Taken again in both branches, since the copy may have moved the block or changed where the
    // controller memory lies in it.
    m_Set.m_ControllerMemory = m_Set.m_AvatarMemory->m_ControllerMemory.Get();
    // The machines' memory is the recorded one now: their next updates run in full.
    LeavePackedFrame();
    if (m_Set.m_AvatarScratch != nullptr && m_Set.m_AvatarScratch->m_ControllerScratch != nullptr)
    {
        ControllerScratch& scratch = *m_Set.m_AvatarScratch->m_ControllerScratch;
        for (uint32_t i = 0; scratch.m_StateMachineOutputs != nullptr && i < scratch.m_StateMachineCount; ++i)
            if (scratch.m_StateMachineOutputs[i] != nullptr)
                ForgetSteadyStateMachine(*scratch.m_StateMachineOutputs[i]);
    }
    // What is left between the frame and the requested time: with frames at 0, 0.1 and 0.2, a time
    // of 0.15 plays the one at 0.1 and leaves 0.05. It is negative before the oldest frame.
    m_PlaybackDelta = time - frameTime;
}
