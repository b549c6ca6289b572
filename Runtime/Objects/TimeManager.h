#pragma once
// The global manager that owns game time. This form keeps only what the object model reads: the
// current time (the value scripts read as the time) and the frame count. Whoever drives frames
// sets them until the clocks and the fixed-step loop live here.
#include <cstdint>

#include "Runtime/Objects/GlobalGameManager.h"

class TimeManager : public GlobalGameManager
{
    KAVRA_DECLARE_OBJECT_CLASS(TimeManager, GlobalGameManager)

public:
    TimeManager(MemoryLabel label, ObjectCreationMode mode) : GlobalGameManager(label, mode) {}

    // Seconds; inside a fixed step the fixed-step time, otherwise the frame time.
    double GetCurrentTime() const { return m_CurrentTime; }
    int32_t GetFrameCount() const { return m_FrameCount; }

    void SetCurrentTime(double time) { m_CurrentTime = time; }
    void SetFrameCount(int32_t frameCount) { m_FrameCount = frameCount; }

private:
    double m_CurrentTime = 0.0;
    int32_t m_FrameCount = 0;
};

// The manager of the manager table (slot 7); null while the global managers are not loaded.
TimeManager* GetTimeManagerPtr();
TimeManager& GetTimeManager();
