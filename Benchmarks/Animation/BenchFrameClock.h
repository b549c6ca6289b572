#pragma once
// A controllable frame clock for the animation benchmarks that run the engine's passes.
#include "Benchmarks/Animation/BenchEngine.h"
#include "Runtime/Objects/ManagerContext.h"
#include "Runtime/Objects/TimeManager.h"
#include "Support/TestGameObjects.h"
#include "Support/TimeManagerDriver.h"

// The engine started, the world playing, and a time manager of exact frames in its slot while the
// clock lives: frames at 0 and `first` have run. Advance moves the frame clock by one frame.
class BenchFrameClock
{
public:
    explicit BenchFrameClock(double first)
    {
        StartBenchEngineOnce();
        SetIsWorldPlaying(true);
        m_SavedTime = GetManagerPtrFromContext(ManagerContext::kTimeManager);
        m_Time = NewObject<TimeManager>();
        SetManagerPtrInContext(ManagerContext::kTimeManager, m_Time);
        m_Frames = new TimeManagerDriver::ExactFrames(*m_Time);
        TimeManagerDriver::FakeNow() = 0.0;
        m_Time->ResetTime();
        m_Frames->FrameAt(0.0);
        m_Frames->FrameAt(first);
        m_Now = first;
    }
    ~BenchFrameClock()
    {
        delete m_Frames;
        SetManagerPtrInContext(ManagerContext::kTimeManager, m_SavedTime);
        DeleteObjectInternal(m_Time);
        SetIsWorldPlaying(false);
    }
    BenchFrameClock(const BenchFrameClock&) = delete;
    BenchFrameClock& operator=(const BenchFrameClock&) = delete;

    void Advance(double frame)
    {
        m_Now += frame;
        m_Frames->FrameAt(m_Now);
    }
    double Now() const { return m_Now; }

private:
    TimeManager* m_Time = nullptr;
    Object* m_SavedTime = nullptr;
    TimeManagerDriver::ExactFrames* m_Frames = nullptr;
    double m_Now = 0.0;
};
