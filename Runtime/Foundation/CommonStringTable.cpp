#include "Runtime/Foundation/CommonStringTable.h"

#include <cstring>

#include "Runtime/Foundation/InitializeAndCleanup.h"
#include "Runtime/Foundation/MemoryManager.h"

static CommonStringTable* gCommonStringTable = nullptr;

CommonStringTable::~CommonStringTable()
{
    for (size_t i = 0; i < m_Size; ++i)
        FreeWithLabel((void*)m_Strings[i], kMemStaticString);
    FreeWithLabel((void*)m_Strings, kMemDynamicArray);
}

const char* CommonStringTable::Find(const char* text) const
{
    for (size_t i = 0; i < m_Size; ++i)
        if (strcmp(m_Strings[i], text) == 0)
            return m_Strings[i];
    return nullptr;
}

void CommonStringTable::Reserve(size_t capacity)
{
    if (capacity <= m_Capacity)
        return;
    m_Strings = (const char**)KAVRA_REALLOC(kMemDynamicArray, (void*)m_Strings, capacity * sizeof(const char*));
    m_Capacity = capacity;
}

void CommonStringTable::Add(const char* text)
{
    if (m_Size == m_Capacity)
        Reserve(m_Capacity == 0 ? 4 : m_Capacity * 2);
    size_t length = strlen(text) + 1;
    char* copy = (char*)KAVRA_MALLOC(kMemStaticString, length);
    memcpy(copy, text, length);
    m_Strings[m_Size++] = copy;
}

void CommonStringTable::AddMany(const char* const* texts, size_t count)
{
    Reserve(m_Size + count);
    for (size_t i = 0; i < count; ++i)
        Add(texts[i]);
}

CommonStringTable* GetCommonStringTable()
{
    return gCommonStringTable;
}

static void CreateCommonStringTable()
{
    gCommonStringTable = KAVRA_NEW(CommonStringTable, kMemString)();
    gCommonStringTable->Add("");
    gCommonStringTable->Add("TextMesh");
}

static void DestroyCommonStringTable()
{
    KAVRA_DELETE(gCommonStringTable, kMemString);
}

static RegisterRuntimeInitializeAndCleanup sRegisterCommonStringTable(CreateCommonStringTable, DestroyCommonStringTable);
