#include "Runtime/Math/ColorSpace.h"

#include <atomic>

static std::atomic<ValidatedColorSpaceQuery> s_ValidatedColorSpaceQuery{nullptr};

void SetValidatedColorSpaceQuery(ValidatedColorSpaceQuery query)
{
    s_ValidatedColorSpaceQuery.store(query, std::memory_order_release);
}

int32_t GetActiveColorSpace()
{
    const ValidatedColorSpaceQuery query = s_ValidatedColorSpaceQuery.load(std::memory_order_acquire);
    if (query == nullptr)
        return kUninitializedColorSpace;
    return query();
}
