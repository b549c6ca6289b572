#include "Runtime/Player/BuiltinResourceManager.h"

#include <algorithm>
#include <cstring>

#include "Runtime/Foundation/InitializeAndCleanup.h"
#include "Runtime/Foundation/LogAssert.h"
#include "Runtime/Foundation/MemoryManager.h"
#include "Runtime/Objects/Object.h"

namespace
{
BuiltinResourceManager* s_Manager = nullptr;

void CreateBuiltinResourceManager()
{
    if (s_Manager == nullptr)
        s_Manager = KAVRA_NEW(BuiltinResourceManager, kMemResource)();
}

void DestroyBuiltinResourceManager()
{
    if (s_Manager != nullptr)
        KAVRA_DELETE(s_Manager, kMemResource);
}

RegisterRuntimeInitializeAndCleanup s_RegisterBuiltinResources(CreateBuiltinResourceManager,
                                                               DestroyBuiltinResourceManager);

bool Before(const BuiltinResourceManager::Resource& row, const char* name, int32_t classID)
{
    const int order = strcmp(row.name.c_str(), name);
    return order < 0 || (order == 0 && row.classID < classID);
}
}

BuiltinResourceManager& GetBuiltinResourceManager()
{
    CreateBuiltinResourceManager();
    return *s_Manager;
}

void BuiltinResourceManager::RegisterResource(const char* name, int32_t classID, int32_t localFileID,
                                              int32_t instanceID)
{
    auto at = std::lower_bound(m_Resources.begin(), m_Resources.end(), 0, [&](const Resource& row, int) {
        return Before(row, name, classID);
    });
    if (at != m_Resources.end() && at->name == name && at->classID == classID)
    {
        at->localFileID = localFileID;
        at->instanceID = instanceID;
        return;
    }
    m_Resources.insert(at, Resource{name, classID, localFileID, instanceID});
}

Object* BuiltinResourceManager::GetResource(int32_t classID, const std::string& name)
{
    auto at = std::lower_bound(m_Resources.begin(), m_Resources.end(), 0, [&](const Resource& row, int) {
        return Before(row, name.c_str(), classID);
    });
    if (at == m_Resources.end() || at->name != name || at->classID != classID)
        return nullptr;
    if (at->instanceID != 0)
    {
        Object* object = Object::IDToPointer(at->instanceID);
        if (object != nullptr && Object::IsDerivedFromClassID(object->GetClassID(), classID))
            return object;
    }
    ErrorStringFormat("The resource %s could not be loaded from the resource file!", name.c_str());
    return nullptr;
}
