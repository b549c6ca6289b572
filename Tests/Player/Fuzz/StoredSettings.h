#pragma once
// Quality settings as older players stored them, written with the data writer: for the settings
// tests and for the settings fuzz target's seeds (MakeSettingsSeeds).
#include <cstdint>
#include <string>
#include <vector>

#include "Runtime/Player/QualitySettings.h"
#include "Runtime/Serialization/DirectWriter.h"
#include "Runtime/Serialization/TypeTreeBuilder.h"

namespace StoredSettings
{
// The data writer's two entry points for a record whose Fields are stored as an object of the
// settings class kClassName.
template<class Record>
struct StoredRecord
{
    void TransferEntry(DirectWriter& transfer) { static_cast<Record&>(*this).Fields(transfer); }
    void TransferEntry(TypeTreeBuilder& transfer)
    {
        Record& record = static_cast<Record&>(*this);
        transfer.BeginTransfer("Base", Record::kClassName, &record, 0);
        record.Fields(transfer);
        transfer.EndTransfer();
    }
};

// A quality level as stored before vertical sync had a count.
struct QualitySettingV1
{
    std::string name;
    int32_t pixelLightCount = 0;
    int32_t shadowProjection = 1;
    bool syncToVBL = false;
    int32_t antiAliasing = 0;

    static const char* GetTypeString() { return "QualitySetting"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.SetVersion(1);
        transfer.Transfer(name, "name");
        transfer.Transfer(pixelLightCount, "pixelLightCount");
        transfer.Transfer(shadowProjection, "shadowProjection");
        transfer.Transfer(antiAliasing, "antiAliasing");
        transfer.Transfer(syncToVBL, "syncToVBL");
        transfer.Align();
    }
};

// QualitySettings of version 3 or older: the six levels as named fields.
struct StoredQualityV3 : StoredRecord<StoredQualityV3>
{
    static constexpr const char* kClassName = "QualitySettings";

    int version = 3;
    QualitySettingV1 levels[6];
    int32_t standalone = 4;

    template<class TransferFunction>
    void Fields(TransferFunction& transfer)
    {
        transfer.SetVersion(version);
        static const char* const kNames[6] = {"Fastest", "Fast", "Simple", "Good", "Beautiful", "Fantastic"};
        for (int i = 0; i < 6; ++i)
            transfer.Transfer(levels[i], kNames[i]);
        transfer.Transfer(standalone, "m_DefaultStandaloneQuality");
    }
};

// QualitySettings of version 4: a list and one default level per platform.
struct StoredQualityV4 : StoredRecord<StoredQualityV4>
{
    static constexpr const char* kClassName = "QualitySettings";

    std::vector<QualitySetting> levels;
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
};
} // namespace StoredSettings
