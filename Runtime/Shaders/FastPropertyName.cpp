#include "Runtime/Shaders/FastPropertyName.h"

#include <functional>
#include <map>
#include <string>

#include "Runtime/Foundation/DynamicArray.h"
#include "Runtime/Foundation/LabelledStlAllocator.h"
#include "Runtime/Foundation/MemoryManager.h"
#include "Runtime/Foundation/Mutex.h"

namespace
{
typedef std::basic_string<char, std::char_traits<char>, LabelledStlAllocator<char, kMemShader>> NameString;
typedef std::map<NameString, int32_t, std::less<NameString>,
                 LabelledStlAllocator<std::pair<const NameString, int32_t>, kMemShader>>
    NameToIDMap;

// Shaders are parsed on loading threads too, so the registry is locked.
struct PropertyNameRegistry
{
    Mutex mutex;
    NameToIDMap nameToID;
    dynamic_array<const char*> idToName{kMemShader}; // points into the map's keys, which never move
};

PropertyNameRegistry& GetRegistry()
{
    // Never destroyed: names may be asked for during static teardown.
    static PropertyNameRegistry* registry = KAVRA_NEW(PropertyNameRegistry, kMemShader)();
    return *registry;
}
}

void FastPropertyName::Init(const char* name)
{
    if (name == nullptr)
        name = "";
    PropertyNameRegistry& registry = GetRegistry();
    MutexAutoLock lock(registry.mutex);
    NameToIDMap::iterator i = registry.nameToID.find(NameString(name));
    if (i != registry.nameToID.end())
    {
        index = i->second;
        return;
    }
    const int32_t id = (int32_t)registry.idToName.size();
    i = registry.nameToID.emplace(NameString(name), id).first;
    registry.idToName.push_back(i->first.c_str());
    index = id;
}

const char* FastPropertyName::GetName() const
{
    PropertyNameRegistry& registry = GetRegistry();
    MutexAutoLock lock(registry.mutex);
    if (index < 0 || (size_t)index >= registry.idToName.size())
        return "";
    return registry.idToName[index];
}

void FastPropertyName::VisitRegisteredNames(Visitor* visit, void* userData)
{
    PropertyNameRegistry& registry = GetRegistry();
    int32_t count;
    {
        MutexAutoLock lock(registry.mutex);
        count = (int32_t)registry.idToName.size();
    }
    // Unlocked while visiting so the visitor may use the registry; the first count entries never change.
    for (int32_t id = 0; id < count; ++id)
    {
        const char* name;
        {
            MutexAutoLock lock(registry.mutex);
            name = registry.idToName[id];
        }
        visit(name, id, userData);
    }
}

int32_t FastPropertyName::GetRegisteredNameCount()
{
    PropertyNameRegistry& registry = GetRegistry();
    MutexAutoLock lock(registry.mutex);
    return (int32_t)registry.idToName.size();
}
