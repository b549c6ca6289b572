#include "Runtime/Animation/AnimatorRecorder.h"

#include <cstring>

#include "Runtime/Animation/Core/AnimatorMemoryBlob.h"
#include "Runtime/Foundation/LogAssert.h"

void AnimatorRecorder::FreeFrame(RecordedFrame& frame)
{
    AnimationAllocator::DeallocateIfNotNull(frame.snapshot, m_Allocator);
    frame = RecordedFrame();
}

void AnimatorRecorder::FreeFrames()
{
    for (RecordedFrame& frame : m_Frames)
        FreeFrame(frame);
    m_Frames.clear();
    m_First = m_Last = m_Current = -1;
}

void AnimatorRecorder::Allocate(int32_t frameCount)
{
    FreeFrames();
    if (frameCount <= 0)
    {
        m_Capacity = 0;
        return;
    }
    if (frameCount > kMaxFrameCount)
    {
        KAVRA_LOG_FORMAT_AT(LogMode::Warning, 0, "%s",
                            "Could not allocate requested frameCount for Animator Recording. 10000 frames where allocated.");
        frameCount = kMaxFrameCount;
    }
    m_Frames.resize(size_t(frameCount));
    m_Capacity = frameCount;
}

void AnimatorRecorder::Clear()
{
    const int32_t capacity = m_Capacity;
    FreeFrames();
    if (capacity > 0)
        m_Frames.resize(size_t(capacity));
}

void AnimatorRecorder::RecordFrame(float deltaTime, const AvatarRuntimeMemory& memory, size_t blobSize)
{
    if (m_Capacity < 0)
    {
        KAVRA_LOG_FORMAT_AT(LogMode::Warning, 0, "%s", "Could not record Animator. Frame allocation has failed.");
        return;
    }
    const float time = m_Current < 0 ? 0.0f : m_Frames[size_t(m_Current)].time + deltaTime;
    size_t size = blobSize;
    AvatarRuntimeMemory* snapshot = nullptr;
    if (blobSize != 0)
    {
        // Already one relocatable blob: its bytes are the snapshot.
        snapshot = static_cast<AvatarRuntimeMemory*>(m_Allocator.Allocate(blobSize, 16));
        if (snapshot != nullptr)
            memcpy((void*)snapshot, &memory, blobSize);
    }
    else
        snapshot = CopyAnimatorMemoryBlob(memory, m_Allocator, size);
    if (snapshot == nullptr)
    {
        KAVRA_LOG_FORMAT_AT(LogMode::Warning, 0, "%s", "Could not record Animator. Frame allocation has failed.");
        return;
    }
    // After a rewind the current frame may lie before the newest: recording goes on from it, and
    // the frames that were ahead of it are given up.
    if (m_Capacity == 0 && m_Current + 1 < int32_t(m_Frames.size()))
    {
        for (size_t i = size_t(m_Current + 1); i < m_Frames.size(); ++i)
            FreeFrame(m_Frames[i]);
        m_Frames.resize(size_t(m_Current + 1));
    }
    // The growing row holds at most the limit too: full, it goes on as a ring of that many frames,
    // the oldest giving way.
    if (m_Capacity == 0 && m_Frames.size() >= size_t(kMaxFrameCount))
        m_Capacity = kMaxFrameCount;
    m_Current = Next(m_Current);
    if (m_Current == m_First)
    {
        FreeFrame(m_Frames[size_t(m_First)]);
        m_First = Next(m_First);
    }
    if (m_First == -1)
        m_First = 0;
    m_Last = m_Current;
    const RecordedFrame frame{snapshot, size, time};
    if (m_Capacity > 0)
    {
        FreeFrame(m_Frames[size_t(m_Current)]); // a frame given up by a rewind
        m_Frames[size_t(m_Current)] = frame;
    }
    else
        m_Frames.push_back(frame);
}

const RecordedFrame* AnimatorRecorder::FindFrame(float time, float& frameTime)
{
    if (m_First < 0)
        return nullptr;
    // Times grow in ring order (recording never steps back, and a rewind gives up the frames ahead
    // of it): the last frame at or before the time is found by halving.
    int32_t low = 0, high = GetFrameCount();
    while (low < high)
    {
        const int32_t middle = low + (high - low) / 2;
        if (m_Frames[size_t(Physical(middle))].time <= time)
            low = middle + 1;
        else
            high = middle;
    }
    const int32_t found = Physical(low > 0 ? low - 1 : 0);
    m_Current = found;
    frameTime = m_Frames[size_t(found)].time;
    return &m_Frames[size_t(found)];
}

int32_t AnimatorRecorder::GetFrameCount() const
{
    if (m_First < 0)
        return 0;
    return m_Capacity > 0 ? (m_Last - m_First + m_Capacity) % m_Capacity + 1 : m_Last - m_First + 1;
}

const RecordedFrame* AnimatorRecorder::GetFrame(int32_t index) const
{
    if (index < 0 || index >= GetFrameCount())
        return nullptr;
    return &m_Frames[size_t(Physical(index))];
}
