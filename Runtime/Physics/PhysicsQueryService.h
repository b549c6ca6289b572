#pragma once
// The physics world's query service for other subsystems: batches of segments from particle
// collision jobs on worker threads, and single raycasts on the main thread. The per-shape ray tests
// of concurrent batches pass one at a time through a counting gate.
#include <atomic>

#include "Runtime/Foundation/Semaphore.h"
#include "Runtime/Player/ModuleInterfaces.h"

class PhysicsQueries : public PhysicsQueryService
{
public:
    uint32_t RaycastSegments(const PhysicsQuerySegment* segments, uint32_t count, dynamic_array<PhysicsQueryHit>& hits,
                             uint32_t layerMask, bool staticOnly) override;
    bool Raycast(const Ray& ray, float maxDistance, uint32_t layerMask, PhysicsQueryHit& hit) override;

    // The gate: the first thread in goes on, the others wait until the one before them leaves.
    void Enter();
    void Leave();

private:
    std::atomic<int32_t> m_Waiters{0};
    Semaphore m_Semaphore;
};
