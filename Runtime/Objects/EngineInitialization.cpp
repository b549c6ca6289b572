#include "Runtime/Objects/EngineInitialization.h"

#include "Runtime/Foundation/GlobalCallbacks.h"
#include "Runtime/Foundation/Thread.h"
#include "Runtime/Objects/CoreClassRoster.h"
#include "Runtime/Objects/ManagerContext.h"
#include "Runtime/Objects/MessageHandler.h"
#include "Runtime/Objects/Object.h"

void InitializeEngineNoGraphics()
{
    // Thread-safe instance-ID lookups compare against the main thread.
    InitializeMainThreadID();
    RegisterCoreClassCallbacks();
    Object::InitializeAllClasses();
    CreateMessageHandler();
    GetManagerContext().InitializeClassIDs();
    Object::CallInitializeClass();
}

void InitializeEngineGraphics()
{
    Object::CallPostInitializeClass();
    FinishMessageRegistration();
    GetGlobalCallbacks().afterEngineInit.Invoke();
}
