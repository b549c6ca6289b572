// The per-particle modules against their closed forms: colour and size on the render copy, colour
// and size by speed, rotation, velocity over lifetime, the velocity limit, force, wind and texture
// sheet frames; and the replayed (procedural) form of rotation, velocity and force against stepping.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "Runtime/Foundation/MemoryManager.h"
#include "Runtime/Math/Rotations.h"
#include "Runtime/Particles/Modules/ColorRotationModules.h"
#include "Runtime/Particles/Modules/ParticleModuleHelpers.h"
#include "Runtime/Particles/Modules/SizeVelocityModules.h"
#include "Runtime/Particles/Modules/UVModule.h"
#include "Runtime/Particles/Modules/VelocityLimitForceModules.h"
#include "Runtime/Particles/ParticleSystemCore.h"
#include "Runtime/Particles/ParticleSystemParticles.h"
#include "Runtime/Particles/ParticleSystemState.h"
#include "Support/ParticleCurves.h"

namespace
{
// A core with every module of this file attached (all disabled).
struct ModularSystem
{
    // The core keeps the addresses of the modules declared below, which is why a test can change a
    // module after construction and the core sees it. A copied or moved ModularSystem would have a
    // core that still points at the modules of the source object, so build each one in place.
    ParticleSystemCore core;
    SizeModule size;
    RotationModule rotation;
    ColorModule color;
    UVModule uv;
    VelocityModule velocity;
    ForceModule force;
    ExternalForcesModule wind;
    ClampVelocityModule clamp;
    SizeBySpeedModule sizeBySpeed;
    RotationBySpeedModule rotationBySpeed;
    ColorBySpeedModule colorBySpeed;

    // Sets up a system whose particles start at rest, live 4 seconds and come from a fixed seed,
    // so a test's expected value depends only on the module it switches on.
    ModularSystem()
    {
        // This is just a list of addresses and may go out of scope at the end of the constructor;
        // the modules it names are members and live as long as the core.
        ParticleSystemModules m;
        m.size = &size;
        m.rotation = &rotation;
        m.color = &color;
        m.uv = &uv;
        m.velocity = &velocity;
        m.force = &force;
        m.externalForces = &wind;
        m.clampVelocity = &clamp;
        m.sizeBySpeed = &sizeBySpeed;
        m.rotationBySpeed = &rotationBySpeed;
        m.colorBySpeed = &colorBySpeed;
        core.SetModules(m);
        InitialModule& initial = core.GetInitialModule();
        // Zero start speed means that any movement in a test comes from the module under test. The
        // speed and lifetime scalars are written before their BuildOptimizedForms calls, because
        // those calls derive the evaluated form from the fields.
        initial.startSpeed.scalar = 0.0f;
        initial.startLifetime.scalar = 4.0f;
        initial.startSize.scalar = 1.0f;
        initial.startSpeed.BuildOptimizedForms();
        initial.startLifetime.BuildOptimizedForms();
        // With emission off, particles appear only through an explicit Emit or FillParticles, so
        // their number is known. The replay test turns it back on.
        core.GetEmissionModule().SetEnabled(false);
        // The seed must be in the state before Reseed is handed that state; in the other order the
        // initial module would not start from 77.
        core.GetReadOnlyState().randomSeed = 77;
        initial.Reseed(core.GetReadOnlyState());
    }
};

// n particles of lifetime 4 at the given ages, at rest, with their own seeds.
void FillParticles(ParticleSystemParticles& ps, const std::vector<float>& ages)
{
    // Resize comes first because the loop writes by index. Every field set here is overwritten, so
    // the helper can be used on a storage that already holds particles.
    ps.Resize(ages.size());
    for (size_t i = 0; i < ages.size(); ++i)
    {
        ps.position[i] = Vector3f(0, 0, 0);
        ps.velocity[i] = Vector3f(0, 0, 0);
        ps.animatedVelocity[i] = Vector3f(0, 0, 0);
        ps.rotation[i] = 0.0f;
        ps.size[i] = 2.0f;
        ps.color[i] = ColorRGBA32(255, 128, 10, 200);
        // Widely spaced seeds (1000, 8919, 16838, ...) give each particle its own random draws,
        // while a test can still recompute them from randomSeed.
        ps.randomSeed[i] = 1000u + 7919u * (uint32_t)i;
        ps.startLifetime[i] = 4.0f;
        // lifetime holds the time left, not the age: age 1 is stored as 3, and the normalised age
        // is (4 - 3) / 4 = 0.25. The expected values below all use this division by 4.
        ps.lifetime[i] = 4.0f - ages[i];
    }
}

// Black and transparent at 0 to white and opaque at 1.
void SetBlackToWhite(MinMaxGradient& g)
{
    // Both channels run linearly over the whole age, so the expected value at age t is simply 255
    // x t. Opacity has its own keys, apart from the colour keys.
    const GradientColorKey colors[2] = {{ColorRGBAf(0, 0, 0, 1), 0.0f}, {ColorRGBAf(1, 1, 1, 1), 1.0f}};
    const GradientAlphaKey alphas[2] = {{0.0f, 0.0f}, {1.0f, 1.0f}};
    g.maxGradient.SetKeys(colors, 2, alphas, 2);
    g.minMaxState = kMinMaxGradientGradient;
}

// The byte product the colour modules are expected to produce. Adding 1 to the factor makes 255 an
// exact identity (c x 256 >> 8 = c), while 0 gives c >> 8 = 0. In between it rounds down:
// Tint(128, 63) = 8192 >> 8 = 32. The unsigned 1u keeps the product from being cut to eight bits.
uint8_t Tint(uint8_t c, uint8_t g)
{
    return (uint8_t)((c * (g + 1u)) >> 8);
}

// Output buffers for ComputeRenderValues. The vectors own the memory and values only points into
// it, so the vectors must not be resized afterwards, and a copied RenderCopy would write into the
// buffers of its source.
struct RenderCopy
{
    std::vector<ColorRGBA32> colors;
    std::vector<float> sizes;
    ParticleRenderValues values;
    // Particle colours and sizes are not copied in here; ComputeRenderValues has to write the
    // starting values itself before the modules scale them.
    explicit RenderCopy(size_t n) : colors(n), sizes(n)
    {
        values.colors = colors.data();
        values.sizes = sizes.data();
        values.capacity = n;
    }
};
} // namespace

