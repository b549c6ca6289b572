#pragma once
// The translation between instance IDs and file-relative references (file ID, path ID) used by every
// transfer with flag 0x1. The asset file manager provides it; until one is installed, every pair
// reads as instance ID 0 and every instance ID writes as (0, 0).
#include <cstdint>

class InstanceIDResolver
{
public:
    virtual ~InstanceIDResolver() {}
    // (file ID, path ID) of the file being read -> instance ID; 0 for path ID 0 or an unknown file ID.
    virtual int32_t LocalToInstanceID(int32_t fileID, int32_t pathID) = 0;
    // Instance ID -> the pair that refers to it from the file being written; (0, 0) when no file knows it.
    virtual void InstanceIDToLocal(int32_t instanceID, int32_t& fileID, int32_t& pathID) = 0;
};

// Installs the process-wide resolver (null uninstalls); returns the previous one.
InstanceIDResolver* SetInstanceIDResolver(InstanceIDResolver* resolver);
InstanceIDResolver* GetInstanceIDResolver();

void LocalIdentifierToInstanceID(int32_t fileID, int32_t pathID, int32_t& instanceID);
void InstanceIDToLocalIdentifier(int32_t instanceID, int32_t& fileID, int32_t& pathID);
