/*
 * Reads and writes the installed colour space query through one atomic pointer, and converts
 * single channels along the sRGB curve in both directions.
 */
#include "Runtime/Math/ColorSpace.h"

#include <atomic>
#include <cmath>

static std::atomic<ValidatedColorSpaceQuery> s_ValidatedColorSpaceQuery{nullptr};

void SetValidatedColorSpaceQuery(ValidatedColorSpaceQuery query)
{
    s_ValidatedColorSpaceQuery.store(query, std::memory_order_release);
}

int32_t GetActiveColorSpace()
{
    const ValidatedColorSpaceQuery query = s_ValidatedColorSpaceQuery.load(std::memory_order_acquire);
    // The pointer is loaded once, so a concurrent removal cannot turn it null between this test
    // and the call.
    if (query == nullptr)
        return kUninitializedColorSpace;
    return query();
}

float GammaToLinearSpace(float value)
{
    if (value <= 0.04045f)
        return value / 12.92f;
    if (value < 1.0f)
        return powf((value + 0.055f) / 1.055f, 2.4f);
    return powf(value, 2.4f);
}

float LinearToGammaSpace(float value)
{
    // Negative input is cut to 0 here, whereas GammaToLinearSpace scales it linearly.
    if (value <= 0.0f)
        return 0.0f;
    if (value <= 0.0031308f)
        return 12.92f * value;
    if (value <= 1.0f)
        return 1.055f * powf(value, 0.41666f) - 0.055f;
    return powf(value, 0.41666f);
}
