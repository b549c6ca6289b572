#include "Runtime/Player/PlayerScriptContentServices.h"

#include "Runtime/Player/AsyncOperation.h"
#include "Runtime/Player/BuiltinResourceManager.h"

namespace
{
AsyncOperation& Op(void* operation)
{
    return *static_cast<AsyncOperation*>(operation);
}
}

bool PlayerScriptContentServices::IsOperationDone(void* operation)
{
    return Op(operation).IsDone();
}

float PlayerScriptContentServices::GetOperationProgress(void* operation)
{
    return Op(operation).GetProgress();
}

int32_t PlayerScriptContentServices::GetOperationPriority(void* operation)
{
    return Op(operation).GetPriority();
}

void PlayerScriptContentServices::SetOperationPriority(void* operation, int32_t priority)
{
    Op(operation).SetPriority(priority);
}

bool PlayerScriptContentServices::GetOperationAllowSceneActivation(void* operation)
{
    return Op(operation).GetAllowSceneActivation();
}

void PlayerScriptContentServices::SetOperationAllowSceneActivation(void* operation, bool allow)
{
    Op(operation).SetAllowSceneActivation(allow);
}

void PlayerScriptContentServices::ReleaseOperation(void* operation)
{
    Op(operation).Release();
}

Object* PlayerScriptContentServices::GetBuiltinResource(int32_t classID, const std::string& name)
{
    return GetBuiltinResourceManager().GetResource(classID, name);
}

void InstallPlayerScriptContentServices()
{
    static PlayerScriptContentServices s_Services;
    SetScriptContentServices(&s_Services);
}
