/*
 * Publishes the asset-file manager through an atomic pointer and registers the same object as
 * instance-ID resolver, the resolver first.
 */
#include "Runtime/Objects/AssetFileManagerInterface.h"

#include <atomic>

namespace
{
std::atomic<AssetFileManagerInterface*> s_Manager{nullptr};
}

AssetFileManagerInterface* SetInstalledAssetFileManager(AssetFileManagerInterface* manager)
{
    SetInstanceIDResolver(manager);
    return s_Manager.exchange(manager);
}

AssetFileManagerInterface* GetInstalledAssetFileManager()
{
    return s_Manager.load(std::memory_order_acquire);
}
