#pragma once
// The stored fields and validation of the texture-sheet animation module.
#include <cmath>
#include <cstddef>
#include <cstdint>

#include "Runtime/Particles/Modules/ModuleRecordClamps.h"
#include "Runtime/Particles/Modules/ParticleSystemModule.h"

struct ParticleSystemParticles;

class UVModule : public ParticleSystemModule
{
public:
    UVModule() : ParticleSystemModule(false) {}
    static const char* GetTypeString() { return "UVModule"; }
    static constexpr uint32_t kFrameRandomOffset = 0x13740583u;
    static constexpr uint32_t kRowRandomOffset = 0xAF502044u;

    // outValues[first, end): how far through the sheet (or its row) each particle is, in [0, 1).
    void ComputeFrames(const ParticleSystemParticles& ps, float* outValues, size_t first, size_t end);

    // animationType into 0..1, tiles at least 1, cycles truncated (below 2: 1), rowIndex inside
    // the corrected rows, frameOverTime's scalar into 0..1 (forms rebuilt).
    void Validate()
    {
        animationType = animationType < 0 ? 0 : (animationType > 1 ? 1 : animationType);
        tilesX = tilesX < 1 ? 1 : tilesX;
        tilesY = tilesY < 1 ? 1 : tilesY;
        // NaN and values past the integer range would not truncate: they become 1 and 2^31 - 1.
        const float whole = std::trunc(cycles);
        cycles = !(whole >= 2.0f) ? 1.0f : whole;
        rowIndex = rowIndex < 0 ? 0 : (rowIndex > tilesY - 1 ? tilesY - 1 : rowIndex);
        ClampModuleCurveScalar(frameOverTime, 0.0f, 1.0f);
    }

    void GetTiles(int32_t& outX, int32_t& outY) const
    {
        outX = tilesX;
        outY = tilesY;
    }

    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        TransferEnabled(transfer);
        transfer.Transfer(frameOverTime, "frameOverTime");
        transfer.Transfer(tilesX, "tilesX");
        transfer.Transfer(tilesY, "tilesY");
        transfer.Transfer(animationType, "animationType");
        transfer.Transfer(rowIndex, "rowIndex");
        transfer.Transfer(cycles, "cycles");
        transfer.Transfer(randomRow, "randomRow");
        transfer.Align();
    }

    MinMaxCurve frameOverTime;
    int32_t tilesX = 1;
    int32_t tilesY = 1;
    int32_t animationType = 0;
    int32_t rowIndex = 0;
    float cycles = 1.0f;
    bool randomRow = true;
};
