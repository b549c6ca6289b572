// A ParticleSystem registered through the particles module, written by the data writer and loaded
// back through the engine's asset file manager in both byte orders; speed ranges that the floats
// cannot widen by 0.001.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "Objects/GameObjectTestSupport.h"
#include "Runtime/Particles/ParticleSystem.h"
#include "Runtime/Particles/ParticlesModule.h"
#include "Runtime/Serialization/AssetFileManager.h"
#include "Support/LogCapture.h"
#include "Support/ParticleCurves.h"
#include "Tools/SerializedFileWriter/SerializedFileWriter.h"

namespace
{
// The module's class callbacks, before the test environment starts the object model.
const bool s_ParticlesFileModule = (RegisterModule_Particles(), true);
} // namespace

TEST(ParticleSystemFiles, ASystemLoadsThroughTheAssetFileManagerAsClass198)
{
    ASSERT_TRUE(s_ParticlesFileModule);
    for (bool bigEndian : {false, true})
    {
        SCOPED_TRACE(bigEndian ? "big endian" : "little endian");
        ScopedDataFiles data;
        const std::string path = data.Path("particles");
        {
            ParticleSystem stored(kMemBaseObject, kCreateObjectDefault);
            stored.GetCore().GetReadOnlyState().randomSeed = 7;
            stored.GetCore().GetReadOnlyState().speed = -2.0f;
            stored.GetCore().GetEmissionModule().rate.scalar = 10.0f;
            stored.GetCore().GetInitialModule().startLifetime.scalar = 2.0f;
            stored.colorBySpeedModule.range = Vector2f(4.0f, 1.0f);
            SerializedFileWriterOptions options;
            options.bigEndian = bigEndian;
            SerializedFileWriter writer(options);
            ASSERT_TRUE(writer.AddObject(1, ClassID_ParticleSystem, stored));
            ASSERT_TRUE(writer.WriteToFile(path));
        }
        LogCapture log(LogCapture::kQuietConsole);
        ParticleSystem* loaded = ReadBack<ParticleSystem>(data, path);
        ASSERT_NE(nullptr, loaded);
        EXPECT_EQ(ClassID_ParticleSystem, loaded->GetClassIDVirtual());
        EXPECT_TRUE(loaded->IsLoadValid());
        EXPECT_EQ(7u, loaded->GetCore().GetReadOnlyState().randomSeed);
        EXPECT_EQ(0.0f, loaded->GetCore().GetReadOnlyState().speed);
        EXPECT_EQ(10.0f, loaded->GetCore().GetEmissionModule().rate.scalar);
        EXPECT_EQ(2.0f, loaded->GetCore().GetInitialModule().startLifetime.scalar);
        EXPECT_FLOAT_EQ(0.999f, loaded->colorBySpeedModule.range.x);
        EXPECT_EQ(0, log.Count(LogType::Error));
        DeleteLoadedObjects(data, path);
    }
}

