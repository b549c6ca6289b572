// Writes the legacy particles fuzz target's seed corpus into the folder given: one file per seed
// holding an ellipsoid emitter, a mesh emitter, an animator, a world collider and a renderer, with
// and without type trees and in both byte orders.
#include <string>

#include "Runtime/Objects/ObjectSerializeDefines.h"
#include "Runtime/Particles/Legacy/EllipsoidParticleEmitter.h"
#include "Runtime/Particles/Legacy/MeshParticleEmitter.h"
#include "Runtime/Particles/Legacy/ParticleAnimator.h"
#include "Runtime/Particles/Legacy/ParticleRenderer.h"
#include "Runtime/Particles/Legacy/WorldParticleCollider.h"
#include "Support/FuzzSeedProgram.h"
#include "Tools/SerializedFileWriter/SerializedFileWriter.h"

namespace
{
// Each table row becomes one file: main hands the rows to WriteSeed, which builds five default
// objects in memory, changes some of their fields and adds them to one writer under ids 1 to 5. A
// few row values drive several objects at once, so a new row varies emitters, animator and
// renderer together. The row's name is also the file name, so two rows must not share one.
struct Seed
{
    const char* name;
    float maxEmission;
    bool oneShot;
    // Gives the renderer's column count and, modulo 6, its render mode: 4 means a 4 x 2 grid in
    // mode 4, while a row with 6 would get mode 0.
    int32_t tiles;
    bool bigEndian, typeTrees;
};

bool WriteSeed(const std::string& folder, const Seed& seed)
{
    EllipsoidParticleEmitter ellipsoid(kMemBaseObject, kCreateObjectDefault);
    ellipsoid.m_MaxEmission = seed.maxEmission;
    ellipsoid.m_OneShot = seed.oneShot;
    ellipsoid.m_Ellipsoid = Vector3f(0.5f, 2.0f, 1.0f);
    ellipsoid.m_MinEmitterRange = 0.5f;
    ellipsoid.m_TangentVelocity = Vector3f(1.0f, 0.0f, 0.5f);
    MeshParticleEmitter mesh(kMemBaseObject, kCreateObjectDefault);
    mesh.m_MaxEmission = seed.maxEmission * 0.5f;
    mesh.m_InterpolateTriangles = seed.oneShot;
    // The inverse of the line above: a one-shot row interpolates, a timed row is systematic, so no
    // seed has both or neither.
    mesh.m_Systematic = !seed.oneShot;
    mesh.m_MaxNormalVelocity = 2.0f;
    // A reference as the writer maps it: the file's own object, which is not written.
    mesh.SetMesh(PPtr<Mesh>(300));
    ParticleAnimator animator(kMemBaseObject, kCreateObjectDefault);
    animator.SetDamping(0.75f);
    animator.SetSizeGrow(0.5f);
    animator.SetForce(Vector3f(0.0f, -1.0f, 0.0f));
    animator.SetRndForce(Vector3f(1.0f, 1.0f, 1.0f));
    animator.SetAutodestruct(seed.oneShot);
    WorldParticleCollider collider(kMemBaseObject, kCreateObjectDefault);
    collider.SetBounceFactor(0.8f);
    collider.SetCollidesWith(0x0000FF0Fu);
    collider.SetSendCollisionMessage(true);
    ParticleRenderer renderer(kMemBaseObject, kCreateObjectDefault);
    renderer.Reset();
    renderer.SetRenderMode(seed.tiles % 6);
    renderer.SetUVAnimationXTile(seed.tiles);
    renderer.SetUVAnimationYTile(2);
    SerializedFileWriter writer(SeedWriterOptions(seed.bigEndian, seed.typeTrees));
    // Maps the 300 held by the mesh emitter before that emitter is added. The target id 30 stays
    // clear of the ids 1 to 5 used below.
    writer.MapReference(300, 0, 30);
    // The chain stops at the first failure, so no file is written once an object has been refused.
    return writer.AddObject(1, ClassID_EllipsoidParticleEmitter, ellipsoid) &&
           writer.AddObject(2, ClassID_MeshParticleEmitter, mesh) && writer.AddObject(3, ClassID_ParticleAnimator, animator) &&
           writer.AddObject(4, ClassID_WorldParticleCollider, collider) &&
           writer.AddObject(5, ClassID_ParticleRenderer, renderer) && writer.WriteToFile(folder + "/" + seed.name);
}
} // namespace

int main(int argc, char** argv)
{
    if (!StartFuzzSeedProgram(argc, argv))
        return 1;
    // The rows cover the four pairings of byte order and type trees once each.
    const Seed seeds[] = {
        {"timed", 50.0f, false, 1, false, true},
        {"oneshot-big", 20.0f, true, 2, true, false},
        {"tiles-big-trees", 200.0f, false, 4, true, true},
        {"oneshot-notrees", 10.0f, true, 3, false, false},
    };
    if (!WriteEverySeed(seeds, [&](const Seed& seed) { return WriteSeed(argv[1], seed); }))
        return 1;
    return 0;
}
