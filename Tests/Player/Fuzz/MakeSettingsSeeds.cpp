// Writes the settings fuzz target's seed corpus into the folder given: "mainData" files with the
// build, player and quality settings and the time manager, with and without type trees, in both
// byte orders, and with quality settings of older stored versions.
#include <cstdio>
#include <string>
#include <vector>

#include "Runtime/Foundation/InitializeAndCleanup.h"
#include "Runtime/Foundation/MemoryManager.h"
#include "Runtime/Foundation/Thread.h"
#include "Runtime/Objects/EngineInitialization.h"
#include "Runtime/Objects/ObjectSerializeDefines.h"
#include "Runtime/Objects/TimeManager.h"
#include "Runtime/Player/BuildSettings.h"
#include "Runtime/Player/PlayerSettings.h"
#include "Runtime/Player/QualitySettings.h"
#include "Runtime/Player/SettingsModule.h"
#include "Tools/SerializedFileWriter/SerializedFileWriter.h"

namespace
{
template<class T>
T* NewManager()
{
    return static_cast<T*>(Object::AllocateAndAssignInstanceID(T::Factory(kMemBaseObject, kCreateObjectDefault)));
}

// QualitySettings of version 4: a list and one default level per platform.
struct StoredQualityV4
{
    std::vector<QualitySetting> levels = QualitySettings::CreateDefaultQualityLevels();
    int32_t standalone = 4;
    int32_t editor = 1;

    template<class TransferFunction>
    void Fields(TransferFunction& transfer)
    {
        transfer.SetVersion(4);
        transfer.Transfer(levels, "m_QualitySettings");
        transfer.Transfer(standalone, "m_DefaultStandaloneQuality");
        transfer.Transfer(editor, "m_EditorQuality");
    }
    void TransferEntry(DirectWriter& transfer) { Fields(transfer); }
    void TransferEntry(TypeTreeBuilder& transfer)
    {
        transfer.BeginTransfer("Base", "QualitySettings", this, 0);
        Fields(transfer);
        transfer.EndTransfer();
    }
};

// QualitySettings of version 3: the six levels as named fields.
struct StoredQualityV3
{
    std::vector<QualitySetting> levels = QualitySettings::CreateDefaultQualityLevels();
    int32_t standalone = 2;

    template<class TransferFunction>
    void Fields(TransferFunction& transfer)
    {
        transfer.SetVersion(3);
        static const char* const kNames[6] = {"Fastest", "Fast", "Simple", "Good", "Beautiful", "Fantastic"};
        for (int i = 0; i < 6; ++i)
            transfer.Transfer(levels[(size_t)i], kNames[i]);
        transfer.Transfer(standalone, "m_DefaultStandaloneQuality");
    }
    void TransferEntry(DirectWriter& transfer) { Fields(transfer); }
    void TransferEntry(TypeTreeBuilder& transfer)
    {
        transfer.BeginTransfer("Base", "QualitySettings", this, 0);
        Fields(transfer);
        transfer.EndTransfer();
    }
};

enum class Quality
{
    kCurrent,
    kVersion4,
    kVersion3,
};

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
    build->levels = {"Assets/Scenes/Title.scene", "Assets/Scenes/Level One.scene", "Assets/Scenes/level one.scene",
                     "Assets/End"};
    build->m_Version = "4.3.4f1";
    build->runtimeClassHashes = {{1, 0x11111111u}, {4, 0x44444444u}, {114, 0x72727272u}, {141, 0xDEADBEEFu}};
    ok &= writer.AddObject(2, ClassID_BuildSettings, *build);
    DeleteObjectInternal(build);

    switch (qualityVersion)
    {
    case Quality::kCurrent:
    {
        QualitySettings* quality = NewManager<QualitySettings>();
        quality->Reset();
        quality->GetQualityLevelsMutable()[1].name = "Custom";
        quality->SetStrippedMaximumLODLevel(1);
        ok &= writer.AddObject(3, ClassID_QualitySettings, *quality);
        DeleteObjectInternal(quality);
        break;
    }
    case Quality::kVersion4:
    {
        StoredQualityV4 stored;
        ok &= writer.AddObject(3, ClassID_QualitySettings, stored);
        break;
    }
    case Quality::kVersion3:
    {
        StoredQualityV3 stored;
        ok &= writer.AddObject(3, ClassID_QualitySettings, stored);
        break;
    }
    }

    TimeManager* time = NewManager<TimeManager>();
    time->SetFixedDeltaTime(0.01f);
    time->SetMaximumDeltaTime(0.1f);
    time->SetTimeScale(2.0f);
    ok &= writer.AddObject(4, ClassID_TimeManager, *time);
    DeleteObjectInternal(time);

    ok &= writer.WriteToFile(folder + "/" + name);
    if (!ok)
        fprintf(stderr, "MakeSettingsSeeds: could not write %s\n", name);
    return ok;
}
} // namespace

int main(int argc, char** argv)
{
    if (argc != 2)
    {
        fprintf(stderr, "usage: MakeSettingsSeeds <folder>\n");
        return 2;
    }
    InitializeMainThreadID();
    InitializeMemory();
    ExecuteInitializations();
    RegisterModule_Settings();
    InitializeObjectModel();
    const std::string folder = argv[1];

    SerializedFileWriterOptions typeTrees;
    SerializedFileWriterOptions noTypeTrees;
    noTypeTrees.typeTrees = false;
    SerializedFileWriterOptions bigEndian;
    bigEndian.bigEndian = true;
    bool ok = true;
    ok &= WriteSeed(folder, "mainData-typetrees", typeTrees, Quality::kCurrent);
    ok &= WriteSeed(folder, "mainData-no-typetrees", noTypeTrees, Quality::kCurrent);
    ok &= WriteSeed(folder, "mainData-big-endian", bigEndian, Quality::kCurrent);
    ok &= WriteSeed(folder, "mainData-quality-v4", typeTrees, Quality::kVersion4);
    ok &= WriteSeed(folder, "mainData-quality-v3", typeTrees, Quality::kVersion3);
    return ok ? 0 : 1;
}
