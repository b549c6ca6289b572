/*
 * Interns strings as small integers in one table that is created on the first lookup and kept
 * until cleanup. Lookup by name uses the map order, while lookup by ID walks the entries, since
 * the map is keyed by name only.
 */
#include "Runtime/Shaders/ShaderLang/ShaderTags.h"

#include <map>

#include "Runtime/Foundation/StringUtilities.h"

namespace
{
struct CaseInsensitiveLess
{
    bool operator()(const std::string& a, const std::string& b) const { return StrICmp(a.c_str(), b.c_str()) < 0; }
};
typedef std::map<std::string, int32_t, CaseInsensitiveLess> TagTable;

TagTable*& Table()
{
    static TagTable* table = nullptr;
    return table;
}
} // namespace

int32_t GetShaderTagID(const char* name)
{
    TagTable*& table = Table();
    if (table == nullptr)
        table = new TagTable();
    // A null name is looked up as the empty string, so both share one ID.
    std::string key(name != nullptr ? name : "");
    TagTable::iterator it = table->find(key);
    if (it != table->end())
        return it->second;
    int32_t id = (int32_t)table->size();
    table->emplace(std::move(key), id);
    return id;
}

std::string GetShaderTagName(int32_t id)
{
    const TagTable* table = Table();
    if (table != nullptr)
    {
        for (const auto& entry : *table)
        {
            if (entry.second == id)
                return entry.first;
        }
    }
    return "<unknown tag>";
}

void ShaderLang::CleanupShaderTagNames()
{
    TagTable*& table = Table();
    delete table;
    table = nullptr;
}
