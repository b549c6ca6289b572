#pragma once
// Engine-wide common strings that ConstantString shares by pointer instead of copying.
// Created and destroyed by the initialise/cleanup registry; written only then, so lookups take
// no lock.
#include <cstddef>

#include "Runtime/Foundation/DynamicArray.h"

class CommonStringTable
{
public:
    CommonStringTable() = default;
    ~CommonStringTable();
    CommonStringTable(const CommonStringTable&) = delete;
    CommonStringTable& operator=(const CommonStringTable&) = delete;

    // The table's own copy of an equal string, or null.
    const char* Find(const char* text) const;
    // Appends a copy of the text.
    void Add(const char* text);
    // Makes room for exactly count more entries, then adds each text.
    void AddMany(const char* const* texts, size_t count);

    size_t GetCount() const { return m_Strings.size(); }
    const char* GetString(size_t index) const { return m_Strings[index]; }

private:
    dynamic_array<const char*> m_Strings{kMemDynamicArray};
};

// Null before the engine's initialisation and after its cleanup. Holds "" and "TextMesh" first.
CommonStringTable* GetCommonStringTable();
