/*
 * Starts the engine's object model and brings up one network manager as a server on the first
 * call; later calls return that same manager.
 */
#include "NetworkBenchEngine.h"

#include "Runtime/Foundation/InitializeAndCleanup.h"
#include "Runtime/Network/NetworkManager.h"
#include "Runtime/Network/NetworkModule.h"
#include "Runtime/Objects/EngineInitialization.h"
#include "Runtime/Objects/ManagerContext.h"

NetworkManager& BenchServerManager()
{
    static NetworkManager* manager = nullptr;
    if (manager != nullptr)
        return *manager;
    ExecuteInitializations();
    RegisterModule_Network();
    InitializeObjectModel();
    FinishObjectModelInitialization();
    manager = static_cast<NetworkManager*>(
        Object::Produce(ClassID_NetworkManager, 0, kMemBaseObject, kCreateObjectDefault));
    manager->Reset();
    // The manager takes its context slot before PostLoad and InitializeServer, so a lookup through
    // the context finds it during both.
    SetManagerPtrInContext(ManagerContext::kNetworkManager, manager);
    manager->PostLoad(kPostLoadDefault);
    manager->SetDebugLevel(-1);
    manager->InitializeServer(4, 0, false);
    return *manager;
}
