/*
 * Connects the network classes and script bindings to the engine through callbacks. The module's
 * entry function hands over one function for classes and one for bindings; the class function in
 * turn passes on each class's own register function and sets the hook that reports RPC method
 * names.
 */
#include "Runtime/Network/NetworkModule.h"

#include "Runtime/Network/MasterServerInterface.h"
#include "Runtime/Network/NetworkBindings.h"
#include "Runtime/Network/NetworkManager.h"
#include "Runtime/Network/NetworkView.h"
#include "Runtime/Network/NetworkViewRPC.h"
#include "Runtime/Network/NetworkViewScript.h"
#include "Runtime/Mono/MonoScriptCache.h"
#include "Runtime/Objects/ModuleClassRegistration.h"
#include "Runtime/Objects/Object.h"

namespace
{
void RegisterNetworkClasses()
{
    Object::RegisterClassCallbacks(ClassID_NetworkManager, &NetworkManager::RegisterClass, nullptr, nullptr, nullptr);
    Object::RegisterClassCallbacks(ClassID_MasterServerInterface, &MasterServerInterface::RegisterClass, nullptr, nullptr,
                                   nullptr);
    Object::RegisterClassCallbacks(ClassID_NetworkView, &NetworkView::RegisterClass, nullptr, nullptr, nullptr);
    // Script methods with the RPC attribute become calls the peer accepts.
    SetRPCMethodRegistrationCallback(&RegisterRPCName);
}
} // namespace

// Neither function is called in this body; both are passed on by address.
void RegisterModule_Network()
{
    AddModuleClassRegistration(&RegisterNetworkClasses);
    AddModuleICallRegistration(&RegisterNetworkBindings);
}
