// A ParticleSystem registered through the particles module, written by the data writer and loaded
// back through the engine's asset file manager in both byte orders.
#include <gtest/gtest.h>

#include "Objects/GameObjectTestSupport.h"
#include "Runtime/Particles/ParticleSystem.h"
#include "Runtime/Particles/ParticlesModule.h"
#include "Runtime/Serialization/AssetFileManager.h"
#include "Support/LogCapture.h"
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
