/*
 * Gives each keyword name an index in order of registration, under one mutex. The first lookup
 * creates the map and enters the built-ins, which therefore take 0 to 18; other names follow from
 * 19. CleanupShaderKeywords drops the map, after which names beyond the built-ins may get
 * different indices.
 */
#include "Runtime/Shaders/ShaderLang/ShaderKeywords.h"

#include <map>
#include <string>
#include <string_view>

#include "Runtime/Foundation/LabelledStlAllocator.h"
#include "Runtime/Foundation/MemoryManager.h"
#include "Runtime/Foundation/Mutex.h"

constinit ShaderKeywordSet GlobalShaderKeywords;

namespace
{
// The order must match BuiltinShaderKeyword, because the position becomes the index: "SPOT" is 0
// and "HDR_LIGHT_PREPASS_ON" is 18.
const char* const kBuiltinKeywords[kBuiltinShaderKeywordCount] = {
    "SPOT", "DIRECTIONAL", "DIRECTIONAL_COOKIE", "POINT", "POINT_COOKIE", "SHADOWS_OFF", "SHADOWS_DEPTH",
    "SHADOWS_SCREEN", "SHADOWS_CUBE", "SHADOWS_SOFT", "SHADOWS_SPLIT_SPHERES", "SHADOWS_NATIVE", "LIGHTMAP_OFF",
    "LIGHTMAP_ON", "DIRLIGHTMAP_OFF", "DIRLIGHTMAP_ON", "VERTEXLIGHT_ON", "SOFTPARTICLES_ON", "HDR_LIGHT_PREPASS_ON"};

typedef std::basic_string<char, std::char_traits<char>, LabelledStlAllocator<char, kMemShader>> KeywordString;
// std::less<> lets find take a string_view, so looking up a known name builds no KeywordString.
typedef std::map<KeywordString, int32_t, std::less<>,
                 LabelledStlAllocator<std::pair<const KeywordString, int32_t>, kMemShader>>
    KeywordMap;

struct KeywordRegistry
{
    Mutex mutex; // shaders are converted on loading threads too
    KeywordMap* keywords = nullptr;
};

KeywordRegistry& GetRegistry()
{
    static KeywordRegistry* registry = KAVRA_NEW(KeywordRegistry, kMemShader)();
    return *registry;
}

// The caller holds the mutex and has checked that the name is new. The size is read before the
// insertion, which keeps the indices dense.
int32_t Register(KeywordRegistry& registry, const char* name)
{
    const int32_t index = (int32_t)registry.keywords->size();
    registry.keywords->emplace(KeywordString(name), index);
    return index;
}
} // namespace

int32_t GetShaderKeywordIndex(const char* name)
{
    if (name == nullptr)
        name = "";
    KeywordRegistry& registry = GetRegistry();
    MutexAutoLock lock(registry.mutex);
    if (registry.keywords == nullptr)
    {
        registry.keywords = KAVRA_NEW(KeywordMap, kMemShader)();
        for (const char* builtin : kBuiltinKeywords)
            Register(registry, builtin);
    }
    KeywordMap::const_iterator found = registry.keywords->find(std::string_view(name));
    if (found != registry.keywords->end())
        return found->second;
    // With 19 built-ins, 45 further names fit; known names are still found when the table is full.
    if (registry.keywords->size() >= (size_t)kMaxShaderKeywords)
        return kMaxShaderKeywords;
    return Register(registry, name);
}

void CleanupShaderKeywords()
{
    KeywordRegistry& registry = GetRegistry();
    MutexAutoLock lock(registry.mutex);
    if (registry.keywords != nullptr)
        KAVRA_DELETE(registry.keywords, kMemShader);
}
