// Writes the ParticleSystem fuzz target's seed corpus into the folder given: systems with every
// module on, curves of each state, bursts and a mesh shape, with and without type trees and in
// both byte orders.
#include <string>

#include "Runtime/Objects/GameObject.h"
#include "Runtime/Objects/ObjectSerializeDefines.h"
#include "Runtime/Objects/Transform.h"
#include "Runtime/Particles/ParticleSystem.h"
#include "Support/FuzzSeedProgram.h"
#include "Tools/SerializedFileWriter/SerializedFileWriter.h"

namespace
{
// Turns each table row into one file holding a single ParticleSystem under id 1. main passes the
// rows to WriteSeed, which builds the system in memory, has FillSeedCurve give five of its curves
// the row's state, switches modules on and writes the result into the folder from argv[1]. Apart
// from curve state, shape, byte order and type trees, the seeds share the same settings.
struct Seed
{
    const char* name;
    int16_t curveState;
    int32_t shapeType;
    bool bigEndian, typeTrees;
};

// Fills the scalar and both curves whatever the state is, so each state has data behind it.
void FillSeedCurve(MinMaxCurve& c, int16_t state)
{
    c.minMaxState = state;
    c.scalar = 2.0f;
    const Keyframe keys[3] = {Keyframe(0.0f, 0.5f), Keyframe(0.4f, 1.0f), Keyframe(1.0f, 0.25f)};
    c.maxCurve.Assign(keys, keys + 3);
    // Takes the first two keys only: this curve ends at time 0.4 with 1.0 while the other runs on
    // to 0.25 at time 1, so their key counts differ.
    c.minCurve.Assign(keys, keys + 2);
}

bool WriteSeed(const std::string& folder, const Seed& seed)
{
    ParticleSystem system(kMemBaseObject, kCreateObjectDefault);
    InitialModule& initial = system.GetCore().GetInitialModule();
    FillSeedCurve(initial.startLifetime, seed.curveState);
    FillSeedCurve(initial.startSpeed, seed.curveState);
    FillSeedCurve(initial.startSize, seed.curveState);
    initial.startColor.minMaxState = kMinMaxGradientTwoColors;
    // Under the 2000 above which the fuzz body lowers the cap, so an undamaged seed plays with
    // this value.
    initial.maxNumParticles = 200;
    EmissionModule& emission = system.GetCore().GetEmissionModule();
    emission.rate.scalar = 50.0f;
    emission.m_BurstCount = 2;
    // Burst 0 keeps its default time; 0.05 puts this one inside the first 0.1 s frame that the
    // fuzz body plays.
    emission.time[1] = 0.05f;
    system.GetShapeModule().type = seed.shapeType;
    // The element type is spelled out because a braced list of pointers to different module
    // classes has no common type to deduce.
    for (ParticleSystemModule* m : std::initializer_list<ParticleSystemModule*>{&system.sizeModule,
             &system.rotationModule, &system.colorModule, &system.uvModule, &system.velocityModule, &system.forceModule,
             &system.externalForcesModule, &system.clampVelocityModule, &system.sizeBySpeedModule,
             &system.rotationBySpeedModule, &system.colorBySpeedModule, &system.collisionModule, &system.subModule})
        m->SetEnabled(true);
    FillSeedCurve(system.velocityModule.x, seed.curveState);
    FillSeedCurve(system.uvModule.frameOverTime, seed.curveState);
    system.uvModule.tilesX = 4;
    system.uvModule.tilesY = 2;
    SerializedFileWriter writer(SeedWriterOptions(seed.bigEndian, seed.typeTrees));
    return writer.AddObject(1, ClassID_ParticleSystem, system) && writer.WriteToFile(folder + "/" + seed.name);
}
} // namespace

int main(int argc, char** argv)
{
    if (!StartFuzzSeedProgram(argc, argv))
        return 1;
    // Each curve state is paired with one shape and one combination of byte order and type trees,
    // not crossed with the others.
    const Seed seeds[] = {
        {"scalar-cone", kMinMaxCurveScalar, kShapeCone, false, true},
        {"curve-sphere-big", kMinMaxCurveCurve, kShapeSphere, true, false},
        {"two-curves-box-big-trees", kMinMaxCurveTwoCurves, kShapeBox, true, true},
        {"two-scalars-mesh-notrees", kMinMaxCurveTwoScalars, kShapeMesh, false, false},
    };
    if (!WriteEverySeed(seeds, [&](const Seed& seed) { return WriteSeed(argv[1], seed); }))
        return 1;
    return 0;
}
