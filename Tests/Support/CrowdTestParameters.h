#pragma once
// The crowd member most navigation tests use: radius 0.5, height 2, speed 3.5, acceleration 8,
// avoidance, link traversal and braking on, the finest avoidance set.
#include <cstdint>

#include "Runtime/Navigation/NavMeshCrowd.h"

inline CrowdMemberParameters CrowdWalker(int priority = 49, uint32_t walkableMask = 0xFFFFFFFFu)
{
    CrowdMemberParameters p;
    p.radius = 0.5f;
    p.height = 2.0f;
    p.maxAcceleration = 8.0f;
    p.maxSpeed = 3.5f;
    p.priority = priority;
    p.updateFlags = CrowdMemberParameters::kObstacleAvoidance | CrowdMemberParameters::kAutoTraverseLinks |
        CrowdMemberParameters::kArrivalBraking;
    p.avoidanceType = 4;
    p.walkableMask = walkableMask;
    return p;
}