// Speed ranges stored empty where 0.001 is below the floats' spacing: loaded, each stays strictly
// ordered, so the sizes and spins mapped through it stay finite (the curve from 0.5 at the range's
// start to 2 at its end, at the range's ends).
TEST(ParticleSystemFiles, EmptySpeedRangesOfHugeValuesStayOrderedAndGiveFiniteSizes)
{
    const float kInf = std::numeric_limits<float>::infinity();
    const float kMax = std::numeric_limits<float>::max();
    struct Case
    {
        float stored;
        float speeds[2];
        float curveAt[2]; // the curve's value at each speed: 0.5 below the range, 2 above it
    };
    const Case cases[] = {
        {1e30f, {3.0f, 1e18f}, {0.5f, 0.5f}},
        {40000.0f, {3.0f, 50000.0f}, {0.5f, 2.0f}},
        {-1e30f, {0.0f, 3.0f}, {2.0f, 2.0f}},
        {kMax, {0.0f, 1e18f}, {0.5f, 0.5f}},
        {5.0f, {3.0f, 10.0f}, {0.5f, 2.0f}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.stored);
        ScopedDataFiles data;
        const std::string path = data.Path("ranges");
        {
            ParticleSystem stored(kMemBaseObject, kCreateObjectDefault);
            for (Vector2f* range : {&stored.sizeBySpeedModule.range, &stored.rotationBySpeedModule.range,
                                    &stored.colorBySpeedModule.range})
                *range = Vector2f(c.stored, c.stored);
            stored.sizeBySpeedModule.SetEnabled(true);
            SetLinearCurve(stored.sizeBySpeedModule.curve, 0.5f, 2.0f);
            stored.rotationBySpeedModule.SetEnabled(true);
            SetLinearCurve(stored.rotationBySpeedModule.curve, 0.5f, 2.0f);
            SerializedFileWriter writer{SerializedFileWriterOptions()};
            ASSERT_TRUE(writer.AddObject(1, ClassID_ParticleSystem, stored));
            ASSERT_TRUE(writer.WriteToFile(path));
        }
        LogCapture log(LogCapture::kQuietConsole);
        ParticleSystem* loaded = ReadBack<ParticleSystem>(data, path);
        ASSERT_NE(nullptr, loaded);
        EXPECT_TRUE(loaded->IsLoadValid());
        // The colour and size ones lower the start, the rotation one raises the end (or, at the
        // last float, lowers the start); 0.001 apart where the floats allow it, else one float.
        const bool fine = c.stored == 5.0f;
        const float lowered = fine ? c.stored - 0.001f : std::nextafter(c.stored, -kInf);
        const float raised = fine ? c.stored + 0.001f : std::nextafter(c.stored, kInf);
        EXPECT_EQ(lowered, loaded->sizeBySpeedModule.range.x);
        EXPECT_EQ(c.stored, loaded->sizeBySpeedModule.range.y);
        EXPECT_EQ(lowered, loaded->colorBySpeedModule.range.x);
        EXPECT_EQ(c.stored, loaded->colorBySpeedModule.range.y);
        EXPECT_EQ(c.stored == kMax ? lowered : c.stored, loaded->rotationBySpeedModule.range.x);
        EXPECT_EQ(c.stored == kMax ? kMax : raised, loaded->rotationBySpeedModule.range.y);
        for (const Vector2f* range :
             {&loaded->sizeBySpeedModule.range, &loaded->rotationBySpeedModule.range, &loaded->colorBySpeedModule.range})
            EXPECT_LT(range->x, range->y);

        ParticleSystemParticles ps;
        ps.SetUsesRotationalSpeed();
        ps.Resize(2);
        for (size_t i = 0; i < 2; ++i)
        {
            ps.velocity[i] = Vector3f(c.speeds[i], 0.0f, 0.0f);
            ps.animatedVelocity[i] = Vector3f(0.0f, 0.0f, 0.0f);
            ps.size[i] = 3.0f;
            ps.color[i] = ColorRGBA32(255, 255, 255, 255);
            ps.randomSeed[i] = 5u + (uint32_t)i;
            ps.rotationalSpeed[i] = 0.0f;
        }
        float sizes[2] = {0.0f, 0.0f};
        ColorRGBA32 colors[2];
        ParticleRenderValues values;
        values.sizes = sizes;
        values.colors = colors;
        values.capacity = 2;
        loaded->GetCore().ComputeRenderValues(ps, values, 0, 2);
        loaded->rotationBySpeedModule.Update(loaded->GetCore().GetReadOnlyState(), loaded->GetCore().GetState(), ps, 0, 2);
        for (size_t i = 0; i < 2; ++i)
        {
            SCOPED_TRACE(c.speeds[i]);
            EXPECT_FLOAT_EQ(3.0f * c.curveAt[i], sizes[i]);
            EXPECT_FLOAT_EQ(c.curveAt[i], ps.rotationalSpeed[i]);
        }
        EXPECT_EQ(0, log.Count(LogType::Error)) << log.Text();
        DeleteLoadedObjects(data, path);
    }
}
