#pragma once
// Opens arbitrary bytes as a serialized file held in memory and reads every NavMeshAgent it lists
// through whichever reader the file asks for; after its load step every stored value must lie
// within the agent's clamps, the parameters it would hand the crowd must be usable, and every
// operation outside the crowd must answer neutrally. Nothing may crash or read outside a block.
#include <cmath>
#include <cstddef>
#include <cstdint>

#include "Runtime/Navigation/NavMesh.h"
#include "Runtime/Navigation/NavMeshAgent.h"
#include "Runtime/Navigation/NavMeshCrowd.h"
#include "Runtime/Objects/Object.h"
#include "Support/FuzzSerializedObjects.h"

namespace NavMeshAgentFuzz
{
struct Outcome
{
    int agents = 0;
    int outOfRange = 0; // agents whose values or crowd parameters break the clamps after loading
};

inline void Initialize()
{
    if (!Object::IsClassRegistered(ClassID_NavMeshAgent))
        NavMeshAgent::RegisterClass();
    Object::BuildClassBitSets();
}

inline bool WithinClamps(const NavMeshAgent& agent)
{
    const CrowdMemberParameters p = agent.GetCrowdParameters();
    return agent.GetRadius() >= NavMeshAgent::kMinSize && agent.GetHeight() >= NavMeshAgent::kMinSize &&
           agent.GetSpeed() >= 0.0f && agent.GetSpeed() <= NavMeshAgent::kMaxSpeed && agent.GetAcceleration() >= 0.0f &&
           agent.GetAngularSpeed() >= 0.0f && agent.GetStoppingDistance() >= 0.0f && std::isfinite(agent.GetBaseOffset()) &&
           agent.GetAvoidancePriority() >= 0 && agent.GetAvoidancePriority() <= 99 && p.radius >= NavMeshAgent::kMinSize &&
           p.height >= NavMeshAgent::kMinSize && p.avoidanceType < NavMeshCrowd::kAvoidanceSets && p.priority >= 0 &&
           p.priority <= 99;
}

inline void Exercise(NavMeshAgent& agent, Outcome& outcome)
{
    // The game object the stored reference names is not loaded here.
    agent.SetGameObjectInternal(nullptr);
    agent.PostLoad(kPostLoadReadOnMainThread);
    if (!WithinClamps(agent))
        ++outcome.outOfRange;
    // Outside the crowd (the agent has no game object here): neutral answers, no state change.
    NavMeshPathRecord path;
    agent.CopyPath(&path);
    NavMeshHitRecord hit;
    agent.SamplePathPosition(-1, 1.0f, hit);
    agent.GetPathStatus();
    agent.HasPath();
    agent.SetDestination(Vector3f(1, 0, 1));
    agent.OnNavMeshChanged();
    agent.UpdateFromCrowd();
    agent.SyncTransform(0.02f);
    agent.SetRadius(agent.GetRadius());
    if (!WithinClamps(agent))
        ++outcome.outOfRange;
}

inline int RunInput(const uint8_t* data, size_t size, Outcome* out = nullptr)
{
    Outcome outcome;
    FuzzSerializedFile file(data, size);
    file.ReadEach<NavMeshAgent>(ClassID_NavMeshAgent, "NavMeshAgent", [&](NavMeshAgent& agent) {
        ++outcome.agents;
        Exercise(agent, outcome);
    });
    if (out != nullptr)
        *out = outcome;
    return 0;
}
} // namespace NavMeshAgentFuzz