TEST(ParticleColorModules, ColourOverLifetimeTintsTheCopyByTheGradientAtTheAge)
{
    ModularSystem s;
    s.color.SetEnabled(true);
    SetBlackToWhite(s.color.gradient);
    const std::vector<float> ages = {0.0f, 1.0f, 2.0f, 3.0f, 3.9f};
    ParticleSystemParticles& ps = s.core.GetParticles();
    FillParticles(ps, ages);
    RenderCopy copy(ages.size());
    s.core.ComputeRenderValues(ps, copy.values, 0, ages.size());
    // The expected bytes come from a lookup built from the same gradient, so the tint can be
    // compared exactly, without allowing for the lookup's own rounding.
    GradientLookup lookup;
    lookup.Build(s.color.gradient.maxGradient);
    for (size_t i = 0; i < ages.size(); ++i)
    {
        const float t = ages[i] / 4.0f;
        const ColorRGBA32 g = EvaluateGradientLookup(lookup, t);
        // Ties the lookup to the straight line, since otherwise the test would only compare it
        // with itself. At age 1, t = 0.25 and the line gives 63.75; the tolerance of 2 covers
        // rounding to bytes.
        EXPECT_NEAR(g.r, 255.0f * t, 2.0f) << t;
        EXPECT_EQ(copy.colors[i].r, Tint(255, g.r)) << t;
        EXPECT_EQ(copy.colors[i].g, Tint(128, g.g)) << t;
        EXPECT_EQ(copy.colors[i].b, Tint(10, g.b)) << t;
        EXPECT_EQ(copy.colors[i].a, Tint(200, g.a)) << t;
        // The stored colour is untouched.
        EXPECT_EQ(ps.color[i].r, 255);
    }
    // A second call on a fresh copy gives the same result.
    RenderCopy again(ages.size());
    // If the tint were written back into the particles, the second call would darken them twice
    // and the two copies would differ.
    s.core.ComputeRenderValues(ps, again.values, 0, ages.size());
    for (size_t i = 0; i < ages.size(); ++i)
        EXPECT_EQ(again.colors[i].r, copy.colors[i].r);
}

TEST(ParticleColorModules, ConstantWhiteKeepsColoursAndConstantZeroClearsThem)
{
    struct Case
    {
        ColorRGBA32 tint;
        ColorRGBA32 expected;
    };
    // White checks the identity, zero checks that colour and alpha both vanish, and the mixed tint
    // checks that each channel uses its own factor: 255 with 127 gives 127, 128 with 63 gives 32,
    // 10 with 255 stays 10, and 200 with 1 gives 400 >> 8 = 1.
    const Case cases[] = {
        {ColorRGBA32(255, 255, 255, 255), ColorRGBA32(255, 128, 10, 200)},
        {ColorRGBA32(0, 0, 0, 0), ColorRGBA32(0, 0, 0, 0)},
        {ColorRGBA32(127, 63, 255, 1), ColorRGBA32(Tint(255, 127), Tint(128, 63), Tint(10, 255), Tint(200, 1))},
    };
    for (const Case& c : cases)
    {
        ModularSystem s;
        s.color.SetEnabled(true);
        s.color.gradient.minMaxState = kMinMaxGradientColor;
        s.color.gradient.maxColor = c.tint;
        FillParticles(s.core.GetParticles(), {1.0f, 2.0f});
        RenderCopy copy(2);
        s.core.ComputeRenderValues(s.core.GetParticles(), copy.values, 0, 2);
        for (int i = 0; i < 2; ++i)
        {
            EXPECT_EQ(copy.colors[i].r, c.expected.r);
            EXPECT_EQ(copy.colors[i].g, c.expected.g);
            EXPECT_EQ(copy.colors[i].b, c.expected.b);
            EXPECT_EQ(copy.colors[i].a, c.expected.a);
        }
    }
}

TEST(ParticleColorModules, ColourBySpeedLooksUpTheSpeedMappedThroughTheRange)
{
    ModularSystem s;
    s.colorBySpeed.SetEnabled(true);
    SetBlackToWhite(s.colorBySpeed.gradient);
    s.colorBySpeed.range = Vector2f(2.0f, 4.0f);
    ParticleSystemParticles& ps = s.core.GetParticles();
    FillParticles(ps, {1.0f, 1.0f, 1.0f, 1.0f});
    // The range 2 to 4 maps speed to (speed - 2) / 2, clamped to 0 and 1: 3 gives 0.5 and 2.5
    // gives 0.25, while 1 and 5 lie outside and take the ends. These are the positions in u below.
    const float speeds[4] = {1.0f, 3.0f, 5.0f, 2.5f};
    for (int i = 0; i < 4; ++i)
    {
        // Half of the speed goes into each velocity, so the lookup is right only if it uses the
        // length of their sum. Reading velocity alone would see 1.5 instead of 3 and pick black.
        ps.velocity[i] = Vector3f(0, speeds[i] * 0.5f, 0);
        ps.animatedVelocity[i] = Vector3f(0, speeds[i] * 0.5f, 0);
    }
    RenderCopy copy(4);
    s.core.ComputeRenderValues(ps, copy.values, 0, 4);
    GradientLookup lookup;
    lookup.Build(s.colorBySpeed.gradient.maxGradient);
    const float u[4] = {0.0f, 0.5f, 1.0f, 0.25f};
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(copy.colors[i].r, Tint(255, EvaluateGradientLookup(lookup, u[i]).r)) << i;
    // Fixed numbers for the two clamped ends, independent of the lookup used in the loop above.
    EXPECT_EQ(copy.colors[0].r, 0);
    EXPECT_EQ(copy.colors[2].r, 255);
}

