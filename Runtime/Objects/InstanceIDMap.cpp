#include "Runtime/Objects/InstanceIDMap.h"

namespace
{
// The item count that makes the table start with at least the wanted number of buckets.
size_t ExpectedItemsForBuckets(size_t bucketCount)
{
    size_t buckets = 32;
    while (buckets < bucketCount && buckets < (size_t(1) << 40))
        buckets *= 2;
    return buckets / 2 - 1;
}
}

InstanceIDMap::InstanceIDMap(size_t bucketCount) : InstanceIDMapBase(ExpectedItemsForBuckets(bucketCount))
{
    set_empty_key(kInstanceIDMapEmptyKey);
    set_deleted_key(kInstanceIDMapDeletedKey);
}
