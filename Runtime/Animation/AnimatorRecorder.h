#pragma once
// An Animator's record of its evaluation state: a ring (or a row growing up to the frame limit) of
// blob snapshots of the runtime memory, each with its time on the recorder's own time line (the
// first frame at 0).
#include <cstddef>
#include <cstdint>
#include <vector>

#include "Runtime/Animation/Core/AnimationHeapAllocator.h"

struct AvatarRuntimeMemory;

struct RecordedFrame
{
    AvatarRuntimeMemory* snapshot = nullptr;
    size_t size = 0;
    float time = 0.0f;
};

class AnimatorRecorder
{
public:
    static constexpr int32_t kMaxFrameCount = 10000;

    explicit AnimatorRecorder(MemoryLabel label) : m_Allocator(label) {}
    ~AnimatorRecorder() { FreeFrames(); }
    AnimatorRecorder(const AnimatorRecorder&) = delete;
    AnimatorRecorder& operator=(const AnimatorRecorder&) = delete;

    // frameCount <= 0: a row that grows frame by frame up to the limit, then drops its oldest
    // frames; above the limit: the limit, with a warning.
    void Allocate(int32_t frameCount);
    // Drops every frame but keeps the allocation, so recording goes on from an empty record.
    void Clear();
    // blobSize: the memory's size when it is already one blob (copied as bytes), else 0.
    void RecordFrame(float deltaTime, const AvatarRuntimeMemory& memory, size_t blobSize = 0);
    // The frame to play at time (the last at or before it, clamped to the ends); it becomes the
    // current frame. Null when nothing was recorded.
    const RecordedFrame* FindFrame(float time, float& frameTime);

    // -1 when there is no such frame.
    float GetFirstFrameTime() const { return FrameTime(m_First); }
    float GetLastFrameTime() const { return FrameTime(m_Last); }
    float GetCurrentFrameTime() const { return FrameTime(m_Current); }

    int32_t GetCapacity() const { return m_Capacity; }
    int32_t GetFrameCount() const;
    const RecordedFrame* GetFrame(int32_t index) const;

private:
    float FrameTime(int32_t index) const { return index >= 0 ? m_Frames[size_t(index)].time : -1.0f; }
    int32_t Next(int32_t index) const { return m_Capacity > 0 ? (index + 1) % m_Capacity : index + 1; }
    // The storage index of the frame that many after the oldest.
    int32_t Physical(int32_t logical) const { return m_Capacity > 0 ? (m_First + logical) % m_Capacity : m_First + logical; }
    void FreeFrames();
    void FreeFrame(RecordedFrame& frame);

    std::vector<RecordedFrame> m_Frames;
    int32_t m_Capacity = -1;
    int32_t m_First = -1;
    int32_t m_Last = -1;
    int32_t m_Current = -1;
    AnimationHeapAllocator m_Allocator;
};