TEST(ParticleSizeModules, SizeOverLifetimeScalesTheCopyByTheCurveNeverBelowZero)
{
    struct Case
    {
        float a, b; // curve from a to b
    };
    // The first curve stays at or above zero, the second crosses zero at half the lifetime, and
    // the third is negative throughout. For the second, age 1 gives 2 x 0.5 = 1, while age 3 gives
    // a curve value of -0.5, which has to be raised to 0 rather than yield a negative size.
    const Case cases[] = {{0.0f, 2.0f}, {1.0f, -1.0f}, {-2.0f, -1.0f}};
    const std::vector<float> ages = {0.0f, 1.0f, 2.0f, 3.0f};
    for (const Case& c : cases)
    {
        ModularSystem s;
        s.size.SetEnabled(true);
        SetLinearCurve(s.size.curve, c.a, c.b);
        FillParticles(s.core.GetParticles(), ages);
        RenderCopy copy(ages.size());
        s.core.ComputeRenderValues(s.core.GetParticles(), copy.values, 0, ages.size());
        for (size_t i = 0; i < ages.size(); ++i)
        {
            const float t = ages[i] / 4.0f;
            EXPECT_NEAR(copy.sizes[i], 2.0f * std::max(c.a + (c.b - c.a) * t, 0.0f), 1e-5f) << c.a << " " << t;
            EXPECT_GE(copy.sizes[i], 0.0f);
            // The curve scales the copy only. Scaling the stored size would compound from one
            // frame to the next.
            EXPECT_EQ(s.core.GetParticles().size[i], 2.0f);
        }
    }
}

TEST(ParticleSizeModules, SizeBySpeedUsesTheCurveAtTheMappedSpeedAfterTheSizeCurve)
{
    ModularSystem s;
    s.sizeBySpeed.SetEnabled(true);
    SetLinearCurve(s.sizeBySpeed.curve, 0.0f, 2.0f);
    s.sizeBySpeed.range = Vector2f(2.0f, 4.0f);
    s.size.SetEnabled(true);
    SetConstantCurve(s.size.curve, 0.5f);
    ParticleSystemParticles& ps = s.core.GetParticles();
    FillParticles(ps, {1.0f, 1.0f, 1.0f});
    const float speeds[3] = {1.0f, 3.0f, 5.0f};
    const float expected[3] = {0.0f, 1.0f, 2.0f}; // 2 x 0.5 x curve(0, 0.5, 1)
    // The speed is all in velocity here; FillParticles left animatedVelocity at zero. Speed 3 maps
    // to 0.5, where the curve is 1, so the size is 2 x 0.5 x 1 = 1.
    for (int i = 0; i < 3; ++i)
        ps.velocity[i] = Vector3f(speeds[i], 0, 0);
    RenderCopy copy(3);
    s.core.ComputeRenderValues(ps, copy.values, 0, 3);
    for (int i = 0; i < 3; ++i)
        EXPECT_NEAR(copy.sizes[i], expected[i], 1e-5f) << speeds[i];
}

TEST(ParticleSheetModule, FramesFollowTheCurveCyclesAndRows)
{
    struct Case
    {
        int tilesX, tilesY, animationType, rowIndex;
        bool randomRow, linear;
        float cycles, lo, hi; // expected range of every value
    };
    // The row cases follow from (row + fraction) / tilesY: row 2 of 4 covers 0.5 to 0.75, and age
    // 1 lands on (2 + 0.25) / 4 = 0.5625. In whole-sheet mode the fraction is used directly, so
    // with two cycles age 2.6 gives 0.65 x 2 = 1.3, wrapped to 0.3.
    const Case cases[] = {
        {1, 1, 0, 0, false, false, 1.0f, 0.0f, 0.0f},     // defaults: the first tile
        {4, 4, 1, 2, false, true, 1.0f, 0.5f, 0.75f},     // row 2 of 4
        {4, 2, 0, 0, false, true, 2.0f, 0.0f, 1.0f},      // twice through the sheet
        {3, 5, 1, 0, true, true, 1.0f, 0.0f, 1.0f},       // random rows
    };
    // None of these ages puts t x cycles on a whole number in the linear cases. There, a tiny
    // rounding difference could turn a value near 1 into one near 0 and fail the comparison.
    const std::vector<float> ages = {0.2f, 1.0f, 1.7f, 2.6f, 3.3f};
    for (const Case& c : cases)
    {
        ModularSystem s;
        s.uv.SetEnabled(true);
        s.uv.tilesX = c.tilesX;
        s.uv.tilesY = c.tilesY;
        s.uv.animationType = c.animationType;
        s.uv.rowIndex = c.rowIndex;
        s.uv.randomRow = c.randomRow;
        s.uv.cycles = c.cycles;
        if (c.linear)
            SetLinearCurve(s.uv.frameOverTime, 0.0f, 1.0f);
        ParticleSystemParticles& ps = s.core.GetParticles();
        FillParticles(ps, ages);
        RenderCopy copy(ages.size());
        s.core.ComputeRenderValues(ps, copy.values, 0, ages.size());
        // RenderCopy never sets sheetFrames; the array is allocated during ComputeRenderValues
        // when the sheet module is on, and this test then has to free it.
        ASSERT_NE(copy.values.sheetFrames, nullptr);
        int tx = 0, ty = 0;
        s.core.GetNumTiles(tx, ty);
        EXPECT_EQ(tx, c.tilesX);
        EXPECT_EQ(ty, c.tilesY);
        const float rowSize = 1.0f / (float)c.tilesY;
        for (size_t i = 0; i < ages.size(); ++i)
        {
            const float v = copy.values.sheetFrames[i];
            EXPECT_GE(v, c.lo - 1e-6f);
            EXPECT_LE(v, c.hi + 1e-6f);
            const float t = ages[i] / 4.0f;
            // The default curve is treated as a constant 1, which wraps to 0 after one cycle. That
            // is why the first case expects the first tile rather than the end of the sheet.
            float frac = (c.linear ? t : 1.0f) * c.cycles;
            frac -= std::floor(frac);
            if (c.animationType == 0)
                EXPECT_NEAR(v, frac, 1e-5f);
            else
            {
                float row = (float)c.rowIndex;
                // Repeats the module's choice of row: a value from the particle's seed plus the
                // module's own offset, scaled by the row count and rounded down. The row depends
                // only on the seed, so a particle keeps it for life.
                if (c.randomRow)
                    row = std::floor(RandomValue01(ps.randomSeed[i] + UVModule::kRowRandomOffset) * (float)c.tilesY);
                EXPECT_NEAR(v, (row + frac) * rowSize, 1e-5f);
            }
        }
        // The frames come from the temporary allocator and are released with the same label, once
        // per case, after their last use.
        FreeWithLabel(copy.values.sheetFrames, kMemTempAlloc);
    }
}

