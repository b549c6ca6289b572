/*
 * Keeps one process-wide resolver in an atomic pointer and passes both directions of the reference
 * translation to it, answering with zeros itself for null references or when none is installed.
 */
#include "Runtime/Serialization/InstanceIDResolver.h"

#include <atomic>

namespace
{
std::atomic<InstanceIDResolver*> s_Resolver{nullptr};
}

InstanceIDResolver* SetInstanceIDResolver(InstanceIDResolver* resolver)
{
    return s_Resolver.exchange(resolver);
}

InstanceIDResolver* GetInstanceIDResolver()
{
    return s_Resolver.load(std::memory_order_acquire);
}

void LocalIdentifierToInstanceID(int32_t fileID, int32_t pathID, int32_t& instanceID)
{
    // Loaded once, so the null test and the call see the same pointer.
    InstanceIDResolver* resolver = GetInstanceIDResolver();
    if (pathID == 0 || resolver == nullptr)
    {
        instanceID = 0;
        return;
    }
    instanceID = resolver->LocalToInstanceID(fileID, pathID);
}

void InstanceIDToLocalIdentifier(int32_t instanceID, int32_t& fileID, int32_t& pathID)
{
    // Set first, so the early return leaves (0, 0).
    fileID = 0;
    pathID = 0;
    InstanceIDResolver* resolver = GetInstanceIDResolver();
    if (instanceID == 0 || resolver == nullptr)
        return;
    resolver->InstanceIDToLocal(instanceID, fileID, pathID);
}
