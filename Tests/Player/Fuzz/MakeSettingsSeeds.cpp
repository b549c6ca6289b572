// Writes the settings fuzz target's seed corpus into the folder given: "mainData" files with the
// build, player and quality settings and the time manager, with and without type trees, in both
// byte orders, and with quality settings of older stored versions.
#include <cstdio>
#include <string>
#include <vector>

#include "Runtime/Objects/ObjectSerializeDefines.h"
#include "Runtime/Objects/TimeManager.h"
#include "Runtime/Player/BuildSettings.h"
#include "Runtime/Player/PlayerSettings.h"
#include "Runtime/Player/QualitySettings.h"
#include "Player/Fuzz/SeedProgram.h"
#include "Player/Fuzz/StoredSettings.h"

namespace
{
// The object gets an instance ID as it is made, and the caller owns it. WriteSeed fills it in,
// hands it to the writer and then deletes it with DeleteObjectInternal, so no manager outlives its
// seed.
template<class T>
T* NewManager()
{
    return static_cast<T*>(Object::AllocateAndAssignInstanceID(T::Factory(kMemBaseObject, kCreateObjectDefault)));
}

// Chooses what is stored as object 3: the live QualitySettings object, or one of the plain
// StoredSettings structs written under the same class ID.
enum class Quality
{
    kCurrent,
    kVersion4,
    kVersion3,
};

// Adds four objects under the fixed IDs 1 to 4. A failed step only clears ok, so the later steps
// still run and each manager is deleted.
bool WriteSeed(const std::string& folder, const char* name, const SerializedFileWriterOptions& options,
               Quality qualityVersion)
{
    SerializedFileWriter writer(options);
    bool ok = true;

    PlayerSettings* player = NewManager<PlayerSettings>();
    player->companyName = "Seed Company";
    player->productName = "Seed Game";
    player->defaultScreenWidth = 800;
    player->defaultScreenHeight = 600;
    player->m_SupportedAspectRatios.ratio5x4 = false;
    ok &= writer.AddObject(1, ClassID_PlayerSettings, *player);
    DeleteObjectInternal(player);

    BuildSettings* build = NewManager<BuildSettings>();
    // The second and third names differ only in case and the last has no extension, so look-ups by
    // name meet both.
    build->levels = {"Assets/Scenes/Title.scene", "Assets/Scenes/Level One.scene", "Assets/Scenes/level one.scene",
                     "Assets/End"};
    build->m_Version = "4.3.4f1";
    // Pairs of class ID and hash. ExerciseBuildSettings asks for 1, 4, 114 and 141, which hit
    // these entries, and for -1, 0 and the largest int32_t, which miss.
    build->runtimeClassHashes = {{1, 0x11111111u}, {4, 0x44444444u}, {114, 0x72727272u}, {141, 0xDEADBEEFu}};
    ok &= writer.AddObject(2, ClassID_BuildSettings, *build);
    DeleteObjectInternal(build);

    switch (qualityVersion)
    {
    case Quality::kCurrent:
    {
        QualitySettings* quality = NewManager<QualitySettings>();
        quality->Reset();
        // Index 1 is taken without a check, so this relies on at least two levels being present
        // after Reset.
        quality->GetQualityLevelsMutable()[1].name = "Custom";
        quality->SetStrippedMaximumLODLevel(1);
        ok &= writer.AddObject(3, ClassID_QualitySettings, *quality);
        DeleteObjectInternal(quality);
        break;
    }
    case Quality::kVersion4:
    {
        // A local struct, not an engine object, so unlike the current version there is nothing to
        // delete.
        StoredSettings::StoredQualityV4 stored;
        stored.levels = QualitySettings::CreateDefaultQualityLevels();
        ok &= writer.AddObject(3, ClassID_QualitySettings, stored);
        break;
    }
    case Quality::kVersion3:
    {
        StoredSettings::StoredQualityV3 stored;
        const std::vector<QualitySetting> defaults = QualitySettings::CreateDefaultQualityLevels();
        // Just the names are carried over. The fixed bound needs at least six default levels and
        // six slots in the stored struct.
        for (size_t i = 0; i < 6; ++i)
            stored.levels[i].name = defaults[i].name;
        stored.standalone = 2;
        ok &= writer.AddObject(3, ClassID_QualitySettings, stored);
        break;
    }
    }

    TimeManager* time = NewManager<TimeManager>();
    // The 0.01 s step is shorter than the 1/60 s (about 0.0167 s) frames of the fuzz body's fake
    // clock, and the 0.1 s maximum is longer.
    time->SetFixedDeltaTime(0.01f);
    time->SetMaximumDeltaTime(0.1f);
    time->SetTimeScale(2.0f);
    ok &= writer.AddObject(4, ClassID_TimeManager, *time);
    DeleteObjectInternal(time);

    // Runs even when an AddObject failed, so a false result does not mean that no file was
    // written.
    ok &= writer.WriteToFile(folder + "/" + name);
    if (!ok)
        fprintf(stderr, "MakeSettingsSeeds: could not write %s\n", name);
    return ok;
}
} // namespace

int main(int argc, char** argv)
{
    std::string folder;
    if (!StartSeedProgram(argc, argv, folder))
        return 2;
    const SeedLayouts layouts;
    bool ok = true;
    // The &= does not short-circuit: one failed seed leaves the others to be written, and shows
    // only in the exit code.
    ok &= WriteSeed(folder, "mainData-typetrees", layouts.typeTrees, Quality::kCurrent);
    ok &= WriteSeed(folder, "mainData-no-typetrees", layouts.noTypeTrees, Quality::kCurrent);
    ok &= WriteSeed(folder, "mainData-big-endian", layouts.bigEndian, Quality::kCurrent);
    ok &= WriteSeed(folder, "mainData-quality-v4", layouts.typeTrees, Quality::kVersion4);
    ok &= WriteSeed(folder, "mainData-quality-v3", layouts.typeTrees, Quality::kVersion3);
    return ok ? 0 : 1;
}