TEST(ParticleRotationModules, RotationTurnsByTheCurveOnlyWithRotationalSpeeds)
{
    ModularSystem s;
    s.rotation.SetEnabled(true);
    SetConstantCurve(s.rotation.curve, 1.0f);
    ParticleSystemEnvironment env;
    s.core.Play(env, false);
    s.core.Emit(env, 3);
    // A copy taken after Emit and before the first step, because stepping changes the rotations in
    // place. The test then checks the amount turned, whatever the starting angle was.
    std::vector<float> start(s.core.GetParticles().rotation.begin(), s.core.GetParticles().rotation.end());
    for (int frame = 0; frame < 10; ++frame)
    {
        // Each frame needs all three calls in this order: PrepareForUpdate receives the
        // environment and the step, Update moves the particles, FinishUpdate closes the frame.
        s.core.PrepareForUpdate(env, 0.02f, false);
        s.core.Update(0.02f, false, false, 0);
        s.core.FinishUpdate();
    }
    ParticleSystemParticles& ps = s.core.GetParticles();
    ASSERT_TRUE(ps.usesRotationalSpeed);
    // Ten steps of 0.02 s at a constant rate of 1 turn each particle by 0.2.
    for (size_t i = 0; i < ps.array_size(); ++i)
        EXPECT_NEAR(ps.rotation[i] - start[i], 0.2f, 1e-5f);

    // Without the storage's rotational speeds the module changes nothing.
    ParticleSystemParticles bare;
    FillParticles(bare, {1.0f});
    ASSERT_FALSE(bare.usesRotationalSpeed);
    // Calling Update directly bypasses the enabled flag, so rotationBySpeed runs here although it
    // was never switched on. Both modules have to check the storage themselves.
    s.rotation.Update(s.core.GetReadOnlyState(), s.core.GetState(), bare, 0, 1);
    s.rotationBySpeed.Update(s.core.GetReadOnlyState(), s.core.GetState(), bare, 0, 1);
    EXPECT_EQ(bare.rotation[0], 0.0f);
}

TEST(ParticleRotationModules, RotationBySpeedAddsTheCurveAtTheMappedSpeed)
{
    ModularSystem s;
    s.rotationBySpeed.SetEnabled(true);
    SetLinearCurve(s.rotationBySpeed.curve, 0.0f, 4.0f);
    s.rotationBySpeed.range = Vector2f(1.0f, 3.0f);
    ParticleSystemParticles ps;
    FillParticles(ps, {1.0f, 1.0f, 1.0f});
    // Needed before the module is called, since without rotational speeds it does nothing, as the
    // previous test shows. FillParticles does not write rotationalSpeed, so the expected values
    // count on it starting at zero.
    ps.SetUsesRotationalSpeed();
    const float speeds[3] = {0.5f, 2.0f, 9.0f};
    // The range 1 to 3 maps speed 2 to 0.5, where the curve from 0 to 4 gives 2. Speeds 0.5 and 9
    // clamp to the two ends.
    const float expected[3] = {0.0f, 2.0f, 4.0f};
    for (int i = 0; i < 3; ++i)
        ps.velocity[i] = Vector3f(0, 0, speeds[i]);
    s.rotationBySpeed.Update(s.core.GetReadOnlyState(), s.core.GetState(), ps, 0, 3);
    for (int i = 0; i < 3; ++i)
        EXPECT_NEAR(ps.rotationalSpeed[i], expected[i], 1e-5f);
}

TEST(ParticleVelocityModule, EachStepAddsTheCurveValueToTheAnimatedVelocity)
{
    // A world-space system (moveWithTransform off) turned 90 degrees about y.
    struct Case
    {
        bool inWorldSpace;
        Vector3f expected;
    };
    // The curve value is (1, 0, 0) in both cases. Taken as world space it is used as it stands;
    // taken as local space, the quarter turn about y carries it to (0, 0, -1).
    const Case cases[] = {{true, Vector3f(1, 0, 0)}, {false, Vector3f(0, 0, -1)}};
    for (const Case& c : cases)
    {
        ModularSystem s;
        s.core.GetReadOnlyState().moveWithTransform = false;
        s.velocity.SetEnabled(true);
        s.velocity.inWorldSpace = c.inWorldSpace;
        SetConstantCurve(s.velocity.x, 1.0f);
        SetConstantCurve(s.velocity.y, 0.0f);
        SetConstantCurve(s.velocity.z, 0.0f);
        ParticleSystemEnvironment env;
        env.transformTR.SetTR(Vector3f(0, 0, 0), AxisAngleToQuaternion(Vector3f(0, 1, 0), 3.14159265f / 2.0f));
        s.core.Play(env, false);
        s.core.Emit(env, 2);
        const int frames = 5;
        for (int frame = 0; frame < frames; ++frame)
        {
            s.core.PrepareForUpdate(env, 0.02f, false);
            s.core.Update(0.02f, false, false, 0);
            s.core.FinishUpdate();
            const ParticleSystemParticles& ps = s.core.GetParticles();
            for (size_t i = 0; i < ps.array_size(); ++i)
            {
                // Checked after every frame, not just the last: the animated velocity must be
                // built afresh in each step. If it piled up, it would read 5 instead of 1 after
                // five frames.
                EXPECT_NEAR(ps.animatedVelocity[i].x, c.expected.x, 1e-5f);
                EXPECT_NEAR(ps.animatedVelocity[i].z, c.expected.z, 1e-5f);
            }
        }
        const ParticleSystemParticles& ps = s.core.GetParticles();
        for (size_t i = 0; i < ps.array_size(); ++i)
        {
            // Start speed is zero and the system sits at the origin, so the position is just the
            // animated velocity over 5 x 0.02 = 0.1 s.
            EXPECT_NEAR(ps.position[i].x, c.expected.x * 0.02f * frames, 1e-5f);
            EXPECT_NEAR(ps.position[i].z, c.expected.z * 0.02f * frames, 1e-5f);
        }
    }
}

