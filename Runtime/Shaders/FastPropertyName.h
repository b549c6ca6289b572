#pragma once
// Shader property names as run-time integer IDs. The same text always gives the same ID within a
// run; new texts are registered on first use in one process-wide map.
#include <cstdint>

struct FastPropertyName
{
    // -1 until initialised.
    int32_t index = -1;

    FastPropertyName() {}
    explicit FastPropertyName(const char* name) { Init(name); }

    // Looks the text up, registering it when new. A null text leaves the name invalid.
    void Init(const char* name);
    // The registered text; empty for an invalid name.
    const char* GetName() const;
    bool IsValid() const { return index >= 0; }

    bool operator==(const FastPropertyName& other) const { return index == other.index; }
    bool operator!=(const FastPropertyName& other) const { return index != other.index; }
    bool operator<(const FastPropertyName& other) const { return index < other.index; }
};

typedef void PropertyNameVisitor(const char* name, int32_t index, void* userData);
// Calls the visitor for every registered name, in ID order.
void ForEachFastPropertyName(PropertyNameVisitor* visitor, void* userData);
int32_t GetFastPropertyNameCount();
// Frees the map (engine shutdown); names registered afterwards start again from 0.
void CleanupFastPropertyNameMap();
