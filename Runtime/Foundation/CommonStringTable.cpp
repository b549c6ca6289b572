/*
 * Owns one list of string copies, built by an initialise callback and freed by the matching
 * cleanup callback, and looks texts up in it by linear scan.
 */
#include "Runtime/Foundation/CommonStringTable.h"

#include <cstring>

#include "Runtime/Foundation/InitializeAndCleanup.h"
#include "Runtime/Foundation/MemoryManager.h"

static CommonStringTable* gCommonStringTable = nullptr;

CommonStringTable::~CommonStringTable()
{
    // The label must match the one Add allocates with.
    for (size_t i = 0; i < m_Strings.size(); ++i)
        FreeWithLabel((void*)m_Strings[i], kMemStaticString);
}

const char* CommonStringTable::Find(const char* text) const
{
    // Add does not check for duplicates; of equal entries the earliest is returned.
    for (size_t i = 0; i < m_Strings.size(); ++i)
        if (strcmp(m_Strings[i], text) == 0)
            return m_Strings[i];
    return nullptr;
}

void CommonStringTable::Add(const char* text)
{
    size_t length = strlen(text) + 1;
    char* copy = (char*)KAVRA_MALLOC(kMemStaticString, length);
    memcpy(copy, text, length);
    m_Strings.push_back(copy);
}

void CommonStringTable::AddMany(const char* const* texts, size_t count)
{
    m_Strings.reserve(m_Strings.size() + count);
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
    // The empty string must come first: ConstantString::SetEmpty takes entry 0 as its text.
    gCommonStringTable->Add("");
    gCommonStringTable->Add("TextMesh");
}

static void DestroyCommonStringTable()
{
    KAVRA_DELETE(gCommonStringTable, kMemString);
}

static RegisterRuntimeInitializeAndCleanup sRegisterCommonStringTable(CreateCommonStringTable, DestroyCommonStringTable);