TEST(ParticleVelocityModule, CurvesAreEvaluatedAtTheAgeWithTheSeedOffsetDraws)
{
    ModularSystem s;
    SetLinearCurve(s.velocity.x, 0.0f, 2.0f);
    // y random between two constants: with x a curve, the loop chosen for all three takes y's
    // upper form, not its random value.
    s.velocity.y.minMaxState = kMinMaxCurveTwoScalars;
    s.velocity.y.scalar = 3.0f;
    s.velocity.y.BuildOptimizedForms();
    SetConstantCurve(s.velocity.z, -1.0f);
    ParticleSystemParticles ps;
    FillParticles(ps, {0.0f, 1.0f, 3.0f});
    s.velocity.Update(s.core.GetReadOnlyState(), s.core.GetState(), ps, 0, 3);
    for (int i = 0; i < 3; ++i)
    {
        const float t = (4.0f - ps.lifetime[i]) / 4.0f;
        EXPECT_NEAR(ps.animatedVelocity[i].x, 2.0f * t, 1e-5f);
        EXPECT_NEAR(ps.animatedVelocity[i].y, 3.0f, 1e-5f);
        EXPECT_NEAR(ps.animatedVelocity[i].z, -1.0f, 1e-5f);
    }
    // Two random curves blend with the first and second draws of seed + 0xE0FBD834.
    ModularSystem r;
    // The lower bound is kept as minCurve times scalar even in the two-constant state, so -1 with
    // scalar 2 stands for -2. The blend is 2r - 2(1 - r); a draw of 0.75 would give 1.
    for (MinMaxCurve* c : {&r.velocity.x, &r.velocity.y, &r.velocity.z})
    {
        c->minMaxState = kMinMaxCurveTwoScalars;
        c->scalar = 2.0f;
        Keyframe lo[2] = {Keyframe(0.0f, -1.0f), Keyframe(1.0f, -1.0f)};
        c->minCurve.Assign(lo, lo + 2);
        c->BuildOptimizedForms();
    }
    ParticleSystemParticles qs;
    FillParticles(qs, {1.0f});
    r.velocity.Update(r.core.GetReadOnlyState(), r.core.GetState(), qs, 0, 1);
    // Rebuilds the module's draws from the same seed and offset. x, y and z take draws 0, 1 and 2,
    // so swapping or sharing draws between axes would fail the test.
    const ParticleDraws3 d(qs.randomSeed[0], VelocityModule::kRandomOffset);
    EXPECT_NEAR(qs.animatedVelocity[0].x, 2.0f * d.r[0] - 2.0f * (1.0f - d.r[0]), 1e-5f);
    EXPECT_NEAR(qs.animatedVelocity[0].y, 2.0f * d.r[1] - 2.0f * (1.0f - d.r[1]), 1e-5f);
    EXPECT_NEAR(qs.animatedVelocity[0].z, 2.0f * d.r[2] - 2.0f * (1.0f - d.r[2]), 1e-5f);
}

TEST(ParticleVelocityLimit, MagnitudeDampenMovesTheSpeedTowardsTheLimit)
{
    struct Case
    {
        float dampen, speedIn, limit, speedOut;
    };
    // Above the limit, the speed moves by dampen times the excess: from 10 towards 4 with 0.5 it
    // becomes 10 - 0.5 x 6 = 7. The last case starts below the limit and must not be sped up to
    // it.
    const Case cases[] = {
        {1.0f, 10.0f, 4.0f, 4.0f}, {0.0f, 10.0f, 4.0f, 10.0f}, {0.5f, 10.0f, 4.0f, 7.0f}, {1.0f, 3.0f, 4.0f, 3.0f},
    };
    for (const Case& c : cases)
    {
        ModularSystem s;
        s.clamp.dampen = c.dampen;
        SetConstantCurve(s.clamp.magnitude, c.limit);
        ParticleSystemParticles ps;
        FillParticles(ps, {1.0f});
        const Vector3f dir = Normalize(Vector3f(1, 2, -2));
        // The two velocities add up to speedIn, with a length of 1 in the animated part. The limit
        // applies to the total, so a module that looked at velocity alone would start from 9
        // instead of 10.
        ps.velocity[0] = dir * (c.speedIn - 1.0f);
        ps.animatedVelocity[0] = dir;
        s.clamp.Update(s.core.GetReadOnlyState(), s.core.GetState(), ps, 0, 1);
        const Vector3f total = ps.velocity[0] + ps.animatedVelocity[0];
        EXPECT_NEAR(Magnitude(total), c.speedOut, 1e-4f) << c.dampen;
        EXPECT_NEAR(Dot(Normalize(total), dir), 1.0f, 1e-5f);
    }
    // At rest: the total becomes zero.
    ModularSystem s;
    ParticleSystemParticles ps;
    FillParticles(ps, {1.0f});
    ps.animatedVelocity[0] = Vector3f(0, 1e-6f, 0);
    s.clamp.Update(s.core.GetReadOnlyState(), s.core.GetState(), ps, 0, 1);
    // The animated velocity is left alone and velocity takes whatever makes the sum right: 0 -
    // 1e-6. So velocity may end up pointing against the animated part.
    EXPECT_EQ(ps.velocity[0].y, -1e-6f);
}

