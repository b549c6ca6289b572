#include "Runtime/Objects/EngineInitialization.h"

#include "Runtime/Foundation/GlobalCallbacks.h"
#include "Runtime/Foundation/Thread.h"
#include "Runtime/Objects/CoreClassRoster.h"
#include "Runtime/Objects/ManagerContext.h"
#include "Runtime/Objects/MessageHandler.h"
#include "Runtime/Objects/Object.h"

void InitializeObjectModel()
{
    // Thread-safe instance-ID lookups compare against the main thread.
    InitializeMainThreadID();
    RegisterCoreClassCallbacks();
    Object::InitializeAllClasses();
    // The initialise callbacks register their message handlers: the registry comes first.
    CreateMessageHandler();
    GetManagerContext().InitializeClassIDs();
    Object::CallInitializeClass();
}

void PostInitializeObjectModel()
{
    Object::CallPostInitializeClass();
}

void BuildObjectModelMessageTable()
{
    FinishMessageRegistration();
}

void FinishObjectModelInitialization()
{
    PostInitializeObjectModel();
    BuildObjectModelMessageTable();
    GetGlobalCallbacks().afterEngineInit.Invoke();
}
