#include "Runtime/Shaders/FastPropertyName.h"

#include <functional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "Runtime/Foundation/InitializeAndCleanup.h"
#include "Runtime/Foundation/LabelledStlAllocator.h"
#include "Runtime/Foundation/MemoryManager.h"
#include "Runtime/Foundation/Mutex.h"

namespace
{
typedef std::basic_string<char, std::char_traits<char>, LabelledStlAllocator<char, kMemShader>> NameString;
struct NameHash
{
    size_t operator()(const NameString& s) const noexcept { return std::hash<std::string_view>()(std::string_view(s.data(), s.size())); }
};

struct PropertyNameMap
{
    std::unordered_map<NameString, int32_t, NameHash, std::equal_to<NameString>,
                       LabelledStlAllocator<std::pair<const NameString, int32_t>, kMemShader>>
        byName;
    // Stable texts by ID: the map's keys never move, so these point into it.
    std::vector<const NameString*, LabelledStlAllocator<const NameString*, kMemShader>> byIndex;
};

// Shaders are parsed on loading threads, so the map takes a lock.
Mutex s_Lock;
PropertyNameMap* s_Map = nullptr;

PropertyNameMap& GetMap()
{
    if (s_Map == nullptr)
        s_Map = KAVRA_NEW(PropertyNameMap, kMemShader)();
    return *s_Map;
}

RegisterRuntimeInitializeAndCleanup s_RegisterPropertyNames(nullptr, CleanupFastPropertyNameMap);
}

void FastPropertyName::Init(const char* name)
{
    if (name == nullptr)
    {
        index = -1;
        return;
    }
    MutexAutoLock lock(s_Lock);
    PropertyNameMap& map = GetMap();
    auto result = map.byName.emplace(NameString(name), (int32_t)map.byIndex.size());
    if (result.second)
        map.byIndex.push_back(&result.first->first);
    index = result.first->second;
}

const char* FastPropertyName::GetName() const
{
    MutexAutoLock lock(s_Lock);
    if (s_Map == nullptr || index < 0 || (size_t)index >= s_Map->byIndex.size())
        return "";
    return s_Map->byIndex[(size_t)index]->c_str();
}

void ForEachFastPropertyName(PropertyNameVisitor* visitor, void* userData)
{
    MutexAutoLock lock(s_Lock);
    if (s_Map == nullptr)
        return;
    for (size_t i = 0; i < s_Map->byIndex.size(); ++i)
        visitor(s_Map->byIndex[i]->c_str(), (int32_t)i, userData);
}

int32_t GetFastPropertyNameCount()
{
    MutexAutoLock lock(s_Lock);
    return s_Map != nullptr ? (int32_t)s_Map->byIndex.size() : 0;
}

void CleanupFastPropertyNameMap()
{
    MutexAutoLock lock(s_Lock);
    if (s_Map != nullptr)
        KAVRA_DELETE(s_Map, kMemShader);
}