TEST(ParticleVelocityLimit, PerAxisLimitsEachComponentKeepingItsSign)
{
    ModularSystem s;
    s.clamp.separateAxis = true;
    s.clamp.dampen = 1.0f;
    // A limit of 0 stops x, 2 cuts y from -5 to -2, and 10 leaves z alone. The comparison has to
    // use the absolute value, since -5 is below 2 but still too fast.
    SetConstantCurve(s.clamp.x, 0.0f);
    SetConstantCurve(s.clamp.y, 2.0f);
    SetConstantCurve(s.clamp.z, 10.0f);
    ParticleSystemParticles ps;
    FillParticles(ps, {1.0f});
    ps.velocity[0] = Vector3f(5, -5, -5);
    s.clamp.Update(s.core.GetReadOnlyState(), s.core.GetState(), ps, 0, 1);
    EXPECT_NEAR(ps.velocity[0].x, 0.0f, 1e-6f);
    EXPECT_NEAR(ps.velocity[0].y, -2.0f, 1e-6f);
    EXPECT_NEAR(ps.velocity[0].z, -5.0f, 1e-6f);
    // With half damping, x goes halfway from 4 to 0, which is 2. On y the size 6 goes halfway to
    // 2, which is 4, and the minus sign is put back. z is within its limit and damping does not
    // touch it.
    s.clamp.dampen = 0.5f;
    ps.velocity[0] = Vector3f(4, -6, 1);
    s.clamp.Update(s.core.GetReadOnlyState(), s.core.GetState(), ps, 0, 1);
    EXPECT_NEAR(ps.velocity[0].x, 2.0f, 1e-6f);
    EXPECT_NEAR(ps.velocity[0].y, -4.0f, 1e-6f);
    EXPECT_NEAR(ps.velocity[0].z, 1.0f, 1e-6f);
}

TEST(ParticleForceModule, ForceAddsTheCurveTimesTheStepInItsSpace)
{
    // A world-space system turned 90 degrees about z; the force (1, 0, 0) in local or world space.
    struct Case
    {
        bool moveWithTransform, inWorldSpace;
        Vector3f expected; // per second
    };
    // The force is converted only when its space differs from the simulation's. A local force in a
    // world simulation takes the turn, x to y; a world force in a local simulation takes the
    // inverse, x to -y. In the other two cases the spaces agree and the force passes unchanged.
    const Case cases[] = {
        {false, true, Vector3f(1, 0, 0)},
        {false, false, Vector3f(0, 1, 0)},
        {true, false, Vector3f(1, 0, 0)},
        {true, true, Vector3f(0, -1, 0)},
    };
    for (const Case& c : cases)
    {
        ModularSystem s;
        s.core.GetReadOnlyState().moveWithTransform = c.moveWithTransform;
        // The offset of 3 is there to show that a force is carried as a direction. If the
        // translation were applied as well, it would appear in the velocity.
        s.core.GetState().localToWorld.SetTR(Vector3f(3, 0, 0), AxisAngleToQuaternion(Vector3f(0, 0, 1), 3.14159265f / 2.0f));
        s.force.inWorldSpace = c.inWorldSpace;
        SetConstantCurve(s.force.x, 1.0f);
        SetConstantCurve(s.force.y, 0.0f);
        SetConstantCurve(s.force.z, 0.0f);
        ParticleSystemParticles ps;
        FillParticles(ps, {1.0f, 2.0f});
        s.force.Update(s.core.GetReadOnlyState(), s.core.GetState(), ps, 0, 2, 0.1f);
        for (int i = 0; i < 2; ++i)
        {
            EXPECT_NEAR(ps.velocity[i].x, c.expected.x * 0.1f, 1e-6f);
            EXPECT_NEAR(ps.velocity[i].y, c.expected.y * 0.1f, 1e-6f);
            EXPECT_NEAR(ps.velocity[i].z, 0.0f, 1e-6f);
        }
    }
    // Gravity-like constants: (0, -9.81, 0) over 0.1 s.
    ModularSystem g;
    SetConstantCurve(g.force.x, 0.0f);
    SetConstantCurve(g.force.y, -9.81f);
    SetConstantCurve(g.force.z, 0.0f);
    ParticleSystemParticles ps;
    FillParticles(ps, {1.0f});
    g.force.Update(g.core.GetReadOnlyState(), g.core.GetState(), ps, 0, 1, 0.1f);
    EXPECT_NEAR(ps.velocity[0].y, -0.981f, 1e-6f);
}

TEST(ParticleForceModule, PerFrameRandomDrawsNewValuesPerParticleSeedKeepsThem)
{
    for (bool perFrame : {true, false})
    {
        ModularSystem s;
        s.force.randomizePerFrame = perFrame;
        for (MinMaxCurve* c : {&s.force.x, &s.force.y, &s.force.z})
        {
            c->minMaxState = kMinMaxCurveTwoScalars;
            c->scalar = 1.0f;
            c->BuildOptimizedForms();
        }
        ParticleSystemParticles ps;
        FillParticles(ps, {1.0f});
        // A step of 1 s makes the velocity gained equal to the force, so it can be compared with
        // the random draws directly.
        s.force.Update(s.core.GetReadOnlyState(), s.core.GetState(), ps, 0, 1, 1.0f);
        const Vector3f first = ps.velocity[0];
        // Without this reset the second result would contain the first, and the two could not be
        // compared.
        ps.velocity[0] = Vector3f(0, 0, 0);
        s.force.Update(s.core.GetReadOnlyState(), s.core.GetState(), ps, 0, 1, 1.0f);
        const Vector3f second = ps.velocity[0];
        if (perFrame)
            EXPECT_NE(first.x, second.x);
        else
        {
            EXPECT_EQ(first.x, second.x);
            const ParticleDraws3 d(ps.randomSeed[0], ForceModule::kRandomOffset);
            // The expected value is the draw itself: the upper bound is 1 and the lower bound,
            // left at its default here, contributes nothing. z is compared with the third draw,
            // not with the one x used.
            EXPECT_NEAR(first.x, d.r[0], 1e-6f);
            EXPECT_NEAR(first.z, d.r[2], 1e-6f);
        }
    }
}

