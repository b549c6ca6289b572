// Delayed calls the way scripts use them: many small calls scheduled and run or cancelled every
// frame, and a large set of pending repeating calls of which a few come due per pass.
#include <benchmark/benchmark.h>

#include <vector>

#include "GameObjectBenchmarkStartup.h"
#include "Runtime/Objects/DelayedCallManager.h"
#include "Runtime/Objects/ManagerContext.h"
#include "Runtime/Objects/ObjectDefines.h"
#include "Runtime/Objects/TimeManager.h"

namespace
{
class DelayedCallTarget : public Object
{
    KAVRA_DECLARE_OBJECT_CLASS_WITH_ID(DelayedCallTarget, Object, 37, false)
public:
    DelayedCallTarget(MemoryLabel label, ObjectCreationMode mode) : Object(label, mode) {}
    int64_t counter = 0;
};

void Count(Object* object, void*)
{
    ++static_cast<DelayedCallTarget*>(object)->counter;
}

struct Fixture
{
    TimeManager* time = nullptr;
    DelayedCallManager* calls = nullptr;
    std::vector<DelayedCallTarget*> targets;

    Fixture()
    {
        time = New<TimeManager>();
        calls = New<DelayedCallManager>();
        for (int i = 0; i < 1000; ++i)
            targets.push_back(New<DelayedCallTarget>());
    }
};

Fixture& GetFixture()
{
    static Fixture* fixture = new Fixture();
    return *fixture;
}

// n calls due at once, run in one pass.
void BM_DelayedCallScheduleAndRun(benchmark::State& state)
{
    Fixture& f = GetFixture();
    const int n = int(state.range(0));
    for (auto _ : state)
    {
        for (int i = 0; i < n; ++i)
            f.calls->CallDelayed(Count, f.targets[i % f.targets.size()], 0.0f);
        f.calls->Update(FramePass);
    }
    state.SetItemsProcessed(state.iterations() * n);
}
BENCHMARK(BM_DelayedCallScheduleAndRun)->Arg(100)->Arg(1000)->Arg(10000);

// n calls at spread-out delays, then every object's calls cancelled.
void BM_DelayedCallScheduleAndCancel(benchmark::State& state)
{
    Fixture& f = GetFixture();
    const int n = int(state.range(0));
    const int objects = 10;
    for (auto _ : state)
    {
        for (int i = 0; i < n; ++i)
            f.calls->CallDelayed(Count, f.targets[i % objects], 1.0f + float(i % 97));
        for (int i = 0; i < objects; ++i)
            f.calls->CancelAllForObject(f.targets[i]);
    }
    state.SetItemsProcessed(state.iterations() * n);
}
BENCHMARK(BM_DelayedCallScheduleAndCancel)->Arg(100)->Arg(1000);

// n pending repeating calls with rates from 0.5 to 5 s; each pass advances the clock by a 60 Hz
// frame, so a small share comes due and is re-inserted.
void BM_DelayedCallRepeatingPass(benchmark::State& state)
{
    Fixture& f = GetFixture();
    const int n = int(state.range(0));
    SetManagerPtrInContext(ManagerContext::kTimeManager, f.time);
    // Frames of exactly 1/60 s from 0, whatever the real time.
    f.time->ResetTime();
    f.time->SetCaptureFrameRate(60);
    for (int i = 0; i < n; ++i)
        f.calls->CallDelayed(Count, f.targets[i % f.targets.size()], 0.01f * float(i % 500), nullptr,
                             0.5f + 0.01f * float(i % 450));
    for (auto _ : state)
    {
        f.time->Update();
        f.calls->Update(FramePass);
    }
    f.calls->ClearAll();
    SetManagerPtrInContext(ManagerContext::kTimeManager, nullptr);
    state.SetItemsProcessed(state.iterations());
    state.counters["pending"] = double(n);
}
BENCHMARK(BM_DelayedCallRepeatingPass)->Arg(1000)->Arg(100000);
}
