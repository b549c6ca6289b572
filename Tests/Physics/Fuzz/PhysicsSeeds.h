#pragma once
// The physics fuzz target's seeds: one file of each byte order, with and without type trees, holding
// a physics manager, a physic material, a rigidbody and one collider of each primitive class with
// distinct values; one variant with a short layer matrix and a NaN box size.
#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "Runtime/Physics/BoxCollider.h"
#include "Runtime/Physics/CapsuleCollider.h"
#include "Runtime/Physics/PhysicMaterial.h"
#include "Runtime/Physics/PhysicsManager.h"
#include "Runtime/Physics/Rigidbody.h"
#include "Runtime/Physics/SphereCollider.h"
#include "Support/FuzzSeedProgram.h"
#include "Support/TestGameObjects.h"

namespace PhysicsSeeds
{
struct Seed
{
    const char* name;
    bool bigEndian;
    bool typeTrees;
    bool damaged;
};

inline std::vector<Seed> AllSeeds()
{
    return {{"little-trees", false, true, false},
            {"little-direct", false, false, false},
            {"big-trees", true, true, false},
            {"big-direct", true, false, false},
            {"damaged-trees", false, true, true}};
}

// Objects of each class per seed file.
constexpr int kObjectsPerSeed = 6;

inline bool WriteSeed(const std::string& path, const Seed& seed)
{
    SerializedFileWriter writer(SeedWriterOptions(seed.bigEndian, seed.typeTrees));
    PhysicsManager* manager = NewObject<PhysicsManager>();
    manager->Reset();
    manager->SetGravity(Vector3f(0.0f, -4.0f, 1.0f));
    PhysicMaterial* material = NewObject<PhysicMaterial>();
    material->Reset();
    material->SetBounciness(0.5f);
    Rigidbody* body = NewObject<Rigidbody>();
    body->Reset();
    body->SetMass(2.0f);
    body->SetConstraints(16);
    body->SetInterpolation(1);
    BoxCollider* box = NewObject<BoxCollider>();
    box->Reset();
    box->SetSize(seed.damaged ? Vector3f(std::numeric_limits<float>::quiet_NaN(), 1, 1) : Vector3f(2, 1, 3));
    SphereCollider* sphere = NewObject<SphereCollider>();
    sphere->Reset();
    sphere->SetRadius(seed.damaged ? -4.0f : 0.75f);
    CapsuleCollider* capsule = NewObject<CapsuleCollider>();
    capsule->Reset();
    capsule->SetHeight(3.0f);
    capsule->SetDirection(seed.damaged ? 7 : 2);
    const bool written = writer.AddObject(1, ClassID_PhysicsManager, *manager) &&
                         writer.AddObject(2, ClassID_PhysicMaterial, *material) &&
                         writer.AddObject(3, ClassID_Rigidbody, *body) && writer.AddObject(4, ClassID_BoxCollider, *box) &&
                         writer.AddObject(5, ClassID_SphereCollider, *sphere) &&
                         writer.AddObject(6, ClassID_CapsuleCollider, *capsule) && writer.WriteToFile(path);
    for (Object* object : std::vector<Object*>{manager, material, body, box, sphere, capsule})
        DeleteObjectInternal(object);
    return written;
}
} // namespace PhysicsSeeds
