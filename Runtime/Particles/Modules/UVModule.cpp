/*
 * Gives each particle its progress through the sprite sheet: over the whole sheet, or, when
 * animationType is 1, inside one row that is either fixed or drawn from the particle's seed.
 */
#include "Runtime/Particles/Modules/UVModule.h"

#include "Runtime/Particles/Modules/ParticleModuleHelpers.h"
#include "Runtime/Particles/ParticleSystemParticles.h"

void UVModule::ComputeFrames(const ParticleSystemParticles& ps, float* outValues, size_t first, size_t end)
{
    // Values set by a script after loading are held to what the validation allows.
    const int32_t rows = tilesY < 1 ? 1 : tilesY;
    const int32_t columns = tilesX < 1 ? 1 : tilesX;
    const float rowSize = (float)columns * (1.0f / ((float)columns * (float)rows));
    const float fixedRow = std::floor((float)rows * ((float)rowIndex * rowSize));
    for (size_t i = first; i < end; ++i)
    {
        const float t = ParticleNormalizedAge(ps.startLifetime[i], ps.lifetime[i]);
        const float v = frameOverTime.Evaluate(t, RandomValue01(ps.randomSeed[i] + kFrameRandomOffset)) * cycles;
        // Keeps the fractional part, so cycles repeat: 0.5 of the curve with 3 cycles is 1.5,
        // which gives 0.5.
        const float frac = v - std::floor(v);
        if (animationType != 1)
        {
            outValues[i] = frac;
            continue;
        }
        const float row = randomRow ? std::floor(RandomValue01(ps.randomSeed[i] + kRowRandomOffset) * (float)rows) : fixedRow;
        // Blends from the row's start to its end: row 2 of 4 at frac 0.5 gives 0.625.
        outValues[i] = (row * rowSize + rowSize) * frac + row * rowSize * (1.0f - frac);
    }
}