TEST(ParticleWindModule, DirectionalAndSphericalZonesPushByStrengthTimesMultiplier)
{
    ModularSystem s;
    s.core.GetReadOnlyState().moveWithTransform = false;
    s.wind.multiplier = 0.5f;
    ParticleSystemState& state = s.core.GetState();
    // Set by hand because the module is called without the core's update. The module tests
    // spherical zones against these bounds, as the last part of this test relies on.
    state.minMaxAABB = MinMaxAABB(Vector3f(-10, -10, -10), Vector3f(10, 10, 10));
    // The values are position, direction, kind, radius and strength. For a directional zone
    // neither its distant position nor its radius of 1 matters: all three particles get the full
    // push of 4 x 0.5 x 0.1 = 0.2 along z.
    ParticleWindZoneRecord directional{Vector3f(100, 0, 0), Vector3f(0, 0, 1), 0, 1.0f, 4.0f};
    ParticleWindZoneRecord sphere{Vector3f(0, 0, 0), Vector3f(0, 0, 1), 1, 4.0f, 2.0f};
    // A kind that is neither 0 nor 1 must be ignored. Its strength of 100 would swamp the expected
    // values if it were treated as either of the others.
    ParticleWindZoneRecord other{Vector3f(0, 0, 0), Vector3f(0, 0, 1), 7, 4.0f, 100.0f};
    state.windZones.push_back(directional);
    state.windZones.push_back(sphere);
    state.windZones.push_back(other);
    ParticleSystemParticles ps;
    FillParticles(ps, {1.0f, 1.0f, 1.0f});
    ps.position[0] = Vector3f(2, 0, 0); // half the radius: 1 - 0.25 of the pull
    ps.position[1] = Vector3f(0, 5, 0); // outside: no pull
    ps.position[2] = Vector3f(0, 0, 0); // at the centre: no direction
    s.wind.Update(s.core.GetReadOnlyState(), state, ps, 0, 3, 0.1f);
    const float push = 4.0f * 0.5f * 0.1f;
    // The sphere pulls towards its centre, hence the minus sign, and fades with the square of the
    // distance: 1 - (2 / 4)^2 = 0.75, so the change is 2 x 0.5 x 0.75 x 0.1 = 0.075.
    EXPECT_NEAR(ps.velocity[0].x, -(2.0f * 0.5f * 0.75f * 0.1f), 1e-6f);
    EXPECT_NEAR(ps.velocity[0].z, push, 1e-6f);
    EXPECT_NEAR(ps.velocity[1].y, 0.0f, 1e-6f);
    EXPECT_NEAR(ps.velocity[1].z, push, 1e-6f);
    EXPECT_NEAR(ps.velocity[2].x, 0.0f, 1e-6f);
    EXPECT_NEAR(ps.velocity[2].z, push, 1e-6f);

    // A sphere that misses the bounds changes nothing, even for a particle inside it.
    state.windZones.clear();
    // The sphere spans x = 15 to 85 and the bounds end at 10, so the whole zone is skipped before
    // any particle is looked at. The particle at 40 is placed outside the bounds on purpose to
    // make that skip visible.
    ParticleWindZoneRecord far{Vector3f(50, 0, 0), Vector3f(0, 0, 1), 1, 35.0f, 2.0f};
    state.windZones.push_back(far);
    ps.position[0] = Vector3f(40, 0, 0);
    ps.velocity[0] = Vector3f(0, 0, 0);
    s.wind.Update(s.core.GetReadOnlyState(), state, ps, 0, 1, 0.1f);
    EXPECT_EQ(ps.velocity[0].x, 0.0f);
    ExternalForcesModule::ReleaseWindZones(state);
    EXPECT_EQ(state.windZones.size(), 0u);
}

