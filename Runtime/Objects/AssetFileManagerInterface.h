#pragma once
// What the object model asks of the asset-file manager, the owner of all loaded serialized files
// and of the instance-ID remapper. The real manager implements this and installs itself; while none
// is installed, nothing is stored in files: loads give null and no ID is known to any file.
// Its remapper is the one the transfers use, so installing the manager installs that too.
#include <cstdint>

#include "Runtime/Serialization/InstanceIDResolver.h"

class Object;

class AssetFileManagerInterface : public InstanceIDResolver
{
public:
    virtual ~AssetFileManagerInterface() {}

    // The manager's own mutex.
    virtual void Lock() = 0;
    virtual void Unlock() = 0;
    // Reads the object with this (positive) ID from its file on the main thread, registers it and
    // runs its load hooks; an object already being handled is returned as is; null when no file holds it.
    virtual Object* LoadObjectOnMainThread(int32_t instanceID) = 0;
    // The off-main-thread read: the object is produced unregistered; the loader registers it later.
    virtual Object* ReadObject(int32_t instanceID) = 0;
    // For threads other than the reading one: returns once no main-thread read of the ID is in
    // progress (such reads register the object before its data is read). True when it waited.
    virtual bool WaitForMainThreadRead(int32_t instanceID) { return false; }
    // Whether a loaded file holds the ID with a registered, non-abstract class.
    virtual bool IsObjectStored(int32_t instanceID) = 0;
    // Forgets the ID's file mapping and clears the object's persistent flag; mode 1 also removes it
    // from its file's object table, mode 0 leaves the file untouched.
    virtual void MakeObjectUnpersistent(int32_t instanceID, int32_t mode) = 0;
    // Lifts the highest persistent ID to at least 10000 and moves run-time IDs below it; called
    // once the global managers have loaded.
    virtual void RaisePersistentIDFloor() = 0;
    // What file-relative references of the object the calling thread is reading resolve against: an
    // object that keeps part of its stored bytes to read them later takes it along.
    struct ReadingContext
    {
        int32_t stream = -1; // the file being read
        // The instance IDs reserved for the objects of a file loaded whole (stream -1: none).
        int32_t reservedStream = -1;
        int32_t reservedStart = 0;
        int32_t reservedEnd = 0;
        int32_t reservedHighestFileID = 0;
    };
    virtual ReadingContext GetReadingContext() { return ReadingContext(); }
    // Until the matching EndReadingContext, file-relative references resolve as they did during the
    // object's own read. Holds the manager's mutex meanwhile; pairs nest.
    virtual void BeginReadingContext(const ReadingContext& context) {}
    virtual void EndReadingContext() {}
    // The remapper (LocalToInstanceID, InstanceIDToLocal) comes from InstanceIDResolver: an unknown
    // (file ID, path ID) pair gets the next persistent ID.
};

// Installs the manager and its remapper (null uninstalls both); returns the previous manager.
AssetFileManagerInterface* SetInstalledAssetFileManager(AssetFileManagerInterface* manager);
// The installed manager or null.
AssetFileManagerInterface* GetInstalledAssetFileManager();
