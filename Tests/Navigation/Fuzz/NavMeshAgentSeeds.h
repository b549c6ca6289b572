#pragma once
// Stored NavMeshAgent components as the data writer lays them out (any values, damaged ones
// included), levels of agents on game objects beside a NavMesh asset and the settings naming it,
// and the seeds of the agent fuzz target.
#include <cmath>
#include <cstdint>
#include <limits>
#include <string>
#include <vector>

#include "Navigation/Fuzz/NavMeshAssetSeeds.h"
#include "Runtime/Navigation/NavMeshAgent.h"
#include "Runtime/Navigation/NavMeshSettings.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Objects/PPtr.h"
#include "Runtime/Objects/Transform.h"
#include "Support/FuzzSeedProgram.h"
#include "Support/TestGameObjects.h"
#include "Tools/SerializedFileWriter/SerializedFileWriter.h"

namespace NavMeshAgentSeeds
{
// The agent's stored fields in their order, the behaviour part first.
struct StoredAgent
{
    int32_t gameObject = 0;
    uint8_t enabled = 1;
    float radius = 0.5f;
    float speed = 3.5f;
    float acceleration = 8.0f;
    int32_t priority = 50;
    float angularSpeed = 120.0f;
    float stoppingDistance = 0.0f;
    bool autoTraverseOffMeshLink = true;
    bool autoBraking = true;
    bool autoRepath = true;
    float height = 2.0f;
    float baseOffset = 0.0f;
    uint32_t walkableMask = 0xFFFFFFFFu;
    int32_t avoidanceType = 4;

    template<class TransferFunction>
    void Fields(TransferFunction& transfer)
    {
        PPtr<GameObject> owner(gameObject);
        transfer.Transfer(owner, "m_GameObject");
        transfer.Transfer(enabled, "m_Enabled", 0x101);
        transfer.Align();
        transfer.Transfer(radius, "m_Radius");
        transfer.Transfer(speed, "m_Speed");
        transfer.Transfer(acceleration, "m_Acceleration");
        transfer.Transfer(priority, "avoidancePriority");
        transfer.Transfer(angularSpeed, "m_AngularSpeed");
        transfer.Transfer(stoppingDistance, "m_StoppingDistance");
        transfer.Transfer(autoTraverseOffMeshLink, "m_AutoTraverseOffMeshLink");
        transfer.Transfer(autoBraking, "m_AutoBraking");
        transfer.Transfer(autoRepath, "m_AutoRepath");
        transfer.Align();
        transfer.Transfer(height, "m_Height");
        transfer.Transfer(baseOffset, "m_BaseOffset");
        transfer.Transfer(walkableMask, "m_WalkableMask");
        transfer.Transfer(avoidanceType, "m_ObstacleAvoidanceType");
    }
    void TransferEntry(DirectWriter& transfer) { Fields(transfer); }
    void TransferEntry(TypeTreeBuilder& transfer)
    {
        transfer.BeginTransfer("Base", "NavMeshAgent", this, 0);
        Fields(transfer);
        transfer.EndTransfer();
    }
};

// A game object of that name at that position carrying one agent.
struct StoredAgentObject
{
    StoredAgentObject(const char* n, const Vector3f& p) : name(n), position(p) {}
    std::string name;
    Vector3f position;
    StoredAgent agent;
};

// The game objects first (each with its transform and agent), then the mesh asset and the settings
// naming it, so the agents wake before the level's mesh is bound. Without a mesh the settings name
// none.
inline bool WriteAgentLevel(const std::string& path, const std::vector<StoredAgentObject>& objects,
    const std::vector<uint8_t>& tileSet, bool withMesh)
{
    SerializedFileWriter writer;
    std::vector<GameObject*> made;
    int32_t pathID = 1;
    for (const StoredAgentObject& object : objects)
    {
        GameObject* gameObject = NewGameObject(object.name.c_str());
        GetTransform(*gameObject)->SetLocalPosition(object.position);
        // Attached after activation, so it never joins the manager: the engine object lends its
        // instance ID to the component list, the stored record carries the data.
        NavMeshAgent* placeholder = NewObject<NavMeshAgent>();
        placeholder->SetEnabled(false);
        gameObject->AttachComponent(*placeholder);
        made.push_back(gameObject);
        writer.MapReference(gameObject->GetInstanceID(), 0, pathID++);
        for (int i = 0; i < gameObject->GetComponentCount(); ++i)
            writer.MapReference(gameObject->GetComponentAtIndex(i).GetInstanceID(), 0, pathID++);
    }
    const int32_t meshID = -515151, meshPath = pathID++, settingsPath = pathID++;
    writer.MapReference(meshID, 0, meshPath);
    bool added = true;
    pathID = 1;
    for (size_t k = 0; k < made.size(); ++k)
    {
        GameObject* gameObject = made[k];
        added = added && writer.AddObject(pathID++, ClassID_GameObject, *gameObject);
        added = added && writer.AddObject(pathID++, ClassID_Transform, *GetTransform(*gameObject));
        StoredAgent stored = objects[k].agent;
        stored.gameObject = gameObject->GetInstanceID();
        added = added && writer.AddObject(pathID++, ClassID_NavMeshAgent, stored);
    }
    StoredNavMeshSettings settings;
    if (withMesh)
    {
        StoredNavMesh mesh(tileSet);
        added = added && writer.AddObject(meshPath, ClassID_NavMesh, mesh);
        settings.mesh = PPtr<NavMesh>(meshID);
    }
    added = added && writer.AddObject(settingsPath, ClassID_NavMeshSettings, settings);
    for (GameObject* gameObject : made)
        DeleteGameObjectTree(gameObject);
    return added && writer.WriteToFile(path);
}

struct Seed
{
    const char* name;
    bool bigEndian, typeTrees;
};

inline const std::vector<Seed>& AllSeeds()
{
    static const std::vector<Seed> seeds = {
        {"defaults", false, true}, {"defaults-big", true, false}, {"damaged", false, true},
        {"damaged-big-trees", true, true}, {"several", false, false},
    };
    return seeds;
}

// One to three agents (path IDs 1..); the damaged ones with NaN, negative and out-of-range values.
inline bool WriteSeed(const std::string& path, const Seed& seed)
{
    SerializedFileWriter writer(SeedWriterOptions(seed.bigEndian, seed.typeTrees));
    const std::string name = seed.name;
    std::vector<StoredAgent> agents(name == "several" ? 3 : 1);
    if (name.rfind("damaged", 0) == 0)
    {
        StoredAgent& a = agents[0];
        a.radius = std::numeric_limits<float>::quiet_NaN();
        a.height = -1.0f;
        a.speed = std::numeric_limits<float>::infinity();
        a.acceleration = -8.0f;
        a.priority = -20;
        a.angularSpeed = std::numeric_limits<float>::quiet_NaN();
        a.baseOffset = std::numeric_limits<float>::quiet_NaN();
        a.avoidanceType = 255;
        a.walkableMask = 0;
    }
    if (name == "several")
    {
        agents[1].stoppingDistance = 2.0f;
        agents[1].autoBraking = false;
        agents[2].avoidanceType = 0;
        agents[2].priority = 99;
    }
    bool added = true;
    for (size_t i = 0; i < agents.size(); ++i)
        added = added && writer.AddObject((int32_t)i + 1, ClassID_NavMeshAgent, agents[i]);
    return added && writer.WriteToFile(path);
}
} // namespace NavMeshAgentSeeds