TEST(ParticleProceduralReplay, ReplayEqualsSteppingWithRotationVelocityAndForce)
{
    // The same system twice: once replayed from its emissions, once stepped (a stretched renderer
    // rules out the replay).
    for (bool curves : {false, true})
    {
        SCOPED_TRACE(curves ? "curves over the age" : "constants");
        std::vector<ScriptParticle> results[2];
        for (int run = 0; run < 2; ++run)
        {
            // A new system for each run starts from the same seed, so both runs emit the same
            // particles and can be compared one by one.
            ModularSystem s;
            s.core.GetEmissionModule().SetEnabled(true);
            // 40 per second over 0.25 s is about 10 particles, enough to satisfy the check for
            // more than 5 below. None of them reaches its lifetime of 4 s, so no removal disturbs
            // their order.
            s.core.GetEmissionModule().rate.scalar = 40.0f;
            s.core.GetEmissionModule().rate.BuildOptimizedForms();
            s.core.GetInitialModule().startSpeed.scalar = 1.0f;
            s.core.GetInitialModule().startSpeed.BuildOptimizedForms();
            s.rotation.SetEnabled(true);
            SetConstantCurve(s.rotation.curve, 0.75f);
            s.velocity.SetEnabled(true);
            SetConstantCurve(s.velocity.x, 0.5f);
            SetConstantCurve(s.velocity.y, 0.25f);
            SetConstantCurve(s.velocity.z, 0.0f);
            s.force.SetEnabled(true);
            SetConstantCurve(s.force.x, 0.0f);
            SetConstantCurve(s.force.y, -1.0f);
            SetConstantCurve(s.force.z, 0.25f);
            if (curves)
            {
                SetLinearCurve(s.rotation.curve, 0.5f, 1.0f);
                SetLinearCurve(s.velocity.x, 0.0f, 1.0f);
                SetLinearCurve(s.force.y, -1.0f, 1.0f);
            }
            // The modules allow the replay in both runs, so the fallback to stepping in run 1 can
            // come only from the renderer set below.
            ASSERT_TRUE(s.core.CheckSupportsProcedural());
            ParticleSystemEnvironment env;
            // Steps of a power of two keep the stepped sums exact, so the two differ only by the
            // stepping's own error (force x age x step / 2 in position).
            env.fixedDeltaTime = 1.0f / 4096.0f;
            if (run == 1)
            {
                env.renderer.present = true;
                env.renderer.renderMode = 1;
            }
            s.core.Play(env, false);
            s.core.Simulate(env, 0.25f, true);
            const size_t n = s.core.GetParticles().array_size();
            ASSERT_GT(n, 5u);
            // Run 0 replayed its recorded emissions; run 1 stepped and recorded none.
            EXPECT_EQ(s.core.GetState().proceduralEmissions.empty(), run == 1);
            // The particles are copied out because the system is destroyed at the end of this
            // pass, before the two runs are compared.
            results[run].resize(n);
            s.core.GetParticles(results[run].data(), n);
            if (run == 0)
            {
                // The replayed bounds hold every particle.
                const MinMaxAABB& b = s.core.GetState().minMaxAABB;
                for (const ScriptParticle& p : results[run])
                    for (int k = 0; k < 3; ++k)
                    {
                        EXPECT_GE(p.position[k], b.m_Min[k]);
                        EXPECT_LE(p.position[k], b.m_Max[k]);
                    }
            }
        }
        ASSERT_EQ(results[0].size(), results[1].size());
        for (size_t i = 0; i < results[0].size(); ++i)
        {
            const ScriptParticle& a = results[0][i];
            const ScriptParticle& b = results[1][i];
            // Particles are paired by index, so this also requires both ways of simulating to keep
            // them in the same order.
            EXPECT_NEAR(a.lifetime, b.lifetime, 1e-4f) << i;
            for (int k = 0; k < 3; ++k)
            {
                EXPECT_NEAR(a.position[k], b.position[k], 1e-4f) << i << " axis " << k;
                EXPECT_NEAR(a.velocity[k], b.velocity[k], 1e-4f) << i << " axis " << k;
            }
            EXPECT_NEAR(a.rotation, b.rotation, 1e-4f) << i;
        }
    }
}

TEST(ParticleProceduralReplay, ModulesWithoutAReplayedFormRuleItOut)
{
    enum Which
    {
        kNone,
        kWind,
        kClamp,
        kRotationBySpeed,
        kPerFrameForce,
        kForce,
    };
    const struct
    {
        // Each case turns on at most one module. kPerFrameForce and kForce enable the same one and
        // differ only in randomizePerFrame, which shows that the redrawn values rule out the
        // replay and not the force itself: they cannot be recovered from a particle's seed and
        // age.
        Which which;
        bool supported;
    } cases[] = {{kNone, true}, {kWind, false}, {kClamp, false}, {kRotationBySpeed, false}, {kPerFrameForce, false}, {kForce, true}};
    for (const auto& c : cases)
    {
        ModularSystem s;
        s.wind.SetEnabled(c.which == kWind);
        s.clamp.SetEnabled(c.which == kClamp);
        s.rotationBySpeed.SetEnabled(c.which == kRotationBySpeed);
        s.force.SetEnabled(c.which == kPerFrameForce || c.which == kForce);
        s.force.randomizePerFrame = c.which == kPerFrameForce;
        EXPECT_EQ(s.core.CheckSupportsProcedural(), c.supported) << (int)c.which;
    }
}

TEST(ParticleProceduralReplay, WorldSpaceCurvesGrowTheBoundsByTheTurnedDisplacementAwayFromTheOrigin)
{
    // A local-space system at (100, 0, 0) turned a quarter about y: world +x is local +z.
    for (bool force : {false, true})
    {
        ModularSystem s;
        // Growth is a displacement, so only the turn may act on it. If the position of 100 leaked
        // in, the box would grow by about that much instead of by 6 or 9.
        s.core.GetState().localToWorld.SetTR(Vector3f(100, 0, 0), AxisAngleToQuaternion(Vector3f(0, 1, 0), 3.14159265f / 2.0f));
        MinMaxAABB growth;
        if (force)
        {
            s.force.inWorldSpace = true;
            SetConstantCurve(s.force.x, 2.0f);
            SetConstantCurve(s.force.y, 0.0f);
            SetConstantCurve(s.force.z, 0.0f);
            s.force.ComputeBoundsGrowth(growth, s.core.GetState().localToWorld, 3.0f);
        }
        else
        {
            s.velocity.inWorldSpace = true;
            SetConstantCurve(s.velocity.x, 2.0f);
            SetConstantCurve(s.velocity.y, 0.0f);
            SetConstantCurve(s.velocity.z, 0.0f);
            s.velocity.CalculateProceduralBounds(growth, s.core.GetState().localToWorld, 3.0f);
        }
        // Velocity: 2 x 3 = 6; force: 2 x 3^2 / 2 = 9; along local -z (the inverse turn).
        const float reach = force ? 9.0f : 6.0f;
        EXPECT_NEAR(growth.m_Min.x, 0.0f, 1e-4f);
        EXPECT_NEAR(growth.m_Max.x, 0.0f, 1e-4f);
        // Adding both ends measures the reach without depending on which side it lies. The two
        // checks after it require the box to include zero, so the sum is its whole extent along z.
        EXPECT_NEAR(std::fabs(growth.m_Min.z) + std::fabs(growth.m_Max.z), reach, 1e-3f);
        EXPECT_LE(growth.m_Min.z, 1e-4f);
        EXPECT_GE(growth.m_Max.z, -1e-4f);
    }
}
