#pragma once
// Shader property names as run-time integer IDs. One process-wide registry maps every name text to
// the ID it got when first seen; IDs count up from 0 and never change during a run. Built-in
// parameter names have fixed IDs with one of the top two bits set (Runtime/Gfx/ShaderPropertyNames.h),
// so IDs compare as unsigned and only -1 names nothing.
#include <cstdint>

class FastPropertyName
{
public:
    FastPropertyName() {}
    // Looks the name up, registering it when new.
    explicit FastPropertyName(const char* name) { Init(name); }
    void Init(const char* name);

    // The registered text, "" for an ID that names nothing.
    const char* GetName() const;
    bool IsValid() const { return index != -1; }
    bool operator==(const FastPropertyName& other) const { return index == other.index; }
    bool operator!=(const FastPropertyName& other) const { return index != other.index; }
    bool operator<(const FastPropertyName& other) const { return index < other.index; }

    // Calls visit once per sequentially numbered name, in ID order; names registered by visit are not seen.
    typedef void Visitor(const char* name, int32_t id, void* userData);
    static void VisitRegisteredNames(Visitor* visit, void* userData);
    static int32_t GetRegisteredNameCount();

    int32_t index = -1;
};
