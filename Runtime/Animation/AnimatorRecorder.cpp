#include "Runtime/Animation/AnimatorRecorder.h"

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

void AnimatorRecorder::RecordFrame(float deltaTime, const AvatarRuntimeMemory& memory)
{
    if (m_Capacity < 0)
    {
        KAVRA_LOG_FORMAT_AT(LogMode::Warning, 0, "%s", "Could not record Animator. Frame allocation has failed.");
        return;
    }
    const float time = m_Current < 0 ? 0.0f : m_Frames[size_t(m_Current)].time + deltaTime;
    size_t size = 0;
    AvatarRuntimeMemory* snapshot = CopyAnimatorMemoryBlob(memory, m_Allocator, size);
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
    int32_t found = m_First;
    for (int32_t i = m_First;; i = Next(i))
    {
        if (m_Frames[size_t(i)].time <= time)
            found = i;
        else
            break;
        if (i == m_Last)
            break;
    }
    m_Current = found;
    frameTime = m_Frames[size_t(found)].time;
    return &m_Frames[size_t(found)];
}

int32_t AnimatorRecorder::GetFrameCount() const
{
    if (m_First < 0)
        return 0;
    int32_t count = 1;
    for (int32_t i = m_First; i != m_Last; i = Next(i))
        ++count;
    return count;
}

const RecordedFrame* AnimatorRecorder::GetFrame(int32_t index) const
{
    if (index < 0 || index >= GetFrameCount())
        return nullptr;
    int32_t at = m_First;
    for (int32_t i = 0; i < index; ++i)
        at = Next(at);
    return &m_Frames[size_t(at)];
}
